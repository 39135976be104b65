// Reports written to files beside the console, and a run under a test engine's protocol
// (shards, XML file, filter, status and premature-exit files), with the example program: a
// passing test, a failing one, an expected failure, an ignored test and a benchmark.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "base/files.h"
#include "support/run_program.h"
#include "support/scratch_dir.h"

namespace runner_test {
namespace {

namespace fs = std::filesystem;

class ReportFiles : public ScratchDirTest {
 protected:
  // Names of the files left in the directory.
  std::set<std::string> files() const {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir_))
      names.insert(entry.path().filename().string());
    return names;
  }
  ProgramResult run_example(std::vector<std::string> args, const EnvChanges& env = {}) {
    args.insert(args.begin(), EXAMPLE_PATH);
    return run_runner_program(std::move(args), env);
  }
};

TEST_F(ReportFiles, ConsoleStaysAsItIsAndTheFilesHoldTheFormatsReports) {
  ProgramResult plain = run_example({"--test-threads", "1"});
  ProgramResult with_files = run_example(
      {"--test-threads", "1"},
      {{"TESTRUN_JUNIT_FILE", path("run.xml")}, {"TESTRUN_JSON_FILE", path("run.json")}});
  EXPECT_EQ(mask_varying(with_files.out), mask_varying(plain.out));
  EXPECT_EQ(with_files.err, plain.err);
  EXPECT_EQ(with_files.exit_code, 101);
  // The files hold what the format would have printed, though the run failed.
  ProgramResult junit =
      run_example({"--test-threads", "1", "-Zunstable-options", "--format=junit"});
  ProgramResult json = run_example({"--test-threads", "1", "-Zunstable-options", "--format=json"});
  EXPECT_EQ(mask_varying(read_file(path("run.xml"))), mask_varying(junit.out));
  EXPECT_EQ(mask_varying(read_file(path("run.json"))), mask_varying(json.out));
  // Nothing else is left behind: the temporary files were moved into place.
  EXPECT_EQ(files(), (std::set<std::string>{"run.json", "run.xml"}));
}

TEST_F(ReportFiles, AnUnwritableFileIsAnOutputErrorAfterTheConsoleReport) {
  ProgramResult result = run_example({"--test-threads", "1", "adds_up"},
                                     {{"TESTRUN_JUNIT_FILE", path("missing_directory/run.xml")}});
  EXPECT_NE(result.out.find("test result: ok."), std::string::npos) << result.out;
  EXPECT_NE(result.err.find("error: io error when listing tests: cannot write the report file `" +
                            path("missing_directory/run.xml") + "`: "),
            std::string::npos)
      << result.err;
  EXPECT_EQ(result.exit_code, 101);
}

// The names of the tests a pretty report says ran (or were ignored).
std::multiset<std::string> reported_tests(const std::string& out) {
  static const std::regex line("^test (\\S+) (?:- should panic )?\\.\\.\\. ");
  std::multiset<std::string> names;
  std::istringstream lines(out);
  for (std::string text; std::getline(lines, text);) {
    std::smatch match;
    if (std::regex_search(text, match, line)) names.insert(match[1]);
  }
  return names;
}

TEST_F(ReportFiles, ShardsRunEveryTestOnceAndEachWritesItsXmlAndStatusFiles) {
  const std::multiset<std::string> all = {"adds_up", "compares_names", "needs_network",
                                          "rejects_empty_id", "sums"};
  for (int total : {1, 2, 3}) {
    std::multiset<std::string> ran;
    for (int index = 0; index < total; ++index) {
      std::string tag = std::to_string(index) + "_of_" + std::to_string(total);
      ProgramResult result = run_example({"--test-threads", "2"},
                                         {{"TEST_TOTAL_SHARDS", std::to_string(total)},
                                          {"TEST_SHARD_INDEX", std::to_string(index)},
                                          {"XML_OUTPUT_FILE", path(tag + ".xml")},
                                          {"TEST_SHARD_STATUS_FILE", path(tag + ".status")},
                                          {"TEST_PREMATURE_EXIT_FILE", path(tag + ".premature")}});
      std::multiset<std::string> shard = reported_tests(result.out);
      ran.insert(shard.begin(), shard.end());
      std::string filtered = std::to_string(all.size() - shard.size()) + " filtered out";
      EXPECT_NE(result.out.find(filtered), std::string::npos) << tag << "\n" << result.out;
      // Only the shard with the failing test fails.
      EXPECT_EQ(result.exit_code, shard.count("compares_names") ? 101 : 0) << tag;
      EXPECT_TRUE(fs::exists(path(tag + ".status"))) << tag;
      EXPECT_FALSE(fs::exists(path(tag + ".premature"))) << tag << ": a normal end removes it";
      std::string xml = read_file(path(tag + ".xml"));
      EXPECT_EQ(xml.rfind("<?xml", 0), 0u) << tag;
      EXPECT_NE(xml.find("</testsuites>\n"), std::string::npos) << tag;
    }
    EXPECT_EQ(ran, all) << "with " << total << " shards";
  }
}

TEST_F(ReportFiles, TheEnginesFilterSelectsLikeAFilterWord) {
  ProgramResult result = run_example({}, {{"TESTBRIDGE_TEST_ONLY", "compares"}});
  EXPECT_EQ(reported_tests(result.out), std::multiset<std::string>{"compares_names"});
  EXPECT_NE(result.out.find("4 filtered out"), std::string::npos) << result.out;
}

// xmllint runs on the build machine only (a Windows program cannot start it under Wine).
class HostXmllintReportFiles : public ReportFiles {};

TEST_F(HostXmllintReportFiles, ShardFilesOfAFailingRunValidate) {
  std::string schema = std::string(RUNNER_TEST_EXPECTED_DIR) + "/mr_junit-10.xsd";
  for (int index : {0, 1}) {
    std::string file = path("shard" + std::to_string(index) + ".xml");
    run_example({}, {{"TEST_TOTAL_SHARDS", "2"},
                     {"TEST_SHARD_INDEX", std::to_string(index)},
                     {"XML_OUTPUT_FILE", file}});
    ProgramResult verdict =
        run_program({{find_tool("xmllint"), "--noout", "--schema", schema, file}, {}, ""});
    EXPECT_EQ(verdict.exit_code, 0) << verdict.err;
  }
}

}  // namespace
}  // namespace runner_test
