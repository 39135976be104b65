// CapturedOutput: small texts in memory while the run's total stays under a budget; the rest
// appended to one spill file the process shares while any of them lives.
#include <algorithm>
#include <atomic>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/spill_file.h"
#include "report/text_pieces.h"
#include "runner/report.h"

namespace runner {
namespace {

// A text longer than this is always set aside...
constexpr std::size_t LARGE_TEXT_BYTES = std::size_t{1} << 20;
// ...and so is every text once the outputs kept in memory reach this.
constexpr std::size_t MEMORY_BUDGET_BYTES = std::size_t{16} << 20;

std::atomic<std::size_t> bytes_in_memory{0};

}  // namespace

// Append-only: each text gets its range and keeps the store alive. (Outside the anonymous
// namespace: CapturedOutput::Kept, which has external linkage, holds one.)
class SpillStore {
 public:
  // The store in use, or a new one when none is (nullptr when no file can be made).
  static std::shared_ptr<SpillStore> shared() {
    static std::mutex mutex;
    static std::weak_ptr<SpillStore> current;
    std::lock_guard<std::mutex> lock(mutex);
    std::shared_ptr<SpillStore> store = current.lock();
    if (store) return store;
    std::unique_ptr<SpillFile> file = SpillFile::create();
    if (!file) return nullptr;
    store = std::make_shared<SpillStore>(std::move(file));
    current = store;
    return store;
  }
  explicit SpillStore(std::unique_ptr<SpillFile> file) : file_(std::move(file)) {}

  // The offset the text now stands at, or nullopt when it could not be written.
  std::optional<std::uint64_t> append(std::string_view text) {
    std::uint64_t offset;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      offset = end_;
      end_ += text.size();
    }
    // Outside the lock: ranges never overlap, and a test's result need not wait for another's.
    if (!file_->write_at(offset, text)) return std::nullopt;
    return offset;
  }
  bool read_at(std::uint64_t offset, char* into, std::size_t size) const {
    return file_->read_at(offset, into, size);
  }

 private:
  std::unique_ptr<SpillFile> file_;
  std::mutex mutex_;
  std::uint64_t end_ = 0;
};

struct CapturedOutput::Kept {
  std::string text;  // in memory, when there is no store
  std::shared_ptr<SpillStore> store;
  std::uint64_t offset = 0;
  std::size_t size = 0;

  ~Kept() {
    if (!store) bytes_in_memory.fetch_sub(text.size(), std::memory_order_relaxed);
  }
};

CapturedOutput::CapturedOutput(std::string text) {
  keep(text, &text);
}

CapturedOutput::CapturedOutput(std::string_view text) {
  keep(text, nullptr);
}

void CapturedOutput::keep(std::string_view text, std::string* movable) {
  if (text.empty()) return;
  auto kept = std::make_shared<Kept>();
  kept->size = text.size();
  bool large = text.size() > LARGE_TEXT_BYTES ||
               bytes_in_memory.load(std::memory_order_relaxed) + text.size() > MEMORY_BUDGET_BYTES;
  if (large) {
    if (std::shared_ptr<SpillStore> store = SpillStore::shared()) {
      if (std::optional<std::uint64_t> offset = store->append(text)) {
        kept->store = std::move(store);
        kept->offset = *offset;
        kept_ = std::move(kept);
        return;
      }
    }
  }
  // Small, or nowhere to set it aside: kept in memory.
  bytes_in_memory.fetch_add(text.size(), std::memory_order_relaxed);
  kept->text = movable != nullptr ? std::move(*movable) : std::string(text);
  kept_ = std::move(kept);
}

std::size_t CapturedOutput::size() const {
  return kept_ ? kept_->size : 0;
}

std::string CapturedOutput::text() const {
  if (!kept_) return {};
  if (!kept_->store) return kept_->text;
  std::string text(kept_->size, '\0');
  if (!kept_->store->read_at(kept_->offset, text.data(), text.size())) return {};
  return text;
}

bool CapturedOutput::read(const std::function<void(std::string_view)>& piece) const {
  if (!kept_) return true;
  if (!kept_->store) {
    for_each_piece(kept_->text, piece);
    return true;
  }
  // Read a piece's worth at a time; what follows the last safe cut waits for the next read.
  std::string buffer;
  std::uint64_t at = kept_->offset;
  std::size_t left = kept_->size;
  while (left != 0) {
    std::size_t now = std::min(left, TEXT_PIECE_BYTES);
    std::size_t held = buffer.size();
    buffer.resize(held + now);
    if (!kept_->store->read_at(at, buffer.data() + held, now)) return false;
    at += now;
    left -= now;
    std::size_t cut = left == 0 ? buffer.size() : safe_cut(buffer, buffer.size());
    if (cut == 0) continue;
    piece(std::string_view(buffer).substr(0, cut));
    buffer.erase(0, cut);
  }
  return true;
}

}  // namespace runner
