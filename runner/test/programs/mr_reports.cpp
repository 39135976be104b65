// A small registry run through the machine-readable reports.
//   mr_reports json|junit [show_output] [time] [threads=N] [logfile=PATH]   runs it
//   mr_reports list [logfile=PATH]                                           lists it as JSON
//   mr_reports engine json|junit [options]                                   runs it by format
// The first form drives the engine with a JSON or JUnit report made here; the others go through
// the runner's own report choice for the format.
#include <cstring>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "cli/run_plan.h"
#include "cli/runner_main.h"
#include "engine/capture.h"
#include "engine/exit_status.h"
#include "engine/failure_report.h"
#include "engine/run_all.h"
#include "engine/runner_options.h"
#include "platform/binary_output.h"
#include "report/json_report.h"
#include "report/junit_report.h"
#include "runner/report.h"
#include "runner/runner.h"

namespace {

using runner::TestEntry;
using Opt = std::optional<std::string>;

Opt passes_printing() {
  std::cout << "printed by a passing test\n";
  return std::nullopt;
}

Opt passes() {
  return std::nullopt;
}

// Output that each format must carry intact: escapes, UTF-8, ill-formed bytes, CDATA ends,
// a processing-instruction start, blank lines and no final line feed.
Opt fails_with_awkward_output() {
  std::cout << "tab\there \x1b[1mbold\x1b[0m caf\xc3\xa9 bad\xff\xfe end\n"
            << "a]]>b\n<?xml x?>\n\nlast";
  return std::string("it broke");
}

TestEntry make(const char* name, runner::TestFunction test, unsigned line) {
  TestEntry entry;
  entry.name = name;
  entry.source_path = "runner/test/programs/mr_reports.cpp";
  entry.start_line = line;
  entry.start_col = 4;
  entry.end_line = line + 3;
  entry.end_col = 5;
  entry.test_kind = runner::TestKind::integration;
  entry.test = test;
  return entry;
}

std::vector<TestEntry> entries() {
  std::vector<TestEntry> list;
  list.push_back(make("mr_passes_printing", passes_printing, 10));
  list.push_back(make("mr_fails \"quoted\" \\ name", fails_with_awkward_output, 20));
  TestEntry ignored_message = make("mr_ignored_with_message", passes, 30);
  ignored_message.ignore = true;
  ignored_message.ignore_message = "waits for \"later\" & <more>";
  list.push_back(ignored_message);
  TestEntry ignored = make("mr_ignored_plain", passes, 40);
  ignored.ignore = true;
  list.push_back(ignored);
  TestEntry should_fail = make("mr_should_fail", passes, 50);
  should_fail.expected_failure.kind = runner::ExpectedFailureKind::any;
  list.push_back(should_fail);
  TestEntry unit = make("mr::unit::inner", passes_printing, 60);
  unit.test_kind = runner::TestKind::unit;
  list.push_back(unit);
  return list;
}

}  // namespace

int main(int argc, char** argv) {
  static const std::vector<TestEntry> list = entries();
  std::vector<const TestEntry*> registry;
  for (const TestEntry& entry : list) registry.push_back(&entry);

  const std::vector<std::string> args = runner::utf8_arguments(argc, argv);
  runner::RunnerOptions options;
  options.test_threads = 1;
  std::string mode = args.size() > 1 ? args[1] : "";
  std::size_t first_option = 2;
  if (mode == "engine" && args.size() > 2) {
    options.format = args[2] == "junit" ? runner::OutputFormat::junit : runner::OutputFormat::json;
    first_option = 3;
  }
  for (std::size_t i = first_option; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "show_output") options.show_output = true;
    if (arg == "time") options.time_options = runner::TimeOptions{};
    if (arg.rfind("threads=", 0) == 0) options.test_threads = std::stoul(arg.substr(8));
    if (arg.rfind("logfile=", 0) == 0) options.logfile = arg.substr(8);
  }
  if (mode == "list") {
    options.list = true;
    options.format = runner::OutputFormat::json;
  }
  if (mode == "list" || mode == "engine") return runner::run_with_options(options, registry);
  // What the runner sets up around a run: byte-exact output, captured test output and the
  // main thread's name.
  runner::use_binary_output();
  runner::install_capture_streams();
  runner::set_thread_display_name("main");
  std::unique_ptr<runner::Report> report;
  if (mode == "json")
    report = std::make_unique<runner::JsonReport>(runner::stdout_stream(), options.show_output,
                                                  options.time_options.has_value());
  if (mode == "junit")
    report = std::make_unique<runner::JunitReport>(runner::stdout_stream(), options.show_output,
                                                   options.time_options.has_value());
  if (!report) {
    std::cerr << "usage: mr_reports json|junit|list [options]\n";
    return 2;
  }
  try {
    return runner::run_all(runner::plan_run(options), registry, *report)
               ? 0
               : runner::FAILURE_EXIT_STATUS;
  } catch (const runner::OutputError& error) {
    std::cerr << "error: io error when listing tests: " << error.what() << "\n";
    return runner::FAILURE_EXIT_STATUS;
  }
}
