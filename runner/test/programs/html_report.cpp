// A registry for the HTML run report's tests, built by hand so that names can hold anything:
//   a_passes, b_prints_and_passes      pass ("b" prints a line)
//   c_fails_with_markup                prints markup, ill-formed UTF-8, a terminal escape and a
//                                      line separator, then fails with markup in its message
//   d_ignored                          ignored, with a reason
//   quoting::</script>...              passes; its name holds markup, quotes and U+2028
//   sleeps::{10,20,30}_ms              pass after sleeping, so that threads overlap
//   x_ends_unseen                      waits until the page at TESTRUN_HTML_FILE names it as
//                                      running, then ends the process at once with status 7, as
//                                      a termination would; ignored unless --include-ignored
// HTML_REPORT_MANY=N adds N tests many::case_NNNN that sleep up to 3 ms and pass, every 100th
// failing after a line of output: a run of a realistic size for the page.
#include <runner/runner.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace {

std::optional<std::string> passes() {
  return std::nullopt;
}

std::optional<std::string> prints_and_passes() {
  std::cout << "a line from a passing test\n";
  return std::nullopt;
}

std::optional<std::string> fails_with_markup() {
  std::cout << "<script>alert(1)</script>\n"
            << "bad \xff\xfe bytes & \x1b[1mbold\x1b[0m\n"
            << "separated\xe2\x80\xa8line ]]> </pre>\n";
  runner::fail("expected <b>&amp;</b>");
}

template <int Milliseconds>
std::optional<std::string> sleeps() {
  std::this_thread::sleep_for(std::chrono::milliseconds(Milliseconds));
  return std::nullopt;
}

std::string read_file(const char* path) {
  std::ifstream file(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

std::optional<std::string> ends_unseen() {
  const char* path = std::getenv("TESTRUN_HTML_FILE");
  if (path == nullptr) return "TESTRUN_HTML_FILE is not set";
  const std::string running = "<li class=\"running\"><code>x_ends_unseen</code>";
  for (int tick = 0; tick < 600; ++tick) {
    // Closed before the pause: on Windows an open file cannot be replaced.
    if (read_file(path).find(running) != std::string::npos) std::_Exit(7);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return "the page never named this test as running";
}

// One generated test: how long it sleeps and whether it fails come from its number.
class ManyCase : public runner::TestBody {
 public:
  explicit ManyCase(int number) : number_(number) {}
  void run() const override {
    std::this_thread::sleep_for(std::chrono::microseconds(number_ * 7919 % 3000));
    if (number_ % 100 == 99) {
      std::cout << "case " << number_ << " looked at its input\n";
      runner::fail("case " + std::to_string(number_) + " fails on purpose");
    }
  }

 private:
  int number_;
};

runner::TestEntry make(const char* name, runner::TestFunction test) {
  runner::TestEntry entry;
  entry.name = name;
  entry.source_path = "runner/test/programs/html_report.cpp";
  entry.start_line = entry.end_line = 1;
  entry.test_kind = runner::TestKind::unit;
  entry.test = test;
  return entry;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<runner::TestEntry> entries = {
      make("a_passes", passes),
      make("b_prints_and_passes", prints_and_passes),
      make("c_fails_with_markup", fails_with_markup),
      make("d_ignored", passes),
      make("quoting::</script><b>\"bold\" & 'so'</b>\xe2\x80\xa8", passes),
      make("sleeps::10_ms", sleeps<10>),
      make("sleeps::20_ms", sleeps<20>),
      make("sleeps::30_ms", sleeps<30>),
      make("x_ends_unseen", ends_unseen),
  };
  entries[3].ignore = true;
  entries[3].ignore_message = "waits for <later> & more";
  entries[8].ignore = true;
  entries[8].ignore_message = "ends the process";

  const char* many = std::getenv("HTML_REPORT_MANY");
  int count = many != nullptr ? std::atoi(many) : 0;
  std::deque<std::string> names;
  std::deque<ManyCase> bodies;
  for (int number = 0; number < count; ++number) {
    char name[32];
    std::snprintf(name, sizeof name, "many::case_%04d", number);
    names.emplace_back(name);
    bodies.emplace_back(number);
    runner::TestEntry entry = make(names.back().c_str(), nullptr);
    entry.body = &bodies.back();
    entries.push_back(entry);
  }

  std::vector<const runner::TestEntry*> registry;
  for (const runner::TestEntry& entry : entries) registry.push_back(&entry);
  return runner::runner_main(runner::utf8_arguments(argc, argv), registry);
}
