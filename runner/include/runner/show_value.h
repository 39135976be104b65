// How failed checks show the values they compared.
#pragma once

#include <cstddef>
#include <memory>
#include <ostream>
#include <ranges>
#include <sstream>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>

namespace runner {

namespace detail {

// `text` in double quotes; quotes, backslashes, control characters and bytes that are not
// part of valid UTF-8 are escaped.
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

template <class T>
concept CharPointer =
    std::is_pointer_v<T> && std::is_same_v < std::remove_cv_t<std::remove_pointer_t<T>>,
char > ;
template <class T>
concept CharArray =
    std::is_array_v<T> && std::is_same_v < std::remove_cv_t<std::remove_extent_t<T>>,
char > ;
// Text in C form: compared and shown by content, not by address.
template <class T>
concept CString = CharPointer<T> || CharArray<T>;

// A type whose operator<< shows its value: not an array or a function or member pointer,
// which would print as an address or as a bool.
template <class T>
concept StreamsItsValue =
    !std::is_array_v<T> && !std::is_member_pointer_v<T> &&
    !(std::is_pointer_v<T> && std::is_function_v<std::remove_pointer_t<T>>)&&requires(
        std::ostream & out, const T& value) {
  out << value;
};

// A char array's text: up to its first NUL, never past its end.
template <std::size_t N>
std::string_view array_text(const char (&text)[N]) {
  const char* end = std::char_traits<char>::find(text, N, '\0');
  return std::string_view(text, end != nullptr ? static_cast<std::size_t>(end - text) : N);
}

}  // namespace detail

// The text a failed check shows for `value`: text (std::string, std::string_view, C strings)
// in double quotes with escapes; a char in single quotes; bool as true or false; nullptr;
// signed and unsigned char as numbers; floating-point numbers in full (the shortest text that
// reads back as the same value); otherwise operator<< when the type has one; a scoped
// enum as its number; a range as its elements in brackets; any other trivially copyable value
// as its bytes in hex; else the name of its type.
template <class T>
std::string show_value(const T& value) {
  if constexpr (std::is_same_v<T, bool>) {
    return value ? "true" : "false";
  } else if constexpr (std::is_same_v<T, std::nullptr_t>) {
    return "nullptr";
  } else if constexpr (std::is_same_v<T, char>) {
    return detail::quoted_char(value);
  } else if constexpr (std::is_same_v<T, signed char> || std::is_same_v<T, unsigned char>) {
    return std::to_string(static_cast<int>(value));
  } else if constexpr (std::is_floating_point_v<T>) {
    return detail::float_text(value);
  } else if constexpr (detail::CharArray<T>) {
    return detail::quoted_text(detail::array_text(value));
  } else if constexpr (detail::CharPointer<T>) {
    return value == nullptr ? "nullptr" : detail::quoted_text(value);
  } else if constexpr (std::is_convertible_v<const T&, std::string_view>) {
    return detail::quoted_text(std::string_view(value));
  } else if constexpr (detail::StreamsItsValue<T>) {
    std::ostringstream out;
    out << value;
    return out.str();
  } else if constexpr (std::is_enum_v<T>) {
    return std::to_string(+static_cast<std::underlying_type_t<T>>(value));
  } else if constexpr (std::ranges::input_range<const T>) {
    std::string text = "[";
    bool first = true;
    for (const auto& element : value) {
      if (!first) text += ", ";
      first = false;
      text += show_value(element);
    }
    return text + "]";
  } else if constexpr (std::is_trivially_copyable_v<T>) {
    return detail::hex_bytes(std::addressof(value), sizeof(T));
  } else {
    return detail::type_name(typeid(T));
  }
}

}  // namespace runner
