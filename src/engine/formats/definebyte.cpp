// Assembler source: for each part a comment line with its address range, then one line per byte
// of an indent, the define text as typed and the byte as two hex digits.
#include "hextext.h"
#include "mainconvert.h"
#include "savehexformats.h"

namespace zanthery {

namespace {

constexpr std::string_view INDENT = "        ";

void WRITEDEFINEPART(int32_t part, const std::string& DEFINESTRING) {
  const int32_t start = BUFFERPARTS[part].BUFFERSTART;
  ENDADDRESS = BUFFERPARTS[part].BUFFEREND;
  SAVEFILE.write("; ");
  WRITEHEXWORD(start);
  SAVEFILE.write('-');
  WRITEHEXWORD(ENDADDRESS);
  WRITECRLF();
  for (int32_t CNT = start; CNT <= ENDADDRESS; ++CNT) {
    SAVEFILE.write(INDENT);
    SAVEFILE.write(DEFINESTRING);
    WRITEHEXBYTE(BUFFER[static_cast<size_t>(CNT)]);
    WRITECRLF();
  }
}

}  // namespace

void SAVEDEFINETYPE(const std::string& DEFINESTRING) {
  if (!OPENCHOSENFILE("Error writing hex file " + SAVEFILEPATH + FULLSAVEFILENAME)) return;
  for (int32_t part = 1; part <= BUFFERS_INUSE; ++part)
    WRITEDEFINEPART(part, DEFINESTRING);
  CLOSESAVEFILE();
  SAVED = true;
}

}  // namespace zanthery
