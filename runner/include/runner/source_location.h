// Source positions of calls, with or without std::source_location in the standard library.
#pragma once

#include <cstdint>
#include <version>

#if defined(__cpp_lib_source_location)
#include <source_location>
#endif

namespace runner {

#if defined(__cpp_lib_source_location)
// Where a call was written, as failure reports show it. Code that passes positions on to fail()
// names this type rather than std::source_location, so that it builds with either library.
using SourceLocation = std::source_location;
#else
// The same for a standard library without std::source_location (clang with an older
// libstdc++): the builtins in the default arguments of current() take the values of the call
// whose default argument calls current(), just as std::source_location::current() does.
class SourceLocation {
 public:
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
  constexpr SourceLocation() noexcept = default;
  constexpr const char* file_name() const noexcept { return file_; }
  constexpr const char* function_name() const noexcept { return function_; }
  constexpr std::uint_least32_t line() const noexcept { return line_; }
  constexpr std::uint_least32_t column() const noexcept { return column_; }

 private:
  const char* file_ = "";
  const char* function_ = "";
  std::uint_least32_t line_ = 0;
  std::uint_least32_t column_ = 0;
};
#endif

}  // namespace runner
