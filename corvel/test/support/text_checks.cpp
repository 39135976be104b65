#include "support/text_checks.h"

#include <runner/runner.h>
#include <runner/show_value.h>

#include <string>

namespace corvel::testing {
namespace {

// The runner's layout of a failed comparison: the assertion, then each side on a line of its
// own with its label right-aligned.
void report(const char* assertion, std::string_view text, const char* label, std::string_view part,
            runner::SourceLocation where) {
  runner::add_failure(std::string("assertion `") + assertion + "` failed\n" + "  text: " +
                          runner::show_value(text) + "\n" + label + runner::show_value(part),
                      where);
}

}  // namespace

void expect_contains(std::string_view text, std::string_view part, runner::SourceLocation where) {
  if (text.find(part) == std::string_view::npos) {
    report("text contains part", text, "  part: ", part, where);
  }
}

void expect_lacks(std::string_view text, std::string_view part, runner::SourceLocation where) {
  if (text.find(part) != std::string_view::npos) {
    report("text lacks part", text, "  part: ", part, where);
  }
}

void expect_starts_with(std::string_view text, std::string_view prefix,
                        runner::SourceLocation where) {
  if (!text.starts_with(prefix)) {
    report("text starts with prefix", text, "prefix: ", prefix, where);
  }
}

}  // namespace corvel::testing
