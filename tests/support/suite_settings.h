// The settings of a run of the suite: which tool it runs and how long any run of the tool may
// last. Both are fixed when the suite is built and may be overridden for one run through the
// environment (tests/README.md, "Settings").
#pragma once

#include <chrono>
#include <optional>
#include <string>

namespace native_corvel {

struct SuiteSettings {
  std::string tool_path;              // absolute, in the platform's own spelling
  std::chrono::seconds safety_limit;  // a run of the tool that outlasts it is killed
};

// Reads NATIVE_CORVEL_TOOL and NATIVE_CORVEL_SAFETY_LIMIT over the built-in defaults, once,
// before any test runs. Returns a one-line description of a malformed value (the settings then
// stay as built), or nothing.
std::optional<std::string> load_suite_settings();

// The settings of this run: those loaded at start-up, else the built-in ones.
const SuiteSettings& suite_settings();

}  // namespace native_corvel
