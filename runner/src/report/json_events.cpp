/*
 * Builds event lines by joining fixed JSON text with escaped values; nothing is kept between
 * calls. Names and messages go through quoted_value, and captured output takes the same decoding
 * and escaping piece by piece in test_event. A finished test enters at write_json_result, which
 * picks the event and its extra members from the outcome, then hands over to test_event, or to
 * bench_event for a benchmark. That path feeds a sink, possibly in several calls; the other
 * builders return whole strings.
 */
#include "report/json_events.h"

#include <chrono>

#include "report/text_pieces.h"
#include "runner/report.h"
#include "util/number_format.h"
#include "util/text.h"

namespace runner {
namespace {

// A JSON string value: names and messages are text the runner did not check, so they are
// decoded like captured output to keep every line valid UTF-8.
std::string quoted_value(std::string_view text) {
  // Decoding has to come first: json_escape passes bytes from 0x80 up as they are, so ill-formed
  // input would reach the line.
  return "\"" + json_escape(lossy_utf8(text)) + "\"";
}
// Null becomes an empty string, because a string_view cannot be built from a null pointer.
std::string quoted_value(const char* text) {
  return quoted_value(std::string_view(text ? text : ""));
}

// `extra` holds finished members without a leading comma; they land after the output. The sink
// must keep what it gets in order, since a long line is complete JSON only after the last call.
void test_event(const CompletedTest& test, std::string_view event, bool show_output,
                ReportDetail detail, const std::string& extra, const TextSink& sink) {
  std::string line = "{ \"type\": \"test\", \"name\": " + quoted_value(test.entry.name) +
                     ", \"event\": \"" + std::string(event) + "\"";
  if (detail == ReportDetail::file || (detail == ReportDetail::console_timed && test.exec_time)) {
    line += ", \"exec_time\": " +
            shortest_seconds(test.exec_time.value_or(std::chrono::nanoseconds{0}));
  }
  // `show_output` matters for passing tests alone: any other outcome that reaches here, ignored
  // included, carries whatever output was captured.
  bool show = show_output || test.outcome.kind != OutcomeKind::Ok;
  if (!test.captured.empty() && show) {
    line += ", \"stdout\": \"";
    // A long output goes a piece at a time: cut where no UTF-8 sequence spans the cut, each
    // piece decodes and escapes as it would within the whole.
    for_each_piece(test.captured, [&](std::string_view piece) {
      line += json_escape(lossy_utf8(piece));
      // The length counts the members before the output too. Below the limit nothing is sent yet,
      // so a short event reaches the sink in the single call at the end.
      if (line.size() >= TEXT_PIECE_BYTES) {
        sink(line);
        line.clear();
      }
    });
    line += "\"";
  }
  if (!extra.empty()) line += ", " + extra;
  sink(line + " }\n");
}

// The deviation written is the whole spread, not a standard deviation: a minimum of 90 ns and a
// maximum of 110 ns give 20.
std::string bench_event(const CompletedTest& test) {
  const BenchSummary& summary = test.outcome.bench;
  std::string line = "{ \"type\": \"bench\", \"name\": " + quoted_value(test.entry.name) +
                     ", \"median\": " + shortest_decimal(summary.median_ns) +
                     ", \"deviation\": " + shortest_decimal(summary.max_ns - summary.min_ns);
  if (summary.mb_per_second != 0)
    line += ", \"mib_per_second\": " + std::to_string(summary.mb_per_second);
  return line + " }\n";
}

std::string message_member(std::string_view message) {
  return "\"message\": " + quoted_value(message);
}

}  // namespace

// Works byte by byte, which suits UTF-8 because the bytes of its multi-byte sequences are all 0x80
// or above and match no escape here.
std::string json_escape(std::string_view text) {
  static constexpr char hex[] = "0123456789abcdef";
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    // Where char is signed, such a byte would be negative and pass for a control byte without this
    // cast.
    auto byte = static_cast<unsigned char>(c);
    switch (byte) {
      case 0x22:
        out += "\\\"";
        break;
      case 0x5C:
        out += "\\\\";
        break;
      case 0x08:
        out += "\\b";
        break;
      case 0x09:
        out += "\\t";
        break;
      case 0x0A:
        out += "\\n";
        break;
      case 0x0C:
        out += "\\f";
        break;
      case 0x0D:
        out += "\\r";
        break;
      default:
        if (byte < 0x20 || byte == 0x7F) {
          out += "\\u00";
          out += hex[byte >> 4];
          out += hex[byte & 0xF];
        } else {
          out += c;
        }
    }
  }
  return out;
}

std::string json_suite_started(std::size_t count, std::optional<std::uint64_t> shuffle_seed) {
  std::string line =
      "{ \"type\": \"suite\", \"event\": \"started\", \"test_count\": " + std::to_string(count);
  // Presence decides, not the value: a seed of 0 is still printed.
  if (shuffle_seed) line += ", \"shuffle_seed\": " + std::to_string(*shuffle_seed);
  return line + " }\n";
}

std::string json_test_started(const TestEntry& entry) {
  return "{ \"type\": \"test\", \"event\": \"started\", \"name\": " + quoted_value(entry.name) +
         " }\n";
}

std::string json_test_timeout(const TestEntry& entry) {
  return "{ \"type\": \"test\", \"event\": \"timeout\", \"name\": " + quoted_value(entry.name) +
         " }\n";
}

void write_json_result(const CompletedTest& test, bool show_output, ReportDetail detail,
                       const TextSink& sink) {
  switch (test.outcome.kind) {
    case OutcomeKind::Ok:
      return test_event(test, "ok", show_output, detail, "", sink);
    case OutcomeKind::Failed:
      return test_event(test, "failed", show_output, detail, "", sink);
    case OutcomeKind::FailedWithMessage:
    case OutcomeKind::Crashed:
      return test_event(test, "failed", show_output, detail, message_member(test.outcome.message),
                        sink);
    case OutcomeKind::Ignored:
      // Only a null reason drops the member; an empty one still gives an empty "message".
      return test_event(
          test, "ignored", show_output, detail,
          test.entry.ignore_message ? message_member(test.entry.ignore_message) : std::string(),
          sink);
    case OutcomeKind::TimeLimitExceeded: {
      // Which limit it was (the test's own, the run's) is news for a file alone: the console's
      // event stays as it has always been.
      std::string extra = "\"reason\": \"time limit exceeded\"";
      if (detail == ReportDetail::file && !test.outcome.message.empty())
        extra += ", " + message_member(test.outcome.message);
      return test_event(test, "failed", show_output, detail, extra, sink);
    }
    case OutcomeKind::Benchmarked:
      // The bench line carries neither captured output nor "exec_time", so `show_output` and
      // `detail` have no effect here.
      return sink(bench_event(test));
  }
  test_event(test, "failed", show_output, detail, "", sink);
}

std::string json_result(const CompletedTest& test, bool show_output, ReportDetail detail) {
  std::string line;
  write_json_result(test, show_output, detail, [&](std::string_view bytes) { line += bytes; });
  return line;
}

std::string json_not_run(const TestEntry& entry) {
  return "{ \"type\": \"test\", \"name\": " + quoted_value(entry.name) +
         ", \"event\": \"not_run\", " + message_member(NOT_RUN_MESSAGE) + " }\n";
}

// The verdict rests on the failed count alone, the same condition JsonReport::run_finish returns.
std::string json_suite_finished(const RunState& state) {
  std::string line = "{ \"type\": \"suite\", \"event\": \"" +
                     std::string(state.failed == 0 ? "ok" : "failed") +
                     "\", \"passed\": " + std::to_string(state.passed) +
                     ", \"failed\": " + std::to_string(state.failed) +
                     ", \"ignored\": " + std::to_string(state.ignored) +
                     ", \"measured\": " + std::to_string(state.measured) +
                     ", \"filtered_out\": " + std::to_string(state.filtered_out);
  if (!state.not_run.empty()) line += ", \"not_run\": " + std::to_string(state.not_run.size());
  if (state.exec_time) line += ", \"exec_time\": " + shortest_seconds(*state.exec_time);
  return line + " }\n";
}

std::string json_discovery() {
  return "{ \"type\": \"suite\", \"event\": \"discovery\" }\n";
}

// `kind` goes in unescaped, so it must be plain text that needs no escaping.
std::string json_discovered(const TestEntry& entry, std::string_view kind) {
  return "{ \"type\": \"" + std::string(kind) +
         "\", \"event\": \"discovered\", \"name\": " + quoted_value(entry.name) +
         ", \"ignore\": " + (entry.ignore ? "true" : "false") +
         ", \"ignore_message\": " + quoted_value(entry.ignore_message) +
         ", \"source_path\": " + quoted_value(entry.source_path) +
         ", \"start_line\": " + std::to_string(entry.start_line) +
         ", \"start_col\": " + std::to_string(entry.start_col) +
         ", \"end_line\": " + std::to_string(entry.end_line) +
         ", \"end_col\": " + std::to_string(entry.end_col) + " }\n";
}

// Ignored entries are not added to the total: 8 tests, 2 benchmarks and 3 ignored give 10.
std::string json_discovery_completed(std::size_t tests, std::size_t benchmarks,
                                     std::size_t ignored) {
  return "{ \"type\": \"suite\", \"event\": \"completed\", \"tests\": " + std::to_string(tests) +
         ", \"benchmarks\": " + std::to_string(benchmarks) +
         ", \"total\": " + std::to_string(tests + benchmarks) +
         ", \"ignored\": " + std::to_string(ignored) + " }\n";
}

}  // namespace runner
