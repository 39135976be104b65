/*
 * Checks how a waiting message is claimed, given back, filed or recovered, by running the claim
 * functions on real directories and looking at the files left there. A claim moves a message from
 * inbox/ to claimed/ under a name that ends in its owner, and recovery puts it back once that
 * owner has ended. Tests take a list of pending messages first and then act on its entries, so a
 * later call may see an entry whose file has moved. A ClaimOwner's scope stands for the life of a
 * poll: leaving the block ends the owner.
 */
#include "claims.h"

#include <runner/test.h>

#include <fstream>
#include <sstream>

#include "base/utf8_path.h"
#include "files.h"
#include "platform/process.h"
#include "support/child_process.h"
#include "support/perch_fixture.h"
#include "support/text_checks.h"

namespace claims {
namespace {

using namespace corvel;
namespace fs = std::filesystem;
using testing::id;

struct Claims : testing::PerchFixture {
  // Lists owner files as well as claims, so an empty result shows that both are gone. The
  // directory must exist, or the iterator throws, and its order is unspecified, so compare longer
  // lists with care.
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
    // The owner follows the whole message name: 00000000000000000000.msg claimed by 42 becomes
    // 00000000000000000000.msg.42.
    const fs::path path = perch.claimed / (pending.at(0).name + "." + owner);
    // A rename does not create the target's directory, so claimed/ has to exist first.
    fs::create_directories(perch.claimed);
    fs::rename(pending.at(0).path, path);
    return path;
  }
};

using Names = std::vector<std::string>;

RUNNER_TEST_F(Claims, a_message_is_claimed_only_once_and_released_in_its_place) {
  send("a", "only");
  send("a", "later");
  const ClaimOwner owner(perch);
  // Both claims below use this one list, so the second works from an entry whose file has already
  // left the inbox, as a competing poll would.
  const auto pending = pending_messages(perch, warnings);
  const auto first = claim_message(perch, pending[0], owner);
  RUNNER_CHECK(first.has_value());
  RUNNER_EXPECT(!claim_message(perch, pending[0], owner).has_value());
  runner::expect_eq(pending_ids(), Names{"later"});
  release_claim(perch, *first);
  // The released message comes back ahead of "later", not behind it as a newly sent one would.
  runner::expect_eq(pending_ids(), Names{"only", "later"});
}

// The owner of a claim decides, not a process number that the system may have given to another
// process since.
RUNNER_TEST_F(Claims, only_claims_of_ended_owners_return) {
  const std::string own_pid = std::to_string(current_pid());
  struct Case {
    const char* what;
    std::string owner;
    bool returns;
  };
  // The first and last case share the running test's process number. With a token the missing
  // owner file decides and the claim returns; with a bare number the running process decides and
  // the claim stays.
  const Case cases[] = {
      {"an owner token whose file is gone, its number now in use", own_pid + "-00000000deadbeef",
       true},
      {"an old claim naming an ended process", std::to_string(testing::ended_process_id()), true},
      {"an old claim naming a running process", own_pid, false},
  };
  for (const auto& c : cases) {
    auto note = runner::note(c.what);
    send("a", c.what);
    const auto path = claim_as(c.owner);
    runner::expect_eq(recover_abandoned(perch), c.returns ? 1 : 0);
    runner::expect_eq(fs::exists(path), !c.returns);
    runner::expect_eq(pending_ids(), c.returns ? Names{c.what} : Names{});
    // Empties both directories so that no message or claim of one case is counted in the next.
    // Only inbox/ is made again here, since claim_as creates claimed/ itself.
    fs::remove_all(perch.inbox);
    fs::remove_all(perch.claimed);
    fs::create_directories(perch.inbox);
  }
}

RUNNER_TEST_F(Claims, a_live_owners_claim_stays_and_returns_once_the_owner_is_gone) {
  send("a", "one");
  send("a", "two");
  // Declared outside the block so that the claim outlives its owner without being released or
  // finished.
  std::optional<ClaimedMessage> claimed;
  std::string owner_file;
  {
    const ClaimOwner owner(perch);
    owner_file = owner.token() + ".owner";
    claimed = claim_message(perch, pending_messages(perch, warnings)[0], owner);
    RUNNER_CHECK(claimed.has_value());
    // The owner is alive in this very process, so recovery must leave its claim alone.
    runner::expect_eq(recover_abandoned(perch), 0);
    runner::expect_eq(pending_ids(), Names{"two"});
  }
  // The owner ended while holding a claim: its file stays, and its lock is free now.
  RUNNER_EXPECT(fs::exists(perch.claimed / owner_file));
  runner::expect_eq(recover_abandoned(perch), 1);
  runner::expect_eq(pending_ids(), Names{"one", "two"});
  // Recovery has removed the ended owner's file too, not just moved the claim back.
  runner::expect_eq(claimed_names(), Names{});
}

// A crash of an earlier version could leave a message both in the inbox and in claimed/: the
// return replaces the copy instead of keeping two.
RUNNER_TEST_F(Claims, a_return_leaves_one_copy_where_two_were_left_behind) {
  send("a", "twice");
  const auto pending = pending_messages(perch, warnings);
  fs::create_directories(perch.claimed);
  // Copying instead of renaming leaves the message in both places; the ended process number makes
  // the claimed copy abandoned.
  fs::copy_file(pending[0].path, perch.claimed / (pending[0].name + "." +
                                                  std::to_string(testing::ended_process_id())));
  runner::expect_eq(recover_abandoned(perch), 1);
  runner::expect_eq(pending_ids(), Names{"twice"});
  runner::expect_eq(claimed_names(), Names{});
}

// Messages go out strictly in order of arrival, whichever poll hands them out.
RUNNER_TEST_F(Claims, a_message_waits_for_every_earlier_one) {
  send("a", "first");
  send("a", "second");
  const ClaimOwner mine(perch);
  const auto pending = pending_messages(perch, warnings);
  runner::expect_eq(turn_of(perch, pending[0], mine), Turn::this_message);
  runner::expect_eq(turn_of(perch, pending[1], mine), Turn::earlier_waiting);
  {
    // A second owner in the same process still counts as somebody else, so owners are told apart
    // by more than the process number.
    const ClaimOwner other(perch);
    const auto claimed = claim_message(perch, pending[0], other);
    RUNNER_CHECK(claimed.has_value());
    // The first message has left the inbox but still blocks the second, because its owner may yet
    // release it, as happens next.
    runner::expect_eq(turn_of(perch, pending[1], mine), Turn::earlier_claimed);
    release_claim(perch, *claimed);
  }
  const auto claimed = claim_message(perch, pending[0], mine);
  RUNNER_CHECK(claimed.has_value());
  runner::expect_eq(turn_of(perch, pending[1], mine), Turn::this_message, "our own claim");
  release_claim(perch, *claimed);
  // A file with an earlier message's name that is no message holds nothing up.
  fs::rename(pending[0].path, perch.inbox / "00000000000000000000.msg");
  std::ofstream(perch.inbox / "00000000000000000000.msg", std::ios::trunc) << "garbage";
  runner::expect_eq(turn_of(perch, pending[1], mine), Turn::this_message);
}

RUNNER_TEST_F(Claims, a_handed_out_message_never_comes_back_even_when_it_cannot_be_kept) {
  send("a", "printed");
  // Puts a directory that is not empty at received/a, which makes keeping the message fail, as the
  // warning checked below shows.
  fs::create_directories(perch.received / "a" / "in the way");
  {
    const ClaimOwner owner(perch);
    const auto claimed = claim_message(perch, pending_messages(perch, warnings)[0], owner);
    RUNNER_CHECK(claimed.has_value());
    finish_message(perch, *claimed, id("a"), warnings);
  }
  testing::expect_contains(warnings.str(), "cannot keep the message from a");
  // The owner is gone by now, so a claim left behind by finish_message would be recovered here and
  // the message handed out twice.
  runner::expect_eq(recover_abandoned(perch), 0);
  runner::expect_eq(pending_ids(), Names{});
  runner::expect_eq(claimed_names(), Names{});
}

RUNNER_TEST_F(Claims, latest_from_prefers_waiting_messages_over_handed_out_ones) {
  RUNNER_EXPECT(!latest_from(perch, id("a"), warnings).has_value());
  send("a", "old");
  {
    const ClaimOwner owner(perch);
    const auto claimed = claim_message(perch, pending_messages(perch, warnings)[0], owner);
    RUNNER_CHECK(claimed.has_value());
    finish_message(perch, *claimed, id("a"), warnings);
    RUNNER_EXPECT(!fs::exists(claimed->path));
  }
  // The inbox is empty at this point, so the answer comes from what finish_message kept.
  runner::expect_eq(latest_from(perch, id("a"), warnings)->id, "old");
  send("a", "newer");
  send("b", "other");
  send("a", "newest");
  // Among several waiting messages of one sender the last sent wins, and the message from b sent
  // in between does not count.
  runner::expect_eq(latest_from(perch, id("a"), warnings)->id, "newest");
  runner::expect_eq(latest_from(perch, id("b"), warnings)->id, "other");
  RUNNER_EXPECT(!latest_from(perch, id("c"), warnings).has_value());
}

RUNNER_TEST_F(Claims, files_left_by_ended_writers_and_polls_are_removed) {
  const std::string dead = std::to_string(testing::ended_process_id());
  const std::string alive = std::to_string(current_pid());
  const fs::path leftovers[] = {
      perch.inbox / (".tmp-" + dead + "-0-1"),
      perch.dir / (".tmp-" + dead + "-3-9"),
      perch.listeners / (".tmp-" + dead + "-1-2"),
      perch.claimed / (".tmp-" + dead + "-ab"),
      perch.claimed / (dead + "-00000000deadbeef.owner"),
  };
  // An ofstream neither creates directories nor throws by default. Without these two calls the
  // leftovers would never be written and the checks for their absence would pass for nothing.
  fs::create_directories(perch.listeners);
  fs::create_directories(perch.claimed);
  for (const auto& path : leftovers) std::ofstream(path) << "half";
  const fs::path writing = perch.inbox / (".tmp-" + alive + "-0-1");
  const fs::path forgotten = perch.dir / (".tmp-" + alive + "-5-5");  // the number was reused
  std::ofstream(writing) << "writing";
  std::ofstream(forgotten) << "old";
  // Two hours of age make this file count as abandoned although its process number is in use; the
  // fresh file with the same number must stay.
  fs::last_write_time(forgotten, fs::file_time_type::clock::now() - std::chrono::hours(2));
  // Kept alive during recovery so that claimed/ holds a live owner's file beside the dead one's.
  const ClaimOwner owner(perch);
  recover_abandoned(perch);
  for (const auto& path : leftovers) {
    auto note = runner::note(base::utf8_from_path(path));
    RUNNER_EXPECT(!fs::exists(path));
  }
  RUNNER_EXPECT(!fs::exists(forgotten));
  RUNNER_EXPECT(fs::exists(writing));
  RUNNER_EXPECT(fs::exists(perch.claimed / (owner.token() + ".owner")));
}

}  // namespace
}  // namespace claims
