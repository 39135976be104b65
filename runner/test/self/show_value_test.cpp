// How failed checks show values (runner::show_value), one row per kind of value.
#include <runner/show_value.h>
#include <runner/test.h>

#include <array>
#include <cstdint>
#include <limits>
#include <list>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

namespace {

struct Pair {
  std::int32_t first, second;
};
struct Owner {
  std::string text;
};
struct Empty {};
enum class Level : std::int16_t { low = -3 };
enum Plain { plain_value = 5 };

// A tuple-like type of the user's, taken apart by its member get.
struct Point {
  int x, y;
  template <std::size_t I>
  int get() const {
    return I == 0 ? x : y;
  }
};

}  // namespace

// Point is tuple-like, as structured bindings see it.
template <>
struct std::tuple_size<Point> : std::integral_constant<std::size_t, 2> {};

namespace {

struct Shown {
  const char* name;
  std::string shown;
  std::string expected;
};

const char* const null_text = nullptr;
const char buffer_with_nul[6] = {'a', 'b', '\0', 'c', 'd', 'e'};
const char buffer_without_nul[3] = {'x', 'y', 'z'};

// A range whose elements are values of its own type: each holds itself.
struct HoldsItself {
  const HoldsItself* begin() const { return this; }
  const HoldsItself* end() const { return this + 1; }
};

std::string nested_brackets(int depth) {
  return std::string(static_cast<std::size_t>(depth), '[') + "..." +
         std::string(static_cast<std::size_t>(depth), ']');
}

// Its copy constructor of its own keeps the library from building it aside first, so that its
// throw leaves a variant without a value.
struct FailsToBuild {
  explicit FailsToBuild(int) { throw 0; }
  FailsToBuild(const FailsToBuild&) {}
};

std::string valueless_variant() {
  std::variant<int, FailsToBuild> value;
  try {
    value.emplace<FailsToBuild>(1);
  } catch (int) {
  }
  return runner::show_value(value);
}

const Shown values[] = {
    {"int", runner::show_value(-42), "-42"},
    {"unsigned_max", runner::show_value(std::numeric_limits<std::uint64_t>::max()),
     "18446744073709551615"},
    {"double", runner::show_value(0.5), "0.5"},
    // Default stream precision would show both of these as 0.3.
    {"double_in_full", runner::show_value(0.1 + 0.2), "0.30000000000000004"},
    {"float_in_full", runner::show_value(0.1f), "0.1"},
    {"double_exponent", runner::show_value(1e300), "1e+300"},
    {"bool", runner::show_value(false), "false"},
    {"nullptr", runner::show_value(nullptr), "nullptr"},
    {"char", runner::show_value('x'), "'x'"},
    {"char_quote", runner::show_value('\''), "'\\''"},
    {"char_high_byte", runner::show_value('\xe9'), "'\\xe9'"},
    {"signed_char", runner::show_value(static_cast<signed char>(-5)), "-5"},
    {"unsigned_char", runner::show_value(static_cast<unsigned char>(200)), "200"},
    {"string", runner::show_value(std::string("a \"b\" \\")), "\"a \\\"b\\\" \\\\\""},
    {"string_view", runner::show_value(std::string_view("line\nnext\ttab\r")),
     "\"line\\nnext\\ttab\\r\""},
    {"c_string", runner::show_value("plain"), "\"plain\""},
    {"null_c_string", runner::show_value(null_text), "nullptr"},
    {"array_up_to_nul", runner::show_value(buffer_with_nul), "\"ab\""},
    {"array_without_nul", runner::show_value(buffer_without_nul), "\"xyz\""},
    {"controls", runner::show_value(std::string("\x01\x1b\x7f", 3)), "\"\\x01\\x1b\\x7f\""},
    {"embedded_nul", runner::show_value(std::string("a\0b", 3)), "\"a\\0b\""},
    {"utf8_kept", runner::show_value(std::string("caf\xc3\xa9 \xf0\x9f\x90\xa6")),
     "\"caf\xc3\xa9 \xf0\x9f\x90\xa6\""},
    {"stray_continuation", runner::show_value(std::string("\x80z")), "\"\\x80z\""},
    {"truncated_sequence", runner::show_value(std::string("\xe2\x82")), "\"\\xe2\\x82\""},
    {"overlong", runner::show_value(std::string("\xc0\x80\xe0\x80\x80")),
     "\"\\xc0\\x80\\xe0\\x80\\x80\""},
    {"surrogate", runner::show_value(std::string("\xed\xa0\x80")), "\"\\xed\\xa0\\x80\""},
    {"beyond_unicode", runner::show_value(std::string("\xf4\x90\x80\x80")),
     "\"\\xf4\\x90\\x80\\x80\""},
    // Controls a terminal acts on: bidirectional ones (which reorder what follows), the C1
    // controls and the line separators.
    {"bidirectional_controls",
     runner::show_value(std::string("a\u202eb\u2066c\u200fd\u061ce\u2028f")),
     "\"a\\u202eb\\u2066c\\u200fd\\u061ce\\u2028f\""},
    {"c1_controls", runner::show_value(std::string("\xc2\x9b\xc2\x85")), "\"\\u009b\\u0085\""},
    {"u8string", runner::show_value(std::u8string(u8"caf\u00e9")), "\"caf\xc3\xa9\""},
    {"u8string_view", runner::show_value(std::u8string_view(u8"a\"\n")), "\"a\\\"\\n\""},
    {"u8_literal", runner::show_value(u8"x\u202e"), "\"x\\u202e\""},
    {"wstring", runner::show_value(std::wstring(L"\u00e9\U0001F426\t")),
     "\"\xc3\xa9\xf0\x9f\x90\xa6\\t\""},
    {"u16string_pairs", runner::show_value(std::u16string(u"\U0001F426")), "\"\xf0\x9f\x90\xa6\""},
    {"u16string_lone_surrogate",
     runner::show_value(std::u16string{u'x', static_cast<char16_t>(0xd800)}),
     "\"x\\xed\\xa0\\x80\""},
    {"u32string", runner::show_value(std::u32string(U"\u00e9\u202e")), "\"\xc3\xa9\\u202e\""},
    {"u32string_past_unicode", runner::show_value(std::u32string{static_cast<char32_t>(0x110000)}),
     "\"\\xf4\\x90\\x80\\x80\""},
    {"char8_t", runner::show_value(u8'a'), "'a'"},
    {"char8_t_lead_byte", runner::show_value(static_cast<char8_t>(0xc3)), "'\\xc3'"},
    {"wchar_t", runner::show_value(L'\u00e9'), "'\xc3\xa9'"},
    {"char16_t_quote", runner::show_value(u'\''), "'\\''"},
    {"char32_t", runner::show_value(U'\U0001F426'), "'\xf0\x9f\x90\xa6'"},
    {"vector_of_wstrings", runner::show_value(std::vector<std::wstring>{L"a", L"b"}),
     "[\"a\", \"b\"]"},
    // A range that holds itself: shown to a depth, not until the stack runs out.
    {"range_holding_itself", runner::show_value(HoldsItself{}), nested_brackets(24)},
    {"scoped_enum", runner::show_value(Level::low), "-3"},
    {"plain_enum_streams_as_int", runner::show_value(plain_value), "5"},
    {"vector", runner::show_value(std::vector<int>{1, 2, 3}), "[1, 2, 3]"},
    {"empty_vector", runner::show_value(std::vector<int>{}), "[]"},
    {"array_of_strings", runner::show_value(std::array<std::string, 2>{"a", "b"}),
     "[\"a\", \"b\"]"},
    {"bytes", runner::show_value(Pair{0x01020304, -1}), "04 03 02 01 ff ff ff ff"},
    {"type_name", runner::show_value(Owner{"x"}), "(anonymous namespace)::Owner"},
    {"empty_class", runner::show_value(Empty{}), "(anonymous namespace)::Empty"},
    {"pair", runner::show_value(std::pair<int, std::string>(1, "a")), "(1, \"a\")"},
    {"tuple", runner::show_value(std::tuple<int, char, double>(1, 'x', 0.5)), "(1, 'x', 0.5)"},
    {"empty_tuple", runner::show_value(std::tuple<>()), "()"},
    {"tuple_by_member_get", runner::show_value(Point{1, 2}), "(1, 2)"},
    {"optional", runner::show_value(std::optional<int>(5)), "optional(5)"},
    {"optional_empty", runner::show_value(std::optional<std::string>()), "nullopt"},
    {"nullopt", runner::show_value(std::nullopt), "nullopt"},
    {"optional_of_empty_optional",
     runner::show_value(std::optional<std::optional<int>>(std::optional<int>())),
     "optional(nullopt)"},
    {"variant_holds_text", runner::show_value(std::variant<int, std::string>("x")), "\"x\""},
    {"variant_holds_number", runner::show_value(std::variant<int, std::string>(7)), "7"},
    {"variant_valueless", valueless_variant(), "valueless_by_exception"},
    {"variant_monostate", runner::show_value(std::variant<std::monostate, int>()),
     "std::monostate"},
    {"map", runner::show_value(std::map<std::string, int>{{"b", 2}, {"a", 1}}),
     "{\"a\": 1, \"b\": 2}"},
    {"empty_map", runner::show_value(std::map<int, int>()), "{}"},
    {"unordered_map", runner::show_value(std::unordered_map<int, char>{{4, 'z'}}), "{4: 'z'}"},
    {"set", runner::show_value(std::set<int>{3, 1}), "[1, 3]"},
    {"list", runner::show_value(std::list<bool>{true, false}), "[true, false]"},
    {"nested",
     runner::show_value(std::map<int, std::vector<std::pair<char, std::optional<int>>>>{
         {1, {{'a', 3}, {'b', std::nullopt}}}, {2, {}}}),
     "{1: [('a', optional(3)), ('b', nullopt)], 2: []}"},
};

}  // namespace

RUNNER_TEST_TABLE(show_value, values) {
  runner::check_eq(row.shown, row.expected);
}
