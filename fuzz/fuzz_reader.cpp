// One reader fed the fuzzer's bytes as its input file, after every format's detector. What it
// reads must lie inside the image and the part table; what it reads then goes through every
// writer. A text reader must read the same read whole, in reads of one byte (one character at
// a time) and in reads of a size the first byte picks (records split anywhere). The reader is
// the format
// named by ZANTHERY_FUZZ_FORMAT; with "list" there, the target prints the formats it can fuzz.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

#include "detect.h"
#include "formats.h"
#include "image.h"
#include "recordpaths.h"
#include "state.h"

namespace {

using namespace zanthery;

const Format* READER = nullptr;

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

bool startsCollide() {
  for (int32_t part = 2; part <= BUFFERS_INUSE; ++part) {
    for (int32_t earlier = 1; earlier < part; ++earlier) {
      if (BUFFERPARTS[part].BUFFERSTART == BUFFERPARTS[earlier].BUFFERSTART) return true;
    }
  }
  return false;
}

void writeEveryFormat() {
  static std::map<std::string, std::string> files;
  static const std::string DEFINETEXT = ".byte $";
  SAVEFILE.captureInMemory(&files);
  SPLITSAVEFILENAME("out/prog.x");
  for (const Format& format : FORMATS) {
    files.clear();
    const bool saved = WRITEIMAGE(format, {TAPEID, DEFINETEXT});
    // Parts that start alike would share a per-part file name: such a writer refuses them. A
    // writer that holds only some images may refuse the others, and then writes nothing.
    if (format.onePartPerFile && startsCollide()) {
      require(!saved);
    } else {
      require(saved || (format.limitsImages && files.empty() && !EXITREASON.empty()));
    }
  }
}

const int INPUT = memfd_create("input", 0);

// One file in memory that every input is written to, opened by name as the run opens its input:
// the name of a descriptor, read from where it stands, which is its start again for each read.
const std::string& inputFile(const uint8_t* data, size_t size) {
  static const std::string name = "/proc/self/fd/" + std::to_string(INPUT);
  if (INPUT < 0 || ftruncate(INPUT, 0) != 0 ||
      pwrite(INPUT, data, size, 0) != static_cast<ssize_t>(size)) {
    std::perror("fuzz_reader: input file");
    std::abort();
  }
  return name;
}

recordpaths::Outcome readInput(const std::string& name, size_t readLimit) {
  lseek(INPUT, 0, SEEK_SET);
  return recordpaths::read(*READER, name, readLimit);
}

void checkRecordPaths(const uint8_t* data, size_t size) {
  const std::string& name = inputFile(data, size);
  const recordpaths::Outcome bytewise = readInput(name, 1);
  const size_t split = size > 0 ? 2 + data[0] % 61 : 2;
  for (const size_t limit : {size_t{0}, split}) {
    const recordpaths::Outcome other = readInput(name, limit);
    if (other == bytewise) continue;
    std::fprintf(stderr, "one byte at a time: %s\nreads of %zu: %s\n",
                 recordpaths::describe(bytewise).c_str(), limit,
                 recordpaths::describe(other).c_str());
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  const char* key = std::getenv("ZANTHERY_FUZZ_FORMAT");
  if (key && std::strcmp(key, "list") == 0) {
    for (const Format& format : FORMATS) {
      if (format.reader) std::printf("%.*s\n", int(format.key.size()), format.key.data());
    }
    std::exit(0);
  }
  READER = key ? FINDFORMAT(key) : nullptr;
  if (!READER || !READER->reader) {
    std::fprintf(stderr, "ZANTHERY_FUZZ_FORMAT names no format that can be read\n");
    std::exit(2);
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The detectors look at the same bytes as a beginning and as a whole file.
  for (const bool whole : {false, true}) {
    const Detection detection = DETECTFORMATS({data, size}, whole);
    for (const Format* format : detection.marked())
      require(detection.of(*format) == Likeness::Marked);
  }
  if (READER->lines()) checkRecordPaths(data, size);
  LOADFILE.openMemory({data, size}, "fuzz");
  LOADFILEOPEN = true;
  try {
    READIMAGE(*READER, 0x0200);
  } catch (const IoError&) {
    return 0;  // a raw reader's read past the end
  }
  // A failed read leaves the part it was filling unfinished; the run never looks at it then.
  if (!HLOADED) return 0;
  checkPartTable();
  if (BUFFERS_INUSE > 0) writeEveryFormat();
  return 0;
}
