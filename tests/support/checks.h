// The suite's checks and their failure messages: a finished run of the tool, its exit code and
// output streams judged, and the first failed check ending the test with a message that shows
// what the tool printed. A check reports the position of the line that called it.
#pragma once

#include <runner/source_location.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <variant>

#include <subprocess/subprocess.h>

namespace native_corvel {

using Where = runner::SourceLocation;

// One finished run of the tool: how it ended and the bytes of both output streams.
struct ToolResult {
  subprocess::ExitStatus status;
  std::string out;
  std::string err;
};
using RunResult = std::variant<ToolResult, subprocess::OsError>;

// The message of a check that failed on an error of the operating system of its own.
inline constexpr std::string_view UNEXPECTED_ERROR = "unexpected operating-system error";

// ExitStatus(ExitStatus(1)) for exit code 1; ExitStatus(signal: 9) for a killed process.
std::string status_text(const subprocess::ExitStatus& status);

// Fails the test with `what: ` and the error's description.
[[noreturn]] void fail_with_error(std::string_view what, subprocess::OsError error, Where where);

// The run happened; its result is handed on. Otherwise fails with `message` and the error.
ToolResult check_run(RunResult result, std::string_view message, Where where = Where::current());

// A run that only has to happen; what the tool did is not examined.
void plain_run(RunResult result, Where where = Where::current());

// A cleanup run: neither its failure to run nor its result matters.
inline void ignored_run(const RunResult&) {}

// The exit code is `expected` (a process killed by a signal counts as -1); the failure shows
// both with `message`, or without a message of its own in the bare form.
void check_exit(const ToolResult& result, int expected, std::string_view message,
                Where where = Where::current());
void check_bare_exit(const ToolResult& result, int expected, Where where = Where::current());

// `text` holds `token` (or either of two), or lacks it; a failure shows `prefix` and the whole
// text.
void check_contains(std::string_view text, std::string_view token, std::string_view prefix,
                    Where where = Where::current());
void check_contains_either(std::string_view text, std::string_view first, std::string_view second,
                           std::string_view prefix, Where where = Where::current());
void check_lacks(std::string_view text, std::string_view token, std::string_view prefix,
                 Where where = Where::current());

// The stream is empty; a failure shows `message` alone.
void check_empty(std::string_view bytes, std::string_view message, Where where = Where::current());

// A condition holds; a failure shows its text.
void check_condition(bool holds, std::string_view condition, Where where = Where::current());

// Checks a condition and, when it does not hold, fails with its text as written at the call.
#define SUITE_ASSERT(condition) ::native_corvel::check_condition((condition), #condition)

// Whether anything exists at `path`; an error reading it counts as no.
bool path_exists(const std::filesystem::path& path);

}  // namespace native_corvel
