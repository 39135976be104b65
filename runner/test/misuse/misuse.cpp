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
#elif MISUSE == 4
  // A comma outside parentheses: the comma operator would check `ok` alone.
  bool ok = true;
  RUNNER_CHECK(x == 3, ok);
#elif MISUSE == 5
  bool ok = true;
  RUNNER_EXPECT(x == 3, ok);
#elif MISUSE == 6
  // The comma after a condition the check does not split.
  bool ok = true;
  RUNNER_CHECK(x == 3 && x > 0, ok);
#elif MISUSE == 7
  RUNNER_CHECK(x, 1, 2);
#elif MISUSE == 8
  // Not a template's arguments: a comparison on each side of the comma.
  RUNNER_CHECK(x<3, 4> x);
#elif MISUSE == 9
  RUNNER_EXPECT(x != 0, x > 1);
#elif MISUSE == 10
  // A chain compares the bool of the first comparison with the last operand.
  RUNNER_CHECK(0 < x < 1);
#elif MISUSE == 11
  RUNNER_EXPECT(x == 2 == 2);
#elif MISUSE == 12
  // An array's address is never null.
  RUNNER_CHECK(buffer);
#endif
}
