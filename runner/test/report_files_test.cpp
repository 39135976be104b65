// Reports written to files beside the console, and a run under a test engine's protocol
// (shards, XML file, filter, status and premature-exit files), with the example program: a
// passing test, a failing one, an expected failure, an ignored test and a benchmark; and the
// detail a CI reads in the files, with a fixture of every way a test can end (ci_reports).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

#include "base/files.h"
#include "platform/output_file.h"
#include "support/golden.h"
#include "support/run_program.h"
#include "support/scratch_dir.h"

namespace runner_test {
namespace {

namespace fs = std::filesystem;

// A JUnit document with every time attribute (measured, so varying) as time="<T>".
std::string mask_xml_times(const std::string& xml) {
  static const std::regex time(" time=\"[0-9]+(\\.[0-9]+)?\"");
  return std::regex_replace(xml, time, " time=\"<T>\"");
}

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

// The console is the same with report files as without; the files hold the formats' reports
// with every detail a CI reads: each test's time and the run's, a message on each failure, the
// ignored test as a skipped case.
TEST_F(ReportFiles, ConsoleStaysAsItIsAndTheFilesHoldEveryDetail) {
  ProgramResult plain = run_example({"--test-threads", "1"});
  ProgramResult with_files = run_example(
      {"--test-threads", "1"},
      {{"TESTRUN_JUNIT_FILE", path("run.xml")}, {"TESTRUN_JSON_FILE", path("run.json")}});
  EXPECT_EQ(mask_varying(with_files.out), mask_varying(plain.out));
  EXPECT_EQ(with_files.err, plain.err);
  EXPECT_EQ(with_files.exit_code, 101);
  // Complete, though the run failed.
  EXPECT_TRUE(matches_golden(mask_xml_times(mask_varying(read_file(path("run.xml")))),
                             "report_files_example_junit.txt"));
  EXPECT_TRUE(
      matches_golden(mask_varying(read_file(path("run.json"))), "report_files_example_json.txt"));
  // Nothing else is left behind: the temporary files were moved into place.
  EXPECT_EQ(files(), (std::set<std::string>{"run.json", "run.xml"}));
}

struct RefusedPath {
  const char* variable;
  const char* path;    // inside the scratch directory
  const char* reason;  // nullptr: the system's text, which differs between platforms
};

TEST_F(ReportFiles, AnUnusableReportPathIsRefusedBeforeAnyTestRuns) {
  std::ofstream(path("plain_file")) << "x";
  fs::create_directory(path("a_directory"));
  const RefusedPath cases[] = {
      {"TESTRUN_JUNIT_FILE", "missing_directory/run.xml", nullptr},
      {"TESTRUN_JSON_FILE", "a_directory", "it is a directory"},
      {"XML_OUTPUT_FILE", "plain_file/run.xml", nullptr},
  };
  for (const RefusedPath& c : cases) {
    SCOPED_TRACE(std::string(c.variable) + "=" + c.path);
    ProgramResult result = run_example({"--test-threads", "1"}, {{c.variable, path(c.path)}});
    EXPECT_EQ(result.exit_code, 101);
    EXPECT_EQ(result.out, "") << "no test may run";
    std::string start = "error: cannot create the report file `" + path(c.path) + "`: ";
    EXPECT_EQ(result.err.rfind(start, 0), 0u) << result.err;
    if (c.reason) {
      EXPECT_EQ(result.err, start + c.reason + "\n");
    }
    EXPECT_EQ(result.err.find('\n'), result.err.size() - 1) << "one line: " << result.err;
  }
  EXPECT_EQ(files(), (std::set<std::string>{"a_directory", "plain_file"}));
}

// The temporary file of a report: created at once, exclusively, under a name nobody can place
// a file or a link at in advance, and moved onto the path only by commit().
TEST_F(ReportFiles, TemporaryFilesHaveUnpredictableNamesAndAppearOnlyByCommit) {
  static const std::regex temporary("^run\\.xml\\.partial-[0-9a-f]{16}$");
  std::string name[2];
  {
    auto first = runner::OutputFile::open(path("run.xml"));
    auto second = runner::OutputFile::open(path("run.xml"));
    ASSERT_TRUE(std::holds_alternative<runner::OutputFile>(first));
    ASSERT_TRUE(std::holds_alternative<runner::OutputFile>(second));
    runner::OutputFile& kept = std::get<runner::OutputFile>(first);
    for (int i = 0; i < 2; ++i) {
      runner::OutputFile& file = std::get<runner::OutputFile>(i == 0 ? first : second);
      name[i] = fs::path(file.temporary()).filename().string();
      EXPECT_TRUE(std::regex_match(name[i], temporary)) << name[i];
      EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(file.temporary()))) << name[i];
    }
    EXPECT_NE(name[0], name[1]);
    EXPECT_FALSE(fs::exists(path("run.xml")));
    EXPECT_EQ(kept.write("kept"), "");
    EXPECT_EQ(kept.commit(), "");
    EXPECT_EQ(read_file(path("run.xml")), "kept");
  }
  // The one never committed is removed.
  EXPECT_EQ(files(), std::set<std::string>{"run.xml"});
}

TEST_F(ReportFiles, ADeviceIsWrittenInPlaceNotReplaced) {
  const std::string device = ON_WINDOWS ? "NUL" : "/dev/null";
  ProgramResult result =
      run_example({"--test-threads", "1", "adds_up"},
                  {{"TESTRUN_JUNIT_FILE", device}, {"TESTRUN_JSON_FILE", device}});
  EXPECT_EQ(result.exit_code, 0) << result.err;
  EXPECT_EQ(result.err, "");
  if (!ON_WINDOWS) {
    EXPECT_TRUE(fs::is_character_file(device));
  }
}

// Standard output broken by a test: every later console write fails. The files are complete
// all the same, and the error names standard output.
TEST_F(ReportFiles, AFailingConsoleKeepsTheReportFiles) {
  std::ofstream(path("console")) << "";
  ProgramResult result = run_fixture("report_files",
                                     {"--test-threads", "1", "--include-ignored", "--exact",
                                      "b_replaces_standard_output", "c_passes", "e_passes"},
                                     {{"TESTRUN_JUNIT_FILE", path("run.xml")},
                                      {"TESTRUN_JSON_FILE", path("run.json")},
                                      {"REPORT_FILES_CONSOLE", path("console")}});
  EXPECT_EQ(result.exit_code, 101);
  EXPECT_EQ(result.err.rfind("error: io error when running tests: cannot write to standard "
                             "output: ",
                             0),
            0u)
      << result.err;
  std::string xml = mask_xml_times(read_file(path("run.xml")));
  for (const char* name : {"b_replaces_standard_output", "c_passes", "e_passes"})
    EXPECT_NE(xml.find("name=\"" + std::string(name) + "\" time=\"<T>\"/>"), std::string::npos)
        << name << ": " << xml;
  EXPECT_NE(xml.find("</testsuites>\n"), std::string::npos) << xml;
  std::string json = read_file(path("run.json"));
  EXPECT_NE(json.find("{ \"type\": \"suite\", \"event\": \"ok\", \"passed\": 3, \"failed\": 0"),
            std::string::npos)
      << json;
}

// A crash in the middle of a serial run: the tests after it never start, and every report
// still names every selected test.
TEST_F(ReportFiles, TestsThatNeverStartAppearInEveryReportAsNotRun) {
  for (const char* crash : {"crash::segfault", "crash::exit"}) {
    SCOPED_TRACE(crash);
    ProgramResult result = run_fixture(
        "crashes",
        {"--exact", "a_passes", crash, "quoting::" + std::string(R"(say \"hi\" to "you" \)"),
         "z_passes", "--test-threads", "1"},
        {{"TESTRUN_JUNIT_FILE", path("run.xml")},
         {"TESTRUN_JSON_FILE", path("run.json")},
         {"XML_OUTPUT_FILE", path("shard.xml")}});
    EXPECT_EQ(result.exit_code, 101);
    // The engine's file holds the same document (each report times the crashed test itself).
    EXPECT_EQ(mask_xml_times(mask_varying(read_file(path("shard.xml")))),
              mask_xml_times(mask_varying(read_file(path("run.xml")))));
    // How many the filter left out depends on the fixture's size, which differs per platform.
    EXPECT_NE(result.out.find("test result: FAILED. 1 passed; 1 failed; 0 ignored; 0 measured; "),
              std::string::npos)
        << result.out;
    EXPECT_NE(result.out.find(" filtered out; 2 not run; finished in "), std::string::npos)
        << result.out;
    std::string xml = read_file(path("run.xml"));
    EXPECT_NE(mask_xml_times(xml).find(
                  "errors=\"1\" failures=\"0\" tests=\"4\" skipped=\"2\" time=\"<T>\" >"),
              std::string::npos)
        << xml;
    const std::string skipped =
        " time=\"0\"><skipped message=\"the run ended before this test ran\"/></testcase>";
    EXPECT_NE(xml.find("<testcase classname=\"root\" name=\"z_passes\"" + skipped),
              std::string::npos)
        << xml;
    EXPECT_NE(xml.find("<testcase classname=\"quoting\" name=\"say \\&quot;hi\\&quot; to "
                       "&quot;you&quot; \\\"" +
                       skipped),
              std::string::npos)
        << xml;
    std::size_t cases = 0;
    for (std::size_t at = xml.find("<testcase "); at != std::string::npos;
         at = xml.find("<testcase ", at + 1))
      ++cases;
    EXPECT_EQ(cases, 4u) << xml;
    std::string json = read_file(path("run.json"));
    EXPECT_NE(json.find("{ \"type\": \"test\", \"name\": \"z_passes\", \"event\": \"not_run\", "
                        "\"message\": \"the run ended before this test ran\" }\n"),
              std::string::npos)
        << json;
    EXPECT_NE(json.find("\"failed\": 1, \"ignored\": 0, \"measured\": 0, \"filtered_out\": "),
              std::string::npos)
        << json;
    EXPECT_NE(json.find(", \"not_run\": 2, \"exec_time\": "), std::string::npos) << json;
  }
}

// A process ended where nothing can run on its way out (a termination on Windows, a kill):
// the report files still hold well-formed documents, naming the finished tests and the one
// still running.
TEST_F(ReportFiles, AProcessEndedWithoutWarningLeavesWellFormedSnapshots) {
  ProgramResult result = run_fixture(
      "report_files",
      {"--test-threads", "1", "--include-ignored", "--exact", "c_passes", "f_fails",
       "g_ends_unseen"},
      {{"TESTRUN_JUNIT_FILE", path("run.xml")}, {"TESTRUN_JSON_FILE", path("run.json")}});
  ASSERT_EQ(result.exit_code, 7) << result.out << result.err;
  EXPECT_EQ(files(), (std::set<std::string>{"run.json", "run.xml"})) << "no temporary file is left";
  std::string xml = read_file(path("run.xml"));
  EXPECT_EQ(xml.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?><testsuites><testsuite ", 0), 0u)
      << xml;
  EXPECT_EQ(xml.find("</testsuites>\n"), xml.size() - 14) << xml;
  EXPECT_NE(xml.find("errors=\"1\" failures=\"1\" tests=\"3\""), std::string::npos) << xml;
  std::string masked = mask_xml_times(xml);
  EXPECT_NE(masked.find("name=\"c_passes\" time=\"<T>\"/>"), std::string::npos) << xml;
  EXPECT_NE(masked.find("name=\"f_fails\" time=\"<T>\"><failure message=\"failing on purpose\" "
                        "type=\"assert\"/>"),
            std::string::npos)
      << xml;
  // Still running: no time yet.
  EXPECT_NE(xml.find("name=\"g_ends_unseen\" time=\"0\"><error message=\"the run ended while this "
                     "test was running\" type=\"crash\"/>"),
            std::string::npos)
      << xml;
  // The JSON lines so far, each complete: the running test has started and not ended.
  std::string json = read_file(path("run.json"));
  EXPECT_EQ(json.back(), '\n');
  EXPECT_NE(json.find("{ \"type\": \"test\", \"name\": \"f_fails\", \"event\": \"failed\""),
            std::string::npos)
      << json;
  EXPECT_NE(
      json.find("{ \"type\": \"test\", \"event\": \"started\", \"name\": \"g_ends_unseen\" }\n"),
      std::string::npos)
      << json;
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

// The engine's filter narrows what the target's own arguments chose: it takes their place
// (whole names or not), and a filter that selects nothing fails the run, naming the filter.
TEST_F(ReportFiles, TheEnginesFilterTakesThePlaceOfTheCommandLines) {
  struct Case {
    const char* what;
    std::vector<std::string> args;
    const char* filter;
    std::multiset<std::string> ran;
    int exit_code;
  };
  const Case cases[] = {
      // compares_names is the example's failing test.
      {"a group narrowed to one", {"s"}, "compares", {"compares_names"}, 101},
      {"whole names on the command line",
       {"--exact", "adds_up"},
       "compares",
       {"compares_names"},
       101},
      {"nothing selected", {}, "t1*", {}, 101},
  };
  for (const Case& c : cases) {
    ProgramResult result = run_example(c.args, {{"TESTBRIDGE_TEST_ONLY", c.filter}});
    EXPECT_EQ(reported_tests(result.out), c.ran) << c.what << "\n" << result.out;
    EXPECT_EQ(result.exit_code, c.exit_code) << c.what;
    if (c.ran.empty()) {
      EXPECT_NE(
          result.err.find("the test filter `t1*` (from TESTBRIDGE_TEST_ONLY) selects no test"),
          std::string::npos)
          << result.err;
      EXPECT_EQ(result.out.find("running"), std::string::npos) << result.out;
    }
  }
}

// ---- The detail a CI reads, from a test of each way a test can end (programs/ci_reports) ----

// The <testcase> elements of a JUnit document by test name, each up to its captured output
// (left out), times masked. An attribute value holds no ">": the report escapes it.
std::map<std::string, std::string> junit_cases(const std::string& xml) {
  std::map<std::string, std::string> cases;
  for (std::size_t at = xml.find("<testcase "); at != std::string::npos;
       at = xml.find("<testcase ", at + 1)) {
    std::size_t tag_end = xml.find('>', at);
    std::string element = xml.substr(at, tag_end + 1 - at);
    if (!element.ends_with("/>")) {
      std::size_t end =
          std::min(xml.find("<system-out>", tag_end), xml.find("</testcase>", tag_end));
      element = xml.substr(at, end - at);
    }
    std::size_t name = element.find(" name=\"") + 7;
    cases[element.substr(name, element.find('"', name) - name)] = mask_xml_times(element);
  }
  return cases;
}

const std::map<std::string, std::string>& expected_ci_cases() {
  static const std::map<std::string, std::string> cases = [] {
    const std::string crash = ON_WINDOWS ? "terminated by exception 0xc0000005 (access violation)"
                                         : "terminated by signal 11 (SIGSEGV)";
    auto start = [](const std::string& name) {
      return "<testcase classname=\"root\" name=\"" + name + "\" time=\"<T>\">";
    };
    return std::map<std::string, std::string>{
        {"a_passes", "<testcase classname=\"root\" name=\"a_passes\" time=\"<T>\"/>"},
        {"b_fails_a_check", start("b_fails_a_check") +
                                "<failure message=\"assertion `left == right` failed\" "
                                "type=\"assert\"/>"},
        {"c_fails_unexpectedly",
         start("c_fails_unexpectedly") +
             "<failure message=\"panic did not contain expected string\" type=\"assert\">panic did "
             "not contain expected string&#xA;      panic message: &quot;other words&quot;&#xA; "
             "expected substring: &quot;expected words&quot;</failure>"},
        {"d_ignored_with_reason",
         start("d_ignored_with_reason") + "<skipped message=\"needs a network\"/>"},
        {"e_ignored_plainly", start("e_ignored_plainly") + "<skipped message=\"ignored\"/>"},
        {"f_skips_itself", start("f_skips_itself") + "<skipped message=\"no device here\"/>"},
        {"g_times_out", start("g_times_out") +
                            "<failure message=\"ended after its timeout of 300 ms\" "
                            "type=\"timeout\"/>"},
        {"z_crashes", start("z_crashes") + "<error message=\"" + crash + "\" type=\"crash\"/>"},
    };
  }();
  return cases;
}

struct CiRun {
  const char* what;
  std::vector<std::string> args;
  EnvChanges env;
};

// On threads, one after another, the crash (the last test) ends the run: the reports are
// completed on the way out. In the isolated mode it ends only its child.
const CiRun CI_RUNS[] = {
    {"on threads", {"--test-threads", "1"}, {}},
    {"isolated", {"--test-threads", "2"}, {{"TESTRUN_ISOLATE", "1"}}},
};

class CiReports : public ReportFiles {
 protected:
  ProgramResult run_ci(const CiRun& run) {
    EnvChanges env = run.env;
    env.insert(env.end(), {{"TESTRUN_JUNIT_FILE", path("run.xml")},
                           {"XML_OUTPUT_FILE", path("engine.xml")},
                           {"TESTRUN_JSON_FILE", path("run.json")}});
    return run_fixture("ci_reports", run.args, env);
  }
};

TEST_F(CiReports, EveryTestHasItsTimeAndEachFailureAMessageThatSaysWhatItWas) {
  for (const CiRun& run : CI_RUNS) {
    SCOPED_TRACE(run.what);
    ProgramResult result = run_ci(run);
    EXPECT_EQ(result.exit_code, 101) << result.out << result.err;
    std::string xml = read_file(path("run.xml"));
    // Every JUnit file holds the same document; each report times a test ended with the run
    // itself.
    EXPECT_EQ(mask_xml_times(read_file(path("engine.xml"))), mask_xml_times(xml));
    EXPECT_EQ(junit_cases(xml), expected_ci_cases()) << xml;
    EXPECT_NE(mask_xml_times(xml).find("<testsuite name=\"test\" package=\"test\" id=\"0\" "
                                       "errors=\"1\" failures=\"3\" tests=\"8\" skipped=\"3\" "
                                       "time=\"<T>\" >"),
              std::string::npos)
        << xml;
    // The suite's time has at most three decimals, as the schema requires.
    EXPECT_TRUE(std::regex_search(xml, std::regex("<testsuite [^>]* time=\"[0-9]+\\.[0-9]{3}\" >")))
        << xml;
    // The child of a test past its timeout is ended no sooner than that.
    std::smatch timed_out;
    ASSERT_TRUE(
        std::regex_search(xml, timed_out, std::regex("name=\"g_times_out\" time=\"([0-9.]+)\"")));
    EXPECT_GE(std::stod(timed_out[1]), 0.3) << xml;

    // Every result event of the JSON file has its time; the time-out says which limit it was.
    std::string json = read_file(path("run.json"));
    static const std::regex result_event(
        "\\{ \"type\": \"test\", \"name\": \"([a-z_]+)\", "
        "\"event\": \"(ok|failed|ignored)\", \"exec_time\": "
        "[0-9.]+[ ,]");
    std::set<std::string> timed;
    for (std::sregex_iterator event(json.begin(), json.end(), result_event), end; event != end;
         ++event)
      timed.insert((*event)[1]);
    std::set<std::string> all;
    for (const auto& [name, element] : expected_ci_cases()) all.insert(name);
    EXPECT_EQ(timed, all) << json;
    EXPECT_NE(json.find("\"reason\": \"time limit exceeded\", \"message\": \"ended after its "
                        "timeout of 300 ms\" }\n"),
              std::string::npos)
        << json;
  }
}

// A child of the isolated mode measures its test's time whatever the run's time options; it
// does not read the thresholds of time options the run has not turned on.
TEST_F(CiReports, AnIsolatedChildIgnoresTheThresholdsOfTimeOptionsTheRunLeavesOff) {
  ProgramResult result = run_fixture("ci_reports", {"--exact", "a_passes"},
                                     {{"TESTRUN_ISOLATE", "1"},
                                      {"TESTRUN_TIME_UNIT", "not a threshold"},
                                      {"TESTRUN_JSON_FILE", path("run.json")}});
  EXPECT_EQ(result.exit_code, 0) << result.out << result.err;
  EXPECT_NE(read_file(path("run.json"))
                .find("{ \"type\": \"test\", \"name\": \"a_passes\", \"event\": \"ok\", "
                      "\"exec_time\": "),
            std::string::npos)
      << read_file(path("run.json"));
}

// xmllint runs on the build machine only (a Windows program cannot start it under Wine).
class HostXmllintReportFiles : public ReportFiles {
 protected:
  // xmllint's verdict on the file against the schema kept with the expected files; a skip
  // when the build machine has no xmllint.
  void expect_valid(const std::string& file) {
    std::string xmllint;
    try {
      xmllint = find_tool("xmllint");
    } catch (const std::runtime_error& missing) {
      GTEST_SKIP() << missing.what();
    }
    std::string schema = std::string(RUNNER_TEST_EXPECTED_DIR) + "/mr_junit-10.xsd";
    ProgramResult verdict = run_program({{xmllint, "--noout", "--schema", schema, file}, {}, ""});
    EXPECT_EQ(verdict.exit_code, 0) << file << ": " << verdict.err << read_file(file);
  }
};

TEST_F(HostXmllintReportFiles, FilesOfEveryOutcomeValidate) {
  for (const CiRun& run : CI_RUNS) {
    SCOPED_TRACE(run.what);
    EnvChanges env = run.env;
    env.emplace_back("TESTRUN_JUNIT_FILE", path("run.xml"));
    run_fixture("ci_reports", run.args, env);
    expect_valid(path("run.xml"));
  }
}

// The snapshot a process ended without warning leaves behind: a passed test, a failed one, and
// the one still running as an error.
TEST_F(HostXmllintReportFiles, ASnapshotValidates) {
  ProgramResult result = run_fixture("report_files",
                                     {"--test-threads", "1", "--include-ignored", "--exact",
                                      "c_passes", "f_fails", "g_ends_unseen"},
                                     {{"TESTRUN_JUNIT_FILE", path("run.xml")}});
  ASSERT_EQ(result.exit_code, 7) << result.out << result.err;
  expect_valid(path("run.xml"));
}

TEST_F(HostXmllintReportFiles, ShardFilesOfAFailingRunValidate) {
  for (int index : {0, 1}) {
    std::string file = path("shard" + std::to_string(index) + ".xml");
    run_example({}, {{"TEST_TOTAL_SHARDS", "2"},
                     {"TEST_SHARD_INDEX", std::to_string(index)},
                     {"XML_OUTPUT_FILE", file}});
    expect_valid(file);
  }
}

// Host tools: python3 makes what a Windows program cannot be given under Wine (a FIFO, a pipe
// whose reader is gone) and xmllint reads the documents back.
class HostToolsReportFiles : public ReportFiles {
 protected:
  // Runs python3 with `script` and the arguments.
  ProgramResult python(const char* script, std::vector<std::string> args) {
    args.insert(args.begin(), {find_tool("python3"), "-c", script});
    return run_program({std::move(args), {}, ""});
  }
};

// Makes a FIFO at argv[1], holds it open for reading and writing (so that the runner's open
// neither blocks nor finds a reader gone), runs argv[2:] with the JUnit report there, then
// prints the exit status, whether the path is still a FIFO, and what arrived through it.
constexpr const char* THROUGH_FIFO = R"(
import os, stat, subprocess, sys
path = sys.argv[1]
os.mkfifo(path)
fd = os.open(path, os.O_RDWR | os.O_NONBLOCK)
env = dict(os.environ, TESTRUN_JUNIT_FILE=path)
code = subprocess.run(sys.argv[2:], env=env, stdout=subprocess.DEVNULL).returncode
data = b""
try:
    while True:
        data += os.read(fd, 65536)
except BlockingIOError:
    pass
sys.stdout.write("%d %s\n" % (code, stat.S_ISFIFO(os.lstat(path).st_mode)))
sys.stdout.flush()
os.write(1, data)
)";

TEST_F(HostToolsReportFiles, AFifoIsWrittenInPlaceNotReplaced) {
  ProgramResult result =
      python(THROUGH_FIFO, {path("fifo"), EXAMPLE_PATH, "--test-threads", "1", "adds_up"});
  ASSERT_EQ(result.exit_code, 0) << result.err;
  EXPECT_EQ(result.out.rfind("0 True\n<?xml", 0), 0u) << result.out;
  EXPECT_EQ(result.out.find("</testsuites>\n"), result.out.size() - 14) << result.out;
  EXPECT_EQ(files(), std::set<std::string>{"fifo"}) << "no temporary file is left";
}

// Runs argv[2:] with standard output broken as argv[1] says ("reader-gone": a pipe whose
// reading end is closed before it starts; "full": /dev/full), and prints its exit status and
// then its standard error.
constexpr const char* BROKEN_CONSOLE = R"(
import os, subprocess, sys
if sys.argv[1] == "reader-gone":
    read_end, console = os.pipe()
    os.close(read_end)
else:
    console = os.open("/dev/full", os.O_WRONLY)
done = subprocess.run(sys.argv[2:], stdout=console, stderr=subprocess.PIPE)
sys.stdout.write("%d\n" % done.returncode)
sys.stdout.write(done.stderr.decode())
)";

struct BrokenConsole {
  const char* how;
  const char* reason;
};

TEST_F(HostToolsReportFiles, ABrokenConsoleKeepsTheReportFiles) {
  const BrokenConsole cases[] = {{"reader-gone", "Broken pipe (os error 32)"},
                                 {"full", "No space left on device (os error 28)"}};
  for (const BrokenConsole& c : cases) {
    SCOPED_TRACE(c.how);
    fs::remove(path("run.xml"));
    fs::remove(path("run.json"));
    ProgramResult result =
        python(BROKEN_CONSOLE,
               {c.how, "env", "TESTRUN_JUNIT_FILE=" + path("run.xml"),
                "TESTRUN_JSON_FILE=" + path("run.json"), EXAMPLE_PATH, "--test-threads", "1"});
    ASSERT_EQ(result.exit_code, 0) << result.err;
    // An ordinary write error (not death by SIGPIPE, -13) that names standard output.
    EXPECT_EQ(result.out,
              "101\nerror: io error when running tests: cannot write to standard "
              "output: " +
                  std::string(c.reason) + "\n");
    EXPECT_NE(read_file(path("run.xml")).find("</testsuites>\n"), std::string::npos);
    EXPECT_NE(read_file(path("run.json")).find("{ \"type\": \"suite\", \"event\": \"failed\""),
              std::string::npos);
  }
}

TEST_F(HostToolsReportFiles, CarriageReturnsInCapturedOutputSurviveTheJunitDocument) {
  ProgramResult run =
      run_fixture("report_files", {"--exact", "d_prints_carriage_returns", "--show-output"},
                  {{"TESTRUN_JUNIT_FILE", path("run.xml")}});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  ProgramResult read = run_program(
      {{find_tool("xmllint"), "--xpath",
        "string(//testcase[@name='d_prints_carriage_returns']/system-out)", path("run.xml")},
       {},
       ""});
  EXPECT_EQ(read.exit_code, 0) << read.err;
  // xmllint ends what it prints with a line feed of its own.
  EXPECT_EQ(read.out, "one\r\ntwo\rthree\n\n");
}

}  // namespace
}  // namespace runner_test
