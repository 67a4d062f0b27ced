// What the last plain hex read skipped besides blanks and line ends. It takes hex digits only,
// so a file of records, or of text with digits in it, loses what those characters spell; a host
// tells its user how many there were.
#pragma once

#include <cstdint>
#include <string>

#include "mainconvert.h"

namespace zanthery {

struct SkippedCharacters {
  int64_t others = 0;  // every character but hex digits, blanks and line ends
  bool operator==(const SkippedCharacters&) const = default;
};

inline SkippedCharacters HEXSKIPPED;

// What a read noted of its input beside the image, for a host to tell: what plain hex skipped,
// the text left after an end record, and where the read failed. The next read notes its own.
struct ReadNotes {
  SkippedCharacters skipped;
  TUNREADTEXT unread;
  TREADPLACE failure;
};
inline ReadNotes TAKEREADNOTES() {
  return {HEXSKIPPED, UNREADAFTEREND, READFAILURE};
}
inline void PUTREADNOTES(const ReadNotes& notes) {
  HEXSKIPPED = notes.skipped;
  UNREADAFTEREND = notes.unread;
  READFAILURE = notes.failure;
}

// What the hosts tell of a read that skipped something: "3 other characters skipped: plain hex
// reads hex digits only"; empty where nothing was skipped.
inline std::string SKIPPEDTEXT(const SkippedCharacters& skipped) {
  if (skipped.others == 0) return "";
  return COUNTTEXT(skipped.others, "other character", "other characters") +
         " skipped: plain hex reads hex digits only";
}

}  // namespace zanthery
