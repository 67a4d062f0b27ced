#include "readnotes.h"

#include "numbertext.h"
#include "state.h"

namespace zanthery {

TREADPLACE READPLACE(bool binary) {
  TREADPLACE place;
  place.known = true;
  place.binary = binary;
  const int64_t taken = LOADFILE.position();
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

std::string SKIPPEDTEXT(const SkippedCharacters& skipped) {
  if (skipped.others == 0) return "";
  return COUNTTEXT(skipped.others, "other character", "other characters") +
         " skipped: plain hex reads hex digits only";
}

}  // namespace zanthery
