/*
 * Prepares the console and private file creation first, then passes the arguments and a Context of
 * environment lookup and streams to run_cli, whose result becomes the exit code.
 */
#include <iostream>

#include "cli.h"
#include "console_io.h"
#include "platform/arguments.h"
#include "platform/console.h"
#include "platform/private_store.h"

int main(int argc, char** argv) {
  corvel::prepare_console();
  corvel::make_new_files_private();
  corvel::ConsoleInput input;
  corvel::ConsoleOutput output;
  corvel::Context ctx{[](std::string_view name) { return corvel::environment_variable(name); },
                      input, output, std::cerr, true};
  return corvel::run_cli(corvel::command_arguments(argc, argv), ctx);
}
