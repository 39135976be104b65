#include "check/line_diff.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace runner::detail {
namespace {

// Unchanged lines shown on each side of a change.
constexpr std::size_t CONTEXT = 3;
// The largest table of the line comparison (lines of the left by lines of the right, once the
// lines common to both ends are set aside): 4 MB.
constexpr std::size_t MAX_CELLS = 1'000'000;
// The most lines of diff shown; a failure message is not the place for more.
constexpr std::size_t MAX_LINES = 60;
// The most characters of a line shown.
constexpr std::size_t LINE_WIDTH = 120;

using Lines = std::vector<std::string_view>;

// The lines of a text, split at each '\n'; the empty piece after a final '\n' counts as a
// line unless `drop_last_empty` (when both texts end with one, that piece tells nothing).
Lines split_lines(std::string_view text, bool drop_last_empty) {
  Lines lines;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find('\n', start)) != std::string_view::npos;) {
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  if (start < text.size() || !drop_last_empty) lines.push_back(text.substr(start));
  return lines;
}

// One line of the diff: a mark and the line numbers (from 0) before it on each side.
struct Step {
  char mark;  // ' ', '-' or '+'
  std::size_t left;
  std::size_t right;
};

// The steps from the left's lines to the right's, along a longest common subsequence of the
// lines between `common_front` and the common tail.
std::vector<Step> steps(const Lines& left, const Lines& right, std::size_t common_front,
                        std::size_t common_back) {
  std::size_t n = left.size() - common_front - common_back;
  std::size_t m = right.size() - common_front - common_back;
  // longest[i * (m + 1) + j]: the longest common subsequence of the middles' lines from i and j.
  std::vector<std::uint32_t> longest((n + 1) * (m + 1), 0);
  auto at = [&](std::size_t i, std::size_t j) -> std::uint32_t& {
    return longest[i * (m + 1) + j];
  };
  for (std::size_t i = n; i-- > 0;) {
    for (std::size_t j = m; j-- > 0;) {
      at(i, j) = left[common_front + i] == right[common_front + j]
                     ? at(i + 1, j + 1) + 1
                     : std::max(at(i + 1, j), at(i, j + 1));
    }
  }
  std::vector<Step> out;
  for (std::size_t k = 0; k < common_front; ++k) out.push_back({' ', k, k});
  std::size_t i = 0;
  std::size_t j = 0;
  while (i < n || j < m) {
    std::size_t l = common_front + i;
    std::size_t r = common_front + j;
    if (i < n && j < m && left[l] == right[r]) {
      out.push_back({' ', l, r});
      ++i;
      ++j;
    } else if (i < n && (j == m || at(i + 1, j) >= at(i, j + 1))) {
      out.push_back({'-', l, r});  // removals before additions, as diffs show them
      ++i;
    } else {
      out.push_back({'+', l, r});
      ++j;
    }
  }
  for (std::size_t k = 0; k < common_back; ++k) {
    out.push_back({' ', common_front + n + k, common_front + m + k});
  }
  return out;
}

std::string shown_line(char mark, std::string_view line, const EscapeStyle& style) {
  std::string text(1, mark);
  std::size_t width = 0;
  for (std::size_t offset = 0; offset < line.size();) {
    ShownPiece piece = shown_piece(line, offset, style);
    if (width + piece.width > LINE_WIDTH) return text + "...";
    text += piece.shown;
    width += piece.width;
    offset += piece.size;
  }
  return text;
}

// "-3,4": where a hunk starts on one side (from 1, or the line before it when it holds none)
// and how many lines of that side it holds.
std::string hunk_range(char sign, std::size_t first, std::size_t count) {
  return sign + std::to_string(count == 0 ? first : first + 1) + "," + std::to_string(count);
}

}  // namespace

std::string line_diff(std::string_view left, std::string_view right, const EscapeStyle& style) {
  bool both_end_lines =
      !left.empty() && left.back() == '\n' && !right.empty() && right.back() == '\n';
  Lines left_lines = split_lines(left, both_end_lines);
  Lines right_lines = split_lines(right, both_end_lines);
  std::size_t shorter = std::min(left_lines.size(), right_lines.size());
  std::size_t front = 0;
  while (front < shorter && left_lines[front] == right_lines[front]) ++front;
  std::size_t back = 0;
  while (back < shorter - front &&
         left_lines[left_lines.size() - 1 - back] == right_lines[right_lines.size() - 1 - back]) {
    ++back;
  }
  std::size_t n = left_lines.size() - front - back;
  std::size_t m = right_lines.size() - front - back;
  if (n + 1 > MAX_CELLS / (m + 1)) {
    return " too many lines to compare line by line; the first different line is line " +
           std::to_string(front + 1);
  }
  std::vector<Step> all = steps(left_lines, right_lines, front, back);

  std::vector<std::size_t> changes;
  for (std::size_t k = 0; k < all.size(); ++k) {
    if (all[k].mark != ' ') changes.push_back(k);
  }
  std::vector<std::string> out;
  out.push_back(" diff of the lines (-left +right):");
  for (std::size_t c = 0; c < changes.size();) {
    // A hunk holds the changes that lie within 2 * CONTEXT unchanged lines of each other,
    // with CONTEXT lines around them.
    std::size_t last = c;
    while (last + 1 < changes.size() && changes[last + 1] - changes[last] - 1 <= 2 * CONTEXT) {
      ++last;
    }
    std::size_t begin = changes[c] > CONTEXT ? changes[c] - CONTEXT : 0;
    std::size_t end = std::min(all.size(), changes[last] + 1 + CONTEXT);
    std::size_t left_count = 0;
    std::size_t right_count = 0;
    for (std::size_t s = begin; s < end; ++s) {
      if (all[s].mark != '+') ++left_count;
      if (all[s].mark != '-') ++right_count;
    }
    out.push_back("@@ " + hunk_range('-', all[begin].left, left_count) + " " +
                  hunk_range('+', all[begin].right, right_count) + " @@");
    for (std::size_t s = begin; s < end; ++s) {
      const Step& step = all[s];
      std::string_view line = step.mark == '+' ? right_lines[step.right] : left_lines[step.left];
      out.push_back(shown_line(step.mark, line, style));
    }
    c = last + 1;
  }

  std::string text;
  std::size_t shown = std::min(out.size(), MAX_LINES);
  for (std::size_t i = 0; i < shown; ++i) {
    if (i != 0) text += '\n';
    text += out[i];
  }
  if (out.size() > shown) {
    text += "\n... " + std::to_string(out.size() - shown) + " more lines of the diff";
  }
  return text;
}

}  // namespace runner::detail
