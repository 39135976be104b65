// Tests that look at the run's report files from inside, or break its console:
//   b_replaces_standard_output reopens standard output for reading the file named by
//                              REPORT_FILES_CONSOLE, so every later console write fails;
//                              ignored unless run with --include-ignored
//   c_passes, d_prints_carriage_returns ("one\r\ntwo\rthree\n"), e_passes
//   f_fails                    fails; ignored unless run with --include-ignored
//   g_ends_unseen              waits until the report files name it as running, then ends the
//                              process at once with status 7, as a termination would (nothing
//                              runs on the way out); ignored unless run with --include-ignored
#include <runner/test.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <thread>

namespace {

const char* setting(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr) runner::fail(std::string(name) + " is not set");
  return value;
}

std::string read_file(const char* path) {
  std::ifstream file(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

}  // namespace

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

RUNNER_TEST(f_fails, .ignore = "fails on purpose") {
  runner::fail("failing on purpose");
}

RUNNER_TEST(g_ends_unseen, .ignore = "ends the process") {
  const std::string running = "name=\"g_ends_unseen\" time=\"0\"><error ";
  const std::string started = "\"event\": \"started\", \"name\": \"g_ends_unseen\"";
  // Each report file is replaced on its own: both must name this test before the end.
  const char* json_path = std::getenv("TESTRUN_JSON_FILE");
  for (int tick = 0; tick < 600; ++tick) {
    // Closed before the pause: on Windows an open file cannot be replaced.
    bool junit_names_it =
        read_file(setting("TESTRUN_JUNIT_FILE")).find(running) != std::string::npos;
    bool json_names_it =
        json_path == nullptr || read_file(json_path).find(started) != std::string::npos;
    if (junit_names_it && json_names_it) std::_Exit(7);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  runner::fail("the report files never named this test as running");
}

int main(int argc, char** argv) {
  return runner::run_registered(argc, argv);
}
