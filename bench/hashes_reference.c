/* MD5 (RFC 1321) and SHA-1 (RFC 3174) as a plain C program would write them, one block at a
 * time with the rounds spelt out: what the engine's own hashes are held against. */
#include <stdint.h>
#include <string.h>

/* Each digest function seeds its state words and hands them to hash, which runs the block function
   its flag picks over the 64-byte blocks and then over a padded tail. The block functions add
   their result into that state, so blocks must go in message order. Both algorithms share the
   padding and differ in byte order: MD5 is little-endian throughout, SHA-1 big-endian. ROTL needs
   a 32-bit unsigned x and an n from 1 to 31, since n = 0 would shift right by the full width. */
#define ROTL(x, n) (((x) << (n)) | ((x) >> (32 - (n))))

static void md5Block(uint32_t s[4], const uint8_t* p) {
  static const uint32_t k[64] = {
      0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613,
      0xfd469501, 0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193,
      0xa679438e, 0x49b40821, 0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d,
      0x02441453, 0xd8a1e681, 0xe7d3fbc8, 0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed,
      0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a, 0xfffa3942, 0x8771f681, 0x6d9d6122,
      0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70, 0x289b7ec6, 0xeaa127fa,
      0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665, 0xf4292244,
      0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
      0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb,
      0xeb86d391};
  static const int r[64] = {7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22,
                            5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20,
                            4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23,
                            6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21};
  /* The first byte is the lowest: 01 02 03 04 gives 0x04030201. The casts keep a high byte from
     being shifted into the sign bit of an int. */
  uint32_t w[16];
  for (int i = 0; i < 16; ++i)
    w[i] = (uint32_t)p[4 * i] | (uint32_t)p[4 * i + 1] << 8 | (uint32_t)p[4 * i + 2] << 16 |
           (uint32_t)p[4 * i + 3] << 24;
  uint32_t a = s[0], b = s[1], c = s[2], d = s[3];
  for (int i = 0; i < 64; ++i) {
    uint32_t f, g;
    if (i < 16) {
      f = (b & c) | (~b & d);
      /* g picks the message word, and each group of 16 rounds uses all 16 once in its own order: i
         = 17 gives 86 % 16 = 6. */
      g = i;
    } else if (i < 32) {
      f = (d & b) | (~d & c);
      g = (5 * i + 1) % 16;
    } else if (i < 48) {
      f = b ^ c ^ d;
      g = (3 * i + 5) % 16;
    } else {
      f = c ^ (b | ~d);
      g = (7 * i) % 16;
    }
    /* The old d is kept because it becomes a only after the sum for b has used the old a. */
    uint32_t t = d;
    d = c;
    c = b;
    b = b + ROTL(a + f + k[i] + w[g], r[i]);
    a = t;
  }
  s[0] += a;
  s[1] += b;
  s[2] += c;
  s[3] += d;
}

static void sha1Block(uint32_t s[5], const uint8_t* p) {
  uint32_t w[80];
  for (int i = 0; i < 16; ++i)
    w[i] = (uint32_t)p[4 * i] << 24 | (uint32_t)p[4 * i + 1] << 16 | (uint32_t)p[4 * i + 2] << 8 |
           (uint32_t)p[4 * i + 3];
  /* Each word needs those up to 16 places back, so the loop must run upwards: w[16] comes from
     w[13], w[8], w[2] and w[0]. */
  for (int i = 16; i < 80; ++i)
    w[i] = ROTL(w[i - 3] ^ w[i - 8] ^ w[i - 14] ^ w[i - 16], 1);
  uint32_t a = s[0], b = s[1], c = s[2], d = s[3], e = s[4];
  for (int i = 0; i < 80; ++i) {
    uint32_t f, k;
    if (i < 20) {
      f = (b & c) | (~b & d);
      k = 0x5A827999;
    } else if (i < 40) {
      f = b ^ c ^ d;
      k = 0x6ED9EBA1;
    } else if (i < 60) {
      f = (b & c) | (b & d) | (c & d);
      k = 0x8F1BBCDC;
    } else {
      f = b ^ c ^ d;
      k = 0xCA62C1D6;
    }
    uint32_t t = ROTL(a, 5) + f + e + k + w[i];
    e = d;
    d = c;
    c = ROTL(b, 30);
    b = a;
    a = t;
  }
  s[0] += a;
  s[1] += b;
  s[2] += c;
  s[3] += d;
  s[4] += e;
}

/* The whole message: its blocks, then the padding with the length in bits. */
static void hash(const uint8_t* data, size_t size, uint32_t* state, int sha1) {
  size_t whole = size / 64 * 64;
  for (size_t at = 0; at < whole; at += 64)
    sha1 ? sha1Block(state, data + at) : md5Block(state, data + at);
  uint8_t tail[128] = {0};
  size_t left = size - whole;
  memcpy(tail, data + whole, left);
  tail[left] = 0x80;
  /* The 0x80 byte and the 8 length bytes need 9 bytes: 55 left over still fit one block, 56 take a
     second. */
  size_t end = left < 56 ? 64 : 128;
  uint64_t bits = (uint64_t)size * 8;
  /* Three bytes are 24 bits: for MD5 the 24 lands in tail[56], for SHA-1 in tail[63]. */
  for (int i = 0; i < 8; ++i)
    tail[end - 8 + i] = (uint8_t)(sha1 ? bits >> (56 - 8 * i) : bits >> (8 * i));
  for (size_t at = 0; at < end; at += 64)
    sha1 ? sha1Block(state, tail + at) : md5Block(state, tail + at);
}

void referenceMd5(const uint8_t* data, size_t size, uint8_t digest[16]) {
  uint32_t s[4] = {0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476};
  hash(data, size, s, 0);
  /* Lowest byte first: a word 0x67452301 comes out as 01 23 45 67. */
  for (int i = 0; i < 16; ++i)
    digest[i] = (uint8_t)(s[i / 4] >> (8 * (i % 4)));
}

void referenceSha1(const uint8_t* data, size_t size, uint8_t digest[20]) {
  uint32_t s[5] = {0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476, 0xC3D2E1F0};
  hash(data, size, s, 1);
  /* Highest byte first: the same word comes out as 67 45 23 01. */
  for (int i = 0; i < 20; ++i)
    digest[i] = (uint8_t)(s[i / 4] >> (24 - 8 * (i % 4)));
}
