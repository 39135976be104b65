#include "engine/failure_report.h"

#include <atomic>
#include <iostream>
#include <memory>

#include "engine/capture.h"
#include "platform/env.h"
#include "platform/platform.h"
#include "runner/runner.h"
#include "util/fatal.h"
#include "util/text.h"

namespace runner {
namespace {

// A plain pointer, so a test thread's name costs no allocation and no clean-up at its exit.
thread_local const char* display_name = nullptr;
std::atomic<bool> note_printed{false};

std::string position_text(const SourceLocation& where) {
  return source_position(where.file_name(), static_cast<unsigned>(where.line()),
                         static_cast<unsigned>(where.column()));
}

}  // namespace

void set_thread_display_name(const char* name) {
  display_name = name;
}

const char* thread_display_name() {
  return display_name == nullptr || *display_name == '\0' ? "<unnamed>" : display_name;
}

void print_failure_report(std::string_view position, std::string_view message) {
  std::string text = "\nthread '" + std::string(thread_display_name()) + "' (" +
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

void print_failure_report(const SourceLocation& where, std::string_view message) {
  print_failure_report(position_text(where), message);
}

void fail(std::string_view message, SourceLocation where) {
  print_failure_report(position_text(where), message);
  // Recorded before the throw: code under test may catch the exception, never the record.
  if (TestContext* context = thread_context())
    context->record_failure({true, std::string(message)});
  throw TestFailure(std::string(message));
}

TestFailure::TestFailure(std::string message)
    : message_(std::make_shared<const std::string>(std::move(message))) {}

void fatal(std::string_view message, SourceLocation where) {
  print_failure_report(position_text(where), message);
  throw FatalError(std::string(message));
}

}  // namespace runner
