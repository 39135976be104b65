/*
 * Sorts the command-line words into option uses and filters in one pass from left to right,
 * looking each option up in the option table. The cursor next_ is shared between the main loop and
 * the step that fetches an option's value, so a word taken as a value is not looked at again as an
 * option or a filter. Findings gather in result_, and the first error ends the loop. Repeated uses
 * are just counted during the pass; duplicate_error judges them afterwards from those counts.
 */
#include "cli/scan.h"

#include <string_view>

#include "util/text.h"

namespace runner {
namespace {

// Names in error texts are shown as text even when the word was not valid UTF-8.
std::string shown(std::string_view name) {
  return lossy_utf8(name);
}

// The length of the character starting at `pos`: one UTF-8 sequence, or one byte when the
// bytes there are not well-formed.
std::size_t character_length(std::string_view word, std::size_t pos) {
  for (std::size_t length = 2; length <= 4 && pos + length <= word.size(); ++length) {
    // Without this check two ASCII letters, such as "ab", would pass as valid UTF-8 of length 2
    // and be taken for one character.
    if (static_cast<unsigned char>(word[pos]) < 0x80) break;
    if (is_valid_utf8(word.substr(pos, length))) return length;
  }
  return 1;
}

// Holds a view of the words, which must outlive it, and serves for a single run, since run moves
// the result out.
class Scanner {
 public:
  explicit Scanner(std::span<const std::string> words) : words_(words) {}

  ScanResult run() {
    bool options_ended = false;
    while (next_ < words_.size() && !result_.error) {
      const std::string& word = words_[next_++];
      if (options_ended) {
        result_.words.filters.push_back(word);
      } else if (word == "--") {
        options_ended = true;
      } else if (word.size() < 2 || word[0] != '-') {
        // The empty word and a lone "-" come here too, as neither can name an option.
        result_.words.filters.push_back(word);
      } else if (word[1] == '-') {
        long_option(std::string_view(word).substr(2));
      } else {
        short_group(std::string_view(word).substr(1));
      }
    }
    return std::move(result_);
  }

 private:
  void long_option(std::string_view body) {
    // Only the first '=' splits: "skip=a=b" gives the name "skip" and the value "a=b", and "skip="
    // gives an empty value that still counts as attached. Without '=' the name is the whole body.
    std::size_t equals = body.find('=');
    std::string_view name = body.substr(0, equals);
    std::optional<std::string_view> attached;
    if (equals != std::string_view::npos) attached = body.substr(equals + 1);

    // A one-character long name stands for the short option of that letter ("--h" is -h).
    const OptionDef* option =
        name.size() == 1 ? find_short_option(name[0]) : find_long_option(name);
    if (option == nullptr) return fail("Unrecognized option: '" + shown(name) + "'");
    if (option->arg == OptionArg::flag) {
      if (attached) return fail("Option '" + shown(name) + "' does not take an argument");
      return record(*option, std::nullopt);
    }
    if (attached) return record(*option, std::string(*attached));
    take_next_value(*option, name);
  }

  // "-qZunstable-options" records q, then Z with the value "unstable-options"; after "-qZ" the
  // value is the next word. Letters recorded before an unknown one stay recorded, but the error
  // ends the scan.
  void short_group(std::string_view letters) {
    std::size_t pos = 0;
    while (pos < letters.size()) {
      std::size_t length = character_length(letters, pos);
      std::string_view name = letters.substr(pos, length);
      const OptionDef* option = length == 1 ? find_short_option(name[0]) : nullptr;
      if (option == nullptr) return fail("Unrecognized option: '" + shown(name) + "'");
      pos += length;
      if (option->arg == OptionArg::flag) {
        record(*option, std::nullopt);
        continue;
      }
      // An option that takes a value ends the group: the rest of the word is its value.
      if (pos < letters.size()) return record(*option, std::string(letters.substr(pos)));
      return take_next_value(*option, name);
    }
  }

  // The next word is taken whatever it looks like: "--test-threads --list" gives the value
  // "--list", and even "--" is consumed without ending the options.
  void take_next_value(const OptionDef& option, std::string_view name) {
    if (next_ >= words_.size()) return fail("Argument to option '" + shown(name) + "' missing");
    record(option, words_[next_++]);
  }

  void record(const OptionDef& option, std::optional<std::string> value) {
    ScannedWords::Uses& uses = result_.words.uses[static_cast<std::size_t>(option.id)];
    ++uses.count;
    if (value) uses.values.push_back(std::move(*value));
  }

  void fail(std::string text) { result_.error = std::move(text); }

  std::span<const std::string> words_;
  std::size_t next_ = 0;
  ScanResult result_;
};

}  // namespace

std::optional<std::string> ScannedWords::value(OptionId id) const {
  const Uses& uses = of(id);
  if (uses.values.empty()) return std::nullopt;
  // The first value given; for a repeatable option the later ones must be read from of(id).values.
  return uses.values.front();
}

ScanResult scan_words(std::span<const std::string> words) {
  return Scanner(words).run();
}

std::optional<std::string> duplicate_error(const ScannedWords& words) {
  for (const OptionDef& option : option_table()) {
    if (option.arg == OptionArg::repeatable) continue;
    // Counts are kept per id, so giving both --no-capture and --nocapture is not a duplicate here.
    if (words.of(option.id).count > 1) {
      return "Option '" + std::string(option_display_name(option)) + "' given more than once";
    }
  }
  return std::nullopt;
}

}  // namespace runner
