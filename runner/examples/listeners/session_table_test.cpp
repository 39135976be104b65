// The session table's tests; the listeners of main.cpp summarise each and check it for leaks.
#include <runner/test.h>

#include <memory>

#include "session_table.h"

namespace sessions {

RUNNER_TEST(opened_sessions_are_found_by_id) {
  SessionTable table;
  int alice = table.open("alice");
  int bob = table.open("bob");
  RUNNER_CHECK(alice != bob);
  runner::check_eq(table.find(bob)->user(), "bob");
  RUNNER_CHECK(table.find(0) == nullptr);
}

RUNNER_TEST(closing_destroys_the_session) {
  SessionTable table;
  int id = table.open("carol");
  RUNNER_CHECK(table.close(id));
  RUNNER_CHECK(!table.close(id));
  runner::check_eq(table.size(), 0u);
}

RUNNER_TEST(a_released_session_is_the_callers) {
  SessionTable table;
  std::unique_ptr<Session> session(table.release(table.open("dave")));
  runner::check_eq(session->user(), "dave");
  RUNNER_CHECK(table.find(1) == nullptr);
}

}  // namespace sessions
