// The process layer of the suite, driven with small shell commands.
#include "process.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <variant>

namespace native_corvel {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

SpawnSpec shell(const std::string& script) {
  // The script is one argument to -c, and the empty last list leaves the inherited environment
  // unchanged.
  return {"/bin/sh", {"-c", script}, {}};
}

// There is no Child to return after a failed spawn, so the failure is recorded and the whole test
// program aborts.
Child spawn_or_die(const SpawnSpec& spec) {
  auto spawned = Child::spawn(spec);
  if (auto* error = std::get_if<OsError>(&spawned)) {
    ADD_FAILURE() << "spawn failed: " << error_description(*error);
    std::abort();
  }
  return std::get<Child>(std::move(spawned));
}

// Runs the command to its end with a generous deadline; fails the test otherwise.
Finished run(const SpawnSpec& spec, const std::optional<std::string>& input = std::nullopt) {
  Child child = spawn_or_die(spec);
  Communicated done = communicate(child, input, Clock::now() + 20s);
  EXPECT_TRUE(std::holds_alternative<Finished>(done)) << "the run did not finish";
  if (auto* finished = std::get_if<Finished>(&done)) return *finished;
  // The expectation above does not stop the test, so the caller goes on with a default Finished
  // and may report further mismatches.
  return {};
}

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  // A file that cannot be opened reads as an empty string.
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(Communicate, InputArrivesExactlyAndEnds) {
  // cat exits only at the end of its input, so a finished run shows that the input was closed
  // after the last byte.
  Finished done = run({"/bin/cat", {}, {}}, std::string("hello world\n"));
  EXPECT_EQ(done.out, "hello world\n");
  EXPECT_EQ(done.status.code, 0);
}

// A child that reads its input to the end must see that end at once when nothing is sent;
// with the input left open, cat would wait until the deadline.
TEST(Communicate, WithoutInputTheChildSeesEndOfInput) {
  for (const std::optional<std::string>& input :
       {std::optional<std::string>(), std::optional<std::string>("")}) {
    Finished done = run({"/bin/cat", {}, {}}, input);
    EXPECT_EQ(done.out, "");
    EXPECT_EQ(done.status.code, 0);
  }
}

TEST(Communicate, BothStreamsAreDrainedTogether) {
  // Both amounts are far beyond what a pipe holds, and the error stream is filled first. A parent
  // that read standard output to its end before touching the other would leave the shell stuck in
  // its first head until the deadline.
  Finished done = run(shell("head -c 3000000 /dev/zero >&2; head -c 2000000 /dev/zero"));
  EXPECT_EQ(done.err.size(), 3000000u);
  EXPECT_EQ(done.out.size(), 2000000u);
}

TEST(Communicate, BigInputIsEchoedWhileBeingWritten) {
  std::string input;
  // Counting lines make each part of the input different, so a lost, repeated or swapped block
  // changes the result.
  for (int i = 0; input.size() < 5'000'000; ++i) input += std::to_string(i) + "\n";
  Finished done = run({"/bin/cat", {}, {}}, input);
  // Compared inside EXPECT_TRUE so that a mismatch does not print two texts of about 5 MB each.
  EXPECT_TRUE(done.out == input);
}

// The write to a child that has gone raises SIGPIPE; it must neither end this process nor
// stay pending or blocked afterwards.
TEST(Communicate, ChildThatIgnoresItsInputIsNoError) {
  // The input is too big for the pipe to take whole, so the writer is still busy when the child
  // exits without reading.
  Finished done = run({"/bin/true", {}, {}}, std::string(8'000'000, 'x'));
  EXPECT_EQ(done.status.code, 0);
  sigset_t mask, pending;
  // With a null new set, the call only reads this thread's current mask.
  pthread_sigmask(SIG_SETMASK, nullptr, &mask);
  sigpending(&pending);
  EXPECT_FALSE(sigismember(&mask, SIGPIPE));
  EXPECT_FALSE(sigismember(&pending, SIGPIPE));
}

TEST(Communicate, ExitCodesAndSignals) {
  Finished three = run(shell("exit 3"));
  EXPECT_EQ(three.status.code, 3);
  // $$ is the shell's own process id, so the shell kills itself and leaves a signal but no exit
  // code.
  Finished killed = run(shell("kill -9 $$"));
  EXPECT_FALSE(killed.status.code.has_value());
  EXPECT_EQ(killed.status.signal, SIGKILL);
}

TEST(Communicate, DeadlineKillsAHungChild) {
  Child child = spawn_or_die({"/bin/sleep", {"30"}, {}});
  Communicated done = communicate(child, std::nullopt, Clock::now() + 200ms);
  EXPECT_TRUE(std::holds_alternative<TimedOut>(done));
  // The SIGKILL status is there at once, without another wait, because communicate has reaped the
  // child before reporting the timeout.
  TryWaitResult after = child.try_wait();
  ASSERT_TRUE(std::holds_alternative<ExitStatus>(after));
  EXPECT_EQ(std::get<ExitStatus>(after).signal, SIGKILL);
}

TEST(Spawn, EnvironmentChangesApplyOnTopOfTheInheritedOne) {
  // These calls change the test process itself, so both variables are unset again at the end.
  setenv("NATIVE_CORVEL_KEPT", "kept", 1);
  setenv("NATIVE_CORVEL_REMOVED", "present", 1);
  SpawnSpec spec =
      shell(R"(printf '%s|%s|%s' "$A" "${NATIVE_CORVEL_REMOVED-unset}" "$NATIVE_CORVEL_KEPT")");
  // A appears twice to show that the later change wins. The script's ${...-unset} prints its
  // fallback only for a variable that is truly unset; one that was merely empty would print
  // nothing between the bars.
  spec.env = {{"A", "1"}, {"NATIVE_CORVEL_REMOVED", std::nullopt}, {"A", "2"}};
  EXPECT_EQ(run(spec).out, "2|unset|kept");
  unsetenv("NATIVE_CORVEL_KEPT");
  unsetenv("NATIVE_CORVEL_REMOVED");
}

// A descriptor this process has open without close-on-exec must not reach the child, or a
// child of one test could hold another test's pipe open.
TEST(Spawn, OnlyTheStandardStreamsAreInherited) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  // The pipe must still be open while the shell runs, so it is closed only afterwards. $$ makes ls
  // list the descriptors of the shell's process id.
  Finished done = run(shell("ls /proc/$$/fd"));
  close(fds[0]);
  close(fds[1]);
  EXPECT_EQ(done.out, "0\n1\n2\n");
}

TEST(Spawn, MissingProgramIsNotFound) {
  // A program that cannot be executed comes back as an error from spawn itself, not as a child
  // with a failing exit code. The two texts differ only in the leading name of the error kind.
  auto spawned = Child::spawn({"/nonexistent/corvel", {}, {}});
  ASSERT_TRUE(std::holds_alternative<OsError>(spawned));
  OsError error = std::get<OsError>(spawned);
  EXPECT_EQ(error_description(error), "NotFound: No such file or directory (os error 2)");
  EXPECT_EQ(error_display(error), "No such file or directory (os error 2)");
}

TEST(Child, EndedStatusIsKeptAndKillingItIsQuiet) {
  Child child = spawn_or_die(shell("exit 5"));
  auto waited = child.wait_until(Clock::now() + 20s);
  ASSERT_TRUE(std::holds_alternative<std::optional<ExitStatus>>(waited));
  EXPECT_EQ(std::get<std::optional<ExitStatus>>(waited)->code, 5);
  // The system hands out an exit status once, so repeated calls succeed only because the handle
  // keeps it.
  for (int i = 0; i < 2; ++i) {
    TryWaitResult again = child.try_wait();
    ASSERT_TRUE(std::holds_alternative<ExitStatus>(again));
    EXPECT_EQ(std::get<ExitStatus>(again).code, 5);
  }
  // The child is already reaped and its process id may belong to another process, so this must
  // send nothing; the status stays 5 and does not turn into SIGKILL.
  child.kill_and_reap();
  EXPECT_EQ(std::get<ExitStatus>(child.try_wait()).code, 5);
}

TEST(Child, PassedDeadlineLeavesTheChildRunning) {
  Child child = spawn_or_die({"/bin/sleep", {"30"}, {}});
  // Unlike communicate, wait_until does not kill at its deadline: it returns an empty optional,
  // and the child can still be waited for.
  auto waited = child.wait_until(Clock::now() + 50ms);
  ASSERT_TRUE(std::holds_alternative<std::optional<ExitStatus>>(waited));
  EXPECT_FALSE(std::get<std::optional<ExitStatus>>(waited).has_value());
  EXPECT_TRUE(std::holds_alternative<StillRunning>(child.try_wait()));
  // Ends the sleep here, as it would otherwise outlive the test.
  child.kill_and_reap();
  EXPECT_EQ(std::get<ExitStatus>(child.try_wait()).signal, SIGKILL);
}

TEST(Child, ReleasingTheHandleLeavesTheChildRunning) {
  auto made = make_temp_dir("process_test-");
  ASSERT_TRUE(std::holds_alternative<fs::path>(made));
  const fs::path dir = std::get<fs::path>(made);
  // The child writes this file about 0.3 s after its handle is gone, so it can appear only if
  // releasing the handle did not kill the child.
  const fs::path marker = dir / "done";
  { Child child = spawn_or_die(shell("sleep 0.3; echo done > '" + marker.string() + "'")); }
  // Polls for at most 100 times 50 ms, about 5 s, and stops as soon as the file exists.
  for (int i = 0; i < 100 && !fs::exists(marker); ++i) std::this_thread::sleep_for(50ms);
  EXPECT_TRUE(fs::exists(marker));
  fs::remove_all(dir);
}

TEST(Files, TempDirsAreNewEmptyAndInsideTmpdir) {
  auto base = make_temp_dir("process_test_base-");
  ASSERT_TRUE(std::holds_alternative<fs::path>(base));
  const fs::path tmp = std::get<fs::path>(base);
  const char* previous = std::getenv("TMPDIR");
  // Copied because the setenv below may invalidate the pointer that getenv returned.
  std::string saved = previous ? previous : "";
  setenv("TMPDIR", tmp.c_str(), 1);
  auto first = make_temp_dir("home-");
  auto second = make_temp_dir("home-");
  // TMPDIR is put back before the assertions, since a failing ASSERT leaves the test at once and
  // later tests would inherit the changed value.
  if (previous) {
    setenv("TMPDIR", saved.c_str(), 1);
  } else {
    unsetenv("TMPDIR");
  }
  ASSERT_TRUE(std::holds_alternative<fs::path>(first));
  ASSERT_TRUE(std::holds_alternative<fs::path>(second));
  // Both calls used the same prefix, so the names differ by what make_temp_dir adds.
  EXPECT_NE(std::get<fs::path>(first), std::get<fs::path>(second));
  for (const auto& made : {first, second}) {
    const fs::path& dir = std::get<fs::path>(made);
    EXPECT_EQ(dir.parent_path(), tmp);
    EXPECT_TRUE(fs::is_directory(dir));
    EXPECT_TRUE(fs::is_empty(dir));
  }
  fs::remove_all(tmp);
}

TEST(Files, WriteFileTruncatesAndWritesExactBytes) {
  auto made = make_temp_dir("process_test-");
  ASSERT_TRUE(std::holds_alternative<fs::path>(made));
  const fs::path dir = std::get<fs::path>(made);
  EXPECT_FALSE(write_file(dir / "f", "a longer first content").has_value());
  // The second content is shorter on purpose: without truncation the file would read "ablonger
  // first content".
  EXPECT_FALSE(write_file(dir / "f", "ab").has_value());
  EXPECT_EQ(read_file(dir / "f"), "ab");
  // Missing parent directories are not created; the write reports ENOENT instead.
  auto missing = write_file(dir / "no/such/dir", "x");
  ASSERT_TRUE(missing.has_value());
  EXPECT_EQ(missing->code, ENOENT);
  fs::remove_all(dir);
}

}  // namespace
}  // namespace native_corvel
