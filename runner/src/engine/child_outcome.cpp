#include "engine/child_outcome.h"

#include <utility>

#include "engine/child_status.h"

namespace runner {
namespace {

// The exit status of a child that ran its test: the runner's own, by its result.
constexpr int CHILD_PASSED = 0;
constexpr int CHILD_FAILED = 101;

TestOutcome outcome_of(const ChildResult& result) {
  if (result.event == "ok") return {OutcomeKind::Ok, {}, {}};
  // A test that skipped itself gives its reason.
  if (result.event == "ignored") return {OutcomeKind::Ignored, result.message.value_or(""), {}};
  if (result.reason == "time limit exceeded") return {OutcomeKind::TimeLimitExceeded, {}, {}};
  if (result.message) return {OutcomeKind::FailedWithMessage, *result.message, {}};
  return {OutcomeKind::Failed, {}, {}};
}

// "terminated by signal 6 (SIGABRT)", "exited with code 3".
std::string status_text(const subprocess::ExitStatus& status) {
  if (std::optional<std::string> crash = crash_text(status)) return *crash;
  return "exited with code " + std::to_string(status.code.value_or(-1));
}

bool status_fits(const subprocess::ExitStatus& status, const ChildResult& result) {
  return status.code == (result.event == "failed" ? CHILD_FAILED : CHILD_PASSED);
}

}  // namespace

ChildVerdict judge_crash_expected(ChildEnd end, bool timed) {
  bool crashed = crash_text(end.status).has_value();
  ChildVerdict verdict = judge_child(std::move(end), timed);
  TestOutcome& outcome = verdict.run.outcome;
  if (crashed) {
    outcome = {OutcomeKind::Ok, {}, {}};
  } else if (outcome.kind != OutcomeKind::Ignored) {
    std::string how = outcome.kind == OutcomeKind::Ok ? "passed" : "failed without crashing";
    if (outcome.kind == OutcomeKind::Crashed) how = outcome.message;
    outcome = {OutcomeKind::FailedWithMessage, "the test was to crash, but it " + how, {}};
  }
  return verdict;
}

ChildVerdict judge_child(ChildEnd end, bool timed) {
  ChildVerdict verdict;
  IsolatedRun& run = verdict.run;
  if (timed) run.exec_time = end.wall;
  if (!end.result) {
    std::string how = status_text(end.status);
    if (!crash_text(end.status)) how += " before its result";
    run.outcome = {OutcomeKind::Crashed, std::move(how), {}};
    run.captured = std::move(end.outside) + end.err;
    return verdict;
  }
  ChildResult& result = *end.result;
  // The test's own time: the child's start is no part of it, and --ensure-time judged by it.
  if (timed && result.exec_time) {
    run.exec_time = std::chrono::duration_cast<std::chrono::nanoseconds>(
        std::chrono::duration<double>(*result.exec_time));
  }
  run.captured = std::move(result.captured);
  run.outcome = outcome_of(result);
  if (result.event != "failed" && !status_fits(end.status, result)) {
    // It passed, then its process failed: a sanitizer's report at exit, a crash in a
    // destructor of static storage.
    run.outcome = {OutcomeKind::Crashed, status_text(end.status) + " after its result", {}};
  }
  if (run.outcome.kind == OutcomeKind::Ok || run.outcome.kind == OutcomeKind::Ignored) {
    // As on a thread, output that bypassed the capture goes to the run's own streams.
    verdict.pass_out = std::move(end.outside);
    verdict.pass_err = std::move(end.err);
  } else {
    run.captured += end.outside + end.err;
  }
  return verdict;
}

}  // namespace runner
