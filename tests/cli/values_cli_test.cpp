// The values of the command line: a hex number written as tools and data sheets write it, an
// option of one value given twice, and the names of outputs that tools give their files.
#include "clitest.h"

namespace zanthery {
namespace {

using namespace std::string_literals;
using test::fixture;
using test::readFile;
using test::runCli;
using test::TempDir;

// What a run says and writes, file by file, its directory's name taken out: two runs that read
// a value alike say and write the same.
std::string said(const std::vector<std::string>& args, const TempDir& dir) {
  const test::Outcome result = runCli(args);
  std::string all = std::to_string(result.status) + "\n" + result.out + result.err;
  for (size_t at = all.find(dir.path()); at != std::string::npos; at = all.find(dir.path()))
    all.replace(at, dir.path().size(), "<dir>");
  for (const std::string& name : dir.names())
    all += name + ": " + readFile(dir.file(name)) + "\n";
  return all;
}

// Every hex value takes 0x or $ before its digits and h after them, and reads as the digits
// alone do; --line-bytes is decimal and takes 0x for hex.
TEST(Values, TakeHexNumbersAsToolsWriteThem) {
  const std::string image = fixture("binary/forty-five-bytes.bin");
  const std::string rom = fixture("intelhex/64tass-rom-e000-vectors.hex");
  const struct {
    std::vector<std::string> plain;
    std::vector<std::string> written;
    const char* output;
  } cases[] = {
      {{"-s", "C000", image}, {"-s", "0xC000", image}, "out.ihex"},
      {{"-s", "C000", image}, {"--start=$C000", image}, "out.ihex"},
      {{"-s", "C000", image}, {"-s", "c000h", image}, "out.ihex"},
      {{"-m", image + "@C000", image + "@D000"},
       {"-m", image + "@0xC000", image + "@D000h"},
       "out.ihex"},
      {{"--crop", "E000-E0FF", rom}, {"--crop", "0xE000-0xE0FF", rom}, "out.ihex"},
      {{"--crop", "E000+100", rom}, {"--crop", "$E000+100h", rom}, "out.ihex"},
      {{"--exclude", "FFFA-FFFF", rom}, {"--exclude", "0XFFFA-FFFFH", rom}, "out.ihex"},
      {{"--offset", "-E000", rom}, {"--offset", "-0xE000", rom}, "out.ihex"},
      {{"--offset", "=1000", rom}, {"--offset", "=1000h", rom}, "out.ihex"},
      {{"--fill", "EA:E000-FFFF", rom}, {"--fill", "0xEA:$E000-0xFFFF", rom}, "out.ihex"},
      {{"--exec", "E000", rom}, {"--exec", "0xE000", rom}, "out.srec"},
      {{"--chip", "2000", "--mirror", "4000", rom},
       {"--chip", "0x2000", "--mirror", "4000h", rom},
       "out.bin"},
      {{"--chip", "2764", rom}, {"--chip", "27C64-20", rom}, "out.bin"},
      {{"--chip", "2000", rom}, {"--chip", "8K", rom}, "out.bin"},
      {{"--line-bytes", "16", rom}, {"--line-bytes", "0x10", rom}, "out.ihex"},
      {{"-i", "2A", image}, {"--tape-id", "0x2A", image}, "out.tap"},
      {{"-i", "2A", image}, {"-i", "$2A", image}, "out.tap"},
      {{"--patch", "E000=A9,00", rom}, {"--patch", "0xE000=A9,00", rom}, "out.ihex"},
      {{"--patch", "E005=\"HI\"", rom}, {"--patch", "E005h=\"HI\"", rom}, "out.ihex"},
      {{"--unfill", "00:1", "-s", "C000", image},
       {"--unfill", "0x00:1", "-s", "C000", image},
       "out.ihex"},
      {{"--checksum", "sum8-carry=E0:E000-E00A@E005", rom},
       {"--checksum", "SUM8-CARRY=0xE0:0xE000-$E00A@E005h", rom},
       "out.ihex"},
      {{"--checksum", "crc16-xmodem@0100,be", rom},
       {"--checksum", "crc16-xmodem@0x0100,be", rom},
       "out.ihex"},
      {{"--basic-stub", "c64", "--exec", "0900", "-s", "0900", image},
       {"--basic-stub", "c64", "--exec", "0x0900", "-s", "0900", image},
       "out.prg"},
      {{"--basic-stub", "c64", "--exec", "0900", "-s", "0900", image},
       {"--basic-stub", "c64", "--exec", "900h", "-s", "0900", image},
       "out.prg"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.written));
    TempDir plainDir;
    TempDir writtenDir;
    std::vector<std::string> plain = c.plain;
    std::vector<std::string> other = c.written;
    plain.push_back(plainDir.file(c.output));
    other.push_back(writtenDir.file(c.output));
    const std::string expected = said(plain, plainDir);
    EXPECT_EQ(expected.substr(0, 2), "0\n") << expected;
    EXPECT_EQ(said(other, writtenDir), expected);
  }
}

// A refused value names its option and the value as given.
TEST(Values, RefusedNameTheOptionAndTheValue) {
  TempDir dir;
  const std::string in = fixture("binary/forty-five-bytes.bin");
  const std::string out = dir.file("out.ihex");
  test::expectUsageErrors({
      {{"-s", "0xC0000", in, out},
       "--start: \"0xC0000\" is not a start address: hex from 0000 to FFFF, as C000, 0xC000, "
       "$C000 or C000h"},
      {{"-s", "0x", in, out},
       "--start: \"0x\" is not a start address: hex from 0000 to FFFF, as C000, 0xC000, $C000 or "
       "C000h"},
      {{"--exec", "C000hh", in, out},
       "--exec: \"C000hh\" is not an execution address: keep, or hex from 0000 to FFFF, as C000, "
       "0xC000, $C000 or C000h"},
      {{"--crop", "0xE000-0xZZ", in, out},
       "--crop: \"0xE000-0xZZ\" is not a range: START-END or START+LEN, in hex from 0000 to "
       "FFFF"},
      {{"--line-bytes", "0x100", in, out},
       "--line-bytes 0x100: ihex takes 1 to 255 data bytes a line"},
  });
}

// An option of one value given twice with another value would have the run guess which is
// meant; the same value twice is the same call. A repeatable option adds its values.
TEST(Values, GivenTwiceDifferentlyAreAUsageError) {
  TempDir dir;
  const std::string in = fixture("binary/forty-five-bytes.bin");
  const std::string out = dir.file("out.ihex");
  const auto twice = [](const char* option, const char* a, const char* b) {
    return "--" + std::string(option) + " given twice, as \"" + a + "\" and as \"" + b +
           "\": give it once";
  };
  test::expectUsageErrors({
      {{"-f", "bin", "--from", "hex", in, out}, twice("from", "bin", "hex")},
      {{"-t", "ihex", "-t", "srec", in, out}, twice("to", "ihex", "srec")},
      {{"-s", "C000", "-s1000", in, out}, twice("start", "C000", "1000")},
      {{"-i", "01", "-i", "02", in, out}, twice("tape-id", "01", "02")},
      {{"-d", ".db ", "-d", ".byte ", in, out}, twice("define", ".db ", ".byte ")},
      {{"--offset", "+1", "--offset", "+2", in, out}, twice("offset", "+1", "+2")},
      {{"--exec", "C000", "--exec=keep", in, out}, twice("exec", "C000", "keep")},
      {{"-m", "--overlap", "first", "--overlap", "last", in, in, out},
       twice("overlap", "first", "last")},
      {{"--line-bytes", "8", "--line-bytes", "16", in, out}, twice("line-bytes", "8", "16")},
      {{"--chip", "2764", "--chip", "2732", in, out}, twice("chip", "2764", "2732")},
      {{"--chip", "2732", "--mirror", "2764", "--mirror", "27128", in, out},
       twice("mirror", "2764", "27128")},
  });
  // One value in two spellings is one value: the values are compared as the run takes them.
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"-s", "C000", "--start", "C000"},
           {"-s", "1000", "-s", "0x1000"},
           {"-s", "$1000", "-s1000h"},
           {"-i", "1", "-i", "0x01"},
           {"-t", "ihex", "-t", "IHEX"},
           {"--from", "BIN", "-f", "bin"},
           {"--offset", "+10", "--offset", "+0x10"},
           {"--exec", "keep", "--exec", "KEEP"},
           {"--exec", "C000", "--exec", "$C000"},
           {"--line-bytes", "16", "--line-bytes", "0x10"},
           {"--chip", "2764", "--chip", "8K", "--mirror", "27C128", "--mirror", "16K"},
           {"--unfill", "FF", "--unfill", "0xFF:16"},
       }) {
    std::vector<std::string> call = args;
    call.insert(call.end(), {"-q", "-y", in, out});
    const test::Outcome same = runCli(call);
    EXPECT_EQ(same.status, 0) << args[0] << " " << args[1] << ": " << same.err;
  }
  test::expectUsageErrors({
      {{"-s", "1000", "-s", "0x1001", in, out}, twice("start", "1000", "0x1001")},
      {{"--chip", "8K", "--chip", "27C256", in, out}, twice("chip", "8K", "27C256")},
  });
}

// --fill may be given for each range, and fills them in the order given; ranges that share an
// address would have the run guess which byte is meant.
TEST(Values, FillsAreRepeatableEachWithItsRange) {
  TempDir dir;
  const std::string in = dir.file("in.bin");
  test::writeFile(in, "\x01\x02");
  const std::string out = dir.file("out.bin");
  const test::Outcome filled =
      runCli({"-s", "0004", "--fill", "EA:0000-0004", "--fill", "FF:0005-0007", in, out});
  EXPECT_EQ(filled.status, 0) << filled.err;
  EXPECT_NE(filled.out.find("Image filled with EA from 0000 to 0004\n"
                            "Image filled with FF from 0005 to 0007\n"),
            std::string::npos);
  EXPECT_EQ(readFile(out), "\xEA\xEA\xEA\xEA\x01\x02\xFF\xFF"s);
  test::expectUsageErrors({
      {{"--fill", "EA:0000-0003", "--fill", "FF:0003+1", in, out},
       "--fill EA:0000-0003 and --fill FF:0003+1 fill the same addresses: give each its own "
       "range"},
      {{"--fill", "FF", "--fill", "EA:8000-8003", "--fill", "00", in, out},
       "--fill FF and --fill 00 fill the same addresses: give each its own range"},
  });
}

// The names tools give S-record, Intel HEX and binary files write those formats without --to,
// and read them by their name where the content leaves it open.
TEST(Values, OutputNamesToolsGiveTheirFilesWriteTheirFormats) {
  const std::string image = readFile(fixture("binary/forty-five-bytes.bin"));
  const std::string in = fixture("binary/forty-five-bytes.bin");
  for (const char* name : {"out.s19", "out.s28", "out.s37", "out.mot", "out.s", "OUT.S19",
                           "out.ihx", "out.i86", "out.rom"}) {
    SCOPED_TRACE(name);
    TempDir dir;
    const std::string out = dir.file(name);
    const test::Outcome result = runCli({"-q", in, out});
    EXPECT_EQ(result.status, 0) << result.err;
    const std::string bytes = readFile(out);
    const std::string ext = std::string(name).substr(4);
    const char* expected = ext == "rom" ? "raw" : ext == "ihx" || ext == "i86" ? "ihex" : "srec";
    const std::string seen = bytes == image            ? "raw"
                             : bytes.starts_with(":")  ? "ihex"
                             : bytes.starts_with("S0") ? "srec"
                                                       : "other";
    EXPECT_EQ(seen, expected);
    // Read back by its name alone.
    const std::string back = dir.file("back.bin");
    EXPECT_EQ(runCli({"-q", out, back}).status, 0);
    EXPECT_EQ(readFile(back), image);
  }
}

// --strict fails a conversion that warned, for a build's script: the warnings are given, then
// the failure, and nothing is written. A conversion that does not warn converts.
TEST(Strict, FailsEveryRunThatWarnsAndWritesNothing) {
  TempDir inputs;
  const std::string raw = inputs.file("raw");
  test::writeFile(raw, readFile(fixture("binary/ld65-raw.bin")));
  const struct {
    const char* name;
    std::vector<std::string> args;  // INPUT and the options before it
    const char* warned;             // as the failure counts them
  } cases[] = {
      {"characters skipped", {fixture("plainhex/xxd-dump-with-offsets.hex")}, "1 warning"},
      {"text after the end record", {fixture("intelhex/cat-of-two-files.hex")}, "1 warning"},
      {"parts of one input that overlap",
       {fixture("intelhex/three-parts-gap-overlap.ihex")},
       "1 warning"},
      {"a start address that places nothing",
       {"-s", "C000", fixture("srecord/objcopy-binary.srec")},
       "1 warning"},
      {"raw binary by default", {raw}, "1 warning"},
      {"merged inputs that name different execution addresses",
       {"-m", fixture("intelhex/srec_cat-16-bit-end-record-0300.ihex"),
        fixture("srecord/srec_cat-at-1000-start-1000.srec")},
       "1 warning"},
      {"two of them",
       {"-s", "C000", fixture("intelhex/three-parts-gap-overlap.ihex")},
       "2 warnings"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    std::vector<std::string> args = c.args;
    args.push_back(dir.file("out.srec"));
    const test::Outcome warned = runCli(args);
    EXPECT_EQ(warned.status, 0);
    args.insert(args.begin(), "--strict");
    TempDir strictDir;
    args.back() = strictDir.file("out.srec");
    const test::Outcome failed = runCli(args);
    EXPECT_EQ(failed.status, 1);
    EXPECT_EQ(failed.err, warned.err.substr(0, warned.err.find("zanthery-cli: wrote")) +
                              "zanthery-cli: not converted: " + c.warned +
                              ", and --strict writes nothing where a run warns\n");
    EXPECT_TRUE(strictDir.names().empty());
  }
  TempDir dir;
  const test::Outcome clean =
      runCli({"--strict", "-q", fixture("srecord/objcopy-binary.srec"), dir.file("out.ihex")});
  EXPECT_EQ(clean.status, 0) << clean.err;
  EXPECT_EQ(dir.names(), std::vector<std::string>{"out.ihex"});
}

}  // namespace
}  // namespace zanthery
