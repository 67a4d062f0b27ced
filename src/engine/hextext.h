// The hex text layer: characters read through an accepted-character set and assembled into
// bytes and words; bytes and words written as capital hex digits and the line end.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <string_view>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "formats.h"
#include "numbertext.h"
#include "state.h"

namespace zanthery {

// The characters the digit readers take: 0-9, every capital letter and the lower-case hex
// digits a-f, which tools and people write as often as capitals.
inline constexpr bool isDigitCharacter(uint8_t c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'f');
}

// A capital letter counts from A = 10 to Z = 35, a to f from 10 to 15; every other character
// from "0".
inline constexpr uint8_t CONVERTFROMHEX(uint8_t HEXCHAR) {
  if (HEXCHAR >= 'A' && HEXCHAR <= 'Z') return static_cast<uint8_t>(HEXCHAR - 55);
  if (HEXCHAR >= 'a' && HEXCHAR <= 'f') return static_cast<uint8_t>(HEXCHAR - 87);
  return static_cast<uint8_t>(HEXCHAR - 48);
}

// A set over the 256 byte values. For each value it also keeps what the digit readers need to
// know, so that a character is classified with one look-up.
class TCHARSET {
 public:
  static constexpr uint8_t NOTMEMBER = 0xFF;
  static constexpr uint8_t NOTDIGIT = 0x80;  // a member that is not a digit character

  constexpr TCHARSET() { class_.fill(NOTMEMBER); }
  constexpr explicit TCHARSET(std::string_view members) : TCHARSET() {
    for (const char member : members) {
      const auto c = static_cast<uint8_t>(member);
      class_[c] = isDigitCharacter(c) ? CONVERTFROMHEX(c) : NOTDIGIT;
    }
  }
  constexpr bool contains(uint8_t c) const { return class_[c] != NOTMEMBER; }
  // The digit value of a member that is a digit character; NOTDIGIT or more for any other.
  constexpr uint8_t digit(uint8_t c) const { return class_[c]; }
  constexpr bool operator==(const TCHARSET&) const = default;

 private:
  std::array<uint8_t, 256> class_{};
};

// The letters G to Z count as digits in S-records only; their lower case is no digit anywhere.
inline constexpr TCHARSET HEXDIGITSET{"0123456789ABCDEFabcdef"};
inline constexpr TCHARSET COLONSET{":"};
inline constexpr TCHARSET SEMICOLONSET{";"};
inline constexpr TCHARSET PAPERTAPESET{"\n\r0123456789;ABCDEFabcdef"};
inline constexpr TCHARSET SLETTERSET{"S"};
inline constexpr TCHARSET ALPHANUMSET{"0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdef"};
inline constexpr TCHARSET APPLE1SET{"\n0123456789:ABCDEFabcdef"};
// After an Apple 1 line's address: its colon, or the R of a run line.
inline constexpr TCHARSET APPLE1AFTERADDRESSSET{"\n0123456789:ABCDEFRabcdef"};
// The record marks of Tektronix hex and extended Tektronix hex, and the start of ASCII-hex text.
inline constexpr TCHARSET SLASHSET{"/"};
inline constexpr TCHARSET PERCENTSET{"%"};
inline constexpr TCHARSET STXSET{"\x02"};

// What is installed at the start: no character is accepted.
inline constexpr TCHARSET EMPTYSET{};

// The set installed: one of the constant sets above, referred to rather than copied, since a
// reader installs one or two for every record it reads.
class TEXPECTEDSET {
 public:
  TEXPECTEDSET& operator=(const TCHARSET& set) {
    set_ = &set;
    return *this;
  }
  TEXPECTEDSET& operator=(const TCHARSET&&) = delete;  // a set that would not outlive it
  const TCHARSET& set() const { return *set_; }
  bool contains(uint8_t c) const { return set_->contains(c); }
  uint8_t digit(uint8_t c) const { return set_->digit(c); }

 private:
  const TCHARSET* set_ = &EMPTYSET;
};

inline TEXPECTEDSET EXPECTEDSET;

inline constexpr const char* PASTEOFTEXT = "Error reading input file, past eof?";

// GETBYTE where the buffer holds no accepted character.
bool GETBYTEREADINGON(uint8_t& DATABYTE);

// The next character of LOADFILE that EXPECTEDSET holds; false at the end or on a failed read.
// Every character read passes through DATABYTE, so after a failure it holds the last one.
inline bool GETBYTE(uint8_t& DATABYTE) {
  return LOADFILE.acceptBuffered(EXPECTEDSET.set(), DATABYTE) || GETBYTEREADINGON(DATABYTE);
}

// GETBYTE, and true only for a digit, a capital letter A-Z or a lower-case a-f.
inline bool GETHEXBYTE(uint8_t& DATABYTE) {
  return GETBYTE(DATABYTE) && isDigitCharacter(DATABYTE);
}

inline uint8_t PACKHEX(uint8_t HIGHNIBBLE, uint8_t LOWNIBBLE) {
  return static_cast<uint8_t>(CONVERTFROMHEX(HIGHNIBBLE) * 16 + CONVERTFROMHEX(LOWNIBBLE));
}

// GETHEXBYTENUMBER character by character.
bool GETHEXBYTENUMBERBYCHARACTER(uint8_t& DATABYTE);

// Two digit characters, the high nibble first.
inline bool GETHEXBYTENUMBER(uint8_t& DATABYTE) {
  // The usual cases are taken at once: two digits side by side, or behind one dropped character
  // such as a blank. Read one by one, the same characters would give the same byte.
  if (const uint8_t* at = LOADFILE.peek(3)) {
    const size_t dropped = EXPECTEDSET.contains(at[0]) ? 0 : 1;
    const uint8_t high = EXPECTEDSET.digit(at[dropped]);
    const uint8_t low = EXPECTEDSET.digit(at[dropped + 1]);
    if ((high | low) < TCHARSET::NOTDIGIT) {
      LOADFILE.skip(dropped + 2);
      DATABYTE = static_cast<uint8_t>(high * 16 + low);
      return true;
    }
  }
  return GETHEXBYTENUMBERBYCHARACTER(DATABYTE);
}

// Reads up to `count` byte numbers as GETHEXBYTENUMBER does, handing each to take(byte), and
// stops where one can't be read or take returns false. Returns how many were taken, or -1 where
// take refused one.
template <class Take>
int32_t GETHEXBYTENUMBERS(int32_t count, Take&& take) {
  const TCHARSET& set = EXPECTEDSET.set();
  int32_t taken = 0;
  while (taken < count) {
    // A run of digit pairs side by side is decoded straight from the buffer.
    const std::span<const uint8_t> run = LOADFILE.buffered();
    size_t used = 0;
    while (taken < count && used + 1 < run.size()) {
      const uint8_t high = set.digit(run[used]);
      const uint8_t low = set.digit(run[used + 1]);
      if ((high | low) >= TCHARSET::NOTDIGIT) break;
      used += 2;
      if (!take(static_cast<uint8_t>(high * 16 + low))) {
        LOADFILE.skip(used);
        return -1;
      }
      ++taken;
    }
    LOADFILE.skip(used);
    if (taken == count) break;
    uint8_t DATABYTE = 0;
    if (!GETHEXBYTENUMBER(DATABYTE)) break;
    if (!take(DATABYTE)) return -1;
    ++taken;
  }
  return taken;
}

// Reads byte numbers as GETHEXBYTENUMBER does, one after another, handing each to take(byte),
// until one can't be read or take returns false: the bytes of a line that blanks may space.
// Each is read from a DATABYTE of 0, so where one can't be read DATABYTE holds what that read
// left. Returns how many were taken, or -1 where take refused one.
template <class Take>
int32_t GETSPACEDHEXBYTENUMBERS(uint8_t& DATABYTE, Take&& take) {
  const TCHARSET& set = EXPECTEDSET.set();
  int32_t taken = 0;
  for (;;) {
    // Pairs behind one dropped character each, or side by side, are decoded straight from the
    // buffer. A blank and a pair take a fixed three characters, so that the next pair's place
    // does not wait for this one's characters to be looked at.
    const std::span<const uint8_t> run = LOADFILE.buffered();
    size_t used = 0;
    for (;;) {
      const bool spaced = used + 3 <= run.size() && !set.contains(run[used]);
      if (!spaced && used + 2 > run.size()) break;
      const size_t at = spaced ? used + 1 : used;
      const uint8_t high = set.digit(run[at]);
      const uint8_t low = set.digit(run[at + 1]);
      if ((high | low) >= TCHARSET::NOTDIGIT) break;
      used = at + 2;
      if (!take(static_cast<uint8_t>(high * 16 + low))) {
        LOADFILE.skip(used);
        return -1;
      }
      ++taken;
    }
    LOADFILE.skip(used);
    DATABYTE = 0;
    if (!GETHEXBYTENUMBER(DATABYTE)) return taken;
    if (!take(DATABYTE)) return -1;
    ++taken;
  }
}

// Every set that reads digits holds the digits of HEXDIGITVALUE as digits of those values, so
// text of them alone reads the same decoded at once as one character at a time.
// Decodes the `pairs` digit pairs at `text` into `into`, high digit first: the record fast
// paths. Returns the sum of the bytes, or -1, with `into` holding what the pairs before gave,
// where a character is no hex digit.
inline int32_t DECODEHEXPAIRS(const uint8_t* text, size_t pairs, uint8_t* into) {
  int32_t sum = 0;
  size_t i = 0;
#ifdef __SSE2__
  // Eight pairs at a time: each character's value from its class, digit or letter of either
  // case, and each pair's two values shifted together.
  const __m128i zero = _mm_setzero_si128();
  for (; i + 8 <= pairs; i += 8) {
    const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + 2 * i));
    const __m128i digit = _mm_sub_epi8(c, _mm_set1_epi8('0'));
    const __m128i letter = _mm_sub_epi8(_mm_or_si128(c, _mm_set1_epi8(0x20)), _mm_set1_epi8('a'));
    const __m128i isDigit = _mm_cmpeq_epi8(_mm_subs_epu8(digit, _mm_set1_epi8(9)), zero);
    const __m128i isLetter = _mm_cmpeq_epi8(_mm_subs_epu8(letter, _mm_set1_epi8(5)), zero);
    if (_mm_movemask_epi8(_mm_or_si128(isDigit, isLetter)) != 0xFFFF) return -1;
    const __m128i value =
        _mm_or_si128(_mm_and_si128(isDigit, digit),
                     _mm_and_si128(isLetter, _mm_add_epi8(letter, _mm_set1_epi8(10))));
    const __m128i pair = _mm_or_si128(_mm_slli_epi16(_mm_and_si128(value, _mm_set1_epi16(0xFF)), 4),
                                      _mm_srli_epi16(value, 8));
    const __m128i bytes = _mm_packus_epi16(pair, zero);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(into + i), bytes);
    sum += _mm_cvtsi128_si32(_mm_sad_epu8(bytes, zero));
  }
#endif
  for (; i < pairs; ++i) {
    const uint8_t high = HEXDIGITVALUE(text[2 * i]);
    const uint8_t low = HEXDIGITVALUE(text[2 * i + 1]);
    if ((high | low) > 15) return -1;
    into[i] = static_cast<uint8_t>(high << 4 | low);
    sum += into[i];
  }
  return sum;
}

// Sixteen groups of three characters at `at`, which holds 49: two hex digits of either case and a
// separator that `isSeparator` takes, the separator first where SEPARATORFIRST. Their bytes go to
// `bytes`, high digit first, and their sum to `sum`; false where a character is not what its
// place asks for. Where the processor has vectors, in three rounds of sixteen characters, each
// character's value beside the next one's; only separators other than blanks are looked at one
// by one.
template <bool SEPARATORFIRST, class IsSeparator>
[[gnu::always_inline]] inline bool DECODESEPARATEDPAIRS16(const uint8_t* at, uint8_t* bytes,
                                                          int32_t& sum, IsSeparator&& isSeparator) {
  constexpr size_t FIRSTDIGIT = SEPARATORFIRST ? 1 : 0;
  constexpr size_t SEPARATOR = SEPARATORFIRST ? 0 : 2;
#ifdef __SSE2__
  // Of each round's characters, those whose place in their group is `place`: as bits, and as a
  // vector's bytes.
  struct Places {
    int bits[3] = {};
    alignas(16) uint8_t bytes[3][16] = {};
  };
  constexpr auto placesOf = [](size_t place) {
    Places places;
    for (size_t round = 0; round < 3; ++round) {
      for (size_t j = 0; j < 16; ++j) {
        if ((16 * round + j) % 3 != place) continue;
        places.bits[round] |= 1 << j;
        places.bytes[round][j] = 0xFF;
      }
    }
    return places;
  };
  static constexpr Places SEPARATORS = placesOf(SEPARATOR);
  static constexpr Places STARTS = placesOf(FIRSTDIGIT);
  const __m128i zero = _mm_setzero_si128();
  const auto value = [&zero](__m128i c, __m128i& valid) {
    const __m128i digit = _mm_sub_epi8(c, _mm_set1_epi8('0'));
    const __m128i letter = _mm_sub_epi8(_mm_or_si128(c, _mm_set1_epi8(0x20)), _mm_set1_epi8('a'));
    const __m128i isDigit = _mm_cmpeq_epi8(_mm_subs_epu8(digit, _mm_set1_epi8(9)), zero);
    const __m128i isLetter = _mm_cmpeq_epi8(_mm_subs_epu8(letter, _mm_set1_epi8(5)), zero);
    valid = _mm_or_si128(isDigit, isLetter);
    return _mm_or_si128(_mm_and_si128(isDigit, digit),
                        _mm_and_si128(isLetter, _mm_add_epi8(letter, _mm_set1_epi8(10))));
  };
  alignas(16) uint8_t joined[48];
  bool blanksOnly = true;
  __m128i sums = zero;
  for (size_t round = 0; round < 3; ++round) {
    const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 16 * round));
    const __m128i after = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 16 * round + 1));
    __m128i valid;
    __m128i unused;
    const __m128i high = value(c, valid);
    const __m128i low = value(after, unused);
    const int separators = SEPARATORS.bits[round];
    if ((_mm_movemask_epi8(valid) | separators) != 0xFFFF) return false;
    const int blanks = _mm_movemask_epi8(_mm_cmpeq_epi8(c, _mm_set1_epi8(' ')));
    blanksOnly = blanksOnly && (blanks & separators) == separators;
    // Each character's value and the next one's: a byte, where the character begins one.
    const __m128i pairs = _mm_or_si128(_mm_slli_epi16(high, 4), low);
    _mm_store_si128(reinterpret_cast<__m128i*>(joined + 16 * round), pairs);
    const __m128i starts = _mm_load_si128(reinterpret_cast<const __m128i*>(STARTS.bytes[round]));
    sums = _mm_add_epi32(sums, _mm_sad_epu8(_mm_and_si128(pairs, starts), zero));
  }
  if (!blanksOnly) {
    for (size_t i = 0; i < 16; ++i) {
      if (!isSeparator(at[3 * i + SEPARATOR])) return false;
    }
  }
  for (size_t i = 0; i < 16; ++i)
    bytes[i] = joined[3 * i + FIRSTDIGIT];
  sum = _mm_cvtsi128_si32(sums) + _mm_cvtsi128_si32(_mm_srli_si128(sums, 8));
  return true;
#else
  sum = 0;
  for (size_t i = 0; i < 16; ++i, at += 3) {
    const uint8_t high = HEXDIGITVALUE(at[FIRSTDIGIT]);
    const uint8_t low = HEXDIGITVALUE(at[FIRSTDIGIT + 1]);
    if ((high | low) > 15 || !isSeparator(at[SEPARATOR])) return false;
    bytes[i] = static_cast<uint8_t>(high << 4 | low);
    sum += bytes[i];
  }
  return true;
#endif
}

// The next `count` characters of LOADFILE, not taken: the buffer's where it holds them, else read
// on for them, fewer only at the end of the input. A reader that takes a record from these
// reads it alike however the input's reads fall, and waits for no character the record does
// not need.
inline std::span<const uint8_t> NEXTCHARACTERS(size_t count) {
  const std::span<const uint8_t> held = LOADFILE.buffered();
  return held.size() >= count ? held : LOADFILE.lookAhead(count);
}

// Decodes the `pairs` digit pairs at `at` of `text` into `into`, high digit first, adding each
// byte to `sum`. Returns 2 * pairs where every character is a hex digit of either case, and
// otherwise, with `into` and `sum` undefined, how many characters from `at` are digits before
// the first that is none or the end of `text`.
inline size_t DECODEPAIRSAT(std::span<const uint8_t> text, size_t at, size_t pairs, uint8_t* into,
                            int32_t& sum) {
  const size_t wanted = 2 * pairs;
  if (at + wanted <= text.size()) {
    const int32_t got = DECODEHEXPAIRS(text.data() + at, pairs, into);
    if (got >= 0) {
      sum += got;
      return wanted;
    }
  }
  size_t digits = 0;
  while (at + digits < text.size() && digits < wanted && HEXDIGITVALUE(text[at + digits]) < 16)
    ++digits;
  return digits;
}

// Four digit characters, the high byte first; DATAWORD is left alone on failure.
inline bool GETHEXWORD(int32_t& DATAWORD) {
  uint8_t high = 0;
  uint8_t low = 0;
  if (!GETHEXBYTENUMBER(high) || !GETHEXBYTENUMBER(low)) return false;
  DATAWORD = high * 256 + low;
  return true;
}

using TINT4 = std::array<uint8_t, 4>;  // the four digits of a word, the most significant first

inline constexpr uint8_t NIBBLETOHEX(uint8_t DATA) {
  return static_cast<uint8_t>(DATA < 10 ? DATA + 48 : DATA + 55);
}

inline constexpr void CONVERTTOHEX(uint8_t& LOWNIBBLE, uint8_t& HIGHNIBBLE, uint8_t DATA) {
  LOWNIBBLE = NIBBLETOHEX(DATA & 15);
  HIGHNIBBLE = NIBBLETOHEX(DATA >> 4);
}

inline void CONVERTWORDTOHEX(TINT4& INT4, int32_t DATAWORD) {
  const uint16_t word = static_cast<uint16_t>(DATAWORD);
  CONVERTTOHEX(INT4[1], INT4[0], static_cast<uint8_t>(word >> 8));
  CONVERTTOHEX(INT4[3], INT4[2], static_cast<uint8_t>(word & 255));
}

// The two digits of every byte, the high one first.
inline constexpr auto HEXPAIRS = [] {
  std::array<std::array<uint8_t, 2>, 256> pairs{};
  for (int byte = 0; byte < 256; ++byte)
    CONVERTTOHEX(pairs[byte][1], pairs[byte][0], static_cast<uint8_t>(byte));
  return pairs;
}();

inline void WRITEHEXBYTE(uint8_t DATABYTE) {
  SAVEFILE.write2(HEXPAIRS[DATABYTE][0], HEXPAIRS[DATABYTE][1]);
}

// The writers build each line in place, in room the output file gives them: the digits of a
// byte, a word or many bytes go to `at`, and the end of what they put there comes back.
// Both digits go in one store: the record and Apple 1 writers wait on their stores, and with a
// store for each digit they took a fifth to a third longer.
inline uint8_t* PUTHEXBYTE(uint8_t* at, uint8_t byte) {
  std::memcpy(at, HEXPAIRS[byte].data(), 2);
  return at + 2;
}

inline uint8_t* PUTHEXWORD(uint8_t* at, int32_t word) {
  return PUTHEXBYTE(PUTHEXBYTE(at, static_cast<uint8_t>(word >> 8)), static_cast<uint8_t>(word));
}

inline constexpr uint8_t HEXDIGIT(uint8_t nibble) {
  return static_cast<uint8_t>(nibble < 10 ? nibble + '0' : nibble + 'A' - 10);
}

// Computed rather than looked up, sixteen bytes at a time where the processor has vectors; with
// SUMMED the bytes are added to `sum` as they are put, as a record writer sums its record. A sum
// that nothing reads is left out here, not by the optimiser: left to it, the plain hex writer's
// loop came out otherwise and 4% slower.
template <bool SUMMED>
[[gnu::always_inline]] inline uint8_t* PUTHEXDIGITS(uint8_t* __restrict at,
                                                    const uint8_t* __restrict bytes, size_t count,
                                                    int32_t& sum) {
  size_t i = 0;
#ifdef __SSE2__
  // Each byte's two nibbles side by side, high first, and each nibble's digit from its value.
  // The sums stay in a vector to the end: taken out at every eight bytes, they held up the
  // digits of a record of 32.
  [[maybe_unused]] __m128i sums = _mm_setzero_si128();
  const auto digitsOf = [](__m128i nibbles) {
    const __m128i letters =
        _mm_and_si128(_mm_cmpgt_epi8(nibbles, _mm_set1_epi8(9)), _mm_set1_epi8('A' - 10 - '0'));
    return _mm_add_epi8(_mm_add_epi8(nibbles, _mm_set1_epi8('0')), letters);
  };
  // Sixteen bytes at a time, then eight.
  for (; i + 16 <= count; i += 16) {
    const __m128i byte = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i));
    const __m128i high = _mm_and_si128(_mm_srli_epi16(byte, 4), _mm_set1_epi8(15));
    const __m128i low = _mm_and_si128(byte, _mm_set1_epi8(15));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(at + 2 * i),
                     digitsOf(_mm_unpacklo_epi8(high, low)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(at + 2 * i + 16),
                     digitsOf(_mm_unpackhi_epi8(high, low)));
    if constexpr (SUMMED) sums = _mm_add_epi32(sums, _mm_sad_epu8(byte, _mm_setzero_si128()));
  }
  for (; i + 8 <= count; i += 8) {
    const __m128i byte = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(bytes + i));
    const __m128i high = _mm_and_si128(_mm_srli_epi16(byte, 4), _mm_set1_epi8(15));
    const __m128i low = _mm_and_si128(byte, _mm_set1_epi8(15));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(at + 2 * i),
                     digitsOf(_mm_unpacklo_epi8(high, low)));
    if constexpr (SUMMED) sums = _mm_add_epi32(sums, _mm_sad_epu8(byte, _mm_setzero_si128()));
  }
  // Each half of the vector holds the sum of its eight bytes of each sixteen.
  if constexpr (SUMMED) {
    sum += _mm_cvtsi128_si32(sums) + _mm_cvtsi128_si32(_mm_srli_si128(sums, 8));
  }
#endif
  for (; i < count; ++i) {
    at[2 * i] = HEXDIGIT(bytes[i] >> 4);
    at[2 * i + 1] = HEXDIGIT(bytes[i] & 15);
    if constexpr (SUMMED) sum += bytes[i];
  }
  return at + 2 * count;
}

[[gnu::always_inline]] inline uint8_t* PUTHEXBYTES(uint8_t* __restrict at,
                                                   const uint8_t* __restrict bytes, size_t count,
                                                   int32_t& sum) {
  return PUTHEXDIGITS<true>(at, bytes, count, sum);
}

[[gnu::always_inline]] inline uint8_t* PUTHEXBYTES(uint8_t* __restrict at,
                                                   const uint8_t* __restrict bytes, size_t count) {
  int32_t unread = 0;
  return PUTHEXDIGITS<false>(at, bytes, count, unread);
}

// Each byte's two digits and the character that follows them, as a line of bytes one apart from
// the next is put: stored four at a time, the fourth in the next byte's place.
using TSEPARATEDPAIRS = std::array<std::array<uint8_t, 4>, 256>;
inline constexpr TSEPARATEDPAIRS SEPARATEDPAIRS(uint8_t separator) {
  TSEPARATEDPAIRS pairs{};
  for (int byte = 0; byte < 256; ++byte)
    pairs[byte] = {HEXPAIRS[byte][0], HEXPAIRS[byte][1], separator, 0};
  return pairs;
}
inline constexpr TSEPARATEDPAIRS BLANKEDPAIRS = SEPARATEDPAIRS(' ');
inline constexpr TSEPARATEDPAIRS COMMAEDPAIRS = SEPARATEDPAIRS(',');

// The `count` bytes at `at`, each its digits and its separator, in room for one character more;
// returns the end, past the last separator.
inline uint8_t* PUTSEPARATEDHEXBYTES(uint8_t* __restrict at, const uint8_t* __restrict bytes,
                                     size_t count, const TSEPARATEDPAIRS& pairs) {
  for (size_t i = 0; i < count; ++i)
    std::memcpy(at + 3 * i, pairs[bytes[i]].data(), 4);
  return at + 3 * count;
}

inline uint8_t* PUTTEXT(uint8_t* at, std::string_view text) {
  std::memcpy(at, text.data(), text.size());
  return at + text.size();
}

// The line end a shape asks for.
inline uint8_t* PUTLINEEND(uint8_t* at, bool CR) {
  if (CR) *at++ = '\r';
  *at++ = '\n';
  return at;
}

// A line of `text` and its line end, as a header or a comment of a text format is written.
inline void WRITELINE(std::string_view text, bool crlf) {
  SAVEFILE.filledTo(PUTLINEEND(PUTTEXT(SAVEFILE.room(text.size() + 2), text), crlf));
}

// The low 16 bits of DATAWORD as four digits.
inline void WRITEHEXWORD(int32_t DATAWORD) {
  TINT4 INT4;
  CONVERTWORDTOHEX(INT4, DATAWORD);
  SAVEFILE.write(INT4.data(), INT4.size());
}

// The text formats end their lines with LF alone, or with CR LF where the run asks for it.
inline void WRITECRLF(bool CR = false) {
  if (CR) {
    SAVEFILE.write2('\r', '\n');
  } else {
    SAVEFILE.write('\n');
  }
}

// How a text writer lays its lines out: the data bytes it puts on each, and their line end.
struct TLINESHAPE {
  int32_t perLine;
  bool crlf;
};

// The lines a run asks for, with `perLine` bytes where it asks for no number of its own.
inline TLINESHAPE LINESHAPE(const WriterArguments& arguments, int32_t perLine) {
  return {arguments.lineBytes > 0 ? arguments.lineBytes : perLine, arguments.crlf};
}

}  // namespace zanthery
