// The parameter language of terminal description strings. The input is the capability string,
// after up to nine parameters taken from its end.
//
// Beyond not crashing: a string expands the same way twice; one with every "%" doubled expands
// to itself; the arithmetic codes agree with 32-bit arithmetic on the parameters; padding marks
// go and everything else stays.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "support/check.h"
#include "term/terminfo_expand.h"

namespace {

using namespace runner;

std::optional<std::string> try_expand(std::string_view capability, std::span<const int> params) {
  try {
    return expand_terminfo(capability, params);
  } catch (const TerminfoExpandError&) {
    return std::nullopt;
  }
}

std::string doubled_percents(std::string_view text) {
  std::string out;
  for (char c : text) out += c == '%' ? std::string("%%") : std::string(1, c);
  return out;
}

struct Operation {
  char code;
  std::int64_t (*apply)(std::int64_t x, std::int64_t y);
};

// What each binary code computes from the first two parameters; results wrap to 32 bits.
constexpr Operation OPERATIONS[] = {
    {'+', [](std::int64_t x, std::int64_t y) { return x + y; }},
    {'-', [](std::int64_t x, std::int64_t y) { return x - y; }},
    {'*', [](std::int64_t x, std::int64_t y) { return x * y; }},
    {'/', [](std::int64_t x, std::int64_t y) { return y == 0 ? 0 : x / y; }},
    {'m', [](std::int64_t x, std::int64_t y) { return y == 0 ? 0 : x % y; }},
    {'&', [](std::int64_t x, std::int64_t y) { return x & y; }},
    {'|', [](std::int64_t x, std::int64_t y) { return x | y; }},
    {'^', [](std::int64_t x, std::int64_t y) { return x ^ y; }},
    {'=', [](std::int64_t x, std::int64_t y) -> std::int64_t { return x == y; }},
    {'<', [](std::int64_t x, std::int64_t y) -> std::int64_t { return x < y; }},
    {'>', [](std::int64_t x, std::int64_t y) -> std::int64_t { return x > y; }},
    {'A', [](std::int64_t x, std::int64_t y) -> std::int64_t { return x != 0 && y != 0; }},
    {'O', [](std::int64_t x, std::int64_t y) -> std::int64_t { return x != 0 || y != 0; }},
};

void check_arithmetic(std::span<const int> params) {
  const int x = params.size() > 0 ? params[0] : 0;
  const int y = params.size() > 1 ? params[1] : 0;
  for (const Operation& operation : OPERATIONS) {
    const std::string capability = std::string("%p1%p2%") + operation.code + "%d";
    const auto wrapped =
        static_cast<std::int32_t>(static_cast<std::uint32_t>(operation.apply(x, y)));
    fuzz::require_equal(expand_terminfo(capability, params), std::to_string(wrapped), capability);
  }
}

void check_padding(std::string_view text) {
  if (text.find("$<") != std::string_view::npos) return;
  fuzz::require_equal(strip_padding(text), text, "text without padding marks stays");
  const std::string marked = std::string("$<5*>") + std::string(text) + "$<1.5/>";
  fuzz::require_equal(strip_padding(marked), text, "padding marks go");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  FuzzedDataProvider data(bytes, size);
  std::vector<int> params(data.ConsumeIntegralInRange<std::size_t>(0, 9));
  for (int& param : params) param = data.ConsumeIntegral<int>();
  const std::string capability = data.ConsumeRemainingBytesAsString();

  std::optional<std::string> expanded = try_expand(capability, params);
  fuzz::require(try_expand(capability, params) == expanded, "the same expansion twice");
  if (expanded) strip_padding(*expanded);
  fuzz::require_equal(expand_terminfo(doubled_percents(capability), params), capability,
                      "doubled percent signs");
  check_arithmetic(params);
  check_padding(capability);
  return 0;
}
