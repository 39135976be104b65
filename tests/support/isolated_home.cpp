// The isolated home: its making, its host files and its deletion.
#include "support/isolated_home.h"

#include <algorithm>
#include <chrono>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <variant>

#include <base/files.h>
#include <base/temp_dir.h>
#include <base/utf8_path.h>

#include "support/checks.h"
#include "support/suite_settings.h"

namespace native_corvel {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The host application's settings: where the tool lives and how its live commands start.
std::string settings_document(std::string_view tool_path) {
  std::string p(tool_path);
  std::replace(p.begin(), p.end(), '\\', '/');
  return R"({"env":{"CORVEL":")" + p + R"(","LIVE":")" + p + R"( live"},"hooks":{}})";
}

constexpr std::string_view AGENT_ID_REGISTRY = R"({"ids":[],"last_used":""})";

// A tool process may still be writing into the tree while it goes, so a failed deletion is
// tried again a few times (5 attempts 20 ms apart, a tenth of a second in all: long enough
// for a tool that is ending, short enough not to hold up the test); whatever remains after
// that is left without a word.
void remove_tree(const fs::path& path) {
  for (int attempt = 0; attempt < 5; ++attempt) {
    std::error_code error;
    fs::remove_all(path, error);
    if (!error && !path_exists(path)) return;
    std::this_thread::sleep_for(20ms);
  }
}

}  // namespace

IsolatedHome::IsolatedHome(IsolatedHome&& other) noexcept
    : path_(std::exchange(other.path_, fs::path())) {}

IsolatedHome::~IsolatedHome() {
  if (!path_.empty()) remove_tree(path_);
}

void create_dirs(const fs::path& path, Where where) {
  std::error_code error;
  fs::create_directories(path, error);
  if (error) fail_with_error(UNEXPECTED_ERROR, subprocess::OsError{error.value()}, where);
}

void write_or_fail(const fs::path& path, std::string_view bytes, Where where) {
  if (auto error = base::write_file(path, bytes)) {
    fail_with_error(UNEXPECTED_ERROR, *error, where);
  }
}

IsolatedHome make_home(Where where) {
  auto made = base::make_temp_dir("native_corvel-");
  if (auto* error = std::get_if<subprocess::OsError>(&made)) {
    fail_with_error(UNEXPECTED_ERROR, *error, where);
  }
  IsolatedHome home(std::get<fs::path>(std::move(made)));
  create_dirs(home.path() / ".claude", where);
  write_or_fail(home.path() / ".claude/settings.json",
                settings_document(suite_settings().tool_path), where);
  write_or_fail(home.path() / ".claude/LIVE_AGENT_IDS.json", AGENT_ID_REGISTRY, where);
  return home;
}

std::vector<subprocess::EnvChange> home_environment(const fs::path& home) {
  return {{"HOME", base::utf8_from_path(home)},
          {"USERPROFILE", base::utf8_from_path(home)},
          {"KRY_HOME", base::utf8_from_path(home / ".kry")}};
}

}  // namespace native_corvel
