// The ways of writing tests (programs/idioms.cpp), run as a child process: what each failure
// report shows, compared with an expected file; crash expectations in a threaded run; namespaces
// as JUnit classes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/golden.h"
#include "support/has_text.h"
#include "support/run_program.h"

namespace runner_test {
namespace {

ProgramResult idioms(std::vector<std::string> args) {
  return run_fixture("idioms", std::move(args));
}

// Every idiom, one test at a time: the expression and values of a failed condition, every
// failure of a test that goes on, the notes in scope, fixtures' set_up and tear_down, typed
// tests, skips, crash expectations, a timeout and namespaced names.
TEST(IdiomsOutput, SerialRunMatchesExpectedFile) {
  ProgramResult result = idioms({"--test-threads", "1"});
  EXPECT_TRUE(matches_golden(mask_varying(result.out), "idioms_serial.txt"));
  EXPECT_EQ(result.exit_code, 101);
}

// A test that is to crash runs in a child process of its own, so the crash ends only that
// child, whatever else runs beside it on the run's threads.
TEST(IdiomsOutput, CrashExpectationPassesInAThreadedRun) {
  ProgramResult result = idioms({"--test-threads", "4"});
  EXPECT_TRUE(has_text(result.out, "test crashes_as_expected ... ok\n")) << result.out;
  EXPECT_TRUE(has_text(result.out, "test geometry::area ... ok\n")) << result.out;
  EXPECT_TRUE(has_text(result.out, "9 passed; 16 failed; 1 ignored;")) << result.out;
  EXPECT_EQ(result.exit_code, 101);
}

// A namespace is a suite: the JUnit class of geometry::area is geometry; a skipped test is
// counted with the ignored ones; a typed test's class is not cut inside its type.
TEST(IdiomsOutput, NamespacesAreJunitClasses) {
  ProgramResult result = idioms({"--format", "junit", "-Z", "unstable-options", "--exact",
                                 "geometry::area", "algebra::area", "skips_itself",
                                 "typed_zero_is_default<std::string>", "--test-threads", "1"});
  EXPECT_TRUE(has_text(result.out, "<testcase classname=\"geometry\" name=\"area\"")) << result.out;
  EXPECT_TRUE(has_text(result.out, "<testcase classname=\"algebra\" name=\"area\"")) << result.out;
  // A typed test's type is part of its name, whatever "::" it holds.
  EXPECT_TRUE(
      has_text(result.out, "classname=\"root\" name=\"typed_zero_is_default&lt;std::string&gt;\""))
      << result.out;
  EXPECT_TRUE(has_text(result.out, "failures=\"0\" tests=\"4\" skipped=\"1\"")) << result.out;
}

// Filters select a namespace by its prefix.
TEST(IdiomsOutput, FiltersSelectANamespace) {
  ProgramResult result = idioms({"--list", "geometry::"});
  EXPECT_EQ(result.out,
            "geometry::area: test\ngeometry::perimeter: test\n\n2 tests, 0 benchmarks\n");
}

}  // namespace
}  // namespace runner_test
