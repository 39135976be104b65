// Two passing tests, a failing one and an ignored one, for the workspace's check: under four
// shards the failing test fails only the shard it lands in, every shard still writes valid XML,
// and the ignored test is a skipped case of its shard.
#include <runner/test.h>

#include <string>

RUNNER_TEST(sharded_sum_holds) {
  runner::check_eq(20 + 22, 42);
}

RUNNER_TEST(sharded_text_holds) {
  runner::check_eq(std::string("shard").size(), 5u);
}

RUNNER_TEST(sharded_wrong_sum_fails) {
  runner::check_eq(2 + 2, 5, "this test fails on purpose");
}

RUNNER_TEST(sharded_ignored, .ignore = "shows as skipped") {}
