// Names of types for failure messages; runner::detail::type_name (show_value.h) names a
// known type.
#pragma once

#include <string>

namespace runner::detail {

// The name of the type of the exception being handled; call it in a handler.
std::string handled_exception_type_name();

}  // namespace runner::detail
