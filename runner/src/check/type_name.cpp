/*
 * Makes readable type names with the C++ ABI's demangler, for a given type or for the exception
 * being handled; a name that cannot be demangled is returned as it is.
 */
#include "check/type_name.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>

#include "runner/show_value.h"

namespace runner::detail {
namespace {

std::string demangled(const char* mangled) {
  int status = 0;
  // The demangler allocates its result with malloc, so it must go back through free.
  std::unique_ptr<char, void (*)(void*)> name(
      abi::__cxa_demangle(mangled, nullptr, nullptr, &status), std::free);
  return status == 0 && name ? std::string(name.get()) : std::string(mangled);
}

}  // namespace

std::string type_name(const std::type_info& type) {
  return demangled(type.name());
}

std::string handled_exception_type_name() {
  const std::type_info* type = abi::__cxa_current_exception_type();
  return type != nullptr ? type_name(*type) : "unknown";
}

}  // namespace runner::detail
