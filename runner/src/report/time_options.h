// The test-time thresholds of --report-time and --ensure-time, and the slow-test notice's time.
#pragma once

#include <chrono>

#include "runner/test_entry.h"

namespace runner {

// A test still running after this long gets the slow-test notice (and every such period again).
inline constexpr int SLOW_TEST_SECONDS = 60;

// Warn and critical durations of one test kind; a duration reaches a threshold at equality.
struct TimeThreshold {
  std::chrono::nanoseconds warn{};
  std::chrono::nanoseconds critical{};
};

// Present when test times are reported (--report-time) or enforced (--ensure-time).
struct TimeOptions {
  bool error_on_excess = false;
  TimeThreshold unit{std::chrono::milliseconds(50), std::chrono::milliseconds(100)};
  TimeThreshold integration{std::chrono::milliseconds(500), std::chrono::seconds(1)};
  TimeThreshold doctest{std::chrono::milliseconds(500), std::chrono::seconds(1)};
  // The thresholds of `kind`; the unknown kind always uses 60 s / 120 s.
  TimeThreshold threshold_for(TestKind kind) const;
};

}  // namespace runner
