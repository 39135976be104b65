// A reproducible test order: the same seed and the same names give the same order everywhere.
#include <cstring>

#include "engine/shuffle.h"

namespace runner {
namespace {

// 0 < b < 64 (SipHash's rotations are 13, 16, 17, 21 and 32).
std::uint64_t rotl(std::uint64_t x, int b) {
  return (x << b) | (x >> (64 - b));
}

struct SipState {
  std::uint64_t v0, v1, v2, v3;
  void round() {
    v0 += v1;
    v1 = rotl(v1, 13);
    v1 ^= v0;
    v0 = rotl(v0, 32);
    v2 += v3;
    v3 = rotl(v3, 16);
    v3 ^= v2;
    v0 += v3;
    v3 = rotl(v3, 21);
    v3 ^= v0;
    v2 += v1;
    v1 = rotl(v1, 17);
    v1 ^= v2;
    v2 = rotl(v2, 32);
  }
  void compress(std::uint64_t m, int rounds) {
    v3 ^= m;
    for (int i = 0; i < rounds; ++i) round();
    v0 ^= m;
  }
};

std::uint64_t load_le(const unsigned char* p, std::size_t n) {
  std::uint64_t value = 0;
  for (std::size_t i = 0; i < n; ++i) value |= static_cast<std::uint64_t>(p[i]) << (8 * i);
  return value;
}

void append_u64(std::string& message, std::uint64_t value) {
  for (int i = 0; i < 8; ++i) message.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

std::uint64_t hash_bytes(const std::string& message) {
  return siphash13(reinterpret_cast<const unsigned char*>(message.data()), message.size());
}

}  // namespace

std::uint64_t siphash(int c_rounds, int d_rounds, const unsigned char* data, std::size_t size,
                      std::uint64_t k0, std::uint64_t k1) {
  // SipHash's initial state: the ASCII of "somepseudorandomlygeneratedbytes", big-endian in
  // four words, each XORed with a key.
  SipState s{k0 ^ 0x736f6d6570736575ULL, k1 ^ 0x646f72616e646f6dULL, k0 ^ 0x6c7967656e657261ULL,
             k1 ^ 0x7465646279746573ULL};
  std::size_t whole = size - size % 8;
  for (std::size_t i = 0; i < whole; i += 8) s.compress(load_le(data + i, 8), c_rounds);
  // The last word holds the leftover bytes and, in its top byte, the length modulo 256.
  std::uint64_t last = load_le(data + whole, size % 8) | (static_cast<std::uint64_t>(size) << 56);
  s.compress(last, c_rounds);
  s.v2 ^= 0xFF;  // SipHash's finalization constant
  for (int i = 0; i < d_rounds; ++i) s.round();
  return s.v0 ^ s.v1 ^ s.v2 ^ s.v3;
}

std::uint64_t siphash13(const unsigned char* data, std::size_t size, std::uint64_t k0,
                        std::uint64_t k1) {
  return siphash(1, 3, data, size, k0, k1);
}

// The order depends on the seed and the names alone, so the seed a run prints reproduces its
// order in any later run, on any platform. The names are hashed (SipHash-1-3 with zero keys) in
// a fixed framing that keeps any two lists of names apart:
//   - the number of names, 8 bytes little-endian;
//   - per name, a tag word 2 (8 bytes), the name's bytes, the byte 0xFF (which never occurs in
//     UTF-8, so that ("ab", "c") and ("a", "bc") hash apart), and a padding word 0 (8 bytes).
// The tag and padding words are part of the published order: other values would reorder the
// run of every seed already written down. Each draw hashes the (state, names hash) pair of
// 64-bit words, again little-endian.
void shuffle_tests(std::uint64_t seed, std::vector<SelectedTest>& tests) {
  constexpr std::uint64_t NAME_TAG = 2;
  constexpr char NAME_END = '\xFF';
  constexpr std::uint64_t NAME_PADDING = 0;
  std::size_t n = tests.size();
  std::string names;
  append_u64(names, n);
  for (const SelectedTest& test : tests) {
    append_u64(names, NAME_TAG);
    names += test.entry->name;
    names.push_back(NAME_END);
    append_u64(names, NAME_PADDING);
  }
  std::uint64_t names_hash = hash_bytes(names);
  std::uint64_t state = seed;
  for (std::size_t i = 0; i < n; ++i) {
    std::string message;
    append_u64(message, state);
    append_u64(message, names_hash);
    state = hash_bytes(message);
    std::size_t j = i + static_cast<std::size_t>(state % (n - i));
    std::swap(tests[i], tests[j]);
  }
}

}  // namespace runner
