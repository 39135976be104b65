/*
 * Splits a long text at bytes where it may be cut, and gathers small writes into larger ones, both
 * handing pieces to a sink in their original order.
 */
#include "report/text_pieces.h"

namespace runner {

std::size_t safe_cut(std::string_view text, std::size_t most) {
  // The scan runs backwards from the limit, so "ab<" with `most` 3 gives 2.
  for (std::size_t end = std::min(most, text.size()); end > 0; --end) {
    auto byte = static_cast<unsigned char>(text[end - 1]);
    if (byte < 0x80 && byte != ']' && byte != '<') return end;
  }
  return 0;
}

void for_each_piece(std::string_view text, const TextSink& sink) {
  while (text.size() > TEXT_PIECE_BYTES) {
    std::size_t cut = safe_cut(text, TEXT_PIECE_BYTES);
    // None in the piece: the first one after it.
    for (std::size_t at = TEXT_PIECE_BYTES; cut == 0 && at < text.size(); ++at)
      if (safe_cut(text.substr(at, 1), 1) == 1) cut = at + 1;
    if (cut == 0) break;
    sink(text.substr(0, cut));
    text.remove_prefix(cut);
  }
  if (!text.empty()) sink(text);
}

void PieceWriter::write(std::string_view bytes) {
  if (pending_.size() + bytes.size() > TEXT_PIECE_BYTES) {
    // What is pending goes out first even when `bytes` then bypasses the buffer; otherwise the
    // sink would get the text out of order.
    flush();
    if (bytes.size() >= TEXT_PIECE_BYTES) {
      sink_(bytes);
      return;
    }
  }
  pending_ += bytes;
}

void PieceWriter::flush() {
  if (pending_.empty()) return;
  sink_(pending_);
  pending_.clear();
}

}  // namespace runner
