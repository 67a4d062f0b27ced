// What a read noted of its input beside the image, for a host to tell: what plain hex skipped,
// the text left after an end record, where the read failed, and what a cartridge's header says.
// Each read starts with none and notes its own.
#pragma once

#include <cstdint>
#include <string>

#include "bytefile.h"

namespace zanthery {

// Where a read stopped: the last byte it took, by its line and column in a text format or its
// offset from 0 in a binary one; a read that took none stopped at the first. `atEnd` where the
// input held nothing more. A read that failed inside a record of a text format also knows the
// line that record starts on.
struct TREADPLACE {
  bool known = false;
  bool binary = false;
  bool atEnd = false;
  int64_t offset = 0;
  TextPlace text{};
  int64_t recordLine = 0;  // 0 where unknown
  bool operator==(const TREADPLACE&) const = default;
};
// Where the last read of a run failed; unknown after one that did not.
inline TREADPLACE READFAILURE;
// The offset of the first character of the record a reader is reading: its mark, or a line's
// first character where a line is the record; -1 between records and in formats without them.
inline int64_t RECORDSTART = -1;

// Text after a format's end record, which its reader leaves unread: where it begins and the
// record it follows, as "end-of-file record"; unknown where nothing but blanks follows.
struct TUNREADTEXT {
  TREADPLACE place;
  std::string after;
  bool operator==(const TUNREADTEXT&) const = default;
};
// Defined in state.cpp, as the shared state with a destructor is.
extern TUNREADTEXT UNREADAFTEREND;

// What the last plain hex read skipped besides blanks and line ends. It takes hex digits only,
// so a file of records, or of text with digits in it, loses what those characters spell; a host
// tells its user how many there were.
struct SkippedCharacters {
  int64_t others = 0;  // every character but hex digits, blanks and line ends
  bool operator==(const SkippedCharacters&) const = default;
};
inline SkippedCharacters HEXSKIPPED;

// What the last read dropped outside the window the steps read in: its bytes, and an execution
// address past FFFF.
struct TDROPPED {
  int64_t bytes = 0;
  int64_t exec = -1;  // none where -1
  bool operator==(const TDROPPED&) const = default;
};
inline TDROPPED READDROPPED;

// The bytes after what a binary's header gives that the last read left unread as the padding of
// the disk sector its file came from.
inline int64_t READPADDING = 0;

// Which bound of the image the last read failed at: an address past FFFF, or a part past MAXBUF;
// what a window of the steps would have dropped.
enum class TREADBOUND { NONE, PASTFFFF, PARTS };
inline TREADBOUND READBOUND = TREADBOUND::NONE;

// What the header of a cartridge read says beyond its bytes, as --info shows it.
struct TCARTRIDGEHEADER {
  bool present = false;
  int32_t hardware = 0;
  int32_t exrom = 0;
  int32_t game = 0;
  std::string name;
  bool operator==(const TCARTRIDGEHEADER&) const = default;
};
extern TCARTRIDGEHEADER CARTRIDGEHEADER;

struct ReadNotes {
  SkippedCharacters skipped;
  TUNREADTEXT unread;
  TREADPLACE failure;
  TDROPPED dropped;
  TREADBOUND bound = TREADBOUND::NONE;
  int64_t padding = 0;
  TCARTRIDGEHEADER cartridge;
  bool operator==(const ReadNotes&) const = default;
};
inline ReadNotes TAKEREADNOTES() {
  return {HEXSKIPPED, UNREADAFTEREND, READFAILURE,    READDROPPED,
          READBOUND,  READPADDING,    CARTRIDGEHEADER};
}
inline void PUTREADNOTES(const ReadNotes& notes) {
  HEXSKIPPED = notes.skipped;
  UNREADAFTEREND = notes.unread;
  READFAILURE = notes.failure;
  READDROPPED = notes.dropped;
  READBOUND = notes.bound;
  READPADDING = notes.padding;
  CARTRIDGEHEADER = notes.cartridge;
}

// Where the reader has stopped in LOADFILE, which is still open, as a place in lines of text or,
// where `binary`, in raw bytes.
TREADPLACE READPLACE(bool binary);
// How hosts tell a place: "line 3, column 12" or "byte offset 9", followed by ", at the end of the
// input" where the input ended there.
std::string READPLACETEXT(const TREADPLACE& place);
// How hosts tell where a read failed, after "error ": "at line 3, column 12", or, where the
// failing record starts on another line than the one reading stopped on, "in the record at line
// 2, reading stopped at line 3, column 12".
std::string READFAILURETEXT(const TREADPLACE& place);

// What the hosts tell of a read that skipped something: "3 other characters skipped: plain hex
// reads hex digits only"; empty where nothing was skipped.
std::string SKIPPEDTEXT(const SkippedCharacters& skipped);

// What the hosts tell of a read in a window that dropped something: "3 bytes outside the
// addresses kept dropped while reading"; empty where nothing was dropped.
std::string DROPPEDTEXT(const TDROPPED& dropped);
// What the hosts tell of a read that left a sector's padding unread: "230 bytes after the length
// the header gives not read: they pad the file to a sector of 256 bytes"; empty where none.
std::string PADDINGTEXT(int64_t padding);

}  // namespace zanthery
