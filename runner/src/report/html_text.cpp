#include "report/html_text.h"

#include <cstdio>

#include "util/text.h"

namespace runner {
namespace {

constexpr std::string_view REPLACEMENT = "\xEF\xBF\xBD";

// The length of the UTF-8 sequence starting at text[i] when it is U+FFFE or U+FFFF, else 0.
std::size_t noncharacter_at(const std::string& text, std::size_t i) {
  // compare takes at most what is left of the text, so a shorter tail simply differs; the size
  // test then keeps the third byte in range.
  if (text.compare(i, 2, "\xEF\xBF") != 0 || i + 2 >= text.size()) return 0;
  return text[i + 2] == '\xBE' || text[i + 2] == '\xBF' ? 3 : 0;
}

// `value` with three significant digits.
std::string three_digits(double value) {
  char buffer[32];
  // The limits sit where rounding would add a digit: 9.996 under "%.2f" would print "10.00", so it
  // takes "%.1f" and gives "10.0".
  const char* format = value < 9.995 ? "%.2f" : value < 99.95 ? "%.1f" : "%.0f";
  std::snprintf(buffer, sizeof buffer, format, value);
  return buffer;
}

}  // namespace

std::string html_escape(std::string_view bytes) {
  std::string text = lossy_utf8(bytes);
  std::string out;
  out.reserve(text.size() + text.size() / 8);
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    auto byte = static_cast<unsigned char>(c);
    if (std::size_t length = noncharacter_at(text, i)) {
      out += REPLACEMENT;
      i += length - 1;
    } else if (byte < 0x20 && c != '\t' && c != '\n' && c != '\r') {
      out += REPLACEMENT;
    } else if (c == '&') {
      out += "&amp;";
    } else if (c == '<') {
      out += "&lt;";
    } else if (c == '>') {
      out += "&gt;";
    } else if (c == '"') {
      out += "&quot;";
    } else {
      out += c;
    }
  }
  return out;
}

std::string script_json_string(std::string_view bytes) {
  std::string text = lossy_utf8(bytes);
  std::string out = "\"";
  out.reserve(text.size() + 2);
  // Room for a backslash, "u", four hex digits and the terminating zero.
  char escape[8];
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (byte < 0x20 || c == '<' || c == '>' || c == '&') {
      std::snprintf(escape, sizeof escape, "\\u%04x", byte);
      out += escape;
    } else if (text.compare(i, 3, "\xE2\x80\xA8") == 0 || text.compare(i, 3, "\xE2\x80\xA9") == 0) {
      // Line and paragraph separators end a line in older script parsers.
      out += text[i + 2] == '\xA8' ? "\\u2028" : "\\u2029";
      i += 2;
    } else if (noncharacter_at(text, i)) {
      out += text[i + 2] == '\xBE' ? "\\ufffe" : "\\uffff";
      i += 2;
    } else {
      out += c;
    }
  }
  out += '"';
  return out;
}

std::string human_duration(std::chrono::nanoseconds duration) {
  long long ns = duration.count();
  if (ns < 0) ns = 0;
  if (ns >= 60'000'000'000LL) {
    // Rounding comes before the split, so 119.6 s becomes 120 and reads "2 min 0 s", never "1 min
    // 60 s".
    long long seconds = (ns + 500'000'000) / 1'000'000'000;
    return std::to_string(seconds / 60) + " min " + std::to_string(seconds % 60) + " s";
  }
  if (ns < 1000) return std::to_string(ns) + " ns";
  static const char* const units[] = {"\xC2\xB5s", "ms", "s"};
  double value = static_cast<double>(ns) / 1000;
  for (const char* unit : units) {
    // 999.96 µs reads as "1.00 ms", not "1000 µs".
    if (value < 999.5 || unit == units[2]) return three_digits(value) + " " + unit;
    value /= 1000;
  }
  return three_digits(value) + " s";
}

}  // namespace runner
