// The shaping steps against srec_cat's filters of the same meaning, on the same files: what we
// write, srec_cat reads as the image its own filter makes.
#include "enginetest.h"
#include "peers.h"

namespace zanthery {
namespace {

using test::Args;
using test::hex;
using test::hexDump;
using test::operator+;
using test::randomBytes;
using test::readFile;
using test::runPeer;
using test::Source;
using test::sourceArguments;
using test::TempDir;

// Parts apart and overlapping, with the same bytes where they overlap, so that srec_cat reads
// the file without a complaint.
const std::vector<Source> PARTS = {{0x0200, randomBytes(1, 300)},
                                   {0x1000, randomBytes(2, 17)},
                                   {0xE000, randomBytes(3, 1000)},
                                   {0xFFC0, randomBytes(4, 64)}};

// The parts as an Intel HEX file that srec_cat writes.
std::string intelFile(const TempDir& dir, const std::vector<Source>& parts, const char* name) {
  const std::string file = dir.file(name);
  runPeer(Args{"srec_cat"} + sourceArguments(dir, parts) + Args{"-o", file, "-intel"});
  return file;
}

// zanthery-cli, quiet, must convert.
void ours(const Args& args) {
  const test::ProcessResult result = test::runProcess(Args{test::cliPath(), "-q"} + args);
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.err, "");
}

TEST(ShapedAsSrecCatShapes, EveryStepWithAFilterOfTheSameMeaning) {
  const struct {
    const char* name;
    Args ourOptions;
    Args theirFilter;
    bool withRoom = false;
  } cases[] = {
      {"fill a range", {"--fill", "EA:0100-02FF"}, {"-fill", "0xEA", "0x0100", "0x0300"}},
      {"fill to the end", {"--fill", "00:F000+1000"}, {"-fill", "0x00", "0xF000", "0x10000"}},
      {"crop", {"--crop", "0250-1008"}, {"-crop", "0x0250", "0x1009"}},
      {"crop twice",
       {"--crop", "0200-0200", "--crop", "E100+10"},
       {"-crop", "0x0200", "0x0201", "0xE100", "0xE110"}},
      {"exclude", {"--exclude", "0210-E0FF"}, {"-exclude", "0x0210", "0xE100"}},
      {"offset down", {"--offset", "-0200"}, {"-offset", "-0x200"}},
      {"offset to", {"--offset", "=0000"}, {"-offset", "-0x200"}},
      {"offset up", {"--offset", "+0001"}, {"-offset", "0x1"}, true},
  };
  TempDir dir;
  const std::string all = intelFile(dir, PARTS, "in.ihex");
  // Without its last byte, the image has room to move up.
  const std::string room = intelFile(
      dir, {PARTS[0], PARTS[1], PARTS[2], {0xFFC0, PARTS[3].bytes.substr(0, 63)}}, "room.ihex");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string input = c.withRoom ? room : all;
    const std::string output = dir.file(std::string(c.name) + ".ihex");
    ours(Args{"-y"} + c.ourOptions + Args{input, output});
    EXPECT_EQ(hexDump({output, "-intel"}), hexDump(Args{input, "-intel"} + c.theirFilter));
  }
}

TEST(ShapedAsSrecCatShapes, AFilledRomAsOneBinaryFile) {
  TempDir dir;
  const std::string rom = test::fixture("intelhex/64tass-rom-e000-vectors.hex");
  ours({"--fill", "FF:E000-FFFF", rom, dir.file("rom.bin")});
  runPeer({"srec_cat", rom, "-intel", "-fill", "0xFF", "0xE000", "0x10000", "-offset", "-0xE000",
           "-o", dir.file("theirs.bin"), "-binary"});
  EXPECT_EQ(readFile(dir.file("rom.bin")), readFile(dir.file("theirs.bin")));
  // sdcc's records out of order, joined, are the binary srec_cat writes from 0000 on.
  const std::string blink = test::fixture("intelhex/sdcc-8051-blink-unsorted.ihx");
  ours({"--join", blink, dir.file("blink.bin")});
  runPeer({"srec_cat", blink, "-intel", "-o", dir.file("blink-theirs.bin"), "-binary"}, true);
  EXPECT_EQ(readFile(dir.file("blink.bin")), readFile(dir.file("blink-theirs.bin")));
}

// Each chip file is what srec_cat makes of its window: cropped, moved to 0000 and filled to the
// chip's size.
TEST(ShapedAsSrecCatShapes, ChipsAsCroppedMovedAndFilledWindows) {
  TempDir dir;
  const std::string input = intelFile(dir, PARTS, "in.ihex");
  const struct {
    const char* name;
    Args options;
    int32_t size;
    const char* fill;
    std::vector<int32_t> windows;
  } cases[] = {
      {"2716 chips", {"--chip", "2716"}, 0x800, "0xFF", {0x0000, 0x1000, 0xE000, 0xF800}},
      {"a fill byte",
       {"--chip", "1000", "--fill", "EA:0200-0200"},
       0x1000,
       "0xEA",
       {0x0000, 0x1000, 0xE000, 0xF000}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir out;
    ours(Args{"-y"} + c.options + Args{input, out.file("chip.bin")});
    ASSERT_EQ(out.names().size(), c.windows.size());
    for (const int32_t start : c.windows) {
      const std::string chip = out.file("chip" + INTTOHEX(start, 4) + ".bin");
      runPeer({"srec_cat", input, "-intel", "-crop", hex(start), hex(start + c.size), "-offset",
               "-" + hex(start), "-fill", c.fill, "0", hex(c.size), "-o", out.file("theirs.bin"),
               "-binary"});
      EXPECT_TRUE(readFile(chip) == readFile(out.file("theirs.bin"))) << chip;
    }
  }
}

TEST(ShapedAsSrecCatShapes, MergedInputsFollowSrecCatsRulesForBytesReadTwice) {
  TempDir dir;
  const std::string a = intelFile(dir, {{0x0500, "\x01\x02\x03"}}, "a.ihex");
  const std::string agrees = intelFile(dir, {{0x0501, "\x02\x03\x04"}}, "agrees.ihex");
  const std::string differs = intelFile(dir, {{0x0501, "\x02\x09"}}, "differs.ihex");
  const std::string elsewhere = intelFile(dir, PARTS, "elsewhere.ihex");
  const std::string out = dir.file("out.ihex");
  // Bytes read twice that agree are taken, with srec_cat's warning; several files are one image.
  // Joined, what we write holds each byte once, as srec_cat reads it without a warning.
  ours({"-y", "-m", "--join", a, agrees, out});
  EXPECT_EQ(hexDump({out, "-intel"}),
            runPeer({"srec_cat", a, "-intel", agrees, "-intel", "-o", "-", "-hex-dump"}, true));
  ours({"-y", "-m", a, dir.file("elsewhere.ihex"), out});
  EXPECT_EQ(hexDump({out, "-intel"}), hexDump({a, "-intel", elsewhere, "-intel"}));
  // Bytes that differ fail both, unless the later one is to win.
  EXPECT_EQ(test::runProcess({test::cliPath(), "-q", "-y", "-m", a, differs, out}).status, 1);
  EXPECT_EQ(
      test::runProcess({"srec_cat", a, "-intel", differs, "-intel", "-o", "-", "-hex-dump"}).status,
      1);
  ours({"-y", "-m", "--join", "--overlap", "last", a, differs, out});
  EXPECT_EQ(hexDump({out, "-intel"}), runPeer({"srec_cat", "-contradictory-bytes=warning", a,
                                               "-intel", differs, "-intel", "-o", "-", "-hex-dump"},
                                              true));
}

// A merge writes each address once, without --join: the same file merged with itself, and two
// files whose bytes overlap with one of them kept, read back by srec_cat without a warning of
// bytes read twice and by Python's intelhex without an overlap error.
TEST(ShapedAsSrecCatShapes, MergedInputsWriteEachAddressOnce) {
  TempDir dir;
  const std::string a = intelFile(dir, {{0x0500, "\x01\x02\x03"}}, "a.ihex");
  const std::string differs = intelFile(dir, {{0x0501, "\x02\x09\x0A"}}, "differs.ihex");
  const std::string elsewhere = intelFile(dir, PARTS, "elsewhere.ihex");
  const std::string out = dir.file("out.ihex");
  const struct {
    Args options;
    Args theirs;  // srec_cat's inputs of the same image
  } cases[] = {
      {{"-m", elsewhere, elsewhere}, {elsewhere, "-intel"}},
      {{"-m", "--overlap", "last", a, differs},
       {a, "-intel", "-exclude", "0x0501", "0x0504", differs, "-intel"}},
      {{"-m", "--overlap", "first", a, differs},
       {a, "-intel", differs, "-intel", "-exclude", "0x0500", "0x0503"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.options));
    ours(Args{"-y"} + c.options + Args{out});
    EXPECT_EQ(hexDump({out, "-intel"}), hexDump(c.theirs));
    if (!std::string(ZANTHERY_HEXINFO).empty()) runPeer({ZANTHERY_HEXINFO, out});
  }
}

}  // namespace
}  // namespace zanthery
