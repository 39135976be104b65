/*
 * Finds the programs and files that output tests need, and runs registry programs under a
 * controlled environment. A fixture's name becomes a path, run_runner_program puts the caller's
 * environment changes after its own defaults, and run_program does the actual run. run_reports
 * goes to run_program directly, so those defaults do not apply to it.
 */
#include <atomic>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

#include "base/utf8_path.h"
#include "subprocess/subprocess.h"
#include "support/run_program.h"

namespace runner_test {

std::string find_tool(const std::string& name) {
  const std::string path = subprocess::env_var("PATH").value_or("");
  std::stringstream dirs(std::string("/usr/bin") + PATH_LIST_SEPARATOR + "/bin" +
                         PATH_LIST_SEPARATOR + path);
  for (std::string dir; std::getline(dirs, dir, PATH_LIST_SEPARATOR);) {
    // An empty PATH entry would otherwise give a bare relative name, looked up in the current
    // directory.
    if (dir.empty()) continue;
    std::filesystem::path candidate = base::path_from_utf8(dir) / (name + EXE_SUFFIX);
    // With an error code, a directory that cannot be examined counts as a miss instead of throwing
    // and ending the search.
    std::error_code error;
    if (std::filesystem::is_regular_file(candidate, error)) return base::utf8_from_path(candidate);
  }
  throw std::runtime_error(name + " not found; install it to run this test");
}

ProgramResult run_reports(const std::vector<std::string>& args) {
  ProgramSpec spec{{program_path("mr_reports")}, {}, ""};
  spec.argv.insert(spec.argv.end(), args.begin(), args.end());
  return run_program(spec);
}

std::string program_path(const std::string& name) {
  return std::string(RUNNER_TEST_BIN_DIR) + "/runner_prog_" + name + EXE_SUFFIX;
}

ProgramResult run_fixture(const std::string& name, std::vector<std::string> args,
                          const EnvChanges& env) {
  args.insert(args.begin(), program_path(name));
  return run_runner_program(std::move(args), env);
}

ProgramResult run_runner_program(std::vector<std::string> argv, const EnvChanges& env) {
  EnvChanges changes = {{"TESTRUN_THREADS", std::nullopt},
                        {"TESTRUN_NOCAPTURE", std::nullopt},
                        {"TESTRUN_UNSTABLE", "1"}};
  // A run of these tests under an engine's protocol must not reach the fixtures' runs.
  for (const char* protocol :
       {"TEST_TOTAL_SHARDS", "TEST_SHARD_INDEX", "GTEST_TOTAL_SHARDS", "GTEST_SHARD_INDEX",
        "TEST_SHARD_STATUS_FILE", "XML_OUTPUT_FILE", "TESTBRIDGE_TEST_ONLY",
        "TEST_PREMATURE_EXIT_FILE", "TESTRUN_JUNIT_FILE", "TESTRUN_JSON_FILE", "TESTRUN_ISOLATE",
        "TESTRUN_BACKTRACE", "TESTRUN_HTML_FILE", "TEST_TIMEOUT", "TESTRUN_TIMEOUT"}) {
    changes.emplace_back(protocol, std::nullopt);
  }
  // Appended after the defaults, so a caller can change one, for example remove TESTRUN_UNSTABLE
  // with nullopt.
  changes.insert(changes.end(), env.begin(), env.end());
  return run_program({std::move(argv), changes, ""});
}

std::string unique_tag() {
  // The random seed separates processes and the atomic counter separates calls and threads within
  // one: seed 17 gives "17_0", then "17_1".
  static std::atomic<unsigned> counter{0};
  static const unsigned process_seed = std::random_device{}();
  return std::to_string(process_seed) + "_" + std::to_string(counter++);
}

std::string expected_file(const std::string& name) {
  // Binary mode keeps line endings as stored, since the text is compared byte for byte.
  std::ifstream in(std::string(RUNNER_TEST_EXPECTED_DIR) + "/" + name, std::ios::binary);
  if (!in) throw std::runtime_error("missing expected file " + name);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace runner_test
