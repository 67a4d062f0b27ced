// The hex text layer: characters read through an accepted-character set and assembled into
// bytes and words; bytes and words written as capital hex digits and the line end.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "mainconvert.h"

namespace zanthery {

// A set over the 256 byte values.
class TCHARSET {
 public:
  constexpr TCHARSET() = default;
  constexpr explicit TCHARSET(std::string_view members) {
    for (const char c : members)
      add(static_cast<uint8_t>(c));
  }
  constexpr bool contains(uint8_t c) const { return (bits_[c >> 6] >> (c & 63)) & 1; }
  constexpr bool operator==(const TCHARSET&) const = default;

 private:
  constexpr void add(uint8_t c) { bits_[c >> 6] |= uint64_t{1} << (c & 63); }
  std::array<uint64_t, 4> bits_{};
};

inline constexpr TCHARSET HEXDIGITSET{"0123456789ABCDEF"};
inline constexpr TCHARSET COLONSET{":"};
inline constexpr TCHARSET SEMICOLONSET{";"};
inline constexpr TCHARSET PAPERTAPESET{"\n\r0123456789;ABCDEF"};
inline constexpr TCHARSET SLETTERSET{"S"};
inline constexpr TCHARSET ALPHANUMSET{"0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ"};
inline constexpr TCHARSET APPLE1SET{"\n0123456789:ABCDEF"};

inline TCHARSET EXPECTEDSET{};

inline constexpr const char* PASTEOFTEXT = "Error reading input file, past eof?";

// The next character of LOADFILE that EXPECTEDSET holds; false at the end or on a failed read.
inline bool GETBYTE(uint8_t& DATABYTE) {
  try {
    while (!LOADFILE.eof()) {
      DATABYTE = LOADFILE.read();
      if (EXPECTEDSET.contains(DATABYTE)) return true;
    }
  } catch (const IoError&) {
  }
  EXITREASON = PASTEOFTEXT;
  return false;
}

// GETBYTE, and true only for a digit or a capital letter A-Z.
inline bool GETHEXBYTE(uint8_t& DATABYTE) {
  if (!GETBYTE(DATABYTE)) return false;
  return (DATABYTE >= '0' && DATABYTE <= '9') || (DATABYTE >= 'A' && DATABYTE <= 'Z');
}

// A capital letter counts from A = 10 to Z = 35; every other character from "0".
inline uint8_t CONVERTFROMHEX(uint8_t HEXCHAR) {
  return static_cast<uint8_t>(HEXCHAR >= 'A' && HEXCHAR <= 'Z' ? HEXCHAR - 55 : HEXCHAR - 48);
}

inline uint8_t PACKHEX(uint8_t HIGHNIBBLE, uint8_t LOWNIBBLE) {
  return static_cast<uint8_t>(CONVERTFROMHEX(HIGHNIBBLE) * 16 + CONVERTFROMHEX(LOWNIBBLE));
}

// Two digit characters, the high nibble first.
inline bool GETHEXBYTENUMBER(uint8_t& DATABYTE) {
  if (!GETHEXBYTE(DATABYTE)) return false;
  const uint8_t high = DATABYTE;
  if (!GETHEXBYTE(DATABYTE)) return false;
  DATABYTE = PACKHEX(high, DATABYTE);
  return true;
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

inline uint8_t NIBBLETOHEX(uint8_t DATA) {
  return static_cast<uint8_t>(DATA < 10 ? DATA + 48 : DATA + 55);
}

inline void CONVERTTOHEX(uint8_t& LOWNIBBLE, uint8_t& HIGHNIBBLE, uint8_t DATA) {
  LOWNIBBLE = NIBBLETOHEX(DATA & 15);
  HIGHNIBBLE = NIBBLETOHEX(DATA >> 4);
}

inline void CONVERTWORDTOHEX(TINT4& INT4, int32_t DATAWORD) {
  const uint16_t word = static_cast<uint16_t>(DATAWORD);
  CONVERTTOHEX(INT4[1], INT4[0], static_cast<uint8_t>(word >> 8));
  CONVERTTOHEX(INT4[3], INT4[2], static_cast<uint8_t>(word & 255));
}

inline void WRITEHEXBYTE(uint8_t DATABYTE) {
  uint8_t low;
  uint8_t high;
  CONVERTTOHEX(low, high, DATABYTE);
  SAVEFILE.write(high);
  SAVEFILE.write(low);
}

// The low 16 bits of DATAWORD as four digits.
inline void WRITEHEXWORD(int32_t DATAWORD) {
  TINT4 digits;
  CONVERTWORDTOHEX(digits, DATAWORD);
  for (const uint8_t digit : digits)
    SAVEFILE.write(digit);
}

// The text formats end their lines with LF alone.
inline void WRITECRLF() {
  SAVEFILE.write('\n');
}

}  // namespace zanthery
