// --exec, --no-exec, --line-bytes and --crlf, the notes about what a format cannot hold or what
// .hex means here, and the warning of text left unread after an end record.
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

// Each text format takes 1 to its most data bytes a line; a format of raw bytes takes no lines.
TEST(LineBytes, AreLimitedByTheFormatWritten) {
  TempDir dir;
  const std::string in = dir.file("in.bin");
  writeFile(in, "\x01\x02\x03");
  const struct {
    const char* format;
    const char* lineBytes;
    const char* refusal;  // nullptr where the run converts
  } cases[] = {
      {"ihex", "1", nullptr},
      {"ihex", "255", nullptr},
      {"ihex", "256", "--line-bytes 256: ihex takes 1 to 255 data bytes a line"},
      {"ihex", "0", "--line-bytes 0: ihex takes 1 to 255 data bytes a line"},
      {"srec", "252", nullptr},
      {"srec", "253", "--line-bytes 253: srec takes 1 to 252 data bytes a line"},
      {"mos", "255", nullptr},
      {"tim", "256", "--line-bytes 256: tim takes 1 to 255 data bytes a line"},
      {"apple1", "255", nullptr},
      {"hex", "255", nullptr},
      {"asm", "255", nullptr},
      {"asm", "1000", "--line-bytes 1000: asm takes 1 to 255 data bytes a line"},
      {"hex", "x1", "--line-bytes x1: hex takes 1 to 255 data bytes a line"},
      {"hex", "-1", "--line-bytes -1: hex takes 1 to 255 data bytes a line"},
      {"bin", "16", "bin writes no lines: no --line-bytes"},
      {"prg", "16", "prg writes no lines: no --line-bytes"},
      {"kim", "16", "kim writes no lines: no --line-bytes"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.format) + " " + c.lineBytes);
    const std::string out = dir.file("out");
    const test::Outcome result =
        runCli({"-q", "-y", "-t", c.format, "--line-bytes", c.lineBytes, in, out});
    if (c.refusal) {
      EXPECT_EQ(result.status, 2);
      EXPECT_EQ(result.err, test::usageError(c.refusal));
    } else {
      EXPECT_EQ(result.status, 0);
      EXPECT_EQ(result.err, "");
    }
    std::remove(out.c_str());
  }
}

TEST(Shapes, RefuseWhatDoesNotFitTogether) {
  TempDir dir;
  const std::string in = dir.file("in.bin");
  writeFile(in, "\x01");
  test::expectUsageErrors({
      {{"--exec", "0300", "--no-exec", in, dir.file("out.srec")},
       "--exec and --no-exec exclude each other"},
      {{"--exec", "10000", in, dir.file("out.srec")},
       "--exec: \"10000\" is not an execution address: keep, or hex from 0000 to FFFF, as C000, "
       "0xC000, $C000 or C000h"},
      {{"--exec", "kept", in, dir.file("out.srec")},
       "--exec: \"kept\" is not an execution address: keep, or hex from 0000 to FFFF, as C000, "
       "0xC000, $C000 or C000h"},
      {{"--crlf", in, dir.file("out.tap")}, "kim writes no lines: no --crlf"},
      {{"--crlf", "--info", in}, "--info writes nothing: no --crlf"},
      {{"--line-bytes", "8", "--info", in}, "--info writes nothing: no --line-bytes"},
      {{"--line-bytes", "253", "-t", "srec", "-o", dir.path(), in},
       "--line-bytes 253: srec takes 1 to 252 data bytes a line"},
      {{"--line-bytes", "8", in, dir.file("out.bin")}, "bin writes no lines: no --line-bytes"},
  });
  EXPECT_EQ(dir.names(), std::vector<std::string>{"in.bin"});
}

TEST(Shapes, ShapeTheRecordsWritten) {
  TempDir dir;
  const std::string in = dir.file("in.bin");
  writeFile(in, "\xA9\x00\x8D\x20\xD0"s);
  const std::string out = dir.file("out.srec");
  const test::Outcome result = runCli({"-s", "0300", "--line-bytes", "2", "--crlf", in, out});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.out, lines(convertedLines(in, out, {{0x300, 0x304}}, "0300")));
  EXPECT_EQ(readFile(out),
            "S00600004844521B\r\nS1050300A9004E\r\nS10503028D2048\r\nS1040304D024\r\n"
            "S5030003F9\r\nS9030300F9\r\n");
}

// The input's execution address is written where the output always holds one, as an S9 record
// does, and where --exec asks for it wherever the output has a place for it; a note tells where
// it has none. --no-exec writes none.
TEST(ExecutionAddresses, AreWrittenWhereAskedAndWhereTheFormatHoldsOne) {
  TempDir dir;
  const std::string in = fixture("srecord/objcopy-force-s3-start-0300.srec");
  const std::string image = readFile(fixture("binary/forty-five-bytes.bin"));
  const struct {
    std::vector<std::string> options;
    const char* out;
    std::string tail;  // of the file written
    std::string err;
  } cases[] = {
      {{}, "out.srec", "S5030003F9\nS9030300F9\n", ""},
      {{"--exec", "keep"}, "out.srec", "S5030003F9\nS9030300F9\n", ""},
      {{"--exec", "$C000"}, "out.srec", "S5030003F9\nS903C0003C\n", ""},
      {{"--no-exec"}, "out.srec", "S5030003F9\nS9030000FC\n", ""},
      {{}, "out.ihex", ":0D0320000102030405060708090A0B0C0D75\n:00000001FF\n", ""},
      {{"--exec", "keep"},
       "out.ihex",
       ":0D0320000102030405060708090A0B0C0D75\n:0400000500000300F4\n:00000001FF\n",
       ""},
      {{"--exec", "keep"}, "out.ahex", "0320: 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D\n0300R\n", ""},
      {{"--exec", "keep"},
       "out.pap",
       ";0000020002\n",
       "zanthery-cli: MOS papertape has no place for the execution address 0300: not written\n"},
      {{"--exec", "E000"},
       "out.bin",
       image.substr(40),
       "zanthery-cli: raw binary has no place for the execution address E000: not written\n"},
      {{"-q", "--exec", "E000"}, "out.bin", image.substr(40), ""},
  };
  // The start address, which S9 carries where the input names none, places nothing: a warning
  // says so whatever else is said.
  const std::string unused = "zanthery-cli: " + in +
                             ": start address 1234 places nothing: srec input carries its own "
                             "addresses, which --offset moves; an S9 record takes it where the "
                             "input names no execution address\n";
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.options) + " " + c.out);
    std::vector<std::string> args = {"-y", "-s", "1234"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    args.push_back(in);
    args.push_back(dir.file(c.out));
    const test::Outcome result = runCli(args);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, unused + c.err);
    EXPECT_TRUE(readFile(dir.file(c.out)).ends_with(c.tail)) << readFile(dir.file(c.out));
  }

  // An input that names none has none to keep.
  const std::string binary = fixture("binary/forty-five-bytes.bin");
  const test::Outcome none = runCli({"-y", "--exec", "keep", binary, dir.file("out.srec")});
  EXPECT_EQ(none.status, 0);
  EXPECT_EQ(none.err,
            "zanthery-cli: " + binary + " names no execution address to keep: none written\n");
  EXPECT_TRUE(readFile(dir.file("out.srec")).ends_with("S9030000FC\n"));
}

TEST(ExecutionAddresses, AreShownByInfoWithWhereTheyCameFrom) {
  const std::string in = fixture("intelhex/srec_cat-16-bit-end-record-0300.ihex");
  const std::string table =
      "Part  Start  End    Length  CRC-32    Sum16\n"
      "   1  0300   032C       45  BA81630C  0BC9\n"
      "Total    45 bytes in 1 part, 45 addresses filled\n"
      "Map      0000-FFFF, 1 KiB a mark: # full, + partly filled, . empty\n"
      "         +...............................................................\n";
  EXPECT_EQ(runCli({"--info", in}).out,
            "Format   ihex, Intel HEX\nExec     0300, end-of-file record\n" + table);
  EXPECT_EQ(runCli({"--info", "--exec", "c000", in}).out,
            "Format   ihex, Intel HEX\nExec     C000, --exec\n" + table);
  EXPECT_EQ(runCli({"--info", "--no-exec", in}).out, "Format   ihex, Intel HEX\n" + table);
  const std::string json = runCli({"--info", "--json", in}).out;
  EXPECT_EQ(json.substr(0, json.find("\"parts\"")),
            "{\n  \"input\": \"" + in +
                "\",\n  \"format\": \"ihex\",\n  \"exec\": {\"address\": 768, \"addressHex\": "
                "\"0300\", \"source\": \"end-of-file record\"},\n  ");
  // A PRG's load address is where it loads, not where it starts.
  const std::string prg = runCli({"--info", fixture("binary/ld65-c64.prg")}).out;
  EXPECT_EQ(prg.substr(0, prg.find("Part")), "Format   prg, PRG\n");
}

// Merged inputs that name different execution addresses: the image keeps one, and a warning
// says which input named which and which is kept, unless --exec or --no-exec decides.
//   srec_cat forty-five-bytes.bin -binary -offset 0x1000 -execution-start-address 0x1000
//       -o srec_cat-at-1000-start-1000.srec
TEST(ExecutionAddresses, OfMergedInputsThatDifferAreWarnedOf) {
  TempDir dir;
  const std::string a = fixture("intelhex/srec_cat-16-bit-end-record-0300.ihex");
  const std::string b = fixture("srecord/srec_cat-at-1000-start-1000.srec");
  const std::string names = "zanthery-cli: Inputs name different execution addresses: " + a +
                            " 0300, " + b + " 1000; the image keeps ";
  const struct {
    std::vector<std::string> options;
    std::string s9;
    std::string err;
  } cases[] = {
      {{},
       "S9030300F9\n",
       names + "0300, " + a + "'s, the first named (--overlap last keeps the last); --exec HEX " +
           "sets one\n"},
      {{"--exec", "keep"},
       "S9030300F9\n",
       names + "0300, " + a + "'s, the first named (--overlap last keeps the last); --exec HEX " +
           "sets one\n"},
      {{"--overlap", "last"},
       "S9031000EC\n",
       names + "1000, " + b + "'s, the last named, as --overlap last keeps the last input's " +
           "bytes; --exec HEX sets one\n"},
      {{"--exec", "2000"}, "S9032000DC\n", ""},
      {{"--no-exec"}, "S9030000FC\n", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.options));
    std::vector<std::string> args = {"-y", "-q", "-m"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    args.insert(args.end(), {a, b, dir.file("out.srec")});
    const test::Outcome result = runCli(args);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, c.err);
    EXPECT_TRUE(readFile(dir.file("out.srec")).ends_with(c.s9)) << readFile(dir.file("out.srec"));
  }
  // --info of the merge warns alike; inputs that name one address are not warned of.
  const test::Outcome info = runCli({"--info", "-m", a, b});
  EXPECT_EQ(info.err, cases[0].err);
  EXPECT_NE(info.out.find("Exec     0300, end-of-file record\n"), std::string::npos) << info.out;
  const test::Outcome same =
      runCli({"-y", "-q", "-m", a, fixture("srecord/objcopy-start-0300.srec"), dir.file("o.srec")});
  EXPECT_EQ(same.status, 0);
  EXPECT_EQ(same.err, "");
}

// A DOS 3.3 file taken out of a disk image is padded to its sector: a note counts the bytes not
// read, which are no fault for --strict.
TEST(Notes, CountTheSectorPaddingLeftUnread) {
  TempDir dir;
  const std::string in = fixture("dos33/ld65-hello-0803-sector.bin");
  const test::Outcome noted = runCli({"-y", "-f", "dos33", in, dir.file("out.prg")});
  EXPECT_EQ(noted.status, 0);
  EXPECT_EQ(noted.err, "zanthery-cli: " + in +
                           ": 230 bytes after the length the header gives not read: they pad the "
                           "file to a sector of 256 bytes\n");
  const test::Outcome quiet =
      runCli({"-y", "-q", "--strict", "-f", "dos33", in, dir.file("o.prg")});
  EXPECT_EQ(quiet.status, 0);
  EXPECT_EQ(quiet.err, "");
  EXPECT_EQ(readFile(dir.file("o.prg")),
            "\x03\x08" + readFile(fixture("dos33/ld65-hello-0803.bin")).substr(4));
}

// Without --to, .hex is plain hex here, which many other tools take for Intel HEX.
TEST(Notes, SayWhatAnOutputNamedHexHolds) {
  TempDir dir;
  const std::string in = dir.file("rom.bin");
  writeFile(in, "\xEA\x60"s);
  const std::string out = dir.file("firmware.hex");
  const test::Outcome plain = runCli({"-s", "E000", in, out});
  EXPECT_EQ(plain.status, 0);
  EXPECT_EQ(plain.out, lines(convertedLines(in, out, {{0xE000, 0xE001}}, "E000")));
  EXPECT_EQ(plain.err, "zanthery-cli: " + out +
                           ": .hex means plain hex digits here; -t ihex or .ihex writes Intel "
                           "HEX records\n");
  EXPECT_EQ(readFile(out), "EA60\n");
  EXPECT_EQ(runCli({"-q", "-y", "-s", "E000", in, out}).err, "");
  EXPECT_EQ(runCli({"-y", "-t", "hex", "-s", "E000", in, out}).err, "");
  EXPECT_EQ(runCli({"-y", "-t", "ihex", "-s", "E000", in, out}).err, "");
  EXPECT_EQ(readFile(out), ":02E00000EA60D4\n:00000001FF\n");
}

// Two files put one after the other are converted as the first alone, with a warning that
// shows under --quiet too.
TEST(Warnings, TellOfTextLeftUnreadAfterTheEndRecord) {
  TempDir dir;
  const struct {
    const char* fixture;
    const char* after;
  } cases[] = {{"intelhex/cat-of-two-files.hex", "end-of-file record, from line 5, column 1"},
               {"srecord/cat-of-two-files.srec", "S9 record, from line 6, column 1"}};
  // A step after the read keeps the warning, as a run without one has it.
  for (const auto& c : cases) {
    for (const bool joined : {false, true}) {
      SCOPED_TRACE(std::string(c.fixture) + (joined ? " joined" : ""));
      const std::string in = fixture(c.fixture);
      std::vector<std::string> args = {"-q", "-y", in, dir.file("out.bin")};
      if (joined) args.insert(args.begin(), "--join");
      const test::Outcome result = runCli(args);
      EXPECT_EQ(result.status, 0);
      EXPECT_EQ(result.err,
                "zanthery-cli: " + in + ": text after the " + c.after + " on, was not read\n");
      EXPECT_EQ(readFile(dir.file("out.bin")), readFile(fixture("binary/forty-five-bytes.bin")));
    }
  }
}

}  // namespace
}  // namespace zanthery
