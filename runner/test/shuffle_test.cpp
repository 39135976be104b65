// The shuffle's hash (published vectors) and the order it gives a selection.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <string>
#include <vector>

#include "engine/shuffle.h"
#include "runner/runner.h"
#include "support/entry_names.h"

namespace runner {
namespace {

std::uint64_t hash_of(int c, int d, const std::vector<unsigned char>& bytes) {
  // The reference key 00 01 02 … 0f.
  return siphash(c, d, bytes.data(), bytes.size(), 0x0706050403020100ULL, 0x0f0e0d0c0b0a0908ULL);
}

TEST(SipHash, PublishedVectors) {
  std::vector<unsigned char> fifteen(15);
  std::iota(fifteen.begin(), fifteen.end(), 0);
  EXPECT_EQ(hash_of(2, 4, {}), 0x726fdb47dd0e0e31ULL);
  EXPECT_EQ(hash_of(2, 4, {0}), 0x74f839c593dc67fdULL);
  EXPECT_EQ(hash_of(2, 4, fifteen), 0xa129ca6149be45e5ULL);
  EXPECT_EQ(hash_of(1, 3, {}), 0xabac0158050fc4dcULL);
}

using runner_test::NamedEntries;
using runner_test::names_of;

TEST(Shuffle, SameSeedSameOrderAndAPermutation) {
  std::vector<const char*> names = {"native_deliver", "native_list_empty", "native_reply",
                                    "native_setup",   "native_stop_all",   "native_spool_fallback"};
  NamedEntries entries(names);
  auto first = entries.selection();
  auto second = entries.selection();
  shuffle_tests(42, first);
  shuffle_tests(42, second);
  EXPECT_EQ(names_of(first), names_of(second));
  auto sorted = names_of(first);
  std::sort(sorted.begin(), sorted.end());
  std::vector<std::string> expected(names.begin(), names.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(sorted, expected);
  auto other = entries.selection();
  shuffle_tests(43, other);
  EXPECT_NE(names_of(first), names_of(entries.selection()));
  EXPECT_NE(names_of(first), names_of(other));
}

TEST(Shuffle, OrderDependsOnTheSelection) {
  // The names' hash seeds every step, so dropping one name changes the others' order.
  NamedEntries all_entries({"a", "b", "c", "d", "e", "f", "g", "h"});
  NamedEntries fewer_entries({"a", "b", "c", "d", "e", "f", "g"});
  auto all = all_entries.selection();
  auto fewer = fewer_entries.selection();
  shuffle_tests(7, all);
  shuffle_tests(7, fewer);
  auto all_names = names_of(all);
  all_names.erase(std::find(all_names.begin(), all_names.end(), "h"));
  EXPECT_NE(all_names, names_of(fewer));
}

}  // namespace
}  // namespace runner
