#include "engine/crash_guard.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/exit_status.h"
#include "platform/crash_watch.h"

namespace runner {
namespace {

std::atomic<EventSink*> guarded_sink{nullptr};

void write_stderr(const std::string& text) {
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fflush(stderr);
}

void report_abnormal_end(const AbnormalEnd& end) {
  EventSink* sink = guarded_sink.exchange(nullptr);
  std::optional<std::vector<std::string>> names;
  if (sink != nullptr) names = sink->end_abnormally(end.description);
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
  write_stderr(text);
}

// exit() from a test (or anything else) while the run is on: the reports are completed as for
// a crash, and the process ends with the failure status, not the code exit() was given.
void on_exit_during_run() {
  if (guarded_sink.load() == nullptr) return;
  report_abnormal_end({"ended by a call to exit()", false});
  end_process_now(FAILURE_EXIT_STATUS);
}

}  // namespace

CrashGuard::CrashGuard(bool active, EventSink& sink) : active_(active) {
  if (!active_) return;
  static const bool exit_hook_registered = std::atexit(on_exit_during_run) == 0;
  (void)exit_hook_registered;
  guarded_sink = &sink;
  start_crash_watch(report_abnormal_end, FAILURE_EXIT_STATUS);
}

CrashGuard::~CrashGuard() {
  if (!active_) return;
  guarded_sink = nullptr;
  stop_crash_watch();
}

}  // namespace runner
