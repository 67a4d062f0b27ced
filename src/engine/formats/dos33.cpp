// Apple DOS 3.3 binary files: the load address and the length of the bytes, both low byte first,
// then the bytes. One part a file, as PRG.
#include "binaryfiles.h"
#include "detectlines.h"
#include "numbertext.h"
#include "state.h"
#include "writerfiles.h"

namespace zanthery {

namespace {

constexpr size_t HEADERBYTES = 4;
constexpr size_t SECTORBYTES = 256;
constexpr const char* HEADER = "The DOS 3.3 header";

// The file holds its header and the bytes the header gives, and at most what pads them to the
// next sector of 256 bytes, as a file taken out of a disk image holds them: one shorter was cut,
// and one longer is not what its header says.
void LOADDOS33FILE() {
  HLOADED = false;
  uint8_t header[HEADERBYTES];
  if (LOADFILE.readBlock(header, HEADERBYTES) < HEADERBYTES) {
    EXITREASON = "Error reading the header of a DOS 3.3 file";
    return;
  }
  const int32_t address = header[0] + 256 * header[1];
  const int32_t length = header[2] + 256 * header[3];
  RecordParts parts("Too many parts in DOS 3.3 file", "Data past address FFFF in DOS 3.3 file",
                    false);
  if (!READHEADERBYTES(parts, HEADER, address, length)) return;
  const size_t padding =
      (SECTORBYTES - (HEADERBYTES + static_cast<size_t>(length)) % SECTORBYTES) % SECTORBYTES;
  // The first byte past the padding is where the read fails.
  uint8_t pad[SECTORBYTES];
  const size_t padded = LOADFILE.readBlock(pad, padding + 1);
  if (padded > padding) {
    EXITREASON = LENGTHNOTHELD(HEADER, length, "more than pad its last sector of 256 bytes follow");
    return;
  }
  READPADDING = static_cast<int64_t>(padded);
  parts.finish();
  HLOADED = true;
}

// A part too long for the header's length fails the writer before it opens a file.
void SAVEDOS33FILE(const WriterArguments& arguments) {
  SAVED = false;
  if (!PARTSFITLENGTH("A DOS 3.3 file")) return;
  SAVED = true;
  for (int32_t part = 1; part <= BUFFERS_INUSE; ++part) {
    if (!OPENPARTFILE(arguments, part, "Error writing DOS 3.3 file ")) return;
    const std::span<const uint8_t> bytes = PARTBYTES(part);
    const int32_t start = BUFFERPARTS[part].BUFFERSTART;
    const auto length = static_cast<int32_t>(bytes.size());
    const uint8_t header[HEADERBYTES] = {
        static_cast<uint8_t>(start), static_cast<uint8_t>(start >> 8), static_cast<uint8_t>(length),
        static_cast<uint8_t>(length >> 8)};
    SAVEFILE.write(header, HEADERBYTES);
    SAVEFILE.write(bytes.data(), bytes.size());
  }
}

// Four bytes say little: a whole file whose length fits them may be one, and is read as one only
// where it is named so.
Seen DETECTDOS33FILE(std::span<const uint8_t> bytes, bool whole) {
  if (!whole || bytes.size() < HEADERBYTES) return Likeness::No;
  const size_t length = bytes[2] + 256U * bytes[3];
  const bool fits = bytes[0] + 256U * bytes[1] + length <= 0x10000;
  return fits && bytes.size() - HEADERBYTES == length ? Likeness::Possible : Likeness::No;
}

}  // namespace

extern constinit const Format DOS33FORMAT{.key = "dos33",
                                          .caption = "Apple DOS 3.3 binary",
                                          .inputButton = "bldos33",
                                          .outputButton = "bsdos33",
                                          .helpLine = "Apple DOS 3.3 binary file",
                                          .extensions = {},
                                          .reader = LOADDOS33FILE,
                                          .writer = SAVEDOS33FILE,
                                          .detector = DETECTDOS33FILE,
                                          .longName = "DOS 3.3 binary",
                                          .onePartPerFile = true,
                                          .limitsImages = true};

}  // namespace zanthery
