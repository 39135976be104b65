#include "support/cli_harness.h"

#include <sstream>
#include <utility>

#include "base/utf8_path.h"
#include "cli.h"
#include "context.h"

namespace corvel::testing {
namespace {

class StringInput : public Input {
 public:
  StringInput(std::string bytes, bool terminal) : bytes_(std::move(bytes)), terminal_(terminal) {}
  bool is_terminal() const override { return terminal_; }
  // Input longer than limit gives nullopt and stays in place. Otherwise the bytes are handed over
  // once, and a second call returns an empty string.
  std::optional<std::string> read_all(std::size_t limit) override {
    if (bytes_.size() > limit) return std::nullopt;
    return std::exchange(bytes_, {});
  }

 private:
  std::string bytes_;
  bool terminal_;
};

class StringOutput : public Output {
 public:
  bool write(std::string_view bytes) override {
    text.append(bytes);
    return true;
  }
  std::string text;
};

}  // namespace

std::map<std::string, std::string> home_env(const std::filesystem::path& home) {
  return {{"HOME", base::utf8_from_path(home)},
          {"USERPROFILE", base::utf8_from_path(home)},
          {"KRY_HOME", base::utf8_from_path(home / ".kry")}};
}

CliOutcome run_in_process(const std::vector<std::string>& args,
                          const std::map<std::string, std::string>& env,
                          const std::optional<std::string>& input, bool input_is_terminal) {
  StringInput in(input.value_or(""), input_is_terminal);
  StringOutput out;
  std::ostringstream err;
  // A name missing from env reads as unset, even if the test process itself has that variable.
  Context ctx{[&env](std::string_view name) -> std::optional<std::string> {
                const auto it = env.find(std::string(name));
                if (it == env.end()) return std::nullopt;
                return it->second;
              },
              in, out, err, false};
  CliOutcome outcome;
  outcome.status = run_cli(args, ctx);
  outcome.out = out.text;
  outcome.err = err.str();
  return outcome;
}

}  // namespace corvel::testing
