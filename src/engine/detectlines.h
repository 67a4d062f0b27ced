// What the content detectors of the formats share: the lines of an input's beginning, hex digits
// of either case and the byte-order mark. A detector only looks; it reads no file and touches no
// state.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <type_traits>
#include <vector>

#include "formats.h"
#include "numbertext.h"

namespace zanthery {

// How far into an input the detectors look.
inline constexpr size_t DETECTLOOKAHEAD = 4096;
// How many lines of a title or a comment may stand before a format's first record.
inline constexpr int DETECTLEADINGLINES = 8;

// The UTF-8 byte-order mark that some editors put at the head of a text file.
inline constexpr std::string_view BYTEORDERMARK = "\xEF\xBB\xBF";

inline bool STARTSWITHBYTEORDERMARK(std::span<const uint8_t> bytes) {
  return bytes.size() >= BYTEORDERMARK.size() &&
         std::equal(BYTEORDERMARK.begin(), BYTEORDERMARK.end(), bytes.begin(),
                    [](char mark, uint8_t byte) { return static_cast<uint8_t>(mark) == byte; });
}

// A text without the byte-order mark at its head, if it has one.
inline std::span<const uint8_t> WITHOUTBYTEORDERMARK(std::span<const uint8_t> bytes) {
  return STARTSWITHBYTEORDERMARK(bytes) ? bytes.subspan(BYTEORDERMARK.size()) : bytes;
}

// Blanks around a line; NUL and XON/XOFF are the leader and trailer of punched tape.
inline constexpr bool isDetectBlank(uint8_t c) {
  return c == ' ' || c == '\t' || c == '\r' || c == 0 || c == 0x11 || c == 0x13;
}

// The digit pairs after a record mark as bytes; false where a character is not a hex digit or a
// digit has no partner.
bool HEXPAIRBYTES(std::span<const uint8_t> digits, std::vector<uint8_t>& bytes);

// A line that a person wrote or a tool put there as a title: characters to print, tabs and the
// bytes of UTF-8, nothing else.
inline bool ISTEXTLINE(std::span<const uint8_t> line) {
  return std::all_of(line.begin(), line.end(),
                     [](uint8_t c) { return c >= ' ' ? c != 0x7F : c == '\t' || c == '\r'; });
}

// Calls line(text) for each line, blanks at both ends taken off and empty lines left out, of
// the first DETECTLOOKAHEAD bytes behind a byte-order mark; the last of them only where it is
// complete. A line() that takes two arguments is handed the line's number too, from 1, as the
// readers count lines. Stops where line() returns false. Up to DETECTLEADINGLINES lines of text
// without `mark`, the record mark, before the first line that line() accepts are passed over, as
// the reader skips a title or a comment on its way to the first mark; a mark of 0 passes over
// none. Returns the number of lines that line() accepted, or -1 where it refused one.
template <class Line>
int DETECTLINES(std::span<const uint8_t> bytes, bool whole, uint8_t mark, Line&& line) {
  const std::span<const uint8_t> text = WITHOUTBYTEORDERMARK(bytes);
  const bool seesAll = whole && text.size() <= DETECTLOOKAHEAD;
  const std::span<const uint8_t> scan = text.first(std::min(text.size(), DETECTLOOKAHEAD));
  int accepted = 0;
  int leadingLines = 0;
  int64_t number = 0;
  size_t at = 0;
  while (at < scan.size()) {
    size_t end = at;
    while (end < scan.size() && scan[end] != '\n')
      ++end;
    if (end == scan.size() && !seesAll) break;  // cut off by the end of what is seen
    ++number;
    size_t first = at;
    size_t last = end;
    while (first < last && isDetectBlank(scan[first]))
      ++first;
    while (last > first && isDetectBlank(scan[last - 1]))
      --last;
    at = end + 1;
    if (first == last) continue;
    const std::span<const uint8_t> content = scan.subspan(first, last - first);
    const bool leading = accepted == 0 && mark != 0 && leadingLines < DETECTLEADINGLINES &&
                         ISTEXTLINE(content) &&
                         std::find(content.begin(), content.end(), mark) == content.end();
    if (leading) {
      ++leadingLines;
      continue;
    }
    bool taken = false;
    if constexpr (std::is_invocable_v<Line, std::span<const uint8_t>, int64_t>) {
      taken = line(content, number);
    } else {
      taken = line(content);
    }
    if (!taken) return -1;
    ++accepted;
  }
  return accepted;
}

// What a detector makes of a line of its format: no record, a record that holds, or a record
// of the format's shape, its mark and hex digits, that fails one of its checks, as the reader
// then fails it.
enum class RecordCheck { NotARecord, Holds, FailsLength, FailsCount, FailsType, FailsChecksum };

// What fails, as the note on a damaged input says it.
constexpr std::string_view RECORDFAULTTEXT(RecordCheck check) {
  switch (check) {
    case RecordCheck::FailsLength:
      return "fails its length";
    case RecordCheck::FailsCount:
      return "fails its count";
    case RecordCheck::FailsType:
      return "has an unknown type";
    case RecordCheck::FailsChecksum:
      return "fails its checksum";
    default:
      return "";
  }
}

// The digits after a record's mark as bytes, where they have a record's shape: hex digits
// alone, which an odd number of leaves one without its partner. A mark alone is no record.
inline RecordCheck RECORDDIGITS(std::span<const uint8_t> digits, std::vector<uint8_t>& bytes) {
  if (digits.empty()) return RecordCheck::NotARecord;
  if (HEXPAIRBYTES(digits, bytes)) return RecordCheck::Holds;
  for (const uint8_t c : digits) {
    if (HEXDIGITVALUE(c) > 15) return RecordCheck::NotARecord;
  }
  return RecordCheck::FailsLength;
}

// The detection of a format of records: the content is that format where every line seen, past
// a title or a comment, is a record of its shape, by check(line); the first of them that fails a
// check of its own is what the note on the input names. The reader fails at that record, or at
// one beyond what is seen: the format is plain from the records' shape, not from their sums.
template <class Check>
Seen DETECTRECORDS(std::span<const uint8_t> bytes, bool whole, uint8_t mark, Check&& check) {
  Seen seen(Likeness::Marked);
  const int lines =
      DETECTLINES(bytes, whole, mark, [&seen, &check](std::span<const uint8_t> line, int64_t at) {
        const RecordCheck result = check(line);
        if (result == RecordCheck::NotARecord) return false;
        if (result != RecordCheck::Holds && seen.faultLine == 0) {
          seen.faultLine = at;
          seen.fault = RECORDFAULTTEXT(result);
        }
        return true;
      });
  return lines > 0 ? seen : Seen(Likeness::No);
}

}  // namespace zanthery
