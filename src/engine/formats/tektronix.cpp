// Tektronix hex: "/", a 16-bit address, the count of the data bytes, the sum of the six digits
// before it, the data and the sum of its digits. A record of count 00 ends the file and names the
// address a program starts at; a file may end without one.
#include "detectlines.h"
#include "hextext.h"
#include "numbertext.h"
#include "records.h"
#include "state.h"
#include "writerfiles.h"

namespace zanthery {

namespace {

constexpr int32_t NRDATABYTESONLINE = 32;
// The address, the count and their checksum: the characters before the data.
constexpr size_t HEADERCHARACTERS = 8;
constexpr const char* ENDRECORD = "termination record";

struct TTEKREADER {
  RecordParts parts{"Too many parts in Tektronix file", "Data past address FFFF in Tektronix file",
                    true};
  bool MORERECORDS = true;
};

// The checksums are the low byte of a sum of digit values.
bool DIGITSUMHOLDS(const uint8_t* bytes, size_t count, uint8_t checksum) {
  return (NIBBLESUM(bytes, count) & 0xFF) == checksum;
}

// The termination record: the address a program starts at, and the end of what is read.
void READENDRECORD(TTEKREADER& reader, int32_t address) {
  LOADFILE.skip(HEADERCHARACTERS);
  EXECADDRESS = {true, address, ENDRECORD};
  reader.MORERECORDS = false;
  NOTEUNREAD(ENDRECORD);
}

// The data and its checksum behind a header of `count` bytes at `address`, checked whole before
// a byte is stored.
bool READDATA(TTEKREADER& reader, int32_t address, int32_t count) {
  const size_t length = HEADERCHARACTERS + 2 * static_cast<size_t>(count) + 2;
  const std::span<const uint8_t> text = NEXTCHARACTERS(length);
  uint8_t data[256] = {};  // the data and its checksum
  int32_t unused = 0;
  const size_t digits =
      DECODEPAIRSAT(text, HEADERCHARACTERS, static_cast<size_t>(count) + 1, data, unused);
  if (digits < length - HEADERCHARACTERS) {
    return FAILATCHARACTER(text, HEADERCHARACTERS + digits,
                           digits < 2 * static_cast<size_t>(count)
                               ? "Error reading data in Tektronix record"
                               : "Error reading data checksum in Tektronix record");
  }
  if (!DIGITSUMHOLDS(data, static_cast<size_t>(count), data[count])) {
    return FAILATCHARACTER(text, length - 1, "Data checksum error in Tektronix record");
  }
  if (!reader.parts.begin(address)) {
    LOADFILE.skip(4);
    return false;
  }
  if (!reader.parts.storeAll(data, count)) {
    // Kept to a window, or past FFFF: byte by byte, the read failing at the byte that fails.
    for (int32_t i = 0; i < count; ++i) {
      if (!reader.parts.store(data[i])) {
        LOADFILE.skip(HEADERCHARACTERS + 2 * static_cast<size_t>(i) + 2);
        return false;
      }
    }
  }
  LOADFILE.skip(length);
  return true;
}

// The record after its "/", taken whole from the characters it needs.
bool READTEKRECORD(TTEKREADER& reader) {
  const std::span<const uint8_t> text = NEXTCHARACTERS(HEADERCHARACTERS);
  uint8_t header[4] = {};  // the address, the count and their checksum
  int32_t unused = 0;
  const size_t digits = DECODEPAIRSAT(text, 0, 4, header, unused);
  if (digits < HEADERCHARACTERS) {
    return FAILATCHARACTER(text, digits,
                           digits < 4   ? "Error reading address in Tektronix record"
                           : digits < 6 ? "Error reading count in Tektronix record"
                                        : "Error reading checksum in Tektronix record");
  }
  if (!DIGITSUMHOLDS(header, 3, header[3])) {
    return FAILATCHARACTER(text, HEADERCHARACTERS - 1, "Checksum error in Tektronix record");
  }
  const int32_t address = header[0] * 256 + header[1];
  if (header[2] == 0) {
    READENDRECORD(reader, address);
    return true;
  }
  return READDATA(reader, address, header[2]);
}

// A record and its line end, built in the output buffer.
void WRITETEKRECORD(int32_t address, std::span<const uint8_t> data, bool crlf) {
  const size_t count = data.size();
  uint8_t* at = SAVEFILE.room(1 + HEADERCHARACTERS + 2 * count + 2 + 2);
  *at++ = '/';
  const uint8_t header[3] = {static_cast<uint8_t>(address >> 8), static_cast<uint8_t>(address),
                             static_cast<uint8_t>(count)};
  at = PUTHEXBYTES(at, header, 3);
  at = PUTHEXBYTE(at, static_cast<uint8_t>(NIBBLESUM(header, 3)));
  if (count > 0) {
    at = PUTHEXBYTES(at, data.data(), count);
    at = PUTHEXBYTE(at, static_cast<uint8_t>(NIBBLESUM(data.data(), count)));
  }
  SAVEFILE.filledTo(PUTLINEEND(at, crlf));
}

void LOADTEKTRONIX() {
  HLOADED = false;
  TTEKREADER reader;
  if (!READMARKEDRECORDS(SLASHSET, "Record start / expected in Tektronix file", reader.MORERECORDS,
                         [&reader] { return READTEKRECORD(reader); })) {
    return;
  }
  reader.parts.finish();
  HLOADED = true;
}

// All parts go into the one file of the chosen name; a termination record ends it only where
// the run asks for an execution address, as other tools write it.
void SAVETEKTRONIX(const WriterArguments& arguments) {
  if (!OPENCHOSENFILE(arguments, "Error writing to Tektronix file " + CHOSENNAME(arguments)))
    return;
  const TLINESHAPE shape = LINESHAPE(arguments, NRDATABYTESONLINE);
  CUTPARTS(shape.perLine, [&shape](int32_t address, int32_t count) {
    WRITETEKRECORD(address, IMAGEBYTES(address, count), shape.crlf);
  });
  if (arguments.execAddress) WRITETEKRECORD(*arguments.execAddress, {}, shape.crlf);
  SAVED = true;
  CLOSESAVEFILE();
}

// Lines of "/" and hex digits: a header whose digits sum to its checksum, and as many data digits
// as its count says, with their checksum; a count of 00 has none and ends what is checked.
Seen DETECTTEKTRONIX(std::span<const uint8_t> bytes, bool whole) {
  std::vector<uint8_t> record;
  bool ended = false;
  return DETECTRECORDS(bytes, whole, '/', [&](std::span<const uint8_t> line) {
    if (line.empty() || line[0] != '/') return RecordCheck::NotARecord;
    const RecordCheck shape = RECORDDIGITS(line.subspan(1), record);
    if (ended && shape != RecordCheck::NotARecord) return RecordCheck::Holds;
    if (shape != RecordCheck::Holds) return shape;
    if (record.size() < 4) return RecordCheck::FailsLength;
    if (!DIGITSUMHOLDS(record.data(), 3, record[3])) return RecordCheck::FailsChecksum;
    const size_t count = record[2];
    ended = count == 0;
    if (record.size() != (count == 0 ? 4 : 4 + count + 1)) return RecordCheck::FailsCount;
    return count == 0 || DIGITSUMHOLDS(record.data() + 4, count, record[4 + count])
               ? RecordCheck::Holds
               : RecordCheck::FailsChecksum;
  });
}

}  // namespace

extern constinit const Format TEKFORMAT{.key = "tek",
                                        .caption = "Tektronix hex (.tek)",
                                        .inputButton = "bltek",
                                        .outputButton = "bstek",
                                        .helpLine = "Tektronix hex records",
                                        .extensions = {".tek"},
                                        .reader = LOADTEKTRONIX,
                                        .writer = SAVETEKTRONIX,
                                        .detector = DETECTTEKTRONIX,
                                        .longName = "Tektronix hex",
                                        .contentName = "Tektronix hex records",
                                        .maxLineBytes = 255,
                                        .holdsExecAddress = true};

}  // namespace zanthery
