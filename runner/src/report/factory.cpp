/*
 * Turns the report settings into one Report object for the caller to own. A run starts from the
 * console format and, when report files or listeners are wanted too, wraps them all in a
 * TeeReport; a listing takes a simpler path with fixed settings. The order in which the reports
 * are put into the vector matters, as the tee receives them in that order.
 */
#include "report/factory.h"

#include <stdexcept>
#include <string>
#include <vector>

#include "report/html_report.h"
#include "report/json_report.h"
#include "report/junit_report.h"
#include "report/listeners.h"
#include "report/pretty_report.h"
#include "report/report_output.h"
#include "report/report_stream.h"
#include "report/tee_report.h"
#include "report/terse_report.h"
#include "runner/report.h"

namespace runner {

namespace {

std::unique_ptr<Report> console_report(const ReportSettings& settings, std::size_t thread_count) {
  // One thread, or a count of 0, is treated as running tests one after another.
  bool multithreaded = thread_count >= 2;
  switch (settings.format) {
    case OutputFormat::pretty:
      return std::make_unique<PrettyReport>(
          ReportOutput::for_run(settings.color, settings.output_captured), multithreaded,
          settings.time_options, settings.show_output);
    case OutputFormat::terse:
      return std::make_unique<TerseReport>(
          ReportOutput::for_run(settings.color, settings.output_captured), multithreaded,
          settings.show_output);
    case OutputFormat::json:
      return std::make_unique<JsonReport>(stdout_stream(), settings.show_output,
                                          settings.time_options.has_value());
    case OutputFormat::junit:
      return std::make_unique<JunitReport>(stdout_stream(), settings.show_output,
                                           settings.time_options.has_value());
  }
  // Reached only by a value outside the cases above; with no default label, compilers can warn
  // when a new format is left out of the switch.
  throw std::logic_error("unknown output format");
}

}  // namespace

std::unique_ptr<Report> make_run_report(const ReportSettings& settings, std::size_t thread_count) {
  std::vector<std::unique_ptr<Report>> listeners;
  // Taken only on request; otherwise the vector stays empty and adds nothing below.
  if (settings.with_listeners) listeners = take_listeners();
  // With nothing besides the console to feed, its report is returned directly, without a tee.
  if (settings.junit_files.empty() && !settings.json_file && !settings.html_file &&
      listeners.empty()) {
    return console_report(settings, thread_count);
  }
  // Two JUnit paths and an HTML path give four reports: console, JUnit, JUnit, HTML.
  std::vector<std::unique_ptr<Report>> reports;
  reports.push_back(console_report(settings, thread_count));
  for (const std::string& path : settings.junit_files)
    reports.push_back(std::make_unique<JunitReport>(report_file(path), settings.show_output));
  if (settings.json_file) {
    reports.push_back(
        std::make_unique<JsonReport>(report_file(*settings.json_file), settings.show_output));
  }
  if (settings.html_file)
    reports.push_back(make_html_report(report_file(*settings.html_file), thread_count));
  // Last, so that whatever a listener does, the console and the files have had each event.
  for (std::unique_ptr<Report>& listener : listeners) reports.push_back(std::move(listener));
  return std::make_unique<TeeReport>(std::move(reports));
}

std::unique_ptr<Report> make_listing_report(OutputFormat format) {
  switch (format) {
    // A listing in the JUnit format is printed as the pretty one.
    case OutputFormat::pretty:
    case OutputFormat::junit:
      return std::make_unique<PrettyReport>(ReportOutput::plain(), false, std::nullopt, false);
    case OutputFormat::terse:
      return std::make_unique<TerseReport>(ReportOutput::plain(), false, false);
    case OutputFormat::json:
      return std::make_unique<JsonReport>(stdout_stream(), false);
  }
  throw std::logic_error("unknown output format");
}

}  // namespace runner
