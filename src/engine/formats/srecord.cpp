// Motorola S-records with 16-bit addresses: "S", type, count, address, data and a one's
// complement checksum. Written as a header, S1 data records, an S5 count and an S9 termination.
#include "detectlines.h"
#include "hextext.h"
#include "numbertext.h"
#include "records.h"
#include "state.h"
#include "writerfiles.h"

namespace zanthery {

namespace {

constexpr int32_t NRDATABYTESONLINE = 16;

// The layouts of the three widths of address: S0, S1, S5 and S9 records have two bytes, S2, S6
// and S8 three, S3 and S7 four.
constexpr TRECORDLAYOUT SRECORD16{.addressBytes = 2,
                                  .typeByte = false,
                                  .countsAll = true,
                                  .checksumRule = TCHECKSUMRULE::ONESCOMPLEMENT};
constexpr TRECORDLAYOUT SRECORD24{.addressBytes = 3,
                                  .typeByte = false,
                                  .countsAll = true,
                                  .checksumRule = TCHECKSUMRULE::ONESCOMPLEMENT};
constexpr TRECORDLAYOUT SRECORD32{.addressBytes = 4,
                                  .typeByte = false,
                                  .countsAll = true,
                                  .checksumRule = TCHECKSUMRULE::ONESCOMPLEMENT};

const TRECORDLAYOUT& SRECORDLAYOUT(uint8_t RECORDTYPE) {
  switch (RECORDTYPE) {
    case '2':
    case '6':
    case '8':
      return SRECORD24;
    case '3':
    case '7':
      return SRECORD32;
    default:
      return SRECORD16;
  }
}

struct TSRECREADER {
  RecordParts parts{"Too many parts in S record file", "Data past address FFFF in S record file",
                    true};
  bool MORERECORDS = true;
  bool MOREDATA = true;                      // until an S5 record
  uint8_t RECORDTYPE = 0;                    // of the last record until the next type is read
  int32_t TOTALLINES = 0;                    // data records accepted
  uint8_t TOTALINLINE = 0;                   // count - the address bytes - 1: the data bytes
  uint8_t CHECKSUM = 0;                      // of the record being read
  const TRECORDLAYOUT* LAYOUT = &SRECORD16;  // of the record being read
};

// The failure texts of the data and termination records name their type, as in "S1 record".
std::string TYPENAMED(const char* before, uint8_t RECORDTYPE, const char* after) {
  return before + std::string(1, static_cast<char>(RECORDTYPE)) + after;
}

// The checksum that closes the record being read.
bool READRECORDCHECKSUM(const TSRECREADER& reader, std::string_view missingText,
                        std::string_view wrongText) {
  return READCHECKSUM(*reader.LAYOUT, reader.CHECKSUM, missingText, wrongText);
}

// The address field of the current record, added to its sum; false where it can't be read.
// The 16-bit field of most records is one word.
bool GETADDRESS(TSRECREADER& reader, int64_t& address) {
  int32_t word = 0;
  if (reader.LAYOUT->addressBytes == 2) {
    if (!GETHEXWORD(word)) return false;
    reader.CHECKSUM += static_cast<uint8_t>(WORDBYTESUM(word));
    address = word;
    return true;
  }
  address = 0;
  for (int32_t i = reader.LAYOUT->addressBytes; i > 0; --i) {
    uint8_t byte = 0;
    if (!GETHEXBYTENUMBER(byte)) return false;
    reader.CHECKSUM += byte;
    address = address * 256 + byte;
  }
  return true;
}

// Everything up to the next S is skipped. The input may end after a matching S5 record as
// well as after S9: a file without a start address has none, and its count already proves
// that no data record is missing.
bool GETRECORDMARK(TSRECREADER& reader) {
  EXPECTEDSET = SLETTERSET;
  RECORDSTART = -1;
  uint8_t mark = 0;
  if (GETBYTE(mark)) {
    MARKRECORDSTART();
    return true;
  }
  if (reader.RECORDTYPE != '5') return FAILWITH("Record start S expected in S record file");
  reader.MORERECORDS = false;
  return true;
}

// S1, S2 and S3 records alike: their wider addresses are read, and hold, while they lie within
// the 16-bit image.
bool READDATARECORD(TSRECREADER& reader) {
  if (!reader.MOREDATA) return FAILWITH("Data records following S5 record");
  int64_t LSTARTADDR = 0;
  if (!GETADDRESS(reader, LSTARTADDR)) {
    return FAILWITH(TYPENAMED("error reading startaddres in S", reader.RECORDTYPE, " record"));
  }
  if (LSTARTADDR > 0xFFFF && !READWINDOW.active) {
    return FAILATBOUND(TREADBOUND::PASTFFFF, "Data past address FFFF in S record file");
  }
  if (!reader.parts.begin(LSTARTADDR)) return false;
  if (!READRECORDDATA(reader.parts, reader.TOTALINLINE, reader.CHECKSUM)) return false;
  if (!READRECORDCHECKSUM(reader, "Error reading checksum", "Checksum error in data record")) {
    return false;
  }
  ++reader.TOTALLINES;
  return true;
}

bool READCOUNTRECORD(TSRECREADER& reader) {
  if (reader.TOTALINLINE != 0) return FAILWITH("Error line count S5 record");
  reader.MOREDATA = false;
  int32_t READLINES = 0;
  if (!GETSUMMEDWORD(reader.CHECKSUM, READLINES, "Error in nr of lines S5 record")) return false;
  if (READLINES != reader.TOTALLINES) return FAILWITH("Error in number of records in S record");
  return READRECORDCHECKSUM(reader, "Error reading checksum", "Checksum error in S5 record");
}

// S9, S8 or S7: the address a program starts at, which the image carries. STARTADDRESS stays
// the window's.
bool READTERMINATIONRECORD(TSRECREADER& reader) {
  reader.MORERECORDS = false;
  const uint8_t type = reader.RECORDTYPE;
  if (reader.TOTALINLINE != 0) return FAILWITH(TYPENAMED("Error line count S", type, " record"));
  int64_t STARTADDR = 0;
  if (!GETADDRESS(reader, STARTADDR)) {
    return FAILWITH(TYPENAMED("Error in start address S", type, " record"));
  }
  if (!READRECORDCHECKSUM(reader, TYPENAMED("Error reading checksum S", type, " record"),
                          TYPENAMED("Checksum error in S", type, " record"))) {
    return false;
  }
  const std::string source = TYPENAMED("S", type, " record");
  if (STARTADDR > 0xFFFF && READWINDOW.active) {
    READDROPPED.exec = STARTADDR;
  } else if (STARTADDR > 0xFFFF) {
    return FAILATBOUND(TREADBOUND::PASTFFFF, "Start address " +
                                                 INTTOHEX(static_cast<int32_t>(STARTADDR), 8) +
                                                 TYPENAMED(" is past FFFF in S", type, " record"));
  } else {
    EXECADDRESS = {true, static_cast<int32_t>(STARTADDR), source};
  }
  NOTEUNREAD(source.c_str());
  return true;
}

// An S1, S2 or S3 record that the buffer holds whole, its type and digits side by side, that
// holds together and fits the image: read at once, as one character at a time reads it. False,
// with nothing taken, for anything else, which that reading then takes.
bool READWHOLEDATARECORD(TSRECREADER& reader) {
  const std::span<const uint8_t> text = LOADFILE.buffered();
  if (!reader.MOREDATA || text.size() < 3 || text[0] < '1' || text[0] > '3') return false;
  const uint8_t type = text[0];
  const TRECORDLAYOUT& layout = SRECORDLAYOUT(type);
  uint8_t record[256];  // count, address, data, checksum
  if (DECODEHEXPAIRS(text.data() + 1, 1, record) < 0 || record[0] < COUNTEDBEYONDDATA(layout)) {
    return false;
  }
  const size_t count = record[0];
  const size_t length = 1 + 2 * (count + 1);
  const int32_t sum =
      text.size() < length ? -1 : DECODEHEXPAIRS(text.data() + 3, count, record + 1);
  if (sum < 0 ||
      !CHECKSUMHOLDS(layout, static_cast<int32_t>(count) + sum - record[count], record[count])) {
    return false;
  }
  int64_t address = 0;
  for (int32_t i = 1; i <= layout.addressBytes; ++i)
    address = address * 256 + record[i];
  const int32_t data = static_cast<int32_t>(count) - COUNTEDBEYONDDATA(layout);
  if (address > 0xFFFF || !reader.parts.accepts(address, data)) return false;
  reader.parts.begin(address);
  reader.parts.storeAll(record + 1 + layout.addressBytes, data);
  reader.RECORDTYPE = type;
  reader.LAYOUT = &layout;
  reader.TOTALINLINE = static_cast<uint8_t>(data);
  ++reader.TOTALLINES;
  LOADFILE.skip(length);
  return true;
}

bool READRECORD(TSRECREADER& reader) {
  reader.CHECKSUM = 0;
  if (!GETRECORDMARK(reader)) return false;
  if (!reader.MORERECORDS || READWHOLEDATARECORD(reader)) return true;
  EXPECTEDSET = ALPHANUMSET;
  // An input that ends here fails at the count.
  GETBYTE(reader.RECORDTYPE);
  if (!GETSUMMEDBYTE(reader.CHECKSUM, reader.TOTALINLINE, "Invalid count in srec")) return false;
  reader.LAYOUT = &SRECORDLAYOUT(reader.RECORDTYPE);
  reader.TOTALINLINE -= static_cast<uint8_t>(COUNTEDBEYONDDATA(*reader.LAYOUT));
  switch (reader.RECORDTYPE) {
    case '1':
    case '2':
    case '3':
      return READDATARECORD(reader);
    case '5':
      return READCOUNTRECORD(reader);
    case '7':
    case '8':
    case '9':
      return READTERMINATIONRECORD(reader);
    default:
      // The header and every other type: the search for the next S skips the rest.
      return true;
  }
}

// The count of data records: S5 while it fits 16 bits, S6 with a 24-bit count beyond, as the
// S-record convention has it, where S5 would wrap to a count that fails the file's own check.
void WRITECOUNTRECORD(int32_t TOTALLINES, const TLINESHAPE& shape) {
  if (TOTALLINES <= 0xFFFF) {
    WRITERECORD<SRECORD16>({.mark = "S5", .address = TOTALLINES}, shape.crlf);
  } else {
    WRITERECORD<SRECORD24>({.mark = "S6", .address = TOTALLINES}, shape.crlf);
  }
}

void LOADMOTOROLASREC() {
  HLOADED = false;
  TSRECREADER reader;
  while (reader.MORERECORDS) {
    if (!READRECORD(reader)) return;
  }
  reader.parts.finish();
  HLOADED = true;
}

// The data records of every part, of the address width that LAYOUT has; how many they are.
template <TRECORDLAYOUT LAYOUT>
int32_t WRITEDATARECORDS(std::string_view mark, const TLINESHAPE& shape) {
  return CUTPARTS(shape.perLine, [&shape, mark](int32_t address, int32_t count) {
    WRITERECORD<LAYOUT>({.mark = mark, .address = address, .data = IMAGEBYTES(address, count)},
                        shape.crlf);
  });
}

// All parts go into the one file of the chosen name; its S9 record carries the execution
// address the run asks for, else the image's own, else STARTADDRESS; 0000 where it is dropped.
// A loader that demands wider addresses gets S2 and S8 or S3 and S7 records, one that takes no
// header or count goes without them, and the header's text may be the run's.
void SAVEMOTOROLASREC(const WriterArguments& arguments) {
  if (!OPENCHOSENFILE(arguments, "Error writing to S-record file " + CHOSENNAME(arguments))) return;
  const TLINESHAPE shape = LINESHAPE(arguments, NRDATABYTESONLINE);
  const RecordForm& form = arguments.form;
  if (!form.noHeader) {
    constexpr std::string_view HEADER = "HDR";
    const std::string_view text = form.header ? std::string_view(*form.header) : HEADER;
    WRITERECORD<SRECORD16>({.mark = "S0",
                            .address = 0,
                            .data = {reinterpret_cast<const uint8_t*>(text.data()), text.size()}},
                           shape.crlf);
  }
  const int32_t TOTALLINES = form.addressWidth == 32   ? WRITEDATARECORDS<SRECORD32>("S3", shape)
                             : form.addressWidth == 24 ? WRITEDATARECORDS<SRECORD24>("S2", shape)
                                                       : WRITEDATARECORDS<SRECORD16>("S1", shape);
  if (!form.noCount) WRITECOUNTRECORD(TOTALLINES, shape);
  const int32_t start = arguments.execAddress   ? *arguments.execAddress
                        : arguments.execDropped ? 0
                                                : arguments.execHeld.value_or(STARTADDRESS);
  if (form.addressWidth == 32) {
    WRITERECORD<SRECORD32>({.mark = "S7", .address = start}, shape.crlf);
  } else if (form.addressWidth == 24) {
    WRITERECORD<SRECORD24>({.mark = "S8", .address = start}, shape.crlf);
  } else {
    WRITERECORD<SRECORD16>({.mark = "S9", .address = start}, shape.crlf);
  }
  SAVED = true;
  CLOSESAVEFILE();
}

// Lines of "S", a type digit and hex digit pairs: the count of the bytes after it, an address
// as wide as the type says and the data, whose bytes sum to FF with the checksum.
// The reader stops at the termination record: what fails after it is not read. An S5 record
// counts the data records before it.
Seen DETECTMOTOROLASREC(std::span<const uint8_t> bytes, bool whole) {
  std::vector<uint8_t> record;
  bool ended = false;
  int32_t data = 0;
  return DETECTRECORDS(bytes, whole, 'S', [&](std::span<const uint8_t> line) {
    // S4 is reserved.
    if (line.size() < 2 || line[0] != 'S' || line[1] < '0' || line[1] > '9' || line[1] == '4') {
      return RecordCheck::NotARecord;
    }
    const RecordCheck shape = RECORDDIGITS(line.subspan(2), record);
    if (ended && shape != RecordCheck::NotARecord) return RecordCheck::Holds;
    if (shape != RecordCheck::Holds) return shape;
    const RecordCheck check = RECORDCHECK(SRECORDLAYOUT(line[1]), record);
    if (check != RecordCheck::Holds) return check;
    ended = line[1] >= '7';
    if (line[1] >= '1' && line[1] <= '3') ++data;
    if (line[1] == '5' && (record.size() != 4 || record[1] * 256 + record[2] != data)) {
      return RecordCheck::FailsCount;
    }
    return check;
  });
}

}  // namespace

// The names tools give S-record files: by the widest address (S19, S28, S37), by the maker.
constexpr std::string_view SRECORDNAMES[] = {".s19", ".s28", ".s37", ".mot", ".s"};

extern constinit const Format SRECFORMAT{.key = "srec",
                                         .caption = "Motorola Srec (.srec)",
                                         .inputButton = "blmotosrec",
                                         .outputButton = "bsmotosrec",
                                         .helpLine = "Motorola S-records",
                                         .extensions = {".srec"},
                                         .alsoNamed = SRECORDNAMES,
                                         .reader = LOADMOTOROLASREC,
                                         .writer = SAVEMOTOROLASREC,
                                         .detector = DETECTMOTOROLASREC,
                                         .longName = "Motorola S-records",
                                         .contentName = "Motorola S-records",
                                         .maxLineBytes = 252,
                                         .holdsExecAddress = true};

}  // namespace zanthery
