// Exceptions that escape a test's function, or a helper thread's function in its test.
#pragma once

#include <string>

#include "engine/outcome.h"

namespace runner {

// What the exception now being handled says, in a catch block: "an exception of type `T`
// escaped: what()" for a std::exception, the text of a thrown string, else its type's name.
FailurePayload escaped_payload();

// The message of the failure report of an escaped exception: its text, or "a value of type
// `T` was thrown".
std::string escaped_message(const FailurePayload& payload);

}  // namespace runner
