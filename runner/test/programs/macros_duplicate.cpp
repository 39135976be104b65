// A table whose rows make one test name twice: the runner must refuse the registry rather than
// run either test or drop one.
#include <runner/test.h>

namespace {
constexpr int twice[] = {7, 7};
}  // namespace

RUNNER_TEST_TABLE(same, twice) {
  runner::check_eq(row, 7);
}

int main(int argc, char** argv) {
  return runner::run_registered(argc, argv);
}
