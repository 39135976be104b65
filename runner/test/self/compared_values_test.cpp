// The values under a failed comparison (runner::detail::compared_values): short ones as
// show_value has them, long ones cut around their first difference, multi-line texts with a
// diff of their lines.
#include <runner/show_value.h>
#include <runner/test.h>

#include <cstddef>
#include <list>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace {

using runner::detail::compared_values;

// One row of the table. shown is worked out while the table is initialized, so the test body only
// has to compare it with expected, the complete text including its line breaks.
struct Compared {
  const char* name;
  std::string shown;
  std::string expected;
};

std::string repeated(std::size_t count, char c) {
  return std::string(count, c);
}

// `count` euro signs, U+20AC, three bytes each in UTF-8.
std::string euros(std::size_t count) {
  // These characters tell bytes and characters apart. 100 of them fill 300 bytes, so the X or Y
  // after them is reported at byte 300, yet the window still shows 24 characters before it and 55
  // after it, 80 in all. Counting the window in bytes would show about a third of that.
  std::string text;
  for (std::size_t i = 0; i < count; ++i) text += "\xe2\x82\xac";
  return text;
}

// Each element equals its index, so the expected texts can be read as positions. With a difference
// at index 20 the window begins at 15 and its sixteen elements end at 30; dots stand on a side
// where elements are left out.
std::vector<int> counting(int count) {
  std::vector<int> numbers;
  for (int i = 0; i < count; ++i) numbers.push_back(i);
  return numbers;
}

// Takes the vector by value, so the caller's stays as it was and a row can build both sides from
// the same call. The index is not checked and must be below the size.
std::vector<int> with(std::vector<int> numbers, std::size_t index, int value) {
  numbers[index] = value;
  return numbers;
}

// A map iterates in key order, so with these keys the position of a pair equals its key, and the
// "index 3" of the long_maps row is a position. Fewer than five pairs come before it, so the
// window starts at the first pair and shows 0 to 15.
std::map<int, int> identity_map(int count) {
  std::map<int, int> map;
  for (int i = 0; i < count; ++i) map[i] = i;
  return map;
}

// The same for a map. operator[] would insert a missing key and so lengthen the map; the table
// uses a key that is present, which keeps both sides at 20 elements.
std::map<int, int> with(std::map<int, int> map, int key, int value) {
  map[key] = value;
  return map;
}

// "line 00\nline 01\n...", `count` lines with no newline after the last.
std::string numbered_lines(int count, int upper_case_line = -1) {
  std::string text;
  for (int i = 0; i < count; ++i) {
    if (i != 0) text += '\n';
    // The default of -1 equals no line number, so without the second argument the text has no
    // upper-case line.
    text += i == upper_case_line ? "LINE " : "line ";
    // Two digits by hand, with a leading zero, keep the lines equally long. This holds for numbers
    // up to 99, so count must not be above 100.
    text += static_cast<char>('0' + i / 10);
    text += static_cast<char>('0' + i % 10);
  }
  return text;
}

// Has the type const char*, so compared_values gets a null text pointer here and not a nullptr_t.
const char* const null_text = nullptr;

// A value whose text shows only part of what operator== compares.
struct Measured {
  int shown;
  int unit;
  // The defaulted comparison looks at shown and unit, while the output operator below writes shown
  // alone. Two values can thus print alike and still be unequal.
  bool operator==(const Measured&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Measured& value) {
  return out << value.shown;
}

// Gives the element at other_unit_at the unit 1 and the others 0. An index past the end, such as
// 99 for 30 elements, leaves all units at 0. So measured(30, 99) and measured(30, 12) print the
// same and differ only at index 12, which just an element comparison can find.
std::vector<Measured> measured(int count, std::size_t other_unit_at) {
  std::vector<Measured> values;
  for (int i = 0; i < count; ++i) values.push_back({i, i == static_cast<int>(other_unit_at)});
  return values;
}

const Compared cases[] = {
    // Short values: exactly the two lines of show_value's texts.
    {"numbers", compared_values(6, 7), "  left: 6\n right: 7"},
    {"texts", compared_values(std::string("abc"), "abd"), "  left: \"abc\"\n right: \"abd\""},
    {"null_text_against_text", compared_values(null_text, "x"), "  left: nullptr\n right: \"x\""},
    {"short_ranges", compared_values(std::vector<int>{1, 2}, std::vector<int>{1, 3}),
     "  left: [1, 2]\n right: [1, 3]"},
    {"short_maps", compared_values(std::map<int, char>{{1, 'a'}}, std::map<int, char>{{1, 'b'}}),
     "  left: {1: 'a'}\n right: {1: 'b'}"},
    {"valid_utf8_stays_decoded", compared_values(std::string("caf\xc3\xa9"), "cafe"),
     "  left: \"caf\xc3\xa9\"\n right: \"cafe\""},

    // One side not valid UTF-8: both show their bytes, so the differing one stands out.
    {"invalid_utf8_escapes_both",
     compared_values(std::string("\xf0\x10\x8d\x86"), "\xf0\x90\x8d\x86"),
     R"(  left: "\xf0\x10\x8d\x86"
 right: "\xf0\x90\x8d\x86")"},

    // Long texts: one window for both, 24 characters before the difference, 80 in all.
    {"long_texts_cut_around_the_difference",
     compared_values(repeated(200, 'a') + "X" + repeated(100, 'b'),
                     repeated(200, 'a') + "Y" + repeated(100, 'b')),
     "  left: ...\"" + repeated(24, 'a') + "X" + repeated(55, 'b') + "\"...\n right: ...\"" +
         repeated(24, 'a') + "Y" + repeated(55, 'b') +
         "\"...\n first difference at byte 200 (left: 301 bytes, right: 301 bytes)"},
    // Characters of three bytes: the cut falls between characters, not inside one.
    {"long_texts_cut_between_characters",
     compared_values(euros(100) + "X" + euros(100), euros(100) + "Y" + euros(100)),
     "  left: ...\"" + euros(24) + "X" + euros(55) + "\"...\n right: ...\"" + euros(24) + "Y" +
         euros(55) + "\"...\n first difference at byte 300 (left: 601 bytes, right: 601 bytes)"},
    {"long_texts_differing_near_their_start",
     compared_values("ab" + repeated(100, 'c'), "aB" + repeated(100, 'c')),
     "  left: \"ab" + repeated(78, 'c') + "\"...\n right: \"aB" + repeated(78, 'c') +
         "\"...\n first difference at byte 1 (left: 102 bytes, right: 102 bytes)"},
    {"long_text_and_its_continuation",
     compared_values(repeated(90, 'a'), repeated(90, 'a') + "tail"),
     "  left: ...\"" + repeated(24, 'a') + "\"\n right: ...\"" + repeated(24, 'a') +
         "tail\"\n first difference at byte 90 (left: 90 bytes, right: 94 bytes)"},
    {"long_equal_texts_show_their_start", compared_values(repeated(100, 'a'), repeated(100, 'a')),
     "  left: \"" + repeated(80, 'a') + "\"...\n right: \"" + repeated(80, 'a') + "\"..."},
    {"long_text_against_another_kind", compared_values(repeated(100, 'a'), 5),
     "  left: \"" + repeated(80, 'a') + "\"...\n right: 5"},

    // Long ranges: five elements before the difference, sixteen in all.
    {"long_ranges_cut_around_the_difference",
     compared_values(counting(40), with(counting(40), 20, -1)),
     "  left: [..., 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, ...]\n"
     " right: [..., 15, 16, 17, 18, 19, -1, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, ...]\n"
     " first difference at index 20 (left: 40 elements, right: 40 elements)"},
    {"long_range_and_its_continuation", compared_values(counting(20), counting(21)),
     "  left: [..., 15, 16, 17, 18, 19]\n"
     " right: [..., 15, 16, 17, 18, 19, 20]\n"
     " first difference at index 20 (left: 20 elements, right: 21 elements)"},
    {"long_maps", compared_values(identity_map(20), with(identity_map(20), 3, -3)),
     "  left: {0: 0, 1: 1, 2: 2, 3: 3, 4: 4, 5: 5, 6: 6, 7: 7, 8: 8, 9: 9, 10: 10, 11: 11, "
     "12: 12, 13: 13, 14: 14, 15: 15, ...}\n"
     " right: {0: 0, 1: 1, 2: 2, 3: -3, 4: 4, 5: 5, 6: 6, 7: 7, 8: 8, 9: 9, 10: 10, 11: 11, "
     "12: 12, 13: 13, 14: 14, 15: 15, ...}\n"
     " first difference at index 3 (left: 20 elements, right: 20 elements)"},

    // Ranges compare element by element, not by their texts.
    {"long_ranges_find_a_difference_their_texts_hide",
     compared_values(measured(30, 99), measured(30, 12)),
     "  left: [..., 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, ...]\n"
     " right: [..., 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, ...]\n"
     " first difference at index 12 (left: 30 elements, right: 30 elements)"},
    // Ranges of different types: by the texts of their elements.
    {"long_ranges_of_different_types",
     compared_values(counting(20), std::list<int>{0,  1,  2,  3,  4,  5,  6,  7,  8,  9,
                                                  10, 11, 12, 13, 14, 15, 16, 17, 18, 91}),
     "  left: [..., 14, 15, 16, 17, 18, 19]\n"
     " right: [..., 14, 15, 16, 17, 18, 91]\n"
     " first difference at index 19 (left: 20 elements, right: 20 elements)"},
    {"long_range_against_another_kind", compared_values(counting(20), 5),
     "  left: [0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, ...]\n right: 5"},

    // Values of different types that show alike: followed by their types.
    {"float_against_double", compared_values(0.1f, 0.1),
     "  left: 0.1 (float)\n right: 0.1 (double)"},
    {"optionals_of_float_and_double",
     compared_values(std::optional<float>(0.1f), std::optional<double>(0.1)),
     "  left: optional(0.1) (std::optional<float>)\n"
     " right: optional(0.1) (std::optional<double>)"},
    {"float_against_double_that_show_apart", compared_values(0.5f, 0.25),
     "  left: 0.5\n right: 0.25"},

    // Text of other character types, compared as its UTF-8.
    {"u16strings", compared_values(std::u16string(u"ab\u00e9"), std::u16string(u"abe")),
     "  left: \"ab\xc3\xa9\"\n right: \"abe\""},
    {"long_wstrings_cut_around_the_difference",
     compared_values(std::wstring(100, L'a') + L"X", std::wstring(100, L'a') + L"Y"),
     "  left: ...\"" + repeated(24, 'a') + "X\"\n right: ...\"" + repeated(24, 'a') +
         "Y\"\n first difference at byte 100 (left: 101 bytes, right: 101 bytes)"},
    {"bidirectional_controls_in_long_texts",
     compared_values(repeated(90, 'a') + "\u202e", repeated(90, 'a') + "\u202d"),
     "  left: ...\"" + repeated(24, 'a') + "\\u202e\"\n right: ...\"" + repeated(24, 'a') +
         "\\u202d\"\n first difference at byte 92 (left: 93 bytes, right: 93 bytes)"},

    // Multi-line texts: a diff of their lines after the values.
    {"multi_line_texts", compared_values(std::string("one\ntwo\nthree"), "one\n2\nthree"),
     R"(  left: "one\ntwo\nthree"
 right: "one\n2\nthree"
 diff of the lines (-left +right):
@@ -1,3 +1,3 @@
 one
-two
+2
 three)"},
    {"changes_far_apart_in_hunks_of_their_own",
     compared_values(std::string("a\nb\nc\nd\ne\nf\ng\nh\ni\nj\nk\nl\nm\nn\no\np\nq\nr\ns\nt"),
                     "a\nB\nc\nd\ne\nf\ng\nh\ni\nj\nk\nl\nm\nn\no\nP\nq\nr\ns\nt"),
     R"(  left: "a\nb\nc\nd\ne\nf\ng\nh\ni\nj\nk\nl\nm\nn\no\np\nq\nr\ns\nt"
 right: "a\nB\nc\nd\ne\nf\ng\nh\ni\nj\nk\nl\nm\nn\no\nP\nq\nr\ns\nt"
 diff of the lines (-left +right):
@@ -1,5 +1,5 @@
 a
-b
+B
 c
 d
 e
@@ -13,7 +13,7 @@
 m
 n
 o
-p
+P
 q
 r
 s)"},
    {"final_newlines_on_both_sides", compared_values(std::string("a\nb\n"), "a\nc\n"),
     R"(  left: "a\nb\n"
 right: "a\nc\n"
 diff of the lines (-left +right):
@@ -1,2 +1,2 @@
 a
-b
+c)"},
    {"final_newline_on_one_side", compared_values(std::string("a"), "a\n"),
     "  left: \"a\"\n right: \"a\\n\"\n diff of the lines (-left +right):\n@@ -1,1 +1,2 @@\n a\n+"},
    {"lines_escaped_like_the_values", compared_values(std::string("p\\q\n\xff"), "p\\q\nx"),
     R"(  left: "p\\q\n\xff"
 right: "p\\q\nx"
 diff of the lines (-left +right):
@@ -1,2 +1,2 @@
 p\q
-\xff
+x)"},
    {"long_multi_line_texts_cut_then_diffed",
     compared_values(numbered_lines(30), numbered_lines(30, 20)),
     R"(  left: ..."e 17\nline 18\nline 19\nline 20\nline 21\nline 22\nline 23\nline 24\nline 25\nli"...
 right: ..."e 17\nline 18\nline 19\nLINE 20\nline 21\nline 22\nline 23\nline 24\nline 25\nli"...
 first difference at byte 160 (left: 239 bytes, right: 239 bytes)
 diff of the lines (-left +right):
@@ -18,7 +18,7 @@
 line 17
 line 18
 line 19
-line 20
+LINE 20
 line 21
 line 22
 line 23)"},
};

// Without a newline rfind gives npos, and npos + 1 wraps to 0, so the whole text comes back. A
// text ending in a newline would give an empty string, so this suits only reports whose last line
// is not terminated.
std::string last_line(const std::string& text) {
  return text.substr(text.rfind('\n') + 1);
}

// `count` lines "<prefix>0", "<prefix>1", ...
std::string lines_of(char prefix, int count) {
  std::string text;
  // The last line gets its newline too, unlike in numbered_lines, so results can be joined without
  // running two lines together. When both compared texts end this way, the final newline adds no
  // line to the diff, as the row final_newlines_on_both_sides shows.
  for (int i = 0; i < count; ++i) text += prefix + std::to_string(i) + "\n";
  return text;
}

}  // namespace

RUNNER_TEST_TABLE(compared_values, cases) {
  // Compares the complete texts, so a missing space, a missing set of dots or an extra newline at
  // the end fails the row.
  runner::check_eq(row.shown, row.expected);
}

RUNNER_TEST(compared_values_caps_the_diff) {
  // The prefixes differ, so the two texts have no line in common, and the diff removes 100 lines
  // and adds 100. With 58 of these 200 shown, 200 - 58 = 142 are left for the closing line.
  std::string shown = compared_values(lines_of('a', 100), lines_of('b', 100));
  // The diff header, a hunk header and 200 changed lines, of which 58 are shown.
  runner::check_eq(last_line(shown), "... 142 more lines of the diff");
}

RUNNER_TEST(compared_values_names_the_first_different_line_of_texts_too_large_to_diff) {
  std::string common = lines_of('c', 5);
  // Each side has 5 + 1001 = 1006 lines, too many for a diff. The report must then end with the
  // number of the first different line in place of the hunks.
  std::string shown = compared_values(common + lines_of('a', 1001), common + lines_of('b', 1001));
  runner::check_eq(last_line(shown),
                   " too many lines to compare line by line; the first different line is line 6");
}
