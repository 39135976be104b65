#include "runner/check.h"

#include <charconv>
#include <cstdint>
#include <exception>
#include <iterator>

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

std::string condition_text(const char* condition, const std::string& values) {
  std::string text = "assertion failed: " + std::string(condition);
  if (!values.empty()) text += "\n" + values;
  return text;
}

std::string comparison_text(Comparison comparison, std::string_view message,
                            const std::string& values) {
  std::string text = "assertion `left " + std::string(operator_text(comparison)) + " right` failed";
  if (!message.empty()) text += ": " + std::string(message);
  return text + "\n" + values;
}

std::string labelled(std::string text, std::string_view message, const std::string& values) {
  if (!message.empty()) text += ": " + std::string(message);
  return text + "\n" + values;
}

}  // namespace

void check_failed(const char* condition, const std::string& values, SourceLocation where) {
  fail(condition_text(condition, values), where);
}

void expect_failed(const char* condition, const std::string& values, SourceLocation where) {
  add_failure(condition_text(condition, values), where);
}

void comparison_failed(Comparison comparison, std::string_view message, const std::string& values,
                       SourceLocation where) {
  fail(comparison_text(comparison, message, values), where);
}

void comparison_expect_failed(Comparison comparison, std::string_view message,
                              const std::string& values, SourceLocation where) {
  add_failure(comparison_text(comparison, message, values), where);
}

void near_failed(std::string_view message, const std::string& values, SourceLocation where) {
  fail(labelled("assertion `|left - right| <= tolerance` failed", message, values), where);
}

void near_expect_failed(std::string_view message, const std::string& values, SourceLocation where) {
  add_failure(labelled("assertion `|left - right| <= tolerance` failed", message, values), where);
}

void same_failed(std::string_view message, const std::string& values, SourceLocation where) {
  fail(labelled("assertion `left is right` failed", message, values), where);
}

std::string address_text(const void* address) {
  if (address == nullptr) return "nullptr";
  char digits[2 * sizeof(std::uintptr_t)];
  auto end = std::to_chars(std::begin(digits), std::end(digits),
                           reinterpret_cast<std::uintptr_t>(address), 16)
                 .ptr;
  return "0x" + std::string(digits, end);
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

namespace runner {
namespace {

// The notes alive on this thread: the innermost, which links to the one outside it.
thread_local const Note* innermost_note = nullptr;

}  // namespace

Note::Note(std::string text) : text_(std::move(text)), outer_(innermost_note) {
  innermost_note = this;
}

Note::~Note() {
  innermost_note = outer_;
}

std::string detail::notes_text() {
  std::string text;
  for (const Note* note = innermost_note; note != nullptr; note = note->outer_) {
    text.insert(0, "note: " + note->text_ + "\n");
  }
  return text;
}

void skip(std::string_view reason) {
  throw TestSkipped(std::string(reason));
}

TestSkipped::TestSkipped(std::string reason)
    : reason_(std::make_shared<const std::string>(std::move(reason))) {}

}  // namespace runner
