// The command line of the tool: the command table that runs one command, and the help text.
#pragma once

#include <string>
#include <vector>

#include "context.h"

namespace corvel {

// Runs one command line (the words after the program's name) and returns its exit status.
// Data goes to ctx.out, status tokens and errors to ctx.err.
int run_cli(const std::vector<std::string>& args, Context& ctx);

// The full help text of the tool.
const char* help_text();

}  // namespace corvel
