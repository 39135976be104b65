// Registries that exercise the engine, chosen by the first argument; the remaining
// arguments set options the way the command line would.
//   engine SCENARIO [threads=N] [fail_fast] [bench] [time] [ensure] [seed=N] [terse]
//                   [show_output] [nocapture] [slow_ms=N]
#include <chrono>
#include <cstring>
#include <iostream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "cli/runner_main.h"
#include "engine/slow_test_limit.h"
#include "runner/runner.h"

namespace {

using runner::TestEntry;
using Opt = std::optional<std::string>;

void sleep_ms(int ms) {
  std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// The contract of all the test bodies here: std::nullopt is a pass, a returned string is an error,
// and an exception is a failure too.
Opt passes() {
  return std::nullopt;
}
Opt prints_and_passes() {
  std::cout << "out line\n";
  std::cerr << "err line\n";
  return std::nullopt;
}
// Control does not come back from runner::fail, so no return follows it.
Opt fails_with_fail() {
  std::cout << "before the failure\n";
  runner::fail("expected 1, got 2");
}
Opt fails_quietly() {
  runner::fail("quiet failure");
}
Opt throws_runtime_error() {
  throw std::runtime_error("boom");
}
Opt throws_string() {
  throw std::string("a thrown string");
}
// An int carries no text, so an expected substring can't be looked for in it;
// `j_throws_int_expected_text` relies on that.
Opt throws_int() {
  throw 42;
}
// The one body here that fails by its return value instead of by runner::fail or a throw.
Opt returns_error() {
  return std::string("an error value");
}
Opt fails_with_hello_world() {
  runner::fail("says hello world here");
}
Opt fails_with_other_text() {
  runner::fail("says hello worle here");
}
// The volatile sum keeps the compiler from deleting the loop, so each iteration has real work to
// time.
void bench_body(runner::Bencher& b) {
  b.bytes = 1024;
  b.iter([] {
    volatile int x = 0;
    for (int i = 0; i < 100; ++i) x = x + i;
  });
}
Opt sleeps_then_passes() {
  sleep_ms(300);
  return std::nullopt;
}
Opt sleeps_then_fails() {
  sleep_ms(150);
  runner::fail("late failure");
}
// The line is printed only after the three seconds, so it can appear only if the process is still
// alive by then, even when the run has given up on the test.
Opt sleeps_long() {
  sleep_ms(3000);
  std::cout << "abandoned test still printing\n";
  return std::nullopt;
}
// Nothing is thrown, so there is no exception for the runner to catch: the line above is already
// written when the terminate handler takes over.
Opt terminates() {
  std::cout << "captured before terminate\n";
  std::terminate();
}

// Parallel capture: each test interleaves many lines on both streams, with its own name.
template <int N>
Opt chatty() {
  // Each test writes 200 lines to each stream and yields at 0, 50, 100 and 150, which gives the
  // other threads chances to cut in. The number N in each line shows whose capture it belongs to.
  for (int i = 0; i < 200; ++i) {
    std::cout << "chatty" << N << " out " << i << "\n";
    std::cerr << "chatty" << N << " err " << i << "\n";
    if (i % 50 == 0) std::this_thread::yield();
  }
  runner::fail("chatty" + std::to_string(N) + " done");
}

// A test whose helper thread writes into the test's capture.
Opt child_thread_output() {
  // The handle has to be taken here, on the test's own thread, since the helper starts without
  // this test's capture. The adoption lasts until the end of the lambda.
  runner::CaptureHandle handle = runner::current_capture();
  std::thread child([handle] {
    runner::CaptureAdoption adopt(handle);
    std::cout << "from the helper thread\n";
  });
  // Join before failing: the line must be written by then, and unwinding past a joinable
  // std::thread would call std::terminate.
  child.join();
  runner::fail("shows the helper's output");
}

// The position is a fixed one, not where the body really stands, so messages that quote it survive
// edits to this file. Callers must keep the characters of `name` alive as long as the entry.
TestEntry make(const char* name, runner::TestFunction fn) {
  TestEntry e;
  e.name = name;
  e.source_path = "runner/test/programs/engine.cpp";
  e.start_line = 10;
  e.start_col = 4;
  e.test_kind = runner::TestKind::integration;
  e.test = fn;
  return e;
}

// One entry for each way to end or be marked, with names that ascend from a_ to p_ in registry
// order. Flags are set before push_back, which stores a copy.
std::vector<TestEntry> mixed() {
  std::vector<TestEntry> v;
  v.push_back(make("a_passes", passes));
  // A benchmark has no test function; `bench` is set in its place.
  TestEntry bench = make("b_bench", nullptr);
  bench.bench = bench_body;
  v.push_back(bench);
  v.push_back(make("c_fails", fails_with_fail));
  TestEntry ignored = make("d_ignored", passes);
  ignored.ignore = true;
  v.push_back(ignored);
  TestEntry ignored_msg = make("e_ignored_with_message", passes);
  ignored_msg.ignore = true;
  ignored_msg.ignore_message = "needs a network";
  v.push_back(ignored_msg);
  TestEntry expected_any = make("f_expected_any", fails_quietly);
  expected_any.expected_failure = {runner::ExpectedFailureKind::any, nullptr};
  v.push_back(expected_any);
  TestEntry expected_text = make("g_expected_text", fails_with_hello_world);
  expected_text.expected_failure = {runner::ExpectedFailureKind::with_message, "hello world"};
  v.push_back(expected_text);
  // The body says "worle" where "world" is expected, so this failure must not count as the
  // expected one.
  TestEntry wrong_text = make("h_expected_text_differs", fails_with_other_text);
  wrong_text.expected_failure = {runner::ExpectedFailureKind::with_message, "hello world"};
  v.push_back(wrong_text);
  TestEntry no_panic = make("i_expected_but_passes", passes);
  no_panic.expected_failure = {runner::ExpectedFailureKind::any, nullptr};
  v.push_back(no_panic);
  TestEntry non_text = make("j_throws_int_expected_text", throws_int);
  non_text.expected_failure = {runner::ExpectedFailureKind::with_message, "x"};
  v.push_back(non_text);
  v.push_back(make("k_throws_runtime_error", throws_runtime_error));
  v.push_back(make("l_throws_string", throws_string));
  v.push_back(make("m_returns_error", returns_error));
  v.push_back(make("n_prints_and_passes", prints_and_passes));
  TestEntry compile_fail = make("o_compile_fail", passes);
  compile_fail.compile_fail = true;
  v.push_back(compile_fail);
  TestEntry no_run = make("p_no_run", passes);
  no_run.no_run = true;
  v.push_back(no_run);
  return v;
}

// Makes tests t000, t001 and so on, of which the one at index `fail_at` fails; -1 matches no
// index, so all pass.
std::vector<TestEntry> many_passing(int count, int fail_at) {
  // The entries point into these strings, so they must outlive the call. The reserve keeps them in
  // place: growth would move them, and short names live inside the string objects. A second call
  // clears them and invalidates the entries of the first.
  static std::vector<std::string> names;
  names.clear();
  names.reserve(static_cast<std::size_t>(count));
  std::vector<TestEntry> v;
  for (int i = 0; i < count; ++i) {
    char name[32];
    // Zero padding keeps byte order equal to registry order: t009 comes before t010.
    std::snprintf(name, sizeof name, "t%03d", i);
    names.emplace_back(name);
    v.push_back(make(names.back().c_str(), i == fail_at ? fails_quietly : passes));
  }
  return v;
}

std::vector<TestEntry> scenario(const std::string& name) {
  if (name == "mixed") return mixed();
  if (name == "pass1") return {make("only_test", passes)};
  if (name == "terse87") return many_passing(87, -1);
  if (name == "terse88") return many_passing(88, -1);
  // Index 5 is t005, the sixth of 22 tests.
  if (name == "terse_fail6") return many_passing(22, 5);
  if (name == "failfast") {
    return {make("a_passes", passes), make("b_fails", fails_quietly), make("c_passes", passes)};
  }
  // With threads=2 the first test fails at once while the second sleeps, so the third is still
  // waiting when the failure arrives.
  if (name == "failfast_parallel") {
    return {make("a_fails", fails_quietly), make("b_sleeps", sleeps_long),
            make("c_never_started", passes)};
  }
  if (name == "slow") return {make("slow_one", sleeps_long), make("quick", passes)};
  // On three threads these finish in the reverse of registry order: c_fast at once, b_medium after
  // 150 ms, a_slow after 300 ms.
  if (name == "completion_order") {
    return {make("a_slow", sleeps_then_passes), make("b_medium", sleeps_then_fails),
            make("c_fast", passes)};
  }
  if (name == "chatty") {
    return {make("chatty0", chatty<0>), make("chatty1", chatty<1>), make("chatty2", chatty<2>),
            make("chatty3", chatty<3>), make("chatty4", chatty<4>), make("chatty5", chatty<5>)};
  }
  if (name == "child_thread") return {make("child_thread", child_thread_output)};
  if (name == "terminate") return {make("terminates", terminates)};
  if (name == "printer") return {make("n_prints_and_passes", prints_and_passes)};
  if (name == "kinds") {
    TestEntry unit = make("unit_kind", passes);
    unit.test_kind = runner::TestKind::unit;
    return {unit, make("integration_kind", passes)};
  }
  // An unknown scenario name gives an empty registry, not an error.
  return {};
}

std::optional<std::string> value_of(const std::string& arg, const char* key) {
  std::string prefix = std::string(key) + "=";
  // rfind with position 0 tries only the start of the string, so this is a prefix test:
  // "threads=4" gives "4", while a bare "threads" gives nothing.
  if (arg.rfind(prefix, 0) == 0) return arg.substr(prefix.size());
  return std::nullopt;
}

runner::RunnerOptions options_from(const std::vector<std::string>& args) {
  runner::RunnerOptions o;
  // Arguments 0 and 1 are the program and the scenario. Words that match no option are ignored.
  for (std::size_t i = 2; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (auto v = value_of(arg, "threads")) o.test_threads = std::stoul(*v);
    if (auto v = value_of(arg, "seed")) o.shuffle_seed = std::stoull(*v);
    if (auto v = value_of(arg, "slow_ms")) {
      // This limit is not part of the returned options but is set in the runner directly, so it
      // must happen before the run starts.
      runner::set_slow_test_limit(std::chrono::milliseconds(std::stoi(*v)));
    }
    if (arg == "fail_fast") o.fail_fast = true;
    if (arg == "bench") {
      // Benchmarks alone; `bench_and_test` leaves run_tests as it was.
      o.run_benchmarks = true;
      o.run_tests = false;
    }
    if (arg == "bench_and_test") o.run_benchmarks = true;
    if (arg == "time") o.time_options = runner::TimeOptions{};
    if (arg == "ensure") {
      // Assigning fresh options means `ensure` needs no `time` beside it. Order matters if both
      // are given: a later `time` resets error_on_excess.
      o.time_options = runner::TimeOptions{};
      o.time_options->error_on_excess = true;
    }
    if (arg == "terse") o.format = runner::OutputFormat::terse;
    if (arg == "show_output") o.show_output = true;
    if (arg == "nocapture") o.no_capture = true;
    if (arg == "list") o.list = true;
  }
  return o;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args = runner::utf8_arguments(argc, argv);
  // The registry holds pointers into this vector, so it must not grow or be reassigned once they
  // are taken.
  static std::vector<TestEntry> entries = scenario(args.size() > 1 ? args[1] : "");
  std::vector<const TestEntry*> registry;
  for (const TestEntry& e : entries) registry.push_back(&e);
  return runner::run_with_options(options_from(args), registry);
}
