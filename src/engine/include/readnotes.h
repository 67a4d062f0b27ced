// What a read noted of its input beside the image, for a host to tell: what plain hex skipped,
// the text left after an end record, and where the read failed. Each read starts with none and
// notes its own.
#pragma once

#include <cstdint>
#include <string>

#include "bytefile.h"

namespace zanthery {

// Where a read stopped: the last byte it took, by its line and column in a text format or its
// offset from 0 in a binary one; a read that took none stopped at the first. `atEnd` where the
// input held nothing more.
struct TREADPLACE {
  bool known = false;
  bool binary = false;
  bool atEnd = false;
  int64_t offset = 0;
  TextPlace text{};
  bool operator==(const TREADPLACE&) const = default;
};
// Where the last read of a run failed; unknown after one that did not.
inline TREADPLACE READFAILURE;

// Text after a format's end record, which its reader leaves unread: where it begins and the
// record it follows, as "end-of-file record"; unknown where nothing but blanks follows.
struct TUNREADTEXT {
  TREADPLACE place;
  std::string after;
  bool operator==(const TUNREADTEXT&) const = default;
};
inline TUNREADTEXT UNREADAFTEREND;

// What the last plain hex read skipped besides blanks and line ends. It takes hex digits only,
// so a file of records, or of text with digits in it, loses what those characters spell; a host
// tells its user how many there were.
struct SkippedCharacters {
  int64_t others = 0;  // every character but hex digits, blanks and line ends
  bool operator==(const SkippedCharacters&) const = default;
};
inline SkippedCharacters HEXSKIPPED;

struct ReadNotes {
  SkippedCharacters skipped;
  TUNREADTEXT unread;
  TREADPLACE failure;
  bool operator==(const ReadNotes&) const = default;
};
inline ReadNotes TAKEREADNOTES() {
  return {HEXSKIPPED, UNREADAFTEREND, READFAILURE};
}
inline void PUTREADNOTES(const ReadNotes& notes) {
  HEXSKIPPED = notes.skipped;
  UNREADAFTEREND = notes.unread;
  READFAILURE = notes.failure;
}

// Where the reader has stopped in LOADFILE, which is still open, as a place in lines of text or,
// where `binary`, in raw bytes.
TREADPLACE READPLACE(bool binary);
// How hosts tell a place: "line 3, column 12" or "byte offset 9", followed by ", at the end of the
// input" where the input ended there.
std::string READPLACETEXT(const TREADPLACE& place);

// What the hosts tell of a read that skipped something: "3 other characters skipped: plain hex
// reads hex digits only"; empty where nothing was skipped.
std::string SKIPPEDTEXT(const SkippedCharacters& skipped);

}  // namespace zanthery
