// The reader of compiled terminal descriptions. What it reads, written again in the compiled
// format by the independent writer below, must read back the same; and whatever the bytes, the
// capability strings of a description it accepts go through the parameter expander safely.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "support/check.h"
#include "term/terminfo.h"
#include "term/terminfo_expand.h"

namespace {

using namespace runner;

void put16(std::string& out, std::int32_t value) {
  out += static_cast<char>(value & 0xFF);
  out += static_cast<char>((value >> 8) & 0xFF);
}

// The description in the compiled format: the header of six 16-bit numbers, the names, the
// booleans, a pad byte to an even offset, the numbers, the string offsets and the string table.
// Empty when it does not fit the format's 16-bit sizes and offsets.
std::string compile(const TermInfo& info, bool wide_numbers) {
  std::string names;
  // Joined by position, not by what came before: an empty first name still needs its "|".
  for (std::size_t i = 0; i < info.names.size(); ++i) names += (i == 0 ? "" : "|") + info.names[i];
  names += '\0';
  std::string table, offsets;
  for (const std::optional<std::string>& text : info.strings) {
    put16(offsets, text ? static_cast<std::int32_t>(table.size()) : -1);
    if (text) table += *text + '\0';
  }
  if (names.size() > 0x7FFF || table.size() > 0x7FFF) return "";
  std::string out;
  put16(out, wide_numbers ? TERMINFO_MAGIC_32BIT : TERMINFO_MAGIC_16BIT);
  for (std::size_t size :
       {names.size(), info.booleans.size(), info.numbers.size(), info.strings.size(), table.size()})
    put16(out, static_cast<std::int32_t>(size));
  out += names;
  for (bool flag : info.booleans) out += flag ? '\1' : '\0';
  if (out.size() % 2 != 0) out += '\0';
  for (std::int32_t number : info.numbers) {
    put16(out, number);
    if (wide_numbers) put16(out, number >> 16);
  }
  return out + offsets + table;
}

bool fits_16_bits(const TermInfo& info) {
  for (std::int32_t number : info.numbers)
    if (number < INT16_MIN || number > INT16_MAX) return false;
  return true;
}

void require_same(const TermInfo& actual, const TermInfo& expected) {
  fuzz::require(actual.names == expected.names, "names");
  fuzz::require(actual.booleans == expected.booleans, "booleans");
  fuzz::require(actual.numbers == expected.numbers, "numbers");
  fuzz::require(actual.strings == expected.strings, "strings");
}

void check_rewritten(const TermInfo& info, bool wide_numbers) {
  const std::string bytes = compile(info, wide_numbers);
  if (bytes.empty() || bytes.size() > TERMINFO_MAX_FILE_SIZE) return;
  std::optional<TermInfo> again = parse_terminfo(bytes);
  if (!again) fuzz::check_failed("a rewritten description does not read", fuzz::visible(bytes));
  require_same(*again, info);
}

void expand_all(const TermInfo& info) {
  static constexpr int params[] = {1, -2, 300, 0, 7, 65535, -1, 9, 2147483647};
  for (const std::optional<std::string>& text : info.strings) {
    if (!text) continue;
    try {
      strip_padding(expand_terminfo(*text, params));
    } catch (const TerminfoExpandError&) {
      // A capability the expander cannot carry out is reported, not crashed on.
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  std::optional<TermInfo> info =
      parse_terminfo(std::string_view(reinterpret_cast<const char*>(bytes), size));
  if (!info) return 0;
  for (std::size_t index = 0; index < info->strings.size() + 2; ++index) {
    if (const std::string* text = info->string(index))
      fuzz::require(text->find('\0') == std::string::npos, "strings end at their NUL");
    info->number(index);
  }
  check_rewritten(*info, true);
  if (fits_16_bits(*info)) check_rewritten(*info, false);
  expand_all(*info);
  return 0;
}
