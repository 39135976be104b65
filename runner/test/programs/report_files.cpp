// Tests that look at the run's report files from inside, or break its console:
//   a_lists_the_report_folder  writes the names in the folder of TESTRUN_JUNIT_FILE to the file
//                              named by REPORT_FILES_SEEN (one a line)
//   b_replaces_standard_output reopens standard output for reading the file named by
//                              REPORT_FILES_CONSOLE, so every later console write fails;
//                              ignored unless run with --include-ignored
//   c_passes, d_prints_carriage_returns ("one\r\ntwo\rthree\n"), e_passes
#include <runner/test.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>

namespace {

const char* setting(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr) runner::fail(std::string(name) + " is not set");
  return value;
}

}  // namespace

RUNNER_TEST(a_lists_the_report_folder) {
  std::filesystem::path report = setting("TESTRUN_JUNIT_FILE");
  std::ofstream seen(setting("REPORT_FILES_SEEN"), std::ios::binary);
  for (const auto& entry : std::filesystem::directory_iterator(report.parent_path()))
    seen << entry.path().filename().string() << '\n';
  RUNNER_CHECK(seen.good());
}

RUNNER_TEST(b_replaces_standard_output, .ignore = "breaks the console") {
  RUNNER_CHECK(std::freopen(setting("REPORT_FILES_CONSOLE"), "rb", stdout) != nullptr);
}

RUNNER_TEST(c_passes) {
  runner::check_eq(2 * 2, 4);
}

RUNNER_TEST(d_prints_carriage_returns) {
  std::cout << "one\r\ntwo\rthree\n";
}

RUNNER_TEST(e_passes) {
  runner::check_eq(3 - 1, 2);
}

int main(int argc, char** argv) {
  return runner::run_registered(argc, argv);
}
