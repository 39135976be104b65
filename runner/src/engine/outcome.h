// How a finished test's outcome follows from what it threw and how long it took.
#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "engine/runner_options.h"
#include "runner/report.h"
#include "runner/runner.h"

namespace runner {

// What a failing test threw: text (fail(), std::exception, std::string, const char*) or a
// value of another type, named by its demangled type name.
struct FailurePayload {
  bool is_text = true;
  std::string text;  // the message, or the type name when !is_text
};

// Ok, Failed, FailedWithMessage or TimeLimitExceeded from how the test ended.
TestOutcome classify_outcome(const TestEntry& entry, const FailurePayload* failure,
                             const std::optional<TimeOptions>& time_options,
                             std::optional<std::chrono::nanoseconds> exec_time);

}  // namespace runner
