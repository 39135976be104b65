/*
 * Tests the terminfo code from compiled bytes to finished escape sequences. Entries built by
 * color_entry go to parse_terminfo, intact or deliberately damaged, and the capability strings of
 * the result can be passed to expand_terminfo. The lookup tests write such entries into a
 * temporary directory tree and check which file is chosen and what terminal_description makes of
 * it. Most expected values are literals, so a change in behaviour shows up as a differing string,
 * number or path.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <random>

#include "base/utf8_path.h"
#include "support/compiled_terminfo.h"
#include "support/run_program.h"
#include "term/terminfo.h"
#include "term/terminfo_expand.h"
#include "term/terminfo_lookup.h"

namespace runner {
namespace {

namespace fs = std::filesystem;

TEST(TerminfoParse, ReadsBothNumberWidths) {
  for (bool wide : {false, true}) {
    std::optional<TermInfo> info = parse_terminfo(color_entry(wide).bytes());
    ASSERT_TRUE(info) << wide;
    EXPECT_EQ(info->names, (std::vector<std::string>{"mr-test", "a test terminal"}));
    EXPECT_EQ(info->booleans, (std::vector<bool>{true, false, true}));
    // 0x10000 needs more than 16 bits, so it comes out right only if the wide entry's numbers are
    // read as 32-bit values.
    EXPECT_EQ(info->number(TERMINFO_COLORS), wide ? 0x10000 : 8);
    EXPECT_EQ(info->number(0), std::nullopt);
    // An index far past the stored numbers must read as absent, not reach outside the table.
    EXPECT_EQ(info->number(500), std::nullopt);
    ASSERT_NE(info->string(TERMINFO_SETAF), nullptr);
    EXPECT_EQ(*info->string(TERMINFO_SETAF), "\x1b[3%p1%dm");
    EXPECT_EQ(*info->string(TERMINFO_SGR0), "\x1b[m");
    EXPECT_EQ(info->string(TERMINFO_OP), nullptr);
  }
}

TEST(TerminfoParse, AlignsNumbersAfterAnOddNameAndBooleanSize) {
  // Numbers start at an even offset. After the 12-byte header, 4 name bytes and 3 booleans end at
  // 19, so the numbers start at 20; with 2 booleans they start at 18 directly. A parser that
  // ignored the padding would read the colour count one byte off.
  Compiled entry = color_entry(false);
  entry.names = "odd";  // 4 bytes with the NUL, plus 3 booleans: one byte of padding
  ASSERT_EQ(parse_terminfo(entry.bytes())->number(TERMINFO_COLORS), 8);
  entry.booleans = {1, 1};  // even: no padding
  ASSERT_EQ(parse_terminfo(entry.bytes())->number(TERMINFO_COLORS), 8);
}

TEST(TerminfoParse, CancelledCapabilitiesAreAbsent) {
  Compiled entry = color_entry(false);
  // The compiled format marks an absent capability with -1 and a cancelled one with -2; callers
  // must see both as missing.
  entry.numbers[TERMINFO_COLORS] = -2;
  entry.strings.erase(entry.strings.begin());  // sgr0
  // The string itself is erased above, so the cancelled mark is the only thing left for sgr0.
  // SETAB + 3 lies beyond the last string of the plain entry, and SETAF, between the two, must
  // keep its value.
  entry.cancelled = {TERMINFO_SGR0, TERMINFO_SETAB + 3};
  std::optional<TermInfo> info = parse_terminfo(entry.bytes());
  ASSERT_TRUE(info);
  EXPECT_EQ(info->number(TERMINFO_COLORS), std::nullopt);
  EXPECT_EQ(info->string(TERMINFO_SGR0), nullptr);
  EXPECT_EQ(info->string(TERMINFO_SETAB + 3), nullptr);
  EXPECT_NE(info->string(TERMINFO_SETAF), nullptr);
}

// Where the standard sections of `bytes` end (the extended section, if any, follows).
std::size_t standard_end(const std::string& bytes) {
  // Header fields are little-endian 16-bit values: magic at 0, name size at 2, then the counts of
  // booleans, numbers and strings at 4, 6 and 8, and the string table's size at 10.
  auto at = [&](std::size_t i) {
    return static_cast<std::size_t>(static_cast<unsigned char>(bytes[i]) |
                                    (static_cast<unsigned char>(bytes[i + 1]) << 8));
  };
  bool wide = at(0) == TERMINFO_MAGIC_32BIT;
  // For a name size of 4, 3 booleans, 2 numbers, 1 string and a 5-byte table, the first two
  // sections end at 19, padded to 20. A narrow entry then ends at 20 + 4 + 2 + 5 = 31, a wide one
  // at 35.
  std::size_t end = 12 + at(2) + at(4);
  end += end % 2;
  return end + at(6) * (wide ? 4 : 2) + at(8) * 2 + at(10);
}

TEST(TerminfoParse, EveryTruncationIsNoDescription) {
  for (bool wide : {false, true}) {
    std::string bytes = color_entry(wide).bytes();
    // Shows that the entry has no extended section, so each shorter prefix, from the empty one up,
    // cuts into a required part.
    ASSERT_EQ(standard_end(bytes), bytes.size());
    for (std::size_t size = 0; size < bytes.size(); ++size)
      EXPECT_FALSE(parse_terminfo(bytes.substr(0, size))) << size;
  }
}

TEST(TerminfoParse, OversizedFileIsNoDescription) {
  std::string bytes = color_entry(false).bytes();
  // Pads to exactly the limit, which is still accepted; one more byte is not. The padding also
  // shows that trailing NULs do not spoil an otherwise good entry.
  std::string at_limit = bytes + std::string(TERMINFO_MAX_FILE_SIZE - bytes.size(), '\0');
  EXPECT_TRUE(parse_terminfo(at_limit));
  EXPECT_FALSE(parse_terminfo(at_limit + '\0'));
}

void set16(std::string& bytes, std::size_t at, std::int32_t value) {
  // Low byte first. Masking keeps a negative value's two's complement bits, so -3 is stored as FD
  // FF.
  bytes[at] = static_cast<char>(value & 0xFF);
  bytes[at + 1] = static_cast<char>((value >> 8) & 0xFF);
}

TEST(TerminfoParse, GarbledHeadersAndTablesAreNoDescription) {
  const std::string good = color_entry(false).bytes();
  std::size_t table_size = static_cast<unsigned char>(good[10]) |
                           (static_cast<std::size_t>(static_cast<unsigned char>(good[11])) << 8);
  std::size_t table_start = standard_end(good) - table_size;
  // The string offsets, 2 bytes each, sit directly before the string table. This count relies on
  // SETAB being the last string in color_entry; an entry with a later one would make the offset
  // cases below damage the wrong bytes.
  std::size_t offsets_start = table_start - (TERMINFO_SETAB + 1) * 2;
  struct Garble {
    const char* what;
    std::function<void(std::string&)> apply;
  };
  // Each case breaks one thing. A count of 0x7FFF claims 65534 bytes of narrow numbers; 12 +
  // names.size() is where the names' NUL stands; an offset of -3 is neither absent (-1) nor
  // cancelled (-2); and the last byte of the file is the NUL that ends the last string.
  const Garble garbles[] = {
      {"bad magic", [](std::string& b) { set16(b, 0, 0x1234); }},
      {"negative name size", [](std::string& b) { set16(b, 2, -1); }},
      {"zero name size", [](std::string& b) { set16(b, 2, 0); }},
      {"negative string count", [](std::string& b) { set16(b, 8, -5); }},
      {"huge number count", [](std::string& b) { set16(b, 6, 0x7FFF); }},
      {"names without NUL", [](std::string& b) { b[12 + color_entry(false).names.size()] = 'x'; }},
      {"offset past the table",
       [&](std::string& b) { set16(b, offsets_start + TERMINFO_SETAF * 2, 0x7000); }},
      {"negative offset",
       [&](std::string& b) { set16(b, offsets_start + TERMINFO_SETAF * 2, -3); }},
      {"string without NUL", [](std::string& b) { b.back() = 'm'; }},
  };
  // The undamaged entry must parse, or the rejections below would prove nothing.
  ASSERT_TRUE(parse_terminfo(good));
  for (const Garble& garble : garbles) {
    std::string bytes = good;
    garble.apply(bytes);
    EXPECT_FALSE(parse_terminfo(bytes)) << garble.what;
  }
}

TEST(TerminfoParse, RandomDamageNeverCrashes) {
  // The fixed seed repeats the same damage on each run, so a failure can be reproduced.
  std::mt19937 random(7);
  for (bool wide : {false, true}) {
    const std::string good = color_entry(wide).bytes();
    for (int round = 0; round < 3000; ++round) {
      std::string bytes = good;
      // One to four writes per round. The parse may succeed or fail; the test only demands that
      // neither it nor the expansion crashes or throws anything but TerminfoExpandError.
      int flips = 1 + static_cast<int>(random() % 4);
      for (int i = 0; i < flips; ++i)
        bytes[random() % bytes.size()] = static_cast<char>(random() & 0xFF);
      std::optional<TermInfo> info = parse_terminfo(bytes);
      // Whatever was read, using it must be safe too.
      if (info && info->string(TERMINFO_SETAF)) {
        try {
          int params[] = {2};
          expand_terminfo(*info->string(TERMINFO_SETAF), params);
        } catch (const TerminfoExpandError&) {
        }
      }
    }
  }
}

struct ExpandCase {
  const char* capability;
  std::vector<int> params;
  std::string expanded;
};

TEST(TerminfoExpand, CarriesOutTheParameterLanguage) {
  // Operators take the right operand from the top of the stack, so 12 then 5 with %- gives 7.
  // Division and remainder by zero give 0, as does a parameter that was not passed. %i adds 1 to
  // the first two parameters only: 1, 2, 3 become 2, 3, 3. In the colour string, 12 fails the test
  // against 8, passes the one against 16 and prints 9 followed by 12 - 8, hence "94".
  const ExpandCase cases[] = {
      {"plain", {}, "plain"},
      {"100%%", {}, "100%"},
      {"\x1b[3%p1%dm", {2}, "\x1b[32m"},
      {"%p2%d,%p1%d,%p9%d", {4, 5}, "5,4,0"},
      {"%{12}%{5}%-%d %{7}%{2}%/%d %{7}%{3}%m%d %{6}%{7}%*%d %{2}%{3}%+%d", {}, "7 3 1 42 5"},
      {"%{7}%{0}%/%d %{7}%{0}%m%d", {}, "0 0"},
      {"%{6}%{3}%&%d %{6}%{3}%|%d %{6}%{3}%^%d %{0}%!%d %{0}%~%d", {}, "2 7 5 1 -1"},
      {"%{1}%{2}%=%d%{1}%{2}%<%d%{1}%{2}%>%d%{1}%{0}%A%d%{1}%{0}%O%d", {}, "01001"},
      {"%'A'%d %'0'%p1%+%c", {7}, "65 7"},
      {"%p1%Pa%ga%ga%+%d %p1%PZ%gZ%d", {3}, "6 3"},
      {"%i%p1%d;%p2%d;%p3%d", {1, 2, 3}, "2;3;3"},
      {"[%p1%3d][%p1%:-3d][%p1%03d][%p1%x][%p1%X][%p1%o][%p1%#x][%p1%:+d][%p1% d]",
       {26},
       "[ 26][26 ][026][1a][1A][32][0x1a][+26][ 26]"},
      {"%p1%.3d", {5}, "005"},
      {"%{-5}%d", {}, "-5"},
      {"%?%p1%tyes%eno%;", {1}, "yes"},
      {"%?%p1%tyes%eno%;", {0}, "no"},
      {"%?%p1%tyes%;!", {0}, "!"},
      {"%?%p1%t%?%p2%tA%eB%;%eC%;", {1, 1}, "A"},
      {"%?%p1%t%?%p2%tA%eB%;%eC%;", {1, 0}, "B"},
      {"%?%p1%t%?%p2%tA%eB%;%eC%;", {0, 1}, "C"},
      {"%?%p1%{8}%<%t3%p1%d%e%p1%{16}%<%t9%p1%{8}%-%d%e38;5;%p1%d%;", {3}, "33"},
      {"%?%p1%{8}%<%t3%p1%d%e%p1%{16}%<%t9%p1%{8}%-%d%e38;5;%p1%d%;", {12}, "94"},
      {"%?%p1%{8}%<%t3%p1%d%e%p1%{16}%<%t9%p1%{8}%-%d%e38;5;%p1%d%;", {200}, "38;5;200"},
      {"%?%p1%t%'}'%c%e%{1}%;x", {0}, "x"},
      {"%d%d", {}, "00"},  // an empty stack gives 0
      {"%{2147483647}%{1}%+%d", {}, "-2147483648"},
      {"a$<5>b", {}, "a$<5>b"},
  };
  for (const ExpandCase& c : cases) {
    // Caught per case, so one rejected string is reported with its reason and the remaining cases
    // still run.
    try {
      EXPECT_EQ(expand_terminfo(c.capability, c.params), c.expanded) << c.capability;
    } catch (const TerminfoExpandError& error) {
      ADD_FAILURE() << c.capability << ": " << error.what();
    }
  }
}

TEST(TerminfoExpand, MalformedStringsCannotBeExpanded) {
  // Among these are constants without their closing mark, parameter 0 although numbering starts at
  // 1, variable names that are not letters, an oversized width, and %s and %l, which want a string
  // where the parameter is a number.
  const char* broken[] = {"%",  "%z",  "%p",      "%p0", "%'a", "%'ab", "%{12",  "%{1x}", "%5.2q",
                          "%3", "%:-", "%99999d", "%P",  "%P!", "%g?",  "%p1%s", "%p1%l"};
  for (const char* capability : broken) {
    int params[] = {1};
    EXPECT_THROW(expand_terminfo(capability, params), TerminfoExpandError) << capability;
  }
}

TEST(TerminfoExpand, StripsPaddingMarksOnly) {
  EXPECT_EQ(strip_padding("\x1b[m\x0f$<2>"), "\x1b[m\x0f");
  // A mark may hold a decimal number and the flags * and /. Text that only resembles one stays: no
  // number, no brackets, or no closing bracket. Expansion leaves marks in place, so stripping is a
  // separate step.
  EXPECT_EQ(strip_padding("a$<5.5*/>b$<10>"), "ab");
  EXPECT_EQ(strip_padding("$<x> $<> $5 $<3"), "$<x> $<> $5 $<3");
}

TEST(TerminfoLookup, SearchDirectories) {
  TerminalEnvironment env;
  // Set explicitly so that the expected lists do not depend on the platform running the test.
  env.conventions = posix_terminfo_conventions();
  env.home = "/home/u";
  // The home directory is joined with the platform's separator.
  const std::string home_dir = (fs::path("/home/u") / ".terminfo").string();
  EXPECT_EQ(terminfo_search_dirs(env),
            (std::vector<std::string>{home_dir, "/etc/terminfo", "/lib/terminfo",
                                      "/usr/share/terminfo", "/boot/system/data/terminfo"}));
  env.terminfo = "/opt/ti";
  env.home.reset();
  EXPECT_EQ(terminfo_search_dirs(env),
            (std::vector<std::string>{"/opt/ti", "/etc/terminfo", "/lib/terminfo",
                                      "/usr/share/terminfo", "/boot/system/data/terminfo"}));
  env.home = "/home/u";
  // Splits into "/a", "", "/b" and "", and each empty piece stands for /usr/share/terminfo. Once
  // this list is set, the home directory and the built-in list drop out, while terminfo still
  // comes first.
  env.terminfo_dirs = "/a::/b:";
  EXPECT_EQ(terminfo_search_dirs(env),
            (std::vector<std::string>{"/opt/ti", "/a", "/usr/share/terminfo", "/b",
                                      "/usr/share/terminfo"}));
  env.terminfo.reset();
  // Set but empty differs from unset: it is a single empty piece, so only the default directory
  // remains.
  env.terminfo_dirs = "";
  EXPECT_EQ(terminfo_search_dirs(env), (std::vector<std::string>{"/usr/share/terminfo"}));
}

class TerminfoFiles : public testing::Test {
 protected:
  void SetUp() override {
    // The tag and the test's name keep tests that run at the same time out of each other's trees.
    root_ =
        fs::temp_directory_path() / ("mr_terminfo_" + runner_test::unique_tag() + "_" +
                                     testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(root_);
  }
  void TearDown() override { fs::remove_all(root_); }
  std::string put(const std::string& relative, const std::string& bytes) {
    // Names are UTF-8, as the lookup reads them.
    fs::path path = root_ / base::path_from_utf8(relative).make_preferred();
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
    // Returns the path as text with the platform's separators, ready to compare with what the
    // lookup returns.
    return base::utf8_from_path(path);
  }
  std::string dir(const std::string& relative) {
    fs::create_directories(root_ / relative);
    return (root_ / relative).string();
  }
  fs::path root_;
};

TEST_F(TerminfoFiles, LetterFormThenHexFormInEachDirectoryInOrder) {
  std::string bytes = color_entry(false).bytes();
  // 6d is the hexadecimal code of "m". Deleting each winner in turn exposes the next: the letter
  // form, then the hex form of the same directory, and only then directory b.
  std::string hex_a = put("a/6d/mr-test", bytes);
  std::string letter_a = put("a/m/mr-test", bytes);
  std::string letter_b = put("b/m/mr-test", bytes);
  std::vector<std::string> dirs = {dir("missing-is-skipped") + "/nothing", dir("empty"),
                                   (root_ / "a").string(), (root_ / "b").string()};
  EXPECT_EQ(find_terminfo_file(dirs, "mr-test"), letter_a);
  fs::remove(letter_a);
  EXPECT_EQ(find_terminfo_file(dirs, "mr-test"), hex_a);
  fs::remove(hex_a);
  EXPECT_EQ(find_terminfo_file(dirs, "mr-test"), letter_b);
  EXPECT_EQ(find_terminfo_file(dirs, "mr-other"), std::nullopt);
}

TEST_F(TerminfoFiles, HexFormUsesTheFirstCharactersCode) {
  std::string bytes = color_entry(false).bytes();
  std::string digit = put("d/30/0-term", bytes);
  std::string upper = put("d/58/XTerm", bytes);
  // The directory comes from the character's code point, U+00E9, not from its first UTF-8 byte,
  // which is c3.
  std::string wide = put("d/e9/\xc3\xa9term", bytes);
  std::vector<std::string> dirs = {(root_ / "d").string()};
  EXPECT_EQ(find_terminfo_file(dirs, "0-term"), digit);
  EXPECT_EQ(find_terminfo_file(dirs, "XTerm"), upper);
  EXPECT_EQ(find_terminfo_file(dirs, "\xc3\xa9term"), wide);
}

TEST_F(TerminfoFiles, NamesThatLeaveTheDirectoryFindNothing) {
  std::string bytes = color_entry(false).bytes();
  // Gives the bad names something to hit: "../x/m/mr-test" joined below x/./ leads back to this
  // file, so finding nothing means that the name itself was refused.
  put("x/m/mr-test", bytes);
  put("x/./x", bytes);
  std::vector<std::string> dirs = {(root_ / "x").string()};
  for (const char* name : {"", ".", "..", "../x/m/mr-test", "m/../m/mr-test", "a\\b"})
    EXPECT_EQ(find_terminfo_file(dirs, name), std::nullopt) << name;
}

TEST_F(TerminfoFiles, FirstFileFoundDecidesEvenWhenBroken) {
  std::string good = color_entry(false).bytes();
  // Twenty bytes hold the 12-byte header and only the start of the rest, so the file is found but
  // cannot be parsed.
  put("first/m/mr-test", good.substr(0, 20));
  put("second/m/mr-test", good);
  TerminalEnvironment env;
  env.term = "mr-test";
  env.terminfo_dirs =
      (root_ / "first").string() + runner_test::PATH_LIST_SEPARATOR + (root_ / "second").string();
  // The good file in the second directory is not tried after the first one fails.
  EXPECT_FALSE(terminal_description(env));
  // The built-in mintty description steps in for the broken file, but once that file is gone, the
  // good one on disk is preferred to it.
  env.msyscon = "mintty.exe";
  std::optional<TermInfo> info = terminal_description(env);
  ASSERT_TRUE(info);
  EXPECT_EQ(info->names.front(), "mintty");
  fs::remove(root_ / "first/m/mr-test");
  info = terminal_description(env);
  ASSERT_TRUE(info);
  EXPECT_EQ(info->names.front(), "mr-test");
}

TEST_F(TerminfoFiles, OversizedAndUnreadableFilesAreNoDescription) {
  std::string good = color_entry(false).bytes();
  // Over the limit by the length of the entry itself.
  std::string big = put("big", good + std::string(TERMINFO_MAX_FILE_SIZE, '\0'));
  EXPECT_FALSE(read_terminfo_file(big));
  EXPECT_FALSE(read_terminfo_file(dir("a-directory")));
  EXPECT_FALSE(read_terminfo_file((root_ / "absent").string()));
  EXPECT_TRUE(read_terminfo_file(put("ok", good)));
}

TEST(TerminfoMintty, BuiltInDescriptionAppliesOnlyWithTermSet) {
  TerminalEnvironment env;
  // Keeps entries installed on the machine from being found before the built-in description.
  env.terminfo_dirs = "/nonexistent-terminfo-dir";
  env.msyscon = "mintty.exe";
  EXPECT_FALSE(terminal_description(env));  // TERM not set
  // An empty TERM still counts as set, which is enough for the built-in description.
  env.term = "";
  std::optional<TermInfo> info = terminal_description(env);
  ASSERT_TRUE(info);
  EXPECT_EQ(info->number(TERMINFO_COLORS), 8);
  EXPECT_EQ(*info->string(TERMINFO_SGR0), "\x1b[0m");
  EXPECT_EQ(*info->string(TERMINFO_BOLD), "\x1b[1m");
  int params[] = {6};
  EXPECT_EQ(expand_terminfo(*info->string(TERMINFO_SETAF), params), "\x1b[36m");
  EXPECT_EQ(expand_terminfo(*info->string(TERMINFO_SETAB), params), "\x1b[46m");
  // The name must match with its extension; "mintty" alone selects nothing.
  env.msyscon = "mintty";
  EXPECT_FALSE(terminal_description(env));
}

}  // namespace
}  // namespace runner
