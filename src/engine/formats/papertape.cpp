// MOS papertape: ";" records of a count, an address, the data and a 16-bit additive checksum,
// ended by a record of count 00 that holds the number of data records. TIM papertape: the same
// data records without that final record.
#include "hextext.h"
#include "loadhexformats.h"
#include "mainconvert.h"
#include "records.h"
#include "savehexformats.h"

namespace zanthery {

namespace {

constexpr int32_t NRDATABYTESONLINE = 24;

// The rest of a final record, after its count 00. A record that ends before a full record
// count ends the tape without further tests.
bool READFINALRECORD(int32_t TOTALLINES) {
  int32_t READLINES = 0;
  if (!GETHEXWORD(READLINES)) return true;
  if (READLINES != TOTALLINES) return FAILWITH("Error in number of records in papertape");
  int32_t RCHECKSUM = 0;
  if (!GETHEXWORD(RCHECKSUM)) return FAILWITH("Error reading checksum eof record");
  // Tapes carry the checksum in two forms: the sum of the count's two bytes, as the KIM-1
  // monitor checks it, and the record count repeated. They differ from 256 records on.
  if (RCHECKSUM != WORDBYTESUM(READLINES) && RCHECKSUM != READLINES) {
    return FAILWITH("Error in checksum eof record");
  }
  return true;
}

// The rest of a data record of TOTALINLINE bytes, after its count.
bool READDATARECORD(RecordParts& parts, uint8_t TOTALINLINE) {
  int32_t LSTARTADDR = 0;
  if (!GETHEXWORD(LSTARTADDR)) return FAILWITH("error reading in MOS startaddress ");
  if (!parts.begin(LSTARTADDR)) return false;
  int32_t CHECKSUM = TOTALINLINE + WORDBYTESUM(LSTARTADDR);
  if (!READRECORDDATA(parts, TOTALINLINE, CHECKSUM)) return false;
  int32_t RCHECKSUM = 0;
  if (!GETHEXWORD(RCHECKSUM)) return FAILWITH("Error reading checksum data records");
  if ((CHECKSUM & 0xFFFF) != RCHECKSUM) return FAILWITH("Checksum error in data reords");
  return true;
}

// The records up to the end of the tape; false with EXITREASON set at the first one that fails.
bool READRECORDS(RecordParts& parts, bool TIMTAPE) {
  int32_t TOTALLINES = 0;
  for (;;) {
    uint8_t DATABYTE = 0;
    EXPECTEDSET = SEMICOLONSET;
    // A TIM tape may also end where the input ends between two records.
    if (!GETBYTE(DATABYTE)) return TIMTAPE || FAILWITH("Record start ; expected in papertape");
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

void WRITEDATARECORD(int32_t RECORDADDRESS, int32_t TOTALINLINE) {
  SAVEFILE.write(';');
  WRITEHEXBYTE(static_cast<uint8_t>(TOTALINLINE));
  WRITEHEXWORD(RECORDADDRESS);
  const int32_t CHECKSUM =
      TOTALINLINE + WORDBYTESUM(RECORDADDRESS) + WRITERECORDDATA(RECORDADDRESS, TOTALINLINE);
  WRITEHEXWORD(CHECKSUM & 0xFFFF);
  WRITECRLF();
}

// A TIM tape ends with an empty line instead of the final record.
void SAVEPAPERTAPE(bool TIMTAPE) {
  if (!OPENCHOSENFILE(std::string(TIMTAPE ? "Error writing to TIM papertape file "
                                          : "Error writing to MOS papertape file ") +
                      FULLSAVEFILENAME)) {
    return;
  }
  int32_t TOTALLINES = 0;
  for (int32_t part = 1; part <= BUFFERS_INUSE; ++part) {
    CUTRECORDS(part, NRDATABYTESONLINE, [&TOTALLINES](int32_t address, int32_t count) {
      WRITEDATARECORD(address, count);
      ++TOTALLINES;
    });
  }
  if (!TIMTAPE) {
    SAVEFILE.write(";00");
    WRITEHEXWORD(TOTALLINES);
    WRITEHEXWORD(WORDBYTESUM(TOTALLINES));
  }
  WRITECRLF();
  CLOSESAVEFILE();
  SAVED = true;
}

}  // namespace

void LOADMOSPAPERTAPE() {
  LOADPAPERTAPE(false);
}
void LOADTIMPAPERTAPE() {
  LOADPAPERTAPE(true);
}
void SAVEMOSPAPERTAPE() {
  SAVEPAPERTAPE(false);
}
void SAVETIMPAPERTAPE() {
  SAVEPAPERTAPE(true);
}

}  // namespace zanthery
