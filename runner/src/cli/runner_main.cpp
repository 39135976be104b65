#include <cstdio>
#include <iostream>
#include <string>
#include <string_view>
#include <variant>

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

void write_stdout(std::string_view text) {
  // Nothing useful can be done when standard output is gone; the exit status stays as it is.
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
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

// The one path of both entries: prepares the process and the main thread, prints what the parse
// gave back, then lists or runs. Returns the exit status.
int run_parsed(const ParseResult& parsed, std::span<const TestEntry* const> registry) {
  use_binary_output();
  install_capture_streams();
  set_thread_display_name("main");
  if (const auto* help = std::get_if<HelpRequested>(&parsed)) {
    write_stdout(help->text);
    return 0;
  }
  if (const auto* error = std::get_if<OptionsError>(&parsed)) {
    std::cerr << "error: " << error->text << '\n';
    std::cerr.flush();
    return FAILURE_EXIT_STATUS;
  }
  try {
    if (const auto* error = std::get_if<SettingError>(&parsed)) fatal(error->message, error->where);
    const auto& [options, warnings] = std::get<ParsedOptions>(parsed);
    for (const std::string& warning : warnings) write_stdout(warning);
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

}  // namespace

int run_with_options(const RunnerOptions& options, std::span<const TestEntry* const> registry) {
  return run_parsed(ParsedOptions{options, {}}, registry);
}

int runner_main(const std::vector<std::string>& args, std::span<const TestEntry* const> registry) {
  return run_parsed(parse_options(args), registry);
}

}  // namespace runner
