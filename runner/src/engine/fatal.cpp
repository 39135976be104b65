/*
 * Prints the report before throwing, so catching FatalError cannot lose the message.
 */
#include "engine/fatal.h"

#include <string>

#include "engine/failure_report.h"

namespace runner {

void fatal(std::string_view message, SourceLocation where) {
  print_failure_report(where, message);
  throw FatalError(std::string(message));
}

}  // namespace runner
