// ASCII-hex: text between an STX and an ETX, each byte two hex digits and a blank (or "%", "'" or
// ","), "$A" and the address of the next byte ended by a comma (or a dot), "$S" and the 16-bit sum
// of the bytes before it. Written as other tools write it: the STX, "$A" lines where a part does
// not continue the last, 16 bytes to a line, the ETX and a "$S" line of every byte's sum.
#include <cstring>

#include "detectlines.h"
#include "hextext.h"
#include "numbertext.h"
#include "records.h"
#include "state.h"
#include "writerfiles.h"

namespace zanthery {

namespace {

constexpr int32_t NRDATABYTESONLINE = 16;
constexpr uint8_t STX = 0x02;
constexpr uint8_t ETX = 0x03;
// "$A", at most eight digits and the comma.
constexpr size_t MOSTCOMMAND = 11;
constexpr const char* AFTEREND = "ETX";

// What stands between the bytes: the blank or the other execution characters, and line ends.
constexpr bool isSeparator(uint8_t c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '%' || c == '\'' || c == ',';
}

constexpr bool isBlank(uint8_t c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

constexpr auto SEPARATORS = [] {
  std::array<bool, 256> separators{};
  for (int c = 0; c < 256; ++c)
    separators[c] = isSeparator(static_cast<uint8_t>(c));
  return separators;
}();

// One piece of the text, from what it begins with.
struct TTOKEN {
  enum Kind { NEED, FAIL, SEPARATOR, BYTE, ADDRESS, SUM, END } kind;
  size_t length = 0;   // characters it takes; for FAIL, the place of the character that fails
  uint32_t value = 0;  // the byte, the address or the sum
  const char* reason = nullptr;
};

TTOKEN fail(size_t at, const char* reason) {
  return {TTOKEN::FAIL, at, 0, reason};
}

// "$A" or "$S", its digits and the comma: NEED where `text` ends inside it and the input goes on.
TTOKEN COMMANDTOKEN(std::span<const uint8_t> text, bool ended) {
  if (text.size() < 2) return ended ? fail(1, "Error in ASCII-hex command") : TTOKEN{TTOKEN::NEED};
  const auto letter = static_cast<uint8_t>(text[1] & ~0x20);  // in either case
  if (letter != 'A' && letter != 'S') return fail(1, "Error in ASCII-hex command");
  size_t at = 2;
  uint32_t value = 0;
  while (at < text.size() && at < MOSTCOMMAND - 1 && HEXDIGITVALUE(text[at]) < 16)
    value = value * 16 + HEXDIGITVALUE(text[at++]);
  if (at == text.size() && !ended) return {TTOKEN::NEED};
  const bool comma = at < text.size() && (text[at] == ',' || text[at] == '.');
  if (at == 2 || !comma) {
    return fail(at, letter == 'A' ? "Error reading address in ASCII-hex file"
                                  : "Error reading checksum in ASCII-hex file");
  }
  return {letter == 'A' ? TTOKEN::ADDRESS : TTOKEN::SUM, at + 1, value};
}

// The piece of text at the start of `text`; `ended` where nothing follows `text` in the input.
TTOKEN NEXTTOKEN(std::span<const uint8_t> text, bool ended) {
  if (text.empty()) return ended ? fail(0, "ETX expected in ASCII-hex file") : TTOKEN{TTOKEN::NEED};
  const uint8_t c = text[0];
  if (SEPARATORS[c]) return {TTOKEN::SEPARATOR, 1};
  if (c == ETX) return {TTOKEN::END, 1};
  if (c == '$') return COMMANDTOKEN(text, ended);
  if (HEXDIGITVALUE(c) > 15) return fail(0, "Unexpected character in ASCII-hex text");
  if (text.size() < 2) {
    return ended ? fail(1, "Error reading a byte in ASCII-hex file") : TTOKEN{TTOKEN::NEED};
  }
  if (HEXDIGITVALUE(text[1]) > 15) return fail(1, "Error reading a byte in ASCII-hex file");
  const auto byte = static_cast<uint32_t>(HEXDIGITVALUE(c) * 16 + HEXDIGITVALUE(text[1]));
  if (text.size() < 3)
    return ended ? fail(2, "ETX expected in ASCII-hex file") : TTOKEN{TTOKEN::NEED};
  if (text[2] == ETX) return {TTOKEN::BYTE, 2, byte};
  if (!SEPARATORS[text[2]]) return fail(2, "Blank expected after a byte in ASCII-hex file");
  return {TTOKEN::BYTE, 3, byte};
}

// The next piece of the input, read on for as many characters as it needs.
TTOKEN READTOKEN() {
  size_t asked = 1;
  for (;;) {
    const std::span<const uint8_t> text = NEXTCHARACTERS(asked);
    const TTOKEN token = NEXTTOKEN(text, text.size() < asked);
    if (token.kind != TTOKEN::NEED) return token;
    asked = text.size() + 1;
  }
}

struct TASCIIREADER {
  RecordParts parts{"Too many parts in ASCII-hex file", "Data past address FFFF in ASCII-hex file",
                    true};
  int64_t address = 0;    // of the next byte
  bool addressed = true;  // the next byte begins its part at `address`
  uint16_t sum = 0;
};

// The byte whose second digit was just taken.
bool STOREBYTE(TASCIIREADER& reader, uint8_t byte) {
  if (reader.addressed) {
    // Outside a window, no byte goes past FFFF; a window drops what lies there.
    if (reader.address > 0xFFFF && !READWINDOW.active) {
      return FAILATBOUND(TREADBOUND::PASTFFFF, "Data past address FFFF in ASCII-hex file");
    }
    if (!reader.parts.begin(reader.address)) return false;
    reader.addressed = false;
  }
  reader.sum = static_cast<uint16_t>(reader.sum + byte);
  ++reader.address;
  return reader.parts.store(byte);
}

// Sixteen bytes at `at`, each followed by one separator, as writers lay out a line, decoded
// together and stored whole where they continue the part; false, with nothing taken, for
// anything else, which one byte at a time then reads.
bool READSIXTEEN(TASCIIREADER& reader, std::span<const uint8_t> text, size_t at) {
  constexpr size_t COUNT = 16;
  // One character past the sixteenth separator is looked at with them.
  if (reader.addressed || READWINDOW.active || text.size() - at < 3 * COUNT + 1) return false;
  uint8_t bytes[COUNT];
  int32_t sum = 0;
  if (!DECODESEPARATEDPAIRS16<false>(text.data() + at, bytes, sum,
                                     [](uint8_t c) { return SEPARATORS[c]; })) {
    return false;
  }
  if (!reader.parts.accepts(reader.address, COUNT)) return false;
  reader.parts.storeAll(bytes, COUNT);
  reader.sum = static_cast<uint16_t>(reader.sum + sum);
  reader.address += COUNT;
  return true;
}

// The bytes and blanks that the buffer holds whole, read at once as the pieces one by one read
// them; false where a byte cannot be stored.
bool READBYTERUN(TASCIIREADER& reader) {
  const std::span<const uint8_t> text = LOADFILE.buffered();
  size_t at = 0;
  while (at < text.size()) {
    if (SEPARATORS[text[at]]) {
      ++at;
      continue;
    }
    if (READSIXTEEN(reader, text, at)) {
      at += 48;
      continue;
    }
    if (at + 3 > text.size()) break;
    const uint8_t high = HEXDIGITVALUE(text[at]);
    const uint8_t low = HEXDIGITVALUE(text[at + 1]);
    if ((high | low) > 15 || !SEPARATORS[text[at + 2]]) break;
    if (!STOREBYTE(reader, static_cast<uint8_t>(high * 16 + low))) {
      LOADFILE.skip(at + 2);
      return false;
    }
    at += 3;
  }
  LOADFILE.skip(at);
  return true;
}

// After the ETX: the "$S" line that writers put there, where one follows the blanks, holds.
// A stream is not waited for: only what it has sent is looked at.
bool READTRAILINGSUM(const TASCIIREADER& reader) {
  size_t blanks = 0;
  std::span<const uint8_t> text;
  for (;;) {
    text = LOADFILE.regular() ? NEXTCHARACTERS(blanks + MOSTCOMMAND) : LOADFILE.buffered();
    if (blanks >= text.size() || !isBlank(text[blanks])) break;
    ++blanks;
  }
  const std::span<const uint8_t> rest = text.subspan(blanks);
  if (rest.empty() || rest[0] != '$') return true;
  const TTOKEN token = COMMANDTOKEN(rest, true);
  if (token.kind != TTOKEN::SUM) return true;
  LOADFILE.skip(blanks + token.length);
  return token.value == reader.sum || FAILWITH("Checksum error in ASCII-hex file");
}

// The pieces from the STX to the ETX; false with EXITREASON set at the first that fails.
bool READASCIIHEX(TASCIIREADER& reader) {
  for (;;) {
    if (!READBYTERUN(reader)) return false;
    const TTOKEN token = READTOKEN();
    switch (token.kind) {
      case TTOKEN::FAIL:
        return FAILATCHARACTER(LOADFILE.buffered(), token.length, token.reason);
      case TTOKEN::BYTE:
        LOADFILE.skip(2);
        if (!STOREBYTE(reader, static_cast<uint8_t>(token.value))) return false;
        LOADFILE.skip(token.length - 2);
        break;
      case TTOKEN::ADDRESS:
        LOADFILE.skip(token.length);
        if (token.value != reader.address) {
          reader.address = token.value;
          reader.addressed = true;
        }
        break;
      case TTOKEN::SUM:
        LOADFILE.skip(token.length);
        if (token.value != reader.sum) return FAILWITH("Checksum error in ASCII-hex file");
        break;
      case TTOKEN::END:
        LOADFILE.skip(token.length);
        return true;
      default:
        LOADFILE.skip(token.length);
        break;
    }
  }
}

// The text a writer lays out: where its line stands, and how long a line may grow.
struct TASCIIWRITER {
  size_t column = 0;
  size_t width;
  bool crlf;

  // Room for `length` characters behind a blank, or at the start of the next line where they
  // would make this one too long; the caller hands over what it puts there.
  uint8_t* room(size_t length) {
    uint8_t* at = SAVEFILE.room(2 + length);
    if (column > 0 && column + 1 + length > width) {
      at = PUTLINEEND(at, crlf);
      column = 0;
    } else if (column > 0) {
      *at++ = ' ';
      ++column;
    }
    column += length;
    return at;
  }
  void put(uint8_t c) {
    uint8_t* at = room(1);
    *at++ = c;
    SAVEFILE.filledTo(at);
  }
  void lineEnd() {
    SAVEFILE.filledTo(PUTLINEEND(SAVEFILE.room(2), crlf));
    column = 0;
  }
};

// The bytes of a part, each on the line it fits in; a line begun afresh takes a full line's
// bytes at once.
void WRITEBYTES(TASCIIWRITER& writer, const uint8_t* bytes, size_t count, size_t perLine) {
  while (count > 0) {
    if (writer.column > 0 && writer.column + 3 > writer.width) writer.lineEnd();
    if (writer.column > 0) {
      SAVEFILE.filledTo(PUTHEXBYTE(writer.room(2), *bytes++));
      --count;
      continue;
    }
    const size_t line = std::min(count, perLine);
    uint8_t* at = SAVEFILE.room(3 * line + 1);
    SAVEFILE.filledTo(PUTSEPARATEDHEXBYTES(at, bytes, line, BLANKEDPAIRS) - 1);
    writer.column = 3 * line - 1;
    bytes += line;
    count -= line;
  }
}

void LOADASCIIHEX() {
  HLOADED = false;
  TASCIIREADER reader;
  EXPECTEDSET = STXSET;
  uint8_t stx = 0;
  if (!GETBYTE(stx)) {
    EXITREASON = "STX expected in ASCII-hex file";
    return;
  }
  if (!READASCIIHEX(reader) || !READTRAILINGSUM(reader)) return;
  NOTEUNREAD(AFTEREND);
  reader.parts.finish();
  HLOADED = true;
}

void SAVEASCIIHEX(const WriterArguments& arguments) {
  if (!OPENCHOSENFILE(arguments, "Error writing to ASCII-hex file " + CHOSENNAME(arguments)))
    return;
  const TLINESHAPE shape = LINESHAPE(arguments, NRDATABYTESONLINE);
  const auto perLine = static_cast<size_t>(shape.perLine);
  TASCIIWRITER writer{.column = 0, .width = 3 * perLine - 1, .crlf = shape.crlf};
  writer.put(STX);
  int32_t next = -1;
  uint16_t sum = 0;
  for (int32_t part = 1; part <= BUFFERS_INUSE; ++part) {
    const TBUFFERPARTS& range = BUFFERPARTS[part];
    if (range.BUFFEREND < range.BUFFERSTART) continue;
    if (range.BUFFERSTART != next) {
      uint8_t* at = PUTTEXT(writer.room(7), "$A");
      at = PUTHEXWORD(at, range.BUFFERSTART);
      *at++ = ',';
      SAVEFILE.filledTo(at);
      writer.lineEnd();
    }
    const auto count = static_cast<size_t>(range.BUFFEREND - range.BUFFERSTART + 1);
    WRITEBYTES(writer, BUFFER.data() + range.BUFFERSTART, count, perLine);
    sum = static_cast<uint16_t>(sum + BYTESUM(BUFFER.data() + range.BUFFERSTART, count));
    next = range.BUFFEREND + 1;
  }
  writer.put(ETX);
  writer.lineEnd();
  uint8_t* at = PUTHEXWORD(PUTTEXT(SAVEFILE.room(10), "$S"), sum);
  *at++ = ',';
  SAVEFILE.filledTo(PUTLINEEND(at, shape.crlf));
  SAVED = true;
  CLOSESAVEFILE();
}

// An STX behind a few lines of a title, if any, then bytes, addresses and sums up to an ETX or
// the end of what is seen, and a byte among them.
Seen DETECTASCIIHEX(std::span<const uint8_t> bytes, bool whole) {
  const std::span<const uint8_t> text = WITHOUTBYTEORDERMARK(bytes);
  const std::span<const uint8_t> scan = text.first(std::min(text.size(), DETECTLOOKAHEAD));
  const auto stx = std::find(scan.begin(), scan.end(), STX);
  if (stx == scan.end()) return Likeness::No;
  const std::span<const uint8_t> before(scan.begin(), stx);
  int lines = 0;
  for (size_t at = 0; at < before.size();) {
    const auto end = std::find(before.begin() + static_cast<ptrdiff_t>(at), before.end(), '\n');
    const size_t next = static_cast<size_t>(end - before.begin());
    if (!ISTEXTLINE(before.subspan(at, next - at)) || ++lines > DETECTLEADINGLINES) {
      return Likeness::No;
    }
    at = next + 1;
  }
  std::span<const uint8_t> rest(stx + 1, scan.end());
  const bool seesAll = whole && text.size() <= DETECTLOOKAHEAD;
  bool anyByte = false;
  while (!rest.empty()) {
    const TTOKEN token = NEXTTOKEN(rest, seesAll);
    if (token.kind == TTOKEN::END || token.kind == TTOKEN::NEED) break;
    if (token.kind == TTOKEN::FAIL) return Likeness::No;
    anyByte = anyByte || token.kind == TTOKEN::BYTE;
    rest = rest.subspan(token.length);
  }
  // Two control characters alone are as likely a binary's.
  const bool ended = !rest.empty() && rest[0] == ETX;
  return anyByte && (ended || !seesAll) ? Likeness::Marked : Likeness::No;
}

}  // namespace

extern constinit const Format ASCIIFORMAT{.key = "ascii",
                                          .caption = "ASCII-hex (.asc)",
                                          .inputButton = "blascii",
                                          .outputButton = "bsascii",
                                          .helpLine = "ASCII-hex text between STX and ETX",
                                          .extensions = {".asc"},
                                          .reader = LOADASCIIHEX,
                                          .writer = SAVEASCIIHEX,
                                          .detector = DETECTASCIIHEX,
                                          .longName = "ASCII-hex",
                                          .contentName = "ASCII-hex text",
                                          .maxLineBytes = 255};

}  // namespace zanthery
