#include "inbox.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <system_error>

#include "files.h"
#include "platform/process.h"
#include "support/child_process.h"
#include "support/perch_fixture.h"

namespace corvel {
namespace {

namespace fs = std::filesystem;

using testing::id;

using InboxTest = testing::PerchFixture;

TEST_F(InboxTest, KeepsTheOrderOfArrival) {
  for (const char* body :
       {"one", "two", "three", "four", "five", "six", "seven", "eight", "nine", "ten", "eleven"}) {
    send("a", body);
  }
  EXPECT_EQ(pending_ids(), (std::vector<std::string>{"one", "two", "three", "four", "five", "six",
                                                     "seven", "eight", "nine", "ten", "eleven"}));
}

TEST_F(InboxTest, NumbersContinueAfterTheFilesWhenTheCounterIsLost) {
  send("a", "first");
  send("a", "second");
  fs::remove(perch.lock);
  send("a", "third");
  std::ofstream(perch.lock, std::ios::trunc) << "1";  // a counter that fell behind
  send("a", "fourth");
  EXPECT_EQ(pending_ids(), (std::vector<std::string>{"first", "second", "third", "fourth"}));
}

// A damaged counter never puts a new message before older ones, and numbers never wrap around.
TEST_F(InboxTest, ADamagedCounterGivesWayToTheFiles) {
  struct Case {
    const char* counter;
    std::uint64_t waiting;   // number of a message already waiting (0: none)
    std::uint64_t expected;  // number the next message gets
  };
  const Case cases[] = {
      {"7", 0, 7},                        // intact
      {"2", 5, 6},                        // fell behind the inbox
      {"", 3, 4},                         // emptied
      {"not a number", 0, 1},             // overwritten
      {"18446744073709551615", 0, 1},     // at the end of its type
      {"18446744073709551615", 9, 10},    // the same, with a message waiting
      {"99999999999999999999999", 2, 3},  // beyond any number
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.counter);
    fs::remove_all(perch.inbox);
    fs::create_directories(perch.inbox);
    if (c.waiting > 0) {
      char name[32];
      std::snprintf(name, sizeof name, "%020llu.msg", static_cast<unsigned long long>(c.waiting));
      MessageHeader header;
      header.from = "a";
      std::ofstream(perch.inbox / name, std::ios::binary) << encode_message(header, "old");
    }
    std::ofstream(perch.lock, std::ios::trunc) << c.counter;
    send("a", "new");
    const auto pending = pending_messages(perch, warnings);
    ASSERT_FALSE(pending.empty());
    char expected[32];
    std::snprintf(expected, sizeof expected, "%020llu.msg",
                  static_cast<unsigned long long>(c.expected));
    EXPECT_EQ(pending.back().name, expected);
    EXPECT_EQ(pending.back().header.id, "new");
  }
}

TEST_F(InboxTest, AnInboxAtTheEndOfTheNumbersRefusesInsteadOfWrapping) {
  std::ofstream(perch.inbox / "18446744073709551615.msg") << "planted";
  MessageHeader header;
  header.from = "a";
  EXPECT_THROW(commit_message(store, bird, header, "x"), std::system_error);
  EXPECT_EQ(pending_messages(perch, warnings).size(), 0u);  // the planted file is no message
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

TEST_F(InboxTest, FilesThatAreNotMessagesAreSetAsideOnlyWhenAsked) {
  send("a", "good");
  std::ofstream(perch.inbox / "00000000000000000000.msg") << "garbage";
  std::ofstream(perch.inbox / "unrelated.txt") << "ignored";
  EXPECT_EQ(pending_ids(), std::vector<std::string>{"good"});
  EXPECT_TRUE(fs::exists(perch.inbox / "00000000000000000000.msg"));  // looking changes nothing
  EXPECT_EQ(warnings.str(), "");
  EXPECT_EQ(pending_messages(perch, warnings, Unreadable::set_aside).size(), 1u);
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

}  // namespace
}  // namespace corvel
