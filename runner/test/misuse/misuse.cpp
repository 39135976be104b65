// Uses of the checks that must not compile, one per MISUSE value; CTest compiles each and
// expects the compiler's error to carry the check's own explanation.
#include <runner/test.h>

void misuse() {
  int x = 2;
  const char* text = "abc";
  char buffer[] = "xabc";
  static_cast<void>(x);
  static_cast<void>(text);
  static_cast<void>(buffer);
#if MISUSE == 1
  // A message after the condition would be the comma operator: always true.
  RUNNER_CHECK(x == 3, "x is three");
#elif MISUSE == 2
  RUNNER_EXPECT(x == 3, "x is three");
#elif MISUSE == 3
  // Two char pointers: text or address?
  runner::check_eq(text, buffer + 1);
#endif
}
