// The suite's checks and the exact texts of their failure messages.
#include "support/checks.h"

#include <runner/runner.h>

#include <cstdint>
#include <system_error>
#include <utility>

namespace native_corvel {
namespace {

// The exit code, or -1 for a process that ended without one (killed by a signal).
int exit_code(const ToolResult& result) {
  return result.status.code.value_or(-1);
}

// The right label is indented one space more so both numbers line up. The callers pass the tool's
// own code as left and the wanted one as right: a code of 2 where 0 was expected ends in "  left:
// 2" and " right: 0".
std::string equality_message(std::string first_line, int left, int right) {
  return first_line + "\n  left: " + std::to_string(left) + "\n right: " + std::to_string(right);
}

}  // namespace

std::string status_text(const subprocess::ExitStatus& status) {
  if (!status.code) return "ExitStatus(signal: " + std::to_string(status.signal) + ")";
  // Printed as unsigned 32 bits, so a negative code shows as its large counterpart: -1 becomes
  // 4294967295.
  return "ExitStatus(ExitStatus(" + std::to_string(static_cast<std::uint32_t>(*status.code)) + "))";
}

// Declared [[noreturn]], so it depends on runner::fail never coming back; check_run does too.
void fail_with_error(std::string_view what, subprocess::OsError error, Where where) {
  runner::fail(std::string(what) + ": " + subprocess::error_description(error), where);
}

ToolResult check_run(RunResult result, std::string_view message, Where where) {
  if (auto* error = std::get_if<subprocess::OsError>(&result)) {
    fail_with_error(message, *error, where);
  }
  // Reached only when the variant holds a ToolResult. The parameter is the function's own copy, so
  // both output strings can be moved out.
  return std::get<ToolResult>(std::move(result));
}

void plain_run(RunResult result, Where where) {
  check_run(std::move(result), UNEXPECTED_ERROR, where);
}

void check_exit(const ToolResult& result, int expected, std::string_view message, Where where) {
  // Since a missing code becomes -1, an expected value of -1 also accepts a process killed by a
  // signal.
  if (exit_code(result) == expected) return;
  runner::fail(equality_message("assertion `left == right` failed: " + std::string(message),
                                exit_code(result), expected),
               where);
}

void check_bare_exit(const ToolResult& result, int expected, Where where) {
  if (exit_code(result) == expected) return;
  runner::fail(equality_message("assertion `left == right` failed", exit_code(result), expected),
               where);
}

void check_contains(std::string_view text, std::string_view token, std::string_view prefix,
                    Where where) {
  // An empty token is found at position 0, so it passes for every text; in check_lacks it fails
  // for every text.
  if (text.find(token) == std::string_view::npos) {
    runner::fail(std::string(prefix) + std::string(text), where);
  }
}

void check_contains_either(std::string_view text, std::string_view first, std::string_view second,
                           std::string_view prefix, Where where) {
  // Only the second token is left to decide the failure, whose message is the same for both.
  if (text.find(first) != std::string_view::npos) return;
  check_contains(text, second, prefix, where);
}

void check_lacks(std::string_view text, std::string_view token, std::string_view prefix,
                 Where where) {
  if (text.find(token) != std::string_view::npos) {
    runner::fail(std::string(prefix) + std::string(text), where);
  }
}

void check_empty(std::string_view bytes, std::string_view message, Where where) {
  if (!bytes.empty()) runner::fail(message, where);
}

void check_condition(bool holds, std::string_view condition, Where where) {
  if (!holds) runner::fail("assertion failed: " + std::string(condition), where);
}

bool path_exists(const std::filesystem::path& path) {
  std::error_code ignored;
  // The error_code overload returns false instead of throwing. It follows symbolic links, so a
  // link to a missing target counts as absent.
  return std::filesystem::exists(path, ignored);
}

}  // namespace native_corvel
