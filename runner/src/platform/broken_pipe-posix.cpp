/*
 * Installs a do-nothing SIGPIPE handler for the whole process.
 */
#include <signal.h>

#include "platform/broken_pipe.h"

namespace runner {
namespace {

void on_broken_pipe(int) {}

}  // namespace

void report_broken_pipes_as_errors() {
  struct sigaction action {};
  action.sa_handler = on_broken_pipe;
  sigemptyset(&action.sa_mask);
  // Restartable calls that the signal interrupts resume instead of failing with EINTR.
  action.sa_flags = SA_RESTART;
  sigaction(SIGPIPE, &action, nullptr);
}

}  // namespace runner
