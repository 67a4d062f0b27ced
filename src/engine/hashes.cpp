// MD5 (RFC 1321) and SHA-1 (FIPS 180-4), as ROM sets list them beside the CRC-32 of each file.
#include <bit>
#include <cstring>

#include "checksums.h"

namespace zanthery {

namespace {

// The bytes, a 1 bit, zeros and the length in bits, as both hashes pad them, in blocks of 64:
// `block` gets each, and the padded tail is built in a block of its own.
template <class Block>
void EACHBLOCK(std::span<const uint8_t> bytes, bool bigEndianLength, Block&& block) {
  // Rounds down to full blocks: 130 bytes give 128 here and leave 2 for the tail. Full blocks are
  // hashed straight from the caller's memory, without a copy.
  const size_t whole = bytes.size() / 64 * 64;
  for (size_t at = 0; at < whole; at += 64)
    block(bytes.data() + at);
  // Zeroed up front, so the padding between the 0x80 byte and the length needs no writing.
  uint8_t tail[128] = {};
  const size_t left = bytes.size() - whole;
  // An empty span may have a null data pointer, which memcpy must not be given even for a size of
  // 0.
  if (left > 0) std::memcpy(tail, bytes.data() + whole, left);
  tail[left] = 0x80;
  // The tail needs 9 bytes beyond the data: 0x80 and the 8 of the length. With 55 left it fills
  // one block exactly; with 56 the length no longer fits and a second block follows.
  const size_t tailSize = left < 56 ? 64 : 128;
  // Widened before the multiplication, so a 32-bit size_t can't overflow here.
  const uint64_t bits = static_cast<uint64_t>(bytes.size()) * 8;
  for (size_t i = 0; i < 8; ++i) {
    // For 3 bytes, `bits` is 24: its byte 0x18 lands in tail[56] when little-endian and in
    // tail[63] when big-endian.
    const size_t shift = bigEndianLength ? 56 - 8 * i : 8 * i;
    tail[tailSize - 8 + i] = static_cast<uint8_t>(bits >> shift);
  }
  for (size_t at = 0; at < tailSize; at += 64)
    block(tail + at);
}

// Built from single bytes, so neither the host's byte order nor the alignment of `at` matters: 01
// 02 03 04 gives 0x04030201. Each cast comes before its shift, which would otherwise be done in
// signed int.
uint32_t littleWord(const uint8_t* at) {
  return static_cast<uint32_t>(at[0]) | static_cast<uint32_t>(at[1]) << 8 |
         static_cast<uint32_t>(at[2]) << 16 | static_cast<uint32_t>(at[3]) << 24;
}

// The same bytes 01 02 03 04 give 0x01020304 here.
uint32_t bigWord(const uint8_t* at) {
  return static_cast<uint32_t>(at[0]) << 24 | static_cast<uint32_t>(at[1]) << 16 |
         static_cast<uint32_t>(at[2]) << 8 | static_cast<uint32_t>(at[3]);
}

// One constant per step, indexed by 16 * round + i, so the order is part of the algorithm.
constexpr uint32_t MD5SINES[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};

// A row per round; its four amounts repeat every four steps.
constexpr int MD5SHIFTS[4][4] = {{7, 12, 17, 22}, {5, 9, 14, 20}, {4, 11, 16, 23}, {6, 10, 15, 21}};

// One round of MD5: sixteen steps of its function `f`, the words taken in its order.
template <class F>
void MD5ROUND(uint32_t (&v)[4], const uint32_t (&words)[16], uint32_t round, F&& f) {
  // Round 1 takes words 1, 6, 11, 0 and so on, round 2 takes 5, 8, 11, 14. Every step is odd, so
  // modulo 16 each round uses each word exactly once.
  constexpr uint32_t FIRST[4] = {0, 1, 5, 0};
  constexpr uint32_t STEP[4] = {1, 5, 3, 7};
  for (uint32_t i = 0; i < 16; ++i) {
    const uint32_t at = 16 * round + i;
    const uint32_t word = (FIRST[round] + STEP[round] * i) % 16;
    // Needs all four old values, so it is computed before they move. The unsigned sums wrap modulo
    // 2^32, as MD5 requires.
    const uint32_t turned =
        std::rotl(v[0] + f(v[1], v[2], v[3]) + MD5SINES[at] + words[word], MD5SHIFTS[round][i % 4]);
    // Each value is copied on before its place is overwritten; v[1] still holds its old value when
    // `turned` is added.
    v[0] = v[3];
    v[3] = v[2];
    v[2] = v[1];
    v[1] += turned;
  }
}

void MD5BLOCK(std::array<uint32_t, 4>& state, const uint8_t* block) {
  uint32_t words[16];
  for (size_t i = 0; i < 16; ++i)
    words[i] = littleWord(block + 4 * i);
  // The rounds work on a copy, because the incoming state is added back at the end.
  uint32_t v[4] = {state[0], state[1], state[2], state[3]};
  // Selects bit by bit: c where b is 1, d where it is 0. The next round selects likewise, with d
  // choosing between b and c.
  MD5ROUND(v, words, 0, [](uint32_t b, uint32_t c, uint32_t d) { return (b & c) | (~b & d); });
  MD5ROUND(v, words, 1, [](uint32_t b, uint32_t c, uint32_t d) { return (d & b) | (~d & c); });
  MD5ROUND(v, words, 2, [](uint32_t b, uint32_t c, uint32_t d) { return b ^ c ^ d; });
  MD5ROUND(v, words, 3, [](uint32_t b, uint32_t c, uint32_t d) { return c ^ (b | ~d); });
  for (size_t i = 0; i < 4; ++i)
    state[i] += v[i];
}

// Twenty steps of SHA-1 from step `first`, with its function `f` and constant `k`.
template <class F>
void SHA1ROUND(uint32_t (&v)[5], const uint32_t (&words)[80], size_t first, uint32_t k, F&& f) {
  for (size_t i = first; i < first + 20; ++i) {
    // Read from the old v before the shifting below. `i` counts over all 80 steps, so it indexes
    // the expanded words directly.
    const uint32_t next = std::rotl(v[0], 5) + f(v[1], v[2], v[3]) + v[4] + k + words[i];
    v[4] = v[3];
    v[3] = v[2];
    v[2] = std::rotl(v[1], 30);
    v[1] = v[0];
    v[0] = next;
  }
}

void SHA1BLOCK(std::array<uint32_t, 5>& state, const uint8_t* block) {
  uint32_t words[80];
  for (size_t i = 0; i < 16; ++i)
    words[i] = bigWord(block + 4 * i);
  // Stretches the block's 16 words to 80, each from earlier ones, so the loop must run upwards:
  // word 16 comes from words 13, 8, 2 and 0.
  for (size_t i = 16; i < 80; ++i)
    words[i] = std::rotl(words[i - 3] ^ words[i - 8] ^ words[i - 14] ^ words[i - 16], 1);
  uint32_t v[5] = {state[0], state[1], state[2], state[3], state[4]};
  // Shared by the second and fourth rounds, which differ in their constant and words.
  const auto parity = [](uint32_t b, uint32_t c, uint32_t d) { return b ^ c ^ d; };
  SHA1ROUND(v, words, 0, 0x5A827999,
            [](uint32_t b, uint32_t c, uint32_t d) { return (b & c) | (~b & d); });
  SHA1ROUND(v, words, 20, 0x6ED9EBA1, parity);
  // The majority of the three: a bit is 1 where at least two of b, c and d have it.
  SHA1ROUND(v, words, 40, 0x8F1BBCDC,
            [](uint32_t b, uint32_t c, uint32_t d) { return (b & c) | (b & d) | (c & d); });
  SHA1ROUND(v, words, 60, 0xCA62C1D6, parity);
  for (size_t i = 0; i < 5; ++i)
    state[i] += v[i];
}

}  // namespace

Md5Digest MD5(std::span<const uint8_t> bytes) {
  std::array<uint32_t, 4> state{0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476};
  // The state carries over from block to block, so blocks must arrive in order. Even empty input
  // gives one, the padding.
  EACHBLOCK(bytes, false, [&state](const uint8_t* block) { MD5BLOCK(state, block); });
  Md5Digest digest{};
  // Low byte first, matching littleWord: a state word 0x67452301 comes out as 01 23 45 67.
  for (size_t i = 0; i < 16; ++i)
    digest[i] = static_cast<uint8_t>(state[i / 4] >> (8 * (i % 4)));
  return digest;
}

Sha1Digest SHA1(std::span<const uint8_t> bytes) {
  std::array<uint32_t, 5> state{0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476, 0xC3D2E1F0};
  EACHBLOCK(bytes, true, [&state](const uint8_t* block) { SHA1BLOCK(state, block); });
  Sha1Digest digest{};
  // High byte first, matching bigWord: 0x67452301 comes out as 67 45 23 01.
  for (size_t i = 0; i < 20; ++i)
    digest[i] = static_cast<uint8_t>(state[i / 4] >> (24 - 8 * (i % 4)));
  return digest;
}

// Gives two lower-case digits per byte and keeps leading zeros, so 0x0A becomes "0a"; an empty
// digest gives empty text.
std::string DIGESTTEXT(std::span<const uint8_t> digest) {
  static constexpr char DIGITS[] = "0123456789abcdef";
  std::string text;
  for (const uint8_t byte : digest) {
    text += DIGITS[byte >> 4];
    text += DIGITS[byte & 15];
  }
  return text;
}

FileHashes HASHESOF(std::span<const uint8_t> bytes) {
  // MD5 and SHA1 each make their own pass over the bytes, which must therefore all be in memory.
  return {static_cast<int64_t>(bytes.size()), CRC32(bytes), MD5(bytes), SHA1(bytes)};
}

std::string HASHESTEXT(std::string_view name, const FileHashes& hashes) {
  // Split high byte first, so that DIGESTTEXT prints the number as it is read, always eight
  // digits: 0xABCD becomes "0000abcd".
  const uint8_t crc[4] = {
      static_cast<uint8_t>(hashes.crc32 >> 24), static_cast<uint8_t>(hashes.crc32 >> 16),
      static_cast<uint8_t>(hashes.crc32 >> 8), static_cast<uint8_t>(hashes.crc32)};
  return std::string(name) + " size " + std::to_string(hashes.size) + " crc " + DIGESTTEXT(crc) +
         " md5 " + DIGESTTEXT(hashes.md5) + " sha1 " + DIGESTTEXT(hashes.sha1);
}

}  // namespace zanthery
