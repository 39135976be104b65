// Source positions of calls, one type for every compiler and standard library.
#pragma once

#include <cstdint>
#include <version>

#if defined(__cpp_lib_source_location)
#include <source_location>
#endif

namespace runner {

// Where a call was written, as failure reports show it. Code that passes positions on to fail()
// and the checks names this type. It is the runner's own rather than std::source_location so
// that a library built by one compiler links with tests built by another: clang with an older
// libstdc++ has no std::source_location, and an alias would give the two builds different types
// in the library's signatures. The default arguments of current() take the position of the
// call whose default argument calls current(), as std::source_location::current() does.
class SourceLocation {
 public:
#if defined(__cpp_lib_source_location)
  // g++ has no builtin for the column: the standard type carries the call's position in.
  static constexpr SourceLocation current(
      std::source_location call = std::source_location::current()) noexcept {
    SourceLocation where;
    where.file_ = call.file_name();
    where.function_ = call.function_name();
    where.line_ = call.line();
    where.column_ = call.column();
    return where;
  }
#else
  // clang without the standard type has builtins for all four.
  static constexpr SourceLocation current(
      const char* file = __builtin_FILE(), const char* function = __builtin_FUNCTION(),
      std::uint_least32_t line = __builtin_LINE(),
      std::uint_least32_t column = __builtin_COLUMN()) noexcept {
    SourceLocation where;
    where.file_ = file;
    where.function_ = function;
    where.line_ = line;
    where.column_ = column;
    return where;
  }
#endif
  constexpr SourceLocation() noexcept = default;
  constexpr const char* file_name() const noexcept {
    return file_;
  }
  constexpr const char* function_name() const noexcept {
    return function_;
  }
  constexpr std::uint_least32_t line() const noexcept {
    return line_;
  }
  constexpr std::uint_least32_t column() const noexcept {
    return column_;
  }

 private:
  const char* file_ = "";
  const char* function_ = "";
  std::uint_least32_t line_ = 0;
  std::uint_least32_t column_ = 0;
};

}  // namespace runner
