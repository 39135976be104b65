// Where a run's files land when its tests move about:
//   main           starts the run in the folder named by PATHS_START_DIR, when set, as a
//                  program started there would
//   a_moves_away   changes the current folder to PATHS_MOVE_TO, when set, and stays there
//   b_passes       passes, from wherever the first test left the process
#include <runner/test.h>

#include <cstdlib>
#include <filesystem>

RUNNER_TEST(a_moves_away) {
  if (const char* folder = std::getenv("PATHS_MOVE_TO")) std::filesystem::current_path(folder);
}

RUNNER_TEST(b_passes) {
  runner::check_eq(1 + 1, 2);
}

int main(int argc, char** argv) {
  if (const char* folder = std::getenv("PATHS_START_DIR")) std::filesystem::current_path(folder);
  return runner::run_registered(argc, argv);
}
