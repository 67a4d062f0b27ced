/*
 * Notes where a read stands in the input and turns that place, and counts of what a read passed
 * over or dropped, into message text. READPLACE takes the snapshot from LOADFILE; READPLACETEXT
 * words it and READFAILURETEXT builds on that. The texts on skipped, padding and dropped input
 * come out empty when there is nothing to tell.
 */
#include "readnotes.h"

#include "numbertext.h"
#include "state.h"

namespace zanthery {

TREADPLACE READPLACE(bool binary) {
  TREADPLACE place;
  place.known = true;
  place.binary = binary;
  const int64_t taken = LOADFILE.position();
  // The position is one past the last byte taken, so the place is that byte: after 10 bytes the
  // offset is 9. Before the first byte it stays 0.
  place.offset = taken > 0 ? taken - 1 : 0;
  // A stream, such as a serial line that a monitor sends records down, may never end: it is not
  // waited for.
  place.atEnd = LOADFILE.regular() ? LOADFILE.eof() : LOADFILE.endReached();
  place.text = LOADFILE.placeOf(place.offset);
  return place;
}

std::string READPLACETEXT(const TREADPLACE& place) {
  std::string text = place.binary ? "byte offset " + std::to_string(place.offset)
                                  : "line " + std::to_string(place.text.line) + ", column " +
                                        std::to_string(place.text.column);
  return place.atEnd ? text + ", at the end of the input" : text;
}

std::string READFAILURETEXT(const TREADPLACE& place) {
  if (place.binary || place.recordLine == 0 || place.recordLine == place.text.line) {
    return "at " + READPLACETEXT(place);
  }
  return "in the record at line " + std::to_string(place.recordLine) + ", reading stopped at " +
         READPLACETEXT(place);
}

std::string SKIPPEDTEXT(const SkippedCharacters& skipped) {
  if (skipped.others == 0) return "";
  return COUNTTEXT(skipped.others, "other character", "other characters") +
         " skipped: plain hex reads hex digits only";
}

std::string PADDINGTEXT(int64_t padding) {
  if (padding == 0) return "";
  return COUNTTEXT(padding, "byte", "bytes") +
         " after the length the header gives not read: they pad the file to a sector of 256 bytes";
}

std::string DROPPEDTEXT(const TDROPPED& dropped) {
  std::string text;
  if (dropped.bytes > 0) {
    text = COUNTTEXT(dropped.bytes, "byte", "bytes") +
           " outside the addresses kept dropped while reading";
  }
  // A negative exec means that no execution address was dropped.
  if (dropped.exec >= 0) {
    text += std::string(text.empty() ? "the" : ", and the") + " execution address " +
            INTTOHEX(static_cast<int32_t>(dropped.exec), 8) + " past FFFF dropped";
  }
  return text;
}

}  // namespace zanthery
