/*
 * Copies the options into the run's plan and derives from them the thread count and the settings
 * the report is built from.
 */
#include "cli/run_plan.h"

#include "cli/thread_count.h"

namespace runner {

RunPlan plan_run(const RunnerOptions& options) {
  RunPlan plan;
  plan.options = options;
  plan.thread_count = effective_thread_count(options);
  ReportSettings& report = plan.report;
  report.format = options.format;
  report.color = options.color;
  // The sense is inverted: output counts as captured unless no_capture is set.
  report.output_captured = !options.no_capture;
  report.show_output = options.show_output;
  report.time_options = options.time_options;
  report.junit_files = options.junit_files;
  report.json_file = options.json_file;
  report.html_file = options.html_file;
  report.with_listeners = !options.isolated_child;
  return plan;
}

}  // namespace runner
