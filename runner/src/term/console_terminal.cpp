#include "term/console_terminal.h"

namespace runner {
namespace {

// Terminal colours count red 1, green 2, blue 4; console attributes put blue lowest.
constexpr std::uint16_t COLOR_BITS[8] = {0x0, 0x4, 0x2, 0x6, 0x1, 0x5, 0x3, 0x7};
constexpr std::uint16_t INTENSITY = 0x8;
constexpr std::uint16_t FOREGROUND_MASK = 0xF;

class ConsoleTerminal : public ColorTerminal {
 public:
  ConsoleTerminal(std::unique_ptr<Console> console, std::uint16_t original)
      : console_(std::move(console)), original_(original) {}

  void write(std::string_view bytes) override { console_->write(bytes); }
  void flush() override { console_->flush(); }

  bool set_color(int color) override {
    std::optional<std::uint16_t> foreground = console_foreground(color);
    if (!foreground) return false;
    apply(static_cast<std::uint16_t>((original_ & ~FOREGROUND_MASK) | *foreground));
    return true;
  }

  void reset_color() override { apply(original_); }

 private:
  // Text already written must come out in the colour it was written in, so it leaves first.
  void apply(std::uint16_t attributes) {
    console_->flush();
    console_->set_text_attributes(attributes);
  }

  std::unique_ptr<Console> console_;
  std::uint16_t original_;  // background, foreground and the other attribute bits
};

}  // namespace

std::optional<std::uint16_t> console_foreground(int color) {
  if (color < 0 || color > 15) return std::nullopt;
  return static_cast<std::uint16_t>(COLOR_BITS[color & 7] | (color >= 8 ? INTENSITY : 0));
}

std::unique_ptr<ColorTerminal> open_console_terminal(std::unique_ptr<Console> console) {
  std::optional<std::uint16_t> original = console->text_attributes();
  if (!original) return nullptr;
  return std::make_unique<ConsoleTerminal>(std::move(console), *original);
}

}  // namespace runner
