// The record forms loaders demand: S-records of 24 and 32-bit addresses, without header or count
// or with a header of the run's text, Intel HEX with an extended linear address record first,
// and the name a cartridge carries; and what does not fit them refused before anything is read.
#include "clitest.h"
#include "fileheaders.h"
#include "recordtext.h"

namespace zanthery {
namespace {

using namespace std::string_literals;
using test::Outcome;
using test::readFile;
using test::runCli;
using test::TempDir;
using test::writeFile;

// Each case turns the same three bytes at 0300 into one whole expected file. The data record's
// type follows the address width and settles the closing record too: S1 ends with S9, S2 with S8
// and S3 with S7.
TEST(RecordForms, AreWrittenAsTheOptionsAsk) {
  // The s suffix keeps the zero byte in the middle; as a plain C string the text would end after
  // A9.
  const std::string three = "\xA9\x00\x60"s;
  // With neither --header nor --no-header, the S0 record carries HDR.
  const std::string s0 = test::sRecord('0', 0, "HDR");
  // An S5 record has no data: its address field holds the number of data records, here 1 because
  // three bytes fit one record.
  const std::string s5 = test::sRecord('5', 1, "");
  const struct {
    std::vector<std::string> options;
    std::string file;
  } cases[] = {
      {{"-t", "srec", "--address-width", "16"},
       s0 + test::sRecord('1', 0x0300, three) + s5 + test::sRecord('9', 0x0300, "")},
      {{"-t", "srec", "--address-width", "24"},
       s0 + test::sRecord('2', 0x0300, three) + s5 + test::sRecord('8', 0x0300, "")},
      {{"-t", "srec", "--address-width", "32", "--exec", "0301"},
       s0 + test::sRecord('3', 0x0300, three) + s5 + test::sRecord('7', 0x0301, "")},
      {{"-t", "srec", "--no-header", "--no-count"},
       test::sRecord('1', 0x0300, three) + test::sRecord('9', 0x0300, "")},
      {{"-t", "srec", "--header", "ROM 1.2"},
       test::sRecord('0', 0, "ROM 1.2") + test::sRecord('1', 0x0300, three) + s5 +
           test::sRecord('9', 0x0300, "")},
      {{"-t", "ihex", "--address-width", "32"},
       test::intelHexRecord(0, 4, "\x00\x00"s) + test::intelHexRecord(0x0300, 0, three) +
           ":00000001FF\n"},
      {{"-t", "ihex", "--address-width", "16"},
       test::intelHexRecord(0x0300, 0, three) + ":00000001FF\n"},
  };
  TempDir dir;
  writeFile(dir.file("in.bin"), three);
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.options));
    // All cases write the same output, so -y lets each replace the file before it. The name "out"
    // has no extension, which leaves the format to the case's -t.
    std::vector<std::string> args = {"-q", "-y", "-s", "0300"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    args.push_back(dir.file("in.bin"));
    args.push_back(dir.file("out"));
    const Outcome result = runCli(args);
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(readFile(dir.file("out")), c.file);
  }
}

// One byte at 8000 becomes a full 8 KiB chip: 60, then 1FFF bytes of EA from --fill, 2000 in all.
TEST(RecordForms, NameTheCartridgeAsAsked) {
  TempDir dir;
  writeFile(dir.file("in.bin"), "\x60");
  const Outcome result = runCli({"-q", "-s", "8000", "--crt-name", "Border 2", "--fill", "EA",
                                 dir.file("in.bin"), dir.file("game.crt")});
  EXPECT_EQ(result.status, 0) << result.err;
  // Comparing inside EXPECT_TRUE keeps a mismatch from printing two 8 KiB binary strings.
  EXPECT_TRUE(readFile(dir.file("game.crt")) ==
              test::crtHeader(0, 1, "Border 2") +
                  test::chipPacket(0x8000, "\x60" + std::string(0x1FFF, '\xEA')));
}

// The input file is never created here, so each refusal has to come from the options and the names
// alone.
TEST(RecordForms, RefuseWhatTheFormatWrittenHasNoPlaceFor) {
  TempDir dir;
  const std::string in = dir.file("in.bin");
  // The lengths sit one past their limits. An S-record's length byte counts at most 255, less two
  // address bytes and a checksum, which leaves 252 characters of header, so 253 fail; a
  // cartridge's name fails at 33 and when empty.
  test::expectUsageErrors({
      {{"--address-width", "20", in, dir.file("a.srec")},
       "--address-width: \"20\" is not an address width: 16, 24 or 32"},
      {{"--address-width", "24", in, dir.file("a.ihex")},
       "--address-width 24: Intel HEX addresses are 16 or 32 bits"},
      {{"--address-width", "32", in, dir.file("a.tek")},
       "--address-width goes with S-records and Intel HEX: tek is none"},
      {{"--no-header", in, dir.file("a.ihex")}, "--no-header goes with S-records: ihex is none"},
      {{"--no-count", "-t", "bin", in, dir.file("a")},
       "--no-count goes with S-records: bin is none"},
      {{"--header", "X", "--no-header", in, dir.file("a.srec")},
       "--header and --no-header exclude each other"},
      {{"--header", std::string(253, 'x'), in, dir.file("a.srec")},
       "--header: \"" + std::string(253, 'x') + "\" is not a header: at most 252 characters"},
      {{"--crt-name", "GAME", in, dir.file("a.srec")},
       "--crt-name goes with C64 cartridges: srec is none"},
      {{"--crt-name", std::string(33, 'G'), in, dir.file("a.crt")},
       "--crt-name: \"" + std::string(33, 'G') +
           "\" is not a cartridge's name: 1 to 32 characters to print"},
      {{"--crt-name", "", in, dir.file("a.crt")},
       "--crt-name: \"\" is not a cartridge's name: 1 to 32 characters to print"},
      {{"--info", "--no-count", in}, "--no-count shapes what is written: no --info or --diff"},
  });
}

// A writer that fills what the image does not hold says with what, unless --fill gives it; an
// image that holds every address it writes needs no word of it.
TEST(RecordForms, FillersSayWhatTheyFillWith) {
  TempDir dir;
  writeFile(dir.file("in.bin"), "\x60");
  writeFile(dir.file("8k.bin"), std::string(0x2000, '\x60'));
  writeFile(dir.file("16k.bin"), std::string(0x4000, '\x60'));
  // The input of whole leaves no gap in what its writer covers: 8 or 16 KiB from 8000 for a
  // cartridge, and for MIF an image that begins at 0000, even a single byte.
  const struct {
    const char* output;
    const char* note;
    std::vector<std::string> whole;  // an image that fills every address written
  } cases[] = {
      {"game.crt",
       "a cartridge's chips hold FF where the image holds no byte",
       {"-s", "8000", dir.file("8k.bin")}},
      {"big.crt",
       "a cartridge's chips hold FF where the image holds no byte",
       {"-s", "8000", dir.file("16k.bin")}},
      {"rom.mif", "MIF gives 00 to every address no part fills", {"-s", "0", dir.file("in.bin")}},
      {"rom.mif", "MIF gives 00 to every address no part fills", {"-s", "0", dir.file("8k.bin")}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.output + testing::PrintToString(c.whole));
    const std::string out = dir.file(c.output);
    // One byte at 8000 leaves a gap in both formats: the rest of the chip in a cartridge, the
    // addresses below 8000 in MIF.
    const Outcome noted = runCli({"-y", "-s", "8000", dir.file("in.bin"), out});
    EXPECT_EQ(noted.status, 0) << noted.err;
    EXPECT_EQ(noted.err, "zanthery-cli: " + out + ": " + c.note + "; --fill BYTE gives another\n");
    // Once --fill names the byte there is no default left to tell, so standard error stays empty.
    const Outcome filled = runCli({"-y", "-s", "8000", "--fill", "EA", dir.file("in.bin"), out});
    EXPECT_EQ(filled.err, "");
    // The third run writes to the same file as the two before it, hence -y again.
    std::vector<std::string> whole = {"-y"};
    whole.insert(whole.end(), c.whole.begin(), c.whole.end());
    whole.push_back(out);
    const Outcome full = runCli(whole);
    EXPECT_EQ(full.status, 0) << full.err;
    EXPECT_EQ(full.err, "");
  }
  // An Ultimax cartridge writes the chips that hold a byte: filled whole, they need no note.
  writeFile(dir.file("e000.bin"), std::string(0x2000, '\x60'));
  // Both 8 KiB chips, at 8000 and at E000, are filled to their last byte.
  const Outcome ultimax = runCli({"-y", "-m", dir.file("8k.bin") + "@8000",
                                  dir.file("e000.bin") + "@E000", dir.file("u.crt")});
  EXPECT_EQ(ultimax.err, "");
  // With nothing at 8000 the run is still silent: a chip made up wholly of filler would have
  // called for the note.
  const Outcome half = runCli({"-y", "-s", "E000", dir.file("e000.bin"), dir.file("u.crt")});
  EXPECT_EQ(half.err, "");
}

}  // namespace
}  // namespace zanthery
