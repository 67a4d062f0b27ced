// Binary files: the data alone. PRG files: the data behind its load address, low byte first.
#include <cassert>

#include "detectlines.h"
#include "records.h"
#include "state.h"
#include "writerfiles.h"

namespace zanthery {

namespace {

constexpr const char* TOOBIGTEXT = "Input file too big, size is maximum $FFFF";

// The bytes from STARTADDRESS on, as many as the input holds, where READWINDOW drops those it
// does not keep: the parts are the runs of bytes it keeps.
void READINWINDOW() {
  RecordParts parts("Too many parts in binary file", TOOBIGTEXT, false);
  parts.begin(STARTADDRESS);
  while (!LOADFILE.eof()) {
    const std::span<const uint8_t> chunk = LOADFILE.buffered();
    for (size_t i = 0; i < chunk.size(); ++i) {
      if (!parts.store(chunk[i])) {
        LOADFILE.skip(i + 1);  // the byte that would open a part too many
        return;
      }
    }
    LOADFILE.skip(chunk.size());
  }
  parts.finish();
  HLOADED = true;
}

void LOADBINPRGFILE(bool DOPRGFILE) {
  HLOADED = false;
  if (DOPRGFILE) {
    // A file shorter than 2 bytes ends before its address is whole. Told so, a stream is read
    // no further than it must be: it has no size to ask for.
    uint8_t address[2];
    if (LOADFILE.readBlock(address, 2) < 2) {
      EXITREASON = "Error reading start address in PRG file";
      return;
    }
    STARTADDRESS = address[0] + 256 * address[1];
  }
  assert(STARTADDRESS >= 0 && STARTADDRESS <= 0xFFFF);
  if (READWINDOW.active) {
    READINWINDOW();
    return;
  }
  // The image takes the data up to FFFF; a byte left over fails the read.
  int32_t BUFFERPOS = STARTADDRESS;
  BUFFERPOS += static_cast<int32_t>(
      LOADFILE.readBlock(BUFFER.writable() + BUFFERPOS, static_cast<size_t>(0x10000 - BUFFERPOS)));
  if (!LOADFILE.eof()) {
    LOADFILE.skip(1);  // the first byte that does not fit is where the read failed
    // A window reads as much of a file as it holds; a stream may never end.
    FAILATBOUND(LOADFILE.regular() ? TREADBOUND::PASTFFFF : TREADBOUND::NONE, TOOBIGTEXT);
    return;
  }
  BUFFERPARTS[1] = {STARTADDRESS, BUFFERPOS - 1};
  BUFFERS_INUSE = 1;
  HLOADED = true;
}

void WRITEBINARYFILE(const WriterArguments& arguments, bool DOPRGHEADER) {
  SAVED = true;
  for (int32_t part = 1; part <= BUFFERS_INUSE; ++part) {
    if (!OPENPARTFILE(arguments, part, "Error writing bin file ")) return;
    const TBUFFERPARTS& range = BUFFERPARTS[part];
    // Each part file loads where its own data belongs.
    if (DOPRGHEADER) {
      SAVEFILE.write(static_cast<uint8_t>(range.BUFFERSTART & 255));
      SAVEFILE.write(static_cast<uint8_t>((range.BUFFERSTART >> 8) & 255));
    }
    if (range.BUFFEREND >= range.BUFFERSTART) {
      SAVEFILE.write(BUFFER.data() + range.BUFFERSTART,
                     static_cast<size_t>(range.BUFFEREND - range.BUFFERSTART + 1));
    }
  }
}

void LOADBINFILE() {
  LOADBINPRGFILE(false);
}
void LOADPRGFILE() {
  LOADBINPRGFILE(true);
}
void SAVEBINFILE(const WriterArguments& arguments) {
  WRITEBINARYFILE(arguments, false);
}
void SAVEPRGFILE(const WriterArguments& arguments) {
  WRITEBINARYFILE(arguments, true);
}

// Any bytes are a binary, and a PRG behind its first two: nothing tells them apart.
Seen DETECTANYTHING(std::span<const uint8_t>, bool) {
  return Likeness::Anything;
}

}  // namespace

// A ROM read out, or made to be burnt.
constexpr std::string_view BINARYNAMES[] = {".rom"};

extern constinit const Format BINFORMAT{.key = "bin",
                                        .caption = "Binary (.bin)",
                                        .inputButton = "blbin",
                                        .outputButton = "bsBIN",
                                        .helpLine = "raw binary",
                                        .extensions = {".bin"},
                                        .alsoNamed = BINARYNAMES,
                                        .reader = LOADBINFILE,
                                        .writer = SAVEBINFILE,
                                        .detector = DETECTANYTHING,
                                        .longName = "raw binary",
                                        .onePartPerFile = true,
                                        .placedAtStart = true};

extern constinit const Format PRGFORMAT{.key = "prg",
                                        .caption = "PRG (.prg)",
                                        .inputButton = "blPRG",
                                        .outputButton = "bsPRGfile",
                                        .helpLine = "binary behind a 2-byte load address",
                                        .extensions = {".prg"},
                                        .reader = LOADPRGFILE,
                                        .writer = SAVEPRGFILE,
                                        .detector = DETECTANYTHING,
                                        .longName = "PRG",
                                        .onePartPerFile = true};

}  // namespace zanthery
