// Running the built corvel executable as a child process in the tests.
#pragma once

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "subprocess/subprocess.h"

namespace corvel::testing {

// A bound against hanging for waits on a child; the tests never judge speed.
inline constexpr std::chrono::seconds GUARD_TIMEOUT{60};

// The corvel executable built alongside the tests.
std::filesystem::path corvel_executable();

// The environment changes for a child: set the named variables, remove those mapped to nothing.
using EnvChanges = std::map<std::string, std::optional<std::string>>;

// Changes that point the tool at home and drop any session of the test's own environment.
EnvChanges child_env(const std::filesystem::path& home);

// The outcome of a finished child.
struct ChildResult {
  int exit_code = -1;  // -1 when it did not exit by itself (killed, or a signal)
  std::string out;
  std::string err;
};

// A program that starts corvel for the test (a shell that first changes a limit, say): its
// command line, which corvel's path and arguments follow. Empty: corvel is started directly.
using Launcher = std::vector<std::string>;

// Runs corvel to completion with args, the environment changes and the given standard input.
// Throws std::runtime_error when it cannot be started.
ChildResult run_corvel(const std::vector<std::string>& args, const EnvChanges& env,
                       const std::string& input = "", const Launcher& launcher = {});

// A corvel process that runs while the test goes on, its standard output and error piped and
// read by threads of their own. Destroying it kills and reaps the process if it still runs, so
// nothing is left behind.
class BackgroundCorvel {
 public:
  // With read_stdout false, nobody reads standard output: once the pipe is full, the process
  // blocks writing to it.
  BackgroundCorvel(const std::vector<std::string>& args, const EnvChanges& env,
                   const Launcher& launcher = {}, bool read_stdout = true);
  BackgroundCorvel(const BackgroundCorvel&) = delete;
  BackgroundCorvel& operator=(const BackgroundCorvel&) = delete;
  ~BackgroundCorvel();

  // Waits until done(standard output so far) holds or guard has passed (a guard against
  // hanging, not a timing check). Returns everything read so far.
  std::string read_until(const std::function<bool(const std::string&)>& done,
                         std::chrono::seconds guard);

  // Waits until standard error contains token (or guard passes); true when it does.
  bool wait_for_stderr(const std::string& token, std::chrono::seconds guard);

  // Waits for the end of the process (killing it after guard) and returns all of its output.
  ChildResult finish(std::chrono::seconds guard);

  // Asks the process to terminate (a termination signal). False where the platform cannot ask
  // a process without a console to end (Windows).
  bool request_termination();

  long pid() const { return static_cast<long>(child_.pid()); }

 private:
  struct Streams {
    std::mutex mutex;
    std::condition_variable changed;
    std::string out;
    std::string err;
    int open = 2;  // streams not yet at their end
  };
  bool wait_for(const std::function<bool()>& done, std::chrono::seconds guard);
  void join_readers();

  subprocess::Child child_;
  subprocess::Pipe unread_stdout_;
  Streams streams_;
  std::vector<std::thread> readers_;
  std::optional<int> exit_code_;
};

// The number of a process that has certainly ended (a child that was started and reaped).
long ended_process_id();

}  // namespace corvel::testing
