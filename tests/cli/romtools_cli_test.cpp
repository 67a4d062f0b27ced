// The ROM builder's options on the command line: assembler styles, and the usage errors of each.
#include "clitest.h"

namespace zanthery {
namespace {

using namespace std::string_literals;
using test::readFile;
using test::runCli;
using test::TempDir;
using test::writeFile;

// A style's define text stands where -d gives none; -d stands where it is given.
TEST(AsmStyle, TakesItsDefineTextUnlessOneIsGiven) {
  TempDir dir;
  const std::string in = dir.file("in.bin");
  writeFile(in, "\xA9\x00\x60"s);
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
    std::vector<std::string> args = {"-q", "-y", "-s", "C000", "--line-bytes", "3"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    args.insert(args.end(), {in, dir.file("out.asm")});
    EXPECT_EQ(runCli(args).status, 0);
    EXPECT_EQ(readFile(dir.file("out.asm")), c.file);
  }
}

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
  });
}

}  // namespace
}  // namespace zanthery
