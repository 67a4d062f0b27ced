// Assembler source: for each part a comment line with its address range, then one line per byte
// of an indent, the define text as typed and the byte as two hex digits. In the style of an
// assembler, an origin line follows the comment, so that the source assembles where it was.
#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "hextext.h"
#include "records.h"
#include "state.h"
#include "writerfiles.h"

namespace zanthery {

namespace {

constexpr std::string_view INDENT = "        ";

constexpr AsmStyleRow STYLES[] = {
    {AsmStyle::Plain, "", ".byte $"},    {AsmStyle::Tass64, "64tass", ".byte $"},
    {AsmStyle::Acme, "acme", "!byte $"}, {AsmStyle::Ca65, "ca65", ".byte $"},
    {AsmStyle::Z80, "z80", "DB "},
};

// The most room the output file gives a line at once.
constexpr size_t MOSTROOM = 65536;

// How each line of a part is laid out: the define text, and what further bytes on the line
// follow a comma with: what comes after the define text's last blank, the number's own prefix
// (".byte $A9,$00,$60").
struct TDEFINELINE {
  std::string_view define;
  std::string_view prefix;
  bool z80;  // numbers as Z80 assemblers write them, "0A9H"
  bool crlf;
  // The indent and the define text that begin every line, where they fit HEADROOM: put as one
  // block of that size, the bytes past them written over by the rest of the line.
  std::array<uint8_t, 32> head{};
  size_t headLength = 0;
};
constexpr size_t HEADROOM = sizeof(TDEFINELINE::head);

std::string_view NUMBERPREFIX(std::string_view DEFINESTRING) {
  const size_t blank = DEFINESTRING.find_last_of(" \t");
  return blank == std::string_view::npos ? DEFINESTRING : DEFINESTRING.substr(blank + 1);
}

TDEFINELINE DEFINELINE(std::string_view define, bool z80, bool crlf) {
  TDEFINELINE line{define, NUMBERPREFIX(define), z80, crlf};
  if (INDENT.size() + define.size() <= HEADROOM) {
    PUTTEXT(PUTTEXT(line.head.data(), INDENT), define);
    line.headLength = INDENT.size() + define.size();
  }
  return line;
}

// A number that begins with a letter takes a 0 before it in Z80 source, which would otherwise
// read it as a name.
uint8_t* PUTZ80NUMBER(uint8_t* at, int32_t value, int digits) {
  if (((value >> (4 * (digits - 1))) & 15) >= 10) *at++ = '0';
  at = digits == 2 ? PUTHEXBYTE(at, static_cast<uint8_t>(value)) : PUTHEXWORD(at, value);
  *at++ = 'H';
  return at;
}

uint8_t* PUTNUMBER(uint8_t* at, const TDEFINELINE& line, uint8_t byte) {
  return line.z80 ? PUTZ80NUMBER(at, byte, 2) : PUTHEXBYTE(at, byte);
}

uint8_t* PUTDEFINELINE(uint8_t* at, const TDEFINELINE& line, const uint8_t* bytes, int32_t count) {
  if (line.headLength > 0) {
    std::memcpy(at, line.head.data(), HEADROOM);
    at += line.headLength;
  } else {
    at = PUTTEXT(PUTTEXT(at, INDENT), line.define);
  }
  at = PUTNUMBER(at, line, bytes[0]);
  for (int32_t i = 1; i < count; ++i) {
    *at++ = ',';
    at = PUTNUMBER(PUTTEXT(at, line.prefix), line, bytes[i]);
  }
  return PUTLINEEND(at, line.crlf);
}

// The line is built in the output file's buffer where it fits there, as a define text of any
// length may not.
void WRITEDEFINELINE(const TDEFINELINE& line, const uint8_t* bytes, int32_t count) {
  const size_t most = std::max(INDENT.size() + line.define.size(), HEADROOM) +
                      static_cast<size_t>(count) * (1 + line.prefix.size() + 4) + 2;
  if (most <= MOSTROOM) {
    SAVEFILE.filledTo(PUTDEFINELINE(SAVEFILE.room(most), line, bytes, count));
    return;
  }
  std::vector<uint8_t> built(most);
  const uint8_t* end = PUTDEFINELINE(built.data(), line, bytes, count);
  SAVEFILE.write(built.data(), static_cast<size_t>(end - built.data()));
}

// The line that sets where the part's bytes go.
uint8_t* PUTORIGIN(uint8_t* at, AsmStyle style, int32_t start) {
  at = PUTTEXT(at, INDENT);
  switch (style) {
    case AsmStyle::Tass64:
      return PUTHEXWORD(PUTTEXT(at, "* = $"), start);
    case AsmStyle::Acme:
      return PUTHEXWORD(PUTTEXT(at, "*= $"), start);
    case AsmStyle::Ca65:
      return PUTHEXWORD(PUTTEXT(at, ".org $"), start);
    case AsmStyle::Z80:
      return PUTZ80NUMBER(PUTTEXT(at, "ORG "), start, 4);
    case AsmStyle::Plain:
      break;
  }
  return at;
}

// Lines of one byte, as a run writes unless it asks for more, from `first` to `last`: each the
// same block of the head, two digits and the line end, with the byte's digits put into it.
// Built a page's worth at a time, every line of the page in one loop.
void WRITEONEBYTELINES(const TDEFINELINE& line, int32_t first, int32_t last) {
  std::array<uint8_t, HEADROOM> block = line.head;
  const size_t length =
      static_cast<size_t>(PUTLINEEND(block.data() + line.headLength + 2, line.crlf) - block.data());
  // The block is put whole, past the line's end: the next line writes over what follows it.
  if (length > HEADROOM) {
    for (int32_t address = first; address <= last; ++address)
      WRITEDEFINELINE(line, BUFFER.data() + address, 1);
    return;
  }
  // Held in two registers of 16 bytes, which the stores into the output cannot change.
  using Half = uint8_t __attribute__((vector_size(HEADROOM / 2)));
  Half front;
  Half back;
  std::memcpy(&front, block.data(), sizeof front);
  std::memcpy(&back, block.data() + sizeof front, sizeof back);
  const size_t digits = line.headLength;
  const auto perRoom = static_cast<int32_t>((4096 - HEADROOM) / length);
  const uint8_t* const bytes = BUFFER.data();
  for (int32_t address = first; address <= last;) {
    const int32_t count = std::min(perRoom, last - address + 1);
    uint8_t* at = SAVEFILE.room(static_cast<size_t>(count) * length + HEADROOM);
    for (int32_t i = 0; i < count; ++i) {
      std::memcpy(at, &front, sizeof front);
      std::memcpy(at + sizeof front, &back, sizeof back);
      PUTHEXBYTE(at + digits, bytes[address + i]);
      at += length;
    }
    SAVEFILE.filledTo(at);
    address += count;
  }
}

void WRITEDEFINEPART(int32_t part, const TDEFINELINE& line, int32_t perLine, AsmStyle style) {
  const int32_t start = BUFFERPARTS[part].BUFFERSTART;
  ENDADDRESS = BUFFERPARTS[part].BUFFEREND;
  uint8_t* at = SAVEFILE.room(64);
  at = PUTHEXWORD(PUTTEXT(PUTHEXWORD(PUTTEXT(at, "; "), start), "-"), ENDADDRESS);
  at = PUTLINEEND(at, line.crlf);
  if (style != AsmStyle::Plain) at = PUTLINEEND(PUTORIGIN(at, style, start), line.crlf);
  SAVEFILE.filledTo(at);
  if (perLine == 1 && line.headLength > 0 && !line.z80) {
    WRITEONEBYTELINES(line, start, ENDADDRESS);
    return;
  }
  CUTRECORDS(part, perLine, [&line](int32_t address, int32_t count) {
    WRITEDEFINELINE(line, BUFFER.data() + address, count);
  });
}

// One byte to a line unless the run asks for more.
void SAVEDEFINETYPE(const WriterArguments& arguments) {
  if (!OPENCHOSENFILE(arguments, "Error writing hex file " + CHOSENPATH(arguments))) return;
  const TLINESHAPE shape = LINESHAPE(arguments, 1);
  const TDEFINELINE line =
      DEFINELINE(arguments.defineText, arguments.asmStyle == AsmStyle::Z80, shape.crlf);
  for (int32_t part = 1; part <= BUFFERS_INUSE; ++part)
    WRITEDEFINEPART(part, line, shape.perLine, arguments.asmStyle);
  CLOSESAVEFILE();
  SAVED = true;
}

}  // namespace

const std::span<const AsmStyleRow> ASMSTYLES(STYLES);

const AsmStyleRow* FINDASMSTYLE(std::string_view name) {
  for (const AsmStyleRow& row : STYLES) {
    if (!row.name.empty() && row.name == name) return &row;
  }
  return nullptr;
}

extern constinit const Format ASMFORMAT{.key = "asm",
                                        .caption = "Define Byte",
                                        .outputButton = "bsDefineType",
                                        .helpLine = "assembler source, define bytes",
                                        .extensions = {".asm"},
                                        .writer = SAVEDEFINETYPE,
                                        .longName = "Define Byte source",
                                        .maxLineBytes = 255};

}  // namespace zanthery
