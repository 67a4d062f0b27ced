// The hex text reader's fast paths against one character at a time, on the fuzzer's bytes read
// from a real file. The first byte picks the accepted-character set, the second the size of each
// read (0: the whole file at once), the third how many step bytes follow; the rest, up to 4 KiB,
// is the text. Every step must leave the same bytes, result, DATABYTE, position and EXITREASON
// on both paths and in the model.
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "hexpaths.h"
#include "hextext.h"
#include "state.h"

namespace {

using namespace zanthery;

const TCHARSET* const SETS[] = {&HEXDIGITSET, &COLONSET,    &SEMICOLONSET, &PAPERTAPESET,
                                &SLETTERSET,  &ALPHANUMSET, &APPLE1SET,    &APPLE1AFTERADDRESSSET};

// A step byte: its low two bits the kind (a character, a byte number, a run of them side by side
// or a spaced run, which goes on to where one can't be read), the next four a run's count (15:
// all there are), the top two whether take refuses half way through that count (3), or whether
// a run side by side is taken whole where it can be (2).
hexpaths::Step stepOf(uint8_t code) {
  const int kind = code & 3;
  if (kind == 0) return {hexpaths::Kind::Byte};
  if (kind == 1) return {hexpaths::Kind::Number};
  const int32_t count = (code >> 2 & 15) == 15 ? INT32_MAX : (code >> 2 & 15) + 1;
  const int32_t refuseAfter = (code >> 6) == 3 ? (code >> 2 & 15) / 2 : -1;
  if (kind == 3) return {hexpaths::Kind::Spaced, 0, refuseAfter};
  if ((code >> 6) == 2) return {hexpaths::Kind::Whole, count};
  return {hexpaths::Kind::Numbers, count, refuseAfter};
}

// The steps the codes give, repeated until there are enough to read past the end of the text.
std::vector<hexpaths::Step> stepsOf(std::string_view codes, size_t textSize) {
  std::vector<hexpaths::Step> steps;
  const size_t wanted = textSize / 2 + 4;
  for (size_t i = 0; i < wanted; ++i)
    steps.push_back(codes.empty() ? hexpaths::Step{hexpaths::Kind::Number}
                                  : stepOf(static_cast<uint8_t>(codes[i % codes.size()])));
  return steps;
}

const int INPUT = memfd_create("input", 0);

// One file in memory that every input is written to, opened by name as the run opens its input:
// the name of a descriptor, read from where it stands, which is its start again for each read.
const std::string& inputFile(std::string_view text) {
  static const std::string name = "/proc/self/fd/" + std::to_string(INPUT);
  if (INPUT < 0 || ftruncate(INPUT, 0) != 0 ||
      pwrite(INPUT, text.data(), text.size(), 0) != static_cast<ssize_t>(text.size())) {
    std::perror("fuzz_hextext: input file");
    std::abort();
  }
  return name;
}

void report(const char* what, const std::vector<std::string>& lines) {
  std::fprintf(stderr, "%s:\n", what);
  for (const std::string& line : lines)
    std::fprintf(stderr, "  %s\n", line.c_str());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const TCHARSET& set = *SETS[data[0] % std::size(SETS)];
  const size_t readLimit = data[1] % 17;
  const size_t codeCount = std::min<size_t>(data[2] % 64, size - 3);
  // Longer texts show nothing new and would slow every run down.
  const std::string_view text = bytes.substr(3 + codeCount, 4096);
  const std::vector<hexpaths::Step> steps = stepsOf(bytes.substr(3, codeCount), text.size());

  const std::vector<hexpaths::Outcome> expected = hexpaths::model(set, text, steps);
  const std::string& name = inputFile(text);
  for (const hexpaths::Path path : {hexpaths::Path::Fast, hexpaths::Path::ByCharacter}) {
    lseek(INPUT, 0, SEEK_SET);
    LOADFILE.open(name);
    LOADFILE.limitReads(readLimit);
    EXPECTEDSET = set;
    const std::vector<hexpaths::Outcome> got = hexpaths::run(path, steps);
    if (got != expected) {
      report("model", hexpaths::describe(expected));
      report(path == hexpaths::Path::Fast ? "fast paths" : "one character at a time",
             hexpaths::describe(got));
      std::abort();
    }
  }
  LOADFILE.close();
  return 0;
}
