// Intel HEX: records of ":", count, 16-bit address, type, data and a two's complement checksum,
// ended by the end-of-file record. Addresses stay within 16 bits.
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

// Everything up to the next colon is skipped.
bool READRECORDMARK() {
  EXPECTEDSET = COLONSET;
  uint8_t mark = 0;
  return GETBYTE(mark) || FAILWITH("Record start : expected in Intel hex file");
}

// A data record that the buffer holds whole, its digits side by side, that holds together and
// fits the image: read at once, as one character at a time reads it. False, with nothing taken,
// for anything else, which that reading then takes.
bool READWHOLEDATARECORD(RecordParts& parts) {
  const std::span<const uint8_t> text = LOADFILE.buffered();
  uint8_t record[4 + 255 + 1];  // count, address, type, data, checksum
  const int32_t headSum = text.size() < 10 ? -1 : DECODEHEXPAIRS(text.data(), 4, record);
  if (headSum < 0 || record[3] != 0x00) return false;
  const int32_t count = record[0];
  const size_t length = 2 * (4 + static_cast<size_t>(count) + 1);
  const int32_t address = record[1] * 256 + record[2];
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

bool READDATARECORD(TRECORD& record, RecordParts& parts) {
  return parts.begin(record.LSTARTADDR) &&
         READRECORDDATA(parts, record.TOTALINLINE, record.CHECKSUM) && READRECORDCHECKSUM(record);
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

// Segment (02) and upper linear address (04) records. Tools put one with the value 0000 at the
// head of a 16-bit file, where it changes nothing; any other value would place the data outside
// the 16-bit image.
bool READEXTENSIONRECORD(TRECORD& record) {
  uint64_t value = 0;
  if (!READRECORDNUMBER(record, value)) return false;
  if (record.TOTALINLINE != 2 || record.LSTARTADDR != 0) return FAILWITH("Invalid record type");
  if (value == 0) return true;
  if (record.RECORDTYPE == 0x02) return FAILWITH("Invalid record type");
  return FAILWITH("Extended linear address " + INTTOHEX(static_cast<int32_t>(value << 16), 8) +
                  " is past FFFF in Intel hex file");
}

// The address a program starts at: within the image, or no address of it.
bool SETEXECADDRESS(uint64_t address, const char* source) {
  if (address > 0xFFFF) {
    return FAILWITH("Start address " + INTTOHEX(static_cast<int32_t>(address), 8) +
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
bool READRECORD(RecordParts& parts, bool& MORERECORDS) {
  if (!READRECORDMARK()) return false;
  if (READWHOLEDATARECORD(parts)) return true;
  TRECORD record;
  if (!READRECORDHEAD(record)) return false;
  switch (record.RECORDTYPE) {
    case 0x00:
      return READDATARECORD(record, parts);
    case 0x01:
      MORERECORDS = false;
      if (!READENDRECORD(record)) return false;
      NOTEUNREAD("end-of-file record");
      return true;
    case 0x02:
    case 0x04:
      return READEXTENSIONRECORD(record);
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
  RecordParts parts("Too many parts in Intel hex file", "Data past address FFFF in Intel hex file",
                    true);
  for (bool MORERECORDS = true; MORERECORDS;) {
    if (!READRECORD(parts, MORERECORDS)) return;
  }
  parts.finish();
  HLOADED = true;
}

// All parts go into the one file of the chosen name, in the order of the part table; a start
// address asked for goes in one record before the end.
void SAVEINTELHEXFILE(const WriterArguments& arguments) {
  if (!OPENCHOSENFILE(arguments, "Error writing to Intel hex file " + CHOSENNAME(arguments)))
    return;
  const TLINESHAPE shape = LINESHAPE(arguments, NRDATABYTESONLINE);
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
// data, whose bytes sum to 0 with the checksum.
Likeness DETECTINTELHEXFILE(std::span<const uint8_t> bytes, bool whole) {
  std::vector<uint8_t> record;
  const int lines = DETECTLINES(bytes, whole, ':', [&record](std::span<const uint8_t> line) {
    if (line[0] != ':' || !HEXPAIRBYTES(line.subspan(1), record)) return false;
    return RECORDHOLDS(INTELHEX, record) && record[3] <= 5;
  });
  return lines > 0 ? Likeness::Marked : Likeness::No;
}

}  // namespace

extern constinit const Format INTELHEXFORMAT{.key = "ihex",
                                             .caption = "Intel HEX (.ihex)",
                                             .inputButton = "blintelhex",
                                             .outputButton = "bsintelhex",
                                             .helpLine = "Intel HEX records",
                                             .extensions = {".ihex"},
                                             .reader = LOADINTELHEXFILE,
                                             .writer = SAVEINTELHEXFILE,
                                             .detector = DETECTINTELHEXFILE,
                                             .longName = "Intel HEX",
                                             .contentName = "Intel HEX records",
                                             .maxLineBytes = 255,
                                             .holdsExecAddress = true};

}  // namespace zanthery
