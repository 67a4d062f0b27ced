// Verilog memory files for $readmemh: "@" and the address of each part on a line of its own, then
// its bytes, two hex digits each with a blank between them, 16 to a line. Written only.
#include "binaryfiles.h"
#include "hextext.h"
#include "records.h"
#include "state.h"
#include "writerfiles.h"

namespace zanthery {

namespace {

constexpr int32_t NRDATABYTESONLINE = 16;

void SAVEVMEM(const WriterArguments& arguments) {
  if (!OPENCHOSENFILE(arguments, "Error writing to Verilog memory file " + CHOSENNAME(arguments))) {
    return;
  }
  const TLINESHAPE shape = LINESHAPE(arguments, NRDATABYTESONLINE);
  for (int32_t part = 1; part <= BUFFERS_INUSE; ++part) {
    if (PARTBYTES(part).empty()) continue;
    uint8_t* at = SAVEFILE.room(8);
    *at++ = '@';
    SAVEFILE.filledTo(PUTLINEEND(PUTHEXWORD(at, BUFFERPARTS[part].BUFFERSTART), shape.crlf));
    CUTRECORDS(part, shape.perLine, [&shape](int32_t address, int32_t count) {
      uint8_t* line = SAVEFILE.room(3 * static_cast<size_t>(count) + 2);
      line = PUTSEPARATEDHEXBYTES(line, IMAGEBYTES(address, count).data(),
                                  static_cast<size_t>(count), BLANKEDPAIRS);
      SAVEFILE.filledTo(PUTLINEEND(line - 1, shape.crlf));
    });
  }
  SAVED = true;
  CLOSESAVEFILE();
}

}  // namespace

extern constinit const Format VMEMFORMAT{.key = "vmem",
                                         .caption = "Verilog memory (.vmem)",
                                         .outputButton = "bsvmem",
                                         .helpLine = "Verilog $readmemh memory, @ADDR lines",
                                         .extensions = {".vmem"},
                                         .writer = SAVEVMEM,
                                         .longName = "Verilog memory",
                                         .maxLineBytes = 255};

}  // namespace zanthery
