// Kills corvel's senders and polls at random points, over and over, and then checks corvel's
// promise: every message whose send succeeded is handed out, none is handed out twice, each
// poll hands out a sender's messages in the order they were sent, and nothing is left behind.
//
// The one repetition corvel allows is a poll killed after writing a message to its output but
// before filing it away: the next poll hands the message out again. That first copy must be the
// last output of a killed poll; the run counts these and fails on any other repetition.
//
//   corvel_crash_loop [--cycles N] [--seed S] [--corvel PATH]
//
// A cycle is one poll killed. Kill times are drawn relative to the time a send takes here, so
// the kills land inside the commands on a fast machine and under an emulator alike.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <map>
#include <mutex>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "base/temp_dir.h"
#include "base/utf8_path.h"
#include "subprocess/subprocess.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int SENDERS = 6;
constexpr int POLLS = 3;
constexpr auto GUARD_TIMEOUT = std::chrono::seconds(120);  // against hanging, never a speed check
const std::string PERCH = "bird";
const std::string REPLY_MARKER = "__REPLY_TO__:";

struct Settings {
  int cycles = 300;
  unsigned seed = std::random_device{}();
  std::string corvel = CORVEL_EXECUTABLE;
};

// A message is known by its sender and its place in that sender's sequence.
using MessageKey = std::pair<int, int>;

// The output of one poll, and whether it was killed.
struct PollRun {
  std::string out;
  std::string err;  // a poll without --setup has nothing to say unless something went wrong
  bool killed = false;
};

// Reads a pipe to its end on a thread of its own.
class Drain {
 public:
  explicit Drain(subprocess::Pipe pipe)
      : thread_([this, pipe = std::move(pipe)]() mutable {
          char buffer[4096];
          for (;;) {
            auto got = pipe.read_some(buffer, sizeof buffer);
            const auto* size = std::get_if<std::size_t>(&got);
            if (size == nullptr || *size == 0) return;
            text_.append(buffer, *size);
          }
        }) {}
  std::string finish() {
    thread_.join();
    return std::move(text_);
  }

 private:
  std::string text_;
  std::thread thread_;
};

// Splits a poll's output into messages; false when it holds anything else.
bool parse_output(const std::string& out, std::vector<MessageKey>& messages) {
  std::size_t pos = 0;
  while (pos < out.size()) {
    const std::size_t line_end = out.find('\n', pos);
    const std::size_t body_end =
        line_end == std::string::npos ? line_end : out.find('\n', line_end + 1);
    if (body_end == std::string::npos || out.compare(pos, REPLY_MARKER.size(), REPLY_MARKER) != 0) {
      return false;
    }
    const std::string from =
        out.substr(pos + REPLY_MARKER.size(), line_end - pos - REPLY_MARKER.size());
    const std::string body = out.substr(line_end + 1, body_end - line_end - 1);
    int sender = -1;
    int number = -1;
    char extra = 0;
    if (std::sscanf(body.c_str(), "s%d-%d%c", &sender, &number, &extra) != 2 ||
        from != "s" + std::to_string(sender)) {
      return false;
    }
    messages.emplace_back(sender, number);
    pos = body_end + 1;
  }
  return true;
}

class CrashLoop {
 public:
  explicit CrashLoop(Settings settings) : settings_(std::move(settings)) {}
  int run();

 private:
  subprocess::Child start(const std::vector<std::string>& args) const;
  std::optional<int> run_to_end(const std::vector<std::string>& args, const std::string& input,
                                Clock::duration limit) const;
  Clock::duration measure_send_time();
  void sender_loop(int sender, unsigned seed);
  void poll_loop(unsigned seed);
  PollRun run_poll(Clock::duration lifetime, bool until_drained);
  bool drained() const;
  bool check() const;
  bool check_leftovers() const;

  Settings settings_;
  base::TempDir home_;
  fs::path perch_dir_ = home_.path() / ".kry" / "corvelery" / PERCH;
  Clock::duration send_time_{};
  std::atomic<int> cycles_done_{0};
  std::atomic<bool> stopping_{false};
  mutable std::mutex mutex_;
  std::set<MessageKey> committed_, uncertain_;
  std::vector<PollRun> runs_;
  int failed_sends_ = 0;
};

subprocess::Child CrashLoop::start(const std::vector<std::string>& args) const {
  subprocess::SpawnSpec spec;
  spec.program = settings_.corvel;
  spec.args = args;
  const std::string home = base::utf8_from_path(home_.path());
  spec.env = {{"HOME", home},
              {"USERPROFILE", home},
              {"KRY_HOME", base::utf8_from_path(home_.path() / ".kry")},
              {"CORVEL_SESSION_ID", std::nullopt}};
  auto started = subprocess::Child::spawn(spec);
  if (auto* error = std::get_if<subprocess::OsError>(&started)) {
    throw std::runtime_error("cannot start corvel: " + subprocess::error_display(*error));
  }
  return std::move(std::get<subprocess::Child>(started));
}

// The exit code, or nothing when the command was killed at the limit.
std::optional<int> CrashLoop::run_to_end(const std::vector<std::string>& args,
                                         const std::string& input, Clock::duration limit) const {
  subprocess::Child child = start(args);
  const auto outcome = subprocess::communicate(child, input, Clock::now() + limit);
  if (const auto* finished = std::get_if<subprocess::Finished>(&outcome)) {
    return finished->status.code.value_or(-1);
  }
  return std::nullopt;
}

Clock::duration CrashLoop::measure_send_time() {
  constexpr int SAMPLES = 5;
  const auto begin = Clock::now();
  for (int i = 0; i < SAMPLES; ++i)
    run_to_end({"send", PERCH, "warmup"}, "warmup\n", GUARD_TIMEOUT);
  return (Clock::now() - begin) / SAMPLES;
}

// Sends the sender's numbered messages one after the other; a third of them are killed at a
// random point of their run.
void CrashLoop::sender_loop(int sender, unsigned seed) {
  std::mt19937 random(seed);
  std::uniform_int_distribution<long long> kill_at(
      0, std::chrono::duration_cast<std::chrono::microseconds>(send_time_).count() * 3 / 2);
  for (int number = 0; !stopping_; ++number) {
    const bool kill = random() % 3 == 0;
    const auto limit = kill ? Clock::duration(std::chrono::microseconds(kill_at(random)))
                            : Clock::duration(GUARD_TIMEOUT);
    const std::string from = "s" + std::to_string(sender);
    const auto code =
        run_to_end({"send", PERCH, from}, from + "-" + std::to_string(number) + "\n", limit);
    const std::lock_guard lock(mutex_);
    if (code == 0) {
      committed_.insert({sender, number});
    } else if (!code) {
      uncertain_.insert({sender, number});
    } else {
      ++failed_sends_;
      std::cerr << "crash loop: a send of " << from << " that was not killed ended with " << *code
                << "\n";
    }
  }
}

// Runs polls of the perch one after the other and kills each at a random moment: most soon
// after their start, some after they have waited for wake-ups and looked again on their own.
void CrashLoop::poll_loop(unsigned seed) {
  std::mt19937 random(seed);
  const auto send_us = std::chrono::duration_cast<std::chrono::microseconds>(send_time_).count();
  std::uniform_int_distribution<long long> short_life(0, send_us * 8);
  std::uniform_int_distribution<long long> long_life(600'000, 1'000'000);
  while (cycles_done_ < settings_.cycles) {
    const bool long_lived = random() % 10 == 0;
    const auto lifetime =
        std::chrono::microseconds(long_lived ? long_life(random) : short_life(random));
    PollRun run = run_poll(lifetime, false);
    const std::lock_guard lock(mutex_);
    runs_.push_back(std::move(run));
    ++cycles_done_;
  }
}

PollRun CrashLoop::run_poll(Clock::duration lifetime, bool until_drained) {
  subprocess::Child child = start({"poll", PERCH});
  child.take_stdin().close();
  Drain out(child.take_stdout());
  Drain err(child.take_stderr());
  PollRun run;
  if (until_drained) {
    const auto deadline = Clock::now() + GUARD_TIMEOUT;
    while (!drained() && Clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    run_to_end({"stop", PERCH}, "", GUARD_TIMEOUT);
    const auto waited = child.wait_until(Clock::now() + GUARD_TIMEOUT);
    const auto* status = std::get_if<std::optional<subprocess::ExitStatus>>(&waited);
    run.killed = status == nullptr || !status->has_value();
    if (run.killed) std::cerr << "crash loop: the last poll did not end when its perch stopped\n";
  } else {
    std::this_thread::sleep_for(lifetime);
    run.killed = true;
  }
  child.kill_and_reap();
  run.out = out.finish();
  const std::string errors = err.finish();
  if (errors.find("corvel:") != std::string::npos)
    std::cerr << "crash loop: a poll said: " << errors;
  return run;
}

bool CrashLoop::drained() const {
  std::error_code error;
  for (fs::directory_iterator it(perch_dir_ / "claimed", error), end; !error && it != end;
       it.increment(error)) {
    if (base::utf8_from_path(it->path().filename()).find(".msg.") != std::string::npos)
      return false;
  }
  return fs::is_empty(perch_dir_ / "inbox", error);
}

bool CrashLoop::check() const {
  std::map<MessageKey, int> seen;
  std::map<MessageKey, int> last_of_killed;
  bool ok = failed_sends_ == 0;
  for (const auto& run : runs_) {
    if (!run.err.empty()) {
      std::cerr << "crash loop: a poll said: " << run.err;
      ok = false;
    }
    std::vector<MessageKey> messages;
    if (!parse_output(run.out, messages)) {
      std::cerr << "crash loop: a poll wrote something that is not a whole message:\n"
                << run.out << "\n";
      ok = false;
    }
    std::map<int, int> last;
    for (const auto& [sender, number] : messages) {
      if (last.count(sender) != 0 && last[sender] >= number) {
        std::cerr << "crash loop: a poll handed out s" << sender << "-" << number << " after s"
                  << sender << "-" << last[sender] << "\n";
        ok = false;
      }
      last[sender] = number;
      ++seen[{sender, number}];
    }
    if (run.killed && !messages.empty()) ++last_of_killed[messages.back()];
  }
  int lost = 0, phantom = 0, repeated = 0, window = 0, uncertain_delivered = 0;
  for (const auto& key : committed_) lost += seen.count(key) == 0 ? 1 : 0;
  for (const auto& [key, count] : seen) {
    if (committed_.count(key) == 0 && uncertain_.count(key) == 0) ++phantom;
    if (uncertain_.count(key) != 0) ++uncertain_delivered;
    const int allowed = last_of_killed.count(key) != 0 ? last_of_killed.at(key) : 0;
    window += std::min(count - 1, allowed);
    repeated += std::max(0, count - 1 - allowed);
  }
  std::cout << "crash loop: seed " << settings_.seed << ", " << runs_.size() << " polls ("
            << cycles_done_ << " killed), " << committed_.size() + uncertain_.size() << " sends ("
            << uncertain_.size() << " killed, " << uncertain_delivered
            << " of those committed before the kill)\n"
            << "crash loop: " << seen.size() << " messages handed out; lost " << lost
            << ", repeated " << repeated << ", unknown " << phantom
            << "; handed out again after a kill between writing and filing: " << window << "\n";
  return ok && lost == 0 && phantom == 0 && repeated == 0;
}

bool CrashLoop::check_leftovers() const {
  bool ok = true;
  for (const auto& entry : fs::recursive_directory_iterator(perch_dir_)) {
    const std::string name = base::utf8_from_path(entry.path().filename());
    const std::string dir = base::utf8_from_path(entry.path().parent_path().filename());
    if (name.starts_with(".tmp-") || dir == "inbox" || dir == "claimed" || dir == "listeners") {
      std::cerr << "crash loop: left behind: " << base::utf8_from_path(entry.path()) << "\n";
      ok = false;
    }
  }
  return ok;
}

int CrashLoop::run() {
  std::cout << "crash loop: seed " << settings_.seed << ", " << settings_.cycles << " cycles, "
            << SENDERS << " senders, " << POLLS << " polls" << std::endl;
  if (run_to_end({"setup", PERCH}, "", GUARD_TIMEOUT) != 0) {
    std::cerr << "crash loop: cannot set the perch up\n";
    return 1;
  }
  send_time_ = measure_send_time();
  run_poll(std::chrono::seconds(0), true);  // hands the warm-up messages out, then stops
  run_to_end({"setup", PERCH}, "", GUARD_TIMEOUT);
  std::mt19937 seeds(settings_.seed);
  std::vector<std::thread> threads;
  for (int p = 0; p < POLLS; ++p) threads.emplace_back(&CrashLoop::poll_loop, this, seeds());
  std::vector<std::thread> senders;
  for (int s = 0; s < SENDERS; ++s) senders.emplace_back(&CrashLoop::sender_loop, this, s, seeds());
  for (auto& thread : threads) thread.join();
  stopping_ = true;
  for (auto& thread : senders) thread.join();
  run_to_end({"setup", PERCH}, "", GUARD_TIMEOUT);
  runs_.push_back(run_poll(std::chrono::seconds(0), true));
  const bool ok = check() && check_leftovers();
  std::cout << "crash loop: " << (ok ? "passed" : "FAILED") << "\n";
  return ok ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  Settings settings;
  const auto args = subprocess::utf8_arguments(argc, argv);
  for (std::size_t i = 1; i < args.size(); i += 2) {
    if (i + 1 == args.size()) {
      std::cerr << "usage: corvel_crash_loop [--cycles N] [--seed S] [--corvel PATH]\n";
      return 2;
    }
    if (args[i] == "--cycles") {
      settings.cycles = std::stoi(args[i + 1]);
    } else if (args[i] == "--seed") {
      settings.seed = static_cast<unsigned>(std::stoul(args[i + 1]));
    } else if (args[i] == "--corvel") {
      settings.corvel = args[i + 1];
    } else {
      std::cerr << "usage: corvel_crash_loop [--cycles N] [--seed S] [--corvel PATH]\n";
      return 2;
    }
  }
  try {
    return CrashLoop(settings).run();
  } catch (const std::exception& error) {
    std::cerr << "crash loop: " << error.what() << "\n";
    return 1;
  }
}
