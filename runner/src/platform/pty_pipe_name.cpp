#include "platform/pty_pipe_name.h"

namespace runner {
namespace {

// Removes `prefix` from the front of `text`; false when it is not there.
bool consume(std::wstring_view& text, std::wstring_view prefix) {
  if (!text.starts_with(prefix)) return false;
  text.remove_prefix(prefix.size());
  return true;
}

// Removes a non-empty run of the characters in `set`; false when there is none.
bool consume_run(std::wstring_view& text, std::wstring_view set) {
  std::size_t length = text.find_first_not_of(set);
  if (length == 0) return false;
  text.remove_prefix(length == std::wstring_view::npos ? text.size() : length);
  return true;
}

}  // namespace

bool is_pty_pipe_name(std::wstring_view name) {
  if (!consume(name, L"\\msys-") && !consume(name, L"\\cygwin-")) return false;
  if (!consume_run(name, L"0123456789abcdefABCDEF") || !consume(name, L"-pty")) return false;
  if (!consume_run(name, L"0123456789")) return false;
  return name == L"-to-master" || name == L"-from-master";
}

}  // namespace runner
