// The parts of pipes and children that are the same on every platform.
#include <utility>

#include "subprocess/subprocess.h"

namespace subprocess {

void Pipe::close() {
  handle_.reset();
}

Child::Child(std::int64_t pid, NativeHandle process, NativeHandle group, Pipe in, Pipe out,
             Pipe err)
    : pid_(pid),
      process_(process),
      group_(group),
      stdin_(std::move(in)),
      stdout_(std::move(out)),
      stderr_(std::move(err)) {}

Child::Child(Child&& other) noexcept
    : pid_(std::exchange(other.pid_, -1)),
      process_(std::exchange(other.process_, Pipe::CLOSED)),
      group_(std::exchange(other.group_, Pipe::CLOSED)),
      status_(other.status_),
      stdin_(std::move(other.stdin_)),
      stdout_(std::move(other.stdout_)),
      stderr_(std::move(other.stderr_)) {}

}  // namespace subprocess
