#include "runner/check.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <exception>
#include <iterator>
#include <sstream>
#include <string>
#include <string_view>

#include "check/failure_text.h"
#include "check/type_name.h"
#include "runner/runner.h"
#include "runner/show_value.h"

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

std::string condition_text(const char* condition, const ValuesText& values) {
  std::string text = "assertion failed: " + std::string(condition);
  if (values.c_str() != nullptr && *values.c_str() != '\0')
    text += "\n" + std::string(values.c_str());
  return text;
}

std::string comparison_text(Comparison comparison, std::string_view message,
                            const std::string& values) {
  std::string text = "assertion `left " + std::string(operator_text(comparison)) + " right` failed";
  if (!message.empty()) text += ": " + std::string(message);
  return text + "\n" + values;
}

// A pointer's address as shown by check_same.
std::string address_text(const void* address) {
  if (address == nullptr) return "nullptr";
  char digits[2 * sizeof(std::uintptr_t)];
  auto end = std::to_chars(std::begin(digits), std::end(digits),
                           reinterpret_cast<std::uintptr_t>(address), 16)
                 .ptr;
  return "0x" + std::string(digits, end);
}

std::string same_text(SamePointer pointer) {
  std::string text = address_text(pointer.address);
  if (pointer.text != nullptr) text += " " + quoted_text(pointer.text);
  return text;
}

}  // namespace

void check_failed(const char* condition, const ValuesText& values, SourceLocation where) {
  fail(condition_text(condition, values), where);
}

void expect_failed(const char* condition, const ValuesText& values, SourceLocation where) {
  add_failure(condition_text(condition, values), where);
}

void comparison_failed(Comparison comparison, TextRef message, ValueRef left, ValueRef right,
                       SourceLocation where) {
  fail(comparison_text(comparison, view(message), compared_values_of(left, right)), where);
}

void comparison_expect_failed(Comparison comparison, TextRef message, ValueRef left, ValueRef right,
                              SourceLocation where) {
  add_failure(comparison_text(comparison, view(message), compared_values_of(left, right)), where);
}

void same_failed(TextRef message, SamePointer left, SamePointer right, SourceLocation where) {
  fail(labelled("assertion `left is right` failed", view(message),
                "  left: " + same_text(left) + "\n right: " + same_text(right)),
       where);
}

int compare_texts(ComparedText left, ComparedText right) noexcept {
  if (left.data == nullptr || right.data == nullptr) {
    return (left.data != nullptr) - (right.data != nullptr);
  }
  // As std::string_view compares: the bytes as unsigned chars, then the lengths.
  int order = std::memcmp(left.data, right.data, std::min(left.size, right.size));
  if (order != 0) return order < 0 ? -1 : 1;
  return left.size < right.size ? -1 : left.size > right.size ? 1 : 0;
}

void nothing_thrown(const std::type_info& expected, SourceLocation where) {
  fail(expected_exception_text(expected) + "nothing was thrown", where);
}

void other_exception_thrown(const std::type_info& expected, SourceLocation where) {
  std::string text = expected_exception_text(expected);
  try {
    throw;
  } catch (const TestFailure&) {
    // A failure raised inside the callable is the test's own: it passes through untouched.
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

Note::Note(std::string text) : text_(new std::string(std::move(text))), outer_(innermost_note) {
  innermost_note = this;
}

Note::Note(const detail::StreamRef* parts, std::size_t count) : text_(nullptr), outer_(nullptr) {
  std::ostringstream text;
  for (std::size_t i = 0; i < count; ++i) parts[i].write(text, parts[i].object);
  text_ = new std::string(text.str());
  outer_ = innermost_note;
  innermost_note = this;
}

Note detail::make_note(const StreamRef* parts, std::size_t count) {
  return Note(parts, count);
}

Note::~Note() {
  innermost_note = outer_;
  delete text_;
}

void detail::begin_test_notes() noexcept {
  innermost_note = nullptr;
}

std::string detail::notes_text() {
  std::string text;
  for (const Note* note = innermost_note; note != nullptr; note = note->outer_) {
    text.insert(0, "note: " + *note->text_ + "\n");
  }
  return text;
}

void skip(detail::TextRef reason) {
  throw TestSkipped(std::string(reason.data(), reason.size()));
}

TestSkipped::TestSkipped(std::string reason)
    : reason_(std::make_shared<const std::string>(std::move(reason))) {}

}  // namespace runner
