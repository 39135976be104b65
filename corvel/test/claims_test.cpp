#include "claims.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "base/utf8_path.h"
#include "files.h"
#include "platform/process.h"
#include "support/child_process.h"
#include "support/perch_fixture.h"

namespace corvel {
namespace {

namespace fs = std::filesystem;

using testing::id;

class ClaimsTest : public testing::PerchFixture {
 protected:
  std::vector<std::string> claimed_names() {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(perch.claimed)) {
      names.push_back(base::utf8_from_path(entry.path().filename()));
    }
    return names;
  }

  // Moves the oldest waiting message into claimed/ under the given owner, as a poll would.
  fs::path claim_as(const std::string& owner) {
    const auto pending = pending_messages(perch, warnings);
    const fs::path path = perch.claimed / (pending.at(0).name + "." + owner);
    fs::create_directories(perch.claimed);
    fs::rename(pending.at(0).path, path);
    return path;
  }
};

TEST_F(ClaimsTest, AMessageIsClaimedOnlyOnceAndReleasedInItsPlace) {
  send("a", "only");
  send("a", "later");
  const ClaimOwner owner(perch);
  const auto pending = pending_messages(perch, warnings);
  const auto first = claim_message(perch, pending[0], owner);
  ASSERT_TRUE(first.has_value());
  EXPECT_FALSE(claim_message(perch, pending[0], owner).has_value());
  EXPECT_EQ(pending_ids(), std::vector<std::string>{"later"});
  release_claim(perch, *first);
  EXPECT_EQ(pending_ids(), (std::vector<std::string>{"only", "later"}));
}

// The owner of a claim decides, not a process number that the system may have given to another
// process since.
TEST_F(ClaimsTest, OnlyClaimsOfEndedOwnersReturn) {
  const std::string own_pid = std::to_string(current_pid());
  struct Case {
    const char* what;
    std::string owner;
    bool returns;
  };
  const Case cases[] = {
      {"an owner token whose file is gone, its number now in use", own_pid + "-00000000deadbeef",
       true},
      {"an old claim naming an ended process", std::to_string(testing::ended_process_id()), true},
      {"an old claim naming a running process", own_pid, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    send("a", c.what);
    const auto path = claim_as(c.owner);
    EXPECT_EQ(recover_abandoned(perch), c.returns ? 1 : 0);
    EXPECT_EQ(fs::exists(path), !c.returns);
    EXPECT_EQ(pending_ids(),
              c.returns ? std::vector<std::string>{c.what} : std::vector<std::string>{});
    fs::remove_all(perch.inbox);
    fs::remove_all(perch.claimed);
    fs::create_directories(perch.inbox);
  }
}

TEST_F(ClaimsTest, ALiveOwnersClaimStaysAndReturnsOnceTheOwnerIsGone) {
  send("a", "one");
  send("a", "two");
  std::optional<ClaimedMessage> claimed;
  std::string owner_file;
  {
    const ClaimOwner owner(perch);
    owner_file = owner.token() + ".owner";
    claimed = claim_message(perch, pending_messages(perch, warnings)[0], owner);
    ASSERT_TRUE(claimed.has_value());
    EXPECT_EQ(recover_abandoned(perch), 0);
    EXPECT_EQ(pending_ids(), std::vector<std::string>{"two"});
  }
  // The owner ended while holding a claim: its file stays, and its lock is free now.
  EXPECT_TRUE(fs::exists(perch.claimed / owner_file));
  EXPECT_EQ(recover_abandoned(perch), 1);
  EXPECT_EQ(pending_ids(), (std::vector<std::string>{"one", "two"}));
  EXPECT_TRUE(claimed_names().empty());
}

// A crash of an earlier version could leave a message both in the inbox and in claimed/: the
// return replaces the copy instead of keeping two.
TEST_F(ClaimsTest, AReturnLeavesOneCopyWhereTwoWereLeftBehind) {
  send("a", "twice");
  const auto pending = pending_messages(perch, warnings);
  fs::create_directories(perch.claimed);
  fs::copy_file(pending[0].path, perch.claimed / (pending[0].name + "." +
                                                  std::to_string(testing::ended_process_id())));
  EXPECT_EQ(recover_abandoned(perch), 1);
  EXPECT_EQ(pending_ids(), std::vector<std::string>{"twice"});
  EXPECT_TRUE(claimed_names().empty());
}

// Messages go out strictly in order of arrival, whichever poll hands them out.
TEST_F(ClaimsTest, AMessageWaitsForEveryEarlierOne) {
  send("a", "first");
  send("a", "second");
  const ClaimOwner mine(perch);
  const auto pending = pending_messages(perch, warnings);
  EXPECT_EQ(turn_of(perch, pending[0], mine), Turn::this_message);
  EXPECT_EQ(turn_of(perch, pending[1], mine), Turn::earlier_waiting);
  {
    const ClaimOwner other(perch);
    const auto claimed = claim_message(perch, pending[0], other);
    EXPECT_EQ(turn_of(perch, pending[1], mine), Turn::earlier_claimed);
    release_claim(perch, *claimed);
  }
  const auto claimed = claim_message(perch, pending[0], mine);
  EXPECT_EQ(turn_of(perch, pending[1], mine), Turn::this_message);  // our own claim
  release_claim(perch, *claimed);
  // A file with an earlier message's name that is no message holds nothing up.
  fs::rename(pending[0].path, perch.inbox / "00000000000000000000.msg");
  std::ofstream(perch.inbox / "00000000000000000000.msg", std::ios::trunc) << "garbage";
  EXPECT_EQ(turn_of(perch, pending[1], mine), Turn::this_message);
}

TEST_F(ClaimsTest, AHandedOutMessageNeverComesBackEvenWhenItCannotBeKept) {
  send("a", "printed");
  fs::create_directories(perch.received / "a" / "in the way");
  {
    const ClaimOwner owner(perch);
    const auto claimed = claim_message(perch, pending_messages(perch, warnings)[0], owner);
    ASSERT_TRUE(claimed.has_value());
    finish_message(perch, *claimed, id("a"), warnings);
  }
  EXPECT_NE(warnings.str().find("cannot keep the message from a"), std::string::npos);
  EXPECT_EQ(recover_abandoned(perch), 0);
  EXPECT_TRUE(pending_ids().empty());
  EXPECT_TRUE(claimed_names().empty());
}

TEST_F(ClaimsTest, LatestFromPrefersWaitingMessagesOverHandedOutOnes) {
  EXPECT_FALSE(latest_from(perch, id("a"), warnings).has_value());
  send("a", "old");
  {
    const ClaimOwner owner(perch);
    const auto claimed = claim_message(perch, pending_messages(perch, warnings)[0], owner);
    finish_message(perch, *claimed, id("a"), warnings);
    EXPECT_FALSE(fs::exists(claimed->path));
  }
  EXPECT_EQ(latest_from(perch, id("a"), warnings)->id, "old");
  send("a", "newer");
  send("b", "other");
  send("a", "newest");
  EXPECT_EQ(latest_from(perch, id("a"), warnings)->id, "newest");
  EXPECT_EQ(latest_from(perch, id("b"), warnings)->id, "other");
  EXPECT_FALSE(latest_from(perch, id("c"), warnings).has_value());
}

TEST_F(ClaimsTest, FilesLeftByEndedWritersAndPollsAreRemoved) {
  const std::string dead = std::to_string(testing::ended_process_id());
  const std::string alive = std::to_string(current_pid());
  const fs::path leftovers[] = {
      perch.inbox / (".tmp-" + dead + "-0-1"),
      perch.dir / (".tmp-" + dead + "-3-9"),
      perch.listeners / (".tmp-" + dead + "-1-2"),
      perch.claimed / (".tmp-" + dead + "-ab"),
      perch.claimed / (dead + "-00000000deadbeef.owner"),
  };
  fs::create_directories(perch.listeners);
  fs::create_directories(perch.claimed);
  for (const auto& path : leftovers) std::ofstream(path) << "half";
  const fs::path writing = perch.inbox / (".tmp-" + alive + "-0-1");
  const fs::path forgotten = perch.dir / (".tmp-" + alive + "-5-5");  // the number was reused
  std::ofstream(writing) << "writing";
  std::ofstream(forgotten) << "old";
  fs::last_write_time(forgotten, fs::file_time_type::clock::now() - std::chrono::hours(2));
  const ClaimOwner owner(perch);
  recover_abandoned(perch);
  for (const auto& path : leftovers) EXPECT_FALSE(fs::exists(path)) << path;
  EXPECT_FALSE(fs::exists(forgotten));
  EXPECT_TRUE(fs::exists(writing));
  EXPECT_TRUE(fs::exists(perch.claimed / (owner.token() + ".owner")));
}

}  // namespace
}  // namespace corvel
