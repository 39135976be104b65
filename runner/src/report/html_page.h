// The HTML run report's page: what it shows of a run, and the page made from that.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "report/text_pieces.h"
#include "runner/report.h"

namespace runner {

// One test that started, as the page shows it.
struct PageTest {
  std::string name;
  // The test thread's slot it ran in, from 0: the lowest free one when it started.
  std::size_t lane = 0;
  // Since the run's start: the test's start as the runner's main thread saw it, and its end
  // that plus its measured duration (else when its result arrived; for a test still running,
  // the time of the page).
  std::chrono::nanoseconds start{0}, end{0};
  // The measured duration when the runner measured one, else end - start.
  std::chrono::nanoseconds duration{0};
  // nullopt: still running when the page was made.
  std::optional<OutcomeKind> outcome;
  std::string message;      // the runner's words on how the test ended
  CapturedOutput captured;  // what it printed; kept for failures only
  bool slow = false;        // it ran past the slow-test notice
};

// Everything the page shows.
struct PageRun {
  // False for a snapshot made while the run goes on.
  bool finished = false;
  std::size_t total = 0, passed = 0, failed = 0, ignored = 0, measured = 0, filtered_out = 0;
  std::size_t lanes = 1;
  std::chrono::nanoseconds elapsed{0};
  std::optional<std::uint64_t> shuffle_seed;
  std::chrono::system_clock::time_point started_at{};
  // In the order they started.
  std::vector<PageTest> tests;
  // Tests that never started, by name; a snapshot knows only how many are left.
  std::vector<std::string> not_run;
};

// The complete page: UTF-8, with its style and script inline and no reference to anything
// outside it. Its markup reads as HTML and as well-formed XML alike.
std::string html_page(const PageRun& run);
// The same page to `sink`, in pieces: the failures' outputs are never copied whole.
void write_html_page(const PageRun& run, const TextSink& sink);

// How many of the slowest tests the page lists.
inline constexpr std::size_t SLOWEST_LISTED = 10;

}  // namespace runner
