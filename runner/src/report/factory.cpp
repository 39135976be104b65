#include "report/factory.h"

#include <stdexcept>

#include "engine/runner_options.h"
#include "engine/thread_count.h"
#include "report/json_report.h"
#include "report/junit_report.h"
#include "report/pretty_report.h"
#include "report/report_output.h"
#include "report/terse_report.h"
#include "runner/report.h"

namespace runner {

std::unique_ptr<Report> make_run_report(const RunnerOptions& options) {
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
      return std::make_unique<JsonReport>(options.show_output);
    case OutputFormat::junit:
      return std::make_unique<JunitReport>(options.show_output);
  }
  throw std::logic_error("unknown output format");
}

std::unique_ptr<Report> make_listing_report(const RunnerOptions& options) {
  switch (options.format) {
    case OutputFormat::pretty:
    case OutputFormat::junit:
      return std::make_unique<PrettyReport>(ReportOutput::plain(), false, std::nullopt, false);
    case OutputFormat::terse:
      return std::make_unique<TerseReport>(ReportOutput::plain(), false, false);
    case OutputFormat::json:
      return std::make_unique<JsonReport>(false);
  }
  throw std::logic_error("unknown output format");
}

}  // namespace runner
