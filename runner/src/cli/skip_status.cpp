/*
 * Gives a passed run in which every test skipped the exit status that an environment setting asks
 * for. The constructor reads the setting, watch wraps the report so that the summary reaching
 * run_finish sets a shared flag, and exit_status combines that flag with the run's outcome. The
 * flag starts false, so exit_status has to be asked after run_finish.
 */
#include "cli/skip_status.h"

#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "cli/numbers.h"
#include "engine/exit_status.h"
#include "engine/fatal.h"
#include "platform/env.h"

namespace runner {
namespace {

// Passes every event on, and notes whether the summary is of a run in which every test
// skipped.
class SkipWatch final : public Report {
 public:
  SkipWatch(std::unique_ptr<Report> report, std::shared_ptr<std::atomic<bool>> all_skipped)
      : report_(std::move(report)), all_skipped_(std::move(all_skipped)) {}
  void discovery_start() override { report_->discovery_start(); }
  void discovered(const TestEntry& entry, std::string_view kind) override {
    report_->discovered(entry, kind);
  }
  void discovery_finish(std::size_t tests, std::size_t benchmarks, std::size_t ignored) override {
    report_->discovery_finish(tests, benchmarks, ignored);
  }
  void run_start(std::size_t count, std::optional<std::uint64_t> shuffle_seed) override {
    report_->run_start(count, shuffle_seed);
  }
  void test_start(const TestEntry& entry) override { report_->test_start(entry); }
  void slow_test(const TestEntry& entry) override { report_->slow_test(entry); }
  void result(const CompletedTest& test) override { report_->result(test); }
  bool run_finish(const RunState& state) override {
    // Three ignored tests and nothing else give true; a run of no tests gives false because
    // ignored is 0, and so does one that left tests in not_run.
    all_skipped_->store(state.passed == 0 && state.failed == 0 && state.measured == 0 &&
                        state.ignored > 0 && state.not_run.empty());
    return report_->run_finish(state);
  }

 private:
  std::unique_ptr<Report> report_;
  // Shared with the SkippedRunStatus, so the flag stays valid whichever of the two is destroyed
  // first.
  std::shared_ptr<std::atomic<bool>> all_skipped_;
};

}  // namespace

SkippedRunStatus::SkippedRunStatus(bool isolated_child) {
  if (isolated_child) return;
  std::optional<std::string> text = env_text(ENV_SKIPPED_EXIT_STATUS);
  if (!text) return;
  auto parsed = parse_unsigned(*text, 255);
  const auto* status = std::get_if<std::uint64_t>(&parsed);
  // A failed parse leaves status null, so that test must come before the dereferences. 0 and
  // FAILURE_EXIT_STATUS are refused because a skipped run would then look like a pass or a
  // failure.
  if (status == nullptr || *status == 0 || *status == FAILURE_EXIT_STATUS) {
    fatal(std::string(ENV_SKIPPED_EXIT_STATUS) + " is `" + *text +
          "`, should be a whole number from 1 to 255 other than " +
          std::to_string(FAILURE_EXIT_STATUS));
  }
  status_ = static_cast<int>(*status);
}

std::unique_ptr<Report> SkippedRunStatus::watch(std::unique_ptr<Report> report) {
  if (!status_) return report;
  return std::make_unique<SkipWatch>(std::move(report), all_skipped_);
}

int SkippedRunStatus::exit_status(bool passed) const {
  if (!passed) return FAILURE_EXIT_STATUS;
  return status_ && all_skipped_->load() ? *status_ : 0;
}

}  // namespace runner
