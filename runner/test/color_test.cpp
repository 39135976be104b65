// The colour terminal against the terminal library's own tools: the escape sequences written
// for a colour and for the reset must be the bytes `tput` prints for the same description.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "runner/report.h"
#include "runner/runner.h"
#include "support/run_program.h"
#include "term/database_terminal.h"
#include "term/terminfo_lookup.h"

namespace runner {
namespace {

namespace fs = std::filesystem;
using runner_test::ProgramResult;
using runner_test::ProgramSpec;
using EnvChanges = std::vector<std::pair<std::string, std::optional<std::string>>>;

// Everything that decides where a description is looked up, pinned for one child process.
EnvChanges lookup_env(std::optional<std::string> term, std::optional<std::string> terminfo,
                      std::optional<std::string> terminfo_dirs = std::nullopt,
                      std::optional<std::string> home = "/nonexistent-mr-home") {
  // MSYSCON has to stay the last entry, because BrokenFilesGiveNoTerminal reaches it through
  // back(). The default HOME names a directory that should not exist, which keeps a developer's
  // own ~/.terminfo from deciding a result.
  return {{"TERM", std::move(term)},
          {"TERMINFO", std::move(terminfo)},
          {"TERMINFO_DIRS", std::move(terminfo_dirs)},
          {"HOME", std::move(home)},
          {"MSYSCON", std::nullopt}};
}

// tput's output for `args`, or nullopt when tput says the description lacks the capability.
// Answers are kept: the same questions come up for every colour.
std::optional<std::string> tput(const std::string& term, std::vector<std::string> args,
                                const std::optional<std::string>& terminfo = std::nullopt) {
  // The key is the arguments, then the terminal, then the database directory or "-", so the same
  // question about two databases has two answers. The cache lasts as long as the process, so a
  // database must not change once tput has been asked about it.
  static std::map<std::vector<std::string>, std::optional<std::string>> answers;
  std::vector<std::string> key = args;
  key.push_back(term);
  key.push_back(terminfo.value_or("-"));
  auto known = answers.find(key);
  if (known != answers.end()) return known->second;
  ProgramSpec spec;
  spec.argv = {runner_test::find_tool("tput"), "-T", term};
  spec.argv.insert(spec.argv.end(), args.begin(), args.end());
  spec.env = lookup_env(term, terminfo);
  ProgramResult result = run_program(spec);
  std::optional<std::string> answer;
  // A failed call stays nullopt and is stored as well, so a capability that is lacking is asked
  // for only once.
  if (result.exit_code == 0) answer = result.out;
  return answers[key] = answer;
}

// Asks for the long name, which needs no colour capability, so success tells only that the
// description can be found.
bool tput_knows(const std::string& term, const std::optional<std::string>& terminfo) {
  ProgramSpec spec{
      {runner_test::find_tool("tput"), "-T", term, "longname"}, lookup_env(term, terminfo), ""};
  return run_program(spec).exit_code == 0;
}

// What a description must write for set_color(color), then reset_color(), by tput's bytes.
std::string expected_bytes(const std::string& term, int color,
                           const std::optional<std::string>& terminfo) {
  // A description counts as having colours only when it has both setaf and setab. That is why
  // mr-no-setab ends with 0 colours here although it says colors#8.
  int colors = 0;
  if (tput(term, {"setaf", "1"}, terminfo) && tput(term, {"setab", "1"}, terminfo))
    colors = std::atoi(tput(term, {"colors"}, terminfo).value_or("0").c_str());
  // Bright colours fall back to their plain counterparts where the terminal has too few: with 8
  // colours, 10 becomes 2 and 15 becomes 7, but 16 is left alone and refused. With 256 colours 10
  // stays 10.
  if (color >= colors && color >= 8 && color <= 15) color -= 8;
  std::string bytes;
  bool shown = color < colors;
  if (shown) bytes = *tput(term, {"setaf", std::to_string(color)}, terminfo);
  bytes += "|";
  // tput fills the parameters sgr uses beyond the one given with zeros.
  std::vector<std::vector<std::string>> resets = {{"sgr0"}, {"sgr", "0"}, {"op"}};
  // The first reset that tput can answer wins. mr-sgr has both sgr and op and so resets through
  // sgr, mr-op gets as far as op, and mr-no-reset adds nothing. The reset is expected even when
  // the colour was refused.
  for (const auto& reset : resets) {
    if (std::optional<std::string> text = tput(term, reset, terminfo)) {
      bytes += *text;
      break;
    }
  }
  return bytes + (shown ? "|true" : "|false");
}

// The same two calls on a DatabaseTerminal in this process.
std::string written_bytes(DatabaseTerminal& terminal, int color) {
  // GoogleTest allows one capture of standard output at a time, so this function must not be
  // called inside another capture. The separators and the final word have to match those that
  // expected_bytes builds, since the two strings are compared whole.
  testing::internal::CaptureStdout();
  bool shown = terminal.set_color(color);
  terminal.write("|");
  terminal.reset_color();
  terminal.write(shown ? "|true" : "|false");
  terminal.flush();
  return testing::internal::GetCapturedStdout();
}

// Sets just the terminal name and the database directory, leaving the other fields of the
// environment at their defaults, so this process's own variables are not copied in here.
std::optional<TermInfo> description(const std::string& term,
                                    const std::optional<std::string>& terminfo) {
  TerminalEnvironment env;
  env.term = term;
  env.terminfo = terminfo;
  return terminal_description(env);
}

// The values sit at the edges of the rules in expected_bytes: 7 is the last plain colour, 9 to 15
// may fold down by 8, 16 is the first that never folds, and 256 is one past the end of a
// 256-colour terminal.
const int COLORS[] = {0, 2, 6, 7, 9, 10, 15, 16, 255, 256};

// One terminal serves all the colours in turn, so anything an earlier expansion left behind would
// show up in a later comparison.
void expect_like_tput(const std::string& term, const std::optional<std::string>& terminfo) {
  std::optional<TermInfo> info = description(term, terminfo);
  ASSERT_TRUE(info) << term;
  DatabaseTerminal terminal(std::move(*info));
  for (int color : COLORS)
    EXPECT_EQ(written_bytes(terminal, color), expected_bytes(term, color, terminfo))
        << term << " colour " << color;
}

TEST(HostTput, SystemDescriptionsWriteWhatTputWrites) {
  // The first five come with every terminal database installation; the others are checked when
  // present.
  for (const char* term : {"xterm", "xterm-256color", "screen", "linux", "vt100"})
    expect_like_tput(term, std::nullopt);
  for (const char* term : {"xterm-color", "screen-256color", "tmux-256color", "rxvt-unicode",
                           "rxvt-unicode-256color", "ansi", "pcansi", "cons25", "Eterm"}) {
    if (tput_knows(term, std::nullopt)) expect_like_tput(term, std::nullopt);
  }
}

// The entries are compiled by tic once for the whole suite. The tests share root_ and put their
// own directories beside db, which they leave unchanged because the cached tput answers depend on
// it.
class HostTicEntries : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    root_ = fs::temp_directory_path() / ("mr_color_" + runner_test::unique_tag());
    fs::create_directories(root_);
    fs::path source = root_ / "entries.src";
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before tic reads it.
    std::ofstream(source) << SOURCE;
    ProgramSpec spec{
        {runner_test::find_tool("tic"), "-o", (root_ / "db").string(), source.string()}, {}, ""};
    ProgramResult result = run_program(spec);
    ASSERT_EQ(result.exit_code, 0) << result.err;
  }
  static void TearDownTestSuite() { fs::remove_all(root_); }
  static std::string db() { return (root_ / "db").string(); }
  // Reads the first two bytes as a little-endian number and gives it in octal: 0x1e 0x02 is
  // 0x021e, thus "1036". The file lies under the first letter of its name, as in db/m/mr-wide. A
  // file that cannot be read leaves both bytes zero and gives "0000".
  static std::string magic_of(const std::string& name) {
    std::ifstream in(root_ / "db" / name.substr(0, 1) / name, std::ios::binary);
    unsigned char bytes[2] = {0, 0};
    in.read(reinterpret_cast<char*>(bytes), 2);
    char text[8];
    std::snprintf(text, sizeof text, "%04o", bytes[0] | (bytes[1] << 8));
    return text;
  }

  static inline fs::path root_;
  // Each entry aims at one path. pairs#65536 does not fit a signed 16-bit number, which makes tic
  // choose the 32-bit format. In mr-wide, colour 10 takes the middle branch and gives ESC[92m. In
  // mr-exotic, setaf stores the colour in variable A and computes 2 * A + 1, so colour 2 starts
  // with ESC[5;2; before the padded, hexadecimal and octal forms.
  static constexpr const char* SOURCE =
      "mr-legacy|eight colours with padding,\n"
      "\tcolors#8, setaf=\\E[3%p1%dm, setab=\\E[4%p1%dm, sgr0=\\E[m$<5>\\017,\n"
      "mr-wide|many colours in the 32-bit number format,\n"
      "\tcolors#256, pairs#65536,\n"
      "\tsetaf=\\E[%?%p1%{8}%<%t3%p1%d%e%p1%{16}%<%t9%p1%{8}%-%d%e38;5;%p1%d%;m,\n"
      "\tsetab=\\E[%?%p1%{8}%<%t4%p1%d%e%p1%{16}%<%t10%p1%{8}%-%d%e48;5;%p1%d%;m,\n"
      "\tsgr0=\\E(B\\E[m,\n"
      "mr-exotic|operators variables and formats,\n"
      "\tcolors#16, pairs#65536,\n"
      "\tsetaf=\\E[%p1%PA%gA%{2}%*%{1}%+%d;%p1%'0'%+%c;%p1%:-4d|%p1%03x|%p1%#o|%p1%X;"
      "%?%p1%{3}%>%t%p1%{3}%m%d%e%p1%{0}%=%tz%e%p1%{1}%&%tO%;m,\n"
      "\tsetab=\\E[4%p1%dm, op=\\E[39m,\n"
      "mr-sgr|reset through sgr,\n"
      "\tcolors#8, setaf=\\E[3%p1%dm, setab=\\E[4%p1%dm,\n"
      "\tsgr=\\E[0%?%p1%t;7%;%?%p2%t;4%;m, op=\\E[39;49m,\n"
      "mr-op|reset through op,\n"
      "\tcolors#8, setaf=\\E[3%p1%dm, setab=\\E[4%p1%dm, op=\\E[39;49m,\n"
      "mr-no-setab|setaf alone gives no colours,\n"
      "\tcolors#8, setaf=\\E[3%p1%dm, sgr0=\\E[m,\n"
      "mr-no-reset|colours without a reset,\n"
      "\tcolors#8, setaf=\\E[3%p1%dm, setab=\\E[4%p1%dm,\n";
};

// Makes sure that tic really wrote both formats; otherwise the comparison with tput could pass
// without ever reading one of them.
TEST_F(HostTicEntries, BothFileFormatsAreCovered) {
  EXPECT_EQ(magic_of("mr-legacy"), "0432");
  EXPECT_EQ(magic_of("mr-wide"), "1036");
  EXPECT_EQ(description("mr-wide", db())->number(TERMINFO_COLORS), 256);
}

TEST_F(HostTicEntries, WriteWhatTputWrites) {
  for (const char* term :
       {"mr-legacy", "mr-wide", "mr-exotic", "mr-sgr", "mr-op", "mr-no-setab", "mr-no-reset"})
    expect_like_tput(term, db());
}

// Runs in a child process so that the lookup variables can differ for each call without touching
// this process's environment.
ProgramResult run_mr_color(const EnvChanges& env, int color = 2) {
  ProgramSpec spec{{runner_test::program_path("mr_color"), std::to_string(color)}, env, ""};
  return run_program(spec);
}

TEST_F(HostTicEntries, OpenColorTerminalFindsTheHexadecimalDirectoryForm) {
  // 6d is the hexadecimal code of 'm'. The directory holds no m/ beside it, so the description can
  // be found there by the hexadecimal name alone. Its content is that of db, so tput's answers for
  // db still apply.
  fs::path hex = root_ / "hex";
  fs::create_directories(hex / "6d");
  fs::copy_file(root_ / "db/m/mr-wide", hex / "6d/mr-wide", fs::copy_options::overwrite_existing);
  ProgramResult result = run_mr_color(lookup_env("mr-wide", hex.string()), 10);
  EXPECT_EQ(result.exit_code, 0) << result.err;
  EXPECT_EQ(result.out, expected_bytes("mr-wide", 10, db()));
}

TEST_F(HostTicEntries, OpenColorTerminalSearchesDirsListThenHome) {
  // The first directory of the list does not exist, so the search has to go on to the second one.
  std::string dirs = (root_ / "absent").string() + ":" + db();
  ProgramResult result = run_mr_color(lookup_env("mr-legacy", std::nullopt, dirs));
  EXPECT_EQ(result.out, expected_bytes("mr-legacy", 2, db()));
  fs::path home = root_ / "home";
  fs::create_directories(home / ".terminfo/m");
  fs::copy_file(root_ / "db/m/mr-op", home / ".terminfo/m/mr-op",
                fs::copy_options::overwrite_existing);
  // TERMINFO and TERMINFO_DIRS are both absent here, which leaves the .terminfo directory under
  // HOME as the place that holds mr-op.
  result = run_mr_color(lookup_env("mr-op", std::nullopt, std::nullopt, home.string()));
  EXPECT_EQ(result.out, expected_bytes("mr-op", 2, db()));
}

TEST_F(HostTicEntries, BrokenFilesGiveNoTerminal) {
  std::ifstream in(root_ / "db/m/mr-wide", std::ios::binary);
  std::string good((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  fs::path broken = root_ / "broken";
  fs::create_directories(broken / "m");
  // In order: half a file, 11 bytes where the header alone takes 12, the 32-bit magic number
  // followed by letters in place of the counts, a whole file with 40,000 zero bytes after it, and
  // an empty file.
  std::string variants[] = {good.substr(0, good.size() / 2), good.substr(0, 11),
                            std::string("\x1e\x02garbage"), good + std::string(40000, '\0'),
                            std::string()};
  for (const std::string& bytes : variants) {
    std::ofstream(broken / "m/mr-wide", std::ios::binary | std::ios::trunc) << bytes;
    ProgramResult result = run_mr_color(lookup_env("mr-wide", broken.string(), "/nonexistent"));
    EXPECT_EQ(result.exit_code, 0) << result.err;
    EXPECT_EQ(result.out, "no terminal") << bytes.size();
    EnvChanges mintty = lookup_env("mr-wide", broken.string(), "/nonexistent");
    // back() is MSYSCON. With mintty named there, the same broken file no longer matters: the
    // built-in description answers, and its reset is ESC[0m.
    mintty.back().second = "mintty.exe";
    EXPECT_EQ(run_mr_color(mintty).out, "\x1b[32m|\x1b[0m|true");
  }
}

TEST(HostTput, OpenColorTerminalUnderXterm256colorWritesTputsBytes) {
  ProgramResult result = run_mr_color(lookup_env("xterm-256color", std::nullopt));
  EXPECT_EQ(result.exit_code, 0) << result.err;
  EXPECT_EQ(result.out, *tput("xterm-256color", {"setaf", "2"}) + "|" +
                            *tput("xterm-256color", {"sgr0"}) + "|true");
  // The same bytes spelled out, which also pins what tput itself is expected to print.
  EXPECT_EQ(result.out, "\x1b[32m|\x1b(B\x1b[m|true");
}

// An absent TERM, an empty one and a name without a description all end the same way.
TEST(ColorTerminal, NoTermNoTerminal) {
  EXPECT_EQ(run_mr_color(lookup_env(std::nullopt, std::nullopt)).out, "no terminal");
  EXPECT_EQ(run_mr_color(lookup_env("", std::nullopt)).out, "no terminal");
  EXPECT_EQ(run_mr_color(lookup_env("no-such-terminal-mr", std::nullopt)).out, "no terminal");
}

TEST(ColorTerminal, StringsThatCannotBeExpandedAreOutputErrors) {
  TermInfo info = mintty_description();
  // %z is no terminfo operator, and the "%'x" below lacks its closing quote. Both terminals can
  // still be constructed; the error comes when the string is expanded for output.
  info.strings[TERMINFO_SETAF] = "\x1b[3%p1%zm";
  DatabaseTerminal bad_setaf(info);
  EXPECT_THROW(bad_setaf.set_color(2), OutputError);
  info = mintty_description();
  info.strings[TERMINFO_SGR0] = "%'x";
  DatabaseTerminal bad_reset(info);
  EXPECT_THROW(bad_reset.reset_color(), OutputError);
}

}  // namespace
}  // namespace runner
