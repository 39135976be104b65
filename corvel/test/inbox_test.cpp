/*
 * Exercises how messages are numbered, stored and read back from a perch's inbox folder. Sending
 * takes the next number from a counter in the lock file, checked against the files already
 * waiting, and the number becomes the file name that fixes the order. Reading lists the messages
 * in that order, leaves files that are not messages alone unless asked to set them aside, and
 * tells whether a hand-out is due.
 */
#include "inbox.h"

#include <runner/show_value.h>
#include <runner/test.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <system_error>

#include "files.h"
#include "platform/process.h"
#include "support/child_process.h"
#include "support/perch_fixture.h"
#include "support/text_checks.h"

namespace inbox {
namespace {

using namespace corvel;
namespace fs = std::filesystem;
using testing::id;
using testing::PerchFixture;
using Names = std::vector<std::string>;

RUNNER_TEST_F(PerchFixture, keeps_the_order_of_arrival) {
  // Goes past nine on purpose: compared as text without padding, "10" would sort before "9".
  for (const char* body :
       {"one", "two", "three", "four", "five", "six", "seven", "eight", "nine", "ten", "eleven"}) {
    send("a", body);
  }
  runner::expect_eq(pending_ids(), Names{"one", "two", "three", "four", "five", "six", "seven",
                                         "eight", "nine", "ten", "eleven"});
}

RUNNER_TEST_F(PerchFixture, numbers_continue_after_the_files_when_the_counter_is_lost) {
  send("a", "first");
  send("a", "second");
  // The counter lives in the lock file, so removing it forces the next number to come from the
  // files in the inbox.
  fs::remove(perch.lock);
  send("a", "third");
  std::ofstream(perch.lock, std::ios::trunc) << "1";  // a counter that fell behind
  send("a", "fourth");
  runner::expect_eq(pending_ids(), Names{"first", "second", "third", "fourth"});
}

// A damaged counter never puts a new message before older ones, and numbers never wrap around.
RUNNER_TEST_F(PerchFixture, a_damaged_counter_gives_way_to_the_files) {
  struct Case {
    const char* counter;
    std::uint64_t waiting;   // number of a message already waiting (0: none)
    std::uint64_t expected;  // number the next message gets
  };
  // The next number is the larger of the counter and the highest waiting number plus one: "2" with
  // 5 waiting gives max(2, 6) = 6. A counter that cannot be read, or that stands at the largest
  // 64-bit value, is ignored, so "" with 3 waiting gives 4.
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
    auto note = runner::note("counter ", runner::show_value(c.counter), ", waiting ", c.waiting);
    // Clears the message sent by the previous case, which would otherwise raise the highest number
    // in the inbox.
    fs::remove_all(perch.inbox);
    fs::create_directories(perch.inbox);
    if (c.waiting > 0) {
      char name[32];
      // Twenty digits hold the largest 64-bit number, so with zero padding the order of the names
      // equals the order of the numbers.
      std::snprintf(name, sizeof name, "%020llu.msg", static_cast<unsigned long long>(c.waiting));
      MessageHeader header;
      header.from = "a";
      std::ofstream(perch.inbox / name, std::ios::binary) << encode_message(header, "old");
    }
    std::ofstream(perch.lock, std::ios::trunc) << c.counter;
    send("a", "new");
    const auto pending = pending_messages(perch, warnings);
    RUNNER_CHECK(!pending.empty());
    char expected[32];
    std::snprintf(expected, sizeof expected, "%020llu.msg",
                  static_cast<unsigned long long>(c.expected));
    // The new message must be the last one: this checks its number and also that it sorts after
    // the one already waiting.
    runner::expect_eq(pending.back().name, expected);
    runner::expect_eq(pending.back().header.id, "new");
  }
}

RUNNER_TEST_F(PerchFixture, an_inbox_at_the_end_of_the_numbers_refuses_instead_of_wrapping) {
  // This name carries the largest 64-bit number, so adding one would wrap to 0 and put the new
  // message first. The file counts for numbering even though its content is no message.
  std::ofstream(perch.inbox / "18446744073709551615.msg") << "planted";
  MessageHeader header;
  header.from = "a";
  runner::check_throws<std::system_error>(
      [&] { static_cast<void>(commit_message(store, bird, header, "x")); });
  runner::expect_eq(pending_messages(perch, warnings).size(),
                    0u);  // the planted file is no message
}

RUNNER_TEST_F(PerchFixture, no_perch_leaves_no_file_behind) {
  // Stopping leaves the inbox folder in place, so the test can check that the refused message left
  // nothing in it.
  store.stop(bird);
  MessageHeader header;
  header.from = "a";
  runner::expect_eq(commit_message(store, bird, header, "x"), CommitOutcome::no_perch);
  RUNNER_EXPECT(fs::is_empty(perch.inbox));
  // A name that was never set up must not gain a folder just because someone wrote to it.
  runner::expect_eq(commit_message(store, id("never"), header, "x"), CommitOutcome::no_perch);
  RUNNER_EXPECT(!fs::exists(store.data_dir() / "never"));
}

RUNNER_TEST_F(PerchFixture, files_that_are_not_messages_are_set_aside_only_when_asked) {
  send("a", "good");
  std::ofstream(perch.inbox / "00000000000000000000.msg") << "garbage";
  std::ofstream(perch.inbox / "unrelated.txt") << "ignored";
  runner::expect_eq(pending_ids(), Names{"good"});
  RUNNER_EXPECT(fs::exists(perch.inbox / "00000000000000000000.msg"));  // looking changes nothing
  runner::expect_eq(warnings.str(), "");
  // With set_aside the same call moves the bad .msg file to the rejected folder and warns about
  // it. The .txt file stays, as its name is not that of a message.
  runner::expect_eq(pending_messages(perch, warnings, Unreadable::set_aside).size(), 1u);
  testing::expect_contains(warnings.str(), "is not a message");
  RUNNER_EXPECT(fs::exists(perch.rejected / "00000000000000000000.msg"));
  RUNNER_EXPECT(fs::exists(perch.inbox / "unrelated.txt"));
}

RUNNER_TEST_F(PerchFixture, hand_out_waits_for_an_ordinary_message) {
  send("a", "later", true);
  RUNNER_EXPECT(!due_for_hand_out(pending_messages(perch, warnings)));
  // An empty inbox is not due either, so the answer depends on finding at least one message that
  // is not deferred.
  RUNNER_EXPECT(!due_for_hand_out({}));
  send("a", "now");
  RUNNER_EXPECT(due_for_hand_out(pending_messages(perch, warnings)));
}

}  // namespace
}  // namespace inbox
