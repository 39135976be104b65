/*
 * Runs a terminal capability string as a small stack program and returns the text it produces.
 * Expander copies plain characters to its output and passes the character after each "%" to
 * code(), which pushes values, computes on the stack, prints from it or jumps ahead in a
 * conditional. The helpers share one read position, and each consumes just its own part of the
 * string. Malformed codes throw TerminfoExpandError. strip_padding is a separate pass over the
 * expanded text.
 */
#include "term/terminfo_expand.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace runner {
namespace {

// Formatted output is capped so that a garbled width cannot make a huge string.
constexpr int MAX_FIELD_WIDTH = 1024;

struct Value {
  bool is_text = false;
  int number = 0;
  std::string text;
};

// Keeps the low 32 bits, so 2147483647 + 1 becomes -2147483648 instead of overflowing an int.
int wrap(std::int64_t value) {
  return static_cast<int>(static_cast<std::uint32_t>(value));
}

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

// Serves a single run, since run() moves the output away. Variables of both cases start at 0 in
// each Expander, so none carries over to the next expansion.
class Expander {
 public:
  Expander(std::string_view capability, std::span<const int> params) : cap_(capability) {
    // Parameters past the ninth are dropped, and those not given stay 0.
    for (std::size_t i = 0; i < params.size() && i < params_.size(); ++i)
      params_[i].number = params[i];
  }

  std::string run() {
    while (pos_ < cap_.size()) {
      char c = cap_[pos_++];
      if (c != '%') {
        out_ += c;
        continue;
      }
      if (pos_ >= cap_.size()) throw TerminfoExpandError("a \"%\" ends the string");
      code(cap_[pos_++]);
    }
    return std::move(out_);
  }

 private:
  void code(char c) {
    switch (c) {
      case '%':
        out_ += '%';
        return;
      case 'c':
        out_ += static_cast<char>(pop_number());
        return;
      case 's':
        out_ += pop_text();
        return;
      case 'd':
      case 'o':
      case 'x':
      case 'X':
        out_ += format(std::string("%") + c, c);
        return;
      case ':':
      case '#':
      case ' ':
      case '.':
        formatted(c);
        return;
      case 'p':
        push_param();
        return;
      case 'P':
        set_variable();
        return;
      case 'g':
        push(variable(next()));
        return;
      case '\'':
        char_constant();
        return;
      case '{':
        int_constant();
        return;
      case 'l':
        push_number(static_cast<int>(pop_text().size()));
        return;
      case 'i':
        increment_params();
        return;
      case '?':
      // These only mark where a conditional begins and ends; "%t" and "%e" do the jumping.
      case ';':
        return;
      case 't':
        // With parameter 9, "%?%p1%{8}%<%t3%p1%d%e9%p1%{8}%-%d%;" finds 9 < 8 false, jumps past
        // "%e" and gives "91". With 1 it runs the first branch and gives "31".
        if (pop_number() == 0) skip(true);
        return;
      case 'e':
        // Reached by running, not by a jump, only after a branch was taken, so what is left up to
        // "%;" is passed over, further "%e" parts included.
        skip(false);
        return;
      default:
        if (is_digit(c)) return formatted(c);
        arithmetic(c);
    }
  }

  void arithmetic(char op) {
    if (op == '!' || op == '~') {
      int x = pop_number();
      return push_number(op == '!' ? x == 0 : ~x);
    }
    // The right operand was pushed last and so comes off first: "%p1%{8}%-" is the parameter minus
    // 8.
    int y = pop_number();
    int x = pop_number();
    // In 64 bits the sum, difference and product of two ints cannot overflow, nor can -2147483648
    // / -1.
    std::int64_t a = x, b = y;
    switch (op) {
      case '+':
        return push_number(wrap(a + b));
      case '-':
        return push_number(wrap(a - b));
      case '*':
        return push_number(wrap(a * b));
      case '/':
        return push_number(b == 0 ? 0 : wrap(a / b));
      case 'm':
        return push_number(b == 0 ? 0 : wrap(a % b));
      case '&':
        return push_number(x & y);
      case '|':
        return push_number(x | y);
      case '^':
        return push_number(x ^ y);
      case '=':
        return push_number(x == y);
      case '>':
        return push_number(x > y);
      case '<':
        return push_number(x < y);
      case 'A':
        return push_number(x != 0 && y != 0);
      case 'O':
        return push_number(x != 0 || y != 0);
    }
    throw TerminfoExpandError(std::string("unknown code %") + op);
  }

  // "%[[:]flags][width[.precision]][doxXs]": `first` is the character after the "%"; the ":"
  // lets a "-" or "+" flag follow without reading as an operator.
  void formatted(char first) {
    // A flag, digit or "." is part of the specification, so it is put back to be read again; the
    // ":" is dropped, as printf does not know it.
    if (first != ':') --pos_;
    std::string spec = "%";
    while (pos_ < cap_.size() &&
           std::string_view("-+# ").find(cap_[pos_]) != std::string_view::npos)
      spec += cap_[pos_++];
    take_digits(spec);
    if (pos_ < cap_.size() && cap_[pos_] == '.') {
      spec += cap_[pos_++];
      take_digits(spec);
    }
    char conversion = next();
    if (std::string_view("doxXs").find(conversion) == std::string_view::npos)
      throw TerminfoExpandError("bad format conversion in " + spec);
    // The spec handed to snprintf holds one conversion and no "*", so it takes exactly one
    // argument. "%03d" with 7 on the stack gives "007".
    out_ += format(spec + conversion, conversion);
  }

  void take_digits(std::string& spec) {
    while (pos_ < cap_.size() && is_digit(cap_[pos_])) spec += cap_[pos_++];
  }

  std::string format(const std::string& spec, char conversion) {
    check_width(spec);
    char buffer[MAX_FIELD_WIDTH * 2 + 64];
    int size = 0;
    if (conversion == 's') {
      std::string text = pop_text();
      size = std::snprintf(buffer, sizeof buffer, spec.c_str(), text.c_str());
    } else if (conversion == 'd') {
      size = std::snprintf(buffer, sizeof buffer, spec.c_str(), pop_number());
    } else {
      // printf's o, x and X take an unsigned argument, so -1 prints in "%x" as ffffffff.
      size =
          std::snprintf(buffer, sizeof buffer, spec.c_str(), static_cast<unsigned>(pop_number()));
    }
    // A text without a precision may still exceed the buffer; snprintf then returns the full
    // length it wanted, which must not be used to read the buffer.
    if (size < 0 || static_cast<std::size_t>(size) >= sizeof buffer)
      throw TerminfoExpandError("format result too long");
    return std::string(buffer, static_cast<std::size_t>(size));
  }

  static void check_width(const std::string& spec) {
    int field = 0;
    for (char c : spec) {
      // Width and precision are checked separately, as any other character restarts the count.
      // Throwing at once above 1024 also keeps the multiplication from overflowing.
      field = is_digit(c) ? field * 10 + (c - '0') : 0;
      if (field > MAX_FIELD_WIDTH) throw TerminfoExpandError("format width too large");
    }
  }

  // Skips to the "%e" (when `to_else`) or "%;" that closes the current conditional level.
  void skip(bool to_else) {
    // Counts the conditionals opened during the skip, so the "%e" and "%;" of a nested one do not
    // end it. If the string ends first, the expansion ends there without an error.
    int level = 0;
    while (pos_ < cap_.size()) {
      if (cap_[pos_++] != '%' || pos_ >= cap_.size()) continue;
      // Taking the code character together with its "%" keeps the second half of "%%" from
      // starting a code.
      char c = cap_[pos_++];
      if (c == '?') {
        ++level;
      } else if (c == ';') {
        if (level-- == 0) return;
      } else if (c == 'e' && level == 0 && to_else) {
        return;
      } else if (c == '\'') {
        // Steps over the character and its closing quote, since the constant may itself be a "%".
        // This may pass the end, which the loop conditions allow for.
        pos_ += 2;
      } else if (c == '{') {
        while (pos_ < cap_.size() && cap_[pos_++] != '}') {
        }
      }
    }
  }

  char next() {
    if (pos_ >= cap_.size()) throw TerminfoExpandError("the string ends inside a code");
    return cap_[pos_++];
  }

  void push_param() {
    char digit = next();
    if (digit < '1' || digit > '9') throw TerminfoExpandError("bad parameter number");
    push(params_[static_cast<std::size_t>(digit - '1')]);
  }

  Value& variable(char name) {
    if (name >= 'a' && name <= 'z') return dynamic_[static_cast<std::size_t>(name - 'a')];
    if (name >= 'A' && name <= 'Z') return static_[static_cast<std::size_t>(name - 'A')];
    throw TerminfoExpandError("bad variable name");
  }

  void set_variable() {
    Value& target = variable(next());
    target = pop();
  }

  void char_constant() {
    char c = next();
    if (next() != '\'') throw TerminfoExpandError("unterminated character constant");
    // Through unsigned char, a byte of 0x80 or above gives 128 to 255 rather than a negative
    // number.
    push_number(static_cast<unsigned char>(c));
  }

  void int_constant() {
    std::int64_t value = 0;
    bool negative = false;
    if (pos_ < cap_.size() && cap_[pos_] == '-') {
      negative = true;
      ++pos_;
    }
    for (char c; (c = next()) != '}';) {
      if (!is_digit(c)) throw TerminfoExpandError("bad integer constant");
      // The mask keeps the value below 2^32, so a constant of any length cannot overflow the
      // 64-bit arithmetic.
      value = (value * 10 + (c - '0')) & 0xFFFFFFFF;
    }
    push_number(wrap(negative ? -value : value));
  }

  void increment_params() {
    // Changes the parameters themselves, so only a "%p1" or "%p2" that comes later sees it:
    // "%i%p1%d" with 0 gives "1".
    for (std::size_t i = 0; i < 2; ++i)
      if (!params_[i].is_text) params_[i].number = wrap(std::int64_t{params_[i].number} + 1);
  }

  // An empty stack yields 0 or the empty text, as terminals' own libraries do.
  Value pop() {
    if (stack_.empty()) return Value{};
    Value top = std::move(stack_.back());
    stack_.pop_back();
    return top;
  }
  int pop_number() {
    Value value = pop();
    if (value.is_text) throw TerminfoExpandError("a number was needed, found a text");
    return value.number;
  }
  std::string pop_text() {
    Value value = pop();
    // The number 0 passes as the empty text, because that is what an empty stack yields.
    if (!value.is_text && value.number != 0)
      throw TerminfoExpandError("a text was needed, found a number");
    return value.text;
  }
  void push(Value value) { stack_.push_back(std::move(value)); }
  void push_number(int number) { stack_.push_back(Value{false, number, {}}); }

  std::string_view cap_;
  std::size_t pos_ = 0;
  std::array<Value, 9> params_{};
  std::array<Value, 26> dynamic_{}, static_{};
  std::vector<Value> stack_;
  std::string out_;
};

}  // namespace

std::string expand_terminfo(std::string_view capability, std::span<const int> params) {
  return Expander(capability, params).run();
}

std::string strip_padding(std::string_view expanded) {
  std::string out;
  for (std::size_t i = 0; i < expanded.size(); ++i) {
    if (expanded.compare(i, 2, "$<") == 0) {
      std::size_t j = i + 2;
      bool digits = false;
      while (j < expanded.size() && (is_digit(expanded[j]) || expanded[j] == '.' ||
                                     expanded[j] == '*' || expanded[j] == '/')) {
        digits = digits || is_digit(expanded[j]);
        ++j;
      }
      if (digits && j < expanded.size() && expanded[j] == '>') {
        // Leaves `i` on the ">", which the loop's own increment then passes.
        i = j;
        continue;
      }
    }
    out += expanded[i];
  }
  return out;
}

}  // namespace runner
