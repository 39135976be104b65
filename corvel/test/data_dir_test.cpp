/*
 * Checks which folder find_data_dir picks from a set of environment variables. Each case feeds it
 * a map through a lookup function, so the result does not depend on the environment of the
 * machine.
 */
#include "data_dir.h"

#include <runner/show_value.h>
#include <runner/test.h>

#include <map>

#include "base/utf8_path.h"

namespace data_dir {
namespace {

using namespace corvel;

RUNNER_TEST(follows_kry_home_then_home_then_user_profile) {
  struct Case {
    std::map<std::string, std::string> env;
    std::optional<std::filesystem::path> expected;
  };
  // An empty value counts as unset: with KRY_HOME and HOME both empty the search falls through to
  // USERPROFILE and gives /u/.kry/corvelery. The .kry level is added below HOME and USERPROFILE,
  // not below KRY_HOME.
  const Case cases[] = {
      {{{"KRY_HOME", "/k"}, {"HOME", "/h"}, {"USERPROFILE", "/u"}}, "/k/corvelery"},
      {{{"HOME", "/h"}, {"USERPROFILE", "/u"}}, "/h/.kry/corvelery"},
      {{{"USERPROFILE", "/u"}}, "/u/.kry/corvelery"},
      {{{"KRY_HOME", ""}, {"HOME", ""}, {"USERPROFILE", "/u"}}, "/u/.kry/corvelery"},
      {{{"KRY_HOME", ""}, {"HOME", ""}}, std::nullopt},
      {{}, std::nullopt},
      // UTF-8 names outside ASCII and outside any one ANSI code page.
      {{{"KRY_HOME", "/k\xc3\xa9 \xce\xa9"}},
       base::path_from_utf8("/k\xc3\xa9 \xce\xa9/corvelery")},
      {{{"HOME", "/\xe6\x97\xa5"}}, base::path_from_utf8("/\xe6\x97\xa5/.kry/corvelery")},
  };
  for (const auto& c : cases) {
    auto note = runner::note("environment ", runner::show_value(c.env));
    // Keeps "not set" (nullopt) apart from "set to empty", so find_data_dir itself has to skip
    // empty values.
    const EnvLookup env = [&c](std::string_view name) -> std::optional<std::string> {
      const auto it = c.env.find(std::string(name));
      if (it == c.env.end()) return std::nullopt;
      return it->second;
    };
    runner::expect_eq(find_data_dir(env), c.expected);
  }
}

}  // namespace
}  // namespace data_dir
