// The home directory each test makes for the tool: a fresh directory in the system's temporary
// directory with the host application's files, deleted with everything in it when the test
// ends, however it ends.
#pragma once

#include <runner/source_location.h>

#include <filesystem>
#include <string_view>
#include <utility>
#include <vector>

#include <subprocess/subprocess.h>

namespace native_corvel {

// A home directory of one test, deleted with everything in it when released.
class IsolatedHome {
 public:
  explicit IsolatedHome(std::filesystem::path path) : path_(std::move(path)) {}
  IsolatedHome(IsolatedHome&& other) noexcept;
  IsolatedHome& operator=(IsolatedHome&&) = delete;
  ~IsolatedHome();
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// A new home with the host application's settings (naming the tool of this run) and its empty
// agent-id registry; a failure to make it fails the test.
IsolatedHome make_home(runner::SourceLocation where = runner::SourceLocation::current());

// The variables through which the tool finds the home, whatever its platform reads.
std::vector<subprocess::EnvChange> home_environment(const std::filesystem::path& home);

// Directory and file making that fails the test on an error.
void create_dirs(const std::filesystem::path& path, runner::SourceLocation where);
void write_or_fail(const std::filesystem::path& path, std::string_view bytes,
                   runner::SourceLocation where);

}  // namespace native_corvel
