// A file that appears whole at its path: written to a new temporary file beside the path and
// moved onto it at the end, or written in place when the path names something that is not a
// regular file (a device, a pipe), which a move would destroy. A path that is a link is
// written through: the file it leads to is replaced, never the link.
#pragma once

#include <string>
#include <string_view>
#include <variant>

#include "base/owned_handle.h"

namespace runner {

class OutputFile {
 public:
  // Opens for writing what will stand at `path` (UTF-8 on Windows, bytes elsewhere): a missing
  // path or a regular file gets a temporary file, created exclusively under an unpredictable
  // name in the same folder without following a link there, with the replaced file's
  // permissions; a link's final target is what is replaced, from beside the target; a device
  // or pipe is opened as it is (a FIFO, as for any writer, once it has a reader). Returns the
  // reason when none can be done (a directory, a missing folder, no permission, a link to a
  // file that does not exist).
  static std::variant<OutputFile, std::string> open(const std::string& path);

  OutputFile(OutputFile&&) noexcept = default;
  // Not assignable: the file assigned over would leave its temporary file behind.
  OutputFile& operator=(OutputFile&&) = delete;
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  // A temporary file never committed is removed.
  ~OutputFile();

  // Writes all of `bytes`. Returns an empty text, or the system's description of the failure.
  std::string write(std::string_view bytes);
  // Closes the file and moves a temporary file onto the path (a link's target). Returns as write()
  // does; after a failure the temporary file is gone.
  std::string commit();
  // The temporary file's path; empty when the file is written in place.
  const std::string& temporary() const { return temporary_; }

 private:
  OutputFile(base::OwnedHandle handle, std::string path, std::string temporary)
      : handle_(std::move(handle)), path_(std::move(path)), temporary_(std::move(temporary)) {}
  base::OwnedHandle handle_;
  std::string path_;
  std::string temporary_;
};

// A name for a temporary file beside `path`: `path` with ".partial-" and 16 random hexadecimal
// digits, so that nobody can place a file or a link there in advance.
std::string unpredictable_temporary_name(const std::string& path);

}  // namespace runner
