// MOS papertape: ";" records of a count, an address, the data and a 16-bit additive checksum,
// ended by a record of count 00 that holds the number of data records. TIM papertape: the same
// data records without that final record.
#include "detectlines.h"
#include "hextext.h"
#include "numbertext.h"
#include "records.h"
#include "state.h"
#include "writerfiles.h"

namespace zanthery {

namespace {

constexpr int32_t NRDATABYTESONLINE = 24;

// The final record is laid out as a data record of count 00 whose address is the number of
// data records.
constexpr TRECORDLAYOUT PAPERTAPE{
    .addressBytes = 2, .typeByte = false, .countsAll = false, .checksumRule = TCHECKSUMRULE::SUM16};

// Tapes carry the final record's checksum in two forms: the sum of the count's two bytes, as a
// data record's checksum is made and as the KIM-1 monitor checks it, and the record count
// repeated. They differ from 256 records on.
bool FINALCHECKSUMHOLDS(int32_t records, int32_t checksum) {
  return CHECKSUMHOLDS(PAPERTAPE, WORDBYTESUM(records), checksum) || checksum == records;
}

// The rest of a final record, after its count 00. A record that ends before a full record
// count ends the tape without further tests.
bool READFINALRECORD(int32_t TOTALLINES) {
  int32_t READLINES = 0;
  if (!GETHEXWORD(READLINES)) return true;
  if (READLINES != TOTALLINES) return FAILWITH("Error in number of records in papertape");
  int32_t RCHECKSUM = 0;
  if (!GETCHECKSUM(PAPERTAPE, RCHECKSUM)) return FAILWITH("Error reading checksum eof record");
  return FINALCHECKSUMHOLDS(READLINES, RCHECKSUM) || FAILWITH("Error in checksum eof record");
}

// The rest of a data record of TOTALINLINE bytes, after its count.
bool READDATARECORD(RecordParts& parts, uint8_t TOTALINLINE) {
  int32_t LSTARTADDR = 0;
  if (!GETHEXWORD(LSTARTADDR)) return FAILWITH("error reading in MOS startaddress ");
  if (!parts.begin(LSTARTADDR)) return false;
  int32_t CHECKSUM = TOTALINLINE + WORDBYTESUM(LSTARTADDR);
  return READRECORDDATA(parts, TOTALINLINE, CHECKSUM) &&
         READCHECKSUM(PAPERTAPE, CHECKSUM, "Error reading checksum data records",
                      "Checksum error in data reords");
}

// A data record that the buffer holds whole, its digits side by side, that holds together and
// fits the image: read at once, as one character at a time reads it. False, with nothing taken,
// for anything else, which that reading then takes.
bool READWHOLEDATARECORD(RecordParts& parts) {
  const std::span<const uint8_t> text = LOADFILE.buffered();
  uint8_t record[3 + 255 + 2];  // count, address, data, checksum
  if (text.size() < 2 || DECODEHEXPAIRS(text.data(), 1, record) < 0 || record[0] == 0) {
    return false;
  }
  const int32_t count = record[0];
  const size_t pairs = 3 + static_cast<size_t>(count) + 2;
  const int32_t sum =
      text.size() < 2 * pairs ? -1 : DECODEHEXPAIRS(text.data() + 2, pairs - 3, record + 1);
  const uint8_t* const checksum = record + 3 + count;
  if (sum < 0 || DECODEHEXPAIRS(text.data() + 2 * (pairs - 2), 2, record + 3 + count) < 0) {
    return false;
  }
  const int32_t address = record[1] * 256 + record[2];
  if (!CHECKSUMHOLDS(PAPERTAPE, count + sum, checksum[0] * 256 + checksum[1]) ||
      !parts.accepts(address, count)) {
    return false;
  }
  parts.begin(address);
  parts.storeAll(record + 3, count);
  LOADFILE.skip(2 * pairs);
  return true;
}

// The records up to the end of the tape; false with EXITREASON set at the first one that fails.
bool READRECORDS(RecordParts& parts, bool TIMTAPE) {
  int32_t TOTALLINES = 0;
  for (;;) {
    uint8_t DATABYTE = 0;
    EXPECTEDSET = SEMICOLONSET;
    RECORDSTART = -1;
    // A TIM tape may also end where the input ends between two records.
    if (!GETBYTE(DATABYTE)) return TIMTAPE || FAILWITH("Record start ; expected in papertape");
    MARKRECORDSTART();
    if (READWHOLEDATARECORD(parts)) {
      ++TOTALLINES;
      continue;
    }
    EXPECTEDSET = PAPERTAPESET;
    uint8_t TOTALINLINE = 0;
    if (!GETHEXBYTENUMBER(TOTALINLINE)) return FAILWITH("Not a MOS papertape?");
    if (TOTALINLINE == 0) return READFINALRECORD(TOTALLINES);
    if (!READDATARECORD(parts, TOTALINLINE)) return false;
    ++TOTALLINES;
  }
}

void LOADPAPERTAPE(bool TIMTAPE) {
  HLOADED = false;
  RecordParts parts("Too many parts in papertape", "Data past address FFFF in papertape", true);
  if (!READRECORDS(parts, TIMTAPE)) return;
  parts.finish();
  HLOADED = true;
}

// A TIM tape ends with an empty line instead of the final record. A MOS tape's final record
// holds the record count in 16 bits: a tape of more records could not be read back, and is
// refused before any file is opened.
void SAVEPAPERTAPE(bool TIMTAPE, const WriterArguments& arguments) {
  const TLINESHAPE shape = LINESHAPE(arguments, NRDATABYTESONLINE);
  if (!TIMTAPE) {
    if (const int32_t records = CUTPARTS(shape.perLine, [](int32_t, int32_t) {});
        records > 0xFFFF) {
      SAVED = false;
      EXITREASON =
          "Too many records for a MOS papertape: " + std::to_string(records) + ", at most 65535";
      return;
    }
  }
  if (!OPENCHOSENFILE(arguments, std::string(TIMTAPE ? "Error writing to TIM papertape file "
                                                     : "Error writing to MOS papertape file ") +
                                     CHOSENNAME(arguments))) {
    return;
  }
  const int32_t TOTALLINES = CUTPARTS(shape.perLine, [&shape](int32_t address, int32_t count) {
    WRITERECORD<PAPERTAPE>({.mark = ";", .address = address, .data = IMAGEBYTES(address, count)},
                           shape.crlf);
  });
  if (TIMTAPE) {
    WRITECRLF(shape.crlf);
  } else {
    WRITERECORD<PAPERTAPE>({.mark = ";", .address = TOTALLINES}, shape.crlf);
  }
  CLOSESAVEFILE();
  SAVED = true;
}

// A ";" record as the detectors see it: a data record, or a final record of count 00 with the
// record count and its checksum, or cut short after its count as the readers allow; with what
// fails of its checks.
struct TapeLine {
  enum Kind { NotARecord, Data, Final } kind = NotARecord;
  RecordCheck check = RecordCheck::NotARecord;
  int32_t records = 0;  // the count a final record holds
};

TapeLine DETECTTAPELINE(std::span<const uint8_t> line, std::vector<uint8_t>& record) {
  if (line[0] != ';') return {};
  const std::span<const uint8_t> digits = line.subspan(1);
  const RecordCheck shape = RECORDDIGITS(digits, record);
  if (shape == RecordCheck::NotARecord) return {};
  if (digits.size() < 2 || HEXDIGITVALUE(digits[0]) != 0 || HEXDIGITVALUE(digits[1]) != 0) {
    return {TapeLine::Data, shape == RecordCheck::Holds ? RECORDCHECK(PAPERTAPE, record) : shape};
  }
  // The reader takes the count and the checksum, and nothing after them.
  if (digits.size() < 10) return {TapeLine::Final, RecordCheck::Holds};
  HEXPAIRBYTES(digits.first(10), record);
  const int32_t records = record[1] * 256 + record[2];
  return {TapeLine::Final,
          FINALCHECKSUMHOLDS(records, record[3] * 256 + record[4]) ? RecordCheck::Holds
                                                                   : RecordCheck::FailsChecksum,
          records};
}

struct TapeSeen {
  Seen records;        // every line seen is a record, and there is one
  bool final = false;  // a final record among them, or at the end of a whole input
};

// Nothing after a final record is read, so nothing there is looked at; a final record seen
// counts the data records before it. In a whole input that is longer than the lines looked at,
// the final record is sought among its last lines.
TapeSeen DETECTTAPE(std::span<const uint8_t> bytes, bool whole) {
  TapeSeen seen;
  std::vector<uint8_t> record;
  int32_t data = 0;
  seen.records = DETECTRECORDS(bytes, whole, ';', [&](std::span<const uint8_t> line) {
    if (seen.final) return RecordCheck::Holds;
    const TapeLine tape = DETECTTAPELINE(line, record);
    if (tape.kind == TapeLine::Data) ++data;
    seen.final = tape.kind == TapeLine::Final;
    if (seen.final && tape.check == RecordCheck::Holds && tape.records != data) {
      return RecordCheck::FailsCount;
    }
    return tape.check;
  });
  if (seen.records.likeness == Likeness::Marked && !seen.final && whole &&
      bytes.size() > DETECTLOOKAHEAD) {
    const std::span<const uint8_t> tail = bytes.last(std::min<size_t>(bytes.size(), 64));
    for (size_t at = tail.size(); at-- > 0;) {
      if (tail[at] != ';') continue;
      size_t end = at;
      while (end < tail.size() && tail[end] != '\n' && !isDetectBlank(tail[end]))
        ++end;
      const TapeLine last = DETECTTAPELINE(tail.subspan(at, end - at), record);
      seen.final = last.kind == TapeLine::Final && last.check == RecordCheck::Holds;
      break;
    }
  }
  return seen;
}

// A MOS tape ends with its final record; where the end of the input is not seen, the records
// may still end with one.
Seen DETECTMOSPAPERTAPE(std::span<const uint8_t> bytes, bool whole) {
  const TapeSeen seen = DETECTTAPE(bytes, whole);
  if (seen.records.likeness == Likeness::No) return Likeness::No;
  if (seen.final) return seen.records;
  return whole ? Likeness::No : Likeness::Possible;
}

// The TIM reader takes the records with or without a final record.
Seen DETECTTIMPAPERTAPE(std::span<const uint8_t> bytes, bool whole) {
  return DETECTTAPE(bytes, whole).records;
}

void LOADMOSPAPERTAPE() {
  LOADPAPERTAPE(false);
}
void LOADTIMPAPERTAPE() {
  LOADPAPERTAPE(true);
}
void SAVEMOSPAPERTAPE(const WriterArguments& arguments) {
  SAVEPAPERTAPE(false, arguments);
}
void SAVETIMPAPERTAPE(const WriterArguments& arguments) {
  SAVEPAPERTAPE(true, arguments);
}

}  // namespace

extern constinit const Format MOSFORMAT{.key = "mos",
                                        .caption = "MOS papertape (.pap, .ptp)",
                                        .inputButton = "blmospaper",
                                        .outputButton = "bsmospaper",
                                        .helpLine = "MOS papertape",
                                        .extensions = {".pap", ".ptp"},
                                        .reader = LOADMOSPAPERTAPE,
                                        .writer = SAVEMOSPAPERTAPE,
                                        .detector = DETECTMOSPAPERTAPE,
                                        .longName = "MOS papertape",
                                        .contentName = "MOS papertape records",
                                        .maxLineBytes = 255};

extern constinit const Format TIMFORMAT{.key = "tim",
                                        .caption = "TIM papertape (.tim)",
                                        .inputButton = "blTIMpaper",
                                        .outputButton = "bsTIMpaper",
                                        .helpLine = "TIM papertape",
                                        .extensions = {".tim"},
                                        .reader = LOADTIMPAPERTAPE,
                                        .writer = SAVETIMPAPERTAPE,
                                        .detector = DETECTTIMPAPERTAPE,
                                        .longName = "TIM papertape",
                                        .contentName = "TIM papertape records",
                                        .maxLineBytes = 255};

}  // namespace zanthery
