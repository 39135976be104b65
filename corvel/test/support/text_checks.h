// Checks on what a command printed: a comparison of positions found in the text would show two
// numbers, so these show the text and the part looked for instead. Each records its failure and
// lets the test go on, as runner::expect_eq does.
#pragma once

#include <runner/source_location.h>

#include <string_view>

namespace corvel::testing {

// Fails the test at its end unless `part` occurs in `text`.
void expect_contains(std::string_view text, std::string_view part,
                     runner::SourceLocation where = runner::SourceLocation::current());

// Fails the test at its end when `part` occurs in `text`.
void expect_lacks(std::string_view text, std::string_view part,
                  runner::SourceLocation where = runner::SourceLocation::current());

// Fails the test at its end unless `text` starts with `prefix`.
void expect_starts_with(std::string_view text, std::string_view prefix,
                        runner::SourceLocation where = runner::SourceLocation::current());

}  // namespace corvel::testing
