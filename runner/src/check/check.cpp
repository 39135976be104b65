#include "runner/check.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <exception>
#include <iterator>
#include <sstream>
#include <string>
#include <string_view>

#include "check/failure_text.h"
#include "check/text_escape.h"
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
  std::string text = "assertion failed: " + shown_message(condition);
  if (values.c_str() != nullptr && *values.c_str() != '\0')
    text += "\n" + std::string(values.c_str());
  return text;
}

std::string comparison_text(Comparison comparison, std::string_view message,
                            const std::string& values) {
  return labelled("assertion `left " + std::string(operator_text(comparison)) + " right` failed",
                  message, values);
}

// A control (C1 or bidirectional) that valid UTF-8 can carry, which would act on the terminal
// or reorder the text around it instead of showing.
bool hidden_control(char32_t code) {
  return (code >= 0x80 && code <= 0x9f) || code == 0x61c || code == 0x200e || code == 0x200f ||
         (code >= 0x202a && code <= 0x202e) || (code >= 0x2066 && code <= 0x2069);
}

// The code point of a valid UTF-8 sequence of two to four bytes.
char32_t code_point(std::string_view sequence) {
  auto byte = [&](std::size_t i) {
    return static_cast<char32_t>(static_cast<unsigned char>(sequence[i]));
  };
  char32_t code = byte(0) & (0x7f >> sequence.size());
  for (std::size_t i = 1; i < sequence.size(); ++i) code = (code << 6) | (byte(i) & 0x3f);
  return code;
}

std::string code_point_escape(char32_t code) {
  char digits[8];
  auto end =
      std::to_chars(std::begin(digits), std::end(digits), static_cast<std::uint32_t>(code), 16).ptr;
  return "\\u{" + std::string(digits, end) + "}";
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

std::string shown_message(std::string_view text) {
  static constexpr EscapeStyle style{'\0', false, false};
  std::string shown;
  shown.reserve(text.size());
  for (std::size_t offset = 0; offset < text.size();) {
    if (text[offset] == '\n') {
      shown += '\n';
      ++offset;
      continue;
    }
    ShownPiece piece = shown_piece(text, offset, style);
    if (std::string_view bytes = text.substr(offset, piece.size);
        bytes.size() > 1 && hidden_control(code_point(bytes))) {
      shown += code_point_escape(code_point(bytes));
    } else {
      shown += piece.shown;
    }
    offset += piece.size;
  }
  return shown;
}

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
    // A failure or skip raised inside the callable is the test's own: it passes through
    // untouched.
    throw;
  } catch (const TestSkipped&) {
    throw;
  } catch (const std::exception& error) {
    text += "an exception of type `" + type_name(typeid(error)) +
            "` was thrown: " + shown_message(error.what());
  } catch (...) {
    text += "a value of type `" + handled_exception_type_name() + "` was thrown";
  }
  fail(text, where);
}

}  // namespace runner::detail

namespace runner {

// A note's text, and its neighbours among the notes of the thread and test it was made in.
struct detail::NoteEntry {
  std::string text;
  NoteEntry* outer = nullptr;
  NoteEntry* inner = nullptr;
  // Whose notes it is among: its thread's list, and that thread's test when it was made.
  const void* list = nullptr;
  std::uint64_t generation = 0;
  // Set by another thread that ended the note: its own thread unlinks and frees it.
  std::atomic<bool> abandoned{false};
};

namespace {

using detail::NoteEntry;

// The notes of the running test on this thread, innermost first. Trivially destructible, so
// that a note in a thread_local, ended as the thread exits, still finds it.
struct NoteList {
  NoteEntry* innermost = nullptr;
  // The running test's number, unique across threads: a note of an earlier one is no longer
  // listed. 0 until the thread's first note or test.
  std::uint64_t generation = 0;
};

thread_local NoteList thread_notes;

std::atomic<std::uint64_t> last_generation{0};

std::uint64_t new_generation() noexcept {
  return last_generation.fetch_add(1, std::memory_order_relaxed) + 1;
}

void unlink(NoteList& list, NoteEntry* entry) noexcept {
  if (entry->inner != nullptr) {
    entry->inner->outer = entry->outer;
  } else {
    list.innermost = entry->outer;
  }
  if (entry->outer != nullptr) entry->outer->inner = entry->inner;
}

NoteEntry* linked_entry(std::string text) {
  NoteList& list = thread_notes;
  if (list.generation == 0) list.generation = new_generation();
  auto* entry = new NoteEntry{std::move(text)};
  entry->list = &list;
  entry->generation = list.generation;
  entry->outer = list.innermost;
  if (entry->outer != nullptr) entry->outer->inner = entry;
  list.innermost = entry;
  return entry;
}

}  // namespace

Note::Note(std::string text) : entry_(linked_entry(std::move(text))) {}

Note::Note(const detail::StreamRef* parts, std::size_t count) : entry_(nullptr) {
  std::ostringstream text;
  for (std::size_t i = 0; i < count; ++i) parts[i].write(text, parts[i].object);
  entry_ = linked_entry(text.str());
}

Note detail::make_note(const StreamRef* parts, std::size_t count) {
  return Note(parts, count);
}

Note::~Note() {
  NoteList& list = thread_notes;
  if (entry_->list != &list) {
    // Another thread's list may still hold the entry, and only that thread may touch it.
    entry_->abandoned.store(true, std::memory_order_release);
    return;
  }
  // A note of an earlier test is in no list any more.
  if (entry_->generation == list.generation) unlink(list, entry_);
  delete entry_;
}

void detail::begin_test_notes() noexcept {
  thread_notes.innermost = nullptr;
  thread_notes.generation = new_generation();
}

std::string detail::notes_text() {
  NoteList& list = thread_notes;
  std::string text;
  for (NoteEntry* entry = list.innermost; entry != nullptr;) {
    NoteEntry* outer = entry->outer;
    if (entry->abandoned.load(std::memory_order_acquire)) {
      unlink(list, entry);
      delete entry;
    } else {
      text.insert(0, "note: " + shown_message(entry->text) + "\n");
    }
    entry = outer;
  }
  return text;
}

void skip(detail::TextRef reason) {
  throw TestSkipped(std::string(reason.data(), reason.size()));
}

TestSkipped::TestSkipped(std::string reason)
    : reason_(std::make_shared<const std::string>(std::move(reason))) {}

}  // namespace runner
