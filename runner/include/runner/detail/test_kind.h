// The kinds of test, apart from the heavier registry record that carries one.
#pragma once

namespace runner {

// Which time thresholds apply to a test, and how JUnit names it.
enum class TestKind { unit, integration, doctest, unknown };

}  // namespace runner
