#include "engine/crash_guard.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "engine/capture.h"
#include "engine/exit_status.h"
#include "engine/isolated_test.h"
#include "platform/crash_watch.h"
#include "platform/parent_death.h"
#include "report/listeners.h"
#include "util/stdout_writer.h"

namespace runner {
namespace {

// Long enough for a write in progress on another thread, short enough for a dying process.
constexpr std::chrono::milliseconds CAPTURE_PATIENCE{500};

enum class Guarding { nothing, run, child, listing };

std::atomic<Guarding> guarding{Guarding::nothing};
std::atomic<EventSink*> guarded_sink{nullptr};

void write_to(std::FILE* stream, const std::string& text) {
  std::fwrite(text.data(), 1, text.size(), stream);
  std::fflush(stream);
}

// "---- NAME stdout ----" and what the test wrote, as a failure's output is shown.
std::string outputs_text(const std::vector<TestOutput>& outputs) {
  std::string text;
  for (const TestOutput& test : outputs) {
    if (test.output.empty()) continue;
    text += "\n---- " + test.test_name + " stdout ----\n" + test.output;
    if (text.back() != '\n') text += '\n';
  }
  return text;
}

// How an abnormal end is told: on standard error, and for the tests it cuts short.
struct EndTold {
  // Reads after "the test process was".
  std::string description;
  OutcomeKind running_kind = OutcomeKind::Crashed;
  std::string running_message;
  // A last line on standard error, or nothing.
  std::string note;
};

// Only the first abnormal end completes the reports and ends the process: a crash, a request to
// terminate, exit() and the run's deadline may come at once, on different threads.
std::atomic<bool> end_claimed{false};

bool claim_end() {
  return !end_claimed.exchange(true);
}

// For a later abnormal end, while the first one ends the process: it waits, and ends the
// process itself only when the first one never does (say, it crashed writing the reports).
[[noreturn]] void wait_for_the_first_end() {
  std::this_thread::sleep_for(std::chrono::seconds(15));
  end_process_now(FAILURE_EXIT_STATUS);
}

void report_end(const EndTold& end) {
  EventSink* sink = guarded_sink.exchange(nullptr);
  // A listener call still going on (a slow listener) is not waited for beyond a moment: the
  // reports must be written before the process ends.
  hurry_listeners(std::chrono::steady_clock::now() + std::chrono::milliseconds(500));
  // Taken once: each capture gives up what it holds.
  std::vector<TestOutput> outputs = running_outputs(CAPTURE_PATIENCE);
  std::optional<std::vector<std::string>> names;
  if (sink != nullptr) names = sink->end_abnormally(end.running_kind, end.running_message, outputs);
  // The children go before the message, so that what it says of them is already true.
  end_isolated_children();
  std::string text = "\nerror: the test process was " + end.description;
  if (!names) {
    text += "; which tests were running cannot be told\n";
  } else if (names->empty()) {
    text += " while no test was running\n";
  } else {
    text += " while " + std::string(names->size() == 1 ? "this test was" : "these tests were") +
            " running:\n";
    for (const std::string& name : *names) text += "    " + name + "\n";
  }
  // With the reports completed, the console report shows the output with each failure; only
  // output no report took is shown here.
  if (!names) text += outputs_text(outputs);
  if (!end.note.empty()) text += end.note + "\n";
  stderr_write(text);
}

// A crash or a request to terminate, from the crash watch; the watch ends the process after it.
void report_abnormal_end(const AbnormalEnd& end) {
  if (!claim_end()) wait_for_the_first_end();
  report_end({end.description, OutcomeKind::Crashed, end.description, {}});
}

// In a child of the isolated mode the parent reads standard output to its end: the running
// test's output written there is the output of its failure.
void hand_output_to_parent() {
  for (const TestOutput& test : running_outputs(CAPTURE_PATIENCE)) write_to(stdout, test.output);
  // What the test wrote through C stdio is output of its failure too; a crash would lose what
  // waits in a buffer (Windows buffers standard error when it is a pipe).
  std::fflush(stdout);
  std::fflush(stderr);
}

void child_abnormal_end(const AbnormalEnd&) {
  hand_output_to_parent();
}

void listing_abnormal_end(const AbnormalEnd& end) {
  stderr_write("\nerror: the test process was " + end.description + " while listing tests\n");
}

// exit() or quick_exit() from a test (or anything else) while the run is on: the reports are
// completed as for a crash, and the process ends with the failure status, not the code it was
// given. A child hands over its output and ends with that code.
void on_exit_during_run(const char* how) {
  switch (guarding.load()) {
    case Guarding::run:
      if (guarded_sink.load() == nullptr) return;
      report_abnormal_end({how, false});
      end_process_now(FAILURE_EXIT_STATUS);
    case Guarding::child:
      hand_output_to_parent();
      return;
    case Guarding::nothing:
    case Guarding::listing:
      return;
  }
}

void on_exit() {
  on_exit_during_run("ended by a call to exit()");
}

void on_quick_exit() {
  on_exit_during_run("ended by a call to quick_exit()");
}

void register_exit_hooks() {
  static const bool registered = std::atexit(on_exit) == 0 && at_quick_exit_call(on_quick_exit);
  (void)registered;
}

}  // namespace

CrashGuard::CrashGuard(bool reports, EventSink& sink) {
  register_exit_hooks();
  end_claimed = false;
  if (reports) {
    guarded_sink = &sink;
    guarding = Guarding::run;
    start_crash_watch(report_abnormal_end, FAILURE_EXIT_STATUS);
  } else {
    // Before any test runs: a child whose run has gone, killed beyond any handler, must not
    // go on running its test (a hung one would run forever).
    end_with_parent();
    guarding = Guarding::child;
    start_crash_watch(child_abnormal_end, END_AS_CRASHED);
  }
}

CrashGuard::~CrashGuard() {
  guarding = Guarding::nothing;
  guarded_sink = nullptr;
  stop_crash_watch();
}

void end_run_out_of_time(const TimeRunOut& end) {
  if (guarding.load() != Guarding::run || guarded_sink.load() == nullptr) return;
  if (!claim_end()) wait_for_the_first_end();
  report_end({end.description, OutcomeKind::TimeLimitExceeded, end.test_message, end.note});
  end_process_now(FAILURE_EXIT_STATUS);
}

ListingCrashGuard::ListingCrashGuard() {
  guarding = Guarding::listing;
  start_crash_watch(listing_abnormal_end, FAILURE_EXIT_STATUS);
}

ListingCrashGuard::~ListingCrashGuard() {
  guarding = Guarding::nothing;
  stop_crash_watch();
}

}  // namespace runner
