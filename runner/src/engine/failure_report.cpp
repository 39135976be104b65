#include "engine/failure_report.h"

#include <cxxabi.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cstdlib>
#include <iostream>
#include <memory>

#include "check/failure_text.h"
#include "engine/capture.h"
#include "engine/fatal.h"
#include "engine/running_tests.h"
#include "platform/backtrace.h"
#include "platform/env.h"
#include "platform/os_thread.h"
#include "report/listeners.h"
#include "runner/check.h"
#include "runner/runner.h"
#include "util/text.h"

namespace runner {
namespace {

// A plain pointer, so a test thread's name costs no allocation and no clean-up at its exit.
thread_local const char* display_name = nullptr;
std::atomic<bool> note_printed{false};
std::atomic<bool> backtraces{false};

// Deep enough for a test's own calls under the runner's few frames; a runaway recursion
// would otherwise print thousands of identical lines.
constexpr std::size_t MOST_FRAMES = 64;

template <class Function>
std::uintptr_t address_of(Function* function) {
  return reinterpret_cast<std::uintptr_t>(function);
}

// The functions a failure passes through on its way to the report that captures the stack.
// None of them calls code under test, so every frame above the outermost of theirs is the
// runner's own (or a sanitizer's), whatever the compiler inlined.
bool is_reporting_function(std::uintptr_t function) {
  using Report = void (*)(std::string_view, std::string_view);
  using ReportAt = void (*)(const SourceLocation&, std::string_view);
  const std::uintptr_t reporting[] = {
      address_of(&capture_stack),
      address_of(static_cast<Report>(&print_failure_report)),
      address_of(static_cast<ReportAt>(&print_failure_report)),
      address_of(&fail),
      address_of(&fatal),
      address_of(&add_failure),
      address_of(&detail::check_failed),
      address_of(&detail::expect_failed),
      address_of(&detail::comparison_failed),
      address_of(&detail::comparison_expect_failed),
      address_of(&detail::near_failed),
      address_of(&detail::near_expect_failed),
      address_of(&detail::same_failed),
      address_of(&detail::nothing_thrown),
      address_of(&detail::other_exception_thrown),
      address_of(&detail::helper_thread_threw),
  };
  return function != 0 &&
         std::find(std::begin(reporting), std::end(reporting), function) != std::end(reporting);
}

// A C++ name as written in source; any other name as it is. Only names with the mangling
// prefix are demangled: the demangler would read a plain "i" as the type int.
std::string readable(const std::string& symbol) {
  if (symbol.rfind("_Z", 0) != 0) return symbol;
  int status = 0;
  std::unique_ptr<char, void (*)(void*)> name(
      abi::__cxa_demangle(symbol.c_str(), nullptr, nullptr, &status), std::free);
  return status == 0 && name ? std::string(name.get()) : symbol;
}

std::string hex(std::uintptr_t value) {
  char digits[2 * sizeof value];
  auto end = std::to_chars(std::begin(digits), std::end(digits), value, 16).ptr;
  return "0x" + std::string(digits, end);
}

// "stack backtrace:" and one line per frame of the calling thread, below the report's own.
std::string backtrace_text() {
  std::vector<StackFrame> frames = capture_stack(MOST_FRAMES);
  auto outermost_reporting = std::find_if(frames.rbegin(), frames.rend(), [](const StackFrame& f) {
    return is_reporting_function(f.function);
  });
  // The frame just outside it; the first of all when there is none.
  auto first = outermost_reporting.base();
  std::string text = "stack backtrace:\n";
  if (first == frames.end()) return text + "  (no frames could be captured)\n";
  for (auto frame = first; frame != frames.end(); ++frame) {
    std::string number = std::to_string(frame - first);
    text += std::string(number.size() < 4 ? 4 - number.size() : 0, ' ') + number + ": " +
            hex(frame->address) + " - " +
            (frame->symbol.empty() ? "<unknown>" : readable(frame->symbol));
    if (!frame->module.empty())
      text += " (" + frame->module + "+" + hex(frame->module_offset) + ")";
    text += "\n";
  }
  return text;
}

std::string position_text(const SourceLocation& where) {
  return source_position(where.file_name(), static_cast<unsigned>(where.line()),
                         static_cast<unsigned>(where.column()));
}

}  // namespace

void set_failure_backtraces(bool on) {
  backtraces.store(on, std::memory_order_relaxed);
}

void set_thread_display_name(const char* name) {
  display_name = name;
}

const char* thread_display_name() {
  return display_name == nullptr || *display_name == '\0' ? "<unnamed>" : display_name;
}

void print_failure_report(std::string_view position, std::string_view message) {
  std::string text = "\nthread '" + std::string(thread_display_name()) + "' (" +
                     std::to_string(current_os_thread_id()) + ") panicked at " +
                     std::string(position) + ":\n" + std::string(message) + "\n" +
                     detail::notes_text();
  if (backtraces.load(std::memory_order_relaxed)) {
    text += backtrace_text();
  } else if (!note_printed.exchange(true)) {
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

namespace {

// Reports the failure and records it where it belongs: the test of the calling thread, the
// listener it is calling, or else whichever test or run owns a thread that no test owns.
void record_raised_failure(const SourceLocation& where, std::string_view message) {
  std::string position = position_text(where);
  if (TestContext* context = thread_context()) {
    print_failure_report(position, message);
    context->record_failure({true, std::string(message)});
  } else if (in_listener_call()) {
    print_failure_report(position, message);
    record_listener_failure(message);
  } else {
    unowned_failure(position, message, {true, std::string(message)});
  }
}

}  // namespace

void fail(detail::TextRef text, SourceLocation where) {
  // What a test wrote as its message could act on a terminal: it shows as the checks show it.
  std::string message = detail::shown_message(std::string_view(text.data(), text.size()));
  // Recorded before the throw: code under test may catch the exception, never the record.
  record_raised_failure(where, message);
  throw TestFailure(std::string(message));
}

void add_failure(detail::TextRef text, SourceLocation where) {
  record_raised_failure(where, detail::shown_message(std::string_view(text.data(), text.size())));
}

TestFailure::TestFailure(std::string message)
    : message_(std::make_shared<const std::string>(std::move(message))) {}

}  // namespace runner
