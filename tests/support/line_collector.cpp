// The line collector's thread: lines put together across reads, checked and handed over whole.
#include "support/line_collector.h"

#include <array>
#include <system_error>
#include <utility>
#include <variant>

#include <base/utf8.h>
#include "support/checks.h"

namespace native_corvel {
namespace {

// Appends one line read from the pipe; false when the line is not valid UTF-8, which ends
// the collection.
bool deliver_line(std::string_view line, SharedText& text) {
  if (!base::is_valid_utf8(line)) return false;
  if (line.ends_with('\n')) {
    line.remove_suffix(1);
    if (line.ends_with('\r')) line.remove_suffix(1);
  }
  text.append_line(line);
  return true;
}

void collect_lines(subprocess::Pipe pipe, std::shared_ptr<SharedText> text) {
  std::array<char, 8192> buffer;  // any size works: lines are put together across reads
  std::string line;
  while (true) {
    auto got = pipe.read_some(buffer.data(), buffer.size());
    if (std::holds_alternative<subprocess::OsError>(got)) return;
    std::string_view chunk(buffer.data(), std::get<std::size_t>(got));
    if (chunk.empty()) {
      if (!line.empty()) deliver_line(line, *text);
      return;
    }
    for (auto end = chunk.find('\n'); end != std::string_view::npos; end = chunk.find('\n')) {
      line.append(chunk.substr(0, end + 1));
      chunk.remove_prefix(end + 1);
      if (!deliver_line(line, *text)) return;
      line.clear();
    }
    line.append(chunk);
  }
}

}  // namespace

void SharedText::append_line(std::string_view line) {
  std::lock_guard lock(mutex_);
  text_.append(line);
  text_.push_back('\n');
}

std::string SharedText::snapshot() const {
  std::lock_guard lock(mutex_);
  return text_;
}

LineCollector LineCollector::start(subprocess::Pipe pipe, std::shared_ptr<SharedText> text,
                                   Where where) {
  try {
    return LineCollector(std::thread(collect_lines, std::move(pipe), std::move(text)));
  } catch (const std::system_error& error) {
    fail_with_error("failed to spawn thread", subprocess::OsError{error.code().value()}, where);
  }
}

LineCollector::~LineCollector() {
  if (thread_.joinable()) thread_.detach();
}

void LineCollector::join() {
  if (thread_.joinable()) thread_.join();
}

}  // namespace native_corvel
