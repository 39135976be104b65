// The --list mode: the selected entries through the listing report and the log file.
#include <memory>
#include <string_view>

#include "engine/crash_guard.h"
#include "engine/list_tests.h"
#include "engine/runner_options.h"
#include "engine/select.h"
#include "report/factory.h"
#include "report/log_file.h"
#include "runner/report.h"
#include "util/stdout_writer.h"

namespace runner {

void list_tests(const RunnerOptions& options, std::span<const TestEntry* const> registry) {
  // A harness that lists the tests (a build's discovery) learns of a crash at once.
  ListingCrashGuard guard;
  std::unique_ptr<Report> report = make_listing_report(options.format);
  std::unique_ptr<LogFile> log;
  if (options.logfile) log = LogFile::create(*options.logfile);

  // A listing of many tests leaves in a write per few kilobytes, not one per line.
  {
    HeldStdoutFlushes held;
    report->discovery_start();
    std::size_t tests = 0, benchmarks = 0, ignored = 0;
    for (const SelectedTest& selected : select_entries(options, registry)) {
      const TestEntry entry = selected.as_run();
      // A benchmark is listed as one even though a run without --bench runs it as a test.
      bool is_benchmark = entry.bench != nullptr;
      std::string_view kind = is_benchmark ? "benchmark" : "test";
      ++(is_benchmark ? benchmarks : tests);
      if (entry.ignore) ++ignored;
      report->discovered(entry, kind);
      if (log) log->write_listed(kind, entry.name);
    }
    report->discovery_finish(tests, benchmarks, ignored);
  }
  stdout_flush();
}

}  // namespace runner
