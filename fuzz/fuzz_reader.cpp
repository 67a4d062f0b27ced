// One reader fed the fuzzer's bytes as its input file. What it reads must lie inside the image
// and the part table; what it reads then goes through every writer.
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>

#include "loadhexformats.h"
#include "mainconvert.h"
#include "savehexformats.h"

#ifndef FUZZ_READER
#error "FUZZ_READER names the reader under test"
#endif

namespace {

using namespace zanthery;

void require(bool holds) {
  if (!holds) std::abort();
}

void checkPartTable() {
  require(BUFFERS_INUSE >= 0 && BUFFERS_INUSE <= MAXBUF);
  for (int32_t part = 1; part <= BUFFERS_INUSE; ++part) {
    const TBUFFERPARTS& range = BUFFERPARTS[part];
    require(range.BUFFERSTART >= 0 && range.BUFFERSTART <= 0xFFFF);
    require(range.BUFFEREND >= range.BUFFERSTART - 1 && range.BUFFEREND <= 0xFFFF);
  }
}

void writeEveryFormat() {
  static std::map<std::string, std::string> files;
  SAVEFILE.captureInMemory(&files);
  SPLITSAVEFILENAME("out/prog.x");
  const auto run = [](auto writer) {
    files.clear();
    EXITREASON.clear();
    SAVED = false;
    writer();
    require(SAVED);
    if (SAVEFILEOPEN) SAVEFILE.close();
    SAVEFILEOPEN = false;
  };
  run(SAVEBINFILE);
  run(SAVEPRGFILE);
  run(SAVEHEXFILE);
  run(SAVEINTELHEXFILE);
  run(SAVEMOSPAPERTAPE);
  run(SAVETIMPAPERTAPE);
  run(SAVEMOTOROLASREC);
  run(SAVEAPPLE1HEX);
  run([] { SAVEKIMTAPE(TAPEID); });
  run([] { SAVEDEFINETYPE(".byte $"); });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  INITBUFFER();
  HLOADED = false;
  STARTADDRESS = 0x0200;
  LOADFILE.openMemory({data, size}, "fuzz");
  LOADFILEOPEN = true;
  try {
    FUZZ_READER();
  } catch (const IoError&) {
    return 0;  // a raw reader's read past the end
  }
  // A failed read leaves the part it was filling unfinished; the run never looks at it then.
  if (!HLOADED) return 0;
  checkPartTable();
  if (BUFFERS_INUSE > 0) writeEveryFormat();
  return 0;
}
