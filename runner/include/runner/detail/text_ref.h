// Text handed to the library by address and length, so that the headers a test includes need
// none of the standard text headers.
#pragma once

#include <cstddef>
#include <type_traits>

namespace runner::detail {

// A standard string or string view of char (or a class derived from one): recognised by its
// members, since this header includes neither.
template <class T>
concept StringLike = requires(const T& text) {
  typename T::traits_type;
  requires std::is_same_v<typename T::value_type, char>;
  requires std::is_convertible_v<decltype(text.data()), const char*>;
  requires std::is_convertible_v<decltype(text.size()), std::size_t>;
};

// The bytes of a text, not owned: what a std::string_view parameter took (a C string, a string
// literal, a std::string, a std::string_view). A null C string is empty.
class TextRef {
 public:
  constexpr TextRef() noexcept = default;
  constexpr TextRef(const char* text) noexcept : data_(text != nullptr ? text : "") {
    while (data_[size_] != '\0') ++size_;
  }
  template <StringLike Text>
  constexpr TextRef(const Text& text) noexcept : data_(text.data()), size_(text.size()) {}
  constexpr TextRef(const char* data, std::size_t size) noexcept : data_(data), size_(size) {}

  constexpr const char* data() const noexcept { return data_; }
  constexpr std::size_t size() const noexcept { return size_; }

 private:
  const char* data_ = "";
  std::size_t size_ = 0;
};

}  // namespace runner::detail
