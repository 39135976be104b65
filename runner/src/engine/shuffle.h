// The reproducible order of a shuffled run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/select.h"
#include "runner/runner.h"

namespace runner {

// Reorders `tests` reproducibly from `seed` (SipHash-1-3 with zero keys).
void shuffle_tests(std::uint64_t seed, std::vector<SelectedTest>& tests);
// SipHash-c-d: c compression and d finalization rounds.
std::uint64_t siphash(int c_rounds, int d_rounds, const unsigned char* data, std::size_t size,
                      std::uint64_t k0, std::uint64_t k1);
// SipHash-1-3, the hash of the shuffle.
std::uint64_t siphash13(const unsigned char* data, std::size_t size, std::uint64_t k0 = 0,
                        std::uint64_t k1 = 0);

}  // namespace runner
