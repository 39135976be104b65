/*
 * Writes the console text around the individual test results: listing, header, slow-test notice,
 * result sections and summary. Most of it goes straight to output_, but notes are gathered over
 * time: keep_note stores a test's message under its name, and write_results looks it up when it
 * prints that test's block. keep_note must therefore have run for a test before the section that
 * lists it is written.
 */
#include "report/console_report.h"

#include <algorithm>

#include "report/text_pieces.h"
#include "report/time_options.h"
#include "runner/report.h"
#include "util/number_format.h"
#include "util/text.h"

namespace runner {

ConsoleReport::ConsoleReport(ReportOutput output, bool multithreaded, bool show_output)
    : output_(std::move(output)), multithreaded_(multithreaded), show_output_(show_output) {}

void ConsoleReport::discovery_start() {}

void ConsoleReport::discovered(const TestEntry& entry, std::string_view kind) {
  output_.write_plain(std::string(entry.name) + ": " + std::string(kind) + "\n");
}

void ConsoleReport::run_start(std::size_t count, std::optional<std::uint64_t> shuffle_seed) {
  // One test with seed 42 reads "running 1 test (shuffle seed: 42)"; a count of 0 takes the
  // plural.
  std::string text = "\nrunning " + std::to_string(count) + (count == 1 ? " test" : " tests");
  if (shuffle_seed) text += " (shuffle seed: " + std::to_string(*shuffle_seed) + ")";
  output_.write_plain(text + "\n");
}

void ConsoleReport::slow_test(const TestEntry& entry) {
  output_.write_plain("test " + std::string(entry.name) + " has been running for over " +
                      std::to_string(SLOW_TEST_SECONDS) + " seconds\n");
}

// The first matching branch wins, so a line carries at most one mode. An ignored test shows none,
// even if it is also expected to fail, and an expected failure hides the compile modes.
std::string ConsoleReport::test_line_start(const TestEntry& entry) {
  const char* mode = nullptr;
  if (entry.ignore) {
    mode = nullptr;
  } else if (entry.expected_failure.kind != ExpectedFailureKind::none) {
    mode = "should panic";
  } else if (entry.compile_fail) {
    mode = "compile fail";
  } else if (entry.no_run) {
    mode = "compile";
  }
  std::string line = "test " + std::string(entry.name);
  if (mode != nullptr) line += " - " + std::string(mode);
  return line + " ... ";
}

void ConsoleReport::keep_note(const CompletedTest& test) {
  OutcomeKind kind = test.outcome.kind;
  // A time limit of the test's own says which it was; --ensure-time's leave no message.
  if (kind == OutcomeKind::FailedWithMessage || kind == OutcomeKind::Crashed ||
      (kind == OutcomeKind::TimeLimitExceeded && !test.outcome.message.empty()))
    notes_[test.entry.name] = "note: " + test.outcome.message;
}

void ConsoleReport::write_results(const std::vector<std::pair<TestEntry, CapturedOutput>>& list,
                                  std::string_view title) {
  std::string heading = "\n" + std::string(title) + ":\n";
  output_.write_plain(heading);
  // Each block is written as it is read, a long output a piece at a time: pieces are cut after
  // an ASCII byte, so each decodes as it would within the whole.
  bool first = true;
  for (const auto& [entry, captured] : list) {
    // The map's transparent comparison lets the name be looked up without building a std::string.
    auto note = notes_.find(std::string_view(entry.name));
    // A test with neither output nor note gets no block, but its name still appears in the list
    // below.
    if (captured.empty() && note == notes_.end()) continue;
    // The blank line comes once, ahead of the first block, and is left out when no test has one.
    if (first) output_.write_plain("\n");
    first = false;
    PieceWriter pieces([&](std::string_view bytes) { output_.write_plain(bytes); });
    pieces.write("---- " + std::string(entry.name) + " stdout ----\n");
    // Reading can fail partway; the pieces already written stay, and this line follows them.
    if (!captured.read([&](std::string_view piece) { pieces.write(lossy_utf8(piece)); }))
      pieces.write("[the output kept for this test could not be read back]");
    if (note != notes_.end()) pieces.write(lossy_utf8(note->second));
    pieces.write("\n");
    pieces.flush();
  }
  // The heading is repeated so that the list of names has its title right above it, however long
  // the blocks were.
  output_.write_plain(heading);
  std::vector<std::string> names;
  for (const auto& item : list) names.emplace_back(item.first.name);
  std::sort(names.begin(), names.end());
  for (const std::string& name : names) output_.write_plain("    " + name + "\n");
}

void ConsoleReport::write_summary(const RunState& state) {
  output_.write_plain("\ntest result: ");
  // The failed count alone picks the word; tests that were not run are only counted further on.
  if (state.failed == 0) {
    output_.write_colored("ok", Color::green);
  } else {
    output_.write_colored("FAILED", Color::red);
  }
  output_.write_plain(". " + std::to_string(state.passed) + " passed; " +
                      std::to_string(state.failed) + " failed; " + std::to_string(state.ignored) +
                      " ignored; " + std::to_string(state.measured) + " measured; " +
                      std::to_string(state.filtered_out) + " filtered out");
  if (!state.not_run.empty())
    output_.write_plain("; " + std::to_string(state.not_run.size()) + " not run");
  // Without a measured time the whole "finished in" part is dropped.
  if (state.exec_time)
    output_.write_plain("; finished in " + fixed_decimal_seconds(*state.exec_time, 2) + "s");
  output_.write_plain("\n\n");
}

}  // namespace runner
