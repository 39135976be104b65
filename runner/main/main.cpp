// The ready-made main of runner::main: runs every test registered with RUNNER_TEST and its
// relatives.
#include <runner/test.h>

int main(int argc, char** argv) {
  return runner::run_registered(argc, argv);
}
