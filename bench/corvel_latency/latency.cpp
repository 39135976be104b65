// Measures, against a running "corvel poll":
//   - wake latency: from the moment a sender commits a message (its final name appears in the
//     inbox, seen through inotify) to the moment the poll's output line arrives;
//   - the cost of one "corvel deliver" to that waiting poll (start to exit), compared with the
//     cost of starting /bin/true and a trivial C++ program the same way.
// Linux only (inotify, pidfd). Usage: latency CORVEL TRIVIAL_PROGRAM ITERATIONS
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/inotify.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

// Passed to posix_spawn, so the variables that Bench::begin sets reach the children.
extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Reports errno, so call it before anything else can change that.
[[noreturn]] void die(const std::string& what) {
  std::fprintf(stderr, "latency: %s: %s\n", what.c_str(), std::strerror(errno));
  std::exit(1);
}

double micros(Clock::duration d) {
  return std::chrono::duration<double, std::micro>(d).count();
}

// Nothing here is released by a destructor: whoever starts a child must reap pid and close out.
struct Child {
  pid_t pid = -1;
  int out = -1;  // read end of its standard output, when piped
};

// Starts argv with stdin from stdin_fd (or /dev/null) and stdout piped when asked.
Child start(const std::vector<std::string>& args, int stdin_fd, bool pipe_stdout) {
  // The pointers lead into the strings of args, which must stay unchanged until the spawn returns.
  std::vector<char*> argv;
  for (const auto& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  int fds[2] = {-1, -1};
  if (pipe_stdout) {
    // O_CLOEXEC keeps both pipe ends out of the children; the copy that dup2 puts on descriptor 1
    // does not carry the flag and stays open.
    if (pipe2(fds, O_CLOEXEC) != 0) die("pipe");
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
  } else {
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  }
  if (stdin_fd >= 0) {
    posix_spawn_file_actions_adddup2(&actions, stdin_fd, 0);
  } else {
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  }
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  Child child;
  if (posix_spawn(&child.pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
    die("spawn " + args[0]);
  }
  posix_spawn_file_actions_destroy(&actions);
  if (pipe_stdout) {
    // While this process held the write end, a reader would never see the end of the output, which
    // end() waits for.
    close(fds[1]);
    child.out = fds[0];
  }
  return child;
}

int reap(pid_t pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) die("waitpid");
  }
  return status;
}

// A pipe that already holds the whole body and is closed for writing.
int stdin_with(const std::string& body) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) die("pipe");
  // Nobody reads yet, so the body must fit into the pipe's buffer; a larger one would block here.
  if (write(fds[1], body.data(), body.size()) != static_cast<ssize_t>(body.size())) die("write");
  close(fds[1]);
  return fds[0];
}

// Takes a copy to sort, which must not be empty. For an even count it gives the upper of the two
// middle values: index 2 of 4.
double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

double percentile(std::vector<double> values, double p) {
  std::sort(values.begin(), values.end());
  // With p = 0.9, 20 values give index 18 and 10 give index 9, the largest. The min keeps p = 1
  // inside the range.
  return values[std::min(values.size() - 1, static_cast<std::size_t>(p * values.size()))];
}

// Start-to-exit time of a program run the way the deliveries are run.
double start_cost(const std::vector<std::string>& args) {
  const auto t0 = Clock::now();
  const Child child = start(args, -1, false);
  reap(child.pid);
  return micros(Clock::now() - t0);
}

bool ends_with_name(const inotify_event* event) {
  const std::string name = event->len > 0 ? event->name : "";
  // Only a name with something before the ending counts: "a.msg" does, ".msg" does not.
  return name.size() > 4 && name.compare(name.size() - 4, 4, ".msg") == 0;
}

struct Sample {
  double wake_us = 0;     // commit seen -> poll output read
  double deliver_us = 0;  // deliver started -> deliver exited
};

// Keeps one poll process running across all deliveries and times each against it. Call begin once,
// then deliver_once as often as needed, then end.
class Bench {
 public:
  Bench(std::string corvel, fs::path home) : corvel_(std::move(corvel)), home_(std::move(home)) {}

  void begin() {
    // Set before the first child starts, so that setup, poll and the deliveries all inherit the
    // temporary home.
    setenv("HOME", home_.c_str(), 1);
    setenv("USERPROFILE", home_.c_str(), 1);
    setenv("KRY_HOME", (home_ / ".kry").c_str(), 1);
    unsetenv("CORVEL_SESSION_ID");
    reap(start({corvel_, "setup", "bench"}, -1, false).pid);
    const fs::path perch = home_ / ".kry/corvelery/bench";
    poll_ = start({corvel_, "poll", "bench"}, -1, true);
    // An entry in listeners is taken as the sign that the poll is waiting; a delivery sent earlier
    // would time its start-up as well.
    while (!fs::exists(perch / "listeners") || fs::is_empty(perch / "listeners")) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // Non-blocking, because read_commit reads until nothing is left. IN_MOVED_TO catches a file
    // renamed into the inbox.
    inotify_ = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    if (inotify_ < 0 ||
        inotify_add_watch(inotify_, (perch / "inbox").c_str(), IN_CREATE | IN_MOVED_TO) < 0) {
      die("inotify");
    }
  }

  Sample deliver_once(int index) {
    const std::string body = "message " + std::to_string(index) + "\n";
    const int in = stdin_with(body);
    const auto t0 = Clock::now();
    const Child sender = start({corvel_, "deliver", "bench", "bencher"}, in, false);
    close(in);
    // A pidfd becomes readable when its process exits, so one poll call can wait for the commit,
    // the output and the exit together.
    const int pidfd = static_cast<int>(syscall(SYS_pidfd_open, sender.pid, 0));
    if (pidfd < 0) die("pidfd_open");
    Clock::time_point committed{}, printed{}, exited{};
    // Output and exit may come in either order, so the loop runs until both have a time; the epoch
    // value means not seen yet.
    while (printed == Clock::time_point{} || exited == Clock::time_point{}) {
      pollfd fds[3] = {{inotify_, POLLIN, 0}, {poll_.out, POLLIN, 0}, {pidfd, POLLIN, 0}};
      if (::poll(fds, 3, 10000) <= 0) die("no progress within 10 s");
      // Taken once per round and before any reading, so the reads are not counted. Events found in
      // the same round get the same time.
      const auto now = Clock::now();
      if (fds[0].revents != 0 && read_commit()) committed = now;
      if (fds[1].revents != 0 && read_output(body)) printed = now;
      // The pidfd stays readable after the exit, so only the first sighting may set the time.
      if (fds[2].revents != 0 && exited == Clock::time_point{}) exited = now;
    }
    close(pidfd);
    reap(sender.pid);
    if (committed == Clock::time_point{}) die("commit not observed");
    return {micros(printed - committed), micros(exited - t0)};
  }

  void end() {
    reap(start({corvel_, "stop", "bench"}, -1, false).pid);
    char buffer[4096];
    // Drains the pipe until it closes, so that the poll cannot hang on a full pipe while it is
    // being reaped.
    while (read(poll_.out, buffer, sizeof buffer) > 0) {
    }
    reap(poll_.pid);
    close(poll_.out);
    close(inotify_);
  }

 private:
  bool read_commit() {
    alignas(inotify_event) char buffer[4096];
    bool seen = false;
    for (;;) {
      const ssize_t n = read(inotify_, buffer, sizeof buffer);
      if (n <= 0) return seen;
      for (ssize_t pos = 0; pos < n;) {
        const auto* event = reinterpret_cast<const inotify_event*>(buffer + pos);
        seen = seen || ends_with_name(event);
        // Records vary in length: the name's padded size in len follows the fixed header.
        pos += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      }
    }
  }

  bool read_output(const std::string& body) {
    char buffer[4096];
    const ssize_t n = read(poll_.out, buffer, sizeof buffer);
    if (n <= 0) die("the poll ended");
    // A read may bring only part of a message, so the pieces gather in output_ until the whole
    // body is there. Its final newline keeps "message 1" from matching "message 10".
    output_.append(buffer, static_cast<std::size_t>(n));
    const std::size_t at = output_.find(body);
    if (at == std::string::npos) return false;
    output_.erase(0, at + body.size());
    return true;
  }

  std::string corvel_;
  fs::path home_;
  Child poll_;
  int inotify_ = -1;
  std::string output_;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: latency CORVEL TRIVIAL_PROGRAM ITERATIONS\n");
    return 2;
  }
  const std::string corvel = fs::absolute(argv[1]).string();
  const std::string trivial = fs::absolute(argv[2]).string();
  // At least one round, even for text that atoi reads as 0, since median needs a value.
  const int iterations = std::max(1, std::atoi(argv[3]));
  // A writable array, because mkdtemp replaces the X's in place.
  char pattern[] = "/tmp/corvel-bench-XXXXXX";
  if (mkdtemp(pattern) == nullptr) die("mkdtemp");
  const fs::path home = pattern;

  Bench bench(corvel, home);
  bench.begin();
  // The baselines run between the deliveries, so that a change of load hits all three alike.
  std::vector<double> wake, deliver, bin_true, cpp;
  for (int i = 0; i < iterations; ++i) {
    const Sample sample = bench.deliver_once(i);
    wake.push_back(sample.wake_us);
    deliver.push_back(sample.deliver_us);
    bin_true.push_back(start_cost({"/bin/true"}));
    cpp.push_back(start_cost({trivial}));
  }
  bench.end();
  // Comes after end(), when the poll has exited and no longer uses the directory.
  fs::remove_all(home);

  const double deliver_median = median(deliver);
  std::printf(
      "commit->print median %7.1f us  p90 %7.1f us | deliver median %7.1f us | /bin/true %7.1f us"
      " (x%.2f) | trivial C++ %7.1f us (x%.2f)\n",
      median(wake), percentile(wake, 0.9), deliver_median, median(bin_true),
      deliver_median / median(bin_true), median(cpp), deliver_median / median(cpp));
  return 0;
}
