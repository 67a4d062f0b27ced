// Memory initialization files (MIF): the width of 8 bits, the depth, hex radices, then every
// address of the memory from 0 with its byte, 16 to a line, the fill byte where no part fills
// one, which a comment says. The depth is the highest address filled, rounded up to a power of
// two. Written only.
#include <algorithm>
#include <vector>

#include "binaryfiles.h"
#include "hextext.h"
#include "numbertext.h"
#include "records.h"
#include "state.h"
#include "writerfiles.h"

namespace zanthery {

namespace {

constexpr int32_t NRDATABYTESONLINE = 16;

// The parts' ranges that hold a byte, in address order, those that touch or overlap joined.
std::vector<std::pair<int32_t, int32_t>> FILLEDRUNS() {
  std::vector<std::pair<int32_t, int32_t>> runs;
  for (int32_t part = 1; part <= BUFFERS_INUSE; ++part) {
    if (!PARTBYTES(part).empty())
      runs.push_back({BUFFERPARTS[part].BUFFERSTART, BUFFERPARTS[part].BUFFEREND});
  }
  std::sort(runs.begin(), runs.end());
  std::vector<std::pair<int32_t, int32_t>> joined;
  for (const auto& run : runs) {
    if (!joined.empty() && run.first <= joined.back().second + 1) {
      joined.back().second = std::max(joined.back().second, run.second);
    } else {
      joined.push_back(run);
    }
  }
  return joined;
}

// The ranges filled and what the others hold, then the header the format asks for; whether an
// address of the memory holds the fill byte.
bool WRITEHEADER(const std::vector<std::pair<int32_t, int32_t>>& runs, int32_t depth, uint8_t fill,
                 bool crlf) {
  int32_t filled = 0;
  for (const auto& [start, end] : runs) {
    WRITELINE("-- " + INTTOHEX(start, 4) + "-" + INTTOHEX(end, 4), crlf);
    filled += end - start + 1;
  }
  if (filled < depth) WRITELINE("-- Addresses no part fills hold " + INTTOHEX(fill, 2) + ".", crlf);
  for (const std::string& line : {std::string("WIDTH=8;"), "DEPTH=" + std::to_string(depth) + ";",
                                  std::string("ADDRESS_RADIX=HEX;"), std::string("DATA_RADIX=HEX;"),
                                  std::string("CONTENT BEGIN")}) {
    WRITELINE(line, crlf);
  }
  return filled < depth;
}

// An image without a byte gives no memory: the writer fails before it opens its file.
void SAVEMIF(const WriterArguments& arguments) {
  SAVED = false;
  const std::vector<std::pair<int32_t, int32_t>> runs = FILLEDRUNS();
  if (runs.empty()) {
    EXITREASON = "A MIF file needs a byte to give its memory a depth";
    return;
  }
  if (!OPENCHOSENFILE(arguments, "Error writing to MIF file " + CHOSENNAME(arguments))) return;
  const TLINESHAPE shape = LINESHAPE(arguments, NRDATABYTESONLINE);
  int32_t depth = 1;
  while (depth <= runs.back().second)
    depth *= 2;
  const uint8_t fill = arguments.fillByte.value_or(0x00);
  std::vector<uint8_t> memory(static_cast<size_t>(depth), fill);
  for (const auto& [start, end] : runs)
    std::copy(BUFFER.begin() + start, BUFFER.begin() + end + 1, memory.begin() + start);
  if (WRITEHEADER(runs, depth, fill, shape.crlf)) FILLBYTEWRITTEN = true;
  for (int32_t address = 0; address < depth; address += shape.perLine) {
    const auto count = static_cast<size_t>(std::min(shape.perLine, depth - address));
    uint8_t* at = SAVEFILE.room(7 + 3 * count + 2);
    at = PUTTEXT(PUTHEXWORD(at, address), " : ");
    at = PUTSEPARATEDHEXBYTES(at, memory.data() + address, count, BLANKEDPAIRS);
    at[-1] = ';';
    SAVEFILE.filledTo(PUTLINEEND(at, shape.crlf));
  }
  WRITELINE("END;", shape.crlf);
  SAVED = true;
  CLOSESAVEFILE();
}

}  // namespace

extern constinit const Format MIFFORMAT{.key = "mif",
                                        .caption = "MIF memory (.mif)",
                                        .outputButton = "bsmif",
                                        .helpLine = "memory initialization file, every address",
                                        .extensions = {".mif"},
                                        .writer = SAVEMIF,
                                        .longName = "MIF",
                                        .maxLineBytes = 255,
                                        .limitsImages = true,
                                        .fillNote = "MIF gives 00 to every address no part fills"};

}  // namespace zanthery
