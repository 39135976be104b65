// Colour and terminal detection as Windows sees them, checked on every platform: the console's
// attribute table through a recording console, the names of MSYS and Cygwin terminal pipes, and
// the terminal database's directory lists. The end-to-end cases run the registry programs with
// the platform's own conventions.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <base/files.h>
#include <base/temp_dir.h>
#include <base/utf8_path.h>
#include "platform/pty_pipe_name.h"
#include "report/report_output.h"
#include "support/compiled_terminfo.h"
#include "support/run_program.h"
#include "term/console_terminal.h"
#include "term/terminfo_lookup.h"

namespace runner {
namespace {

// Records every console call in order: writes as text, flushes as "|", attributes as <hex>.
class RecordingConsole : public Console {
 public:
  RecordingConsole(std::string& log, std::optional<std::uint16_t> attributes)
      : log_(log), attributes_(attributes) {}
  std::optional<std::uint16_t> text_attributes() override { return attributes_; }
  void set_text_attributes(std::uint16_t attributes) override {
    char text[8];
    std::snprintf(text, sizeof text, "<%02X>", attributes);
    log_ += text;
  }
  void write(std::string_view bytes) override { log_ += bytes; }
  void flush() override { log_ += "|"; }

 private:
  std::string& log_;
  std::optional<std::uint16_t> attributes_;
};

// What one coloured write does on a console whose attributes are `original`.
std::string colored_write(std::uint16_t original, Color color) {
  std::string log;
  ReportOutput output(open_console_terminal(std::make_unique<RecordingConsole>(log, original)),
                      true);
  output.write_colored("ok", color);
  return log;
}

TEST(ConsoleTerminal, ReportColoursBecomeAttributesAndTheOriginalReturns) {
  // Bright white on blue with the grid bit (0x0400) set: only the foreground may change.
  struct Case {
    Color color;
    const char* log;
  };
  const Case cases[] = {{Color::red, "|<14>ok|<1F>|"},
                        {Color::green, "|<12>ok|<1F>|"},
                        {Color::yellow, "|<16>ok|<1F>|"},
                        {Color::cyan, "|<13>ok|<1F>|"}};
  for (const Case& c : cases) {
    EXPECT_EQ(colored_write(0x1F, c.color), c.log) << static_cast<int>(c.color);
  }
  std::string log;
  ReportOutput grid(open_console_terminal(std::make_unique<RecordingConsole>(log, 0x0417)), true);
  grid.write_colored("x", Color::red);
  EXPECT_EQ(log, "|<414>x|<417>|");
}

TEST(ConsoleTerminal, EachTerminalColourHasItsAttribute) {
  // Terminal order: black, red, green, yellow, blue, magenta, cyan, white; then the bright ones.
  const std::uint16_t expected[16] = {0x0, 0x4, 0x2, 0x6, 0x1, 0x5, 0x3, 0x7,
                                      0x8, 0xC, 0xA, 0xE, 0x9, 0xD, 0xB, 0xF};
  for (int color = 0; color < 16; ++color)
    EXPECT_EQ(console_foreground(color), expected[color]) << color;
  for (int color : {-1, 16, 255}) {
    EXPECT_EQ(console_foreground(color), std::nullopt) << color;
    std::string log;
    auto terminal = open_console_terminal(std::make_unique<RecordingConsole>(log, 0x07));
    EXPECT_FALSE(terminal->set_color(color));
    EXPECT_EQ(log, "") << color;
  }
}

TEST(ConsoleTerminal, OutputWithoutAConsoleHasNoTerminal) {
  std::string log;
  EXPECT_EQ(open_console_terminal(std::make_unique<RecordingConsole>(log, std::nullopt)), nullptr);
}

TEST(PtyPipeName, MsysAndCygwinTerminalPipesOnly) {
  const std::pair<const wchar_t*, bool> cases[] = {
      {L"\\msys-1888ae32e00d56aa-pty0-to-master", true},
      {L"\\cygwin-e022582115c10879-pty12-to-master", true},
      {L"\\msys-1888ae32e00d56aa-pty0-from-master", true},
      {L"\\msys-1888ae32e00d56aa-pty0-to-master-x", false},
      {L"\\msys-1888ae32e00d56aa-pty-to-master", false},
      {L"\\msys--pty0-to-master", false},
      {L"\\msys-1888ae32e00d56aa-ptyA-to-master", false},
      {L"\\msys-xyz-pty0-to-master", false},
      {L"msys-1888ae32e00d56aa-pty0-to-master", false},
      {L"\\other-1888ae32e00d56aa-pty0-to-master", false},
      {L"\\msys-1888ae32e00d56aa-cygwait-to-master", false},
      {L"\\Device\\NamedPipe\\msys-1888ae32e00d56aa-pty0-to-master", false},
      {L"", false},
  };
  for (const auto& [name, terminal] : cases) {
    EXPECT_EQ(is_pty_pipe_name(name), terminal) << std::filesystem::path(name).string();
  }
}

TEST(TerminfoConventions, DirectoryListsSplitAtThePlatformsSeparator) {
  struct Case {
    TerminfoConventions conventions;
    const char* dirs;
    std::vector<std::string> searched;
  };
  const Case cases[] = {
      {posix_terminfo_conventions(), "C:\\ti", {"C", "\\ti"}},
      {windows_terminfo_conventions(), "C:\\ti;;D:\\more\\ti;", {"C:\\ti", "D:\\more\\ti"}},
      {windows_terminfo_conventions(), "", {}},
  };
  for (const Case& c : cases) {
    TerminalEnvironment env;
    env.conventions = c.conventions;
    env.terminfo_dirs = c.dirs;
    EXPECT_EQ(terminfo_search_dirs(env), c.searched) << c.dirs;
  }
}

TEST(TerminfoConventions, WindowsHasNoSystemDatabase) {
  TerminalEnvironment env;
  env.conventions = windows_terminfo_conventions();
  env.home = "C:\\Users\\u";
  EXPECT_EQ(terminfo_search_dirs(env), std::vector<std::string>{base::utf8_from_path(
                                           base::path_from_utf8("C:\\Users\\u") / ".terminfo")});
}

// A child's terminal lookup in a scratch directory, removed at the end of the test.
class TerminfoDirsInAChild : public testing::Test {
 protected:
  void SetUp() override {
    auto made = base::make_temp_dir("mr_console_");
    ASSERT_TRUE(std::holds_alternative<std::filesystem::path>(made));
    root_ = std::get<std::filesystem::path>(made);
  }
  void TearDown() override { std::filesystem::remove_all(root_); }
  std::string text(const std::filesystem::path& path) { return base::utf8_from_path(path); }
  std::filesystem::path root_;
};

// Everything that decides which terminal a child finds, with the given TERMINFO_DIRS.
std::vector<std::pair<std::string, std::optional<std::string>>> terminal_env(
    std::optional<std::string> terminfo_dirs) {
  return {{"TERM", "mr-test"},    {"TERMINFO", std::nullopt},    {"TERMINFO_DIRS", terminfo_dirs},
          {"HOME", std::nullopt}, {"USERPROFILE", std::nullopt}, {"MSYSCON", std::nullopt}};
}

TEST_F(TerminfoDirsInAChild, KeepsDriveLettersAndFindsTheDescription) {
  // The temporary directory is an absolute path: on Windows it starts with a drive letter.
  std::filesystem::path db = root_ / "db";
  std::filesystem::create_directories(db / "m");
  std::ofstream(db / "m" / "mr-test", std::ios::binary) << color_entry(false).bytes();
  const std::string dirs = text(root_ / "absent") + runner_test::PATH_LIST_SEPARATOR + text(db);
  runner_test::ProgramSpec spec{
      {runner_test::program_path("mr_color"), "2"}, terminal_env(dirs), ""};
  runner_test::ProgramResult result = runner_test::run_program(spec);
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.out, "\x1b[32m|\x1b[m|true") << dirs;
}

// One test of the fixture program with `--color COLOR` and TERM naming a terminal that the
// system's database describes, its output redirected.
runner_test::ProgramResult run_one_with_color(const char* color) {
  runner_test::ProgramSpec spec{{runner_test::program_path("cli_names"), "--color", color,
                                 "--test-threads", "1", "--exact", "native_setup"},
                                terminal_env(std::nullopt),
                                ""};
  spec.env.front().second = "xterm-256color";
  return runner_test::run_program(spec);
}

TEST(ColorAlways, RedirectedOutputGetsEscapesOnlyFromATerminalDatabase) {
  // POSIX finds xterm-256color in the system's database whatever the output is; Windows has no
  // database of its own, and a pipe has no console attributes, so the text comes out plain.
  runner_test::ProgramResult result = run_one_with_color("always");
  EXPECT_EQ(result.exit_code, 0) << result.err;
  const std::string ok = runner_test::ON_WINDOWS ? "native_setup ... ok\n"
                                                 : "native_setup ... \x1b[32mok\x1b(B\x1b[m\n";
  EXPECT_NE(result.out.find(ok), std::string::npos) << result.out;
  EXPECT_EQ(result.out.find('\x1b') == std::string::npos, runner_test::ON_WINDOWS) << result.out;
}

TEST(ColorNever, NoEscapesEvenWhereATerminalDatabaseDescribesTheTerminal) {
  runner_test::ProgramResult result = run_one_with_color("never");
  EXPECT_EQ(result.exit_code, 0) << result.err;
  EXPECT_NE(result.out.find("native_setup ... ok\n"), std::string::npos) << result.out;
  EXPECT_EQ(result.out.find('\x1b'), std::string::npos) << result.out;
}

}  // namespace
}  // namespace runner
