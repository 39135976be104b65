#include <iostream>

#include "cli/options.h"
#include "engine/capture.h"
#include "engine/engine.h"
#include "engine/failure_report.h"
#include "engine/list_tests.h"
#include "engine/run_all.h"
#include "engine/runner_options.h"
#include "engine/select.h"
#include "platform/platform.h"
#include "report/factory.h"
#include "runner/report.h"
#include "util/fatal.h"

namespace runner {
namespace {

void check_registry(std::span<const TestEntry* const> registry) {
  for (const TestEntry* entry : registry) {
    if ((entry->test == nullptr) == (entry->bench == nullptr)) {
      fatal("the registry entry `" + std::string(entry->name) +
            "` must have exactly one of a test function and a benchmark function");
    }
  }
}

void print_io_error(const OutputError& error) {
  std::cerr << "error: io error when listing tests: " << error.what() << '\n';
  std::cerr.flush();
}

// Installs the unrecoverable-failure hook for the life of the run (when output is captured).
class TerminateHook {
 public:
  explicit TerminateHook(bool active) : active_(active) {
    if (active_) install_terminate_hook();
  }
  ~TerminateHook() {
    if (active_) remove_terminate_hook();
  }
  TerminateHook(const TerminateHook&) = delete;
  TerminateHook& operator=(const TerminateHook&) = delete;

 private:
  bool active_;
};

}  // namespace

int run_with_options(const RunnerOptions& options, std::span<const TestEntry* const> registry) {
  use_binary_output();
  install_capture_streams();
  set_thread_display_name("main");
  try {
    check_registry(registry);
    if (options.list) {
      list_tests(options, registry);
      return 0;
    }
    std::unique_ptr<Report> report = make_run_report(options);
    TerminateHook hook(!options.no_capture);
    return run_all(options, registry, *report) ? 0 : FAILURE_EXIT_STATUS;
  } catch (const OutputError& error) {
    print_io_error(error);
  } catch (const FatalError&) {
    // Its report is on standard error already.
  }
  return FAILURE_EXIT_STATUS;
}

int runner_main(const std::vector<std::string>& args, std::span<const TestEntry* const> registry) {
  use_binary_output();
  install_capture_streams();
  set_thread_display_name("main");
  ParseResult parsed;
  try {
    parsed = parse_options(args);
  } catch (const FatalError&) {
    return FAILURE_EXIT_STATUS;
  }
  if (std::holds_alternative<HelpPrinted>(parsed)) return 0;
  if (const auto* error = std::get_if<OptionsError>(&parsed)) {
    std::cerr << "error: " << error->text << '\n';
    std::cerr.flush();
    return FAILURE_EXIT_STATUS;
  }
  return run_with_options(std::get<RunnerOptions>(parsed), registry);
}

}  // namespace runner
