/*
 * Turns the bytes of a compiled terminal description into a TermInfo whose lists are indexed by
 * capability position. parse_terminfo walks the sections through one ByteReader, and since each
 * read moves its position, the order of the calls must match the order of the file. A read past
 * the end makes the reader fail for good, so the parser can check ok() once after a run of reads.
 */
#include "term/terminfo.h"

namespace runner {
namespace {

// Reads little-endian integers from the file's bytes; every read is bounds-checked, and a
// read past the end leaves the reader failed.
class ByteReader {
 public:
  explicit ByteReader(std::string_view bytes) : bytes_(bytes) {}
  bool ok() const { return ok_; }
  std::size_t position() const { return pos_; }

  std::int32_t int16() {
    if (!need(2)) return 0;
    auto value = static_cast<std::uint16_t>(byte(0) | (byte(1) << 8));
    pos_ += 2;
    // The sign matters: the bytes FF FF must come out as -1 and FE FF as -2, the marks for absent
    // and cancelled entries.
    return static_cast<std::int16_t>(value);
  }
  std::int32_t int32() {
    if (!need(4)) return 0;
    std::uint32_t value =
        byte(0) | (byte(1) << 8) | (byte(2) << 16) | (static_cast<std::uint32_t>(byte(3)) << 24);
    pos_ += 4;
    return static_cast<std::int32_t>(value);
  }
  std::string_view take(std::size_t count) {
    if (!need(count)) return {};
    std::string_view part = bytes_.substr(pos_, count);
    pos_ += count;
    return part;
  }

 private:
  bool need(std::size_t count) {
    // pos_ never passes the end, so the subtraction cannot wrap, while pos_ + count could for a
    // huge count.
    if (ok_ && bytes_.size() - pos_ >= count) return true;
    ok_ = false;
    return false;
  }
  std::uint32_t byte(std::size_t offset) const {
    return static_cast<unsigned char>(bytes_[pos_ + offset]);
  }
  std::string_view bytes_;
  std::size_t pos_ = 0;
  bool ok_ = true;
};

struct Header {
  bool wide_numbers;
  std::size_t names_size, bool_count, num_count, str_count, table_size;
};

std::optional<Header> read_header(ByteReader& in) {
  std::int32_t magic = in.int16();
  std::int32_t sizes[5];
  // The five sizes are read in the order in which the Header below is filled.
  for (std::int32_t& size : sizes) size = in.int16();
  if (!in.ok()) return std::nullopt;
  if (magic != TERMINFO_MAGIC_16BIT && magic != TERMINFO_MAGIC_32BIT) return std::nullopt;
  // A negative size would become a huge std::size_t in the conversion below.
  for (std::int32_t size : sizes)
    if (size < 0) return std::nullopt;
  if (sizes[0] == 0) return std::nullopt;  // the names end in a NUL, so they take a byte at least
  auto at = [&](int i) { return static_cast<std::size_t>(sizes[i]); };
  return Header{magic == TERMINFO_MAGIC_32BIT, at(0), at(1), at(2), at(3), at(4)};
}

// "a|b c" gives "a" and "b c"; a text without a bar gives one name, so the list is never empty.
std::vector<std::string> split_names(std::string_view names) {
  std::vector<std::string> out;
  std::size_t start = 0;
  for (std::size_t bar; (bar = names.find('|', start)) != std::string_view::npos; start = bar + 1)
    out.emplace_back(names.substr(start, bar - start));
  out.emplace_back(names.substr(start));
  return out;
}

// The strings from their offsets into the string table; an offset outside the table, or a
// string without its terminating NUL, makes the whole description unusable.
bool read_strings(const std::vector<std::int32_t>& offsets, std::string_view table,
                  std::vector<std::optional<std::string>>& strings) {
  for (std::int32_t offset : offsets) {
    if (offset == -1 || offset == -2) {
      // An empty slot is still added, so that later strings keep their positions.
      strings.emplace_back(std::nullopt);
      continue;
    }
    if (offset < 0 || static_cast<std::size_t>(offset) >= table.size()) return false;
    std::size_t end = table.find('\0', static_cast<std::size_t>(offset));
    if (end == std::string_view::npos) return false;
    strings.emplace_back(std::string(
        table.substr(static_cast<std::size_t>(offset), end - static_cast<std::size_t>(offset))));
  }
  return true;
}

}  // namespace

std::optional<std::int32_t> TermInfo::number(std::size_t index) const {
  if (index >= numbers.size() || numbers[index] < 0) return std::nullopt;
  return numbers[index];
}

const std::string* TermInfo::string(std::size_t index) const {
  if (index >= strings.size() || !strings[index]) return nullptr;
  // Points into `strings`, so it is valid only while this TermInfo lives and its list is
  // unchanged.
  return &*strings[index];
}

std::optional<TermInfo> parse_terminfo(std::string_view bytes) {
  if (bytes.size() > TERMINFO_MAX_FILE_SIZE) return std::nullopt;
  ByteReader in(bytes);
  std::optional<Header> header = read_header(in);
  if (!header) return std::nullopt;
  TermInfo info;
  std::string_view names = in.take(header->names_size);
  // ok() comes first because a failed take() gives an empty view, on which back() is undefined.
  if (!in.ok() || names.back() != '\0') return std::nullopt;
  info.names = split_names(names.substr(0, names.size() - 1));
  for (char flag : in.take(header->bool_count)) info.booleans.push_back(flag == 1);
  // The numbers start on an even offset.
  if ((header->names_size + header->bool_count) % 2 != 0) in.take(1);
  for (std::size_t i = 0; i < header->num_count; ++i)
    info.numbers.push_back(header->wide_numbers ? in.int32() : in.int16());
  std::vector<std::int32_t> offsets;
  // Offsets are 16 bits wide in both formats; only the numbers widen.
  for (std::size_t i = 0; i < header->str_count; ++i) offsets.push_back(in.int16());
  std::string_view table = in.take(header->table_size);
  // Failed reads yield 0 or an empty view, so values gathered since the last check count only once
  // this passes.
  if (!in.ok()) return std::nullopt;
  if (!read_strings(offsets, table, info.strings)) return std::nullopt;
  return info;
}

}  // namespace runner
