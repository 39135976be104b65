// Reports of long outputs: written a piece at a time and kept out of memory, they read exactly
// as the whole text would, in every report file, in a snapshot taken while the run goes on and
// on the console; the run's memory stays bounded and no temporary file is left behind. And the
// pace of the snapshots, which keeps their cost a bounded share of the run.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <set>
#include <string>

#include "report/html_text.h"
#include "report/json_events.h"
#include "report/junit_document.h"
#include "report/report_file.h"
#include "support/run_program.h"
#include "support/scratch_dir.h"
#include "util/text.h"

namespace runner_test {
namespace {

namespace fs = std::filesystem;

class LongOutputs : public ScratchDirTest {
 protected:
  void SetUp() override {
    ScratchDirTest::SetUp();
    fs::create_directory(dir_ / "tmp");
  }
  // The report files, the copy of the output and the folder for temporary files.
  EnvChanges env(const std::string& mib) const {
    return {{"TESTRUN_JUNIT_FILE", path("run.xml")},
            {"TESTRUN_JSON_FILE", path("run.json")},
            {"TESTRUN_HTML_FILE", path("run.html")},
            {"REPORT_COST_COPY", path("printed")},
            {"REPORT_COST_MIB", mib},
            {"TMPDIR", path("tmp")},
            {"TMP", path("tmp")},
            {"TEMP", path("tmp")}};
  }
  std::set<std::string> temporary_files() const {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir_ / "tmp"))
      names.insert(entry.path().filename().string());
    return names;
  }
};

// The start of the test's <system-out> in a JUnit document: `printed`, which ends in a line
// feed, then the line feed and the start of the failure report that follows it.
std::string in_junit(const std::string& printed) {
  std::string cdata = runner::to_cdata(printed);
  const std::string empty_last = "<![CDATA[]]>";
  cdata.resize(cdata.size() - empty_last.size());
  return "<system-out>" + cdata + "&#xA;<![CDATA[thread 'big_output_1' ";
}

// Each report holds the output whole, encoded as the whole text encodes: the pieces it was
// written in (cut every MiB or so, in a text that mixes every case each format escapes) leave
// no trace.
TEST_F(LongOutputs, ALongOutputAppearsWholeInEachReportAndOnTheConsole) {
  ProgramResult result =
      run_fixture("report_cost", {"--test-threads", "1", "--exact", "big_output_1"}, env("3"));
  ASSERT_EQ(result.exit_code, 101) << result.err;
  const std::string printed = read_file(path("printed"));
  ASSERT_EQ(printed.size(), 3u << 20);
  std::string xml = read_file(path("run.xml"));
  EXPECT_NE(xml.find(in_junit(printed)), std::string::npos);
  EXPECT_NE(read_file(path("run.json"))
                .find(", \"stdout\": \"" + runner::json_escape(runner::lossy_utf8(printed)) +
                      "\\nthread 'big_output_1' "),
            std::string::npos);
  EXPECT_NE(read_file(path("run.html"))
                .find("<pre class=\"output\">" + runner::html_escape(printed) +
                      "\nthread 'big_output_1' "),
            std::string::npos);
  EXPECT_NE(result.out.find("---- big_output_1 stdout ----\n" + runner::lossy_utf8(printed)),
            std::string::npos);
  EXPECT_EQ(temporary_files(), std::set<std::string>{}) << "the kept output's file is removed";
}

// A process ended without warning leaves a snapshot that holds the failed test's long output
// whole and names the test still running.
TEST_F(LongOutputs, ASnapshotHoldsALongOutputWhole) {
  ProgramResult result = run_fixture(
      "report_cost", {"--test-threads", "1", "--exact", "big_output_1", "ends_unseen"}, env("3"));
  ASSERT_EQ(result.exit_code, 7) << result.err;
  const std::string printed = read_file(path("printed"));
  std::string xml = read_file(path("run.xml"));
  EXPECT_EQ(xml.find("</testsuites>\n"), xml.size() - 14);
  EXPECT_NE(xml.find(in_junit(printed)), std::string::npos);
  EXPECT_NE(xml.find("name=\"ends_unseen\" time=\"0\"><error "), std::string::npos);
  EXPECT_EQ(temporary_files(), std::set<std::string>{});
}

// After a snapshot that took `took`, the next waits for the change's interval (a failure's is
// shorter) or for SNAPSHOT_PACE times `took`, whichever is longer.
TEST(SnapshotPace, TheNextSnapshotWaitsForItsIntervalOrAMultipleOfTheLastOnesTime) {
  using std::chrono::milliseconds;
  struct Case {
    milliseconds took;
    bool urgent;
    milliseconds wait;
  };
  const Case cases[] = {
      {milliseconds(5), true, milliseconds(100)},
      {milliseconds(5), false, milliseconds(1000)},
      {milliseconds(50), true, milliseconds(200)},
      {milliseconds(400), false, milliseconds(1600)},
      {milliseconds(2000), true, milliseconds(8000)},
  };
  const auto end = std::chrono::steady_clock::now();
  for (const Case& c : cases) {
    EXPECT_EQ(runner::ReportFile::next_snapshot(end, c.took, c.urgent) - end, c.wait)
        << c.took.count() << " ms, urgent " << c.urgent;
  }
}

}  // namespace
}  // namespace runner_test
