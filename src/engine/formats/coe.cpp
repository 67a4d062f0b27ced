// Coefficient files (COE): the radix 16, then the vector of one part's bytes from the memory's
// address 0, two hex digits each, a comma after each and a semicolon after the last, 16 to a
// line; a comment names the range they came from. Written only.
#include "binaryfiles.h"
#include "hextext.h"
#include "numbertext.h"
#include "records.h"
#include "state.h"
#include "writerfiles.h"

namespace zanthery {

namespace {

constexpr int32_t NRDATABYTESONLINE = 16;

// The one part that holds bytes; 0, with EXITREASON set, where none does or several do.
int32_t THEPART() {
  int32_t found = 0;
  int32_t holding = 0;
  for (int32_t part = 1; part <= BUFFERS_INUSE; ++part) {
    if (PARTBYTES(part).empty()) continue;
    found = part;
    ++holding;
  }
  if (holding > 1) {
    FAILWITH("A COE file holds one vector, and the image holds " + std::to_string(holding) +
             " parts; --fill makes them one");
    return 0;
  }
  if (found == 0) FAILWITH("A COE file needs a byte for its vector");
  return found;
}

// An image of no byte or of several parts fails the writer before it opens its file.
void SAVECOE(const WriterArguments& arguments) {
  SAVED = false;
  const int32_t part = THEPART();
  if (part == 0) return;
  if (!OPENCHOSENFILE(arguments, "Error writing to COE file " + CHOSENNAME(arguments))) return;
  const TLINESHAPE shape = LINESHAPE(arguments, NRDATABYTESONLINE);
  const TBUFFERPARTS& range = BUFFERPARTS[part];
  WRITELINE("; " + INTTOHEX(range.BUFFERSTART, 4) + "-" + INTTOHEX(range.BUFFEREND, 4), shape.crlf);
  WRITELINE("memory_initialization_radix=16;", shape.crlf);
  WRITELINE("memory_initialization_vector=", shape.crlf);
  CUTRECORDS(part, shape.perLine, [&shape, &range](int32_t address, int32_t count) {
    uint8_t* at = SAVEFILE.room(3 * static_cast<size_t>(count) + 2);
    at = PUTSEPARATEDHEXBYTES(at, IMAGEBYTES(address, count).data(), static_cast<size_t>(count),
                              COMMAEDPAIRS);
    if (address + count > range.BUFFEREND) at[-1] = ';';
    SAVEFILE.filledTo(PUTLINEEND(at, shape.crlf));
  });
  SAVED = true;
  CLOSESAVEFILE();
}

}  // namespace

extern constinit const Format COEFORMAT{.key = "coe",
                                        .caption = "COE vector (.coe)",
                                        .outputButton = "bscoe",
                                        .helpLine = "Xilinx coefficient file of one part",
                                        .extensions = {".coe"},
                                        .writer = SAVECOE,
                                        .longName = "COE",
                                        .maxLineBytes = 255,
                                        .limitsImages = true};

}  // namespace zanthery
