#include "inbox.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "files.h"
#include "platform/process.h"
#include "support/child_process.h"
#include "support/temp_dir.h"

namespace corvel {
namespace {

namespace fs = std::filesystem;

Identity id(const char* text) {
  return *Identity::parse(text);
}

class InboxTest : public ::testing::Test {
 protected:
  InboxTest() {
    PerchRecord record;
    record.corvel_id = "bird";
    store.setup(bird, record);
  }

  void send(const std::string& from, const std::string& body, bool deferred = false) {
    MessageHeader header;
    header.id = body;
    header.from = from;
    header.deferred = deferred;
    ASSERT_EQ(commit_message(store, bird, header, body), CommitOutcome::committed);
  }

  std::vector<std::string> pending_bodies() {
    std::vector<std::string> ids;
    for (const auto& message : pending_messages(perch, warnings)) ids.push_back(message.header.id);
    return ids;
  }

  testing::TempDir temp;
  Store store{temp.path() / "corvelery"};
  Identity bird = id("bird");
  PerchPaths perch = store.perch(bird);
  std::ostringstream warnings;
};

TEST_F(InboxTest, KeepsTheOrderOfArrival) {
  for (const char* body :
       {"one", "two", "three", "four", "five", "six", "seven", "eight", "nine", "ten", "eleven"}) {
    send("a", body);
  }
  EXPECT_EQ(pending_bodies(),
            (std::vector<std::string>{"one", "two", "three", "four", "five", "six", "seven",
                                      "eight", "nine", "ten", "eleven"}));
}

TEST_F(InboxTest, NumbersContinueAfterTheFilesWhenTheCounterIsLost) {
  send("a", "first");
  send("a", "second");
  fs::remove(perch.lock);
  send("a", "third");
  std::ofstream(perch.lock, std::ios::trunc) << "1";  // a counter that fell behind
  send("a", "fourth");
  EXPECT_EQ(pending_bodies(), (std::vector<std::string>{"first", "second", "third", "fourth"}));
}

TEST_F(InboxTest, NoPerchLeavesNoFileBehind) {
  store.stop(bird);
  MessageHeader header;
  header.from = "a";
  EXPECT_EQ(commit_message(store, bird, header, "x"), CommitOutcome::no_perch);
  EXPECT_TRUE(fs::is_empty(perch.inbox));
  EXPECT_EQ(commit_message(store, id("never"), header, "x"), CommitOutcome::no_perch);
  EXPECT_FALSE(fs::exists(store.data_dir() / "never"));
}

TEST_F(InboxTest, AMessageIsClaimedOnlyOnce) {
  send("a", "only");
  const auto pending = pending_messages(perch, warnings);
  ASSERT_EQ(pending.size(), 1u);
  const auto first = claim_message(perch, pending[0]);
  ASSERT_TRUE(first.has_value());
  EXPECT_FALSE(claim_message(perch, pending[0]).has_value());
  EXPECT_TRUE(pending_messages(perch, warnings).empty());
  release_claim(perch, *first);
  EXPECT_EQ(pending_bodies(), std::vector<std::string>{"only"});
}

TEST_F(InboxTest, ClaimsOfEndedProcessesReturnInTheirPlace) {
  send("a", "one");
  send("a", "two");
  send("a", "three");
  const auto pending = pending_messages(perch, warnings);
  const auto mine = claim_message(perch, pending[2]);
  ASSERT_TRUE(mine.has_value());
  // A claim left by a poll that was killed before it could print.
  fs::rename(pending[0].path,
             perch.claimed / (pending[0].name + "." + std::to_string(testing::ended_process_id())));
  EXPECT_EQ(pending_bodies(), std::vector<std::string>{"two"});
  EXPECT_EQ(recover_abandoned(perch), 1);
  EXPECT_EQ(pending_bodies(), (std::vector<std::string>{"one", "two"}));
  EXPECT_TRUE(fs::exists(mine->path));  // this process still runs: its claim stays
}

TEST_F(InboxTest, TemporaryFilesOfEndedSendersAreRemoved) {
  const auto dead = perch.inbox / (".tmp-" + std::to_string(testing::ended_process_id()) + "-0-1");
  const auto live = perch.inbox / (".tmp-" + std::to_string(platform::current_pid()) + "-0-1");
  std::ofstream(dead) << "half";
  std::ofstream(live) << "writing";
  recover_abandoned(perch);
  EXPECT_FALSE(fs::exists(dead));
  EXPECT_TRUE(fs::exists(live));
}

TEST_F(InboxTest, FilesThatAreNotMessagesAreSetAside) {
  send("a", "good");
  std::ofstream(perch.inbox / "00000000000000000000.msg") << "garbage";
  std::ofstream(perch.inbox / "unrelated.txt") << "ignored";
  EXPECT_EQ(pending_bodies(), std::vector<std::string>{"good"});
  EXPECT_NE(warnings.str().find("is not a message"), std::string::npos);
  EXPECT_TRUE(fs::exists(perch.rejected / "00000000000000000000.msg"));
  EXPECT_TRUE(fs::exists(perch.inbox / "unrelated.txt"));
}

TEST_F(InboxTest, HandOutWaitsForAnOrdinaryMessage) {
  send("a", "later", true);
  EXPECT_FALSE(due_for_hand_out(pending_messages(perch, warnings)));
  EXPECT_FALSE(due_for_hand_out({}));
  send("a", "now");
  EXPECT_TRUE(due_for_hand_out(pending_messages(perch, warnings)));
}

TEST_F(InboxTest, LatestFromPrefersWaitingMessagesOverHandedOutOnes) {
  EXPECT_FALSE(latest_from(perch, id("a"), warnings).has_value());
  send("a", "old");
  const auto pending = pending_messages(perch, warnings);
  const auto claimed = claim_message(perch, pending[0]);
  finish_message(perch, *claimed, id("a"));
  EXPECT_FALSE(fs::exists(claimed->path));
  EXPECT_EQ(latest_from(perch, id("a"), warnings)->id, "old");
  send("a", "newer");
  send("b", "other");
  send("a", "newest");
  EXPECT_EQ(latest_from(perch, id("a"), warnings)->id, "newest");
  EXPECT_EQ(latest_from(perch, id("b"), warnings)->id, "other");
  EXPECT_FALSE(latest_from(perch, id("c"), warnings).has_value());
}

}  // namespace
}  // namespace corvel
