// Opens the colour terminal for standard output as the environment describes it, then
// writes what one set_color and one reset_color produce, separated by "|", and the result of
// set_color:   mr_color COLOR   prints   SETAF-BYTES|RESET-BYTES|true
// Without a terminal it prints "no terminal".
#include <cstdio>
#include <cstdlib>

#include "runner/report.h"
#include "runner/runner.h"
#include "term/color_terminal.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: mr_color COLOR\n", stderr);
    return 2;
  }
  try {
    std::unique_ptr<runner::ColorTerminal> terminal = runner::open_color_terminal();
    if (!terminal) {
      std::fputs("no terminal", stdout);
      return 0;
    }
    bool shown = terminal->set_color(std::atoi(argv[1]));
    terminal->write("|");
    terminal->reset_color();
    terminal->write(shown ? "|true" : "|false");
    terminal->flush();
  } catch (const runner::OutputError& error) {
    std::fprintf(stderr, "error: %s\n", error.what());
    return 101;
  }
  return 0;
}
