// The registry of the native_corvel suite: its 22 tests in ascending byte order of their
// names. The suite's main runs it; the suite's own tests (tests/test/) check the built suite's
// command line, listing and selection against it.
#pragma once

#include <runner/runner.h>

#include <span>

namespace native_corvel {

std::span<const runner::TestEntry* const> registry();

}  // namespace native_corvel
