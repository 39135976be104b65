// Two passing tests and one failing test, for the workspace's check: under two shards the
// failing test fails only the shard it lands in, and both shards still write valid XML.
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
