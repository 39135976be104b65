/*
 * Checks which names Identity::parse accepts as perch names and that identity_problem agrees with
 * it. An accepted name comes back unchanged with an empty problem text; a refused one gives no
 * value and a non-empty text. Both tests run the two functions over the same list, so a rule
 * changed in just one of them shows up here.
 */
#include "identity.h"

#include <runner/show_value.h>
#include <runner/test.h>

#include <string>
#include <vector>

namespace identity {
namespace {

using namespace corvel;

RUNNER_TEST(accepts_portable_names) {
  // Covers the edges of the rules: 64 characters is the longest name allowed, and "console" and
  // "com10" merely begin like the Windows device names CON and COM1.
  const std::vector<std::string> names = {
      "a",       "testid", "testbird-w1", "A.b_c-d", std::string(64, 'z'),
      "console", "com10",  "9lives",      "_hidden"};
  for (const auto& name : names) {
    auto note = runner::note("name ", runner::show_value(name));
    const auto id = Identity::parse(name);
    RUNNER_CHECK(id.has_value());
    runner::expect_eq(id->str(), name);
    runner::expect_eq(identity_problem(name), "");
  }
}

RUNNER_TEST(refuses_names_that_are_not_safe_directory_names) {
  // Device names are refused in either case and also with an extension, as in "aux.txt". The NUL
  // entry needs its length of 5, or it would shrink to plain "nul", which is listed already.
  const std::vector<std::string> names = {"",
                                          std::string(65, 'z'),
                                          ".hidden",
                                          "..",
                                          ".",
                                          "-flag",
                                          "a/b",
                                          "a\\b",
                                          "../x",
                                          "a b",
                                          "tab\t",
                                          "new\nline",
                                          "caf\xc3\xa9",
                                          "end.",
                                          "nul",
                                          "CON",
                                          "aux.txt",
                                          "com1",
                                          "LPT9.x",
                                          std::string("nul\0x", 5),
                                          "a:b",
                                          "*"};
  for (const auto& name : names) {
    auto note = runner::note("name ", runner::show_value(name));
    RUNNER_EXPECT(!Identity::parse(name).has_value());
    runner::expect_ne(identity_problem(name), "");
  }
}

}  // namespace
}  // namespace identity
