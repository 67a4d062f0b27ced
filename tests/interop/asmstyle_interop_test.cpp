// Define-byte source in each assembler's style, assembled by that assembler: the bytes come out
// at the addresses they came from. 64tass and acme fill the gaps between parts with 00 in the
// binary they write; ca65 (through ld65) and z80asm put the parts one after the other.
#include "enginetest.h"
#include "peers.h"

namespace zanthery {
namespace {

using test::Args;
using test::readFile;
using test::TempDir;

const std::vector<std::pair<int32_t, std::string>> PARTS = {
    {0x0300, test::randomBytes(1, 300)},
    {0x1000, test::randomBytes(2, 77)},
    {0xC000, test::randomBytes(3, 1000)},
};

// The parts from the lowest address to the highest, 00 between them.
std::string withGaps() {
  const int32_t lowest = PARTS.front().first;
  std::string bytes(static_cast<size_t>(PARTS.back().first - lowest) + PARTS.back().second.size(),
                    '\0');
  for (const auto& [start, part] : PARTS)
    bytes.replace(static_cast<size_t>(start - lowest), part.size(), part);
  return bytes;
}

std::string backToBack() {
  std::string bytes;
  for (const auto& part : PARTS)
    bytes += part.second;
  return bytes;
}

// The source the writer puts under `name` for PARTS in `style`, with `lineBytes` a line.
void writeSource(const std::string& name, std::string_view style, int32_t lineBytes) {
  test::resetEngine();
  for (const auto& [start, bytes] : PARTS)
    test::addPart(start, bytes);
  const AsmStyleRow& row = *FINDASMSTYLE(style);
  const std::string define(row.defineText);
  SPLITSAVEFILENAME(name);
  SAVED = false;
  FORMAT("asm").writer({0, define, std::nullopt, lineBytes, false, row.style});
  ASSERT_TRUE(SAVED) << EXITREASON;
}

TEST(AsmStyles, AreAssembledByTheirAssemblersToTheImage) {
  const struct {
    const char* style;
    const char* assembler;  // empty where it is not installed
    Args (*assemble)(const TempDir& dir);
    std::string (*image)();
  } cases[] = {
      {"64tass", ZANTHERY_64TASS,
       [](const TempDir& dir) {
         return Args{ZANTHERY_64TASS,     "--quiet",         "--nostart", "-o",
                     dir.file("out.bin"), dir.file("in.asm")};
       },
       withGaps},
      {"acme", ZANTHERY_ACME,
       [](const TempDir& dir) {
         return Args{ZANTHERY_ACME, "--format",          "plain",
                     "-o",          dir.file("out.bin"), dir.file("in.asm")};
       },
       withGaps},
      {"ca65", ZANTHERY_CL65,
       [](const TempDir& dir) {
         return Args{ZANTHERY_CL65, "-t", "none", "-o", dir.file("out.bin"), dir.file("in.asm")};
       },
       backToBack},
      {"z80", ZANTHERY_Z80ASM,
       [](const TempDir& dir) {
         return Args{ZANTHERY_Z80ASM, "-i", dir.file("in.asm"), "-o", dir.file("out.bin")};
       },
       backToBack},
  };
  for (const auto& c : cases) {
    if (std::string_view(c.assembler).empty()) continue;
    for (const int32_t lineBytes : {1, 16}) {
      SCOPED_TRACE(std::string(c.style) + ", " + std::to_string(lineBytes) + " bytes a line");
      TempDir dir;
      writeSource(dir.file("in.asm"), c.style, lineBytes);
      test::runPeer(c.assemble(dir));
      EXPECT_EQ(readFile(dir.file("out.bin")), c.image());
    }
  }
}

}  // namespace
}  // namespace zanthery
