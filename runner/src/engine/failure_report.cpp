#include "engine/failure_report.h"

#include <cxxabi.h>

#include <atomic>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <typeinfo>

#include "platform/env.h"
#include "platform/platform.h"
#include "runner/runner.h"
#include "util/fatal.h"
#include "util/text.h"

namespace runner {
namespace {

thread_local std::string display_name;
std::atomic<bool> note_printed{false};

std::string position_text(const SourceLocation& where) {
  return source_position(where.file_name(), static_cast<unsigned>(where.line()),
                         static_cast<unsigned>(where.column()));
}

}  // namespace

void set_thread_display_name(std::string name) {
  display_name = std::move(name);
}

std::string thread_display_name() {
  return display_name.empty() ? "<unnamed>" : display_name;
}

void print_failure_report(std::string_view position, std::string_view message) {
  std::string text = "\nthread '" + thread_display_name() + "' (" +
                     std::to_string(current_os_thread_id()) + ") panicked at " +
                     std::string(position) + ":\n" + std::string(message) + "\n";
  if (!note_printed.exchange(true)) {
    text += "note: run with `" + std::string(ENV_BACKTRACE) +
            "=1` environment variable to display a backtrace\n";
  }
  // One write, so the report is never split between other output.
  std::cerr << text;
  std::cerr.flush();
}

std::string current_exception_type_name() {
  const std::type_info* type = abi::__cxa_current_exception_type();
  if (type == nullptr) return "unknown";
  int status = 0;
  std::unique_ptr<char, void (*)(void*)> name(
      abi::__cxa_demangle(type->name(), nullptr, nullptr, &status), std::free);
  return status == 0 && name ? std::string(name.get()) : std::string(type->name());
}

void fail(std::string_view message, SourceLocation where) {
  print_failure_report(position_text(where), message);
  throw TestFailure(std::string(message));
}

void fatal(std::string_view message, SourceLocation where) {
  print_failure_report(position_text(where), message);
  throw FatalError(std::string(message));
}

}  // namespace runner
