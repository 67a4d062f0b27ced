/*
 * Checks the description that DESCRIBEIMAGE gives of the image in the engine. Each test resets the
 * engine, lays parts down in order with addPart and describes the result; the table test turns the
 * ImageInfo into text lines with shown, so that one comparison covers parts, gaps, overlaps,
 * totals and block map. The expected checksums come from the same CRC32, which a test of its own
 * ties to fixed values first.
 */
#include "image.h"

#include "enginetest.h"

namespace zanthery {
namespace {

using test::addPart;

// The span only points into `text`, so the string must outlive its use; a temporary in the same
// full expression, as in the Crc32 test, lives long enough.
std::span<const uint8_t> bytesOf(std::string_view text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

TEST(Crc32, IsTheCommonOne) {
  EXPECT_EQ(CRC32(bytesOf("123456789")), 0xCBF43926u);
  // No bytes give 0, while a single zero byte does not, so leading zeros count in the checksum.
  EXPECT_EQ(CRC32(bytesOf("")), 0u);
  EXPECT_EQ(CRC32(bytesOf(std::string(1, '\0'))), 0xD202EF8Du);
}

// The description as lines: "part 1 0400-07FF 1024 <crc>", "gap ...", "overlap 1 3 ...",
// "total 1088 filled 1072", then the blocks that are not empty, "block 1 1024".
std::vector<std::string> shown(const ImageInfo& info) {
  std::vector<std::string> lines;
  for (const PartInfo& part : info.parts) {
    // Addresses are padded to four digits, but an empty part at 0000 ends at -1, which comes out
    // as FFFFFFFF.
    lines.push_back("part " + std::to_string(part.number) + " " + INTTOHEX(part.start, 4) + "-" +
                    INTTOHEX(part.end, 4) + " " + std::to_string(part.length) + " " +
                    INTTOHEX(static_cast<int32_t>(part.crc32), 8));
  }
  for (const AddressRange& gap : info.gaps)
    lines.push_back("gap " + INTTOHEX(gap.start, 4) + "-" + INTTOHEX(gap.end, 4));
  for (const Overlap& overlap : info.overlaps) {
    lines.push_back("overlap " + std::to_string(overlap.first) + " " +
                    std::to_string(overlap.second) + " " + INTTOHEX(overlap.range.start, 4) + "-" +
                    INTTOHEX(overlap.range.end, 4));
  }
  lines.push_back("total " + std::to_string(info.total) + " filled " + std::to_string(info.filled));
  constexpr const char* FILLS[] = {"empty", "partial", "full"};
  for (int32_t block = 0; block < MAPBLOCKS; ++block) {
    // Empty blocks are left out, so a case lists just the blocks its parts touch and an unexpected
    // one still shows up as an extra line.
    if (info.fill(block) == BlockFill::Empty) continue;
    lines.push_back("block " + std::to_string(block) + " " +
                    std::to_string(info.blockFilled[static_cast<size_t>(block)]) + " " +
                    FILLS[static_cast<int>(info.fill(block))]);
  }
  return lines;
}

std::string crcOf(const std::string& bytes) {
  return INTTOHEX(static_cast<int32_t>(CRC32(bytesOf(bytes))), 8);
}

TEST(ImageDescription, GivesPartsGapsOverlapsAndTheMap) {
  const std::string kib(1024, 'k');
  const std::string a(32, 'a');
  const std::string b(32, 'b');
  // Two different halves of 16 bytes: placed at 03F0, the a's end block 0 at 03FF and the b's
  // begin block 1 at 0400.
  const std::string ab = a.substr(0, 16) + b.substr(16);
  const struct {
    const char* name;
    // Parts are added in this order, and a later one overwrites the image bytes of an earlier one.
    // In GapAndOverlap part 3 replaces the last 16 bytes of part 1, so the checksum of part 1
    // covers 1008 k's and 16 b's. The total counts lengths, 1024 + 32 + 32 = 1088; filled counts
    // the 16 shared addresses once, 1072.
    std::vector<std::pair<int32_t, std::string>> parts;
    std::vector<std::string> lines;
  } cases[] = {
      {"NoParts", {}, {"total 0 filled 0"}},
      {"GapAndOverlap",
       {{0x400, kib}, {0xC00, a}, {0x7F0, b}},
       {"part 1 0400-07FF 1024 " + crcOf(kib.substr(0, 1008) + b.substr(0, 16)),
        "part 2 0C00-0C1F 32 " + crcOf(a), "part 3 07F0-080F 32 " + crcOf(b), "gap 0810-0BFF",
        "overlap 1 3 07F0-07FF", "total 1088 filled 1072", "block 1 1024 full",
        "block 2 16 partial", "block 3 32 partial"}},
      {"TouchingPartsLeaveNoGap",
       {{0x0, a}, {0x20, b}},
       {"part 1 0000-001F 32 " + crcOf(a), "part 2 0020-003F 32 " + crcOf(b), "total 64 filled 64",
        "block 0 64 partial"}},
      {"PartInsideAnother",
       {{0x100, a}, {0x108, b.substr(0, 8)}},
       {"part 1 0100-011F 32 " + crcOf(a.substr(0, 8) + b.substr(0, 8) + a.substr(16)),
        "part 2 0108-010F 8 " + crcOf(b.substr(0, 8)), "overlap 1 2 0108-010F",
        "total 40 filled 32", "block 0 32 partial"}},
      {"EmptyPartsFillNothing",
       {{0x300, ""}, {0x0, ""}, {0xFFE0, a}},
       {"part 1 0300-02FF 0 00000000", "part 2 0000-FFFFFFFF 0 00000000",
        "part 3 FFE0-FFFF 32 " + crcOf(a), "total 32 filled 32", "block 63 32 partial"}},
      {"PartAcrossBlocks",
       {{0x3F0, ab}},
       {"part 1 03F0-040F 32 " + crcOf(ab), "total 32 filled 32", "block 0 16 partial",
        "block 1 16 partial"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::resetEngine();
    for (const auto& [start, bytes] : c.parts)
      addPart(start, bytes);
    EXPECT_EQ(shown(DESCRIBEIMAGE()), c.lines);
  }
}

// 65536 bytes over 64 blocks are 1024 to a block, the count at which a block is full.
TEST(ImageDescription, FullSpaceIsSixtyFourFullBlocks) {
  test::resetEngine();
  addPart(0, std::string(65536, 'x'));
  const ImageInfo info = DESCRIBEIMAGE();
  EXPECT_EQ(info.filled, 65536);
  for (int32_t block = 0; block < MAPBLOCKS; ++block)
    EXPECT_EQ(info.fill(block), BlockFill::Full) << block;
}

}  // namespace
}  // namespace zanthery
