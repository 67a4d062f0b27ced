/*
 * Checks the Define Byte writer, which turns loaded parts into assembler source, by comparing its
 * output with exact text. The parts and the start address are engine globals, so a test resets the
 * engine, adds its parts and then lets the writer run. Two paths lead to the writer: a direct call
 * on parts added by hand, and a whole conversion that loads a binary through a recording host.
 * Both are held to one fixture, so they must agree byte for byte.
 */
#include "enginetest.h"
#include "recordinghost.h"
#include "writerfiles.h"

namespace zanthery {
namespace {

using namespace std::string_literals;
using test::addPart;
using test::fixture;
using test::readFile;
using test::TempDir;

// What the writer puts into the one file it makes, under the chosen name out.asm.
std::string writtenWith(const std::string& define) {
  TempDir dir;
  EXPECT_TRUE(test::writeWith(FORMAT("asm"), dir.file("out.asm"), 0, define));
  // The listing must be exactly this one name, so an extra file beside the output fails the check
  // too.
  EXPECT_EQ(dir.names(), std::vector<std::string>{"out.asm"});
  return readFile(dir.file("out.asm"));
}

TEST(DefineByteWriter, WritesTheWorkedExample) {
  test::resetEngine();
  STARTADDRESS = 0x1000;
  // The s suffix keeps the zero byte; a plain literal would end the part after A9.
  addPart(0x1000, "\xA9\x00"s);
  EXPECT_EQ(writtenWith(".byte $"), readFile(fixture("definebyte/two-bytes.asm")));
}

TEST(DefineByteWriter, WritesEveryPartUnderItsOwnHeader) {
  const struct {
    const char* name;
    // Written in the order listed, so E000 stays before 0200. A header ends at start + size - 1 in
    // 16 bits: two bytes at E000 end at E001, and an empty part gives 0300-02FF, or 0000-FFFF at
    // zero.
    std::vector<std::pair<int32_t, std::string>> parts;
    std::string define;
    std::string file;
  } cases[] = {
      {"EveryPartInTableOrder",
       {{0xE000, "\x01\x02"}, {0x0200, "\xFF"}},
       ".byte $",
       "; E000-E001\n        .byte $01\n        .byte $02\n; 0200-0200\n        .byte $FF\n"},
      {"HeaderNamesThePartNotTheStartAddress",
       {{0x2000, "\x05"}},
       ".byte $",
       "; 2000-2000\n        .byte $05\n"},
      {"EmptyPartAtZero", {{0, ""}}, ".byte $", "; 0000-FFFF\n"},
      {"EmptyPartBetweenOthers",
       {{0x10, "\x01"}, {0x300, ""}, {0x20, "\x02"}},
       "db ",
       "; 0010-0010\n        db 01\n; 0300-02FF\n; 0020-0020\n        db 02\n"},
      {"EmptyDefineText", {{0x300, "\xA9"}}, "", "; 0300-0300\n        A9\n"},
      {"DefineTextAsTyped", {{0x300, "\xA9"}}, "\tDC.B  0x", "; 0300-0300\n        \tDC.B  0xA9\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::resetEngine();
    // No case has a part at 1000, so a header built from the start address would show.
    STARTADDRESS = 0x1000;
    for (const auto& [start, bytes] : c.parts)
      addPart(start, bytes);
    EXPECT_EQ(writtenWith(c.define), c.file);
  }
}

TEST(DefineByteWriter, WritesABinaryAtTheStartAddressThroughTheRun) {
  test::resetEngine();
  TempDir dir;
  const std::string in = dir.file("in.bin");
  const std::string out = dir.file("out.asm");
  test::writeFile(in, "\xA9\x00"s);
  test::RecordingHost host;
  host.loadName = in;
  host.chooseSaveName(out);
  host.startAddress = "1000";
  host.output = "asm";
  ASSERT_TRUE(RUNCONVERSION(host));
  std::vector<std::string> lines = test::headerLines(in, out, "1000");
  for (const char* line : {"Start address read  1000", "Conversion write started",
                           "File part 1 loaded, startaddress = 1000 endaddress = 1001",
                           "Bytes in part 1 2", "Total bytes 2", "Conversion finished to "})
    lines.push_back(line);
  lines.push_back(out);
  EXPECT_EQ(host.lines, lines);
  EXPECT_EQ(readFile(out), readFile(fixture("definebyte/two-bytes.asm")));
}

// Each assembler's style: the origin line after each part's header, the style's define text, and
// for Z80 assemblers numbers that end in H and begin with a digit.
TEST(DefineByteWriter, WritesAnOriginLineInEachAssemblersStyle) {
  // Two bytes go on a line here, so A9 00 60 takes two lines. In the Z80 style A9 becomes 0A9H and
  // E000 becomes 0E000H, while 60H already begins with a digit.
  const struct {
    const char* style;
    std::string file;
  } cases[] = {
      {"64tass",
       "; 0300-0302\n        * = $0300\n        .byte $A9,$00\n        .byte $60\n"
       "; E000-E000\n        * = $E000\n        .byte $EA\n"},
      {"acme",
       "; 0300-0302\n        *= $0300\n        !byte $A9,$00\n        !byte $60\n"
       "; E000-E000\n        *= $E000\n        !byte $EA\n"},
      {"ca65",
       "; 0300-0302\n        .org $0300\n        .byte $A9,$00\n        .byte $60\n"
       "; E000-E000\n        .org $E000\n        .byte $EA\n"},
      {"z80",
       "; 0300-0302\n        ORG 0300H\n        DB 0A9H,00H\n        DB 60H\n"
       "; E000-E000\n        ORG 0E000H\n        DB 0EAH\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.style);
    test::resetEngine();
    addPart(0x0300, "\xA9\x00\x60"s);
    addPart(0xE000, "\xEA"s);
    // A style name in the table must be a known one: the lookup can give null, as it does for the
    // empty name below.
    const AsmStyleRow& style = *FINDASMSTYLE(c.style);
    const std::string define(style.defineText);
    TempDir dir;
    // The writer is handed no path, so the save name has to be set before it runs.
    SPLITSAVEFILENAME(dir.file("out.asm"));
    FORMAT("asm").writer({0, define, std::nullopt, 2, false, style.style});
    EXPECT_TRUE(SAVED) << EXITREASON;
    EXPECT_EQ(readFile(dir.file("out.asm")), c.file);
  }
  EXPECT_EQ(FINDASMSTYLE(""), nullptr);
  EXPECT_EQ(ASMSTYLES.front().style, AsmStyle::Plain);
}

}  // namespace
}  // namespace zanthery
