// The built executable: a waiting poll is woken by senders, ends when its perch is stopped or
// removed, and hands every message out exactly once.
#include <runner/runner.h>
#include <runner/test.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <thread>

#include "base/temp_dir.h"
#include "base/utf8_path.h"
#include "support/child_process.h"
#include "support/text_checks.h"

namespace poll_process {
namespace {

using namespace corvel;
namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::BackgroundCorvel;
using testing::GUARD_TIMEOUT;
using testing::run_corvel;

// Messages that a poll is handing out right now (claimed/ also holds the polls' owner files).
std::size_t claims_in(const fs::path& perch) {
  // A claimed/ folder that does not exist yet sets error, which skips the loop and gives 0. A
  // failing increment ends the count instead of throwing.
  std::size_t count = 0;
  std::error_code error;
  for (fs::directory_iterator it(perch / "claimed", error), end; !error && it != end;
       it.increment(error)) {
    // A claim keeps the message's file name and adds its owner after a dot, so the closing dot
    // leaves out a name that merely ends in ".msg".
    count += base::utf8_from_path(it->path().filename()).find(".msg.") != std::string::npos ? 1 : 0;
  }
  return count;
}

// A home of its own, where corvel runs as child processes, some of them in the background.
struct Home {
  testing::ChildResult corvel(const std::vector<std::string>& args, const std::string& input = "") {
    return run_corvel(args, env, input);
  }

  // A poll that has registered its wake-up port, so that a send now must wake it.
  std::unique_ptr<BackgroundCorvel> waiting_poll(const std::string& id,
                                                 std::vector<std::string> flags = {}) {
    std::vector<std::string> args{"poll", id};
    args.insert(args.end(), flags.begin(), flags.end());
    // Counted before the child starts, so that with one poll already waiting the loop looks for a
    // change from 1 and is not content with the first poll's file.
    const auto before = listener_count(id);
    auto poll = std::make_unique<BackgroundCorvel>(args, env);
    const auto deadline = std::chrono::steady_clock::now() + GUARD_TIMEOUT;
    while (listener_count(id) == before && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(10ms);
    }
    return poll;
  }

  // Counts the perch's poll- files. A listeners folder that is not there yet counts as 0, so
  // waiting_poll can start from it for a first poll.
  std::size_t listener_count(const std::string& id) const {
    std::error_code error;
    std::size_t count = 0;
    for (fs::directory_iterator it(home.path() / ".kry/corvelery" / id / "listeners", error), end;
         !error && it != end; it.increment(error)) {
      count += base::utf8_from_path(it->path().filename()).starts_with("poll-") ? 1 : 0;
    }
    return count;
  }

  base::TempDir home;
  testing::EnvChanges env = testing::child_env(home.path());
};

RUNNER_TEST_F(Home, a_send_wakes_a_waiting_poll) {
  corvel({"setup", "p2ptest"});
  // Waiting for registration makes the send meet a poll already asleep. Otherwise the poll could
  // start late and simply find the message in the inbox, and no wake-up would be tested.
  auto poll = waiting_poll("p2ptest", {"--once"});
  const auto sent = corvel({"deliver", "p2ptest", "sender"}, "hello via tcp\n");
  runner::expect_eq(sent.exit_code, 0);
  testing::expect_contains(sent.err, "SENT:p2ptest");
  const auto result = poll->finish(GUARD_TIMEOUT);
  runner::expect_eq(result.exit_code, 0);
  runner::expect_eq(result.out, "__REPLY_TO__:sender\nhello via tcp\n");
}

RUNNER_TEST_F(Home, deferred_messages_wait_for_the_next_ordinary_one) {
  // This poll sets the perch up itself, so its READY line is awaited before sending, in place of a
  // listener file.
  auto poll = std::make_unique<BackgroundCorvel>(
      std::vector<std::string>{"poll", "parent", "--setup", "--once"}, env);
  RUNNER_CHECK(poll->wait_for_stderr("READY:parent", GUARD_TIMEOUT));
  // With --once the poll ends after its first handout: had the deferred message woken it, the
  // output would hold DEFERRED_NOTICE alone and the last check would fail.
  runner::expect_eq(
      corvel({"send", "parent", "notifier", "--deferred"}, "DEFERRED_NOTICE\n").exit_code, 0);
  runner::expect_eq(corvel({"send", "parent", "notifier"}, "REAL_MESSAGE\n").exit_code, 0);
  const auto result = poll->finish(GUARD_TIMEOUT);
  runner::expect_eq(result.exit_code, 0);
  runner::expect_eq(
      result.out, "__REPLY_TO__:notifier\nDEFERRED_NOTICE\n__REPLY_TO__:notifier\nREAL_MESSAGE\n");
}

RUNNER_TEST_F(Home, stopping_the_perch_ends_its_poll_and_keeps_messages) {
  corvel({"setup", "bird"});
  auto poll = waiting_poll("bird");
  // Deferred, so that it does not wake the poll, which must end with empty output and leave the
  // message for the poll after the next setup.
  corvel({"send", "bird", "x", "--deferred"}, "unread\n");
  const auto stop = corvel({"stop", "bird"});
  testing::expect_contains(stop.err, "STOPPED:bird");
  const auto result = poll->finish(GUARD_TIMEOUT);
  runner::expect_eq(result.exit_code, 0);
  runner::expect_eq(result.out, "");
  testing::expect_contains(result.err, "STOPPED:bird");
  corvel({"setup", "bird"});
  runner::expect_eq(corvel({"send", "bird", "y"}, "new\n").exit_code, 0);
  runner::expect_eq(corvel({"poll", "bird", "--once"}).out,
                    "__REPLY_TO__:x\nunread\n__REPLY_TO__:y\nnew\n");
}

// Removes everything below dir that can go, going on past what cannot. Windows refuses to
// remove a folder while another process has it or a file in it open (a poll looking at its
// inbox), and the standard library's removal gives up at the first refusal, which can come
// before the files whose loss the poll watches for.
void remove_what_can_go(const fs::path& dir) {
  std::error_code error;
  std::vector<fs::path> entries;
  for (fs::directory_iterator it(dir, error), end; !error && it != end; it.increment(error)) {
    entries.push_back(it->path());
  }
  for (const auto& entry : entries) {
    // symlink_status looks at the entry itself, so a link to a folder is removed as a link and its
    // target is not emptied. Errors are ignored; whatever stays is left to the caller.
    if (fs::is_directory(fs::symlink_status(entry, error))) remove_what_can_go(entry);
    fs::remove(entry, error);
  }
  fs::remove(dir, error);
}

RUNNER_TEST_F(Home, a_poll_whose_home_disappears_ends_by_itself) {
  corvel({"setup", "bird"});
  auto poll = waiting_poll("bird");
  // What can go goes, the poll notices and ends, and then the rest goes.
  remove_what_can_go(home.path() / ".kry");
  std::error_code error;
  // finish comes before the second removal because a running poll may hold files open, and
  // remove_all's error would then count as a failure.
  const auto result = poll->finish(GUARD_TIMEOUT);
  fs::remove_all(home.path() / ".kry", error);
  if (error) runner::add_failure("the home is still there: " + error.message());
  runner::expect_ne(result.exit_code, -1, "the poll had to be killed");
}

RUNNER_TEST_F(Home, a_termination_request_ends_the_poll_cleanly) {
  corvel({"setup", "bird"});
  auto poll = waiting_poll("bird");
  if (!poll->request_termination()) {
    runner::skip(
        "this platform cannot ask a process without a console to end (Windows has console "
        "control events only, and Wine delivers none to a piped child)");
  }
  const auto result = poll->finish(GUARD_TIMEOUT);
  runner::expect_eq(result.exit_code, 0);
  runner::expect_eq(listener_count("bird"), 0u);
}

RUNNER_TEST_F(Home, a_killed_polls_claim_is_handed_out_by_the_next_poll) {
  corvel({"setup", "bird"});
  corvel({"send", "bird", "x"}, "survivor\n");
  const fs::path perch = home.path() / ".kry/corvelery/bird";
  fs::create_directories(perch / "claimed");
  for (const auto& entry : fs::directory_iterator(perch / "inbox")) {
    // Builds by hand what a killed poll leaves: N.msg moves from inbox/ to claimed/ as N.msg.PID,
    // with the ID of a process that has ended. The next poll must hand it out all the same.
    fs::rename(entry.path(), perch / "claimed" /
                                 (base::utf8_from_path(entry.path().filename()) + "." +
                                  std::to_string(testing::ended_process_id())));
  }
  runner::expect_eq(corvel({"poll", "bird", "--once"}).out, "__REPLY_TO__:x\nsurvivor\n");
}

// Splits poll output into (sender, body) pairs; bodies are single lines here.
std::vector<std::pair<std::string, std::string>> deliveries(const std::string& out) {
  std::vector<std::pair<std::string, std::string>> result;
  std::size_t pos = 0;
  const std::string marker = "__REPLY_TO__:";
  // The marker has 13 characters. With s1 as sender and s1-0 as body, line_end is 15 and body_end
  // 20, giving substr(13, 2) and substr(16, 4), and pos moves on to 21.
  while (pos < out.size()) {
    const std::size_t line_end = out.find('\n', pos);
    const std::size_t body_end = out.find('\n', line_end + 1);
    // Must come before the substr calls: without a first line end, line_end + 1 wraps to 0 and
    // body_end means nothing. A cut-off last delivery is dropped and later shows up as a lost
    // message.
    if (line_end == std::string::npos || body_end == std::string::npos) break;
    result.emplace_back(out.substr(pos + marker.size(), line_end - pos - marker.size()),
                        out.substr(line_end + 1, body_end - line_end - 1));
    pos = body_end + 1;
  }
  return result;
}

std::size_t count_lines(const std::string& text) {
  return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

// Several senders at once, each sending its messages one after the other.
void run_senders(const testing::EnvChanges& env, int senders, int messages) {
  std::vector<std::thread> threads;
  for (int s = 0; s < senders; ++s) {
    threads.emplace_back(runner::in_this_capture([&env, s, messages] {
      const std::string from = std::string("s").append(std::to_string(s));
      for (int m = 0; m < messages; ++m) {
        std::string body = from;
        body.append("-").append(std::to_string(m)).append("\n");
        // run_corvel returns once the child has ended, so a sender's message m is sent before m +
        // 1 starts.
        run_corvel({"send", "bird", from}, env, body);
      }
    }));
  }
  for (auto& thread : threads) thread.join();
}

// Takes one output per poll. Order is checked within each output, completeness over all outputs
// together, since polls that share a perch may split a sender's messages between them.
void expect_each_once_in_order(const std::vector<std::string>& outputs, int senders, int messages) {
  std::map<std::string, std::vector<int>> seen;
  for (const auto& out : outputs) {
    std::map<std::string, int> last;
    for (const auto& [from, body] : deliveries(out)) {
      const int number = std::stoi(body.substr(body.find('-') + 1));
      runner::expect_eq(body.substr(0, body.find('-')), from);
      if (last.count(from) != 0) runner::expect_lt(last[from], number, "out of order from " + from);
      last[from] = number;
      seen[from].push_back(number);
    }
  }
  // A sender whose messages were all lost has no entry in seen, so the loop below would pass over
  // it.
  runner::check_eq(seen.size(), senders, "senders heard from");
  for (auto& [from, numbers] : seen) {
    // Sorting merges the shares of several polls. For 3 messages, 0, 2, 1 becomes 0, 1, 2 and
    // passes; a lost 1 leaves 0, 2 and a repeat gives 0, 1, 1, 2, which both differ.
    std::sort(numbers.begin(), numbers.end());
    std::vector<int> expected(static_cast<std::size_t>(messages));
    for (int m = 0; m < messages; ++m) expected[static_cast<std::size_t>(m)] = m;
    runner::expect_eq(numbers, expected, "lost or repeated messages from " + from);
  }
}

RUNNER_TEST_F(Home, concurrent_senders_reach_one_poll_exactly_once_in_order) {
  constexpr int SENDERS = 4;
  constexpr int MESSAGES_PER_SENDER = 15;
  corvel({"setup", "bird"});
  auto poll = waiting_poll("bird");
  run_senders(env, SENDERS, MESSAGES_PER_SENDER);
  // 4 senders with 15 messages make 60 deliveries of two lines each, so 120 lines. Stopping sooner
  // could leave messages in the inbox and look like a loss.
  poll->read_until([](const std::string& out) { return count_lines(out) >= 2 * 60; },
                   GUARD_TIMEOUT);
  corvel({"stop", "bird"});
  const auto result = poll->finish(GUARD_TIMEOUT);
  expect_each_once_in_order({result.out}, SENDERS, MESSAGES_PER_SENDER);
}

RUNNER_TEST_F(Home, two_polls_never_hand_out_the_same_message) {
  constexpr int SENDERS = 3;
  constexpr int MESSAGES_PER_SENDER = 15;
  corvel({"setup", "bird"});
  auto first = waiting_poll("bird");
  auto second = waiting_poll("bird");
  run_senders(env, SENDERS, MESSAGES_PER_SENDER);
  // Every message has been handed out once the inbox is empty and nothing is claimed.
  const fs::path perch = home.path() / ".kry/corvelery/bird";
  const auto deadline = std::chrono::steady_clock::now() + GUARD_TIMEOUT;
  // The inbox is looked at before claimed/ because messages move from the first to the second: one
  // that has just left the inbox is still seen as a claim. The other way round, it could slip
  // between the two looks. The senders have ended, so nothing new arrives.
  while ((!fs::is_empty(perch / "inbox") || claims_in(perch) > 0) &&
         std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(20ms);
  }
  corvel({"stop", "bird"});
  const auto one = first->finish(GUARD_TIMEOUT);
  const auto two = second->finish(GUARD_TIMEOUT);
  expect_each_once_in_order({one.out, two.out}, SENDERS, MESSAGES_PER_SENDER);
}

}  // namespace
}  // namespace poll_process
