// Apple 1 hex: lines of an address, a colon and up to 16 bytes, as the Apple 1 monitor takes
// them typed in. One file holds one part.
#include <algorithm>
#include <cstring>

#include "detectlines.h"
#include "hextext.h"
#include "numbertext.h"
#include "records.h"
#include "state.h"
#include "writerfiles.h"

namespace zanthery {

namespace {

constexpr int32_t MAXONLINE = 16;
// The longest line as the writer puts it: 255 bytes behind their blanks, the blank and CR LF
// that end a full line, and the next line's address and colon.
constexpr size_t MAXLINE = 3 * 255 + 3 + 5;
constexpr const char* INVALIDDATATEXT = "Error reading Apple 1 hex file , invalid data";

// The bytes of a line up to its LF, `stored` of them; a single digit before the LF is dropped. A
// line opens its part only with its first byte: an address-only line, as the monitor takes one
// to set the next address and as the writer puts one after a full last line, has no effect.
bool READAPPLE1BYTES(RecordParts& parts, int32_t LSTARTADDR, int32_t& stored) {
  bool opened = false;
  uint8_t DATABYTE = 0;
  stored = GETSPACEDHEXBYTENUMBERS(DATABYTE, [&](uint8_t byte) {
    if (!opened && !parts.begin(LSTARTADDR)) return false;
    opened = true;
    return parts.store(byte);
  });
  if (stored < 0) return false;
  // A byte 0A stored last does not pass for the LF where the input ends inside the line: the
  // read that failed started from 0.
  return DATABYTE == '\n' || FAILWITH(INVALIDDATATEXT);
}

// The four digits of a line's address, read one at a time as GETHEXWORD reads them, unless the
// line begins with the colon of a continuation; false where neither is there.
bool READAPPLE1ADDRESS(int32_t& LSTARTADDR, bool& continuation) {
  uint8_t digits[4] = {};
  if (!GETBYTE(digits[0])) return false;
  continuation = digits[0] == ':';
  if (continuation) return true;
  if (!isDigitCharacter(digits[0])) return false;
  for (size_t i = 1; i < 4; ++i) {
    if (!GETHEXBYTE(digits[i])) return false;
  }
  LSTARTADDR = PACKHEX(digits[0], digits[1]) * 256 + PACKHEX(digits[2], digits[3]);
  return true;
}

// A run line, the address and "R" as the monitor takes it to start a program, says where the
// image starts.
bool READAPPLE1RUNLINE(int32_t LSTARTADDR) {
  uint8_t DATABYTE = 0;
  if (!GETBYTE(DATABYTE) || DATABYTE != '\n') {
    return FAILWITH("Error reading Apple 1 hex file run line");
  }
  EXECADDRESS = {true, LSTARTADDR, "run line"};
  return true;
}

// A line of data as the writer puts it, that the buffer holds whole: the address, the colon, a
// blank before each byte's two digits, and the LF, after blanks and CRs as a full line has them.
// Read at once, as one character at a time reads it, where it fits the image; false, with
// nothing taken, for anything else, which that reading then takes.
bool READWHOLEAPPLE1LINE(RecordParts& parts, int32_t& LSTARTADDR, bool& data, int32_t& next) {
  const std::span<const uint8_t> text = LOADFILE.buffered();
  // A line of sixteen bytes, as the writer puts it, ends 48 to 50 characters past its colon,
  // after blanks or a CR: looked for there first.
  const uint8_t* end = nullptr;
  if (text.size() >= 56 && text[4] == ':') {
    for (size_t at = 53; at < 56 && !end; ++at) {
      if (text[at] == '\n') end = text.data() + at;
      if (text[at] != ' ' && text[at] != '\r') break;
    }
  }
  const bool sixteen = end != nullptr;
  if (!end) end = static_cast<const uint8_t*>(std::memchr(text.data(), '\n', text.size()));
  uint8_t address[2];
  if (!end || end - text.data() < 5 || text[4] != ':' ||
      DECODEHEXPAIRS(text.data(), 2, address) < 0) {
    return false;
  }
  // As many blanks and pairs as the line has room for: the pairs are put side by side and
  // decoded together, and the blanks tested all at once.
  const uint8_t* at = text.data() + 5;
  const auto count = static_cast<size_t>(std::min<ptrdiff_t>((end - at) / 3, 255));
  uint8_t bytes[255];
  bool bad = false;
  int32_t unsummed = 0;
  if (sixteen &&
      DECODESEPARATEDPAIRS16<true>(at, bytes, unsummed, [](uint8_t c) { return c == ' '; })) {
    at += 3 * count;
  } else {
    uint8_t digits[2 * 255];
    uint8_t blanks = 0;
    for (size_t i = 0; i < count; ++i, at += 3) {
      blanks |= static_cast<uint8_t>(at[0] ^ ' ');
      std::memcpy(digits + 2 * i, at + 1, 2);
    }
    bad = blanks != 0 || DECODEHEXPAIRS(digits, count, bytes) < 0;
  }
  while (at != end && (*at == ' ' || *at == '\r'))
    ++at;
  const int32_t lineAddress = address[0] * 256 + address[1];
  const auto stored = static_cast<int32_t>(count);
  if (at != end || bad || (stored > 0 && !parts.accepts(lineAddress, stored))) return false;
  if (stored > 0) {
    parts.begin(lineAddress);
    parts.storeAll(bytes, stored);
  }
  LSTARTADDR = lineAddress;
  data = true;
  next = lineAddress + stored;
  LOADFILE.skip(static_cast<size_t>(end + 1 - text.data()));
  return true;
}

// Every line's address is honoured, as the monitor does: one that is not where the last line
// ended begins a new part. Only the character after the address may be the run line's "R":
// elsewhere an R is skipped as before. A line that begins with its colon, as the monitor takes
// ": 20 EF FF", goes on at `next`, the address after the last byte a line gave (or the address
// of an address-only line), which no line has given before the first address.
bool READAPPLE1LINE(RecordParts& parts, int32_t& LSTARTADDR, bool& data, int32_t& next) {
  MARKRECORDSTART(0);
  if (READWHOLEAPPLE1LINE(parts, LSTARTADDR, data, next)) return true;
  bool continuation = false;
  if (!READAPPLE1ADDRESS(LSTARTADDR, continuation)) {
    return FAILWITH("Error reading Apple 1 hex file start adress");
  }
  uint8_t DATABYTE = ':';
  if (continuation) {
    if (next < 0) return FAILWITH("Error reading Apple 1 hex file, a colon before any address");
    LSTARTADDR = next;
  } else {
    EXPECTEDSET = APPLE1AFTERADDRESSSET;
    const bool read = GETBYTE(DATABYTE);
    EXPECTEDSET = APPLE1SET;
    if (!read) return FAILWITH("Error reading Apple 1 hex file colon");
  }
  data = DATABYTE == ':';
  if (DATABYTE == 'R') return READAPPLE1RUNLINE(LSTARTADDR);
  if (!data) return FAILWITH("Error reading Apple 1 hex file , no colon");
  int32_t stored = 0;
  if (!READAPPLE1BYTES(parts, LSTARTADDR, stored)) return false;
  next = LSTARTADDR + stored;
  return true;
}

void WRITEADDRESS(int32_t ADDR, int32_t& ONLINE) {
  WRITEHEXWORD(ADDR);
  SAVEFILE.write(':');
  ONLINE = 0;
}

// After a full line the next line begins with the address of the next byte, also after the
// part's last byte; past FFFF that address is written as its low 16 bits, 0000. A full line
// ends with a blank and CR LF whatever the run asks, as the monitor's own listing does.
void WRITEAPPLE1PART(int32_t part, const TLINESHAPE& shape) {
  int32_t ONLINE = 0;
  WRITEADDRESS(BUFFERPARTS[part].BUFFERSTART, ONLINE);
  CUTRECORDS(part, shape.perLine, [&shape](int32_t address, int32_t count) {
    uint8_t* at = SAVEFILE.room(MAXLINE);
    for (int32_t i = 0; i < count; ++i) {
      *at = ' ';
      at = PUTHEXBYTE(at + 1, BUFFER[static_cast<size_t>(address + i)]);
    }
    if (count == shape.perLine) {
      at = PUTHEXWORD(PUTTEXT(at, " \r\n"), address + count);
      *at++ = ':';
    }
    SAVEFILE.filledTo(at);
  });
  WRITECRLF(shape.crlf);
}

// The monitor's command that runs the program loaded: its address and "R".
void WRITERUNLINE(int32_t address, const TLINESHAPE& shape) {
  WRITEHEXWORD(address);
  SAVEFILE.write('R');
  WRITECRLF(shape.crlf);
}

void LOADAPPLE1HEX() {
  HLOADED = false;
  RecordParts parts("Too many parts in Apple 1 hex file",
                    "Data past address FFFF in Apple 1 hex file", false);
  EXPECTEDSET = APPLE1SET;
  int32_t FIRSTADDR = -1;
  int32_t next = -1;
  while (!LOADFILE.eof()) {
    int32_t LSTARTADDR = 0;
    bool data = false;
    if (!READAPPLE1LINE(parts, LSTARTADDR, data, next)) return;
    if (FIRSTADDR < 0 && data) FIRSTADDR = LSTARTADDR;
  }
  // A file that stores no byte still gives one empty part, at its first address.
  if (BUFFERS_INUSE == 0 && FIRSTADDR >= 0) parts.begin(FIRSTADDR);
  parts.finish();
  HLOADED = true;
}

// An execution address asked for ends the last file with a run line: the parts before it are
// loaded first.
void SAVEAPPLE1HEX(const WriterArguments& arguments) {
  SAVED = false;
  const TLINESHAPE shape = LINESHAPE(arguments, MAXONLINE);
  for (int32_t part = 1; part <= BUFFERS_INUSE; ++part) {
    if (!OPENPARTFILE(arguments, part, "Error writing hex file ")) return;
    WRITEAPPLE1PART(part, shape);
    if (arguments.execAddress && part == BUFFERS_INUSE) {
      WRITERUNLINE(*arguments.execAddress, shape);
    }
    CLOSESAVEFILE();
    SAVED = true;
  }
}

// Lines of four hex digits and ":", then hex digits and blanks, or a run line of four hex digits
// and "R", and after a line of an address, lines of ":" and hex digits and blanks that go on
// from it. The reader fails at any other line, so none is passed over before the first.
Seen DETECTAPPLE1HEX(std::span<const uint8_t> bytes, bool whole) {
  bool addressed = false;
  const int lines = DETECTLINES(bytes, whole, 0, [&addressed](std::span<const uint8_t> line) {
    if (line[0] == ':') {
      return addressed && std::all_of(line.begin() + 1, line.end(), [](uint8_t c) {
               return c == ' ' || c == '\t' || HEXDIGITVALUE(c) <= 15;
             });
    }
    if (line.size() < 5 || (line[4] != ':' && (line[4] != 'R' || line.size() > 5))) return false;
    addressed = addressed || line[4] == ':';
    for (size_t at = 0; at < line.size(); ++at) {
      const bool blank = line[at] == ' ' || line[at] == '\t';
      if (at != 4 && HEXDIGITVALUE(line[at]) > 15 && (at < 4 || !blank)) return false;
    }
    return true;
  });
  return lines > 0 ? Likeness::Marked : Likeness::No;
}

}  // namespace

extern constinit const Format APPLE1FORMAT{.key = "apple1",
                                           .caption = "Apple 1 HEX (.ahex)",
                                           .inputButton = "blapple1",
                                           .outputButton = "bsapple1",
                                           .helpLine = "Apple 1 monitor hex",
                                           .extensions = {".ahex"},
                                           .reader = LOADAPPLE1HEX,
                                           .writer = SAVEAPPLE1HEX,
                                           .detector = DETECTAPPLE1HEX,
                                           .longName = "Apple 1 hex",
                                           .contentName = "Apple 1 hex lines",
                                           .maxLineBytes = 255,
                                           .onePartPerFile = true,
                                           .holdsExecAddress = true};

}  // namespace zanthery
