// Assembler source: for each part a comment line with its address range, then one line per byte
// of an indent, the define text as typed and the byte as two hex digits.
#include "hextext.h"
#include "state.h"
#include "writerfiles.h"

namespace zanthery {

namespace {

constexpr std::string_view INDENT = "        ";

// Further bytes on a line follow a comma and what comes after the define text's last blank, the
// number's own prefix: ".byte $A9,$00,$60".
std::string_view NUMBERPREFIX(std::string_view DEFINESTRING) {
  const size_t blank = DEFINESTRING.find_last_of(" \t");
  return blank == std::string_view::npos ? DEFINESTRING : DEFINESTRING.substr(blank + 1);
}

void WRITEDEFINEPART(int32_t part, const std::string& DEFINESTRING, const TLINESHAPE& shape) {
  const int32_t start = BUFFERPARTS[part].BUFFERSTART;
  ENDADDRESS = BUFFERPARTS[part].BUFFEREND;
  SAVEFILE.write("; ");
  WRITEHEXWORD(start);
  SAVEFILE.write('-');
  WRITEHEXWORD(ENDADDRESS);
  WRITECRLF(shape.crlf);
  const std::string_view prefix = NUMBERPREFIX(DEFINESTRING);
  int32_t ONLINE = 0;
  for (int32_t CNT = start; CNT <= ENDADDRESS; ++CNT) {
    if (ONLINE == 0) {
      SAVEFILE.write(INDENT);
      SAVEFILE.write(DEFINESTRING);
    } else {
      SAVEFILE.write(',');
      SAVEFILE.write(prefix);
    }
    WRITEHEXBYTE(BUFFER[static_cast<size_t>(CNT)]);
    if (++ONLINE == shape.perLine || CNT == ENDADDRESS) {
      WRITECRLF(shape.crlf);
      ONLINE = 0;
    }
  }
}

// One byte to a line unless the run asks for more.
void SAVEDEFINETYPE(const WriterArguments& arguments) {
  if (!OPENCHOSENFILE("Error writing hex file " + SAVEFILEPATH + FULLSAVEFILENAME)) return;
  const TLINESHAPE shape = LINESHAPE(arguments, 1);
  for (int32_t part = 1; part <= BUFFERS_INUSE; ++part)
    WRITEDEFINEPART(part, arguments.defineText, shape);
  CLOSESAVEFILE();
  SAVED = true;
}

}  // namespace

extern constinit const Format ASMFORMAT{.key = "asm",
                                        .caption = "Define Byte",
                                        .outputButton = "bsDefineType",
                                        .helpLine = "assembler source, define bytes",
                                        .extensions = {".asm"},
                                        .writer = SAVEDEFINETYPE,
                                        .longName = "Define Byte source",
                                        .maxLineBytes = 255};

}  // namespace zanthery
