// The ROM builder's steps against srec_cat's filters of the same meaning, the Commodore sums and
// the solve against the 6502's loop in a short Python script, the CRCs' parameters against
// crcmod, the hashes against md5sum, sha1sum and zlib, and the BASIC stub against cl65.
#include <sstream>

#include "enginetest.h"
#include "peers.h"

namespace zanthery {
namespace {

using namespace std::string_literals;
using test::Args;
using test::hexDump;
using test::operator+;
using test::randomBytes;
using test::readFile;
using test::runPeer;
using test::Source;
using test::sourceArguments;
using test::TempDir;

// A 2 KiB ROM at E000 with a run of FF in it, and a part apart, as srec_cat writes them.
const std::vector<Source> ROMPARTS = {
    {0xE000, randomBytes(5, 0x300) + std::string(0x80, '\xFF') + randomBytes(6, 0x480)},
    {0x1000, randomBytes(7, 40) + std::string(20, '\xFF')}};

std::string intelFile(const TempDir& dir, const std::vector<Source>& parts, const char* name) {
  const std::string file = dir.file(name);
  runPeer(Args{"srec_cat"} + sourceArguments(dir, parts) + Args{"-o", file, "-intel"});
  return file;
}

std::string ours(const Args& args) {
  const test::ProcessResult result = test::runProcess(Args{test::cliPath(), "-q", "-y"} + args);
  EXPECT_EQ(result.status, 0) << result.err;
  return result.out;
}

// The values the checksums of a run wrote, as their status lines end: "E0 5C".
std::string checksumsWritten(const Args& args) {
  const test::ProcessResult result = test::runProcess(Args{test::cliPath(), "-y"} + args);
  EXPECT_EQ(result.status, 0) << result.err;
  std::istringstream lines(result.out);
  std::string values;
  for (std::string line; std::getline(lines, line);) {
    if (line.starts_with("Image checksum ")) {
      values += (values.empty() ? "" : " ") + line.substr(line.rfind(' ') + 1);
    }
  }
  return values;
}

// srec_cat's listing of an image, which may warn of the holes a CRC runs over.
std::string theirDump(const Args& input) {
  return runPeer(
      Args{"srec_cat", "-disable-sequence-warnings"} + input + Args{"-o", "-", "-hex-dump"}, true);
}

TEST(RomToolsAsSrecCat, EveryStepWithAFilterOfTheSameMeaning) {
  const struct {
    const char* name;
    Args ourOptions;
    Args theirFilter;
  } cases[] = {
      {"sum8", {"--checksum", "sum8@FFF0"}, {"-checksum-positive-b-e", "0xFFF0", "1", "1"}},
      {"sum8-neg", {"--checksum", "sum8-neg@FFF0"}, {"-checksum-negative-b-e", "0xFFF0", "1", "1"}},
      {"sum8-not", {"--checksum", "sum8-not@FFF0"}, {"-checksum-bitnot-b-e", "0xFFF0", "1", "1"}},
      {"sum16", {"--checksum", "sum16@FFF0"}, {"-checksum-positive-l-e", "0xFFF0", "2", "1"}},
      {"sum16 high byte first",
       {"--checksum", "sum16@FFF0,be"},
       {"-checksum-positive-b-e", "0xFFF0", "2", "1"}},
      {"crc16-xmodem", {"--checksum", "crc16-xmodem@FFF0,be"}, {"-crc16-b-e", "0xFFF0", "-xmodem"}},
      {"crc32", {"--checksum", "crc32@FFFC"}, {"-crc32-l-e", "0xFFFC"}},
      {"crc32 of a range",
       {"--checksum", "crc32:E000-E7FF@FFFC,be"},
       {"-crop", "0xE000", "0xE800", "-crc32-b-e", "0xFFFC", "-exclude", "0xE000", "0xE800",
        "-crop", "0xFFFC", "0x10000"}},
      {"swap 2", {"--swap", "2"}, {"-byte-swap", "2"}},
      {"swap 4", {"--swap", "4"}, {"-byte-swap", "4"}},
      {"unfill", {"--unfill", "FF:16"}, {"-unfill", "0xFF", "16"}},
      {"patch",
       {"--patch", "E010=EA,EA,EA", "--patch", "0F00=\"HI\""},
       {"-exclude", "0xE010", "0xE013", "-generate", "0xE010", "0xE013", "-constant", "0xEA",
        "-generate", "0x0F00", "0x0F02", "-repeat-string", "HI"}},
  };
  TempDir dir;
  const std::string rom = intelFile(dir, ROMPARTS, "rom.ihex");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string output = dir.file(std::string(c.name) + ".ihex");
    ours(c.ourOptions + Args{rom, output});
    // srec_cat takes the range of a checksum by cropping the input: the part apart, then the
    // range, then what it wrote.
    Args theirs = Args{rom, "-intel"} + c.theirFilter;
    if (std::string(c.name) == "crc32 of a range") {
      theirs = Args{rom, "-intel", rom, "-intel"} + c.theirFilter;
    }
    EXPECT_EQ(hexDump({output, "-intel"}), theirDump(theirs));
  }
}

TEST(RomToolsAsSrecCat, LanesSplitAndJoinAsSplitAndUnsplit) {
  TempDir dir;
  const std::string image = randomBytes(9, 0x1000);
  test::writeFile(dir.file("image.bin"), image);
  for (const int lanes : {2, 4}) {
    SCOPED_TRACE(lanes);
    ours({"-s", "8000", "--lanes", std::to_string(lanes), "-t", "ihex", dir.file("image.bin"),
          dir.file("rom.ihex")});
    Args joined = {"-m", "--join-lanes"};
    for (int lane = 0; lane < lanes; ++lane) {
      const std::string file = dir.file("rom_" + std::to_string(lane) + ".ihex");
      EXPECT_EQ(hexDump({file, "-intel"}),
                hexDump({dir.file("image.bin"), "-binary", "-offset", "0x8000", "-split",
                         std::to_string(lanes), std::to_string(lane)}));
      joined.push_back(file);
    }
    ours(joined + Args{dir.file("joined.ihex")});
    Args unsplit;
    for (int lane = 0; lane < lanes; ++lane) {
      unsplit = unsplit + Args{dir.file("rom_" + std::to_string(lane) + ".ihex"), "-intel",
                               "-unsplit", std::to_string(lanes), std::to_string(lane)};
    }
    EXPECT_EQ(hexDump({dir.file("joined.ihex"), "-intel"}), hexDump(unsplit));
  }
}

// The 6502's loop of ADC without CLC over the bytes of each file, written independently of the
// engine: the sum with the last carry added and with it dropped.
const char* const ADCLOOP =
    "import sys\n"
    "for name in sys.argv[1:]:\n"
    "    data = open(name, 'rb').read()\n"
    "    total, carry = 0, 0\n"
    "    for byte in data:\n"
    "        total += byte + carry\n"
    "        carry = total >> 8\n"
    "        total &= 255\n"
    "    print('%02X %02X' % ((total + carry) & 255, total))\n";

TEST(CommodoreSums, ComeOutAsTheLoopOfAdcHasThem) {
  TempDir dir;
  std::vector<std::string> names;
  for (uint32_t seed = 0; seed < 6; ++seed) {
    const std::string rom = randomBytes(seed + 20, 0x800 + seed * 77);
    test::writeFile(dir.file("rom.bin"), rom);
    const std::string target = test::hex(0xE0 + static_cast<int32_t>(seed)).substr(4);
    const std::string kind = seed % 2 == 0 ? "sum8-carry" : "sum8-carry-old";
    const std::string at = test::hex(0xE000 + static_cast<int32_t>(seed * 100)).substr(2);
    const std::string name = dir.file("solved" + std::to_string(seed) + ".bin");
    ours({"-s", "E000", "--checksum", kind + "=" + target + "@" + at, dir.file("rom.bin"), name});
    names.push_back(name);
  }
  const std::string sums = runPeer(Args{"python3", "-c", ADCLOOP} + names);
  std::istringstream lines(sums);
  uint32_t seed = 0;
  for (std::string carried, dropped; lines >> carried >> dropped; ++seed) {
    SCOPED_TRACE(seed);
    EXPECT_EQ(seed % 2 == 0 ? carried : dropped,
              test::hex(0xE0 + static_cast<int32_t>(seed)).substr(4));
  }
  EXPECT_EQ(seed, 6u);
  // Without a target, the sum itself is written, as the loop gives it.
  test::writeFile(dir.file("rom.bin"), randomBytes(40, 0x2000));
  const std::string loop = runPeer({"python3", "-c", ADCLOOP, dir.file("rom.bin")});
  EXPECT_EQ(checksumsWritten({"-s", "E000", "--checksum", "sum8-carry@0000", "--checksum",
                              "sum8-carry-old:E000-FFFF@0001", dir.file("rom.bin"),
                              dir.file("sums.ihex")}) +
                "\n",
            loop);
}

TEST(CrcParameters, AreThoseOfTheCatalogueAsCrcmodHasThem) {
  const std::string crcmod = "/usr/bin/python3";
  if (test::runProcess({crcmod, "-c", "import crcmod"}).status != 0) {
    GTEST_SKIP() << "crcmod is not installed";
  }
  TempDir dir;
  test::writeFile(dir.file("rom.bin"), randomBytes(11, 3000));
  const std::string crcs =
      checksumsWritten({"-s", "1000", "--checksum", "crc16-ccitt:1000-1BB7@0000", "--checksum",
                        "crc16-xmodem:1000-1BB7@0002", "--checksum", "crc32:1000-1BB7@0004",
                        dir.file("rom.bin"), dir.file("crcs.ihex")});
  EXPECT_EQ(crcs + "\n",
            runPeer({crcmod, "-c",
                     "import sys, crcmod.predefined as p\n"
                     "data = open(sys.argv[1], 'rb').read()\n"
                     "print('%04X %04X %08X' % (p.mkCrcFun('crc-ccitt-false')(data),\n"
                     "      p.mkCrcFun('xmodem')(data), p.mkCrcFun('crc-32')(data)))\n",
                     dir.file("rom.bin")}));
}

// One line a file written, read back: md5sum's and sha1sum's digests, zlib's CRC-32 and the size.
TEST(Hashes, OfEveryFileWrittenAreThoseOfMd5sumSha1sumAndZlib) {
  TempDir dir;
  const std::string rom = intelFile(dir, ROMPARTS, "rom.ihex");
  const struct {
    const char* name;
    Args options;
  } cases[] = {
      {"parts.bin", {}},
      {"chip.bin", {"--chip", "2716"}},
      {"lane.bin", {"--lanes", "2"}},
      {"one.ihex", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string printed = ours(c.options + Args{"--hashes", rom, dir.file(c.name)});
    std::istringstream lines(printed);
    Args md5 = {"md5sum"};
    Args sha1 = {"sha1sum"};
    Args zlib = {"python3", "-c",
                 "import sys, zlib\n"
                 "for name in sys.argv[1:]:\n"
                 "    data = open(name, 'rb').read()\n"
                 "    print('%s size %d crc %08x' % (name, len(data), zlib.crc32(data)))\n"};
    std::string sizes;
    std::string md5s;
    std::string sha1s;
    size_t count = 0;
    for (std::string line; std::getline(lines, line); ++count) {
      std::istringstream words(line);
      std::string name, size, crc, md5sum, sha1sum, word;
      words >> name >> word >> size >> word >> crc >> word >> md5sum >> word >> sha1sum;
      sizes += name + " size " + size + " crc " + crc + "\n";
      md5s += md5sum + "  " + name + "\n";
      sha1s += sha1sum + "  " + name + "\n";
      md5.push_back(name);
      sha1.push_back(name);
      zlib.push_back(name);
    }
    EXPECT_EQ(runPeer(md5), md5s);
    EXPECT_EQ(runPeer(sha1), sha1s);
    EXPECT_EQ(runPeer(zlib), sizes);
    // Two parts, two chips, and two lanes of two parts each.
    const std::string name = c.name;
    EXPECT_EQ(count, name == "one.ihex" ? 1u : name == "lane.bin" ? 4u : 2u);
  }
}

// cc65's C64 start-up puts the same line before the code: 10 SYS 2061 at 0801.
TEST(BasicStubs, AreTheLineCl65PutsBeforeTheCode) {
  const std::string cl65 = ZANTHERY_CL65;
  if (cl65.empty()) GTEST_SKIP() << "cc65 is not installed";
  TempDir dir;
  test::writeFile(dir.file("code.s"), "        lda #0\n        sta $d020\n        rts\n");
  runPeer({cl65, "-t", "c64", "-C", "c64-asm.cfg", "-u", "__EXEHDR__", "-o", dir.file("cl65.prg"),
           dir.file("code.s")});
  const std::string theirs = readFile(dir.file("cl65.prg"));
  // The code alone, at 080D: their file less its load address and its 12 bytes of BASIC.
  test::writeFile(dir.file("code.bin"), theirs.substr(14));
  ours({"-s", "080D", "--basic-stub", "c64", "-t", "prg", dir.file("code.bin"),
        dir.file("ours.prg")});
  // cc65 numbers its line after its own version; ours is line 10.
  EXPECT_EQ(readFile(dir.file("ours.prg")), theirs.substr(0, 4) + "\x0A\x00"s + theirs.substr(6));
}

}  // namespace
}  // namespace zanthery
