// Runs a program and writes its resource usage to a file: launch OUT PROGRAM [ARG...] writes
// "user_us sys_us maxrss_kib" (the program's and its waited-for children's CPU, its peak
// resident set) and exits with the program's status. A small process of its own, so the peak
// it passes on to the program at fork is far below any test program's, and its own start is
// not in the CPU time.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: launch OUT PROGRAM [ARG...]\n");
    return 2;
  }
  const pid_t child = fork();
  if (child < 0) return 2;
  if (child == 0) {
    execvp(argv[2], argv + 2);
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  if (wait4(child, &status, 0, &usage) != child) return 2;
  std::FILE* out = std::fopen(argv[1], "w");
  if (out == nullptr) return 2;
  std::fprintf(out, "%ld %ld %ld\n",
               static_cast<long>(usage.ru_utime.tv_sec) * 1000000 + usage.ru_utime.tv_usec,
               static_cast<long>(usage.ru_stime.tv_sec) * 1000000 + usage.ru_stime.tv_usec,
               usage.ru_maxrss);
  if (std::fclose(out) != 0) return 2;
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  return 128 + WTERMSIG(status);
}
