// The built executable where things go wrong around it: polls that recover the same abandoned
// claims at once, a disk that takes no more data, a reader that stops reading.
#include <runner/test.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <thread>

#include "base/temp_dir.h"
#include "base/utf8_path.h"
#include "message.h"
#include "subprocess/subprocess.h"
#include "support/child_process.h"
#include "support/posix_shell.h"
#include "support/text_checks.h"

namespace recovery_process {
namespace {

using namespace corvel;
namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::BackgroundCorvel;
using testing::GUARD_TIMEOUT;

std::string numbered(int number, const char* suffix) {
  char name[64];
  std::snprintf(name, sizeof name, "%020d.msg%s", number, suffix);
  return name;
}

std::size_t count_of(const std::string& text, const std::string& token) {
  std::size_t count = 0;
  for (auto pos = text.find(token); pos != std::string::npos; pos = text.find(token, pos + 1)) {
    ++count;
  }
  return count;
}

// A home of its own with the perch "bird" set up, where corvel runs as child processes.
struct Home {
  void set_up() {
    const auto setup = corvel({"setup", "bird"});
    runner::check_eq(setup.exit_code, 0, setup.err);
  }

  testing::ChildResult corvel(const std::vector<std::string>& args, const std::string& input = "",
                              const testing::Launcher& launcher = {}) {
    return testing::run_corvel(args, env, input, launcher);
  }

  // Messages left in claimed/ by a poll that ended: its owner file is gone.
  void leave_abandoned_claims(int count) {
    fs::create_directories(perch / "claimed");
    for (int n = 1; n <= count; ++n) {
      MessageHeader header;
      header.id = "m" + std::to_string(n);
      header.from = "sender";
      std::ofstream(perch / "claimed" / numbered(n, ".4242-00000000deadbeef"), std::ios::binary)
          << encode_message(header, "body " + std::to_string(n) + "\n");
    }
  }

  bool all_handed_out() const {
    std::error_code error;
    for (fs::directory_iterator it(perch / "claimed", error), end; !error && it != end;
         it.increment(error)) {
      if (base::utf8_from_path(it->path().filename()).find(".msg.") != std::string::npos)
        return false;
    }
    return fs::is_empty(perch / "inbox");
  }

  void wait_until_all_handed_out() const {
    const auto deadline = std::chrono::steady_clock::now() + GUARD_TIMEOUT;
    while (!all_handed_out() && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(20ms);
    }
  }

  void expect_blocked_poll_ends(const std::function<bool(BackgroundCorvel&)>& ask_to_end);

  base::TempDir home;
  testing::EnvChanges env = testing::child_env(home.path());
  fs::path perch = home.path() / ".kry/corvelery/bird";
};

RUNNER_TEST_F(Home, polls_recovering_the_same_claims_together_hand_each_out_once) {
  constexpr int ABANDONED_CLAIMS = 200;
  leave_abandoned_claims(ABANDONED_CLAIMS);
  std::vector<std::unique_ptr<BackgroundCorvel>> polls;
  for (int i = 0; i < 3; ++i) {
    polls.push_back(
        std::make_unique<BackgroundCorvel>(std::vector<std::string>{"poll", "bird"}, env));
  }
  wait_until_all_handed_out();
  corvel({"stop", "bird"});
  std::string all;
  for (auto& poll : polls) {
    const auto result = poll->finish(GUARD_TIMEOUT);
    runner::expect_eq(result.exit_code, 0, result.err);
    all += result.out;
  }
  runner::expect_eq(count_of(all, "__REPLY_TO__:sender\n"), ABANDONED_CLAIMS);
  for (int n = 1; n <= ABANDONED_CLAIMS; ++n) {
    runner::expect_eq(count_of(all, "body " + std::to_string(n) + "\n"), 1u,
                      "message " + std::to_string(n));
  }
}

// Writing a file fails as on a full disk (a file size limit of zero); handing out needs no
// space, only renames.
RUNNER_TEST_F(Home, a_poll_on_a_full_disk_still_hands_out_waiting_messages) {
  const auto full_disk = testing::posix_shell("ulimit -f 0; trap '' XFSZ; exec \"$0\" \"$@\"");
  if (!full_disk) runner::skip("no POSIX shell to limit the file size with (Windows)");
  corvel({"send", "bird", "a"}, "first\n");
  corvel({"send", "bird", "b"}, "second\n");
  runner::check_ne(corvel({"send", "bird", "c"}, "refused\n", *full_disk).exit_code, 0,
                   "the limit does not keep files from being written here");
  const auto result = corvel({"poll", "bird", "--once"}, "", *full_disk);
  runner::expect_eq(result.exit_code, 0, result.err);
  runner::expect_eq(result.out, "__REPLY_TO__:a\nfirst\n__REPLY_TO__:b\nsecond\n");
  testing::expect_contains(result.err, "cannot record this poll");
}

// A poll whose reader takes nothing is blocked writing; it still ends when asked to or when
// its perch is stopped, and the message it was writing waits, whole, for the next poll.
// ask_to_end ends the blocked poll; false when the platform cannot do that.
void Home::expect_blocked_poll_ends(const std::function<bool(BackgroundCorvel&)>& ask_to_end) {
  const std::string body = std::string(1 << 20, 'x') + "\n";  // far more than a pipe holds
  runner::check_eq(corvel({"send", "bird", "big"}, body).exit_code, 0);
  BackgroundCorvel poll({"poll", "bird"}, env, {}, false);
  // Nothing tells when the poll is blocked; it gets the time to fill the pipe and block.
  std::this_thread::sleep_for(500ms);
  if (!ask_to_end(poll))
    runner::skip("this platform cannot ask a process without a console to end");
  const auto result = poll.finish(GUARD_TIMEOUT);
  runner::expect_eq(result.exit_code, 0, result.err);
  corvel({"setup", "bird"});
  const auto next = corvel({"poll", "bird", "--once"});
  runner::expect_eq(next.out, "__REPLY_TO__:big\n" + body);
}

RUNNER_TEST_F(Home, a_poll_blocked_by_a_reader_that_takes_nothing_ends_when_stopped) {
  expect_blocked_poll_ends([this](BackgroundCorvel&) {
    return corvel({"stop", "bird"}).exit_code == 0;
  });
}

RUNNER_TEST_F(Home, a_poll_blocked_by_a_reader_that_takes_nothing_ends_on_request) {
  expect_blocked_poll_ends([](BackgroundCorvel& poll) { return poll.request_termination(); });
}

RUNNER_TEST_F(Home, looking_at_a_perch_changes_nothing) {
  corvel({"send", "bird", "a"}, "hello\n");
  std::ofstream(perch / "inbox" / numbered(7, ""), std::ios::binary) << "not a message";
  runner::expect_eq(corvel({"live", "psyche-download", "bird"}).exit_code, 0);
  runner::expect_eq(corvel({"list"}).exit_code, 0);
  RUNNER_EXPECT(fs::exists(perch / "inbox" / numbered(7, "")));
  RUNNER_EXPECT(!fs::exists(perch / "rejected"));
}

}  // namespace
}  // namespace recovery_process
