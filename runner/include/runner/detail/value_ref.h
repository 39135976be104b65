// Values of any type handed to the library by address, with the one small function per type
// that tells the library what the value holds: the library lays out every failure text, so a
// check instantiates little code, and this header needs no standard header of weight.
#pragma once

#include <cstddef>
#include <iosfwd>
#include <type_traits>
#include <typeinfo>

#include "runner/detail/text_ref.h"

// Tuple-like values are recognised by std::tuple_size, which only the heavier <utility> defines:
// libstdc++ (without its versioned namespace) declares it as below, so the declaration is
// repeated here rather than paying for that header in every test file.
#if defined(__GLIBCXX__) && !_GLIBCXX_INLINE_VERSION
namespace std {
template <class T>
struct tuple_size;
}  // namespace std
#else
#include <utility>
#endif

namespace runner::detail {

// Where the library assembles a value's text (show_value's, or one side of a comparison).
class ValueWriter;

// A value by address, the function that describes a value of its type to a ValueWriter, and
// its type (named where two values of different types would otherwise show alike).
struct ValueRef {
  const void* object;
  void (*describe)(ValueWriter& writer, const void* object);
  const std::type_info* type;
};

// A value by address, and the function that writes it to a stream as operator<< does.
struct StreamRef {
  const void* object;
  void (*write)(std::ostream& out, const void* object);
};

template <class T>
ValueRef value_ref(const T& value) noexcept;
template <class T>
StreamRef stream_ref(const T& value) noexcept;

// What the description of a value calls; the library turns each into text.
void write_bool(ValueWriter& writer, bool value);
void write_null(ValueWriter& writer);
void write_char(ValueWriter& writer, char value);
// Characters of the other types, shown as the UTF-8 of what they encode (wchar_t as UTF-16
// where it is two bytes, else as UTF-32).
void write_char(ValueWriter& writer, wchar_t value);
void write_char(ValueWriter& writer, char8_t value);
void write_char(ValueWriter& writer, char16_t value);
void write_char(ValueWriter& writer, char32_t value);
void write_signed(ValueWriter& writer, long long value);
void write_unsigned(ValueWriter& writer, unsigned long long value);
void write_float(ValueWriter& writer, float value);
void write_float(ValueWriter& writer, double value);
void write_float(ValueWriter& writer, long double value);
// Text by its bytes, shown in quotes with escapes.
void write_text(ValueWriter& writer, const char* data, std::size_t size);
// Text of the other character types, shown as its UTF-8, with escapes: a code unit that
// encodes no character shows as the bytes it would take in UTF-8's pattern, escaped.
void write_text(ValueWriter& writer, const wchar_t* data, std::size_t size);
void write_text(ValueWriter& writer, const char8_t* data, std::size_t size);
void write_text(ValueWriter& writer, const char16_t* data, std::size_t size);
void write_text(ValueWriter& writer, const char32_t* data, std::size_t size);
// A value's operator<< text, as it is.
void write_streamed(ValueWriter& writer, StreamRef value);
// An optional: `held` is its value, or null when it is empty.
void write_optional(ValueWriter& writer, const ValueRef* held);
// A variant: the value it holds, or null when it is valueless.
void write_variant(ValueWriter& writer, const ValueRef* held);
// A range the library walks at its own pace, through cursors over its elements: a failed
// comparison of two large ranges finds their first difference without showing every element.
struct RangeOps {
  bool keyed;  // a map, its elements shown as key: value
  // A new cursor at the range's first element, to be given back to close.
  void* (*open)(const void* range);
  bool (*at_end)(const void* cursor);
  void (*next)(void* cursor);
  void (*close)(void* cursor) noexcept;
  // Writes the element under the cursor, as write_element or write_keyed_element.
  void (*write)(ValueWriter& writer, const void* cursor);
  // Whether the elements under two cursors of this range type are equal; null when its
  // elements have no operator==.
  bool (*equal)(const void* left, const void* right);
};
struct RangeRef {
  const void* range;
  const RangeOps* ops;
};
void write_range(ValueWriter& writer, RangeRef range);
// A range's elements (or a map's keys and values) between begin_range and end_range.
void begin_range(ValueWriter& writer, bool keyed);
void write_element(ValueWriter& writer, ValueRef element);
void write_keyed_element(ValueWriter& writer, ValueRef key, ValueRef value);
void end_range(ValueWriter& writer);
// A pair or tuple: its parts between begin_tuple and end_tuple.
void begin_tuple(ValueWriter& writer);
void write_tuple_part(ValueWriter& writer, ValueRef part);
void end_tuple(ValueWriter& writer);
// A value of an empty class, a value by its bytes, a value by the name of its type.
void write_empty(ValueWriter& writer, const std::type_info& type);
void write_bytes(ValueWriter& writer, const void* data, std::size_t size);
void write_type_name(ValueWriter& writer, const std::type_info& type);

// What operator<< writes for the standard types, as a std::ostream writes them.
void stream_builtin(std::ostream& out, bool value);
void stream_builtin(std::ostream& out, char value);
void stream_builtin(std::ostream& out, signed char value);
void stream_builtin(std::ostream& out, unsigned char value);
void stream_builtin(std::ostream& out, short value);
void stream_builtin(std::ostream& out, unsigned short value);
void stream_builtin(std::ostream& out, int value);
void stream_builtin(std::ostream& out, unsigned value);
void stream_builtin(std::ostream& out, long value);
void stream_builtin(std::ostream& out, unsigned long value);
void stream_builtin(std::ostream& out, long long value);
void stream_builtin(std::ostream& out, unsigned long long value);
void stream_builtin(std::ostream& out, float value);
void stream_builtin(std::ostream& out, double value);
void stream_builtin(std::ostream& out, long double value);
void stream_builtin(std::ostream& out, const void* value);
void stream_builtin(std::ostream& out, std::nullptr_t value);
// C strings (null ones set the stream's failbit, as operator<< does).
void stream_builtin(std::ostream& out, const char* value);
void stream_builtin(std::ostream& out, const signed char* value);
void stream_builtin(std::ostream& out, const unsigned char* value);
void stream_text(std::ostream& out, TextRef text);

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

// The character types a std::ostream refuses (their operator<< is deleted).
template <class T>
concept WideChar = std::is_same_v<T, wchar_t> || std::is_same_v<T, char8_t> ||
    std::is_same_v<T, char16_t> || std::is_same_v<T, char32_t>;

// A standard string or string view of one of those character types.
template <class T>
concept WideStringLike = requires(const T& text) {
  typename T::traits_type;
  requires WideChar<typename T::value_type>;
  requires std::is_convertible_v<decltype(text.data()), const typename T::value_type*>;
  requires std::is_convertible_v<decltype(text.size()), std::size_t>;
};

// An array of one of those character types (a u8"", u"", U"" or L"" literal): text up to its
// first NUL.
template <class T>
concept WideCharArray = std::is_array_v<T> && WideChar<std::remove_cv_t<std::remove_extent_t<T>>>;

// The arithmetic types a std::ostream writes through one of its own overloads.
template <class T>
concept BuiltinStreamed = std::is_arithmetic_v<T> && !WideChar<T>;

// A free operator<< (the user's, found beside the type, or the library's) writes the value.
// Called as a function, so that the answer does not depend on whether <ostream> is included.
template <class T>
concept FreeStreamed = requires(std::ostream& out, const T& value) {
  operator<<(out, value);
};

// A pointer operator<< shows: as an address (const void*), as a C string (signed and unsigned
// char), or as a bool (a pointer to volatile, which converts to nothing else).
template <class T>
concept StreamedPointer = std::is_pointer_v<T> && !std::is_function_v<std::remove_pointer_t<T>> &&
                          !WideChar<std::remove_cv_t<std::remove_pointer_t<T>>>;

// An enumeration without a class: its values convert to integers.
template <class T>
concept UnscopedEnum = std::is_enum_v<T> && std::is_convertible_v<T, long long>;

// Whether operator<< takes a value of type T.
template <class T>
concept Streamable = StringLike<T> || BuiltinStreamed<T> || CString<T> ||
    std::is_same_v<T, std::nullptr_t> || StreamedPointer<T> || UnscopedEnum<T> || FreeStreamed<T>;

// Writes a value as operator<< into a std::ostream does.
template <class T>
void stream_value(std::ostream& out, const T& value) {
  if constexpr (StringLike<T>) {
    stream_text(out, TextRef(value.data(), value.size()));
  } else if constexpr (std::is_array_v<T>) {
    stream_builtin(out, &value[0]);
  } else if constexpr (BuiltinStreamed<T> || std::is_same_v<T, std::nullptr_t>) {
    stream_builtin(out, value);
  } else if constexpr (std::is_enum_v<T> && !FreeStreamed<T>) {
    stream_builtin(out, +value);
  } else if constexpr (std::is_pointer_v<T> && !FreeStreamed<T>) {
    using Pointee = std::remove_pointer_t<T>;
    if constexpr (std::is_volatile_v<Pointee>) {
      stream_builtin(out, value != nullptr);
    } else if constexpr (std::is_same_v<std::remove_cv_t<Pointee>, char> ||
                         std::is_same_v<std::remove_cv_t<Pointee>, signed char> ||
                         std::is_same_v<std::remove_cv_t<Pointee>, unsigned char>) {
      stream_builtin(out, value);
    } else {
      stream_builtin(out, static_cast<const void*>(value));
    }
  } else {
    operator<<(out, value);
  }
}

template <class T>
void stream_object(std::ostream& out, const void* object) {
  stream_value(out, *static_cast<const T*>(object));
}

template <class T>
StreamRef stream_ref(const T& value) noexcept {
  return {__builtin_addressof(value), &stream_object<T>};
}

// A type whose operator<< shows its value: not an array or a function or member pointer,
// which would print as an address or as a bool.
template <class T>
concept StreamsItsValue =
    !std::is_array_v<T> && !std::is_member_pointer_v<T> &&
    !(std::is_pointer_v<T> && std::is_function_v<std::remove_pointer_t<T>>)&&Streamable<T>;

// The standard value shapes are recognised by their members, so that this header needs none
// of the headers that define them; the user's file has included whichever it compares.

// std::optional and its kind: empty or holding one value.
template <class T>
concept OptionalLike = requires(const T& value) {
  requires std::is_convertible_v<decltype(value.has_value()), bool>;
  *value;
  typename T::value_type;
};

// std::variant and its kind: one of several alternatives, reached through visit().
template <class T>
concept VariantLike = requires(const T& value) {
  requires std::is_convertible_v<decltype(value.valueless_by_exception()), bool>;
  requires std::is_convertible_v<decltype(value.index()), std::size_t>;
};

// std::pair, std::tuple and any type that structured bindings take apart by tuple_size.
template <class T>
concept TupleLike = requires {
  std::tuple_size<T>::value;
};

// begin() and end() as members, or beside the type.
template <class T>
concept MemberBeginEnd = requires(const T& range) {
  range.begin();
  range.end();
};
template <class T>
concept FreeBeginEnd = requires(const T& range) {
  begin(range);
  end(range);
};

// The first element of a range and its end: an array's, its members', or those beside it.
template <class T>
requires std::is_array_v<T> || MemberBeginEnd<T> || FreeBeginEnd<T>
decltype(auto) range_begin(const T& range) {
  if constexpr (std::is_array_v<T>) {
    return range + 0;
  } else if constexpr (MemberBeginEnd<T>) {
    return range.begin();
  } else {
    return begin(range);
  }
}
template <class T>
requires std::is_array_v<T> || MemberBeginEnd<T> || FreeBeginEnd<T>
decltype(auto) range_end(const T& range) {
  if constexpr (std::is_array_v<T>) {
    return range + std::extent_v<T>;
  } else if constexpr (MemberBeginEnd<T>) {
    return range.end();
  } else {
    return end(range);
  }
}

// A range that a range-based for loop walks: an array, or begin() and end() as members or
// beside the type.
template <class T>
concept Range = std::is_array_v<T> || requires(const T& range) {
  range_begin(range) != range_end(range);
  *range_begin(range);
  ++std::declval<std::remove_cvref_t<decltype(range_begin(range))>&>();
};

// A range of key and value pairs: std::map, std::unordered_map and their kind.
template <class T>
concept MapLike = Range<T> && requires {
  typename T::key_type;
  typename T::mapped_type;
} && requires(const T& range) {
  (*range_begin(range)).first;
  (*range_begin(range)).second;
};

// Which of show_value's forms a type takes, in the order of precedence.
enum class ValueShape {
  boolean,
  null,
  character,
  wide_character,
  small_integer,
  floating,
  char_array,
  char_pointer,
  text,
  wide_text,
  wide_char_array,
  streamed,
  enumeration,
  optional,
  variant,
  map,
  range,
  tuple,
  empty,
  bytes,
  named_type
};

// The form show_value gives a T.
template <class T>
constexpr ValueShape value_shape() {
  if constexpr (std::is_same_v<T, bool>) {
    return ValueShape::boolean;
  } else if constexpr (std::is_same_v<T, std::nullptr_t>) {
    return ValueShape::null;
  } else if constexpr (std::is_same_v<T, char>) {
    return ValueShape::character;
  } else if constexpr (WideChar<T>) {
    return ValueShape::wide_character;
  } else if constexpr (std::is_same_v<T, signed char> || std::is_same_v<T, unsigned char>) {
    return ValueShape::small_integer;
  } else if constexpr (std::is_floating_point_v<T>) {
    return ValueShape::floating;
  } else if constexpr (CharArray<T>) {
    return ValueShape::char_array;
  } else if constexpr (CharPointer<T>) {
    return ValueShape::char_pointer;
  } else if constexpr (StringLike<T>) {
    return ValueShape::text;
  } else if constexpr (WideStringLike<T>) {
    return ValueShape::wide_text;
  } else if constexpr (WideCharArray<T>) {
    return ValueShape::wide_char_array;
  } else if constexpr (StreamsItsValue<T>) {
    return ValueShape::streamed;
  } else if constexpr (std::is_enum_v<T>) {
    return ValueShape::enumeration;
  } else if constexpr (OptionalLike<T>) {
    return ValueShape::optional;
  } else if constexpr (VariantLike<T>) {
    return ValueShape::variant;
  } else if constexpr (MapLike<T>) {
    return ValueShape::map;
  } else if constexpr (Range<T>) {
    return ValueShape::range;
  } else if constexpr (TupleLike<T>) {
    return ValueShape::tuple;
  } else if constexpr (std::is_empty_v<T>) {
    return ValueShape::empty;
  } else if constexpr (std::is_trivially_copyable_v<T>) {
    return ValueShape::bytes;
  } else {
    return ValueShape::named_type;
  }
}

// The length of a character array's text: up to its first NUL, never past its end.
template <class Char, std::size_t N>
std::size_t array_text_size(const Char (&text)[N]) {
  std::size_t size = 0;
  while (size < N && text[size] != '\0') ++size;
  return size;
}

// Element I of a tuple-like value: its member get, else the get that argument-dependent
// lookup finds beside the type (std::get for the standard ones).
template <std::size_t I, class T>
decltype(auto) tuple_part(const T& value) {
  if constexpr (requires { value.template get<I>(); }) {
    return value.template get<I>();
  } else {
    return get<I>(value);
  }
}

// Where a walk over a range stands: the range's own iterator and its end.
template <class T>
struct RangeCursor {
  std::remove_cvref_t<decltype(range_begin(std::declval<const T&>()))> at;
  std::remove_cvref_t<decltype(range_end(std::declval<const T&>()))> end;
};

template <class T>
void* open_range(const void* range) {
  const T& value = *static_cast<const T*>(range);
  return new RangeCursor<T>{range_begin(value), range_end(value)};
}
template <class T>
bool range_at_end(const void* cursor) {
  const auto* walk = static_cast<const RangeCursor<T>*>(cursor);
  return !(walk->at != walk->end);
}
template <class T>
void range_next(void* cursor) {
  ++static_cast<RangeCursor<T>*>(cursor)->at;
}
template <class T>
void close_range(void* cursor) noexcept {
  delete static_cast<RangeCursor<T>*>(cursor);
}
template <class T>
void write_range_element(ValueWriter& writer, const void* cursor) {
  decltype(auto) element = *static_cast<const RangeCursor<T>*>(cursor)->at;
  if constexpr (MapLike<T>) {
    write_keyed_element(writer, value_ref(element.first), value_ref(element.second));
  } else {
    write_element(writer, value_ref(element));
  }
}

// Elements that operator== compares.
template <class T>
concept EqualElements = requires(const RangeCursor<T>& cursor) {
  static_cast<bool>(*cursor.at == *cursor.at);
};
template <class T>
bool range_elements_equal(const void* left, const void* right) {
  return static_cast<bool>(*static_cast<const RangeCursor<T>*>(left)->at ==
                           *static_cast<const RangeCursor<T>*>(right)->at);
}
template <class T>
constexpr bool (*range_equal())(const void*, const void*) {
  if constexpr (EqualElements<T>) {
    return &range_elements_equal<T>;
  } else {
    return nullptr;
  }
}

template <class T>
inline constexpr RangeOps range_ops = {MapLike<T>,      &open_range<T>,  &range_at_end<T>,
                                       &range_next<T>,  &close_range<T>, &write_range_element<T>,
                                       range_equal<T>()};

template <std::size_t I, std::size_t N, class T>
void write_tuple_parts(ValueWriter& writer, const T& value) {
  if constexpr (I < N) {
    write_tuple_part(writer, value_ref(tuple_part<I>(value)));
    write_tuple_parts<I + 1, N>(writer, value);
  }
}

// Tells `writer` what the value holds, in the form value_shape gives its type.
template <class T>
void describe_value(ValueWriter& writer, const T& value) {
  constexpr ValueShape shape = value_shape<T>();
  if constexpr (shape == ValueShape::boolean) {
    write_bool(writer, value);
  } else if constexpr (shape == ValueShape::null) {
    write_null(writer);
  } else if constexpr (shape == ValueShape::character || shape == ValueShape::wide_character) {
    write_char(writer, value);
  } else if constexpr (shape == ValueShape::small_integer) {
    write_signed(writer, value);
  } else if constexpr (shape == ValueShape::floating) {
    write_float(writer, value);
  } else if constexpr (shape == ValueShape::char_array) {
    write_text(writer, value, array_text_size(value));
  } else if constexpr (shape == ValueShape::char_pointer) {
    if (value == nullptr) {
      write_null(writer);
    } else {
      TextRef text(value);
      write_text(writer, text.data(), text.size());
    }
  } else if constexpr (shape == ValueShape::text || shape == ValueShape::wide_text) {
    write_text(writer, value.data(), value.size());
  } else if constexpr (shape == ValueShape::wide_char_array) {
    write_text(writer, &value[0], array_text_size(value));
  } else if constexpr (shape == ValueShape::streamed) {
    write_streamed(writer, stream_ref(value));
  } else if constexpr (shape == ValueShape::enumeration) {
    auto number = +static_cast<std::underlying_type_t<T>>(value);
    if constexpr (std::is_signed_v<decltype(number)>) {
      write_signed(writer, number);
    } else {
      write_unsigned(writer, number);
    }
  } else if constexpr (shape == ValueShape::optional) {
    if (value.has_value()) {
      ValueRef held = value_ref(*value);
      write_optional(writer, &held);
    } else {
      write_optional(writer, nullptr);
    }
  } else if constexpr (shape == ValueShape::variant) {
    if (value.valueless_by_exception()) {
      write_variant(writer, nullptr);
    } else {
      visit(
          [&writer](const auto& held) {
            ValueRef ref = value_ref(held);
            write_variant(writer, &ref);
          },
          value);
    }
  } else if constexpr (shape == ValueShape::map || shape == ValueShape::range) {
    write_range(writer, {__builtin_addressof(value), &range_ops<T>});
  } else if constexpr (shape == ValueShape::tuple) {
    begin_tuple(writer);
    write_tuple_parts<0, std::tuple_size<T>::value>(writer, value);
    end_tuple(writer);
  } else if constexpr (shape == ValueShape::empty) {
    write_empty(writer, typeid(T));
  } else if constexpr (shape == ValueShape::bytes) {
    write_bytes(writer, __builtin_addressof(value), sizeof(T));
  } else {
    write_type_name(writer, typeid(T));
  }
}

template <class T>
void describe_object(ValueWriter& writer, const void* object) {
  describe_value(writer, *static_cast<const T*>(object));
}

template <class T>
ValueRef value_ref(const T& value) noexcept {
  return {__builtin_addressof(value), &describe_object<T>, &typeid(T)};
}

}  // namespace runner::detail
