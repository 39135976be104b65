#include "report/time_options.h"

namespace runner {

TimeThreshold TimeOptions::threshold_for(TestKind kind) const {
  switch (kind) {
    case TestKind::unit:
      return unit;
    case TestKind::integration:
      return integration;
    case TestKind::doctest:
      return doctest;
    case TestKind::unknown:
      break;
  }
  // A test of unknown kind has fixed thresholds: the time of the slow-test notice to warn,
  // twice that to fail.
  return {std::chrono::seconds(SLOW_TEST_SECONDS), std::chrono::seconds(2 * SLOW_TEST_SECONDS)};
}

}  // namespace runner
