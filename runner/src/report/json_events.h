// The lines of the JSON event stream, each a complete line ending in "\n".
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "report/report_stream.h"
#include "report/text_pieces.h"
#include "runner/report.h"
#include "runner/runner.h"

namespace runner {

// `text` as the inside of a JSON string: quotation mark, backslash and control bytes escaped;
// every other byte, UTF-8 sequences included, passes unchanged.
std::string json_escape(std::string_view text);

// { "type": "suite", "event": "started", "test_count": N[, "shuffle_seed": S] }
std::string json_suite_started(std::size_t count, std::optional<std::uint64_t> shuffle_seed);
// { "type": "test", "event": "started" | "timeout", "name": "…" }
std::string json_test_started(const TestEntry& entry);
std::string json_test_timeout(const TestEntry& entry);
// The test event of a finished test, or the bench event of a Benchmarked one. Its "exec_time":
// none on the console without time options (`console`); the test's time when it has one
// (`console_timed`, the default); always in a report file (`file`), zero for a test that has
// no time (one ignored without running). A file's time-out event also has the runner's message
// on it, when it gave one.
std::string json_result(const CompletedTest& test, bool show_output,
                        ReportDetail detail = ReportDetail::console_timed);
// The same line to `sink`, in pieces when the output is long: it is never copied whole.
void write_json_result(const CompletedTest& test, bool show_output, ReportDetail detail,
                       const TextSink& sink);
// { "type": "test", "name": "…", "event": "not_run", "message": "…" }: a selected test that
// never started because the run ended abnormally first.
std::string json_not_run(const TestEntry& entry);
// { "type": "suite", "event": "ok" | "failed", counters[, "not_run": N][, "exec_time": T] }
std::string json_suite_finished(const RunState& state);

// The listing: discovery, one line per entry ("test" or "benchmark"), completed.
std::string json_discovery();
std::string json_discovered(const TestEntry& entry, std::string_view kind);
std::string json_discovery_completed(std::size_t tests, std::size_t benchmarks,
                                     std::size_t ignored);

}  // namespace runner
