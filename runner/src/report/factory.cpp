#include "report/factory.h"

#include "engine/runner_options.h"
#include "engine/thread_count.h"
#include "platform/platform.h"
#include "report/json_report.h"
#include "report/junit_report.h"
#include "report/pretty_report.h"
#include "report/terse_report.h"
#include "runner/report.h"

namespace runner {
namespace {

bool auto_color(const RunnerOptions& options) {
  return !options.no_capture && stdout_is_terminal();
}

bool decide_color(const RunnerOptions& options) {
  switch (options.color) {
    case ColorConfig::always:
      return true;
    case ColorConfig::never:
      return false;
    case ColorConfig::auto_color:
      break;
  }
  return auto_color(options);
}

}  // namespace

std::unique_ptr<Report> make_run_report(const RunnerOptions& options) {
  ReportOutput output(open_color_terminal());
  bool use_color = decide_color(options);
  bool multithreaded = effective_thread_count(options) >= 2;
  switch (options.format) {
    case OutputFormat::pretty:
      return std::make_unique<PrettyReport>(std::move(output), use_color, multithreaded,
                                            options.time_options, options.show_output);
    case OutputFormat::terse:
      return std::make_unique<TerseReport>(std::move(output), use_color, multithreaded,
                                           options.show_output);
    case OutputFormat::json:
      return std::make_unique<JsonReport>(options.show_output);
    case OutputFormat::junit:
      return std::make_unique<JunitReport>(options.show_output);
  }
  throw std::logic_error("unknown output format");
}

std::unique_ptr<Report> make_listing_report(const RunnerOptions& options) {
  ReportOutput output(nullptr);
  switch (options.format) {
    case OutputFormat::pretty:
    case OutputFormat::junit:
      return std::make_unique<PrettyReport>(std::move(output), false, false, std::nullopt, false);
    case OutputFormat::terse:
      return std::make_unique<TerseReport>(std::move(output), false, false, false);
    case OutputFormat::json:
      return std::make_unique<JsonReport>(false);
  }
  throw std::logic_error("unknown output format");
}

}  // namespace runner
