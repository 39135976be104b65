/*
 * Exercises the store in-process, on real folders below a temporary directory that each test gets
 * afresh. Tests set a perch up through the store or write its files by hand, then check the result
 * both through the store's own calls and by reading the files. Messages go in through
 * commit_message and are found again with pending_messages. A perch has to be set up before it
 * accepts a message, and a stopped one refuses them until the next setup.
 */
#include "store.h"

#include <runner/test.h>

#include <fstream>

#include "base/temp_dir.h"
#include "files.h"
#include "inbox.h"
#include "support/perch_fixture.h"

namespace store {
namespace {

using namespace corvel;
namespace fs = std::filesystem;

using testing::id;

// The values are fixed, so a second call with the same arguments gives an equal record, and tests
// can compare a stored file with its JSON byte for byte.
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
  // The stream is a temporary that closes at the end of this statement, so the file is complete
  // when write returns.
  std::ofstream(path, std::ios::binary) << bytes;
}

// A store in a temporary directory, with no perch yet.
struct EmptyStore {
  base::TempDir temp;
  // Built from temp's path, so temp has to be declared first.
  Store store{temp.path() / ".kry" / "corvelery"};
};

RUNNER_TEST_F(EmptyStore, setup_creates_the_whole_perch) {
  store.setup(id("bird"), record_for("bird"));
  const PerchPaths perch = store.perch(id("bird"));
  RUNNER_EXPECT(fs::is_regular_file(perch.ready));
  RUNNER_EXPECT(fs::is_directory(perch.inbox));
  runner::expect_eq(read_file(perch.info, 4096), record_to_json(record_for("bird")));
  RUNNER_EXPECT(store.is_ready(id("bird")));
  runner::expect_eq(store.read_record(id("bird"))->session_id, "s1");
}

RUNNER_TEST_F(EmptyStore, reads_perches_written_by_hand) {
  const fs::path dir = store.data_dir() / "testbird";
  fs::create_directories(dir / "inbox");
  write(dir / "ready", "");
  // The mode key is one that record_for does not set; the record must still be readable with it.
  write(dir / "info.json",
        R"({"corvel_id":"testbird","pid":999999,"mode":"listen","started":"2026-01-01T00:00:00Z",)"
        R"("session_id":"test-session","state":"listener"})");
  runner::check_eq(store.ready_perches(), std::vector<Identity>{id("testbird")});
  runner::expect_eq(store.read_record(id("testbird"))->pid, 999999);
  MessageHeader header;
  header.from = "someone";
  runner::expect_eq(commit_message(store, id("testbird"), header, "hi"), CommitOutcome::committed);
}

RUNNER_TEST_F(EmptyStore, lists_only_set_up_perches_with_valid_names) {
  // Set up as b, then a, so that the expected a, b shows sorting. The folder not-set-up lacks the
  // ready marker and appears in perch_ids only; .hidden has the marker but no valid name and
  // appears in neither list.
  store.setup(id("b"), record_for("b"));
  store.setup(id("a"), record_for("a"));
  fs::create_directories(store.data_dir() / "not-set-up" / "inbox");
  fs::create_directories(store.data_dir() / ".hidden");
  write(store.data_dir() / ".hidden" / "ready", "");
  write(store.data_dir() / "file-not-dir", "");
  runner::expect_eq(store.ready_perches(), std::vector<Identity>{id("a"), id("b")});
  runner::expect_eq(store.perch_ids(), std::vector<Identity>{id("a"), id("b"), id("not-set-up")});
}

RUNNER_TEST_F(EmptyStore, stop_keeps_undelivered_messages) {
  store.setup(id("bird"), record_for("bird"));
  MessageHeader header;
  header.from = "someone";
  runner::check_eq(commit_message(store, id("bird"), header, "kept"), CommitOutcome::committed);
  RUNNER_EXPECT(store.stop(id("bird")));
  RUNNER_EXPECT(!store.is_ready(id("bird")));
  RUNNER_EXPECT(!store.read_record(id("bird")).has_value());
  runner::expect_eq(commit_message(store, id("bird"), header, "refused"), CommitOutcome::no_perch);
  // Setup on a folder left by stop must keep its inbox: the one pending message is "kept", and
  // "refused" was never stored.
  store.setup(id("bird"), record_for("bird"));
  std::ostringstream warnings;
  const auto pending = pending_messages(store.perch(id("bird")), warnings);
  runner::check_eq(pending.size(), 1u);
  runner::expect_eq(decode_message(*read_file(pending[0].path, 4096))->body, "kept");
}

RUNNER_TEST_F(EmptyStore, stopping_an_unknown_perch_creates_nothing) {
  RUNNER_EXPECT(!store.stop(id("ghost")));
  RUNNER_EXPECT(!fs::exists(store.data_dir() / "ghost"));
  // Updating must not create the perch either; false tells the caller that there was no record to
  // change.
  RUNNER_EXPECT(!store.update_record(id("ghost"), [](PerchRecord&) {}));
  RUNNER_EXPECT(!fs::exists(store.data_dir() / "ghost"));
}

RUNNER_TEST_F(EmptyStore, update_record_changes_only_what_it_is_asked_to) {
  // The state differs from record_for's default, so an update that rebuilt the record instead of
  // editing the stored one would show.
  store.setup(id("bird"), record_for("bird", "working"));
  RUNNER_CHECK(store.update_record(id("bird"), [](PerchRecord& record) { record.pid = 42; }));
  PerchRecord expected = record_for("bird", "working");
  expected.pid = 42;
  runner::expect_eq(read_file(store.perch(id("bird")).info, 4096), record_to_json(expected));
}

}  // namespace
}  // namespace store
