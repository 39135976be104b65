/*
 * Compares a test's output with a stored file and, when they differ, explains the difference as a
 * unified diff. matches_golden_in reads the stored bytes, then passes, replaces the file or writes
 * the output beside it, depending on the match and on UPDATE_GOLDEN. For the diff, split_lines
 * cuts both texts, edit_script aligns the lines, and unified_diff groups the edits into hunks that
 * hunk prints. The edits point into the split lines, so those must outlive them.
 */
#include "support/golden.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

namespace runner_test {
namespace {

constexpr std::size_t DIFF_CONTEXT = 3;

// Empty text has no lines. A last line without a line feed carries the marker as part of its text,
// so "a" and "a\n" compare as different lines and the diff shows why.
std::vector<std::string> split_lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find('\n', start);
    if (end == std::string::npos) {
      lines.push_back(text.substr(start) + "\n\\ No newline at end of file");
      break;
    }
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

// One line of the edit script: ' ' kept, '-' only expected, '+' only actual.
struct Edit {
  char kind;
  std::size_t old_line;  // 0-based positions, the next line of each side
  std::size_t new_line;
  const std::string* text;
};

// The longest common subsequence of lines; expected outputs are short, so the table is too.
std::vector<Edit> edit_script(const std::vector<std::string>& a,
                              const std::vector<std::string>& b) {
  // common[i][j] is the length of the longest common subsequence of a from line i and b from line
  // j. The extra row and column stay zero and stand for a side that has run out.
  std::vector<std::vector<std::size_t>> common(a.size() + 1,
                                               std::vector<std::size_t>(b.size() + 1));
  // Filled from the end, since a cell needs its neighbours at i + 1 and j + 1. The walk below can
  // then go forward: for a = {x, y} and b = {y, z}, dropping x leaves 1 common line and adding y
  // leaves 0, so the script is -x, y kept, +z.
  for (std::size_t i = a.size(); i-- > 0;) {
    for (std::size_t j = b.size(); j-- > 0;) {
      common[i][j] =
          a[i] == b[j] ? common[i + 1][j + 1] + 1 : std::max(common[i + 1][j], common[i][j + 1]);
    }
  }
  std::vector<Edit> edits;
  std::size_t i = 0;
  std::size_t j = 0;
  while (i < a.size() || j < b.size()) {
    if (i < a.size() && j < b.size() && a[i] == b[j]) {
      edits.push_back({' ', i, j, &a[i]});
      ++i, ++j;
    } else if (i < a.size() && (j == b.size() || common[i + 1][j] >= common[i][j + 1])) {
      edits.push_back({'-', i, j, &a[i]});  // removals first, as diffs show them
      ++i;
    } else {
      edits.push_back({'+', i, j, &b[j]});
      ++j;
    }
  }
  return edits;
}

// Prints the edits from `first` up to but not including `last`; the range must not be empty, as
// the header takes its positions from the first edit. Kept lines count for both sides.
std::string hunk(const std::vector<Edit>& edits, std::size_t first, std::size_t last) {
  std::size_t old_count = 0;
  std::size_t new_count = 0;
  std::string body;
  for (std::size_t k = first; k < last; ++k) {
    old_count += edits[k].kind != '+' ? 1 : 0;
    new_count += edits[k].kind != '-' ? 1 : 0;
    body += edits[k].kind + *edits[k].text + "\n";
  }
  const auto range = [](std::size_t start, std::size_t count) {
    // Line numbers start at 1, but a side without lines names the line before the hunk: two lines
    // added to an empty file give "-0,0 +1,2".
    return std::to_string(count == 0 ? start : start + 1) + "," + std::to_string(count);
  };
  return "@@ -" + range(edits[first].old_line, old_count) + " +" +
         range(edits[first].new_line, new_count) + " @@\n" + body;
}

// A file that cannot be opened reads as empty, so a missing golden file shows the whole output as
// added lines.
std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void write_file(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

}  // namespace

std::string unified_diff(const std::string& expected, const std::string& actual,
                         const std::string& expected_label, const std::string& actual_label) {
  const auto a = split_lines(expected);
  const auto b = split_lines(actual);
  const auto edits = edit_script(a, b);
  std::string diff;
  std::size_t k = 0;
  while (k < edits.size()) {
    if (edits[k].kind == ' ') {
      ++k;
      continue;
    }
    // A hunk runs from DIFF_CONTEXT lines before a change to DIFF_CONTEXT after the last change
    // that is not separated from the next by more than twice the context.
    std::size_t first = k > DIFF_CONTEXT ? k - DIFF_CONTEXT : 0;
    std::size_t end = k;
    while (end < edits.size()) {
      std::size_t next = end;
      while (next < edits.size() && edits[next].kind == ' ') ++next;
      // With three lines of context, changes with six kept lines between them share a hunk, while
      // seven kept lines split them. The next hunk therefore never starts inside the one before.
      if (next == edits.size() || next - end > 2 * DIFF_CONTEXT) break;
      end = next + 1;
      while (end < edits.size() && edits[end].kind != ' ') ++end;
    }
    const std::size_t last = std::min(edits.size(), end + DIFF_CONTEXT);
    diff += hunk(edits, first, last);
    k = last;
  }
  if (diff.empty()) return diff;
  return "--- " + expected_label + "\n+++ " + actual_label + "\n" + diff;
}

::testing::AssertionResult matches_golden_in(const std::filesystem::path& dir,
                                             const std::string& actual, const std::string& name) {
  const std::filesystem::path expected_path = dir / name;
  const std::filesystem::path received_path = expected_path.string() + ".received";
  const std::string expected = read_file(expected_path);
  // Passing an error code keeps a failed removal from throwing and failing a comparison that has
  // already passed.
  std::error_code ignored;
  if (actual == expected) {
    std::filesystem::remove(received_path, ignored);
    return ::testing::AssertionSuccess();
  }
  const char* update = std::getenv("UPDATE_GOLDEN");
  // Just the value "1" accepts the output; an empty value or "true" still fails the test.
  if (update != nullptr && std::string(update) == "1") {
    write_file(expected_path, actual);
    std::filesystem::remove(received_path, ignored);
    return ::testing::AssertionSuccess() << "updated " << expected_path.string();
  }
  write_file(received_path, actual);
  const std::string shown = (dir.filename() / name).generic_string();
  return ::testing::AssertionFailure()
         << "the output differs from " << expected_path.string() << "; it is in "
         << received_path.string() << " (UPDATE_GOLDEN=1 accepts it)\n"
         << unified_diff(expected, actual, shown, shown + ".received");
}

}  // namespace runner_test
