// The native_corvel program: the runner over the suite's registry.
#include <runner/runner.h>

#include "native_corvel.h"

int main(int argc, char** argv) {
  return runner::runner_main(runner::utf8_arguments(argc, argv), native_corvel::registry());
}
