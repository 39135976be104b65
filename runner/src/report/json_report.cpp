#include "report/json_report.h"

#include "report/json_events.h"
#include "report/stdout_writer.h"
#include "runner/report.h"

namespace runner {
namespace {

// The whole line goes out in one write, so that output printed directly by tests (capture
// off) can fall between two events but never inside one.
void emit(const std::string& line) {
  stdout_write(line);
  stdout_flush();
}

}  // namespace

void JsonReport::discovery_start() {
  emit(json_discovery());
}

void JsonReport::discovered(const TestEntry& entry, std::string_view kind) {
  emit(json_discovered(entry, kind));
}

void JsonReport::discovery_finish(std::size_t tests, std::size_t benchmarks, std::size_t ignored) {
  emit(json_discovery_completed(tests, benchmarks, ignored));
}

void JsonReport::run_start(std::size_t count, std::optional<std::uint64_t> shuffle_seed) {
  emit(json_suite_started(count, shuffle_seed));
}

void JsonReport::test_start(const TestEntry& entry) {
  emit(json_test_started(entry));
}

void JsonReport::slow_test(const TestEntry& entry) {
  emit(json_test_timeout(entry));
}

void JsonReport::result(const CompletedTest& test) {
  emit(json_result(test, show_output_));
}

bool JsonReport::run_finish(const RunState& state) {
  emit(json_suite_finished(state));
  return state.failed == 0;
}

}  // namespace runner
