#include "report/json_report.h"

#include <algorithm>
#include <cstring>

#include "report/json_events.h"
#include "runner/report.h"

namespace runner {

void JsonReport::discovery_start() {
  stream_->write(json_discovery());
}

void JsonReport::discovered(const TestEntry& entry, std::string_view kind) {
  stream_->write(json_discovered(entry, kind));
}

void JsonReport::discovery_finish(std::size_t tests, std::size_t benchmarks, std::size_t ignored) {
  stream_->write(json_discovery_completed(tests, benchmarks, ignored));
  stream_->finish();
}

void JsonReport::run_start(std::size_t count, std::optional<std::uint64_t> shuffle_seed) {
  stream_->write(json_suite_started(count, shuffle_seed));
}

void JsonReport::test_start(const TestEntry& entry) {
  if (detail_ == ReportDetail::file) running_.emplace_back(entry, Clock::now());
  stream_->write(json_test_started(entry));
  stream_->changed(false);
}

void JsonReport::slow_test(const TestEntry& entry) {
  stream_->write(json_test_timeout(entry));
}

void JsonReport::result(const CompletedTest& test) {
  // One write per line, unless the line is long enough to go in pieces.
  const TextSink to_stream = [this](std::string_view bytes) { stream_->write(bytes); };
  auto running = std::find_if(running_.begin(), running_.end(), [&](const auto& started) {
    const TestEntry& entry = started.first;
    return entry.name == test.entry.name || std::strcmp(entry.name, test.entry.name) == 0;
  });
  if (running == running_.end()) {
    write_json_result(test, show_output_, detail_, to_stream);
  } else {
    Clock::time_point start = running->second;
    running_.erase(running);
    if (!test.exec_time && test.outcome.kind != OutcomeKind::Ignored) {
      // A test that ran and has no time of its own was ended with the run (a crash, the run's
      // deadline): it ran from its start until now.
      CompletedTest timed = test;
      timed.exec_time = Clock::now() - start;
      write_json_result(timed, show_output_, detail_, to_stream);
    } else {
      write_json_result(test, show_output_, detail_, to_stream);
    }
  }
  stream_->changed(is_failure(test.outcome.kind));
}

bool JsonReport::run_finish(const RunState& state) {
  for (const TestEntry& entry : state.not_run) stream_->write(json_not_run(entry));
  stream_->write(json_suite_finished(state));
  stream_->finish();
  return state.failed == 0;
}

}  // namespace runner
