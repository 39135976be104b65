// Timeouts that must not compile, chosen by -DMISUSE=N: a limit of zero, a negative one, one too
// long for the registry, and not a number. (A limit under a millisecond compiles, as one.)
#include <runner/test.h>

#include <limits>

#if MISUSE == 1
RUNNER_TEST(zero_seconds, .timeout = runner::seconds(0)) {}
#elif MISUSE == 2
RUNNER_TEST(negative_seconds, .timeout = runner::seconds(-1)) {}
#elif MISUSE == 3
RUNNER_TEST(zero_milliseconds, .timeout = runner::milliseconds(0)) {}
#elif MISUSE == 4
RUNNER_TEST(negative_milliseconds, .timeout = runner::milliseconds(-5)) {}
#elif MISUSE == 5
RUNNER_TEST(over_49_days, .timeout = runner::seconds(50.0 * 24 * 3600)) {}
#elif MISUSE == 6
RUNNER_TEST(not_a_number, .timeout = runner::seconds(std::numeric_limits<double>::quiet_NaN())) {}
#endif
