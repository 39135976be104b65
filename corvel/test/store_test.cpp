#include "store.h"

#include <gtest/gtest.h>

#include <fstream>

#include "base/temp_dir.h"
#include "files.h"
#include "inbox.h"
#include "support/perch_fixture.h"

namespace corvel {
namespace {

namespace fs = std::filesystem;

using testing::id;

PerchRecord record_for(const char* name, const char* state = "listener") {
  PerchRecord record;
  record.corvel_id = name;
  record.pid = 1234;
  record.started = "2026-01-01T00:00:00Z";
  record.session_id = "s1";
  record.state = state;
  return record;
}

void write(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

class StoreTest : public ::testing::Test {
 protected:
  base::TempDir temp;
  Store store{temp.path() / ".kry" / "corvelery"};
};

TEST_F(StoreTest, SetupCreatesTheWholePerch) {
  store.setup(id("bird"), record_for("bird"));
  const PerchPaths perch = store.perch(id("bird"));
  EXPECT_TRUE(fs::is_regular_file(perch.ready));
  EXPECT_TRUE(fs::is_directory(perch.inbox));
  EXPECT_EQ(read_file(perch.info, 4096), record_to_json(record_for("bird")));
  EXPECT_TRUE(store.is_ready(id("bird")));
  EXPECT_EQ(store.read_record(id("bird"))->session_id, "s1");
}

TEST_F(StoreTest, ReadsPerchesWrittenByHand) {
  const fs::path dir = store.data_dir() / "testbird";
  fs::create_directories(dir / "inbox");
  write(dir / "ready", "");
  write(dir / "info.json",
        R"({"corvel_id":"testbird","pid":999999,"mode":"listen","started":"2026-01-01T00:00:00Z",)"
        R"("session_id":"test-session","state":"listener"})");
  ASSERT_EQ(store.ready_perches(), std::vector<Identity>{id("testbird")});
  EXPECT_EQ(store.read_record(id("testbird"))->pid, 999999);
  MessageHeader header;
  header.from = "someone";
  EXPECT_EQ(commit_message(store, id("testbird"), header, "hi"), CommitOutcome::committed);
}

TEST_F(StoreTest, ListsOnlySetUpPerchesWithValidNames) {
  store.setup(id("b"), record_for("b"));
  store.setup(id("a"), record_for("a"));
  fs::create_directories(store.data_dir() / "not-set-up" / "inbox");
  fs::create_directories(store.data_dir() / ".hidden");
  write(store.data_dir() / ".hidden" / "ready", "");
  write(store.data_dir() / "file-not-dir", "");
  EXPECT_EQ(store.ready_perches(), (std::vector<Identity>{id("a"), id("b")}));
  EXPECT_EQ(store.perch_ids(), (std::vector<Identity>{id("a"), id("b"), id("not-set-up")}));
}

TEST_F(StoreTest, StopKeepsUndeliveredMessages) {
  store.setup(id("bird"), record_for("bird"));
  MessageHeader header;
  header.from = "someone";
  ASSERT_EQ(commit_message(store, id("bird"), header, "kept"), CommitOutcome::committed);
  EXPECT_TRUE(store.stop(id("bird")));
  EXPECT_FALSE(store.is_ready(id("bird")));
  EXPECT_FALSE(store.read_record(id("bird")).has_value());
  EXPECT_EQ(commit_message(store, id("bird"), header, "refused"), CommitOutcome::no_perch);
  store.setup(id("bird"), record_for("bird"));
  std::ostringstream warnings;
  const auto pending = pending_messages(store.perch(id("bird")), warnings);
  ASSERT_EQ(pending.size(), 1u);
  EXPECT_EQ(decode_message(*read_file(pending[0].path, 4096))->body, "kept");
}

TEST_F(StoreTest, StoppingAnUnknownPerchCreatesNothing) {
  EXPECT_FALSE(store.stop(id("ghost")));
  EXPECT_FALSE(fs::exists(store.data_dir() / "ghost"));
  EXPECT_FALSE(store.update_record(id("ghost"), [](PerchRecord&) {}));
  EXPECT_FALSE(fs::exists(store.data_dir() / "ghost"));
}

TEST_F(StoreTest, UpdateRecordChangesOnlyWhatItIsAskedTo) {
  store.setup(id("bird"), record_for("bird", "working"));
  ASSERT_TRUE(store.update_record(id("bird"), [](PerchRecord& record) { record.pid = 42; }));
  PerchRecord expected = record_for("bird", "working");
  expected.pid = 42;
  EXPECT_EQ(read_file(store.perch(id("bird")).info, 4096), record_to_json(expected));
}

}  // namespace
}  // namespace corvel
