// Keeping the optimiser from deleting work whose result a benchmark does not otherwise use.
#pragma once

#include <memory>
#include <type_traits>

namespace runner {

namespace detail {
// Does nothing, out of the compiler's sight, with the object at `address`.
void opaque_use(const volatile void* address) noexcept;
}  // namespace detail

// Returns its argument (an lvalue as a reference to it, an rvalue moved into the result), after
// making the compiler assume that something read and changed it: the work that computed it
// stays, and so does the work that uses the result.
template <class T>
T black_box(T&& value) noexcept(std::is_nothrow_constructible_v<T, T&&>) {
#if defined(__GNUC__) || defined(__clang__)
  // The address as the input of an empty assembly block that clobbers memory: the value must
  // be in memory, and anything there may have been read or written.
  __asm__ __volatile__("" : : "r"(std::addressof(value)) : "memory");
#else
  detail::opaque_use(std::addressof(value));
#endif
  return static_cast<T&&>(value);
}

}  // namespace runner
