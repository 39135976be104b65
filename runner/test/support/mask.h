// Masks for the parts of a runner's output that vary from run to run, so that the rest compares
// byte for byte (with expected files through matches_golden, or with texts built by a test).
// Part of the runner_golden library, with golden.h.
#pragma once

#include <string>

namespace runner_test {

// Replaces every "finished in X.XXs" with "finished in <T>s", " <X.XXXs>" with " <T>",
// "(TID)" after a thread name with "(<tid>)", and the number of a JSON event's
// "exec_time": X with <T>.
std::string mask_varying(std::string text);

}  // namespace runner_test
