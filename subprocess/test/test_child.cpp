// A child of known behaviour for the process library's tests, the same on every platform.
//   cat                  copies standard input to standard output
//   exit N               ends with exit value N
//   crash                ends the way a crash does
//   flood OUT ERR        writes ERR bytes to standard error, then OUT bytes to standard output
//   args ARG...          prints each argument followed by a line feed
//   env NAME             prints the variable's value, or <unset>
//   sleep MS             sleeps, then ends with 0
//   touch-after MS FILE  sleeps, then creates FILE
//   make-temp-dir        makes a temporary directory and prints its path
//   hang-with-child      starts a child of its own that sleeps on the same standard streams,
//                        prints "started", then sleeps as well
//   leave-child          starts such a child, prints "started", then ends with 0 at once
#include <base/files.h>
#include <base/temp_dir.h>
#include <base/utf8_path.h>
#include <subprocess/subprocess.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

using subprocess::Stdio;

void put(std::FILE* stream, const std::string& bytes) {
  std::fwrite(bytes.data(), 1, bytes.size(), stream);
  std::fflush(stream);
}

void sleep_ms(const std::string& ms) {
  std::this_thread::sleep_for(std::chrono::milliseconds(std::stol(ms)));
}

int hang_with_child(const std::string& self, bool leave) {
  auto spawned = subprocess::Child::spawn(
      {self, {"sleep", "30000"}, {}, Stdio::inherit, Stdio::inherit, Stdio::inherit, false});
  if (!std::holds_alternative<subprocess::Child>(spawned)) return 2;
  put(stdout, "started\n");
  if (!leave) sleep_ms("30000");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  subprocess::binary_standard_streams();
  const std::vector<std::string> args = subprocess::utf8_arguments(argc, argv);
  const std::string mode = args.size() > 1 ? args[1] : "";
  if (mode == "cat") {
    char buffer[65536];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, stdin)) > 0;) {
      std::fwrite(buffer, 1, n, stdout);
    }
    return 0;
  }
  if (mode == "exit") return static_cast<int>(std::stoll(args.at(2)));
  if (mode == "crash") subprocess::die_abruptly();
  if (mode == "flood") {
    put(stderr, std::string(std::stoul(args.at(3)), 'e'));
    put(stdout, std::string(std::stoul(args.at(2)), 'o'));
    return 0;
  }
  if (mode == "args") {
    for (std::size_t i = 2; i < args.size(); ++i) put(stdout, args[i] + "\n");
    return 0;
  }
  if (mode == "env") {
    put(stdout, subprocess::env_var(args.at(2)).value_or("<unset>"));
    return 0;
  }
  if (mode == "sleep") return sleep_ms(args.at(2)), 0;
  if (mode == "touch-after") {
    sleep_ms(args.at(2));
    return base::write_file(base::path_from_utf8(args.at(3)), "done") ? 1 : 0;
  }
  if (mode == "make-temp-dir") {
    auto made = base::make_temp_dir("subprocess_test-");
    if (auto* error = std::get_if<subprocess::OsError>(&made)) {
      put(stderr, subprocess::error_description(*error));
      return 1;
    }
    put(stdout, base::utf8_from_path(std::get<std::filesystem::path>(made)));
    return 0;
  }
  if (mode == "hang-with-child") return hang_with_child(args[0], false);
  if (mode == "leave-child") return hang_with_child(args[0], true);
  put(stderr, "test_child: unknown mode '" + mode + "'\n");
  return 64;
}
