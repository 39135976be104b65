/*
 * Replaces timings and thread numbers in captured text with fixed placeholders, through four regex
 * passes in a row over patterns compiled once, on the first call.
 */
#include "support/mask.h"

#include <regex>

namespace runner_test {

std::string mask_varying(std::string text) {
  static const std::regex finished("finished in [0-9]+\\.[0-9]{2}s");
  // The digit count matters: " <0.012s>" becomes " <T>", while " <0.01s>" stays.
  static const std::regex annotation(" <[0-9]+\\.[0-9]{3}s>");
  static const std::regex thread_id("' \\([0-9]+\\) panicked at ");
  static const std::regex exec_time("\"exec_time\": [0-9.]+");
  text = std::regex_replace(text, finished, "finished in <T>s");
  text = std::regex_replace(text, annotation, " <T>");
  text = std::regex_replace(text, thread_id, "' (<tid>) panicked at ");
  return std::regex_replace(text, exec_time, "\"exec_time\": <T>");
}

}  // namespace runner_test
