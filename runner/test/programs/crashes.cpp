// Tests that end the process they run in, between tests that pass and one that fails: for the
// isolated mode (each test in a child process) and for the in-process crash handling.
// Each crash writes a line to std::cout first ("crash::NAME wrote this first"), which the
// runner keeps in every mode.
//   crash::segfault          an invalid write through a null pointer (SIGSEGV, access violation)
//   crash::abort             std::abort, after a line on standard error
//   crash::exit              std::exit(3)
//   crash::quick_exit        std::quick_exit(3), where the C library has it
//   crash::stack_overflow    recursion without end (SIGSEGV, stack overflow)
//   crash::thread_exception  an exception escaping a plain std::thread (std::terminate)
//   hang::sleeps             sleeps a minute; ignored unless run with --include-ignored
//   lingers::background      passes, leaving behind a process that holds its standard output
//                            and writes to it 20 s later; ignored unless --include-ignored
//   ignored_passes           passes; ignored unless run with --include-ignored
//   quoting::...             passes; its name holds quotes, backslashes and spaces
// With CRASHES_BROKEN_ENTRY set, the program's registry is one entry whose source path points
// nowhere: listing it in JSON crashes.
#include <runner/runner.h>
#include <runner/test.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace {

struct Action {
  const char* name;
  void (*run)();
};

void write_through_null() {
  // The pointer's value is read at run time and the write is volatile, so the compiler can
  // neither drop the write nor turn it into a trap of its own.
  volatile int* volatile target = nullptr;
  *target = 1;
}

void abort_with_note() {
  std::fputs("aborting on purpose\n", stderr);
  std::abort();
}

void exit_with_three() {
  std::exit(3);
}

// MinGW-w64's msvcrt has no quick_exit: there the row is left out.
#if defined(_WIN32) && !defined(_UCRT) && !defined(_MSC_VER)
#define CRASHES_QUICK_EXIT_ROW
#else
void quick_exit_with_three() {
  std::quick_exit(3);
}
#define CRASHES_QUICK_EXIT_ROW {"quick_exit", quick_exit_with_three},
#endif

// Each frame holds a buffer the compiler cannot drop, and the call (through a pointer read at
// run time, so that the compiler sees no recursion to refuse) is no tail call.
int recurse_without_end(int depth);
int (*volatile next_level)(int) = recurse_without_end;
int recurse_without_end(int depth) {
  volatile char frame[1024];
  frame[0] = static_cast<char>(depth);
  return next_level(depth + 1) + frame[0];
}

void overflow_the_stack() {
  std::cout << recurse_without_end(0);
}

void throw_on_plain_thread() {
  std::thread([] { throw std::runtime_error("escaped from a helper thread"); }).join();
}

constexpr Action crashes[] = {{"segfault", write_through_null},
                              {"abort", abort_with_note},
                              {"exit", exit_with_three},
                              CRASHES_QUICK_EXIT_ROW{"stack_overflow", overflow_the_stack},
                              {"thread_exception", throw_on_plain_thread}};

// The process left behind by lingers::background: this program again (Windows) or a copy of
// the test's process (POSIX), with the test's standard output.
constexpr const char* LINGERING = "CRASHES_LINGERING";

int linger() {
  std::this_thread::sleep_for(std::chrono::seconds(20));
  std::fputs("the process left behind still runs\n", stdout);
  std::fflush(stdout);
  return 0;
}

#ifdef _WIN32
void leave_a_process_behind() {
  wchar_t self[32768];
  DWORD length = GetModuleFileNameW(nullptr, self, 32768);
  if (length == 0 || length >= 32768) runner::fail("the program's own path is not known");
  SetEnvironmentVariableW(L"CRASHES_LINGERING", L"1");
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION info{};
  BOOL started =
      CreateProcessW(self, nullptr, nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &info);
  SetEnvironmentVariableW(L"CRASHES_LINGERING", nullptr);
  if (started == 0) runner::fail("the process to leave behind did not start");
  CloseHandle(info.hThread);
  CloseHandle(info.hProcess);
}
#else
void leave_a_process_behind() {
  std::fflush(stdout);
  pid_t pid = fork();
  if (pid < 0) runner::fail("the process to leave behind did not start");
  if (pid == 0) _exit(linger());
}
#endif

void sleep_a_minute() {
  std::this_thread::sleep_for(std::chrono::seconds(60));
}

constexpr Action hangs[] = {{"sleeps", sleep_a_minute}};

constexpr Action lingering[] = {{"background", leave_a_process_behind}};

// Quotes with and without backslashes before them, spaces, and a backslash at the end: the
// word a Windows command line takes the most care to quote.
constexpr Action quoted_names[] = {{R"(say \"hi\" to "you" \)", [] {}}};

}  // namespace

RUNNER_TEST(a_passes) {
  std::cout << "a_passes has passed\n";
  runner::check_eq(1 + 1, 2);
}

RUNNER_TEST(b_fails) {
  std::cout << "b_fails is about to fail\n";
  runner::check_eq(2 + 2, 5, "arithmetic");
}

RUNNER_TEST_TABLE(crash, crashes) {
  std::cout << "crash::" << row.name << " wrote this first\n";
  row.run();
}

RUNNER_TEST_TABLE(hang, hangs, .ignore = "sleeps a minute") {
  row.run();
}

RUNNER_TEST_TABLE(lingers, lingering, .ignore = "leaves a process behind") {
  row.run();
}

RUNNER_TEST(ignored_passes, .ignore = "passes when run") {}

RUNNER_TEST_TABLE(quoting, quoted_names) {
  row.run();
}

RUNNER_TEST(z_passes) {
  runner::check_eq(3 * 3, 9);
}

int main(int argc, char** argv) {
  if (std::getenv(LINGERING) != nullptr) return linger();
  if (std::getenv("CRASHES_BROKEN_ENTRY") != nullptr) {
    runner::TestEntry broken;
    broken.name = "broken";
    broken.test = [] { return std::optional<std::string>(); };
    broken.source_path = reinterpret_cast<const char*>(std::uintptr_t{16});
    const runner::TestEntry* registry[] = {&broken};
    return runner::runner_main(runner::utf8_arguments(argc, argv), registry);
  }
  return runner::run_registered(argc, argv);
}
