// Files as other tools write them: the content chooses a text format over the extension, a
// format asked for is read as asked with a warning where the content is plainly another, and a
// plain hex read says what it skipped.
#include "clitest.h"

namespace zanthery {
namespace {

using namespace std::string_literals;
using test::convertedLines;
using test::fixture;
using test::lines;
using test::readFile;
using test::runCli;
using test::TempDir;
using test::writeFile;

// The image objcopy, srec_cat, bin2hex.py and xxd wrote the tool fixtures from.
std::string image() {
  return readFile(fixture("binary/forty-five-bytes.bin"));
}

// A fixture copied under another name.
std::string copied(const TempDir& dir, const std::string& fixtureName, const std::string& name) {
  writeFile(dir.file(name), readFile(fixture(fixtureName)));
  return dir.file(name);
}

TEST(ContentDetection, ReadsTextFormatsByTheirContentWhateverTheExtension) {
  const struct {
    const char* fixture;
    const char* name;
    std::vector<TBUFFERPARTS> parts;
    std::string note;  // after the input's name
  } cases[] = {
      {"intelhex/objcopy-binary.hex",
       "prog.hex",
       {{0, 0x2C}},
       " holds Intel HEX records: read as ihex; give --from hex to read it as plain hex"},
      {"intelhex/bin2hex-offset-0200.hex",
       "prog.bin",
       {{0x200, 0x22C}},
       " holds Intel HEX records: read as ihex; give --from bin to read it as raw binary"},
      {"srecord/objcopy-binary.srec",
       "prog.hex",
       {{0, 0x2C}},
       " holds Motorola S-records: read as srec; give --from hex to read it as plain hex"},
      {"papertape/srec_cat-mos.pap", "prog.tim", {{0x200, 0x22C}}, ""},
      {"papertape/srec_cat-mos.pap",
       "prog.prg",
       {{0x200, 0x22C}},
       " holds MOS papertape records: read as mos; give --from prg to read it as PRG"},
      {"papertape/three-bytes.tim",
       "prog.pap",
       {{0x200, 0x202}},
       " holds TIM papertape records: read as tim; give --from mos to read it as MOS papertape"},
      {"intelhex/objcopy-binary.hex", "prog", {{0, 0x2C}}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name + " "s + c.fixture);
    TempDir dir;
    const std::string in = copied(dir, c.fixture, c.name);
    const std::string out = dir.file("out.bin");
    const test::Outcome result = runCli({in, out});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, lines(convertedLines(in, out, c.parts)));
    EXPECT_EQ(result.err, c.note.empty() ? "" : "zanthery-cli: " + in + c.note + "\n");
    EXPECT_EQ(readFile(out), c.parts[0].BUFFEREND == 0x202 ? "\xA9\x00\x60"s : image());
    // Notes are not for quiet runs.
    EXPECT_EQ(runCli({"-q", "-y", in, out}).err, "");
  }
}

TEST(ContentDetection, LetsTheExtensionThenBinaryDecideWhatTheContentLeavesOpen) {
  TempDir dir;
  const std::string digits = dir.file("digits.bin");
  writeFile(digits, "0123");
  const std::string tape = copied(dir, "kimtape/three-bytes.tap", "tape");
  const std::string raw = copied(dir, "binary/ld65-raw.bin", "raw.dat");
  const std::string prg = copied(dir, "binary/ld65-c64.prg", "hello.prg");
  const std::string text = dir.file("dump.txt");
  writeFile(text, "A9 00 60\n");
  const struct {
    std::string in;
    std::vector<TBUFFERPARTS> parts;
    std::string bytes;
    std::string note;  // after the input's name
  } cases[] = {
      {digits, {{0, 3}}, "0123", ""},
      {tape, {{0x200, 0x202}}, "\xA9\x00\x60"s, ""},
      {raw,
       {{0, 30}},
       readFile(raw),
       ": read as bin, raw binary: neither its content nor its extension names a format; give "
       "--from FORMAT to name one"},
      {text,
       {{0, 8}},
       "A9 00 60\n",
       ": read as bin, raw binary: neither its content nor its extension names a format; give "
       "--from hex to read its digits as plain hex"},
      {prg, {{0x801, 0x82B}}, readFile(prg).substr(2), ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    const std::string out = dir.file("out.bin");
    const test::Outcome result = runCli({"-y", c.in, out});
    EXPECT_EQ(result.status, 0);
    std::vector<std::string> expected = convertedLines(c.in, out, c.parts);
    // A PRG file carries the start address read.
    if (c.in == prg) expected[5] = "Start address read  0801";
    if (c.in == tape) expected.push_back("KIM tape ID = 01");
    EXPECT_EQ(result.out, lines(expected));
    EXPECT_EQ(result.err, c.note.empty() ? "" : "zanthery-cli: " + c.in + c.note + "\n");
    EXPECT_EQ(readFile(out), c.bytes);
  }
}

TEST(ContentDetection, ReadsTheFormatAskedForAndWarnsWhereTheContentIsAnother) {
  TempDir dir;
  const std::string in = copied(dir, "intelhex/objcopy-binary.hex", "prog.hex");
  const std::string out = dir.file("out.bin");
  // The warning shows under --quiet too.
  const test::Outcome asHex = runCli({"-q", "--from", "hex", in, out});
  EXPECT_EQ(asHex.status, 0);
  EXPECT_EQ(asHex.out, "");
  EXPECT_EQ(asHex.err, "zanthery-cli: " + in +
                           " holds Intel HEX records: read as hex, as --from asks; give --from "
                           "ihex to read it as Intel HEX\n"
                           "zanthery-cli: " +
                           in + ": 4 other characters skipped: plain hex reads hex digits only\n");
  EXPECT_EQ(readFile(out).substr(0, 4), "\x10\x00\x00\x00"s);

  const test::Outcome asBinary = runCli({"-y", "-f", "bin", in, out});
  EXPECT_EQ(asBinary.status, 0);
  EXPECT_EQ(asBinary.out, lines(convertedLines(in, out, {{0, 141}})));
  EXPECT_EQ(asBinary.err, "zanthery-cli: " + in +
                              " holds Intel HEX records: read as bin, as --from asks; give --from "
                              "ihex to read it as Intel HEX\n");
  EXPECT_EQ(readFile(out), readFile(in));

  const test::Outcome asIntelHex = runCli({"-y", "-f", "ihex", in, out});
  EXPECT_EQ(asIntelHex.err, "");
  EXPECT_EQ(readFile(out), image());
}

// The digits of xxd -p in lower case and in capitals alike, blanks and line ends skipped without
// a word; a plain hex read that skipped anything else says how much.
TEST(ContentDetection, APlainHexReadTakesEitherCaseAndCountsWhatItSkipped) {
  TempDir dir;
  const std::string out = dir.file("out.bin");
  for (const char* name : {"plainhex/xxd-lower-case.hex", "plainhex/xxd-upper-case.hex"}) {
    SCOPED_TRACE(name);
    const std::string in = copied(dir, name, "prog.hex");
    const test::Outcome result = runCli({"-y", in, out});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, lines(convertedLines(in, out, {{0, 0x2C}})));
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(readFile(out), image());
  }

  const std::string in = dir.file("mixed.hex");
  writeFile(in, "A9 00 a\nS\n");
  const test::Outcome mixed = runCli({"-y", in, out});
  EXPECT_EQ(mixed.out, lines(convertedLines(in, out, {{0, 1}})));
  EXPECT_EQ(mixed.err, "zanthery-cli: " + in +
                           ": 1 other character skipped: plain hex reads hex digits only\n");
}

// The monitor's address-only line after a part opens no part of its own, so the image has one
// part and the output one file under the name given.
TEST(ContentDetection, AnAppleOneAddressOnlyLineGivesNoEmptyPart) {
  TempDir dir;
  const std::string in = dir.file("prog.ahex");
  writeFile(in, "0300: A9 00 60\n0000:\n");
  const std::string out = dir.file("out.bin");
  const test::Outcome result = runCli({in, out});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, lines(convertedLines(in, out, {{0x300, 0x302}})));
  EXPECT_EQ(dir.names(), (std::vector<std::string>{"out.bin", "prog.ahex"}));
  EXPECT_EQ(readFile(out), "\xA9\x00\x60"s);
}

}  // namespace
}  // namespace zanthery
