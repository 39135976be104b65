/*
 * Turns one PageRun into the finished page, handing it to the sink in the order a browser reads
 * it. Small helpers each build one section as a string, and a section with nothing to show comes
 * back empty, which drops it from both the page and the navigation. The failures are the
 * exception: their articles go to the sink one by one, so that captured output is not gathered in
 * a string first. Failures are numbered by their order in run.tests, and the articles and the
 * timeline data must count alike, since the script links a bar to its article by that number. The
 * run is only read, so the caller must have filled in end times and durations beforehand.
 */
#include "report/html_page.h"

#include <algorithm>
#include <cstdio>

#include "report/html_assets.h"
#include "report/html_text.h"

namespace runner {
namespace {

using std::chrono::nanoseconds;

// How the page names a test's state: the class its style and data go by, and the word shown.
struct StateNames {
  // Also the state in the timeline data, where the script uses it as a key to its own words; a new
  // class needs an entry there, in the style sheet and in legend().
  const char* css_class;
  const char* word;
};

// A test without an outcome is running. Both kinds of plain failure leave the switch for the last
// return, which would also catch a value that no case names.
StateNames state_names(const PageTest& test) {
  if (!test.outcome) return {"running", "running"};
  switch (*test.outcome) {
    case OutcomeKind::Ok:
      return {"ok", "ok"};
    case OutcomeKind::Failed:
    case OutcomeKind::FailedWithMessage:
      break;
    case OutcomeKind::Crashed:
      return {"crashed", "crashed"};
    case OutcomeKind::TimeLimitExceeded:
      return {"timeout", "time limit exceeded"};
    case OutcomeKind::Ignored:
      return {"ignored", "ignored"};
    case OutcomeKind::Benchmarked:
      return {"bench", "measured"};
  }
  return {"failed", "failed"};
}

const char* state_class(const PageTest& test) {
  return state_names(test).css_class;
}

const char* state_word(const PageTest& test) {
  return state_names(test).word;
}

// The one test of failure behind the heading's count, the articles and the timeline's indices.
// Using another condition in one of them would put their numbers out of step.
bool failed(const PageTest& test) {
  return test.outcome && is_failure(*test.outcome);
}

std::string tag(const PageTest& test) {
  return std::string("<span class=\"tag ") + state_class(test) + "\">" + state_word(test) +
         "</span>";
}

std::string code(std::string_view text) {
  return "<code>" + html_escape(text) + "</code>";
}

// Whole microseconds, rounded down, with negative durations raised to 0: 1999 ns gives 1, and -5
// ns gives 0.
long long micros(nanoseconds duration) {
  return std::max<long long>(duration.count(), 0) / 1000;
}

// "2024-05-01 09:30:00 UTC".
std::string utc_text(std::chrono::system_clock::time_point when) {
  // Floor rather than a cast, which rounds towards zero: for a time before 1970 the day must still
  // begin before it, so that the time of day is not negative.
  auto day = std::chrono::floor<std::chrono::days>(when);
  std::chrono::year_month_day date{day};
  std::chrono::hh_mm_ss<std::chrono::seconds> time{
      std::chrono::floor<std::chrono::seconds>(when - day)};
  char text[64];
  std::snprintf(text, sizeof text, "%04d-%02u-%02u %02d:%02d:%02d UTC",
                static_cast<int>(date.year()), static_cast<unsigned>(date.month()),
                static_cast<unsigned>(date.day()), static_cast<int>(time.hours().count()),
                static_cast<int>(time.minutes().count()), static_cast<int>(time.seconds().count()));
  return text;
}

std::size_t running_count(const PageRun& run) {
  return static_cast<std::size_t>(std::count_if(run.tests.begin(), run.tests.end(),
                                                [](const PageTest& t) { return !t.outcome; }));
}

// Tests not started: by name at the end of a run, by count in a snapshot.
std::size_t not_run_count(const PageRun& run) {
  // A snapshot with 10 tests selected and 4 started gives 6. The comparison keeps the unsigned
  // subtraction from wrapping round should more tests be listed than were selected.
  if (run.finished) return run.not_run.size();
  return run.total > run.tests.size() ? run.total - run.tests.size() : 0;
}

// An unfinished run gets no verdict, even when tests have failed already.
std::string verdict_class(const PageRun& run) {
  if (!run.finished) return "unfinished";
  return run.failed == 0 ? "ok" : "failed";
}

std::string verdict_word(const PageRun& run) {
  if (!run.finished) return "unfinished";
  return run.failed == 0 ? "ok" : "FAILED";
}

// The style sheet goes in unescaped, so it must hold no "<" or "&" if the page is to stay readable
// as XML.
std::string head(const PageRun& run) {
  return "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\"/>"
         "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\"/>"
         "<title>Test run: " +
         verdict_word(run) + "</title><style>" + HTML_STYLE + "</style></head>\n";
}

// Both strings enter the markup unescaped; callers pass literals only.
std::string count_item(const char* what, std::size_t count, const char* word) {
  return std::string("<li class=\"") + what + "\"><b>" + std::to_string(count) + "</b>" + word +
         "</li>";
}

// The share of the run's time the test threads spent in tests, in whole percent.
std::string busy_text(const PageRun& run, nanoseconds span) {
  // Without this check a span of zero would be a divisor below.
  if (span.count() <= 0 || run.tests.empty()) return "";
  // Sums the bars' lengths, not the measured durations, so a running test counts up to its end as
  // set by the caller. With 2 lanes, a span of 10 s and bars of 9 s and 6 s, the share is 100 * 15
  // / (10 * 2) = 75%.
  double busy = 0;
  for (const PageTest& test : run.tests)
    busy += static_cast<double>((test.end - test.start).count());
  double share = 100 * busy / (static_cast<double>(span.count()) * static_cast<double>(run.lanes));
  char text[16];
  std::snprintf(text, sizeof text, "%.0f%%", std::min(share, 100.0));
  return std::string("<p>The ") + (run.lanes == 1 ? "test thread was" : "test threads were") +
         " busy with tests for " + text + " of the run.</p>\n";
}

std::string summary(const PageRun& run, nanoseconds span) {
  std::string out = "<header><h1>Test run <span class=\"verdict " + verdict_class(run) + "\">" +
                    verdict_word(run) + "</span></h1><p class=\"meta\">Started " +
                    utc_text(run.started_at) + " \xC2\xB7 " + std::to_string(run.lanes) +
                    (run.lanes == 1 ? " thread" : " threads") + " \xC2\xB7 " +
                    (run.finished ? "took " : "written ") + human_duration(span) +
                    (run.finished ? "" : " into the run");
  if (run.shuffle_seed) out += " \xC2\xB7 shuffle seed " + std::to_string(*run.shuffle_seed);
  out += "</p></header>\n<section id=\"summary\">";
  if (!run.finished) {
    out +=
        "<p class=\"note\">This page was written while the run was going on. If the run has "
        "ended, it ended here, without finishing its report: the tests running are those it "
        "ended in.</p>";
  }
  out += "<ul class=\"counts\">" + count_item("passed", run.passed, "passed") +
         count_item("failed", run.failed, "failed") + count_item("ignored", run.ignored, "ignored");
  if (run.measured != 0) out += count_item("measured", run.measured, "measured");
  // Shown only when a test is running, whereas the count of tests not run appears even at 0.
  if (std::size_t running = running_count(run)) out += count_item("running", running, "running");
  out += count_item("not-run", not_run_count(run), run.finished ? "not run" : "not started");
  out += count_item("filtered", run.filtered_out, "filtered out");
  out += count_item("total", run.total, "selected") + "</ul>\n" + busy_text(run, span) +
         "</section>\n";
  return out;
}

// The id "failure-" plus index is the target the script jumps to when a failed test's bar is
// clicked.
void write_failure_article(const PageTest& test, std::size_t index, const TextSink& sink) {
  std::string out = "<article class=\"failure " + std::string(state_class(test)) +
                    "\" id=\"failure-" + std::to_string(index) + "\"><h3>" + tag(test) +
                    code(test.name) + " <span class=\"meta\">" + human_duration(test.duration) +
                    "</span></h3>";
  if (!test.message.empty()) out += "<p class=\"message\">" + html_escape(test.message) + "</p>";
  if (test.captured.empty()) {
    sink(out + "<p class=\"none\">It printed nothing.</p></article>\n");
    return;
  }
  sink(out + "<pre class=\"output\">");
  // Each piece is escaped and passed on as it is read, between the opening and closing tags
  // already decided on above.
  test.captured.read([&](std::string_view piece) { sink(html_escape(piece)); });
  sink("</pre></article>\n");
}

// Counts the listed tests rather than taking run.failed, so the heading agrees with the articles
// below it.
std::size_t failure_count(const PageRun& run) {
  return static_cast<std::size_t>(std::count_if(run.tests.begin(), run.tests.end(), failed));
}

// The failures section's opening, with its heading; empty when no test failed.
std::string failures_start(const PageRun& run) {
  std::size_t count = failure_count(run);
  if (count == 0) return "";
  return "<section id=\"failures\"><h2>Failures (" + std::to_string(count) + ")</h2>\n";
}

void write_failures(const PageRun& run, const TextSink& sink) {
  std::string start = failures_start(run);
  if (start.empty()) return;
  sink(start);
  std::size_t count = 0;
  // The index moves on only for a failed test: if the second and fifth tests failed, they become
  // failure-0 and failure-1.
  for (const PageTest& test : run.tests)
    if (failed(test)) write_failure_article(test, count++, sink);
  sink("</section>\n");
}

// Lists the tests without an outcome, in a finished run too, since a run can end while some still
// go on. The time so far is span minus start; span must reach at least to each start, or it would
// be negative.
std::string running(const PageRun& run, nanoseconds span) {
  std::string items;
  for (const PageTest& test : run.tests) {
    if (test.outcome) continue;
    items += "<li class=\"running\">" + code(test.name) + " <span class=\"meta\">from " +
             human_duration(test.start) + ", " + human_duration(span - test.start) + " so far" +
             "</span></li>\n";
  }
  if (items.empty()) return "";
  return "<section id=\"running\"><h2>" +
         std::string(run.finished ? "Still running when the run ended" : "Running") + " (" +
         std::to_string(running_count(run)) + ")</h2><p>" +
         (run.finished ? "The run stopped without waiting for these tests."
                       : "Were the run to end now, it would end while these tests ran.") +
         "</p><ul>\n" + items + "</ul></section>\n";
}

// Pairs of class and word that must match those of state_names(), or the key would explain the
// bars wrongly.
std::string legend() {
  static const char* const states[][2] = {
      {"ok", "ok"},           {"failed", "failed"},
      {"crashed", "crashed"}, {"timeout", "time limit exceeded"},
      {"ignored", "ignored"}, {"bench", "measured"},
      {"running", "running"}};
  std::string out = "<p class=\"legend\">";
  for (const auto& state : states)
    out += std::string("<span><i class=\"") + state[0] + "\"></i>" + state[1] + "</span>";
  return out + "</p>";
}

// Only the frame: the script finds the two inner elements by their ids, empties the first, notice
// included, and fills both.
std::string timeline(const PageRun& run) {
  return "<section id=\"timeline\"><h2>Timeline</h2><p class=\"hint\">One row per test thread; "
         "each bar is a test from its start to its end. Hover over a bar for its test; click a "
         "failed one for its output.</p>" +
         legend() +
         "<div id=\"timeline-view\"><noscript><p>The timeline is drawn by the page's script, "
         "which is turned off.</p></noscript></div></section>\n<section id=\"every-test\">"
         "<details><summary>All tests (" +
         std::to_string(run.tests.size()) +
         ")</summary><div id=\"all-tests-table\"></div></details></section>\n";
}

// Ranks pointers into run.tests, so no test is copied. Ignored and running tests are left out, and
// the stable sort keeps equal durations in the order the tests started.
std::string slowest(const PageRun& run) {
  std::vector<const PageTest*> ranked;
  for (const PageTest& test : run.tests)
    if (test.outcome && *test.outcome != OutcomeKind::Ignored) ranked.push_back(&test);
  std::stable_sort(ranked.begin(), ranked.end(),
                   [](const PageTest* a, const PageTest* b) { return a->duration > b->duration; });
  if (ranked.size() > SLOWEST_LISTED) ranked.resize(SLOWEST_LISTED);
  if (ranked.empty()) return "";
  std::string out =
      "<section id=\"slowest\"><h2>Slowest tests</h2><table><thead><tr><th class=\"num\">"
      "Duration</th><th>Test</th><th>Outcome</th><th class=\"num\">Thread</th></tr></thead>"
      "<tbody>\n";
  for (const PageTest* test : ranked) {
    out += "<tr><td class=\"num\">" + human_duration(test->duration) + "</td><td>" +
           code(test->name) + (test->slow ? " <span class=\"meta\">(reported slow)</span>" : "") +
           "</td><td>" + tag(*test) + "</td><td class=\"num\">" + std::to_string(test->lane + 1) +
           "</td></tr>\n";
  }
  return out + "</tbody></table></section>\n";
}

std::string not_run(const PageRun& run) {
  if (run.not_run.empty()) return "";
  std::string out = "<section id=\"not-run\"><h2>Not run (" + std::to_string(run.not_run.size()) +
                    ")</h2><p>" + NOT_RUN_MESSAGE + ":</p><ul>\n";
  for (const std::string& name : run.not_run) out += "<li>" + code(name) + "</li>\n";
  return out + "</ul></section>\n";
}

// Links to the sections the page has, by their headings.
std::string navigation(const std::vector<std::pair<std::string, std::string>>& sections) {
  std::string out = "<nav>";
  for (const auto& [id, section] : sections) {
    // An empty section has no heading and so gets no link. Otherwise the first heading's text is
    // copied as it stands, already markup: "<h2>Failures (2)</h2>" gives "Failures (2)".
    std::size_t start = section.find("<h2>");
    if (start == std::string::npos) continue;
    start += 4;
    std::size_t end = section.find("</h2>", start);
    out += "<a href=\"#" + id + "\">" + section.substr(start, end - start) + "</a>";
  }
  return out + "</nav>\n";
}

// The timeline's data for the script: [name, lane, start, end, state, duration, failure
// index (failures only)], times in microseconds since the run's start.
std::string timeline_data(const PageRun& run, nanoseconds span) {
  // The script reads each array by position, so the order of fields here must match its constants
  // NAME to FAILURE.
  std::string out = "<script type=\"application/json\" id=\"timeline-data\">{\"lanes\":" +
                    std::to_string(run.lanes) + ",\"span\":" + std::to_string(micros(span)) +
                    ",\"tests\":[";
  std::size_t failure = 0;
  for (std::size_t i = 0; i < run.tests.size(); ++i) {
    const PageTest& test = run.tests[i];
    if (i != 0) out += ",\n";
    out += "[" + script_json_string(test.name) + "," + std::to_string(test.lane) + "," +
           std::to_string(micros(test.start)) + "," + std::to_string(micros(test.end)) + ",\"" +
           state_class(test) + "\"," + std::to_string(micros(test.duration));
    // Left out for other tests: the script takes the array's greater length as the sign that a bar
    // links to a failure. The number must rise just as in write_failures().
    if (failed(test)) out += "," + std::to_string(failure++);
    out += "]";
  }
  return out + "]}</script>\n";
}

}  // namespace

void write_html_page(const PageRun& run, const TextSink& sink) {
  // Widened to the latest end so that no bar runs past the chart: with 900 ms elapsed and a test
  // ending at 950 ms, the span is 950 ms.
  nanoseconds span = run.elapsed;
  for (const PageTest& test : run.tests) span = std::max(span, test.end);
  sink(head(run));
  // The script later sets data-rendered to the number of bars it drew, one per test, so the two
  // attributes agree once it has run through.
  sink("<body data-tests=\"" + std::to_string(run.tests.size()) + "\">\n");
  // The failures, the first section, are written as they are read; the navigation needs only
  // their heading.
  std::vector<std::pair<std::string, std::string>> sections = {{"failures", failures_start(run)},
                                                               {"running", running(run, span)},
                                                               {"timeline", timeline(run)},
                                                               {"slowest", slowest(run)},
                                                               {"not-run", not_run(run)}};
  sink(summary(run, span));
  sink(navigation(sections));
  write_failures(run, sink);
  // Starts at 1 because entry 0 holds only the failures' opening, which write_failures() has just
  // written in full.
  for (std::size_t i = 1; i < sections.size(); ++i) sink(sections[i].second);
  // Must come before the script, which runs as soon as it is parsed and looks up this element and
  // the timeline's at once.
  sink(timeline_data(run, span));
  sink("<script>");
  sink(HTML_SCRIPT);
  sink("</script>\n</body></html>\n");
}

// Gathers the pieces in one string, so here the failures' outputs are held in memory whole, in
// escaped form.
std::string html_page(const PageRun& run) {
  std::string page;
  write_html_page(run, [&](std::string_view bytes) { page += bytes; });
  return page;
}

}  // namespace runner
