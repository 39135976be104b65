/*
 * Turns the TERM setting into a parsed terminal description. The environment first becomes an
 * ordered list of directories, the first regular file for the name in them is read up to a size
 * limit, and its bytes go to the parser. The search ends at that first file: if it cannot be read
 * or parsed, later directories are not tried and only the built-in mintty description can still
 * apply. Between these steps paths travel as UTF-8 strings and become filesystem paths only for
 * joining and for file checks.
 */
#include "term/terminfo_lookup.h"

#include <filesystem>

namespace runner {
namespace {

// Empty entries count wherever they stand: with ':' and a default directory D, "/a::/b" gives /a,
// D, /b, and an empty list gives D alone.
std::vector<std::string> split_dirs(const std::string& list,
                                    const TerminfoConventions& conventions) {
  std::vector<std::string> dirs;
  std::size_t start = 0;
  while (true) {
    std::size_t end = list.find(conventions.list_separator, start);
    std::string entry = list.substr(start, end == std::string::npos ? end : end - start);
    if (!entry.empty()) {
      dirs.push_back(std::move(entry));
    } else if (conventions.default_dir) {
      dirs.push_back(*conventions.default_dir);
    }
    if (end == std::string::npos) return dirs;
    start = end + 1;
  }
}

// The first character of a UTF-8 name, as its bytes and as its code point.
std::pair<std::string, unsigned long> first_character(const std::string& name) {
  // Reads name[0] unchecked, so the name must not be empty; find_terminfo_file calls safe_name
  // first.
  auto lead = static_cast<unsigned char>(name[0]);
  std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
  // A sequence cut short by the end of the name is treated as a single byte, which keeps the loop
  // below within the string.
  if (length > name.size()) length = 1;
  // The mask strips the length bits of the lead byte. For "é" (C3 A9) the length is 2, C3 & 1F is
  // 3, and the loop makes (3 << 6) | 29 = E9.
  unsigned long code = length == 1 ? lead : lead & (0x7F >> length);
  for (std::size_t i = 1; i < length; ++i)
    code = (code << 6) | (static_cast<unsigned char>(name[i]) & 0x3F);
  return {name.substr(0, length), code};
}

std::string lowercase_hex(unsigned long code) {
  static constexpr char digits[] = "0123456789abcdef";
  std::string text;
  do {
    text.insert(text.begin(), digits[code & 0xF]);
    code >>= 4;
  } while (code != 0);
  // Codes below 16 get a leading zero, so the directory name has at least two digits.
  if (text.size() < 2) text.insert(text.begin(), '0');
  return text;
}

// Paths are UTF-8 text here; a path made from a narrow string would read it in the ANSI code
// page on Windows.
std::filesystem::path path_of(const std::string& text) {
  return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

std::string text_of(const std::filesystem::path& path) {
  std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

// Only a regular file can hold a description: a FIFO would block the reader, a device would
// feed it endless or meaningless bytes.
bool holds_regular_file(const std::filesystem::path& path) {
  // The overload taking an error code returns false on failure instead of throwing, so an
  // unreadable entry is just passed over.
  std::error_code error;
  return std::filesystem::is_regular_file(path, error);
}

bool is_directory(const std::string& path) {
  std::error_code error;
  return !path.empty() && std::filesystem::is_directory(path_of(path), error);
}

// A NUL is refused too, because the path later reaches the system as a C string and would end
// there.
bool safe_name(const std::string& name) {
  return !name.empty() && name != "." && name != ".." &&
         name.find_first_of("/\\") == std::string::npos && name.find('\0') == std::string::npos;
}

}  // namespace

TerminfoConventions posix_terminfo_conventions() {
  return {':',
          "/usr/share/terminfo",
          {"/etc/terminfo", "/lib/terminfo", "/usr/share/terminfo", "/boot/system/data/terminfo"}};
}

TerminfoConventions windows_terminfo_conventions() {
  return {';', std::nullopt, {}};
}

std::vector<std::string> terminfo_search_dirs(const TerminalEnvironment& env) {
  std::vector<std::string> dirs;
  if (env.terminfo) dirs.push_back(*env.terminfo);
  if (env.terminfo_dirs) {
    for (std::string& dir : split_dirs(*env.terminfo_dirs, env.conventions))
      dirs.push_back(std::move(dir));
    return dirs;
  }
  if (env.home) dirs.push_back(text_of(path_of(*env.home) / ".terminfo"));
  dirs.insert(dirs.end(), env.conventions.system_dirs.begin(), env.conventions.system_dirs.end());
  return dirs;
}

std::optional<std::string> find_terminfo_file(const std::vector<std::string>& dirs,
                                              const std::string& name) {
  if (!safe_name(name)) return std::nullopt;
  auto [first, code] = first_character(name);
  for (const std::string& dir : dirs) {
    if (!is_directory(dir)) continue;
    for (const std::string& sub : {first, lowercase_hex(code)}) {
      std::filesystem::path path = path_of(dir) / path_of(sub) / path_of(name);
      if (holds_regular_file(path)) return text_of(path);
    }
  }
  return std::nullopt;
}

std::optional<TermInfo> read_terminfo_file(const std::string& path) {
  // One byte beyond the limit tells an oversized file from one exactly at it.
  std::optional<std::string> bytes = read_regular_file_start(path, TERMINFO_MAX_FILE_SIZE + 1);
  if (!bytes) return std::nullopt;
  return parse_terminfo(*bytes);
}

TermInfo mintty_description() {
  TermInfo info;
  info.names = {"mintty"};
  info.numbers.assign(TERMINFO_COLORS + 1, -1);
  info.numbers[TERMINFO_COLORS] = 8;
  // Sized by the last index written below, so TERMINFO_SETAB must stay the largest of the four
  // string indexes.
  info.strings.resize(TERMINFO_SETAB + 1);
  info.strings[TERMINFO_SGR0] = "\x1b[0m";
  info.strings[TERMINFO_BOLD] = "\x1b[1m";
  // "%p1%d" prints the first parameter in decimal: colour 1 expands to ESC "[31m".
  info.strings[TERMINFO_SETAF] = "\x1b[3%p1%dm";
  info.strings[TERMINFO_SETAB] = "\x1b[4%p1%dm";
  return info;
}

std::optional<TermInfo> terminal_description(const TerminalEnvironment& env) {
  if (!env.term) return std::nullopt;
  if (std::optional<std::string> path = find_terminfo_file(terminfo_search_dirs(env), *env.term))
    if (std::optional<TermInfo> info = read_terminfo_file(*path)) return info;
  // An unset MSYSCON compares unequal to the text, so it needs no separate check.
  if (env.msyscon == "mintty.exe") return mintty_description();
  return std::nullopt;
}

}  // namespace runner
