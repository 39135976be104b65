// The process library, driven with a small child program of known behaviour.
#include <base/files.h>
#include <base/folders.h>
#include <base/temp_dir.h>
#include <base/utf8_path.h>
#include <gtest/gtest.h>
#include <subprocess/subprocess.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <string>
#include <thread>
#include <variant>

namespace subprocess {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

SpawnSpec child(std::vector<std::string> args) {
  return {TEST_CHILD, std::move(args), {}};
}

Child spawn_or_die(const SpawnSpec& spec) {
  auto spawned = Child::spawn(spec);
  if (auto* error = std::get_if<OsError>(&spawned)) {
    ADD_FAILURE() << "spawn failed: " << error_description(*error);
    std::abort();
  }
  return std::get<Child>(std::move(spawned));
}

// Runs the child to its end with a generous deadline; fails the test otherwise.
Finished run(const SpawnSpec& spec, const std::optional<std::string>& input = std::nullopt) {
  Child started = spawn_or_die(spec);
  Communicated done = communicate(started, input, Clock::now() + 20s);
  EXPECT_TRUE(std::holds_alternative<Finished>(done)) << "the run did not finish";
  if (auto* finished = std::get_if<Finished>(&done)) return *finished;
  return {};
}

TEST(Communicate, InputArrivesExactlyAndEnds) {
  Finished done = run(child({"cat"}), std::string("hello world\r\n\n\x00\xff", 16));
  EXPECT_EQ(done.out, std::string("hello world\r\n\n\x00\xff", 16));
  EXPECT_EQ(done.status.code, 0);
}

// A child that reads its input to the end must see that end at once when nothing is sent; with
// the input left open, it would wait until the deadline.
TEST(Communicate, WithoutInputTheChildSeesEndOfInput) {
  for (const std::optional<std::string>& input :
       {std::optional<std::string>(), std::optional<std::string>("")}) {
    Finished done = run(child({"cat"}), input);
    EXPECT_EQ(done.out, "");
    EXPECT_EQ(done.status.code, 0);
  }
}

TEST(Communicate, BothStreamsAreDrainedTogether) {
  Finished done = run(child({"flood", "2000000", "3000000"}));
  EXPECT_EQ(done.err.size(), 3000000u);
  EXPECT_EQ(done.out.size(), 2000000u);
}

TEST(Communicate, BigInputIsEchoedWhileBeingWritten) {
  std::string input;
  for (int i = 0; input.size() < 5'000'000; ++i) input += std::to_string(i) + "\n";
  Finished done = run(child({"cat"}), input);
  EXPECT_TRUE(done.out == input);
}

TEST(Communicate, ChildThatIgnoresItsInputIsNoError) {
  Finished done = run(child({"exit", "0"}), std::string(1 << 20, 'x'));
  EXPECT_EQ(done.status.code, 0);
}

TEST(Spawn, ExitValuesArriveUnchanged) {
  for (int code : {0, 1, 3, 101, 255}) {
    EXPECT_EQ(run(child({"exit", std::to_string(code)})).status.code, code) << code;
  }
}

// A crash has no exit code on POSIX (a signal ended it) and a negative one on Windows, where the
// 32-bit exit value 0xC0000005 is read as signed.
TEST(Spawn, CrashIsReportedAsTheSignalOrTheSignedExitValue) {
  ExitStatus status = run(child({"crash"})).status;
  if (status.code) {
    EXPECT_EQ(*status.code, -1073741819);
  } else {
    EXPECT_EQ(status.signal, 9);
  }
}

TEST(Spawn, ArgumentsArriveUnchanged) {
  const std::vector<std::string> args = {"plain",
                                         "with space",
                                         "",
                                         "quote\"inside",
                                         "trailing\\",
                                         "trailing space\\",
                                         "\\\\server\\share\\",
                                         "a\\\\\"b",
                                         "tab\there",
                                         "h\xC3\xA9llo w\xC3\xB6rld",
                                         "*",
                                         "%PATH%"};
  std::vector<std::string> all = {"args"};
  all.insert(all.end(), args.begin(), args.end());
  std::string expected;
  for (const std::string& arg : args) expected += arg + "\n";
  EXPECT_EQ(run(child(all)).out, expected);
}

TEST(Spawn, EnvironmentChangesApplyOnTopOfTheInheritedOne) {
  struct Case {
    std::vector<EnvChange> changes;
    std::string name;
    std::string expected;
  };
  const std::string inherited = env_var("PATH").value_or("<unset>");
  const Case cases[] = {
      {{{"SUBPROCESS_TEST_VAR", "value with spaces \xC3\xA9"}},
       "SUBPROCESS_TEST_VAR",
       "value with spaces \xC3\xA9"},
      {{{"SUBPROCESS_TEST_VAR", "first"}, {"SUBPROCESS_TEST_VAR", "last"}},
       "SUBPROCESS_TEST_VAR",
       "last"},
      {{{"SUBPROCESS_TEST_VAR", "set"}, {"SUBPROCESS_TEST_VAR", std::nullopt}},
       "SUBPROCESS_TEST_VAR",
       "<unset>"},
      {{{"SUBPROCESS_TEST_VAR", "first"}, {"OTHER", "x"}, {"SUBPROCESS_TEST_VAR", "again"}},
       "SUBPROCESS_TEST_VAR",
       "again"},
      {{{"PATH", std::nullopt}}, "PATH", "<unset>"},
      {{{"OTHER", "x"}}, "PATH", inherited},
      // A name that begins another one changes only itself.
      {{{"PAT", std::nullopt}}, "PATH", inherited},
      {{{"PAT", "x"}}, "PATH", inherited},
  };
  for (const Case& c : cases) {
    SpawnSpec spec = child({"env", c.name});
    spec.env = c.changes;
    EXPECT_EQ(run(spec).out, c.expected) << c.name;
  }
}

TEST(Spawn, MissingProgramIsNotFound) {
  auto spawned = Child::spawn({(fs::temp_directory_path() / "no-such-program").string(), {}, {}});
  ASSERT_TRUE(std::holds_alternative<OsError>(spawned));
  std::string text = error_description(std::get<OsError>(spawned));
  EXPECT_TRUE(text.starts_with("NotFound: ")) << text;
  EXPECT_TRUE(text.ends_with("(os error 2)")) << text;
}

TEST(TryWait, StatusIsKeptAcrossCalls) {
  Child started = spawn_or_die(child({"exit", "3"}));
  auto waited = started.wait_until(Clock::now() + 20s);
  ASSERT_TRUE(std::holds_alternative<std::optional<ExitStatus>>(waited));
  for (int i = 0; i < 2; ++i) {
    TryWaitResult again = started.try_wait();
    ASSERT_TRUE(std::holds_alternative<ExitStatus>(again));
    EXPECT_EQ(std::get<ExitStatus>(again).code, 3);
  }
  started.kill_and_reap();  // on an ended child: nothing happens
  EXPECT_EQ(std::get<ExitStatus>(started.try_wait()).code, 3);
}

TEST(TryWait, RunningChildIsStillRunningUntilKilled) {
  Child started = spawn_or_die(child({"sleep", "60000"}));
  EXPECT_TRUE(std::holds_alternative<StillRunning>(started.try_wait()));
  auto waited = started.wait_until(Clock::now() + 200ms);
  ASSERT_TRUE(std::holds_alternative<std::optional<ExitStatus>>(waited));
  EXPECT_FALSE(std::get<std::optional<ExitStatus>>(waited).has_value());
  started.kill_and_reap();
  EXPECT_TRUE(std::holds_alternative<ExitStatus>(started.try_wait()));
}

// At the deadline the child is killed together with the child it started, which holds the same
// pipes: the output reaches its end only when both are gone.
TEST(Communicate, DeadlineKillsTheChildAndWhatItStarted) {
  Child started = spawn_or_die(child({"hang-with-child"}));
  Pipe out = started.take_stdout();
  char buffer[16];
  auto got = out.read_some(buffer, sizeof buffer);  // "started": the grandchild runs
  ASSERT_TRUE(std::holds_alternative<std::size_t>(got));
  EXPECT_EQ(std::string(buffer, std::get<std::size_t>(got)), "started\n");
  auto done = std::async(std::launch::async, [&] {
    Communicated result = communicate(started, std::nullopt, Clock::now() + 500ms);
    return std::holds_alternative<TimedOut>(result);
  });
  ASSERT_EQ(done.wait_for(20s), std::future_status::ready) << "communicate did not return";
  EXPECT_TRUE(done.get());
  auto ended = std::async(std::launch::async, [&] {
    std::size_t total = 0;
    while (true) {
      auto more = out.read_some(buffer, sizeof buffer);
      if (!std::holds_alternative<std::size_t>(more) || std::get<std::size_t>(more) == 0) break;
      total += std::get<std::size_t>(more);
    }
    return total;
  });
  ASSERT_EQ(ended.wait_for(20s), std::future_status::ready)
      << "the grandchild outlived the kill and still holds the pipe";
}

// A child that ends, leaving a process of its group that holds its output: the output is read
// a short while after the child's end, then what it left behind is ended. The child's own
// status and output come back.
TEST(Communicate, AfterTheChildsEndWhatItLeftBehindIsEnded) {
  Child started = spawn_or_die(child({"leave-child"}));
  auto done = std::async(std::launch::async, [&] {
    return communicate(started, std::nullopt, Clock::now() + 20s, 250ms);
  });
  ASSERT_EQ(done.wait_for(15s), std::future_status::ready)
      << "communicate waited for what the child left behind";
  Communicated result = done.get();
  ASSERT_TRUE(std::holds_alternative<Finished>(result));
  const auto& finished = std::get<Finished>(result);
  EXPECT_EQ(finished.status.code, 0);
  EXPECT_EQ(finished.out, "started\n");
}

TEST(Child, ReleasingTheHandleLeavesTheChildRunning) {
  base::TempDir dir("subprocess_test-");
  const fs::path marker = dir.path() / "marker";
  {
    SpawnSpec spec = child({"touch-after", "300", base::utf8_from_path(marker)});
    spec.in = spec.out = spec.err = Stdio::inherit;
    spawn_or_die(spec);
  }
  for (int i = 0; i < 200 && !fs::exists(marker); ++i) std::this_thread::sleep_for(50ms);
  EXPECT_TRUE(fs::exists(marker));
}

// A program deeper than the 260 characters Windows once limited paths to starts as any other:
// the isolated mode starts test programs from wherever their build tree is.
TEST(Child, StartsAProgramWhosePathIsLong) {
  base::TempDir dir("subprocess_test-");
  fs::path folder = dir.path();
  while (folder.native().size() <= 280) folder /= std::string(60, 'd');
  ASSERT_FALSE(base::create_folders(folder));
  std::ifstream source(base::path_from_utf8(TEST_CHILD), std::ios::binary);
  const std::string bytes{std::istreambuf_iterator<char>(source), std::istreambuf_iterator<char>()};
  ASSERT_FALSE(bytes.empty());
  const fs::path program = folder / base::path_from_utf8(TEST_CHILD).filename();
  ASSERT_FALSE(base::write_file(program, bytes));
  std::error_code ignored;  // Windows has no execute permission to give
  fs::permissions(program, fs::perms::owner_exec, fs::perm_options::add, ignored);
  Finished done = run({base::utf8_from_path(program), {"cat"}, {}}, std::string("far away"));
  EXPECT_EQ(done.out, "far away");
  EXPECT_EQ(done.status.code, 0);
  // The standard library's removal stops at 260 characters on Windows; the base calls do not.
  base::remove_entry(program);
  for (fs::path at = folder; at != dir.path(); at = at.parent_path()) base::remove_entry(at);
}

// An empty TMPDIR means "unset": the directory is made in the next place, not in the current
// directory and not with an error. Run as a child so that the test's own environment stays.
TEST(Files, EmptyTempVariableCountsAsUnset) {
  SpawnSpec spec = child({"make-temp-dir"});
  spec.env = {{"TMPDIR", ""}, {"TMP", ""}, {"TEMP", ""}, {"TEMPDIR", ""}};
  Finished done = run(spec);
  EXPECT_EQ(done.status.code, 0) << done.err;
  EXPECT_FALSE(done.out.empty());
  EXPECT_TRUE(base::path_from_utf8(done.out).is_absolute()) << done.out;
  std::error_code ignored;
  fs::remove(base::path_from_utf8(done.out), ignored);
}

}  // namespace
}  // namespace subprocess
