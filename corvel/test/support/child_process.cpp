/*
 * Runs corvel through the subprocess library, either to its end with all output collected, or in
 * the background. In the background case a reader thread per stream appends to shared text under
 * one mutex and signals each change, while the test's thread waits on that condition. A count of
 * open streams lets a wait end early once no more text can come. Killing or reaping the child
 * comes before joining the readers, as they run until their pipes end.
 */
#include "support/child_process.h"

#include <stdexcept>
#include <variant>

#include "base/utf8_path.h"

namespace corvel::testing {
namespace {

using Clock = std::chrono::steady_clock;

// A bound on any one command, against hanging; the tests never judge speed.
constexpr auto COMMAND_TIMEOUT = std::chrono::seconds(120);

subprocess::Child start(const std::vector<std::string>& args, const EnvChanges& env,
                        subprocess::Stdio in, const Launcher& launcher = {}) {
  subprocess::SpawnSpec spec;
  spec.program = base::utf8_from_path(corvel_executable());
  spec.args = args;
  if (!launcher.empty()) {
    // corvel's path goes in front of its arguments first, then the launcher's own arguments before
    // both. Launcher {"/bin/sh", "-c", s} with args {"list"} gives program /bin/sh and arguments
    // -c, s, corvel's path, list.
    spec.args.insert(spec.args.begin(), spec.program);
    spec.args.insert(spec.args.begin(), launcher.begin() + 1, launcher.end());
    spec.program = launcher.front();
  }
  for (const auto& [name, value] : env) spec.env.push_back({name, value});
  spec.in = in;
  auto started = subprocess::Child::spawn(spec);
  if (auto* error = std::get_if<subprocess::OsError>(&started)) {
    throw std::runtime_error("cannot start corvel: " + subprocess::error_display(*error));
  }
  return std::move(std::get<subprocess::Child>(started));
}

int exit_code_of(const subprocess::ExitStatus& status) {
  return status.code.value_or(-1);
}

}  // namespace

std::filesystem::path corvel_executable() {
  return base::path_from_utf8(CORVEL_EXECUTABLE);
}

EnvChanges child_env(const std::filesystem::path& home) {
  const std::string text = base::utf8_from_path(home);
  return {{"HOME", text},
          {"USERPROFILE", text},
          {"KRY_HOME", base::utf8_from_path(home / ".kry")},
          {"CORVEL_SESSION_ID", std::nullopt}};
}

// A timeout does not throw: the caller gets exit code -1 and two empty texts, whatever was printed
// before.
ChildResult run_corvel(const std::vector<std::string>& args, const EnvChanges& env,
                       const std::string& input, const Launcher& launcher) {
  subprocess::Child child = start(args, env, subprocess::Stdio::pipe, launcher);
  auto outcome = subprocess::communicate(child, input, Clock::now() + COMMAND_TIMEOUT);
  if (auto* finished = std::get_if<subprocess::Finished>(&outcome)) {
    return {exit_code_of(finished->status), std::move(finished->out), std::move(finished->err)};
  }
  if (auto* error = std::get_if<subprocess::OsError>(&outcome)) {
    throw std::runtime_error("cannot run corvel: " + subprocess::error_display(*error));
  }
  return {};  // timed out and killed
}

BackgroundCorvel::BackgroundCorvel(const std::vector<std::string>& args, const EnvChanges& env,
                                   const Launcher& launcher, bool read_stdout)
    : child_(start(args, env, subprocess::Stdio::pipe, launcher)) {
  child_.take_stdin().close();  // a poll reads nothing; it sees the end at once
  const auto read_into = [this](subprocess::Pipe pipe, std::string Streams::*text) {
    char buffer[4096];
    for (;;) {
      // The read happens before the lock is taken, so a reader blocked on a silent child does not
      // hold up waiters or the other reader.
      auto got = pipe.read_some(buffer, sizeof buffer);
      const std::size_t* size = std::get_if<std::size_t>(&got);
      const std::lock_guard lock(streams_.mutex);
      // A read error counts as the end of the stream; the notification lets a waiter give up.
      if (size == nullptr || *size == 0) {
        --streams_.open;
        streams_.changed.notify_all();
        return;
      }
      (streams_.*text).append(buffer, *size);
      streams_.changed.notify_all();
    }
  };
  if (read_stdout) {
    readers_.emplace_back(read_into, child_.take_stdout(), &Streams::out);
  } else {
    unread_stdout_ = child_.take_stdout();
    // No reader thread runs yet, so the count can change without the lock; keep this before the
    // stderr reader starts.
    --streams_.open;
  }
  readers_.emplace_back(read_into, child_.take_stderr(), &Streams::err);
}

BackgroundCorvel::~BackgroundCorvel() {
  // The kill must precede the join, because a running child would keep the pipes open and the
  // readers waiting.
  if (!exit_code_) child_.kill_and_reap();
  join_readers();
}

void BackgroundCorvel::join_readers() {
  for (auto& reader : readers_) {
    // finish joins as well, so the destructor may find these threads already joined.
    if (reader.joinable()) reader.join();
  }
}

bool BackgroundCorvel::wait_for(const std::function<bool()>& done, std::chrono::seconds guard) {
  std::unique_lock lock(streams_.mutex);
  // done runs with the mutex held, so it must not lock it again. The wait also ends when both
  // streams have, hence the second call to done, which tells a match from a mere end.
  return streams_.changed.wait_for(lock, guard, [&] { return done() || streams_.open == 0; }) &&
         done();
}

std::string BackgroundCorvel::read_until(const std::function<bool(const std::string&)>& done,
                                         std::chrono::seconds guard) {
  wait_for([&] { return done(streams_.out); }, guard);
  const std::lock_guard lock(streams_.mutex);
  return streams_.out;
}

bool BackgroundCorvel::wait_for_stderr(const std::string& token, std::chrono::seconds guard) {
  return wait_for([&] { return streams_.err.find(token) != std::string::npos; }, guard);
}

ChildResult BackgroundCorvel::finish(std::chrono::seconds guard) {
  auto waited = child_.wait_until(Clock::now() + guard);
  const auto* status = std::get_if<std::optional<subprocess::ExitStatus>>(&waited);
  // An error and a missing status are treated alike: the child is killed and reported as -1. A set
  // exit_code_ keeps the destructor from killing again.
  if (status != nullptr && status->has_value()) {
    exit_code_ = exit_code_of(**status);
  } else {
    child_.kill_and_reap();
    exit_code_ = -1;
  }
  // Joining first makes the texts complete, since each reader leaves only at the end of its stream
  // or on a read error.
  join_readers();
  const std::lock_guard lock(streams_.mutex);
  return {*exit_code_, streams_.out, streams_.err};
}

bool BackgroundCorvel::request_termination() {
  return child_.request_termination();
}

long ended_process_id() {
  subprocess::Child child = start({"--help"}, {}, subprocess::Stdio::pipe);
  const auto pid = child.pid();
  const auto outcome = subprocess::communicate(child, std::nullopt, Clock::now() + COMMAND_TIMEOUT);
  if (!std::holds_alternative<subprocess::Finished>(outcome)) {
    throw std::runtime_error("a short-lived corvel did not end");
  }
  return static_cast<long>(pid);
}

}  // namespace corvel::testing
