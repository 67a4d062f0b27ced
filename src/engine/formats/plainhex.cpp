// Plain hex files: the data as pairs of hex digits, 32 bytes to a line, and no address.
#include <cstdint>

#include "hextext.h"
#include "loadhexformats.h"
#include "mainconvert.h"
#include "records.h"
#include "savehexformats.h"

namespace zanthery {

namespace {

constexpr int32_t MAXONLINE = 32;

}  // namespace

// Digits pair up by their count in the whole file, whatever lies between them.
void LOADHEXFILE() {
  HLOADED = false;
  // One part from the start address; only data past FFFF can fail it.
  RecordParts parts("", "Input file too big, size is maximum $FFFF", false);
  parts.begin(STARTADDRESS);
  EXPECTEDSET = HEXDIGITSET;
  const auto store = [&parts](uint8_t DATABYTE) { return parts.store(DATABYTE); };
  // Every character this set lets through is a digit, so only the end of the input stops a
  // pair; a last digit without a partner is dropped.
  while (!LOADFILE.eof()) {
    if (GETHEXBYTENUMBERS(INT32_MAX, store) < 0) return;
  }
  parts.finish();
  HLOADED = true;
}

// Every file ends with one more line end, so a full last line is followed by an empty one.
void SAVEHEXFILE() {
  for (int32_t part = 1; part <= BUFFERS_INUSE; ++part) {
    if (!OPENPARTFILE(part, "Error writing hex file ")) return;
    CUTRECORDS(part, MAXONLINE, [](int32_t address, int32_t count) {
      WRITEHEXBYTES(BUFFER.data() + address, static_cast<size_t>(count));
      if (count == MAXONLINE) WRITECRLF();
    });
    WRITECRLF();
    SAVED = true;
  }
}

}  // namespace zanthery
