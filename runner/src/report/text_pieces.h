// Long texts handled a piece at a time: where a text may be cut so that each piece, decoded and
// escaped on its own, reads exactly as the whole would, and a writer that collects small writes
// into larger ones.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace runner {

// Receives a text in pieces, in order.
using TextSink = std::function<void(std::string_view)>;

// How much text one piece holds, about.
inline constexpr std::size_t TEXT_PIECE_BYTES = std::size_t{1} << 20;

// The length of the longest prefix of `text`, at most `most` bytes long but not empty when a
// safe cut exists at all, that ends just after an ASCII byte other than "]" and "<": no UTF-8
// sequence, nor "]]>" or "<?", spans such a cut. 0 when there is none.
std::size_t safe_cut(std::string_view text, std::size_t most);

// `text` to `sink` in pieces of about TEXT_PIECE_BYTES, each cut by safe_cut (a text with no
// safe cut goes whole).
void for_each_piece(std::string_view text, const TextSink& sink);

// Collects writes into pieces of about TEXT_PIECE_BYTES for `sink`; flush() sends the rest.
class PieceWriter {
 public:
  explicit PieceWriter(TextSink sink) : sink_(std::move(sink)) {}
  void write(std::string_view bytes);
  void flush();
  // A sink that writes through this writer.
  TextSink as_sink() {
    return [this](std::string_view bytes) { write(bytes); };
  }

 private:
  TextSink sink_;
  std::string pending_;
};

}  // namespace runner
