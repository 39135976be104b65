#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace corvel::testing {

// The corvel executable built alongside the tests.
std::filesystem::path corvel_executable();

// The environment changes for a child: set the named variables, remove those mapped to nothing.
using EnvChanges = std::map<std::string, std::optional<std::string>>;

// Changes that point the tool at home and drop any session of the test's own environment.
EnvChanges child_env(const std::filesystem::path& home);

// The outcome of a finished child.
struct ChildResult {
  int exit_code = -1;  // -1 when it ended by a signal
  std::string out;
  std::string err;
};

// Runs corvel to completion with args, the environment changes and the given standard input.
ChildResult run_corvel(const std::vector<std::string>& args, const EnvChanges& env,
                       const std::string& input = "");

// A corvel process that runs while the test goes on, its standard output and error piped.
// Destroying it kills and reaps the process if it still runs, so nothing is left behind.
class BackgroundCorvel {
 public:
  BackgroundCorvel(const std::vector<std::string>& args, const EnvChanges& env);
  BackgroundCorvel(const BackgroundCorvel&) = delete;
  BackgroundCorvel& operator=(const BackgroundCorvel&) = delete;
  ~BackgroundCorvel();

  // Reads standard output until done(text so far) holds or guard has passed (a guard against
  // hanging, not a timing check). Returns everything read so far.
  std::string read_until(const std::function<bool(const std::string&)>& done,
                         std::chrono::seconds guard);

  // Reads standard error until it contains token (or guard passes); true when it does.
  bool wait_for_stderr(const std::string& token, std::chrono::seconds guard);

  // Waits for the end of the process (killing it after guard) and returns all of its output.
  ChildResult finish(std::chrono::seconds guard);

  // Asks the process to terminate (a termination signal).
  void request_termination();

  long pid() const { return pid_; }

 private:
  bool pump(std::chrono::milliseconds timeout);

  long pid_ = -1;
  int out_fd_ = -1;
  int err_fd_ = -1;
  std::string out_;
  std::string err_;
  std::optional<int> exit_code_;
};

// The number of a process that has certainly ended (a reaped child).
long ended_process_id();

}  // namespace corvel::testing
