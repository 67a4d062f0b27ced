// Where a read failed, by line and column in a text format and by byte offset in a binary one,
// and the text a reader leaves unread after its end record.
#include "enginetest.h"
#include "readnotes.h"
#include "recordinghost.h"

namespace zanthery {
namespace {

using namespace std::string_literals;

struct FailureCase {
  const char* name;
  const char* format;
  std::string input;
  int32_t start;  // the window's start address
  const char* exitreason;
  const char* place;
};

const FailureCase FAILURES[] = {
    {"IntelHexChecksum", "ihex", ":03020000010203F5\n:03020300010203F6\n:00000001FF\n", 0,
     "Checksum error in data reords", "line 2, column 17"},
    {"IntelHexTypeOnTheThirdLine", "ihex", "; written by hand\r\n\r\n :00000006FA\r\n", 0,
     "Invalid record type", "line 3, column 10"},
    {"IntelHexCutInTheData", "ihex", ":0302000001", 0, "Error in reading databytes",
     "line 1, column 11, at the end of the input"},
    {"IntelHexWithoutItsEndRecord", "ihex", ":03020000010203F5\n", 0,
     "Record start : expected in Intel hex file", "line 1, column 18, at the end of the input"},
    {"IntelHexEmpty", "ihex", "", 0, "Record start : expected in Intel hex file",
     "line 1, column 1, at the end of the input"},
    {"IntelHexStartPastFFFF", "ihex", ":020000040001F9\n", 0,
     "Extended linear address 00010000 is past FFFF in Intel hex file", "line 1, column 15"},
    {"SRecordChecksumWithCrLf", "srec", "S00600004844521B\r\nS1060200010203F2\r\nS9030000FC\r\n", 0,
     "Checksum error in data record", "line 2, column 16"},
    {"SRecordDataPastFFFF", "srec", "S0030000FC\nS20600FFFF0102F6\n", 0,
     "Data past address FFFF in S record file", "line 2, column 14"},
    {"MosTapeDataCutByALineEnd", "mos", ";030200A9\n0060010E\n", 0, "Error in reading databytes",
     "line 1, column 10"},
    {"TimTapeChecksum", "tim", ";030200A90060010E\n;0102000102FF\n", 0,
     "Checksum error in data reords", "line 2, column 13"},
    {"AppleOneWithoutAColon", "apple1", "0300: 01\n0301 02\n", 0,
     "Error reading Apple 1 hex file , no colon", "line 2, column 6"},
    {"AppleOnePastFFFF", "apple1", "FFFF: 01 02\n", 0, "Data past address FFFF in Apple 1 hex file",
     "line 1, column 11"},
    {"PlainHexPastFFFF", "hex", "55\n 77\n", 0xFFFF, "Input file too big, size is maximum $FFFF",
     "line 2, column 3"},
    {"KimTapeStart", "kim", "X\x01\x00\x02\x02\x02\xA9\x00\x60/\x0F\x01"s, 0,
     "Not the start of a KIM-1 tape file", "byte offset 0"},
    {"KimTapeEndMark", "kim", "*\x01\x00\x02\x02\x02\xA9\x00\x60X\x0F\x01"s, 0,
     "Not a KIM-1 tape file", "byte offset 9"},
    {"KimTapeChecksum", "kim", "*\x01\x00\x02\x02\x02\xA9\x00\x60/\x0F\x02\x04"s, 0,
     "Error in checksum", "byte offset 11"},
    {"BinaryPastFFFF", "bin", "\x01\x02\x03\x04"s, 0xFFFE,
     "Input file too big, size is maximum $FFFF", "byte offset 2"},
    {"PrgOfOneByte", "prg", "\x01", 0, "Error reading start address in PRG file",
     "byte offset 0, at the end of the input"},
};

// The reader of each case, on the input from a file read a few bytes at a time as well as in
// one go, so that the buffer's ends fall anywhere before the place.
TEST(ReadPlaces, GiveTheLineAndColumnOrTheOffsetOfTheByteThatFailedARead) {
  test::TempDir dir;
  const std::string name = dir.file("input");
  for (const FailureCase& c : FAILURES) {
    test::writeFile(name, c.input);
    const Format& format = FORMAT(c.format);
    for (const size_t limit : {0, 1, 2, 3, 7}) {
      SCOPED_TRACE(std::string(c.name) + ", reads of " + std::to_string(limit));
      test::resetEngine();
      STARTADDRESS = c.start;
      LOADFILE.open(name);
      LOADFILE.limitReads(limit);
      LOADFILEOPEN = true;
      format.reader();
      EXPECT_FALSE(HLOADED);
      EXPECT_EQ(EXITREASON, c.exitreason);
      EXPECT_EQ(READPLACETEXT(READPLACE(!format.lines())), c.place);
    }
  }
}

// Where the failing record starts on another line than the one reading stopped on, the failure
// names both; on one line, the place alone, as before. Between records, and in formats without
// them, no record is named.
TEST(ReadPlaces, NameTheLineTheFailingRecordStartsOn) {
  const struct {
    const char* name;
    const char* format;
    std::string input;
    const char* failure;
  } cases[] = {
      {"IntelHexCountPastItsLine", "ihex", ":020000000102FB\n:0400020003040506\n:00000001FF\n",
       "in the record at line 2, reading stopped at line 3, column 3"},
      {"IntelHexRecordAcrossBlankLines", "ihex", ":020000\n\n\n0001\n02\n",
       "in the record at line 1, reading stopped at line 5, column 3, at the end of the input"},
      {"IntelHexChecksumOnItsLine", "ihex", ":020000000102FB\n:03020000010203F6\n",
       "at line 2, column 17"},
      {"IntelHexNoRecordBeforeTheEnd", "ihex", ":020000000102FB\n",
       "at line 1, column 16, at the end of the input"},
      {"SRecordAcrossLines", "srec", "S1050200\n0102F4\nS9030000FC\n",
       "in the record at line 1, reading stopped at line 2, column 6"},
      // A tape's record ends at its line end.
      {"TapeCutByItsLineEnd", "mos", ";0102\n0001\n", "at line 1, column 6"},
      {"AppleOneLine", "apple1", "0300: 01\n0301 02\n", "at line 2, column 6"},
      {"PlainHex", "hex", "55\n 77\n", "at line 2, column 3"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(test::readWith(FORMAT(c.format).reader, c.input, 0xFFFF));
    EXPECT_EQ(READFAILURETEXT(READFAILURE), c.failure);
  }
}

// The run keeps the place of a failed read for its host, and forgets it at the next run.
TEST(ReadPlaces, AreKeptByTheRunForItsHost) {
  test::resetEngine();
  test::TempDir dir;
  test::RecordingHost host;
  host.loadName = dir.file("in.ihex");
  host.chooseSaveName(dir.file("out.bin"));
  host.input = "ihex";
  test::writeFile(host.loadName, ":03020000010203F6\n");
  EXPECT_FALSE(RUNCONVERSION(host));
  EXPECT_EQ(host.lines.back(), "Error is Checksum error in data reords");
  EXPECT_TRUE(READFAILURE.known);
  EXPECT_EQ(READPLACETEXT(READFAILURE), "line 1, column 17");

  test::writeFile(host.loadName, ":03020000010203F5\n:00000001FF\n");
  EXPECT_TRUE(RUNCONVERSION(host));
  EXPECT_EQ(READFAILURE, TREADPLACE{});
}

// Blanks, line ends and padding after the end record are nothing; anything else is text the
// reader leaves unread, such as a second file put after the first.
TEST(UnreadText, IsWhatFollowsTheEndRecordBeyondBlanksAndPadding) {
  const struct {
    const char* name;
    const char* format;
    std::string input;
    const char* unread;  // the record it follows and where it begins; empty for none
  } cases[] = {
      {"IntelHexLineEnds", "ihex", ":00000001FF\r\n\r\n", ""},
      {"IntelHexPadding", "ihex", ":00000001FF\r\n\x1A\x1A\x1A\x00\x00"s, ""},
      {"IntelHexWithoutItsChecksum", "ihex", ":00000001", ""},
      {"IntelHexTwoFiles", "ihex", test::readFile(test::fixture("intelhex/cat-of-two-files.hex")),
       "end-of-file record: line 5, column 1"},
      {"IntelHexComment", "ihex", ":00000001FF\n  ; the end\n",
       "end-of-file record: line 2, column 3"},
      {"SRecordTwoFiles", "srec", test::readFile(test::fixture("srecord/cat-of-two-files.srec")),
       "S9 record: line 6, column 1"},
      {"SRecordAfterS7", "srec", "S70500000000FA\nS1", "S7 record: line 2, column 1"},
      {"SRecordLineEnds", "srec", "S9030000FC\n\n", ""},
      {"SRecordEndingAtItsCount", "srec", "S5030000FC\n", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(test::readWith(FORMAT(c.format).reader, c.input)) << EXITREASON;
    const std::string unread = UNREADAFTEREND.place.known ? UNREADAFTEREND.after + ": " +
                                                                READPLACETEXT(UNREADAFTEREND.place)
                                                          : "";
    EXPECT_EQ(unread, c.unread);
  }
}

}  // namespace
}  // namespace zanthery
