/*
 * Asks isatty about standard output's descriptor; a redirected stream gives false.
 */
#include <unistd.h>

#include "platform/terminal_detect.h"

namespace runner {

bool stdout_is_terminal() {
  return isatty(STDOUT_FILENO) == 1;
}

}  // namespace runner
