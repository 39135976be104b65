// Tests that hang in child processes of the run, for the check that such children end with the
// run however it ends. Each writes its process number to a file named after it in the directory
// HUNG_CHILDREN_DIR names, once it runs, then sleeps far longer than any check waits:
//   sleeps                 no timeout: run in a child only in the isolated mode
//   sleeps_past_a_timeout  a timeout of ten minutes, so always run in a child of its own
//   talks_then_sleeps      writes 1 MiB of captured output first, more than a pipe holds
#include <runner/runner.h>
#include <runner/test.h>

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>
#include <thread>

namespace {

long long own_process_number() {
#ifdef _WIN32
  return static_cast<long long>(GetCurrentProcessId());
#else
  return static_cast<long long>(getpid());
#endif
}

void tell_and_hang(const std::string& name) {
  if (const char* dir = std::getenv("HUNG_CHILDREN_DIR")) {
    // Under a temporary name first, so that the reader never sees half a number.
    std::string path = std::string(dir) + "/" + name;
    std::ofstream(path + ".tmp") << own_process_number() << "\n";
    std::rename((path + ".tmp").c_str(), path.c_str());
  }
  std::this_thread::sleep_for(std::chrono::minutes(5));
}

}  // namespace

RUNNER_TEST(sleeps) {
  tell_and_hang("sleeps");
}

RUNNER_TEST(sleeps_past_a_timeout, .timeout = runner::milliseconds(600'000)) {
  tell_and_hang("sleeps_past_a_timeout");
}

RUNNER_TEST(talks_then_sleeps) {
  std::string line(1023, 'x');
  for (int i = 0; i < 1024; ++i) std::cout << line << '\n';
  tell_and_hang("talks_then_sleeps");
}

int main(int argc, char** argv) {
  return runner::run_registered(argc, argv);
}
