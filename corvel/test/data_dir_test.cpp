#include "data_dir.h"

#include <gtest/gtest.h>

#include <map>

#include "base/utf8_path.h"

namespace corvel {
namespace {

TEST(DataDirTest, FollowsKryHomeThenHomeThenUserProfile) {
  struct Case {
    std::map<std::string, std::string> env;
    std::optional<std::filesystem::path> expected;
  };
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
    const EnvLookup env = [&c](std::string_view name) -> std::optional<std::string> {
      const auto it = c.env.find(std::string(name));
      if (it == c.env.end()) return std::nullopt;
      return it->second;
    };
    EXPECT_EQ(find_data_dir(env), c.expected);
  }
}

}  // namespace
}  // namespace corvel
