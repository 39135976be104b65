#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <stdexcept>

#include "support/run_program.h"

namespace runner_test {

std::string find_tool(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::stringstream dirs(std::string("/usr/bin:/bin:") + (path != nullptr ? path : ""));
  for (std::string dir; std::getline(dirs, dir, ':');) {
    std::filesystem::path candidate = std::filesystem::path(dir) / name;
    if (!dir.empty() && access(candidate.c_str(), X_OK) == 0) return candidate.string();
  }
  throw std::runtime_error(name + " not found; install it to run this test");
}

std::string program_path(const std::string& name) {
  return std::string(RUNNER_TEST_BIN_DIR) + "/runner_prog_" + name;
}

std::string expected_file(const std::string& name) {
  std::ifstream in(std::string(RUNNER_TEST_EXPECTED_DIR) + "/" + name, std::ios::binary);
  if (!in) throw std::runtime_error("missing expected file " + name);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string mask_varying(std::string text) {
  static const std::regex finished("finished in [0-9]+\\.[0-9]{2}s");
  static const std::regex annotation(" <[0-9]+\\.[0-9]{3}s>");
  static const std::regex thread_id("' \\([0-9]+\\) panicked at ");
  text = std::regex_replace(text, finished, "finished in <T>s");
  text = std::regex_replace(text, annotation, " <T>");
  return std::regex_replace(text, thread_id, "' (<tid>) panicked at ");
}

}  // namespace runner_test
