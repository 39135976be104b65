#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>

#include "base/os_error.h"
#include "cli/file_settings.h"
#include "cli/options.h"
#include "cli/run_plan.h"
#include "cli/runner_main.h"
#include "cli/skip_status.h"
#include "engine/capture.h"
#include "engine/exit_status.h"
#include "engine/failure_report.h"
#include "engine/fatal.h"
#include "engine/list_tests.h"
#include "engine/run_all.h"
#include "engine/runner_options.h"
#include "engine/select.h"
#include "platform/binary_output.h"
#include "platform/broken_pipe.h"
#include "platform/env.h"
#include "platform/file_ops.h"
#include "report/factory.h"
#include "runner/report.h"
#include "util/stdout_writer.h"
#include "util/text.h"

namespace runner {
namespace {

// "the registry entry at index N", with its name when it has one.
std::string entry_label(std::size_t index, const TestEntry* entry) {
  std::string label = "the registry entry at index " + std::to_string(index);
  if (entry != nullptr && entry->name != nullptr && *entry->name != '\0') {
    label += " (`" + std::string(entry->name) + "`)";
  }
  return label;
}

// What is wrong with an entry, to follow its label (nullptr: nothing).
const char* entry_fault(const TestEntry* entry) {
  if (entry == nullptr) return "is a null pointer";
  if (entry->name == nullptr) return "has a null name";
  if (*entry->name == '\0') return "has an empty name";
  int functions = (entry->test != nullptr) + (entry->bench != nullptr) + (entry->body != nullptr);
  if (functions == 1) return nullptr;
  return functions == 0 ? "must have exactly one of a test function, a benchmark function and a "
                          "test body, but has none"
                        : "must have exactly one of a test function, a benchmark function and a "
                          "test body, but has several";
}

// A registry the runner cannot list or run is a fatal error that names the first bad entry.
void check_registry(std::span<const TestEntry* const> registry) {
  // While the entries come sorted by name, as the macros' registry does, a name met before is
  // the one just before; from the first entry out of order on, a map remembers each name.
  bool sorted = true;
  std::unordered_map<std::string_view, std::size_t> first_with_name;
  for (std::size_t index = 0; index < registry.size(); ++index) {
    const TestEntry* entry = registry[index];
    if (const char* fault = entry_fault(entry)) fatal(entry_label(index, entry) + " " + fault);
    if (sorted) {
      int order = index == 0 ? -1 : std::strcmp(registry[index - 1]->name, entry->name);
      if (order < 0) continue;
      if (order == 0) {
        fatal(entry_label(index, entry) + " has the name of the registry entry at index " +
              std::to_string(index - 1) + "; test names must be unique");
      }
      sorted = false;
      first_with_name.reserve(registry.size());
      for (std::size_t before = 0; before < index; ++before) {
        first_with_name.emplace(registry[before]->name, before);
      }
    }
    auto [first, inserted] = first_with_name.try_emplace(entry->name, index);
    if (!inserted) {
      fatal(entry_label(index, entry) + " has the name of the registry entry at index " +
            std::to_string(first->second) + "; test names must be unique");
    }
  }
}

void write_stdout(std::string_view text) {
  // Nothing useful can be done when standard output is gone; the exit status stays as it is.
  try {
    stdout_write_flushed(text);
  } catch (const OutputError&) {
  }
}

// `doing`: "listing tests" or "running tests".
void print_io_error(const char* doing, const OutputError& error) {
  stderr_write("error: io error when " + std::string(doing) + ": " + error.what() + "\n");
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

// Creates an empty file; the engine that asked for it only looks whether it exists.
void touch(const std::string& path) {
  std::FILE* file = open_for_writing(path);
  if (file == nullptr) fatal("cannot create `" + path + "`: " + base::errno_display(errno));
  std::fclose(file);
}

// Stands from the start of the run to its normal end (any return from runner_main), so that
// a process that crashes, or is killed, leaves it behind for the engine to see.
class PrematureExitMarker {
 public:
  explicit PrematureExitMarker(const std::optional<std::string>& path) : path_(path) {
    if (path_) touch(*path_);
  }
  ~PrematureExitMarker() {
    if (path_) remove_file(*path_);
  }
  PrematureExitMarker(const PrematureExitMarker&) = delete;
  PrematureExitMarker& operator=(const PrematureExitMarker&) = delete;

 private:
  std::optional<std::string> path_;
};

// The --logfile warning goes where it cannot spoil the report: standard output ahead of the
// console formats (which the report's first line continues), standard error with a line end
// ahead of the machine-readable ones.
void print_warnings(const RunnerOptions& options, const std::vector<std::string>& warnings) {
  bool machine_readable =
      options.format == OutputFormat::json || options.format == OutputFormat::junit;
  for (const std::string& warning : warnings) {
    if (machine_readable) {
      stderr_write(warning + "\n");
    } else {
      write_stdout(warning);
    }
  }
}

// The one path of both entries: prepares the process and the main thread, prints what the parse
// gave back, then lists or runs. Returns the exit status.
int run_parsed(const ParseResult& parsed, std::span<const TestEntry* const> registry) {
  use_binary_output();
  report_broken_pipes_as_errors();
  install_capture_streams();
  set_thread_display_name("main");
  if (const auto* help = std::get_if<HelpRequested>(&parsed)) {
    write_stdout(help->text);
    return 0;
  }
  if (const auto* error = std::get_if<OptionsError>(&parsed)) {
    stderr_write("error: " + error->text + "\n");
    return FAILURE_EXIT_STATUS;
  }
  const char* doing = "listing tests";
  try {
    if (const auto* error = std::get_if<SettingError>(&parsed)) fatal(error->message, error->where);
    const auto& [options, warnings, notices] = std::get<ParsedOptions>(parsed);
    for (const std::string& notice : notices) stderr_write(notice + "\n");
    set_failure_backtraces(options.backtrace);
    print_warnings(options, warnings);
    // A child of the isolated mode is this same program, whose registry its parent checked.
    if (!options.isolated_child) check_registry(registry);
    if (options.list) {
      list_tests(options, registry);
      return 0;
    }
    if (options.engine_filter && select_entries(options, registry).empty()) {
      // A filter that names nothing is a mistake of the engine's caller, not a green run.
      stderr_write("error: the test filter `" + lossy_utf8(*options.engine_filter) + "` (from " +
                   ENV_TEST_FILTER + ") selects no test\n");
      return FAILURE_EXIT_STATUS;
    }
    // Settled before the first test: a test that changes the current folder moves no file.
    RunnerOptions settled = options;
    if (std::optional<std::string> error = make_file_paths_absolute(settled)) {
      stderr_write("error: " + *error + "\n");
      return FAILURE_EXIT_STATUS;
    }
    SkippedRunStatus skipped(options.isolated_child);
    PrematureExitMarker marker(settled.premature_exit_file);
    // Says to the engine that this program runs only its shard.
    if (settled.shard_status_file) touch(*settled.shard_status_file);
    RunPlan plan = plan_run(settled);
    std::unique_ptr<Report> report;
    try {
      report = skipped.watch(make_run_report(plan.report, plan.thread_count));
    } catch (const OutputError& error) {
      // A report file that cannot be created: refused before any test runs.
      stderr_write("error: " + std::string(error.what()) + "\n");
      return FAILURE_EXIT_STATUS;
    }
    doing = "running tests";
    TerminateHook hook(!options.no_capture);
    return skipped.exit_status(run_all(plan, registry, *report));
  } catch (const OutputError& error) {
    print_io_error(doing, error);
  } catch (const FatalError&) {
    // Its report is on standard error already.
  }
  return FAILURE_EXIT_STATUS;
}

}  // namespace

int run_with_options(const RunnerOptions& options, std::span<const TestEntry* const> registry) {
  return run_parsed(ParsedOptions{options, {}, {}}, registry);
}

int runner_main(const std::vector<std::string>& args, std::span<const TestEntry* const> registry) {
  return run_parsed(parse_options(args), registry);
}

}  // namespace runner
