// Files as other tools write them: the content chooses a text format over the extension, a
// format asked for is read as asked with a warning where the content is plainly another, and a
// plain hex read says what it skipped.
#include "clitest.h"
#include "recordtext.h"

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

// A record that fails its checksum, count or length keeps its file the format its records'
// shape shows, under every name: the read fails with the reader's text and the record's line,
// and where the content chose the format a note says what it saw. Nothing is written.
TEST(ContentDetection, ReadsADamagedFileAsItsRecordsShowItAndFails) {
  using test::intelHexRecord;
  using test::papertapeRecord;
  using test::sRecord;
  const std::string bytes16 = test::counting(16);
  const struct {
    const char* kind;
    std::string text;
    const char* key;
    const char* seen;    // the note's words of the damage
    const char* reason;  // the reader's
    const char* place;
  } kinds[] = {
      {"IntelHexChecksum",
       intelHexRecord(0x0000, 0, bytes16) + intelHexRecord(0x0010, 0, bytes16, 1) + ":00000001FF\n",
       "ihex", "Intel HEX records; the record at line 2 fails its checksum",
       "Checksum error in data reords", "line 2, column 43"},
      {"IntelHexCount", ":0400000001020304F2\n:040004000506DC\n:00000001FF\n", "ihex",
       "Intel HEX records; the record at line 2 fails its count", "Checksum error in data reords",
       "in the record at line 2, reading stopped at line 3, column 5"},
      {"SRecordChecksum", sRecord('1', 0x0000, bytes16, 1) + "S9030000FC\n", "srec",
       "Motorola S-records; the record at line 1 fails its checksum",
       "Checksum error in data record", "line 1, column 42"},
      {"SRecordLength", "S1130000\nS9030000FC\n", "srec",
       "Motorola S-records; the record at line 1 fails its length", "Error in reading databytes",
       "in the record at line 1, reading stopped at line 2, column 11, at the end of the input"},
      {"TapeChecksum", papertapeRecord(0x0200, bytes16, 1) + ";0000010001\n", "mos",
       "MOS papertape records; the record at line 1 fails its checksum",
       "Checksum error in data reords", "line 1, column 43"},
  };
  for (const auto& kind : kinds) {
    for (const char* name : {"bad.hex", "bad.ihx", "bad.s19", "bad.txt", "bad", "bad.bin"}) {
      SCOPED_TRACE(std::string(kind.kind) + " " + name);
      TempDir dir;
      const std::string in = dir.file(name);
      writeFile(in, kind.text);
      const std::string out = dir.file("out.bin");
      // The note is the content's, where the name does not name the format it chose.
      const Format* byExtension = FORMATFOREXTENSION(name);
      std::string note = "zanthery-cli: " + in + " holds " + kind.seen + ": read as " + kind.key;
      if (byExtension) {
        note += "; give --from " + std::string(byExtension->key) + " to read it as " +
                std::string(byExtension->longName);
      }
      note = byExtension == &FORMAT(kind.key) ? "" : note + "\n";
      const test::Outcome result = runCli({in, out});
      EXPECT_EQ(result.status, 1);
      EXPECT_EQ(result.err, note +
                                test::notConverted({"File is not a valid hex file, not "
                                                    "loaded",
                                                    "Error is " + std::string(kind.reason)}) +
                                "zanthery-cli: " + in + ": error " +
                                (std::string(kind.place).starts_with("in ") ? "" : "at ") +
                                kind.place + "\n");
      EXPECT_EQ(dir.names(), std::vector<std::string>{name});
    }
  }
}

// Where the extension or the default named the format and the content plainly is not that
// format, nothing is read: the reason names what the content looks like and the --from that
// reads it anyway. With --from, the file is read as asked.
TEST(ContentDetection, RefusesAFormatNobodyNamedThatTheContentContradicts) {
  std::string binary;
  for (int c = 0; c < 512; ++c)
    binary += static_cast<char>((c * 37 + 11) & 0xFF);
  const struct {
    const char* name;
    std::string content;
    const char* why;
  } cases[] = {
      {"p.hex", binary,
       "it holds binary bytes, not plain hex digits; give --from bin to read it as raw binary, or "
       "--from hex to read it as plain hex anyway"},
      {"records.hex", "; the ROM's first bytes\nA9 00 60\n",
       "its lines begin with the record mark \";\", not plain hex digits; give --from mos to read "
       "it as MOS papertape, or --from hex to read it as plain hex anyway"},
      {"damaged.hex", "/00000G0102030468656C6C6F5C\n",
       "its lines begin with the record mark \"/\", not plain hex digits; give --from tek to read "
       "it as Tektronix hex, or --from hex to read it as plain hex anyway"},
      {"cut.hex", "\x02 01 0G 03\x03\n",
       "its lines begin with the record mark STX, not plain hex digits; give --from ascii to read "
       "it as ASCII-hex, or --from hex to read it as plain hex anyway"},
      {"dump.txt", "A9 00 60\n",
       "it holds lines of text, not raw binary, and nothing names its format; give --from hex to "
       "read it as plain hex, or --from bin to read it as raw binary anyway"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string in = dir.file(c.name);
    writeFile(in, c.content);
    const std::string out = dir.file("out.bin");
    const std::string refusal = in + ": not read: " + c.why + "\n";
    // A conversion's failures go after "not converted: ", quiet or not; the status line is the
    // same.
    const test::Outcome result = runCli({"-q", in, out});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "zanthery-cli: not converted: " + refusal);
    EXPECT_TRUE(runCli({in, out}).out.ends_with("\n" + refusal));
    const test::Outcome info = runCli({"--info", in});
    EXPECT_EQ(info.status, 1);
    EXPECT_EQ(info.out, "");
    EXPECT_EQ(info.err, "zanthery-cli: " + refusal);
    EXPECT_EQ(runCli({"--diff", in, in}).status, 2);
    EXPECT_EQ(dir.names(), std::vector<std::string>{c.name});
    const char* anyway = std::string(c.name) == "dump.txt" ? "bin" : "hex";
    EXPECT_EQ(runCli({"-q", "--from", anyway, in, out}).status, 0);
  }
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
