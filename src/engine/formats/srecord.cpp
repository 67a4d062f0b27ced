// Motorola S-records with 16-bit addresses: "S", type, count, address, data and a one's
// complement checksum. Written as a header, S1 data records, an S5 count and an S9 termination.
#include "detectors.h"
#include "hextext.h"
#include "loadhexformats.h"
#include "mainconvert.h"
#include "records.h"
#include "savehexformats.h"

namespace zanthery {

namespace {

constexpr int32_t NRDATABYTESONLINE = 16;

struct TSRECREADER {
  RecordParts parts{"Too many parts in S record file", "Data past address FFFF in S record file",
                    true};
  bool MORERECORDS = true;
  bool MOREDATA = true;     // until an S5 record
  uint8_t RECORDTYPE = 0;   // of the last record until the next type is read
  int32_t TOTALLINES = 0;   // S1 records accepted
  uint8_t TOTALINLINE = 0;  // count - 3: the data bytes
  uint8_t CHECKSUM = 0;     // of the record being read
};

bool GETCHECKSUM(TSRECREADER& reader, const char* missingText, const char* wrongText) {
  uint8_t RCHECKSUM = 0;
  if (!GETHEXBYTENUMBER(RCHECKSUM)) return FAILWITH(missingText);
  const uint8_t BCHECKSUM = static_cast<uint8_t>(255 - reader.CHECKSUM);
  if (BCHECKSUM != RCHECKSUM) return FAILWITH(wrongText);
  return true;
}

// Everything up to the next S is skipped. The input may end after a matching S5 record as
// well as after S9: a file without a start address has none, and its count already proves
// that no data record is missing.
bool GETRECORDMARK(TSRECREADER& reader) {
  EXPECTEDSET = SLETTERSET;
  uint8_t mark = 0;
  if (GETBYTE(mark)) return true;
  if (reader.RECORDTYPE != '5') return FAILWITH("Record start S expected in S record file");
  reader.MORERECORDS = false;
  return true;
}

bool READDATARECORD(TSRECREADER& reader) {
  if (!reader.MOREDATA) return FAILWITH("Data records following S5 record");
  int32_t LSTARTADDR = 0;
  if (!GETSUMMEDWORD(reader.CHECKSUM, LSTARTADDR, "error reading startaddres in S1 record"))
    return false;
  if (!reader.parts.begin(LSTARTADDR)) return false;
  if (!READRECORDDATA(reader.parts, reader.TOTALINLINE, reader.CHECKSUM)) return false;
  if (!GETCHECKSUM(reader, "Error reading checksum", "Checksum error in data record")) {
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
  return GETCHECKSUM(reader, "Error reading checksum", "Checksum error in S5 record");
}

// The start address is checked and then dropped: STARTADDRESS stays the window's.
bool READTERMINATIONRECORD(TSRECREADER& reader) {
  reader.MORERECORDS = false;
  if (reader.TOTALINLINE != 0) return FAILWITH("Error line count S9 record");
  int32_t STARTADDR = 0;
  if (!GETSUMMEDWORD(reader.CHECKSUM, STARTADDR, "Error in start address S9 record")) return false;
  return GETCHECKSUM(reader, "Error reading checksum S9 record", "Checksum error in S9 record");
}

bool READRECORD(TSRECREADER& reader) {
  reader.CHECKSUM = 0;
  if (!GETRECORDMARK(reader)) return false;
  if (!reader.MORERECORDS) return true;
  EXPECTEDSET = ALPHANUMSET;
  // An input that ends here fails at the count.
  GETBYTE(reader.RECORDTYPE);
  if (!GETSUMMEDBYTE(reader.CHECKSUM, reader.TOTALINLINE, "Invalid count in srec")) return false;
  reader.TOTALINLINE -= 3;
  switch (reader.RECORDTYPE) {
    case '1':
      return READDATARECORD(reader);
    case '5':
      return READCOUNTRECORD(reader);
    case '9':
      return READTERMINATIONRECORD(reader);
    case '2':
    case '3':
      // Skipping them would drop their data and still report success.
      return FAILWITH("S2 and S3 records not supported in S record file");
    default:
      // The header and every other type: the search for the next S skips the rest.
      return true;
  }
}

void WRITEDATARECORD(int32_t RECORDADDRESS, int32_t TOTALINLINE) {
  SAVEFILE.write("S1");
  WRITEHEXBYTE(static_cast<uint8_t>(TOTALINLINE + 3));
  WRITEHEXWORD(RECORDADDRESS);
  const int32_t CHECKSUM =
      TOTALINLINE + 3 + WORDBYTESUM(RECORDADDRESS) + WRITERECORDDATA(RECORDADDRESS, TOTALINLINE);
  WRITEHEXBYTE(static_cast<uint8_t>(255 - (CHECKSUM & 255)));
  WRITECRLF();
}

// An S5 or S9 record: "S503" or "S903", the word and its checksum.
void WRITEWORDRECORD(const char* head, int32_t word) {
  SAVEFILE.write(head);
  WRITEHEXWORD(word);
  WRITEHEXBYTE(static_cast<uint8_t>(255 - (3 + WORDBYTESUM(word))));
  WRITECRLF();
}

// The count of data records: S5 while it fits 16 bits, S6 with a 24-bit count beyond, as the
// S-record convention has it, where S5 would wrap to a count that fails the file's own check.
void WRITECOUNTRECORD(int32_t TOTALLINES) {
  if (TOTALLINES <= 0xFFFF) {
    WRITEWORDRECORD("S503", TOTALLINES);
    return;
  }
  const auto high = static_cast<uint8_t>(TOTALLINES >> 16);
  SAVEFILE.write("S604");
  WRITEHEXBYTE(high);
  WRITEHEXWORD(TOTALLINES);
  WRITEHEXBYTE(static_cast<uint8_t>(255 - (4 + high + WORDBYTESUM(TOTALLINES))));
  WRITECRLF();
}

}  // namespace

void LOADMOTOROLASREC() {
  HLOADED = false;
  TSRECREADER reader;
  while (reader.MORERECORDS) {
    if (!READRECORD(reader)) return;
  }
  reader.parts.finish();
  HLOADED = true;
}

// All parts go into the one file of the chosen name; its S9 record carries STARTADDRESS.
void SAVEMOTOROLASREC() {
  if (!OPENCHOSENFILE("Error writing to S-record file " + FULLSAVEFILENAME)) return;
  SAVEFILE.write("S00600004844521B");
  WRITECRLF();
  int32_t TOTALLINES = 0;
  for (int32_t part = 1; part <= BUFFERS_INUSE; ++part) {
    CUTRECORDS(part, NRDATABYTESONLINE, [&TOTALLINES](int32_t address, int32_t count) {
      WRITEDATARECORD(address, count);
      ++TOTALLINES;
    });
  }
  WRITECOUNTRECORD(TOTALLINES);
  WRITEWORDRECORD("S903", STARTADDRESS);
  SAVED = true;
  CLOSESAVEFILE();
}

// Lines of "S", a type digit and hex digit pairs: the count of the bytes after it, an address
// as wide as the type says and the data, whose bytes sum to FF with the checksum.
Likeness DETECTMOTOROLASREC(std::span<const uint8_t> bytes, bool whole) {
  constexpr int ADDRESSBYTES[10] = {2, 2, 3, 4, 0, 2, 3, 4, 3, 2};  // S4 is reserved
  std::vector<uint8_t> record;
  const int lines = DETECTLINES(bytes, whole, 'S', [&](std::span<const uint8_t> line) {
    if (line.size() < 2 || line[0] != 'S' || line[1] < '0' || line[1] > '9') return false;
    const int addressBytes = ADDRESSBYTES[line[1] - '0'];
    if (addressBytes == 0 || !HEXPAIRBYTES(line.subspan(2), record)) return false;
    if (record.size() < addressBytes + 2u || record.size() != record[0] + 1u) return false;
    uint8_t sum = 0;
    for (const uint8_t byte : record)
      sum += byte;
    return sum == 0xFF;
  });
  return lines > 0 ? Likeness::Marked : Likeness::No;
}

}  // namespace zanthery
