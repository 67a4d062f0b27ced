// Plain hex files: the data as pairs of hex digits, 32 bytes to a line, and no address.
#include <cstdint>

#include "detectlines.h"
#include "hextext.h"
#include "numbertext.h"
#include "readnotes.h"
#include "records.h"
#include "state.h"
#include "writerfiles.h"

namespace zanthery {

namespace {

constexpr int32_t MAXONLINE = 32;
// The longest line: 255 bytes and CR LF.
constexpr size_t MAXLINE = 2 * 255 + 2;

// Blanks and line ends lay a file of digits out; anything else skipped may have spelt data.
void COUNTSKIPPED(uint8_t c) {
  if (c != ' ' && c != '\t' && c != '\r' && c != '\n') ++HEXSKIPPED.others;
}

// The byte-order mark an editor may put at the head of a text file is none of its characters.
void SKIPBYTEORDERMARK() {
  if (LOADFILE.eof() || LOADFILE.position() != 0) return;
  if (STARTSWITHBYTEORDERMARK(LOADFILE.buffered())) LOADFILE.skip(BYTEORDERMARK.size());
}

// Whole lines of digits, as the writer puts them, go 32 pairs at a time.
constexpr size_t RUN = 32;

// The digits of a buffer; false where a pair does not fit, with the input taken up to that pair.
bool READHEXDIGITS(std::span<const uint8_t> chunk, RecordParts& parts, int& HIGHNIBBLE) {
  uint8_t run[RUN];
  for (size_t at = 0; at < chunk.size(); ++at) {
    while (HIGHNIBBLE < 0 && chunk.size() - at >= 2 * RUN &&
           DECODEHEXPAIRS(chunk.data() + at, RUN, run) >= 0 && parts.storeAll(run, RUN)) {
      at += 2 * RUN;
    }
    if (at == chunk.size()) break;
    // Pairs side by side go at once.
    if (HIGHNIBBLE < 0 && at + 1 < chunk.size()) {
      const uint8_t high = HEXDIGITSET.digit(chunk[at]);
      const uint8_t low = HEXDIGITSET.digit(chunk[at + 1]);
      if ((high | low) < TCHARSET::NOTDIGIT) {
        if (!parts.store(static_cast<uint8_t>(high * 16 + low))) {
          LOADFILE.skip(at + 2);
          return false;
        }
        ++at;
        continue;
      }
    }
    const uint8_t digit = HEXDIGITSET.digit(chunk[at]);
    if (digit >= TCHARSET::NOTDIGIT) {
      COUNTSKIPPED(chunk[at]);
    } else if (HIGHNIBBLE < 0) {
      HIGHNIBBLE = digit;
    } else {
      if (!parts.store(static_cast<uint8_t>(HIGHNIBBLE * 16 + digit))) {
        LOADFILE.skip(at + 1);
        return false;
      }
      HIGHNIBBLE = -1;
    }
  }
  LOADFILE.skip(chunk.size());
  return true;
}

// Digits pair up by their count in the whole file, whatever lies between them; every other
// character is skipped and counted. The input is taken a buffer at a time, each character
// looked at once.
void LOADHEXFILE() {
  HLOADED = false;
  // One part from the start address; only data past FFFF can fail it, or, in a window that
  // cuts it into more parts than the image holds, the parts.
  RecordParts parts("Too many parts in hex file", "Input file too big, size is maximum $FFFF",
                    false);
  parts.begin(STARTADDRESS);
  EXPECTEDSET = HEXDIGITSET;
  SKIPBYTEORDERMARK();
  int HIGHNIBBLE = -1;  // a digit whose partner is still to come; dropped at the end
  while (!LOADFILE.eof()) {
    if (!READHEXDIGITS(LOADFILE.buffered(), parts, HIGHNIBBLE)) return;
  }
  parts.finish();
  HLOADED = true;
}

// Every file ends with one more line end, so a full last line is followed by an empty one.
void SAVEHEXFILE(const WriterArguments& arguments) {
  const TLINESHAPE shape = LINESHAPE(arguments, MAXONLINE);
  for (int32_t part = 1; part <= BUFFERS_INUSE; ++part) {
    if (!OPENPARTFILE(arguments, part, "Error writing hex file ")) return;
    CUTRECORDS(part, shape.perLine, [&shape](int32_t address, int32_t count) {
      uint8_t* at = SAVEFILE.room(MAXLINE);
      at = PUTHEXBYTES(at, BUFFER.data() + address, static_cast<size_t>(count));
      SAVEFILE.filledTo(count == shape.perLine ? PUTLINEEND(at, shape.crlf) : at);
    });
    WRITECRLF(shape.crlf);
    SAVED = true;
  }
}

// Hex digits of either case, blanks and line ends only, behind a byte-order mark or none. A
// binary of digit characters looks the same: nothing marks plain hex.
Seen DETECTHEXFILE(std::span<const uint8_t> bytes, bool) {
  bool digits = false;
  const std::span<const uint8_t> text = WITHOUTBYTEORDERMARK(bytes);
  for (const uint8_t c : text.first(std::min(text.size(), DETECTLOOKAHEAD))) {
    if (HEXDIGITVALUE(c) <= 15) {
      digits = true;
    } else if (c != ' ' && c != '\t' && c != '\r' && c != '\n') {
      return Likeness::No;
    }
  }
  return digits ? Likeness::Possible : Likeness::No;
}

}  // namespace

extern constinit const Format HEXFORMAT{.key = "hex",
                                        .caption = "HEX (.hex)",
                                        .inputButton = "blhex",
                                        .outputButton = "bshex",
                                        .helpLine = "plain hex digits, 32 bytes to a line",
                                        .extensions = {".hex"},
                                        .reader = LOADHEXFILE,
                                        .writer = SAVEHEXFILE,
                                        .detector = DETECTHEXFILE,
                                        .longName = "plain hex",
                                        .maxLineBytes = 255,
                                        .onePartPerFile = true,
                                        .placedAtStart = true};

}  // namespace zanthery
