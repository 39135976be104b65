// A registry of tests with long outputs, for the reports' handling of them:
//   big_output_1..3   each prints REPORT_COST_MIB MiB (default 3) of text that mixes every case
//                     the reports escape (multi-byte and ill-formed UTF-8, "]]>", "<?", control
//                     bytes, carriage returns, markup characters), then fails; big_output_1
//                     also writes what it printed to the file REPORT_COST_COPY, when set; the
//                     text ends in a line feed
//   ends_unseen       waits until the JUnit file names it as running, then ends the process at
//                     once with status 7 (nothing runs on the way out)
#include <runner/test.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <thread>

namespace {

std::string setting(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

// The same text for the same size on every run.
std::string mixed_text(std::size_t size) {
  static const char* const parts[] = {"a plain line of text\n",
                                      "\xC3\xA9t\xC3\xA9 ",
                                      "\xE2\x82\xAC",
                                      "]]>",
                                      "<?xml",
                                      "]]]",
                                      "\r\n",
                                      "\xFF",
                                      "\xE2\x82",
                                      "\x01\x1B[31m",
                                      "&<>\"'",
                                      "\xEF\xBF\xBE",
                                      "\xF0\x9F\x98\x80",
                                      "\t",
                                      "<",
                                      "]"};
  std::string text;
  text.reserve(size + 64);
  std::uint32_t state = 12345;
  while (text.size() < size) {
    state = state * 1103515245u + 12345u;
    std::uint32_t pick = (state >> 16) % 40;
    if (pick < std::size(parts)) {
      text += parts[pick];
    } else if (pick == 39 && (state & 0x100) != 0) {
      // Long stretches without a byte a piece may end after.
      for (int i = 0; i < 3000; ++i) text += (i % 2 != 0) ? "\xC3\xA9" : "]";
    } else {
      text += static_cast<char>('a' + pick % 26);
    }
  }
  // Ends a line: what the test's failure adds after it starts a section of its own.
  text.resize(size - 1);
  text += '\n';
  return text;
}

std::string printed() {
  std::string mib = setting("REPORT_COST_MIB");
  return mixed_text((mib.empty() ? 3 : std::stoul(mib)) * 1024 * 1024);
}

void print_and_fail(bool copy) {
  std::string text = printed();
  if (std::string path = setting("REPORT_COST_COPY"); copy && !path.empty())
    std::ofstream(path, std::ios::binary) << text;
  std::cout.write(text.data(), static_cast<std::streamsize>(text.size()));
  runner::fail("printed much and failed");
}

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

RUNNER_TEST(big_output_1) {
  print_and_fail(true);
}

RUNNER_TEST(big_output_2) {
  print_and_fail(false);
}

RUNNER_TEST(big_output_3) {
  print_and_fail(false);
}

RUNNER_TEST(ends_unseen) {
  const std::string running = "name=\"ends_unseen\" time=\"0\"><error ";
  for (int tick = 0; tick < 600; ++tick) {
    if (read_file(setting("TESTRUN_JUNIT_FILE")).find(running) != std::string::npos) std::_Exit(7);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  runner::fail("the report file never named this test as running");
}

int main(int argc, char** argv) {
  return runner::run_registered(argc, argv);
}
