// Prints how many turns of the work tests' loop (work.h, the same loop with its count fixed)
// take about 20 microseconds on this machine: the least time of many short runs, so that a busy
// moment (another process taking the core) does not shorten the loop.
#include <chrono>
#include <cstdio>

namespace {
double seconds_for(unsigned long turns) {
  const auto start = std::chrono::steady_clock::now();
  volatile unsigned long sum = 0;
  for (unsigned long i = 0; i < turns; ++i) sum = sum + i;
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}
}  // namespace

int main() {
  constexpr unsigned long turns = 2'000'000;
  double best = seconds_for(turns);
  for (int run = 0; run < 60; ++run) {
    const double t = seconds_for(turns);
    if (t < best) best = t;
  }
  std::printf("%lu\n", static_cast<unsigned long>(20e-6 / (best / turns)));
}
