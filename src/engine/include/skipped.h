// What the last plain hex read skipped besides blanks and line ends. It takes capital digits
// only, so a file in lower case, or one of records, loses what those characters spell; a host
// tells its user how many there were.
#pragma once

#include <cstdint>

namespace zanthery {

struct SkippedCharacters {
  int64_t lowerCaseDigits = 0;  // a to f
  int64_t others = 0;           // every other character but blanks and line ends
  bool operator==(const SkippedCharacters&) const = default;
};

inline SkippedCharacters HEXSKIPPED;

}  // namespace zanthery
