// Every reader and writer on a full 64 KiB image, as one part and as 64 parts, in bytes of file
// per second, and the detection of each format's file. A writer that holds less is timed on the
// 16 KiB of a cartridge's chips. Files stay in memory, so the figures are the engine's own.
#include <benchmark/benchmark.h>

#include <cctype>
#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "checksums.h"
#include "detect.h"
#include "formats.h"
#include "image.h"
#include "imagefiles.h"
#include "romsteps.h"
#include "state.h"

namespace {

using namespace zanthery;

// The image filled with random bytes from `start` for `length` bytes, the whole image where
// nothing else is asked, as one part or as 64 parts of one size.
void makeImage(int32_t parts, int32_t start = 0, int32_t length = 65536) {
  std::mt19937 rng(1);
  for (uint8_t& byte : std::span(BUFFER.writable(), BUFFER.size()))
    byte = static_cast<uint8_t>(rng());
  INITBUFFER();
  const int32_t size = length / parts;
  for (int32_t part = 1; part <= parts; ++part) {
    BUFFERPARTS[part] = {start + (part - 1) * size, start + part * size - 1};
  }
  BUFFERS_INUSE = parts;
  STARTADDRESS = 0;
}

const std::string DEFINETEXT = ".byte $";

// Kept from one iteration to the next, so that the files' memory is allocated only once.
std::map<std::string, std::string> files;

// The files `format` writes for the image in place.
size_t writeFiles(const Format& format) {
  SAVEFILE.captureInMemory(&files);
  SPLITSAVEFILENAME("bench/out.x");
  if (!WRITEIMAGE(format, {1, DEFINETEXT}))
    throw std::runtime_error(std::string(format.key) + ": " + EXITREASON);
  size_t total = 0;
  for (const auto& [name, bytes] : files)
    total += bytes.size();
  return total;
}

// The image a format is timed on: the whole 64 KiB, or where its writer refuses that, the 16 KiB
// at 8000-BFFF that a cartridge's chips hold; false where it refuses that too.
bool makeImageFor(const Format& format, int32_t parts) {
  makeImage(parts);
  if (!format.limitsImages) return true;
  SAVEFILE.captureInMemory(&files);
  SPLITSAVEFILENAME("bench/out.x");
  if (WRITEIMAGE(format, {1, DEFINETEXT})) return true;
  makeImage(parts, 0x8000, 0x4000);
  return WRITEIMAGE(format, {1, DEFINETEXT});
}

// The file's bytes moved to where they start 1 to 3 KiB past a page's start. glibc's memcpy of
// 64 KiB runs at a third of its speed where its destination lies 2 or 16 bytes past its source
// modulo 4096; the output buffer starts at a page, and the figure would otherwise tell where the
// heap happened to put the file.
void placeAwayFromTheTrap(std::string& bytes) {
  std::vector<std::string> passed;
  const auto offset = [&bytes] { return reinterpret_cast<uintptr_t>(bytes.data()) % 4096; };
  while (offset() < 1024 || offset() > 3072) {
    std::string other;
    other.reserve(bytes.capacity() + 1);
    passed.push_back(std::exchange(bytes, std::move(other)));
  }
}

void writeBenchmark(benchmark::State& state, const Format& format, int32_t parts) {
  makeImageFor(format, parts);
  files.clear();
  writeFiles(format);
  for (auto& [name, bytes] : files)
    placeAwayFromTheTrap(bytes);
  size_t written = 0;
  for (auto _ : state)
    written += writeFiles(format);
  state.SetBytesProcessed(static_cast<int64_t>(written));
}

void readBenchmark(benchmark::State& state, const Format& format, int32_t parts) {
  makeImageFor(format, parts);
  files.clear();
  writeFiles(format);
  const std::string input = files.begin()->second;
  const std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(input.data()),
                                       input.size());
  for (auto _ : state) {
    LOADFILE.openMemory(bytes);
    if (!READIMAGE(format, 0)) state.SkipWithError(EXITREASON.c_str());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * input.size()));
}

// The file with one digit of its second line's checksum changed: a damaged file of records.
std::string damaged(std::string text) {
  const size_t second = text.find('\n', text.find('\n') + 1);
  size_t at = second;
  while (at > 0 && !std::isxdigit(static_cast<unsigned char>(text[at - 1])))
    --at;
  if (second != std::string::npos && at > 0) text[at - 1] = text[at - 1] == '0' ? '1' : '0';
  return text;
}

// Detection of a whole file that `format` wrote, as the command line runs it before each read;
// where `damage`, of that file with a record that fails its checksum.
void detectBenchmark(benchmark::State& state, const Format& format, bool damage) {
  makeImageFor(format, 1);
  files.clear();
  writeFiles(format);
  const std::string input = damage ? damaged(files.begin()->second) : files.begin()->second;
  const std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(input.data()),
                                       input.size());
  for (auto _ : state)
    benchmark::DoNotOptimize(DETECTFORMATS(bytes, true));
}

// A shaping step on the full image of 64 parts, or of one part where the step needs room, in
// bytes of image a second.
void stepBenchmark(benchmark::State& state, int32_t parts, bool (*step)(Image&)) {
  makeImage(parts);
  const Image image = TAKEIMAGE();
  Image shaped;
  for (auto _ : state) {
    shaped = image;
    if (!step(shaped)) state.SkipWithError(EXITREASON.c_str());
    benchmark::DoNotOptimize(shaped);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 65536);
}

const Image OTHERHALF = [] {
  Image other;
  other.parts = {{0x8000, 0xFFFF}};
  return other;
}();

// The checksum of `spec` written into the image.
bool checksumStep(Image& image, const char* spec) {
  uint32_t value = 0;
  return CHECKSUMIMAGE(image, *PARSECHECKSUM(spec), value);
}

// The two lanes of the full image of one part, made once.
const std::vector<Image>& lanesOfTheImage() {
  static const std::vector<Image> lanes = [] {
    makeImage(1);
    const Image image = TAKEIMAGE();
    return std::vector<Image>{LANEIMAGE(image, 2, 0), LANEIMAGE(image, 2, 1)};
  }();
  return lanes;
}

// The steps after the fill, each on the full image of one part, or of 64 parts where it keeps
// the parts as they are.
void registerRomStepBenchmarks() {
  const struct {
    const char* name;
    int32_t parts;
    bool (*step)(Image&);
  } steps[] = {
      {"basic_stub", 1,
       [](Image& image) {
         image.parts.front().start = 0x0900;
         return BASICSTUBIMAGE(image, {FINDBASICMACHINE("c64"), std::nullopt});
       }},
      {"patch", 64, [](Image& image) { return PATCHIMAGE(image, *PARSEPATCH("E000=A9,00,60")); }},
      {"unfill", 1,
       [](Image& image) {
         std::fill(image.bytes.begin() + 0x4000, image.bytes.begin() + 0x8000, 0xFF);
         return UNFILLIMAGE(image, {0xFF, 16});
       }},
      {"swap2", 64, [](Image& image) { return SWAPIMAGE(image, 2); }},
      {"swap4", 64, [](Image& image) { return SWAPIMAGE(image, 4); }},
      {"checksum_sum8", 64, [](Image& image) { return checksumStep(image, "sum8@FFFF"); }},
      {"checksum_sum8_carry_solved", 64,
       [](Image& image) { return checksumStep(image, "sum8-carry=E0@E001"); }},
      {"checksum_xor8", 64, [](Image& image) { return checksumStep(image, "xor8@FFFF"); }},
      {"checksum_crc16", 64, [](Image& image) { return checksumStep(image, "crc16-ccitt@FFFE"); }},
      {"checksum_crc32", 64, [](Image& image) { return checksumStep(image, "crc32@FFFC"); }},
      {"lanes", 64,
       [](Image& image) {
         const Image even = LANEIMAGE(image, 2, 0);
         const Image odd = LANEIMAGE(image, 2, 1);
         benchmark::DoNotOptimize(even);
         benchmark::DoNotOptimize(odd);
         return true;
       }},
      {"join_lanes", 1,
       [](Image& image) {
         return JOINLANES(lanesOfTheImage(), {"a", "b"}, image);
       }},
  };
  for (const auto& step : steps) {
    benchmark::RegisterBenchmark((std::string("step/") + step.name).c_str(), stepBenchmark,
                                 step.parts, step.step);
  }
}

extern "C" void referenceMd5(const uint8_t* data, size_t size, uint8_t digest[16]);
extern "C" void referenceSha1(const uint8_t* data, size_t size, uint8_t digest[20]);

// A hash of the full image, ours or the plain C one, in bytes a second.
template <class Hash>
void hashBenchmark(benchmark::State& state, Hash hash) {
  makeImage(1);
  for (auto _ : state)
    hash();
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 65536);
}

void registerHashBenchmarks() {
  benchmark::RegisterBenchmark("hash/md5", hashBenchmark<void (*)()>,
                               [] { benchmark::DoNotOptimize(MD5(BUFFER)); });
  benchmark::RegisterBenchmark("hash/md5_reference_c", hashBenchmark<void (*)()>, [] {
    uint8_t digest[16];
    referenceMd5(BUFFER.data(), BUFFER.size(), digest);
    benchmark::DoNotOptimize(digest);
  });
  benchmark::RegisterBenchmark("hash/sha1", hashBenchmark<void (*)()>,
                               [] { benchmark::DoNotOptimize(SHA1(BUFFER)); });
  benchmark::RegisterBenchmark("hash/sha1_reference_c", hashBenchmark<void (*)()>, [] {
    uint8_t digest[20];
    referenceSha1(BUFFER.data(), BUFFER.size(), digest);
    benchmark::DoNotOptimize(digest);
  });
}

void registerStepBenchmarks() {
  const struct {
    const char* name;
    int32_t parts;
    bool (*step)(Image&);
  } steps[] = {
      {"offset", 1,
       [](Image& image) {
         image.parts.front().end = 0xFFFE;
         return OFFSETIMAGE(image, {Offset::Kind::By, 1});
       }},
      {"crop", 64,
       [](Image& image) {
         return CROPIMAGE(image, {{0x0100, 0xFEFF}});
       }},
      {"exclude", 64,
       [](Image& image) {
         return EXCLUDEIMAGE(image, {{0x0000, 0x00FF}});
       }},
      {"join", 64,
       [](Image& image) {
         JOINIMAGE(image);
         return true;
       }},
      {"fill", 64,
       [](Image& image) {
         image.parts.erase(image.parts.begin() + 1);
         return FILLIMAGE(image, {0xFF, AddressRange{0x0000, 0xFFFF}});
       }},
      {"merge", 1,
       [](Image& image) {
         image.parts.front().end = 0x7FFF;
         std::vector<std::string> names{"a"};
         return MERGEIMAGE(image, names, OTHERHALF, "b", OverlapRule::Fail);
       }},
  };
  for (const auto& step : steps) {
    benchmark::RegisterBenchmark((std::string("step/") + step.name).c_str(), stepBenchmark,
                                 step.parts, step.step);
  }
  registerRomStepBenchmarks();
}

}  // namespace

int main(int argc, char** argv) {
  registerStepBenchmarks();
  registerHashBenchmarks();
  for (const Format& format : FORMATS) {
    for (const int32_t parts : {1, 64}) {
      if (!makeImageFor(format, parts)) continue;
      const std::string suffix = parts == 1 ? "/one_part" : "/64_parts";
      if (format.reader && (parts == 1 || !format.onePartPerFile)) {
        benchmark::RegisterBenchmark(("read/" + std::string(format.key) + suffix).c_str(),
                                     readBenchmark, format, parts);
      }
      benchmark::RegisterBenchmark(("write/" + std::string(format.key) + suffix).c_str(),
                                   writeBenchmark, format, parts);
    }
  }
  for (const Format& format : FORMATS) {
    if (format.reader) {
      benchmark::RegisterBenchmark(("detect/" + std::string(format.key)).c_str(), detectBenchmark,
                                   format, false);
    }
    if (format.reader && format.lines() && !format.contentName.empty()) {
      benchmark::RegisterBenchmark(("detect/" + std::string(format.key) + "/damaged").c_str(),
                                   detectBenchmark, format, true);
    }
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
}
