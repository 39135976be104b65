// The example's own main: adds its listeners, then runs the registered tests as runner::main
// would.
#include <iostream>
#include <memory>

#include <runner/report.h>
#include <runner/test.h>

#include "example_listeners.h"

int main(int argc, char** argv) {
  runner::add_listener(std::make_unique<sessions::SummaryLines>(std::cout));
  runner::add_listener(std::make_unique<sessions::SessionLeakCheck>());
  return runner::run_registered(argc, argv);
}
