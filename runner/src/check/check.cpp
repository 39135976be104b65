#include "runner/check.h"

#include <exception>

#include "check/type_name.h"

namespace runner::detail {
namespace {

const char* operator_text(Comparison comparison) {
  switch (comparison) {
    case Comparison::eq:
      return "==";
    case Comparison::ne:
      return "!=";
    case Comparison::lt:
      return "<";
    case Comparison::le:
      return "<=";
    case Comparison::gt:
      return ">";
    case Comparison::ge:
      return ">=";
  }
  return "?";
}

std::string expected_exception_text(const std::type_info& expected) {
  return "expected an exception of type `" + type_name(expected) + "`, but ";
}

}  // namespace

void check_failed(const char* condition, SourceLocation where) {
  fail("assertion failed: " + std::string(condition), where);
}

void comparison_failed(Comparison comparison, std::string_view message, const std::string& left,
                       const std::string& right, SourceLocation where) {
  std::string text = "assertion `left " + std::string(operator_text(comparison)) + " right` failed";
  if (!message.empty()) text += ": " + std::string(message);
  fail(text + "\n  left: " + left + "\n right: " + right, where);
}

void nothing_thrown(const std::type_info& expected, SourceLocation where) {
  fail(expected_exception_text(expected) + "nothing was thrown", where);
}

void other_exception_thrown(const std::type_info& expected, SourceLocation where) {
  std::string text = expected_exception_text(expected);
  try {
    throw;
  } catch (const std::exception& error) {
    text += "an exception of type `" + type_name(typeid(error)) + "` was thrown: " + error.what();
  } catch (...) {
    text += "a value of type `" + handled_exception_type_name() + "` was thrown";
  }
  fail(text, where);
}

}  // namespace runner::detail
