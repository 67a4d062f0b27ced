// The ROM builder's options on the command line: assembler styles, and the usage errors of each.
#include <sstream>

#include "clitest.h"

namespace zanthery {
namespace {

using namespace std::string_literals;
using test::fixture;
using test::readFile;
using test::runCli;
using test::TempDir;
using test::writeFile;

// A style's define text stands where -d gives none; -d stands where it is given.
TEST(AsmStyle, TakesItsDefineTextUnlessOneIsGiven) {
  TempDir dir;
  // Three bytes and --line-bytes 3 give one data line a file, so the cases differ just in the
  // style's comment, origin and define lines.
  const std::string in = dir.file("in.bin");
  writeFile(in, "\xA9\x00\x60"s);
  // A Z80 number that would begin with a letter gets a leading 0, as in 0C000H and 0A9H, while 60H
  // needs none. Z80 and z80 name the same style. The -d text replaces the define word but not the
  // style's origin line, and with no style there is no origin line at all.
  const struct {
    std::vector<std::string> args;
    const char* file;
  } cases[] = {
      {{"--asm-style", "acme"}, "; C000-C002\n        *= $C000\n        !byte $A9,$00,$60\n"},
      {{"--asm-style", "Z80"}, "; C000-C002\n        ORG 0C000H\n        DB 0A9H,00H,60H\n"},
      {{"--asm-style", "z80", "-d", "defb "},
       "; C000-C002\n        ORG 0C000H\n        defb 0A9H,00H,60H\n"},
      {{"--asm-style", "64tass", "-d", ".text $"},
       "; C000-C002\n        * = $C000\n        .text $A9,$00,$60\n"},
      {{}, "; C000-C002\n        .byte $A9,$00,$60\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    // The cases share out.asm, so -y has to allow the overwrite.
    std::vector<std::string> args = {"-q", "-y", "-s", "C000", "--line-bytes", "3"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    args.insert(args.end(), {in, dir.file("out.asm")});
    EXPECT_EQ(runCli(args).status, 0);
    EXPECT_EQ(readFile(dir.file("out.asm")), c.file);
  }
}

// Every step says what it did, in the fixed order whatever the order of the options.
TEST(RomTools, SayWhatEachStepDidInTheirOrder) {
  TempDir dir;
  const std::string in = dir.file("in.bin");
  // At 0810 these 25 bytes lie as A9 00 60 at 0810-0812, twenty FF at 0813-0826 and EA EA at
  // 0827-0828. The steps below depend on that layout.
  writeFile(in, "\xA9\x00\x60"s + std::string(20, '\xFF') + "\xEA\xEA"s);
  const std::string out = dir.file("out.prg");
  // The options are given out of step order on purpose of the check: the fill finds 0810-0813 held
  // and changes nothing, and the patch takes two of the twenty FF before the unfill counts them,
  // leaving a run of 18. The two checksums keep their given order.
  const test::Outcome result =
      runCli({"-y", "-s", "0810", "--checksum", "xor8:0810-0812@0830", "--unfill", "FF", "--patch",
              "0813=11,22", "--basic-stub", "c64", "--fill", "EE:0810-0813", "--checksum",
              "sum8-carry=08:0801-0812@0812", in, out});
  EXPECT_EQ(result.status, 0) << result.err;
  std::istringstream lines(result.out);
  std::string steps;
  // Standard output also carries the lines of the conversion itself; the steps' own lines are the
  // ones that begin with "Image ".
  for (std::string line; std::getline(lines, line);) {
    if (line.starts_with("Image ")) steps += line + "\n";
  }
  // The first checksum is A9 ^ 00 ^ 60 = C9, taken while 0812 still holds 60. The second makes its
  // range add up to 08: stub and code without 0812 sum to 32 with carries added back, and 32 + D5
  // = 107, which is 07 + 1 = 08. Run the other way round, the xor would read D5 at 0812 and give
  // 7C.
  EXPECT_EQ(steps,
            "Image filled with EE from 0810 to 0813\n"
            "Image given a BASIC stub for c64 at 0801-080C: 10 SYS 2064\n"
            "Image patched at 0813-0814 over 2 bytes it held\n"
            "Image unfilled where 16 or more addresses hold FF: 1 run, 18 bytes\n"
            "Image checksum xor8 of 0810-0812 written at 0830: C9\n"
            "Image checksum sum8-carry=08 of 0801-0812 written at 0812: D5\n");
}

// SYS calls --exec's address; with --exec keep the one the input names, said in the stub's
// line; else, and where the input names none, the lowest filled address.
//   srec_cat forty-five-bytes.bin -binary -offset 0x0810 -execution-start-address 0x0815
//       -o srec_cat-at-0810-start-0815.srec
TEST(RomTools, BasicStubCallsTheExecutionAddressAsked) {
  TempDir dir;
  // This input's bytes start at 0810, decimal 2064, and its start address is 0815, decimal 2069,
  // so the digits after SYS show which of the two was taken.
  const std::string named = fixture("srecord/srec_cat-at-0810-start-0815.srec");
  // A plain binary names no execution address, so keep falls back to the lowest filled address; -s
  // 0810 puts that at 2064.
  const std::string bare = dir.file("code.bin");
  writeFile(bare, readFile(fixture("binary/forty-five-bytes.bin")));
  const struct {
    std::vector<std::string> args;
    const char* sys;   // the digits SYS calls
    const char* line;  // the stub's status line after SYS
  } cases[] = {
      {{named}, "2064", "2064"},
      {{"--exec", "keep", named}, "2069", "2069, the execution address the input names"},
      {{"--exec", "0900", named}, "2304", "2304"},
      {{"--exec", "keep", "-s", "0810", bare}, "2064", "2064"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    std::vector<std::string> args = {"-y", "--basic-stub", "c64"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    args.push_back(dir.file("out.prg"));
    const test::Outcome result = runCli(args);
    EXPECT_EQ(result.status, 0) << result.err;
    // The newline is part of the text looked for: it proves that the cases with bare digits do not
    // also claim an address named by the input.
    EXPECT_NE(
        result.out.find("Image given a BASIC stub for c64 at 0801-080C: 10 SYS "s + c.line + "\n"),
        std::string::npos)
        << result.out;
    // The eleven bytes are the load address 0801, the link to the next BASIC line at 080B, line
    // number 10, the SYS token 9E and four digits. An address of four digits in each case keeps
    // the link the same throughout.
    EXPECT_EQ(readFile(dir.file("out.prg")).substr(0, 11), "\x01\x08\x0B\x08\x0A\x00\x9E"s + c.sys);
  }
}

// A step that cannot be done fails the run with its text, and nothing is written.
TEST(RomTools, FailTheRunWithTheStepsText) {
  TempDir dir;
  const std::string in = dir.file("in.bin");
  // Three bytes at 0000-0002 are enough to make each step fail: the length is odd for --swap 2,
  // 0003 is the first address the checksum misses, and code at 0000 lies below a PET's BASIC start
  // at 0401. That stub is 9 bytes long, 0401-0409, because SYS 0 has one digit.
  writeFile(in, "\x01\x02\x03"s);
  const struct {
    std::vector<std::string> args;
    const char* text;
  } cases[] = {
      {{"--swap", "2"},
       "--swap 2: Part 1 (0000-0002) starts or ends inside a group of 2 bytes; "
       "--fill first"},
      {{"--checksum", "crc32:0000-0010@FFFC"},
       "--checksum crc32:0000-0010@FFFC: 0000-0010 holds no byte at 0003; --fill fills it"},
      {{"--patch", "0001=AA", "--patch", "0000=BB,CC"},
       "--patch at 0001 and --patch at 0000-0001 overlap at 0001"},
      {{"--basic-stub", "pet"},
       "--basic-stub pet: the code starts at 0000, before the stub at 0401-0409 ends"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    std::vector<std::string> args = {"-q", "-y"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    args.insert(args.end(), {in, dir.file("out.bin")});
    // With -q the failure is the whole of standard error, so the text can be compared exactly.
    const test::Outcome result = runCli(args);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, test::notConverted({std::string("Conversion failed ") + c.text}));
    // The cases share one directory, so this also holds the earlier ones to having written
    // nothing.
    EXPECT_FALSE(test::fileExists(dir.file("out.bin")));
  }
}

// In a batch each input gets its own checksum, and lanes are named after each output.
TEST(RomTools, WorkInABatchAndWithMerge) {
  TempDir dir;
  writeFile(dir.file("a.bin"), "\x01\x02\x03\x04"s);
  writeFile(dir.file("b.bin"), "\x10\x20"s);
  // Outputs get a directory of their own, so that listing it shows no inputs.
  TempDir out;
  // A checksum without a range covers the input's image: 01+02+03+04 = 0A for a.bin and 10+20 = 30
  // for b.bin. Each is stored at 0010 before the lanes are cut, and as 0010 is even it falls to
  // lane 0, at 0008.
  const test::Outcome batch =
      runCli({"-q", "-y", "-t", "bin", "-o", out.path(), "--checksum", "sum8@0010", "--lanes", "2",
              dir.file("a.bin"), dir.file("b.bin")});
  EXPECT_EQ(batch.status, 0) << batch.err;
  // Lane 0 holds two parts, the input's bytes at 0000 and its sum at 0010 / 2; lane 1 one.
  EXPECT_EQ(out.names(), (std::vector<std::string>{"a_00000.bin", "a_00008.bin", "a_1.bin",
                                                   "b_00000.bin", "b_00008.bin", "b_1.bin"}));
  EXPECT_EQ(readFile(out.file("a_00000.bin")), "\x01\x03"s);
  EXPECT_EQ(readFile(out.file("b_1.bin")), "\x20"s);
  EXPECT_EQ(readFile(out.file("a_00008.bin")), "\x0A"s);
  EXPECT_EQ(readFile(out.file("b_00008.bin")), "\x30"s);
  // Without a checksum each lane is one part, so the files are plainly lane_0.bin and lane_1.bin,
  // as the next run expects them.
  EXPECT_EQ(runCli({"-q", "-y", "--lanes", "2", dir.file("a.bin"), dir.file("lane.bin")}).status,
            0);
  // The inputs are taken as lanes 0 and 1 in the order given; joining them restores the four bytes
  // that were cut.
  EXPECT_EQ(runCli({"-q", "-y", "-m", "--join-lanes", dir.file("lane_0.bin"),
                    dir.file("lane_1.bin"), dir.file("joined.bin")})
                .status,
            0);
  EXPECT_EQ(readFile(dir.file("joined.bin")), "\x01\x02\x03\x04"s);
}

// The part rule keeps OUTPUT's name up to its first dot: where the lane's "_k" stands behind
// another dot, two lanes' part or chip files would share a name, and the run fails before it
// writes any file.
TEST(RomTools, LanesWhoseFilesWouldShareANameFailBeforeAnyFile) {
  TempDir dir;
  // Two records, at 1000 and 2000, leave each lane in two parts, which is what brings the part
  // rule into play.
  writeFile(dir.file("two.ihex"), ":021000000102EB\n:022000000304D7\n:00000001FF\n");
  // This image is a single part; its lanes become several files through --chip instead.
  writeFile(dir.file("rom.bin"), std::string(0x2000, '\x5A'));
  // Cut into 2 lanes, 1000 becomes 0800, and into 4 lanes 0400. For .rom.bin nothing stands before
  // the first dot, so the shared name is the bare address.
  const struct {
    std::vector<std::string> args;
    const char* output;
    const char* shared;
  } cases[] = {
      {{"--lanes", "2", dir.file("two.ihex")}, "rom.v1.bin", "rom0800.bin"},
      {{"--lanes", "4", dir.file("two.ihex")}, ".rom.bin", "0400.bin"},
      {{"--lanes", "2", "--chip", "2K", dir.file("rom.bin")}, "rom.v1.bin", "rom0000.bin"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.output);
    // A new directory for each case means that a file found in it at the end can only come from
    // that case's run.
    TempDir out;
    std::vector<std::string> args = {"-q", "-y"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    args.push_back(out.file(c.output));
    const test::Outcome result = runCli(args);
    EXPECT_EQ(result.status, 1);
    // The second argument is the lane count, which the message repeats.
    EXPECT_EQ(result.err,
              test::notConverted({"Conversion failed --lanes " + c.args[1] +
                                  ": lanes 0 and 1 would both be written to " + out.file(c.shared) +
                                  ", as a part or chip file keeps OUTPUT's name up to its first "
                                  "dot; give OUTPUT no dot before its extension"}));
    EXPECT_EQ(out.names(), std::vector<std::string>{});
  }
}

// The values sit just outside what is accepted: a patch whose last byte has one digit, an unfill
// run of 0, three lanes to join. Repeating one input file is not itself refused, since the message
// is about the count or the option. --hashes needs files it can read again, which standard output
// does not offer.
TEST(RomTools, RefuseWhatNoRunTakes) {
  TempDir dir;
  const std::string in = dir.file("in.bin");
  writeFile(in, "\x01\x02"s);
  test::expectUsageErrors({
      {{"--asm-style", "tasm", in, dir.file("out.asm")},
       "--asm-style: \"tasm\" is not an assembler: 64tass, acme, ca65 or z80"},
      {{"--asm-style", "acme", in, dir.file("out.ihex")},
       "--asm-style shapes assembler source: ihex is none"},
      {{"--asm-style", "acme", "--info", in},
       "--asm-style shapes what is written: no --info or --diff"},
      {{"--basic-stub", "c65", in, dir.file("o.prg")},
       "--basic-stub: \"c65\" is not a machine: c64, c128, vic20, vic20+3k, vic20+8k, pet, "
       "plus4 or x16"},
      {{"--patch", "E000=A9,0", in, dir.file("o.bin")},
       "--patch: \"E000=A9,0\" is not a patch: ADDR=BYTES, BYTES hex pairs with commas or "
       "blanks between them at will, or ADDR=\"TEXT\", ending at FFFF or below"},
      {{"--unfill", "FF:0", in, dir.file("o.bin")},
       "--unfill: \"FF:0\" is not an unfill: BYTE or BYTE:MIN, BYTE in hex from 00 to FF, MIN "
       "in decimal from 1 to 65536"},
      {{"--swap", "3", in, dir.file("o.bin")}, "--swap: \"3\" is not 2 or 4"},
      {{"--lanes", "8", in, dir.file("o.bin")}, "--lanes: \"8\" is not 2 or 4"},
      {{"--checksum", "md5@E000", in, dir.file("o.bin")},
       "--checksum: \"md5@E000\" is not a checksum: KIND[:RANGE]@ADDR[,le|be], KIND one of sum8, "
       "sum8-neg, sum8-not, sum16, xor8, sum8-carry[=HH], sum8-carry-old[=HH], crc16-ccitt, "
       "crc16-xmodem, crc32, its bytes at FFFF or below"},
      {{"--lanes", "2", "--info", in}, "--lanes cuts what is written: no --info or --diff"},
      {{"--join-lanes", in, dir.file("o.bin")}, "--join-lanes goes with --merge"},
      {{"-m", "--join-lanes", in, in, in, dir.file("o.bin")},
       "--join-lanes takes 2 or 4 INPUTs, lanes 0 to N-1, not 3"},
      {{"-m", "--join-lanes", "--overlap", "first", in, in, dir.file("o.bin")},
       "--join-lanes interleaves the inputs: no --overlap"},
      {{"--hashes", "-t", "bin", in, "-"},
       "--hashes reads the files written back: standard output is none"},
  });
}

}  // namespace
}  // namespace zanthery
