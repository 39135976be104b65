// The --help text: a usage line, one block per option, and the fixed explanations.
#include <string>
#include <string_view>
#include <vector>

#include "cli/options.h"
#include "cli/table.h"
#include "util/text.h"

namespace runner {
namespace {

// Headings shorter than this share their line with the description. With the width below, a
// description row ends at column 78 at the latest, unless a single word is longer than the width.
constexpr std::size_t DESCRIPTION_COLUMN = 24;
constexpr std::size_t DESCRIPTION_WIDTH = 54;

// Printed as it stands and not passed through description_rows(), so its line breaks have to be
// placed by hand.
constexpr std::string_view EXPLANATIONS =
    "The FILTER string is tested against the name of all tests, and only those\n"
    "tests whose names contain the filter are run. Multiple filter strings may\n"
    "be passed, which will run all tests matching any of the filters.\n"
    "\n"
    "By default, all tests are run in parallel. This can be altered with the\n"
    "--test-threads flag when running tests (set it to 1).\n"
    "\n"
    "By default, the tests are run in alphabetical order. Use --shuffle to run\n"
    "the tests in random order. Pass the generated \"shuffle seed\" to\n"
    "--shuffle-seed to run the tests in the same order again. Note that\n"
    "--shuffle and --shuffle-seed do not affect whether the tests are run in\n"
    "parallel.\n"
    "\n"
    "All tests have their standard output and standard error captured by default.\n"
    "This can be overridden with the --no-capture flag to a value other than \"0\".\n"
    "Logging is not captured by default.\n";

// How tests are declared: the macros of runner/test.h and the fields of a TestEntry.
constexpr std::string_view TEST_MARKERS =
    "Test Attributes:\n"
    "\n"
    "    `RUNNER_TEST(name)` - A test to be run: the body that follows takes no\n"
    "                          arguments. In a registry built by hand, an entry\n"
    "                          (a runner::TestEntry) with `.test` or `.body`.\n"
    "    `.bench = function` - The entry is a benchmark to be run. The function\n"
    "                          takes one argument, the runner::Bencher.\n"
    "    `.should_fail`      - The test passes only if its code fails: a failed\n"
    "                          check, runner::fail() or a thrown exception. A\n"
    "                          text may be given which the failure message must\n"
    "                          contain: RUNNER_TEST(name, .should_fail_with =\n"
    "                          \"exit code 2\") (in an entry, `.expected_failure`).\n"
    "    `.ignore = \"why\"`   - Given to a test, the runner ignores the test\n"
    "                          during normal runs. Running with --ignored or\n"
    "                          --include-ignored runs such tests; the text may\n"
    "                          say why the test is ignored.\n";

// The words are views into `line` and are valid only as long as its text. Runs of blanks give no
// empty words. A line feed is not a separator here, since description_rows() cuts the lines first.
std::vector<std::string_view> split_words(std::string_view line) {
  std::vector<std::string_view> words;
  std::size_t pos = 0;
  while (pos < line.size()) {
    std::size_t start = line.find_first_not_of(" \t\r\f\v", pos);
    if (start == std::string_view::npos) break;
    std::size_t end = line.find_first_of(" \t\r\f\v", start);
    if (end == std::string_view::npos) end = line.size();
    words.push_back(line.substr(start, end - start));
    pos = end;
  }
  return words;
}

// Each description line packed into rows of at most 54 characters; a line starts a new row.
std::vector<std::string> description_rows(std::string_view description) {
  std::vector<std::string> rows;
  std::size_t pos = 0;
  // The `<=` allows one last pass with an empty line when the text is empty or ends in a line
  // feed. That pass adds no row, and `pos` then moves past the size and ends the loop.
  while (pos <= description.size()) {
    std::size_t end = description.find('\n', pos);
    if (end == std::string_view::npos) end = description.size();
    std::string row;
    for (std::string_view word : split_words(description.substr(pos, end - pos))) {
      // The 1 is the joining space: a row of 50 characters takes a word of 3 (54 in all), while a
      // word of 4 would make 55 and starts a new row. A word longer than the width is never split;
      // it gets a row of its own.
      if (!row.empty() && row.size() + 1 + word.size() > DESCRIPTION_WIDTH) {
        rows.push_back(std::move(row));
        // A moved-from string has no guaranteed content, so it is cleared before it is filled
        // again.
        row.clear();
      }
      if (!row.empty()) row += ' ';
      row += word;
    }
    // Blank lines in a description produce no row and so vanish from the help.
    if (!row.empty()) rows.push_back(std::move(row));
    pos = end + 1;
  }
  return rows;
}

// "    -h, --help " and the like, with the value hint.
std::string option_heading(const OptionDef& option) {
  std::string heading = "    ";
  if (option.short_name != '\0') {
    heading += '-';
    heading += option.short_name;
    heading += option.long_name.empty() ? " " : ", ";
  } else {
    // Four spaces take the place of "-h, ", so long names start in the same column with or without
    // a short name.
    heading += "    ";
  }
  if (!option.long_name.empty()) {
    heading += "--";
    heading += option.long_name;
    heading += ' ';
  }
  heading += option.hint;
  return heading;
}

// Lays out one option: the heading, then its description from column 24 on. "    -h, --help " has
// 15 characters and gets 9 spaces; a heading of 24 or more stands alone, and the description
// starts on the next line. The block has no line end of its own; help_text() adds the separators.
std::string option_block(const OptionDef& option) {
  const std::string indent(DESCRIPTION_COLUMN, ' ');
  std::string block = option_heading(option);
  if (block.size() < DESCRIPTION_COLUMN) {
    block.append(DESCRIPTION_COLUMN - block.size(), ' ');
  } else {
    block += '\n';
    block += indent;
  }
  std::vector<std::string> rows = description_rows(option.description);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (i > 0) block += '\n' + indent;
    block += rows[i];
  }
  return block;
}

}  // namespace

std::string help_text(const std::string& program_name) {
  std::string text = "Usage: " + lossy_utf8(program_name) + " [OPTIONS] [FILTERS...]\n\nOptions:\n";
  bool first = true;
  for (const OptionDef& option : option_table()) {
    if (option.hidden) continue;
    // The separator goes before each shown block but the first, so hidden options leave no empty
    // line behind.
    if (!first) text += '\n';
    first = false;
    text += option_block(option);
  }
  // The first line feed ends the last option block; the other two give two blank lines.
  text += "\n\n\n";
  text += EXPLANATIONS;
  text += '\n';
  text += TEST_MARKERS;
  return text;
}

}  // namespace runner
