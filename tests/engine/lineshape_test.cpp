// What a run asks of a writer beyond the image: the data bytes of each record or line, CR LF line
// ends and the execution address, each written where the format has a place for it and nowhere
// else; and what the readers make of it again.
#include <map>

#include "enginetest.h"
#include "fileheaders.h"
#include "writerfiles.h"

namespace zanthery {
namespace {

using namespace std::string_literals;
using test::readFile;
using test::TempDir;

const std::string FIVE = "\xA9\x00\x8D\x20\xD0"s;

struct Shape {
  int32_t lineBytes = 0;
  bool crlf = false;
  std::optional<int32_t> exec = std::nullopt;
  const char* define = ".byte $";
};

// The files the writer of `key` writes for the image in place, under the chosen name out.x.
std::map<std::string, std::string> written(const char* key, const Shape& shape) {
  TempDir dir;
  const std::string define = shape.define;
  SPLITSAVEFILENAME(dir.file("out.x"));
  SAVED = false;
  FORMAT(key).writer({0, define, shape.exec, shape.lineBytes, shape.crlf});
  if (SAVEFILEOPEN) CLOSESAVEFILE();
  EXPECT_TRUE(SAVED) << EXITREASON;
  std::map<std::string, std::string> files;
  for (const std::string& name : dir.names())
    files[name] = readFile(dir.file(name));
  return files;
}

TEST(WriterShapes, CutEveryTextFormatIntoTheLinesAskedFor) {
  const struct {
    const char* name;
    const char* format;
    Shape shape;
    std::string file;
  } cases[] = {
      {"PlainHexTwoBytes", "hex", {2}, "A900\n8D20\nD0\n"},
      {"PlainHexFullLastLine", "hex", {5}, "A9008D20D0\n\n"},
      {"PlainHexCrLf", "hex", {2, true}, "A900\r\n8D20\r\nD0\r\n"},
      {"IntelHexTwoBytes",
       "ihex",
       {2},
       ":02030000A90052\n:020302008D204C\n:01030400D028\n:00000001FF\n"},
      {"IntelHexCrLf", "ihex", {0, true}, ":05030000A9008D20D0D2\r\n:00000001FF\r\n"},
      {"SRecordsTwoBytes",
       "srec",
       {2},
       "S00600004844521B\nS1050300A9004E\nS10503028D2048\nS1040304D024\nS5030003F9\n"
       "S9031234B6\n"},
      {"SRecordsCrLf",
       "srec",
       {0, true},
       "S00600004844521B\r\nS1080300A9008D20D0CE\r\nS5030001FB\r\nS9031234B6\r\n"},
      {"MosTapeTwoBytes",
       "mos",
       {2},
       ";020300A90000AE\n;0203028D2000B4\n;010304D000D8\n;0000030003\n"},
      {"TimTapeTwoBytesCrLf",
       "tim",
       {2, true},
       ";020300A90000AE\r\n;0203028D2000B4\r\n;010304D000D8\r\n\r\n"},
      {"AppleOneTwoBytes", "apple1", {2}, "0300: A9 00 \r\n0302: 8D 20 \r\n0304: D0\n"},
      {"AppleOneFullLastLineCrLf", "apple1", {5, true}, "0300: A9 00 8D 20 D0 \r\n0305:\r\n"},
      {"DefineBytesTwoToALine",
       "asm",
       {2},
       "; 0300-0304\n        .byte $A9,$00\n        .byte $8D,$20\n        .byte $D0\n"},
      {"DefineBytesWithoutAPrefixCrLf",
       "asm",
       {3, true, std::nullopt, "DB "},
       "; 0300-0304\r\n        DB A9,00,8D\r\n        DB 20,D0\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::resetEngine();
    test::addPart(0x0300, FIVE);
    STARTADDRESS = 0x1234;
    EXPECT_EQ(written(c.format, c.shape), (std::map<std::string, std::string>{{"out.x", c.file}}));
  }
}

// Intel HEX adds a start linear address record, S-records carry it in S9 in place of the start
// address, Apple 1 ends its last file with the monitor's run line; the other formats have no
// place for it and write what they always write.
TEST(WriterShapes, WriteTheExecutionAddressWhereTheFormatHasAPlace) {
  const std::map<std::string_view, std::map<std::string, std::string>> withExec = {
      {"ihex", {{"out.x", ":05030000A9008D20D0D2\n:0400000500000300F4\n:00000001FF\n"}}},
      {"srec", {{"out.x", "S00600004844521B\nS1080300A9008D20D0CE\nS5030001FB\nS9030300F9\n"}}},
      {"apple1", {{"out0300.x", "0300: A9 00 8D 20 D0\n"}, {"outE000.x", "E000: 60\n0300R\n"}}},
      {"tek", {{"out.x", "/03000508A9008D20D037\n/03000003\n"}}},
      {"xtek", {{"out.x", "%18651800000300A9008D20D0\n%0E821800000300\n"}}},
      {"amsdos",
       {{"out0300.x", test::amsdosHeader("OUT0300", "X", 0x0300, 5, 0x0300) + FIVE},
        {"outE000.x", test::amsdosHeader("OUTE000", "X", 0xE000, 1, 0x0300) + "\x60"}}},
  };
  for (const Format& format : FORMATS) {
    SCOPED_TRACE(format.key);
    test::resetEngine();
    test::addPart(test::heldAddress(format, 0x0300), FIVE);
    if (format.onePartPerFile) test::addPart(0xE000, "\x60");
    STARTADDRESS = 0x1234;
    const std::string key(format.key);
    const auto plain = written(key.c_str(), {});
    const auto exec = written(key.c_str(), {0, false, 0x0300});
    EXPECT_EQ(format.holdsExecAddress, withExec.contains(format.key));
    if (format.holdsExecAddress) {
      EXPECT_EQ(exec, withExec.at(format.key));
    } else {
      EXPECT_EQ(exec, plain);
    }
  }
}

// What names the execution address in each format that holds one.
const std::map<std::string_view, std::string> EXECSOURCES = {
    {"ihex", "type 05 record"},
    {"srec", "S9 record"},
    {"apple1", "run line"},
    {"tek", "termination record"},
    {"xtek", "extended Tektronix termination record"}};

// Random images written in every shape that each format allows come back whole, and with the
// execution address where the format holds one.
TEST(WriterShapes, AreReadBackByOurReaders) {
  for (const Format& format : FORMATS) {
    if (!format.reader || !format.lines()) continue;
    for (const int32_t lineBytes : {1, 7, format.maxLineBytes}) {
      for (const bool crlf : {false, true}) {
        SCOPED_TRACE(std::string(format.key) + ", " + std::to_string(lineBytes) +
                     (crlf ? " bytes a line, CR LF" : " bytes a line"));
        test::resetEngine();
        // One part for the formats of one part a file, whose files are read one by one.
        test::makeRandomImage(static_cast<uint32_t>(lineBytes), format.onePartPerFile ? 1 : 9,
                              1000);
        const test::Parts image = test::partsLoaded();
        const auto files = written(std::string(format.key).c_str(), {lineBytes, crlf, 0xC000});
        ASSERT_EQ(files.size(), 1u);
        ASSERT_TRUE(test::readWith(format.reader, files.begin()->second, image[0].start))
            << EXITREASON;
        EXPECT_EQ(test::partsLoaded(), image);
        EXPECT_EQ(test::execAddressHeld(),
                  format.holdsExecAddress ? "C000, " + EXECSOURCES.at(format.key) : "none");
      }
    }
  }
}

}  // namespace
}  // namespace zanthery
