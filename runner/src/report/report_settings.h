// What the reports of a run are made from: the console format, its colour, the time options and
// the report files written besides the console.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "report/time_options.h"

namespace runner {

enum class ColorConfig { auto_color, always, never };
enum class OutputFormat { pretty, terse, json, junit };

// The report side of a run's plan, settled once from the command line before the run starts.
struct ReportSettings {
  OutputFormat format = OutputFormat::pretty;
  ColorConfig color = ColorConfig::auto_color;
  // The tests' own output is captured (no --nocapture): automatic colour needs it.
  bool output_captured = true;
  bool show_output = false;
  std::optional<TimeOptions> time_options;
  // JUnit reports written to files besides the console.
  std::vector<std::string> junit_files;
  // The JSON event stream written to a file besides the console.
  std::optional<std::string> json_file;
  // The HTML run report written to a file besides the console.
  std::optional<std::string> html_file;
  // The listeners the program added take part (not in a child of the isolated mode, whose
  // parent reports).
  bool with_listeners = true;
};

}  // namespace runner
