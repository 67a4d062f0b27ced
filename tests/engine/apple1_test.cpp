/*
 * Checks the Apple 1 hex reader on texts held in strings and the writer on files in a temporary
 * directory, then sends one part through both. Reader tests pass a text to readWith and compare
 * the parts, execution address or EXITREASON it leaves in the engine. Writer tests call
 * resetEngine, addPart and writeFiles in that order, since the writer takes its parts and file
 * name from global state, and filesIn collects the result. Both halves meet in one rule: after a
 * full last line comes a line of the next address alone, which must not become a part.
 */
#include <filesystem>
#include <map>

#include "enginetest.h"
#include "recordtext.h"
#include "writerfiles.h"

namespace zanthery {
namespace {

using namespace std::string_literals;
using test::addPart;
using test::apple1Line;
using test::counting;
using test::fixture;
using test::partsLoaded;
using test::readFile;
using test::readWith;
using test::TempDir;

// A full line as the writer ends it.
const std::string FULLLINEATFFF0 = apple1Line(0xFFF0, counting(16), " \r\n");

TEST(Apple1Reader, ReadsTheWorkedExample) {
  ASSERT_TRUE(readWith(test::reader("apple1"), readFile(fixture("apple1/eighteen-bytes.ahex"))))
      << EXITREASON;
  EXPECT_EQ(partsLoaded(), (test::Parts{{0x300, 0x311, counting(18)}}));
}

// Data needs an LF after it, so a last byte without one fails, even 0A, the value of an LF itself.
// A lone digit is dropped before an LF but is an error at the end of the text. A line of address
// only does not break a part: 0300: 01, then 0000:, then 0301: 02 gives one part from 0300 to
// 0301.
TEST(Apple1Reader, ReadsLinesAndRefusesWhatIsNotAnAppleOneFile) {
  // EXITREASON is compared whole, so these texts must match the engine's to the letter, spelling
  // and spacing included.
  const char* ADDRESS = "Error reading Apple 1 hex file start adress";
  const char* INVALID = "Error reading Apple 1 hex file , invalid data";
  const char* NOCOLON = "Error reading Apple 1 hex file , no colon";
  const struct {
    const char* name;
    std::string input;
    // Parts share one memory, so a later byte shows in every part that covers its address: after
    // 0300: 01 02 and 0301: 09 the first part holds 01 09. An empty part ends one below its start,
    // as 0300 to 02FF.
    test::Parts image;
    // Null where the read must succeed; otherwise the image is not compared.
    const char* failure;
  } cases[] = {
      {"EmptyFileGivesNoPart", "", {}, nullptr},
      {"FullLineThenTheAddressOnlyLine",
       apple1Line(0x300, counting(16), " \r\n") + "0310:\n",
       {{0x300, 0x30F, counting(16)}},
       nullptr},
      {"CrLfLineEnds", "0300: 01 02\r\n0302: 03\r\n", {{0x300, 0x302, "\x01\x02\x03"}}, nullptr},
      {"BlanksAreOptional", "0300:0102\n", {{0x300, 0x301, "\x01\x02"}}, nullptr},
      {"ByteOrderMark",
       "\xEF\xBB\xBF"
       "0300: 01\n",
       {{0x300, 0x300, "\x01"}},
       nullptr},
      {"LowerCaseIsRead", "0300: a9 0f\n", {{0x300, 0x301, "\xA9\x0F"}}, nullptr},
      {"OddDigitIsDropped", "0300: 01 2\n", {{0x300, 0x300, "\x01"}}, nullptr},
      {"OtherAddressBeginsAPart",
       "0300: 01 02\n0400: 03\n",
       {{0x300, 0x301, "\x01\x02"}, {0x400, 0x400, "\x03"}},
       nullptr},
      {"AddressGoingBackBeginsAPart",
       "0300: 01 02\n0301: 09\n",
       {{0x300, 0x301, "\x01\x09"}, {0x301, 0x301, "\x09"}},
       nullptr},
      {"AddressOnlyLineElsewhereOpensNoPart",
       "0300: 01\n0400:\n0500: 02\n",
       {{0x300, 0x300, "\x01"}, {0x500, 0x500, "\x02"}},
       nullptr},
      {"AddressOnlyLineSettingTheNextAddress",
       "0300: 01\n0000:\n0301: 02\n",
       {{0x300, 0x301, "\x01\x02"}},
       nullptr},
      {"AddressOnlyFirstLine", "0300:\n0400: 01\n", {{0x400, 0x400, "\x01"}}, nullptr},
      {"NoByteStoredGivesAnEmptyPartAtTheFirstAddress",
       "0300:\n0400:\n",
       {{0x300, 0x2FF, ""}},
       nullptr},
      {"FullLineEndingAtFFFF",
       FULLLINEATFFF0 + "0000:\n",
       {{0xFFF0, 0xFFFF, counting(16)}},
       nullptr},
      {"DataAtZeroAfterFFFF",
       FULLLINEATFFF0 + "0000: 01\n",
       {{0xFFF0, 0xFFFF, counting(16)}, {0, 0, "\x01"}},
       nullptr},
      {"LastLineWithoutLf", "0300: 01", {}, INVALID},
      {"LastByte0AWithoutLf", "0300: 0A", {}, INVALID},
      {"EndInsideAByte", "0300: 0", {}, INVALID},
      {"ColonAmongTheBytes", "0300: 01:02\n", {}, INVALID},
      {"EmptyLine", "0300: 01\n\n0301: 02\n", {}, ADDRESS},
      {"LineOfSkippedCharacters", "0300: 01\n \r\n", {}, ADDRESS},
      {"BlankAfterTheLastLf", "0300: 01\n ", {}, ADDRESS},
      {"CrAfterTheLastLf", "0300: 01\n\r", {}, ADDRESS},
      {"ColonBeforeAnyAddress",
       ":01\n",
       {},
       "Error reading Apple 1 hex file, a colon before any address"},
      {"ContinuationGoesOnAfterTheLastByte",
       "0280: A9 00\n: 20 EF FF\n:\n: 60\n",
       {{0x280, 0x285, "\xA9\x00\x20\xEF\xFF\x60"s}},
       nullptr},
      {"ContinuationAfterAnAddressOnlyLine",
       "0300: 01\n0400:\n  : 02 03\n",
       {{0x300, 0x300, "\x01"}, {0x400, 0x401, "\x02\x03"}},
       nullptr},
      {"ContinuationAfterAFullLine",
       apple1Line(0x300, counting(16), " \r\n") + "0310:\n: 44\r\n",
       {{0x300, 0x310, counting(16) + "\x44"}},
       nullptr},
      {"ContinuationPastFFFF",
       "FFFF: 01\n: 02\n",
       {},
       "Data past address FFFF in Apple 1 hex file"},
      {"EndInsideTheAddress", "030", {}, ADDRESS},
      {"EndAfterTheAddress", "0300", {}, "Error reading Apple 1 hex file colon"},
      {"FifthAddressDigit", "03000: 01\n", {}, NOCOLON},
      {"RunLineOpensNoPart", "0300: 01\n0300R\n0301: 02\n", {{0x300, 0x301, "\x01\x02"}}, nullptr},
      {"RunLineAlone", "0300R\n", {}, nullptr},
      {"AnRAmongTheBytesIsSkipped", "0300: 01 R 02\n", {{0x300, 0x301, "\x01\x02"}}, nullptr},
      {"RunLineWithoutLf", "0300: 01\n0300R", {}, "Error reading Apple 1 hex file run line"},
      {"RunLineWithMore", "0300R 01\n", {}, "Error reading Apple 1 hex file run line"},
      {"LfAfterTheAddress", "0300\n", {}, NOCOLON},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Nothing is reset here between cases, so each image also shows that the parts of the case
    // before are gone.
    const bool ok = readWith(test::reader("apple1"), c.input);
    if (c.failure) {
      EXPECT_FALSE(ok);
      EXPECT_EQ(EXITREASON, c.failure);
    } else {
      EXPECT_TRUE(ok) << EXITREASON;
      EXPECT_EQ(partsLoaded(), c.image);
    }
  }
}

// A run line, as the monitor takes it, says where the program starts.
TEST(Apple1Reader, TakesTheExecutionAddressOfARunLine) {
  ASSERT_TRUE(readWith(test::reader("apple1"), "0300: A9 00 60\n0300R\n")) << EXITREASON;
  EXPECT_EQ(partsLoaded(), (test::Parts{{0x300, 0x302, "\xA9\x00\x60"s}}));
  EXPECT_EQ(test::execAddressHeld(), "0300, run line");
  // The 0300 of the first read must not outlast it.
  ASSERT_TRUE(readWith(test::reader("apple1"), "0300: A9 00 60\n")) << EXITREASON;
  EXPECT_EQ(test::execAddressHeld(), "none");
}

// The files in `dir` with what they hold.
std::map<std::string, std::string> filesIn(const TempDir& dir) {
  std::map<std::string, std::string> files;
  for (const std::string& name : dir.names())
    files[name] = readFile(dir.file(name));
  return files;
}

// Writes the parts now in the engine. The writer gets no path as an argument, so the name must be
// set before it runs.
void writeFiles(const TempDir& dir) {
  SPLITSAVEFILENAME(dir.file("out.ahex"));
  test::writer("apple1")(test::NOSHAPE);
  EXPECT_TRUE(SAVED);
  EXPECT_FALSE(SAVEFILEOPEN);
}

// A full line ends in a blank, CR and LF, a shorter one in LF alone. Where the last line is full,
// the next address closes the file: 0320: after thirty-two bytes from 0300, and 0000: after FFFF,
// as the address wraps at 16 bits.
TEST(Apple1Writer, WritesSixteenBytesToALine) {
  const struct {
    const char* name;
    int32_t start;
    std::string bytes;
    std::string file;
  } cases[] = {
      {"WorkedExample", 0x300, counting(18), readFile(fixture("apple1/eighteen-bytes.ahex"))},
      {"SixteenBytes", 0x300, counting(16), apple1Line(0x300, counting(16), " \r\n") + "0310:\n"},
      {"SeventeenBytes", 0x300, counting(17),
       apple1Line(0x300, counting(16), " \r\n") + "0310: 10\n"},
      {"ThirtyTwoBytes", 0x300, counting(32),
       apple1Line(0x300, counting(16), " \r\n") + apple1Line(0x310, counting(16, 16), " \r\n") +
           "0320:\n"},
      {"NoBytes", 0x300, "", "0300:\n"},
      {"FullLineEndingAtFFFF", 0xFFF0, counting(16), FULLLINEATFFF0 + "0000:\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::resetEngine();
    addPart(c.start, c.bytes);
    TempDir dir;
    writeFiles(dir);
    EXPECT_EQ(filesIn(dir), (std::map<std::string, std::string>{{"out.ahex", c.file}}));
  }
}

// With several parts, each file's name takes its part's start address before the extension. Lines
// count from that start, not from multiples of sixteen: twenty bytes at 1008 fill one line up to
// 1017 and leave four for 1018.
TEST(Apple1Writer, WritesOneFilePerPart) {
  test::resetEngine();
  addPart(0x1008, counting(20));
  addPart(0x300, "\xA9");
  TempDir dir;
  writeFiles(dir);
  EXPECT_EQ(
      filesIn(dir),
      (std::map<std::string, std::string>{
          {"out0300.ahex", "0300: A9\n"},
          {"out1008.ahex", apple1Line(0x1008, counting(16), " \r\n") + "1018: 10 11 12 13\n"}}));
}

// Thirty-two bytes from FFE0 end at FFFF, so the file closes with 0000:. A reader that opened a
// part for that line would give back a second one at 0000.
TEST(Apple1RoundTrip, GivesBackAPartEndingAtFFFFWithAFullLastLine) {
  test::resetEngine();
  addPart(0xFFE0, counting(32));
  // Taken before the read, which replaces the engine's parts.
  const test::Parts image = partsLoaded();
  TempDir dir;
  writeFiles(dir);
  ASSERT_TRUE(readWith(test::reader("apple1"), readFile(dir.file("out.ahex")))) << EXITREASON;
  EXPECT_EQ(partsLoaded(), image);
}

}  // namespace
}  // namespace zanthery
