#include "report/factory.h"

#include <stdexcept>
#include <string>
#include <vector>

#include "engine/runner_options.h"
#include "engine/thread_count.h"
#include "report/json_report.h"
#include "report/junit_report.h"
#include "report/pretty_report.h"
#include "report/report_output.h"
#include "report/report_stream.h"
#include "report/tee_report.h"
#include "report/terse_report.h"
#include "runner/report.h"

namespace runner {

namespace {

std::unique_ptr<Report> console_report(const RunnerOptions& options) {
  bool multithreaded = effective_thread_count(options) >= 2;
  switch (options.format) {
    case OutputFormat::pretty:
      return std::make_unique<PrettyReport>(
          ReportOutput::for_run(options.color, !options.no_capture), multithreaded,
          options.time_options, options.show_output);
    case OutputFormat::terse:
      return std::make_unique<TerseReport>(
          ReportOutput::for_run(options.color, !options.no_capture), multithreaded,
          options.show_output);
    case OutputFormat::json:
      return std::make_unique<JsonReport>(stdout_stream(), options.show_output);
    case OutputFormat::junit:
      return std::make_unique<JunitReport>(stdout_stream(), options.show_output);
  }
  throw std::logic_error("unknown output format");
}

}  // namespace

std::unique_ptr<Report> make_run_report(const RunnerOptions& options) {
  if (options.junit_files.empty() && !options.json_file) return console_report(options);
  std::vector<std::unique_ptr<Report>> reports;
  reports.push_back(console_report(options));
  for (const std::string& path : options.junit_files)
    reports.push_back(std::make_unique<JunitReport>(report_file(path), options.show_output));
  if (options.json_file) {
    reports.push_back(
        std::make_unique<JsonReport>(report_file(*options.json_file), options.show_output));
  }
  return std::make_unique<TeeReport>(std::move(reports));
}

std::unique_ptr<Report> make_listing_report(const RunnerOptions& options) {
  switch (options.format) {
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
