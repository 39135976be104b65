// Running corvel commands in-process in the tests, with captured streams.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace corvel::testing {

// What one command run in-process printed and returned.
struct CliOutcome {
  int status = -1;
  std::string out;
  std::string err;
};

// The environment variables that point the tool at home.
std::map<std::string, std::string> home_env(const std::filesystem::path& home);

// Runs a command line inside the test process with exactly the given environment and standard
// input (none: empty input).
CliOutcome run_in_process(const std::vector<std::string>& args,
                          const std::map<std::string, std::string>& env,
                          const std::optional<std::string>& input = std::nullopt,
                          bool input_is_terminal = false);

}  // namespace corvel::testing
