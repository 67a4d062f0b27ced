// Extended Tektronix hex: "%", the number of characters after it, a type (6 data, 8 the end, 3
// symbols), the sum of the values of the record's other characters, the number of address digits,
// the address and the data. Written with eight address digits, as other tools write it.
#include "detectlines.h"
#include "hextext.h"
#include "numbertext.h"
#include "records.h"
#include "state.h"
#include "writerfiles.h"

namespace zanthery {

namespace {

constexpr int32_t NRDATABYTESONLINE = 32;
// The length, the type and the checksum; the address size digit follows them.
constexpr size_t TYPEAT = 2;
constexpr size_t CHECKSUMAT = 3;
constexpr size_t SIZEAT = 5;
constexpr size_t ADDRESSAT = 6;
constexpr int32_t WRITTENADDRESSDIGITS = 8;
constexpr const char* ENDRECORD = "extended Tektronix termination record";

// What a character counts in the checksum: a hex digit its value, in either case, as in the
// address and the data; in a symbol record every letter, digit and mark its own.
constexpr auto SYMBOLVALUES = [] {
  std::array<int8_t, 256> values{};
  values.fill(-1);
  for (int c = 0; c < 10; ++c)
    values['0' + c] = static_cast<int8_t>(c);
  for (int c = 0; c < 26; ++c) {
    values['A' + c] = static_cast<int8_t>(10 + c);
    values['a' + c] = static_cast<int8_t>(40 + c);
  }
  values['$'] = 36;
  values['%'] = 37;
  values['.'] = 38;
  values['_'] = 39;
  return values;
}();

struct TXTEKREADER {
  RecordParts parts{"Too many parts in extended Tektronix file",
                    "Data past address FFFF in extended Tektronix file", true};
  bool MORERECORDS = true;
};

// The fields of a record of type 6 or 8 as they are read: an address of `digits` digits.
struct TXTEKFIELDS {
  size_t length;  // characters after the "%"
  uint8_t type;
  int32_t sum;  // the values of the characters read so far
  uint64_t address;
};

// A symbol record is checked and passed over: the image takes no symbol.
bool READSYMBOLRECORD(std::span<const uint8_t> text, size_t length, int32_t checksum, int32_t sum) {
  for (size_t at = SIZEAT; at < length; ++at) {
    const int8_t value = at < text.size() ? SYMBOLVALUES[text[at]] : -1;
    if (value < 0)
      return FAILATCHARACTER(text, at, "Error reading extended Tektronix symbol record");
    sum += value;
  }
  if ((sum & 0xFF) != checksum) {
    return FAILATCHARACTER(text, length - 1, "Checksum error in extended Tektronix record");
  }
  LOADFILE.skip(length);
  return true;
}

// The address size digit and the address of a record of type 6 or 8, into `fields`; the place
// of the first character past them, or 0 where they fail.
size_t READADDRESS(std::span<const uint8_t> text, TXTEKFIELDS& fields) {
  const uint8_t size = SIZEAT < text.size() ? HEXDIGITVALUE(text[SIZEAT]) : 0xFF;
  if (size == 0 || size > 15) {
    FAILATCHARACTER(text, SIZEAT, "Error reading address size in extended Tektronix record");
    return 0;
  }
  fields.sum += size;
  size_t at = ADDRESSAT;
  for (const size_t end = ADDRESSAT + size; at < end; ++at) {
    // An address longer than the record fails at the record's last character.
    const uint8_t digit = at < text.size() ? HEXDIGITVALUE(text[at]) : 0xFF;
    if (digit > 15 || at >= fields.length) {
      FAILATCHARACTER(text, std::min(at, fields.length - 1),
                      "Error reading address in extended Tektronix record");
      return 0;
    }
    fields.sum += digit;
    fields.address = fields.address * 16 + digit;
  }
  return at;
}

// The data of a record of type 6 behind its address, checked whole before a byte is stored.
bool READDATARECORD(TXTEKREADER& reader, std::span<const uint8_t> text, TXTEKFIELDS& fields,
                    size_t dataAt, int32_t checksum) {
  const size_t count = (fields.length - dataAt) / 2;
  uint8_t data[128] = {};
  int32_t unused = 0;
  const size_t digits = DECODEPAIRSAT(text, dataAt, count, data, unused);
  if (digits < 2 * count) {
    return FAILATCHARACTER(text, dataAt + digits,
                           "Error reading data in extended Tektronix record");
  }
  if (((fields.sum + NIBBLESUM(data, count)) & 0xFF) != checksum) {
    return FAILATCHARACTER(text, fields.length - 1, "Checksum error in extended Tektronix record");
  }
  if (count == 0) {
    LOADFILE.skip(fields.length);
    return true;
  }
  // Outside a window, no record begins past FFFF; a window drops what lies there.
  if (fields.address > 0xFFFF && !READWINDOW.active) {
    LOADFILE.skip(dataAt);
    return FAILATBOUND(TREADBOUND::PASTFFFF, "Data past address FFFF in extended Tektronix file");
  }
  if (!reader.parts.begin(static_cast<int64_t>(fields.address))) {
    LOADFILE.skip(dataAt);
    return false;
  }
  if (!reader.parts.storeAll(data, static_cast<int32_t>(count))) {
    for (size_t i = 0; i < count; ++i) {
      if (!reader.parts.store(data[i])) {
        LOADFILE.skip(dataAt + 2 * i + 2);
        return false;
      }
    }
  }
  LOADFILE.skip(fields.length);
  return true;
}

// The termination record: the address a program starts at, and the end of what is read.
bool READENDRECORD(TXTEKREADER& reader, std::span<const uint8_t> text, const TXTEKFIELDS& fields,
                   size_t end, int32_t checksum) {
  if (end != fields.length) {
    return FAILATCHARACTER(text, end, "Data in extended Tektronix termination record");
  }
  if ((fields.sum & 0xFF) != checksum) {
    return FAILATCHARACTER(text, end - 1, "Checksum error in extended Tektronix record");
  }
  LOADFILE.skip(end);
  if (fields.address > 0xFFFF && READWINDOW.active) {
    READDROPPED.exec = static_cast<int64_t>(fields.address);
  } else if (fields.address > 0xFFFF) {
    return FAILATBOUND(TREADBOUND::PASTFFFF,
                       "Start address " + INTTOHEX(static_cast<int32_t>(fields.address), 8) +
                           " is past FFFF in extended Tektronix termination record");
  } else {
    EXECADDRESS = {true, static_cast<int32_t>(fields.address), ENDRECORD};
  }
  reader.MORERECORDS = false;
  NOTEUNREAD(ENDRECORD);
  return true;
}

// The record after its "%", taken whole from the characters its length gives.
bool READXTEKRECORD(TXTEKREADER& reader) {
  std::span<const uint8_t> text = NEXTCHARACTERS(CHECKSUMAT + 2);
  uint8_t head[1] = {};
  int32_t unused = 0;
  const size_t lengthDigits = DECODEPAIRSAT(text, 0, 1, head, unused);
  if (lengthDigits < 2) {
    return FAILATCHARACTER(text, lengthDigits, "Error reading length in extended Tektronix record");
  }
  TXTEKFIELDS fields{.length = head[0], .type = 0, .sum = NIBBLESUM(head, 1), .address = 0};
  if (fields.length < SIZEAT) {
    return FAILATCHARACTER(text, 1, "Error in length of extended Tektronix record");
  }
  text = NEXTCHARACTERS(fields.length);
  fields.type = TYPEAT < text.size() ? HEXDIGITVALUE(text[TYPEAT]) : 0xFF;
  if (fields.type != 3 && fields.type != 6 && fields.type != 8) {
    return FAILATCHARACTER(text, TYPEAT, "Unknown record type in extended Tektronix file");
  }
  fields.sum += fields.type;
  uint8_t checksum = 0;
  if (const size_t digits = DECODEPAIRSAT(text, CHECKSUMAT, 1, &checksum, unused); digits < 2) {
    return FAILATCHARACTER(text, CHECKSUMAT + digits,
                           "Error reading checksum in extended Tektronix record");
  }
  if (fields.type == 3) return READSYMBOLRECORD(text, fields.length, checksum, fields.sum);
  if (fields.length <= ADDRESSAT) {
    return FAILATCHARACTER(text, 1, "Error in length of extended Tektronix record");
  }
  const size_t dataAt = READADDRESS(text, fields);
  if (dataAt == 0) return false;
  if (fields.type == 8) return READENDRECORD(reader, text, fields, dataAt, checksum);
  if ((fields.length - dataAt) % 2 != 0) {
    return FAILATCHARACTER(text, 1, "Error in length of extended Tektronix record");
  }
  return READDATARECORD(reader, text, fields, dataAt, checksum);
}

// A record of eight address digits and its line end, built in the output buffer.
void WRITEXTEKRECORD(uint8_t type, int32_t address, std::span<const uint8_t> data, bool crlf) {
  const size_t count = data.size();
  const auto length = static_cast<uint8_t>(ADDRESSAT + WRITTENADDRESSDIGITS + 2 * count);
  const uint8_t addressBytes[4] = {0, 0, static_cast<uint8_t>(address >> 8),
                                   static_cast<uint8_t>(address)};
  const int32_t sum = NIBBLESUM(&length, 1) + type + WRITTENADDRESSDIGITS +
                      NIBBLESUM(addressBytes, 4) + NIBBLESUM(data.data(), count);
  uint8_t* at = SAVEFILE.room(1 + static_cast<size_t>(length) + 2);
  *at++ = '%';
  at = PUTHEXBYTE(at, length);
  *at++ = HEXDIGIT(type);
  at = PUTHEXBYTE(at, static_cast<uint8_t>(sum));
  *at++ = HEXDIGIT(WRITTENADDRESSDIGITS);
  at = PUTHEXBYTES(at, addressBytes, 4);
  at = PUTHEXBYTES(at, data.data(), count);
  SAVEFILE.filledTo(PUTLINEEND(at, crlf));
}

void LOADEXTENDEDTEKTRONIX() {
  HLOADED = false;
  TXTEKREADER reader;
  if (!READMARKEDRECORDS(PERCENTSET, "Record start % expected in extended Tektronix file",
                         reader.MORERECORDS, [&reader] { return READXTEKRECORD(reader); })) {
    return;
  }
  reader.parts.finish();
  HLOADED = true;
}

// All parts go into the one file of the chosen name; a termination record ends it only where
// the run asks for an execution address, as other tools write it.
void SAVEEXTENDEDTEKTRONIX(const WriterArguments& arguments) {
  if (!OPENCHOSENFILE(arguments,
                      "Error writing to extended Tektronix file " + CHOSENNAME(arguments)))
    return;
  const TLINESHAPE shape = LINESHAPE(arguments, NRDATABYTESONLINE);
  CUTPARTS(shape.perLine, [&shape](int32_t address, int32_t count) {
    WRITEXTEKRECORD(6, address, IMAGEBYTES(address, count), shape.crlf);
  });
  if (arguments.execAddress) WRITEXTEKRECORD(8, *arguments.execAddress, {}, shape.crlf);
  SAVED = true;
  CLOSESAVEFILE();
}

// Lines of "%", its length and type and checksum in hex digits, then hex digits or, in a symbol
// record, its letters, digits and marks: as many characters after the "%" as the length says, an
// address as long as its size digit says and whole data bytes, summing to the checksum. A
// termination record ends what is checked.
Seen DETECTEXTENDEDTEKTRONIX(std::span<const uint8_t> bytes, bool whole) {
  bool ended = false;
  return DETECTRECORDS(bytes, whole, '%', [&ended](std::span<const uint8_t> line) {
    if (line.size() < 1 + SIZEAT || line[0] != '%') return RecordCheck::NotARecord;
    const std::span<const uint8_t> record = line.subspan(1);
    const auto digit = [&record](size_t at) { return static_cast<int>(HEXDIGITVALUE(record[at])); };
    if ((digit(0) | digit(1) | digit(TYPEAT) | digit(CHECKSUMAT) | digit(CHECKSUMAT + 1)) > 15) {
      return RecordCheck::NotARecord;
    }
    const int type = digit(TYPEAT);
    int32_t sum = 0;
    for (size_t at = 0; at < record.size(); ++at) {
      const int value = type == 3 && at >= SIZEAT ? SYMBOLVALUES[record[at]] : digit(at);
      if (value < 0 || value > (type == 3 ? 65 : 15)) return RecordCheck::NotARecord;
      if (at != CHECKSUMAT && at != CHECKSUMAT + 1) sum += value;
    }
    if (ended) return RecordCheck::Holds;
    if (type != 3 && type != 6 && type != 8) return RecordCheck::FailsType;
    ended = type == 8;
    if (static_cast<size_t>(digit(0) * 16 + digit(1)) != record.size()) {
      return RecordCheck::FailsLength;
    }
    if (type != 3) {
      const int size = record.size() > SIZEAT ? digit(SIZEAT) : 0;
      const int data = static_cast<int>(record.size() - ADDRESSAT) - size;
      if (size == 0 || data < 0 || data % 2 != 0 || (type == 8 && data != 0)) {
        return RecordCheck::FailsLength;
      }
    }
    return (sum & 0xFF) == digit(CHECKSUMAT) * 16 + digit(CHECKSUMAT + 1)
               ? RecordCheck::Holds
               : RecordCheck::FailsChecksum;
  });
}

}  // namespace

extern constinit const Format XTEKFORMAT{.key = "xtek",
                                         .caption = "Extended Tektronix (.xtek)",
                                         .inputButton = "blxtek",
                                         .outputButton = "bsxtek",
                                         .helpLine = "extended Tektronix hex records",
                                         .extensions = {".xtek"},
                                         .reader = LOADEXTENDEDTEKTRONIX,
                                         .writer = SAVEEXTENDEDTEKTRONIX,
                                         .detector = DETECTEXTENDEDTEKTRONIX,
                                         .longName = "extended Tektronix hex",
                                         .contentName = "extended Tektronix records",
                                         .maxLineBytes = 120,
                                         .holdsExecAddress = true};

}  // namespace zanthery
