// The content detectors, one a format, and what they share: the lines of an input's beginning
// and hex digits of either case. A detector only looks; it reads no file and touches no state.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "formats.h"

namespace zanthery {

// How much of an input's beginning the detectors look at.
inline constexpr size_t DETECTSCAN = 4096;

Likeness DETECTANYTHING(std::span<const uint8_t> bytes, bool whole);
Likeness DETECTHEXFILE(std::span<const uint8_t> bytes, bool whole);
Likeness DETECTINTELHEXFILE(std::span<const uint8_t> bytes, bool whole);
Likeness DETECTMOSPAPERTAPE(std::span<const uint8_t> bytes, bool whole);
Likeness DETECTTIMPAPERTAPE(std::span<const uint8_t> bytes, bool whole);
Likeness DETECTMOTOROLASREC(std::span<const uint8_t> bytes, bool whole);
Likeness DETECTAPPLE1HEX(std::span<const uint8_t> bytes, bool whole);
Likeness DETECTKIMTAPE(std::span<const uint8_t> bytes, bool whole);

// The value of a hex digit of either case; -1 for any other character.
inline constexpr int HEXVALUE(uint8_t c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Blanks around a line; NUL and XON/XOFF are the leader and trailer of punched tape.
inline constexpr bool isDetectBlank(uint8_t c) {
  return c == ' ' || c == '\t' || c == '\r' || c == 0 || c == 0x11 || c == 0x13;
}

// The digit pairs after a record mark as bytes; false where a character is not a hex digit or a
// digit has no partner.
bool HEXPAIRBYTES(std::span<const uint8_t> digits, std::vector<uint8_t>& bytes);

// Calls line(text) for each line, blanks at both ends taken off and empty lines left out, of
// the first DETECTSCAN bytes; the last of them only where it is complete. Stops where line()
// returns false. Returns the number of lines that line() accepted, or -1 where it refused one.
template <class Line>
int DETECTLINES(std::span<const uint8_t> bytes, bool whole, Line&& line) {
  const bool seesAll = whole && bytes.size() <= DETECTSCAN;
  const std::span<const uint8_t> scan = bytes.first(std::min(bytes.size(), DETECTSCAN));
  int accepted = 0;
  size_t at = 0;
  while (at < scan.size()) {
    size_t end = at;
    while (end < scan.size() && scan[end] != '\n')
      ++end;
    if (end == scan.size() && !seesAll) break;  // cut off by the end of what is seen
    size_t first = at;
    size_t last = end;
    while (first < last && isDetectBlank(scan[first]))
      ++first;
    while (last > first && isDetectBlank(scan[last - 1]))
      --last;
    at = end + 1;
    if (first == last) continue;
    if (!line(scan.subspan(first, last - first))) return -1;
    ++accepted;
  }
  return accepted;
}

}  // namespace zanthery
