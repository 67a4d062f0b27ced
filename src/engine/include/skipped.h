// What the last plain hex read skipped besides blanks and line ends. It takes capital digits
// only, so a file in lower case, or one of records, loses what those characters spell; a host
// tells its user how many there were.
#pragma once

#include <cstdint>
#include <string>

namespace zanthery {

struct SkippedCharacters {
  int64_t lowerCaseDigits = 0;  // a to f
  int64_t others = 0;           // every other character but blanks and line ends
  bool operator==(const SkippedCharacters&) const = default;
};

inline SkippedCharacters HEXSKIPPED;

// What the hosts tell of a read that skipped something: "3 lower-case hex digits skipped: plain
// hex reads capital digits only"; empty where nothing was skipped.
inline std::string SKIPPEDTEXT(const SkippedCharacters& skipped) {
  const auto counted = [](int64_t count, const char* one, const char* many) {
    return std::to_string(count) + " " + (count == 1 ? one : many);
  };
  std::string what;
  if (skipped.lowerCaseDigits > 0) {
    what = counted(skipped.lowerCaseDigits, "lower-case hex digit", "lower-case hex digits");
  }
  if (skipped.others > 0) {
    if (!what.empty()) what += " and ";
    what += counted(skipped.others, "other character", "other characters");
  }
  return what.empty() ? what : what + " skipped: plain hex reads capital digits only";
}

}  // namespace zanthery
