// --chip and --mirror: the image written as EPROM files, each from 0000 and filled to its size.
#include <sys/stat.h>

#include "clitest.h"

namespace zanthery {
namespace {

using namespace std::string_literals;
using test::lines;
using test::Outcome;
using test::readFile;
using test::ROM;
using test::ROMCODE;
using test::ROMVECTORS;
using test::runCli;
using test::TempDir;
using test::writeFile;

// Comes on standard error ahead of the names of the files written, and ends with its own newline
// so that a test can append what follows. Runs with -q print none of it.
const std::string FILLNOTE =
    "zanthery-cli: chips hold FF where the image holds no byte, as an erased EPROM does; --fill "
    "BYTE gives another\n";

// Pads at the end, which suits a chip whose bytes begin its window. The bytes must not be longer
// than size, as the difference is unsigned: one byte 01 and a size of 0800 give 01 and then 2047
// times FF.
std::string filled(const std::string& bytes, size_t size, char fill = '\xFF') {
  return bytes + std::string(size - bytes.size(), fill);
}

// A 2716 holds 0800 bytes, so its windows start at multiples of 0800. ROM has bytes in the windows
// from E000 and F800; the two between them, E800-EFFF and F000-F7FF, hold none and get no file.
TEST(ChipFiles, AreTheWindowsThatHoldAByteEachFromZero) {
  TempDir dir;
  const std::string out = dir.file("rom.bin");
  const Outcome result = runCli({"--from", "ihex", "--chip", "2716", ROM, out});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.err, FILLNOTE + "zanthery-cli: wrote " + dir.file("romE000.bin") + ", " +
                            dir.file("romF800.bin") + ": one file a chip\n");
  // The status lines give the addresses each chip was cut from, although its file starts at 0000,
  // and they count the filled bytes too: 2048 + 2048 = 4096.
  EXPECT_EQ(
      result.out,
      lines({"Conversion started", "File to convert : ", ROM, "Start address   : 0000",
             "Save to         : " + out, "Start address read  0000",
             "Image cut into chips of 0800 bytes, FF where it holds no byte: E000-E7FF and "
             "F800-FFFF",
             "Conversion write started",
             "File part 1 loaded, startaddress = E000 endaddress = E7FF", "Bytes in part 1 2048",
             "File part 2 loaded, startaddress = F800 endaddress = FFFF", "Bytes in part 2 2048",
             "Total bytes 4096", "Conversion finished to ", out}));
  // With two chips the chosen rom.bin is itself not written: each file takes that name with the
  // start of its window before the extension.
  EXPECT_EQ(dir.names(), (std::vector<std::string>{"romE000.bin", "romF800.bin"}));
  EXPECT_TRUE(readFile(dir.file("romE000.bin")) == filled(ROMCODE, 0x800));
  // The vectors lie at FFFA, 07FA bytes into the window from F800, so here the fill comes before
  // them and they take up the last six bytes.
  EXPECT_TRUE(readFile(dir.file("romF800.bin")) == std::string(0x7FA, '\xFF') + ROMVECTORS);
}

// The note of the fill speaks of chips written with an address the image does not fill: of none
// where every chip is full, mirrored or not.
TEST(ChipFiles, AreNotedAsFilledOnlyWhereAChipHoldsTheFillByte) {
  TempDir dir;
  const std::string chip(0x800, '\x5A');
  writeFile(dir.file("full.bin"), chip);
  // One byte more than a chip holds reaches into the window from 0800, whose other 2047 addresses
  // take the fill. That case alone expects the note.
  writeFile(dir.file("more.bin"), chip + "\x01");
  const struct {
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {{"--chip", "2716", dir.file("full.bin"), dir.file("one.bin")}, ""},
      {{"--chip", "2716", "--mirror", "2732", dir.file("full.bin"), dir.file("mirrored.bin")}, ""},
      {{"--chip", "2716", dir.file("more.bin"), dir.file("two.bin")},
       FILLNOTE + "zanthery-cli: wrote " + dir.file("two0000.bin") + ", " +
           dir.file("two0800.bin") + ": one file a chip\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.back());
    const Outcome result = runCli(c.args);
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, c.err);
  }
  // A 2732 is twice the size of a 2716, so the mirrored file is the full chip two times over, with
  // no fill between the copies.
  EXPECT_TRUE(readFile(dir.file("mirrored.bin")) == chip + chip);
  EXPECT_TRUE(readFile(dir.file("two0800.bin")) == filled("\x01", 0x800));
}

// A 2764 covers E000-FFFF in one window, so code and vectors share one chip and no address goes
// into the file name. The range of --fill ends at E0FF, well short of the vectors.
TEST(ChipFiles, OneChipTakesTheChosenNameAndItsFillFromFill) {
  TempDir dir;
  const Outcome result = runCli({"-q", "--from", "ihex", "--fill", "EA:E000-E0FF", "--chip", "2764",
                                 ROM, dir.file("rom.ihex")});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(dir.names(), std::vector<std::string>{"rom.ihex"});
  // Reading the Intel HEX file back into raw binary lets the chip be compared byte for byte: 1FFA
  // bytes of code and fill, then six of vectors, make 2000.
  const Outcome back = runCli({"-q", dir.file("rom.ihex"), dir.file("back.bin")});
  EXPECT_EQ(back.status, 0) << back.err;
  // Every address the image does not fill holds the fill's byte, inside its range or not.
  EXPECT_TRUE(readFile(dir.file("back.bin")) == filled(ROMCODE, 0x1FFA, '\xEA') + ROMVECTORS);
}

// An image of empty parts alone, as an end record with nothing before it gives, fills no chip.
TEST(ChipFiles, NoneComeOfAnImageWithoutAByte) {
  TempDir dir;
  writeFile(dir.file("empty.ihex"), ":00000001FF\n");
  const Outcome result =
      runCli({"-q", "--chip", "2716", "-t", "bin", dir.file("empty.ihex"), dir.file("rom.bin")});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.out, "");
  // The reason comes on standard error even with -q, which silences the status lines and notes
  // alone.
  EXPECT_EQ(result.err, test::notConverted({"Empty input file, nothing to convert to"}));
  EXPECT_EQ(dir.names(), std::vector<std::string>{"empty.ihex"});
}

TEST(ChipFiles, EveryFormatWritesAFileForEachChip) {
  for (const Format& format : FORMATS) {
    SCOPED_TRACE(std::string(format.key));
    TempDir dir;
    const std::string out = dir.file("rom" + std::string(format.extensions[0]));
    // The format is named with -t because not every format has an extension to be chosen by, as
    // dos33 and amsdos show in the help.
    const Outcome result =
        runCli({"-q", "--from", "ihex", "-t", std::string(format.key), "--chip", "0100", ROM, out});
    // A chip's bytes lie from 0000 on, where a cartridge holds none.
    if (format.key == "crt") {
      EXPECT_EQ(result.status, 1);
      EXPECT_TRUE(dir.names().empty());
      continue;
    }
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(dir.names(),
              (std::vector<std::string>{"romE000" + std::string(format.extensions[0]),
                                        "romFF00" + std::string(format.extensions[0])}));
    // Formats without a reader are written only, so for them the names of the two files are all
    // that is checked.
    if (!format.reader) continue;
    // Read back, each chip lies at 0000 and fills its 256 bytes.
    const Outcome info = runCli({"-q", "--info", "--from", std::string(format.key),
                                 dir.file("romFF00" + std::string(format.extensions[0]))});
    EXPECT_EQ(info.status, 0) << info.err;
    EXPECT_NE(info.out.find("\n   1  0000   00FF      256  "), std::string::npos) << info.out;
  }
}

// A full image in chips of 256 bytes is 256 files, more than an image holds parts: each is
// written and reported.
TEST(ChipFiles, OutnumberThePartsAnImageHolds) {
  TempDir dir;
  std::string image;
  // Every address from 0000 to FFFF gets a byte, so each of the 256 windows is written and none
  // needs filling.
  for (int i = 0; i < 0x10000; ++i)
    image.push_back(static_cast<char>(i * 7));
  writeFile(dir.file("full.bin"), image);
  // A directory of their own lets the chips be counted without full.bin among them.
  ASSERT_EQ(::mkdir(dir.file("chips").c_str(), 0755), 0);
  const Outcome result =
      runCli({"-t", "bin", "--chip", "0100", dir.file("full.bin"), dir.file("chips/rom.bin")});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(test::namesIn(dir.file("chips")).size(), 256u);
  EXPECT_TRUE(readFile(dir.file("chips/romFF00.bin")) == image.substr(0xFF00));
  EXPECT_NE(result.out.find("\nFile part 256 loaded, startaddress = FF00 endaddress = FFFF\n"
                            "Bytes in part 256 256\nTotal bytes 65536\n"),
            std::string::npos);
}

TEST(ChipFiles, AMirrorRepeatsEachChipToTheSocketsSize) {
  TempDir dir;
  const Outcome result = runCli(
      {"-q", "--from", "ihex", "--chip", "2764", "--mirror", "27256", ROM, dir.file("rom.bin")});
  EXPECT_EQ(result.status, 0) << result.err;
  // The chip is built whole before it is repeated: 8192 bytes four times over fill the 32768 of a
  // 27256, vectors at the end of each copy.
  const std::string chip = filled(ROMCODE, 0x1FFA) + ROMVECTORS;
  EXPECT_TRUE(readFile(dir.file("rom.bin")) == chip + chip + chip + chip);
}

TEST(ChipFiles, SizesThatAreNoChipAreUsageErrors) {
  TempDir dir;
  const std::string in = dir.file("in.bin");
  writeFile(in, "\x01");
  const std::string out = dir.file("out.bin");
  const std::string chip =
      " is not a chip: 2708, 2716, 2732, 2764, 27128, 27256 or 27512, 27C16 to 27C512, 2532, "
      "28C16, 28C64 or 28C256, with a letter or a speed after it as 2764A or 27C256-15; a size "
      "from 1K to 64K; or a power of two from 0100 to 10000 in hex";
  // 3000 is hex but no power of two, 80 is one but below 0100, and a mirror may not be smaller
  // than its chip.
  test::expectUsageErrors({
      {{"--chip", "3000", in, out}, "--chip: \"3000\"" + chip},
      {{"--chip", "80", in, out}, "--chip: \"80\"" + chip},
      {{"--chip", "2764", "--mirror", "1234", in, out}, "--mirror: \"1234\"" + chip},
      {{"--chip", "2764", "--mirror", "2716", in, out},
       "--mirror: \"2716\" is smaller than the chip of --chip"},
      {{"--mirror", "2716", in, out}, "--mirror goes with --chip"},
      {{"--diff", "--chip", "2716", in, in}, "--chip cuts what is written: no --diff"},
  });
  EXPECT_EQ(dir.names(), std::vector<std::string>{"in.bin"});
}

}  // namespace
}  // namespace zanthery
