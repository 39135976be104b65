// Where the files of a run land: each path settled once before the first test (a test that
// changes the current folder moves nothing), written through links (a link is never replaced),
// with the replaced file's permissions, every setting used as given (a path is bytes on
// POSIX) or refused by name, and never two settings on one file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "support/has_text.h"
#include "support/options_parsing.h"
#include "support/run_program.h"
#include "support/scratch_dir.h"

namespace runner_test {
namespace {

namespace fs = std::filesystem;

class ReportPaths : public ScratchDirTest {
 protected:
  // The fixture run as if started in the scratch folder's `start` (made when missing).
  ProgramResult run_in(const std::string& start, std::vector<std::string> args,
                       EnvChanges env = {}) {
    fs::create_directories(path(start));
    env.emplace_back("PATHS_START_DIR", path(start));
    args.insert(args.begin(), "--test-threads");
    args.insert(args.begin() + 1, "1");
    return run_fixture("report_paths", std::move(args), env);
  }
  // The names in a folder of the scratch directory.
  std::set<std::string> names_in(const std::string& folder) const {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(path(folder)))
      names.insert(entry.path().filename().string());
    return names;
  }
  // Whether this system lets the tests make a symbolic link; skips the test when it does not.
  bool can_link() {
    std::error_code error;
    fs::create_symlink("target", path("probe_link"), error);
    if (error) return false;
    fs::remove(path("probe_link"));
    return true;
  }
};

// Relative paths name files of the folder the run started in, whatever folder a test moves to:
// the reports are complete there, the premature-exit file is removed there, and nothing lands
// in the folder the test moved to.
TEST_F(ReportPaths, ATestThatChangesFolderMovesNoFile) {
  fs::create_directories(path("elsewhere"));
  ProgramResult run = run_in("start", {"--logfile", "run.log"},
                             {{"PATHS_MOVE_TO", path("elsewhere")},
                              {"TESTRUN_JUNIT_FILE", "run.xml"},
                              {"TESTRUN_JSON_FILE", "run.json"},
                              {"TESTRUN_HTML_FILE", "run.html"},
                              {"TEST_PREMATURE_EXIT_FILE", "premature"}});
  EXPECT_EQ(run.exit_code, 0) << run.out << run.err;
  EXPECT_EQ(names_in("start"),
            (std::set<std::string>{"run.html", "run.json", "run.log", "run.xml"}))
      << "the premature-exit file is removed where it was made";
  EXPECT_EQ(names_in("elsewhere"), std::set<std::string>{});
  std::string junit = read_file(path("start/run.xml"));
  EXPECT_TRUE(has_text(junit, "tests=\"2\"")) << junit;
  EXPECT_FALSE(has_text(junit, "<error")) << "not a snapshot of a run cut short\n" << junit;
  EXPECT_TRUE(has_text(junit, "b_passes")) << junit;
  EXPECT_TRUE(has_text(read_file(path("start/run.json")), "\"name\": \"b_passes\""));
  EXPECT_TRUE(has_text(read_file(path("start/run.log")), "ok b_passes"));
}

struct LinkCase {
  const char* what;
  // Links made in the scratch folder before the run: {link, target as the link holds it}.
  std::vector<std::pair<std::string, std::string>> links;
  const char* report;  // TESTRUN_JUNIT_FILE, relative to the scratch folder
  // The file the report must reach; nullptr: a device, or a refused run.
  const char* written;
  bool refused = false;
  bool posix_only = false;
};

// A report path that is a link is written through: the file the link (or a chain of links)
// leads to is replaced from beside itself, a device it leads to is written in place, and every
// link stays a link. A link to nothing is refused before any test runs rather than replaced by
// a file.
TEST_F(ReportPaths, ALinkIsWrittenThroughNeverReplaced) {
  if (!can_link()) GTEST_SKIP() << "this system does not let the tests make symbolic links";
  fs::create_directories(path("start"));
  fs::create_directories(path("target"));
  const LinkCase cases[] = {
      {"a link to a file in another folder",
       {{"start/one.xml", "../target/one.xml"}},
       "start/one.xml",
       "target/one.xml"},
      {"a chain of links",
       {{"start/two.xml", "middle.xml"}, {"start/middle.xml", "../target/two.xml"}},
       "start/two.xml",
       "target/two.xml"},
      {"a link to a file that does not exist",
       {{"start/none.xml", "../target/none.xml"}},
       "start/none.xml",
       nullptr,
       true},
      {"a link to the null device",
       {{"start/null.xml", "/dev/null"}},
       "start/null.xml",
       nullptr,
       false,
       true},
  };
  std::set<std::string> links_made;
  for (const LinkCase& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.posix_only && ON_WINDOWS) continue;
    for (const auto& link : c.links) links_made.insert(fs::path(link.first).filename().string());
    if (c.written) std::ofstream(path(c.written)) << "stale";
    for (const auto& [link, target] : c.links) fs::create_symlink(target, path(link));
    ProgramResult run = run_in("start", {}, {{"TESTRUN_JUNIT_FILE", path(c.report)}});
    for (const auto& link : c.links) {
      EXPECT_TRUE(fs::is_symlink(fs::symlink_status(path(link.first)))) << link.first;
    }
    if (!c.refused) {
      EXPECT_EQ(run.exit_code, 0) << run.err;
      if (c.written) {
        EXPECT_TRUE(has_text(read_file(path(c.written)), "tests=\"2\""))
            << read_file(path(c.written));
      }
    } else {
      EXPECT_EQ(run.exit_code, 101);
      EXPECT_EQ(run.out, "") << "no test may run";
      EXPECT_EQ(run.err, "error: cannot create the report file `" + path(c.report) +
                             "`: it is a symbolic link to a file that does not exist\n");
    }
  }
  // No temporary file is left on either side of the links.
  EXPECT_EQ(names_in("target"), (std::set<std::string>{"one.xml", "two.xml"}));
  EXPECT_EQ(names_in("start"), links_made);
}

// A report path that leads to the file standard output is redirected to (through /dev/stdout,
// or by its name) is refused before any test: replacing that file would send the rest of the
// console to a file no longer there, and /dev/stdout stays the system's link.
TEST_F(ReportPaths, TheFileStandardOutputWritesToIsNotReplaced) {
  if (ON_WINDOWS) GTEST_SKIP() << "/dev/stdout and a shell's redirection are POSIX arrangements";
  const std::string shell = find_tool("sh");
  for (const std::string& report : {std::string("/dev/stdout"), path("console.log")}) {
    SCOPED_TRACE(report);
    std::ofstream(path("console.log")) << "";
    ProgramResult run = run_runner_program({shell, "-c", "exec \"$0\" --test-threads 1 > \"$1\"",
                                            program_path("report_paths"), path("console.log")},
                                           {{"TESTRUN_JUNIT_FILE", report}});
    EXPECT_EQ(run.exit_code, 101);
    EXPECT_EQ(run.err, "error: cannot create the report file `" + report +
                           "`: it is the file standard output writes to, which a report cannot "
                           "replace\n");
    EXPECT_EQ(read_file(path("console.log")), "") << "no test may run";
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status("/dev/stdout")));
  }
}

// A report that replaces a file keeps that file's permissions; a new
// report gets those of any new file (0666 under the umask).
TEST_F(ReportPaths, AReplacedFileKeepsItsPermissions) {
  if (ON_WINDOWS) GTEST_SKIP() << "Windows files have no POSIX permission bits";
  using fs::perms;
  std::ofstream(path("fresh_probe")) << "";
  const perms usual = fs::status(path("fresh_probe")).permissions();
  const std::pair<std::optional<perms>, const char*> cases[] = {
      {perms::owner_read | perms::owner_write, "private.xml"},
      {perms::owner_read | perms::owner_write | perms::group_read, "group.xml"},
      {perms::owner_read | perms::group_read | perms::others_read, "read_only.xml"},
      {std::nullopt, "new.xml"},
  };
  for (const auto& [mode, name] : cases) {
    SCOPED_TRACE(name);
    if (mode) {
      std::ofstream(path(name)) << "stale";
      fs::permissions(path(name), *mode);
    }
    ProgramResult run = run_in(".", {}, {{"TESTRUN_JSON_FILE", path(name)}});
    EXPECT_EQ(run.exit_code, 0) << run.err;
    EXPECT_TRUE(has_text(read_file(path(name)), "b_passes"));
    EXPECT_EQ(fs::status(path(name)).permissions(), mode.value_or(usual));
  }
}

// A path is the system's bytes: one that is not UTF-8 names its file as given.
TEST_F(ReportPaths, APathThatIsNotUtf8IsUsedAsGiven) {
  if (ON_WINDOWS) GTEST_SKIP() << "a Windows environment holds UTF-16 text, not bytes";
  const std::string name = "r\xe9sum\xe9.xml";
  ProgramResult run = run_in(".", {}, {{"TESTRUN_JUNIT_FILE", name}, {"XML_OUTPUT_FILE", "x\xff"}});
  EXPECT_EQ(run.exit_code, 0) << run.err;
  EXPECT_TRUE(has_text(read_file(path(name)), "tests=\"2\""));
  EXPECT_TRUE(has_text(read_file(path("x\xff")), "tests=\"2\""));
}

struct RefusedSetting {
  const char* what;
  EnvChanges env;
  std::string message;  // a part of the error on standard error
  bool posix_only = false;
};

// A setting the run cannot use refuses the run before any test, naming the setting: a value
// that is not text where a number or a name is needed, an out-of-range time-out.
TEST_F(ReportPaths, ASettingTheRunCannotUseIsRefusedByName) {
  const RefusedSetting cases[] = {
      {"a filter that is not text selects nothing",
       {{"TESTBRIDGE_TEST_ONLY", "b_passes\xff"}},
       "(from TESTBRIDGE_TEST_ONLY) selects no test",
       true},
      {"a time-out that is not text",
       {{"TEST_TIMEOUT", "60\xff"}},
       "TEST_TIMEOUT is `60\xef\xbf\xbd`, should be a whole number of seconds greater than 0",
       true},
      {"a shard count that is not text",
       {{"TEST_TOTAL_SHARDS", "2\xff"}, {"TEST_SHARD_INDEX", "0"}},
       "TEST_TOTAL_SHARDS is `2\xef\xbf\xbd`, should be a number",
       true},
      {"a time-out past any run",
       {{"TEST_TIMEOUT", "99999999999"}},
       "TEST_TIMEOUT is `99999999999`, too large: at most 1000000000 seconds"},
  };
  for (const RefusedSetting& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.posix_only && ON_WINDOWS) continue;  // the environment cannot carry bytes there
    ProgramResult run = run_in(".", {}, c.env);
    EXPECT_EQ(run.exit_code, 101);
    EXPECT_FALSE(has_text(run.out, "b_passes")) << "no test may run\n" << run.out;
    EXPECT_TRUE(has_text(run.err, c.message)) << run.err;
  }
}

// On Windows a path is text: a value that holds a lone surrogate (which the environment gives
// as the three bytes of its code unit) is refused by name; on POSIX the same bytes are a path.
TEST(ReportPathSettings, APathIsTextOnWindowsAndBytesElsewhere) {
  using namespace runner::options_testing;
  const std::string lone_surrogate = "\xed\xa0\x80.xml";
  runner::ParseResult result = parse({}, {{"TESTRUN_JUNIT_FILE", lone_surrogate}});
  if (ON_WINDOWS) {
    const auto* error = std::get_if<runner::SettingError>(&result);
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->message,
              "TESTRUN_JUNIT_FILE is not valid Unicode text, which a path on this system must be");
  } else {
    ASSERT_NE(accepted(result), nullptr);
    EXPECT_EQ(accepted(result)->junit_files, std::vector<std::string>{lone_surrogate});
  }
}

struct SharedFile {
  const char* what;
  std::vector<std::string> args;
  EnvChanges env;
  std::string message;  // empty: the settings name different files, or one JUnit report
  bool windows_only = false;
};

// Two settings that name one file would lose one report: the run is refused before any test,
// naming both, however the path is spelled. The engine's JUnit file and ours naming one file
// are one report.
TEST_F(ReportPaths, TwoSettingsNamingOneFileAreRefused) {
  const bool links = can_link();
  fs::create_directories(path("start/sub"));
  std::set<std::string> before = {"sub"};
  if (links) {
    std::ofstream(path("start/target.json")) << "stale";
    fs::create_symlink("target.json", path("start/link.json"));
    before = {"link.json", "sub", "target.json"};
  }
  const SharedFile cases[] = {
      {"the same spelling",
       {},
       {{"TESTRUN_JUNIT_FILE", "r.xml"}, {"TESTRUN_JSON_FILE", "r.xml"}},
       "TESTRUN_JUNIT_FILE (`r.xml`) and TESTRUN_JSON_FILE (`r.xml`) name one file; each needs a "
       "file of its own"},
      {"the current folder spelled out",
       {},
       {{"TESTRUN_JUNIT_FILE", "r.xml"}, {"TESTRUN_HTML_FILE", "./r.xml"}},
       "TESTRUN_JUNIT_FILE (`r.xml`) and TESTRUN_HTML_FILE (`./r.xml`) name one file"},
      {"a way through a sub-folder and back",
       {},
       {{"TESTRUN_JSON_FILE", "sub/../r.json"}, {"TESTRUN_HTML_FILE", "r.json"}},
       "TESTRUN_JSON_FILE (`sub/../r.json`) and TESTRUN_HTML_FILE (`r.json`) name one file"},
      {"the engine's JUnit file and the log file",
       {"--logfile", "r.xml"},
       {{"XML_OUTPUT_FILE", path("start/r.xml")}},
       "XML_OUTPUT_FILE (`" + path("start/r.xml") + "`) and --logfile (`r.xml`) name one file"},
      {"a report and the premature-exit file",
       {},
       {{"TEST_PREMATURE_EXIT_FILE", "p"}, {"TESTRUN_HTML_FILE", "p"}},
       "TESTRUN_HTML_FILE (`p`) and TEST_PREMATURE_EXIT_FILE (`p`) name one file"},
      {"another letter case",
       {},
       {{"TESTRUN_JUNIT_FILE", "R.xml"}, {"TESTRUN_JSON_FILE", "r.XML"}},
       "TESTRUN_JUNIT_FILE (`R.xml`) and TESTRUN_JSON_FILE (`r.XML`) name one file",
       true},
      {"both JUnit settings on one file",
       {},
       {{"XML_OUTPUT_FILE", "j.xml"}, {"TESTRUN_JUNIT_FILE", "./j.xml"}},
       ""},
  };
  for (const SharedFile& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.windows_only && !ON_WINDOWS) continue;  // file names differ by case elsewhere
    ProgramResult run = run_in("start", c.args, c.env);
    if (c.message.empty()) {
      EXPECT_EQ(run.exit_code, 0) << run.err;
      EXPECT_TRUE(has_text(read_file(path("start/j.xml")), "tests=\"2\""));
      continue;
    }
    EXPECT_EQ(run.exit_code, 101);
    EXPECT_FALSE(has_text(run.out, "b_passes")) << "no test may run\n" << run.out;
    EXPECT_TRUE(has_text(run.err, c.message)) << run.err;
  }
  if (links) {
    ProgramResult run = run_in(
        "start", {}, {{"TESTRUN_JSON_FILE", "target.json"}, {"TESTRUN_HTML_FILE", "link.json"}});
    EXPECT_EQ(run.exit_code, 101);
    EXPECT_TRUE(has_text(run.err,
                         "TESTRUN_JSON_FILE (`target.json`) and TESTRUN_HTML_FILE "
                         "(`link.json`) name one file"))
        << run.err;
  }
  std::set<std::string> left = names_in("start");
  left.erase("j.xml");
  EXPECT_EQ(left, before) << "a refused run writes no file";
  if (links) {
    EXPECT_EQ(read_file(path("start/target.json")), "stale");
  }
}

}  // namespace
}  // namespace runner_test
