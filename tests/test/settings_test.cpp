// The suite's environment settings, NATIVE_CORVEL_TOOL and NATIVE_CORVEL_SAFETY_LIMIT, seen
// from outside: the built suite run as a child process with them. A malformed value stops the
// run before any test with one error line; a tool that does not exist fails the tests with the
// start-failure message; accepted values run the tests. (That the tool and the limit are the
// ones used is shown by the fault checks, which run the suite with the injector and a 3 s
// limit through these settings.)
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <base/utf8_path.h>
#include <subprocess/subprocess.h>

namespace {

constexpr const char* TOOL = "NATIVE_CORVEL_TOOL";
constexpr const char* LIMIT = "NATIVE_CORVEL_SAFETY_LIMIT";

struct SuiteRun {
  int exit_code;
  std::string out;
  std::string err;
};

// Runs the built suite's native_setup test alone with the settings in `env` and no others.
SuiteRun run_setup_test(std::vector<subprocess::EnvChange> env) {
  subprocess::SpawnSpec spec;
  spec.program = NATIVE_CORVEL_SUITE;
  spec.args = {"native_setup", "--exact"};
  spec.env = {{TOOL, std::nullopt}, {LIMIT, std::nullopt}};
  spec.env.insert(spec.env.end(), env.begin(), env.end());
  auto spawned = subprocess::Child::spawn(spec);
  if (auto* error = std::get_if<subprocess::OsError>(&spawned)) {
    ADD_FAILURE() << "cannot run the suite: " << subprocess::error_description(*error);
    return {-1, "", ""};
  }
  auto done = subprocess::communicate(std::get<subprocess::Child>(spawned), std::nullopt,
                                      std::chrono::steady_clock::now() + std::chrono::minutes(2));
  auto* finished = std::get_if<subprocess::Finished>(&done);
  if (finished == nullptr) {
    ADD_FAILURE() << "the suite did not run to its end";
    return {-1, "", ""};
  }
  return {finished->status.code.value_or(-1), finished->out, finished->err};
}

struct Malformed {
  const char* variable;
  const char* value;
  const char* error;  // the whole of standard error
};

// Values the suite must refuse, with the line it refuses each with.
const Malformed MALFORMED[] = {
    {LIMIT, "0",
     "error: NATIVE_CORVEL_SAFETY_LIMIT must be a whole number of seconds from 1 to "
     "86400, got '0'\n"},
    {LIMIT, "-3",
     "error: NATIVE_CORVEL_SAFETY_LIMIT must be a whole number of seconds from 1 to "
     "86400, got '-3'\n"},
    {LIMIT, "3s",
     "error: NATIVE_CORVEL_SAFETY_LIMIT must be a whole number of seconds from 1 to "
     "86400, got '3s'\n"},
    {LIMIT, " 3",
     "error: NATIVE_CORVEL_SAFETY_LIMIT must be a whole number of seconds from 1 to "
     "86400, got ' 3'\n"},
    {LIMIT, "1.5",
     "error: NATIVE_CORVEL_SAFETY_LIMIT must be a whole number of seconds from 1 "
     "to 86400, got '1.5'\n"},
    {LIMIT, "86401",
     "error: NATIVE_CORVEL_SAFETY_LIMIT must be a whole number of seconds from 1 "
     "to 86400, got '86401'\n"},
    {LIMIT, "99999999999999999999",
     "error: NATIVE_CORVEL_SAFETY_LIMIT must be a whole number of seconds from 1 to 86400, got "
     "'99999999999999999999'\n"},
    {TOOL, "corvel", "error: NATIVE_CORVEL_TOOL must be an absolute path, got 'corvel'\n"},
    {TOOL, "bin/corvel", "error: NATIVE_CORVEL_TOOL must be an absolute path, got 'bin/corvel'\n"},
};

TEST(SuiteSettings, MalformedValueStopsTheRunBeforeAnyTest) {
  for (const Malformed& row : MALFORMED) {
    SCOPED_TRACE(std::string(row.variable) + "=" + row.value);
    SuiteRun run = run_setup_test({{row.variable, row.value}});
    EXPECT_EQ(run.exit_code, 101);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, row.error);
  }
}

TEST(SuiteSettings, MissingToolFailsTheTestsWithTheStartFailure) {
  const std::filesystem::path missing = std::filesystem::absolute(
      base::path_from_utf8(NATIVE_CORVEL_SUITE).parent_path() / "no-such-corvel");
  SuiteRun run = run_setup_test({{TOOL, base::utf8_from_path(missing)}});
  EXPECT_EQ(run.exit_code, 101);
  EXPECT_NE(run.out.find("\ntest native_setup ... FAILED\n"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("\nfailed to run corvel setup testid: NotFound: "), std::string::npos)
      << run.out;
}

// Values the suite accepts: a limit in range, and empty values, which count as unset.
const std::vector<subprocess::EnvChange> ACCEPTED[] = {
    {{LIMIT, "5"}},
    {{LIMIT, "86400"}},
    {{LIMIT, ""}, {TOOL, ""}},
};

TEST(SuiteSettings, AcceptedValuesRunTheTests) {
  for (const std::vector<subprocess::EnvChange>& env : ACCEPTED) {
    SCOPED_TRACE(env.front().name + "=" + env.front().value.value_or(""));
    SuiteRun run = run_setup_test(env);
    EXPECT_EQ(run.exit_code, 0) << run.out << run.err;
    EXPECT_NE(run.out.find("\ntest native_setup ... ok\n"), std::string::npos) << run.out;
  }
}

}  // namespace
