// The engine's side of a Bencher: making one and reading what it measured.
#pragma once

#include <vector>

#include "runner/test_entry.h"

namespace runner {

class BenchMeasurement {
 public:
  // A bencher that measures its body, or (measure false) runs it exactly once.
  static Bencher make(bool measure) { return Bencher(measure); }
  // Nanoseconds per iteration of each sample taken by the bencher's last iter() call.
  static const std::vector<double>& samples(const Bencher& bencher) { return bencher.samples_; }
};

}  // namespace runner
