// How failed checks show the values they compared, for code that wants the same texts.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <typeinfo>

#include "runner/detail/value_ref.h"

namespace runner {

namespace detail {

// `text` in double quotes; quotes, backslashes, control characters and bytes that are not
// part of valid UTF-8 are escaped, and so are the characters a terminal acts on (C1 controls,
// bidirectional controls such as U+202E, line separators), as \u202e.
std::string quoted_text(std::string_view text);
// `c` in single quotes, escaped as in quoted_text.
std::string quoted_char(char c);
// The bytes of an object in memory order, as two-digit hex numbers separated by spaces.
std::string hex_bytes(const void* data, std::size_t size);
// The shortest text that reads back as exactly `value`, so that two values that differ never
// show alike (0.30000000000000004 against 0.3, not 0.3 against 0.3).
std::string float_text(float value);
std::string float_text(double value);
std::string float_text(long double value);
// The name of a type as written in source (demangled where the platform allows).
std::string type_name(const std::type_info& type);
// What a value of an empty class shows: "nullopt" for std::nullopt_t, else its type's name
// (it holds nothing else to show).
std::string empty_value_text(const std::type_info& type);

// show_value's text for a value of any type.
std::string shown_value(ValueRef value);
// compared_values's text for two values of any types.
std::string compared_values_of(ValueRef left, ValueRef right);

// The lines a failed comparison shows under its first line: "  left: A\n right: B", then,
// where they help, lines that point at the first difference. No newline at either end.
// Short values show exactly as show_value has them. Two texts of which either is not valid
// UTF-8 both show every byte past ASCII escaped. Texts over 80 characters and ranges over 16
// elements are cut around their first difference ("..." where cut), with a line giving its
// index (a range's first difference is found by comparing elements with their operator==
// when both ranges are of one type, else by their texts; neither range is shown whole); texts
// of several lines that differ are followed by a diff of their lines. Two values of different
// types that show alike (0.1f and 0.1) are each followed by their type's name in parentheses.
template <class L, class R>
std::string compared_values(const L& left, const R& right) {
  return compared_values_of(value_ref(left), value_ref(right));
}

}  // namespace detail

// The text a failed check shows for `value`: text (std::string, std::string_view, C strings)
// in double quotes with escapes; text of the other character types (std::u8string,
// std::wstring, std::u16string, std::u32string, their views, literals such as u8"x") likewise,
// as its UTF-8; a character of any type in single quotes; bool as true or false; nullptr;
// signed and unsigned char as numbers; floating-point numbers in full (the shortest text that
// reads back as the same value); otherwise operator<< when the type has one; a scoped
// enum as its number; an optional as optional(value) or nullopt; a variant as the value it
// holds; a map as {key: value, ...}; any other range as [a, b]; a pair or tuple as (a, b);
// an empty class as its type's name; any other trivially copyable value as its bytes in hex;
// else the name of its type. Values inside others show the same way, to a depth of 24, past
// which a value shows as "..." (a range whose elements are ranges of its own type).
template <class T>
std::string show_value(const T& value) {
  return detail::shown_value(detail::value_ref(value));
}

}  // namespace runner
