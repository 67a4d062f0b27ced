// KIM-1 tape: raw bytes "*", the tape ID, the start and the end address (low byte first), the
// data, "/", a 16-bit checksum over the addresses and the data, and four EOT bytes.
#include <algorithm>

#include "detectlines.h"
#include "records.h"
#include "state.h"
#include "writerfiles.h"

namespace zanthery {

namespace {

constexpr uint8_t STARTMARK = '*';
constexpr uint8_t ENDMARK = '/';
constexpr uint8_t EOT = 4;

// A word low byte first. The tape has no end-of-file test: a file cut short raises IoError.
int32_t READWORD() {
  const uint8_t low = LOADFILE.read();
  const uint8_t high = LOADFILE.read();
  return low + 256 * high;
}

void WRITEWORD(int32_t word) {
  SAVEFILE.write(static_cast<uint8_t>(word & 255));
  SAVEFILE.write(static_cast<uint8_t>((word >> 8) & 255));
}

void WRITEKIMPART(int32_t part, int32_t ID) {
  const int32_t start = BUFFERPARTS[part].BUFFERSTART;
  const int32_t end = BUFFERPARTS[part].BUFFEREND;
  SAVEFILE.write(STARTMARK);
  SAVEFILE.write(static_cast<uint8_t>(ID & 255));
  WRITEWORD(start);
  WRITEWORD(end);
  int32_t CHECKSUM = WORDBYTESUM(start) + WORDBYTESUM(end);
  if (end >= start) {
    const auto count = static_cast<size_t>(end - start + 1);
    SAVEFILE.write(BUFFER.data() + start, count);
    CHECKSUM += BYTESUM(BUFFER.data() + start, count);
  }
  SAVEFILE.write(ENDMARK);
  WRITEWORD(CHECKSUM & 0xFFFF);
  for (int i = 0; i < 4; ++i)
    SAVEFILE.write(EOT);
}

void LOADKIMTAPE() {
  HLOADED = false;
  if (LOADFILE.read() != STARTMARK) {
    EXITREASON = "Not the start of a KIM-1 tape file";
    return;
  }
  TAPEID = LOADFILE.read();
  const int32_t STARTADDRESSTAPE = READWORD();
  const int32_t ENDADDRESSTAPE = READWORD();
  int32_t CHECKSUM = WORDBYTESUM(STARTADDRESSTAPE) + WORDBYTESUM(ENDADDRESSTAPE);
  // An end below the start gives no data and an empty part at the start address. The data goes
  // over in one block; a file cut short inside it raises the file layer's error at the first
  // byte missing, as a read of that byte alone does.
  const int32_t CNT = std::max(ENDADDRESSTAPE - STARTADDRESSTAPE + 1, 0);
  uint8_t* const data = BUFFER.writable() + STARTADDRESSTAPE;
  if (LOADFILE.readBlock(data, static_cast<size_t>(CNT)) < static_cast<size_t>(CNT)) {
    LOADFILE.read();
  }
  for (int32_t i = 0; i < CNT; ++i)
    CHECKSUM += data[i];
  const int32_t BUFFERPOS = STARTADDRESSTAPE + CNT - 1;
  if (LOADFILE.read() != ENDMARK) {
    EXITREASON = "Not a KIM-1 tape file";
    return;
  }
  const int32_t CHKTAPE = READWORD();
  if ((CHECKSUM & 0xFFFF) != CHKTAPE) {
    EXITREASON = "Error in checksum";
    return;
  }
  BUFFERPARTS[1] = {STARTADDRESSTAPE, BUFFERPOS};
  BUFFERS_INUSE = 1;
  HLOADED = true;
}

// Each part file carries the next tape ID; the last file stays open for the run to close.
void SAVEKIMTAPE(const WriterArguments& arguments) {
  SAVED = true;
  int32_t ID = arguments.tapeId;
  for (int32_t part = 1; part <= BUFFERS_INUSE; ++part, ++ID) {
    if (!OPENPARTFILE(arguments, part, "Error writing KIM tape file ")) return;
    WRITEKIMPART(part, ID);
  }
}

// "*" first, then a length that fits the two addresses: the end mark where they put it and the
// checksum behind it. A tape whose end mark lies past what is seen may still be one.
Seen DETECTKIMTAPE(std::span<const uint8_t> bytes, bool whole) {
  if (bytes.empty() || bytes[0] != STARTMARK) return Likeness::No;
  const auto word = [&bytes](size_t at) { return bytes[at] + 256 * bytes[at + 1]; };
  if (bytes.size() < 6) return whole ? Likeness::No : Likeness::Possible;
  const int32_t start = word(2);
  const int32_t end = word(4);
  const size_t mark = 6 + static_cast<size_t>(end >= start ? end - start + 1 : 0);
  if (bytes.size() < mark + 3) return whole ? Likeness::No : Likeness::Possible;
  if (bytes[mark] != ENDMARK) return Likeness::No;
  int32_t CHECKSUM = WORDBYTESUM(start) + WORDBYTESUM(end);
  for (size_t at = 6; at < mark; ++at)
    CHECKSUM += bytes[at];
  return (CHECKSUM & 0xFFFF) == word(mark + 1) ? Likeness::Fits : Likeness::No;
}

}  // namespace

extern constinit const Format KIMFORMAT{.key = "kim",
                                        .caption = "KIM-1 Tape (.tap)",
                                        .inputButton = "blkimtape",
                                        .outputButton = "bsKIMtape",
                                        .helpLine = "KIM-1 tape",
                                        .extensions = {".tap"},
                                        .reader = LOADKIMTAPE,
                                        .writer = SAVEKIMTAPE,
                                        .detector = DETECTKIMTAPE,
                                        .longName = "KIM-1 tape",
                                        .contentName = "a KIM-1 tape",
                                        .onePartPerFile = true,
                                        .carriesTapeId = true};

}  // namespace zanthery
