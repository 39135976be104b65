// Runs a program with environment variables set, on the same standard streams, and ends with its
// exit value:   with_env NAME=VALUE... -- PROGRAM ARGS...
// Under Wine a Windows program's TMP and TEMP come from the prefix, not from the Linux
// environment, so the fault checks start the suite through this to give it a temporary directory
// of its own.
#include <subprocess/subprocess.h>

#include <algorithm>
#include <iostream>
#include <string>
#include <vector>

int main(int argc, char** argv) {
  using namespace subprocess;
  const std::vector<std::string> args = utf8_arguments(argc, argv);
  const auto separator = std::find(args.begin(), args.end(), "--");
  if (separator == args.end() || separator + 1 == args.end()) {
    std::cerr << "usage: with_env NAME=VALUE... -- PROGRAM ARGS...\n";
    return 64;
  }
  SpawnSpec spec{*(separator + 1),
                 {separator + 2, args.end()},
                 {},
                 Stdio::inherit,
                 Stdio::inherit,
                 Stdio::inherit,
                 false};
  for (auto it = args.begin() + 1; it != separator; ++it) {
    const std::size_t equals = it->find('=');
    if (equals == std::string::npos) {
      std::cerr << "with_env: expected NAME=VALUE, got " << *it << "\n";
      return 64;
    }
    spec.env.push_back({it->substr(0, equals), it->substr(equals + 1)});
  }
  auto spawned = Child::spawn(spec);
  if (auto* error = std::get_if<OsError>(&spawned)) {
    std::cerr << "with_env: cannot run " << spec.program << ": " << error_description(*error)
              << "\n";
    return 127;
  }
  auto waited = std::get<Child>(spawned).wait_until(std::chrono::steady_clock::time_point::max());
  if (auto* status = std::get_if<std::optional<ExitStatus>>(&waited); status && *status) {
    return (*status)->code.value_or(128 + (*status)->signal);
  }
  return 127;
}
