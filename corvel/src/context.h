// What a command may touch besides the data directory: environment, input, output, errors.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

namespace corvel {

// Looks an environment variable up; nothing when it is not set.
using EnvLookup = std::function<std::optional<std::string>(std::string_view name)>;

// Where message bodies and host hook input come from.
class Input {
 public:
  virtual ~Input() = default;
  // True when the input is an interactive terminal (hooks then do not read it).
  virtual bool is_terminal() const = 0;
  // Everything up to the end, byte for byte; nothing when it is longer than limit.
  virtual std::optional<std::string> read_all(std::size_t limit) = 0;
};

// Where data goes. A successful write has reached the reader (nothing is held back).
class Output {
 public:
  virtual ~Output() = default;
  // False when the bytes could not all be written.
  virtual bool write(std::string_view bytes) = 0;

  enum class Result { written, failed, given_up };
  // Like write, but while the reader is not taking the bytes, asks give_up now and then and
  // stops when it says so (some bytes may have been written then).
  virtual Result write_unless(std::string_view bytes, const std::function<bool()>& give_up) {
    (void)give_up;
    return write(bytes) ? Result::written : Result::failed;
  }
};

// What a command may touch besides the data directory.
struct Context {
  EnvLookup env;
  Input& in;
  Output& out;
  std::ostream& err;  // status tokens and error messages, one per line
  // Whether a long-running command may take over termination requests (signals) so it can end
  // cleanly; off when commands run inside another program, such as a test.
  bool own_termination = false;
};

}  // namespace corvel
