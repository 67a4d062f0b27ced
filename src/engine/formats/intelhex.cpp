// Intel HEX: records of ":", count, 16-bit address, type, data and a two's complement checksum,
// ended by the end-of-file record. Addresses stay within 16 bits.
#include <algorithm>

#include "detectlines.h"
#include "hextext.h"
#include "numbertext.h"
#include "records.h"
#include "state.h"
#include "writerfiles.h"

namespace zanthery {

namespace {

constexpr int32_t NRDATABYTESONLINE = 32;

constexpr TRECORDLAYOUT INTELHEX{.addressBytes = 2,
                                 .typeByte = true,
                                 .countsAll = false,
                                 .checksumRule = TCHECKSUMRULE::TWOSCOMPLEMENT};

struct TRECORD {
  uint8_t TOTALINLINE = 0;
  int32_t LSTARTADDR = 0;
  uint8_t RECORDTYPE = 0;
  uint8_t CHECKSUM = 0;  // of everything read so far
};

// What the records read so far say of the data records to come: the parts they fill, and the
// base their addresses are offsets from, which a segment (02) or an upper linear address (04)
// record sets.
struct TREADER {
  RecordParts parts{"Too many parts in Intel hex file", "Data past address FFFF in Intel hex file",
                    true};
  int64_t BASE = 0;
  int32_t SEGMENT = 0;  // of the last segment record, for the failure of data it puts past FFFF
};

// Everything up to the next colon is skipped.
bool READRECORDMARK() {
  EXPECTEDSET = COLONSET;
  RECORDSTART = -1;
  uint8_t mark = 0;
  if (!GETBYTE(mark)) return FAILWITH("Record start : expected in Intel hex file");
  MARKRECORDSTART();
  return true;
}

// A data record that the buffer holds whole, its digits side by side, that holds together and
// fits the image: read at once, as one character at a time reads it. False, with nothing taken,
// for anything else, which that reading then takes.
bool READWHOLEDATARECORD(TREADER& reader) {
  RecordParts& parts = reader.parts;
  const std::span<const uint8_t> text = LOADFILE.buffered();
  uint8_t record[4 + 255 + 1];  // count, address, type, data, checksum
  const int32_t headSum = text.size() < 10 ? -1 : DECODEHEXPAIRS(text.data(), 4, record);
  if (headSum < 0 || record[3] != 0x00) return false;
  const int32_t count = record[0];
  const size_t length = 2 * (4 + static_cast<size_t>(count) + 1);
  const int64_t address = reader.BASE + record[1] * 256 + record[2];
  const int32_t restSum =
      text.size() < length
          ? -1
          : DECODEHEXPAIRS(text.data() + 8, static_cast<size_t>(count) + 1, record + 4);
  const uint8_t checksum = record[4 + count];
  if (restSum < 0 || !CHECKSUMHOLDS(INTELHEX, headSum + restSum - checksum, checksum) ||
      !parts.accepts(address, count)) {
    return false;
  }
  parts.begin(address);
  parts.storeAll(record + 4, count);
  LOADFILE.skip(length);
  return true;
}

// Inside a record everything but hex digits is skipped.
bool READRECORDHEAD(TRECORD& record) {
  EXPECTEDSET = HEXDIGITSET;
  return GETSUMMEDBYTE(record.CHECKSUM, record.TOTALINLINE, "Invalid count field in Intel hex") &&
         GETSUMMEDWORD(record.CHECKSUM, record.LSTARTADDR,
                       "Error reading startaddress in datarecord") &&
         GETSUMMEDBYTE(record.CHECKSUM, record.RECORDTYPE, "Error reading record type");
}

// The checksum that closes a record whose bytes have all been summed.
bool READRECORDCHECKSUM(const TRECORD& record) {
  return READCHECKSUM(INTELHEX, record.CHECKSUM, "Error reading checksum data records",
                      "Checksum error in data reords");
}

// Where a segment record puts data past FFFF, the failure names the address, outside a window,
// which drops it.
bool READDATARECORD(TRECORD& record, TREADER& reader) {
  const int64_t address = reader.BASE + record.LSTARTADDR;
  if (!READWINDOW.active && reader.BASE > 0 && address + record.TOTALINLINE > 0x10000) {
    return FAILATBOUND(TREADBOUND::PASTFFFF,
                       "Segment " + INTTOHEX(reader.SEGMENT, 4) + " puts data at " +
                           INTTOHEX(static_cast<int32_t>(std::max<int64_t>(address, 0x10000)), 5) +
                           ", past FFFF in Intel hex file");
  }
  return reader.parts.begin(address) &&
         READRECORDDATA(reader.parts, record.TOTALINLINE, record.CHECKSUM) &&
         READRECORDCHECKSUM(record);
}

// The data of a record that carries an address, as one number high byte first, and its
// checksum.
bool READRECORDNUMBER(TRECORD& record, uint64_t& value) {
  value = 0;
  for (int32_t INLINECNT = 1; INLINECNT <= record.TOTALINLINE; ++INLINECNT) {
    uint8_t byte = 0;
    if (!GETSUMMEDBYTE(record.CHECKSUM, byte, "Error in reading databytes")) return false;
    value = value << 8 | byte;
  }
  return READRECORDCHECKSUM(record);
}

// Segment (02) and upper linear address (04) records set the base of the data addresses that
// follow: the segment times 16, as the peers read it, or the upper 16 bits of 32. Tools put one
// with the value 0000 at the head of a 16-bit file, where it changes nothing. A segment may keep
// the data within the image (0F00 puts it at F000 on); a linear base of 10000 or more cannot,
// and fails outside a window, which drops the data.
bool READEXTENSIONRECORD(TRECORD& record, TREADER& reader) {
  uint64_t value = 0;
  if (!READRECORDNUMBER(record, value)) return false;
  if (record.TOTALINLINE != 2 || record.LSTARTADDR != 0) return FAILWITH("Invalid record type");
  if (record.RECORDTYPE == 0x02) {
    reader.SEGMENT = static_cast<int32_t>(value);
    reader.BASE = static_cast<int64_t>(value) * 16;
    return true;
  }
  reader.BASE = static_cast<int64_t>(value) << 16;
  if (value == 0 || READWINDOW.active) return true;
  return FAILATBOUND(TREADBOUND::PASTFFFF, "Extended linear address " +
                                               INTTOHEX(static_cast<int32_t>(value << 16), 8) +
                                               " is past FFFF in Intel hex file");
}

// The address a program starts at: within the image, or no address of it; a window drops one
// past FFFF.
bool SETEXECADDRESS(uint64_t address, const char* source) {
  if (address > 0xFFFF && READWINDOW.active) {
    READDROPPED.exec = static_cast<int64_t>(address);
    return true;
  }
  if (address > 0xFFFF) {
    return FAILATBOUND(TREADBOUND::PASTFFFF, "Start address " +
                                                 INTTOHEX(static_cast<int32_t>(address), 8) +
                                                 " is past FFFF in Intel hex file");
  }
  EXECADDRESS = {true, static_cast<int32_t>(address), source};
  return true;
}

// Start segment (03) and start linear (05) address records: CS and IP, or the 32-bit EIP.
bool READSTARTRECORD(TRECORD& record) {
  uint64_t value = 0;
  if (!READRECORDNUMBER(record, value)) return false;
  if (record.TOTALINLINE != 4 || record.LSTARTADDR != 0) {
    return FAILWITH("Invalid start address record in Intel hex file");
  }
  if (record.RECORDTYPE == 0x05) return SETEXECADDRESS(value, "type 05 record");
  return SETEXECADDRESS((value >> 16) * 16 + (value & 0xFFFF), "type 03 record");
}

// The end-of-file record may lack its checksum where the input ends. Its address field, 0000 as
// a rule, is where the program starts in the files of tools that write no start record.
bool READENDRECORD(const TRECORD& record) {
  if (record.TOTALINLINE != 0) return FAILWITH("Invalid end of file record linecount");
  int32_t RCHECKSUM = 0;
  if (GETCHECKSUM(INTELHEX, RCHECKSUM) && !CHECKSUMHOLDS(INTELHEX, record.CHECKSUM, RCHECKSUM)) {
    return FAILWITH("Invalid end of file record");
  }
  return record.LSTARTADDR == 0 || SETEXECADDRESS(record.LSTARTADDR, "end-of-file record");
}

// One record; MORERECORDS turns false at the end-of-file record.
bool READRECORD(TREADER& reader, bool& MORERECORDS) {
  if (!READRECORDMARK()) return false;
  if (READWHOLEDATARECORD(reader)) return true;
  TRECORD record;
  if (!READRECORDHEAD(record)) return false;
  switch (record.RECORDTYPE) {
    case 0x00:
      return READDATARECORD(record, reader);
    case 0x01:
      MORERECORDS = false;
      if (!READENDRECORD(record)) return false;
      NOTEUNREAD("end-of-file record");
      return true;
    case 0x02:
    case 0x04:
      return READEXTENSIONRECORD(record, reader);
    case 0x03:
    case 0x05:
      return READSTARTRECORD(record);
    default:
      return FAILWITH("Invalid record type");
  }
}

// A start linear address record (05) of EIP 0000HHHH. srec_cat, objcopy and Python's intelhex
// all read it back as the start address, as they do a start segment address record (03) of
// CS 0000; this one carries the address itself as one linear value, as the image holds it,
// where 03 would split it into a segment and an offset for 8086 loaders.
void WRITESTARTRECORD(int32_t address, const TLINESHAPE& shape) {
  const uint8_t EIP[4] = {0, 0, static_cast<uint8_t>(address >> 8), static_cast<uint8_t>(address)};
  WRITERECORD<INTELHEX>({.mark = ":", .address = 0, .data = EIP, .type = 0x05}, shape.crlf);
}

void LOADINTELHEXFILE() {
  HLOADED = false;
  TREADER reader;
  for (bool MORERECORDS = true; MORERECORDS;) {
    if (!READRECORD(reader, MORERECORDS)) return;
  }
  reader.parts.finish();
  HLOADED = true;
}

// All parts go into the one file of the chosen name, in the order of the part table; a start
// address asked for goes in one record before the end.
void SAVEINTELHEXFILE(const WriterArguments& arguments) {
  if (!OPENCHOSENFILE(arguments, "Error writing to Intel hex file " + CHOSENNAME(arguments)))
    return;
  const TLINESHAPE shape = LINESHAPE(arguments, NRDATABYTESONLINE);
  // A loader of 32-bit addresses is told the upper 16 of them first: 0000.
  if (arguments.form.addressWidth == 32) {
    constexpr uint8_t UPPER[] = {0x00, 0x00};
    WRITERECORD<INTELHEX>({.mark = ":", .address = 0, .data = UPPER, .type = 0x04}, shape.crlf);
  }
  CUTPARTS(shape.perLine, [&shape](int32_t address, int32_t count) {
    WRITERECORD<INTELHEX>(
        {.mark = ":", .address = address, .data = IMAGEBYTES(address, count), .type = 0x00},
        shape.crlf);
  });
  if (arguments.execAddress) WRITESTARTRECORD(*arguments.execAddress, shape);
  WRITERECORD<INTELHEX>({.mark = ":", .address = 0, .type = 0x01}, shape.crlf);
  SAVED = true;
  CLOSESAVEFILE();
}

// Lines of ":" and hex digit pairs: the count, the address, a type the reader knows and the
// data, whose bytes sum to 0 with the checksum. The reader stops at the end-of-file record: what
// fails after it is not read.
Seen DETECTINTELHEXFILE(std::span<const uint8_t> bytes, bool whole) {
  std::vector<uint8_t> record;
  bool ended = false;
  return DETECTRECORDS(bytes, whole, ':', [&record, &ended](std::span<const uint8_t> line) {
    if (line[0] != ':') return RecordCheck::NotARecord;
    const RecordCheck shape = RECORDDIGITS(line.subspan(1), record);
    if (ended && shape != RecordCheck::NotARecord) return RecordCheck::Holds;
    if (shape != RecordCheck::Holds) return shape;
    // The reader knows the type before it reads the data.
    if (record.size() >= 4 && record[3] > 5) return RecordCheck::FailsType;
    const RecordCheck check = RECORDCHECK(INTELHEX, record);
    ended = check == RecordCheck::Holds && record[3] == 0x01;
    return check;
  });
}

}  // namespace

// The names tools give Intel HEX files: sdcc's .ihx, and .i86.
constexpr std::string_view INTELHEXNAMES[] = {".ihx", ".i86"};

extern constinit const Format INTELHEXFORMAT{.key = "ihex",
                                             .caption = "Intel HEX (.ihex)",
                                             .inputButton = "blintelhex",
                                             .outputButton = "bsintelhex",
                                             .helpLine = "Intel HEX records",
                                             .extensions = {".ihex"},
                                             .alsoNamed = INTELHEXNAMES,
                                             .reader = LOADINTELHEXFILE,
                                             .writer = SAVEINTELHEXFILE,
                                             .detector = DETECTINTELHEXFILE,
                                             .longName = "Intel HEX",
                                             .contentName = "Intel HEX records",
                                             .maxLineBytes = 255,
                                             .holdsExecAddress = true};

}  // namespace zanthery
