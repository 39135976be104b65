#include <windows.h>

// shellapi.h needs windows.h first.
#include <shellapi.h>

#include <string>
#include <vector>

#include "base/wide_text.h"
#include "runner/runner.h"

namespace runner {

std::vector<std::string> utf8_arguments(int argc, char** argv) {
  int count = 0;
  LPWSTR* words = CommandLineToArgvW(GetCommandLineW(), &count);
  // Without the wide command line, the narrow words are the best there is.
  if (words == nullptr) return std::vector<std::string>(argv, argv + argc);
  std::vector<std::string> args;
  for (int i = 0; i < count; ++i) args.push_back(base::utf8_from_wide(words[i]));
  LocalFree(words);
  return args;
}

}  // namespace runner
