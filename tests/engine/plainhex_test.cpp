/*
 * Exercises the plain hex format in both directions, then in one whole conversion. The reader
 * tests feed text through test::readWith and check the part table and image it leaves behind. The
 * writer tests fill that table with test::addPart and compare the files that appear in a temporary
 * directory. The table is global engine state, so the writer and run tests reset the engine before
 * they set anything up. The last test joins both ends through RUNCONVERSION and also checks the
 * lines the host is told.
 */
#include <sys/stat.h>

#include "enginetest.h"
#include "recordinghost.h"
#include "writerfiles.h"

namespace zanthery {
namespace {

using test::Part;
using test::partsLoaded;
using test::TempDir;

// Reads `text` as a plain hex file placed at `start`; true when it loaded.
// The bytes 00, 01, 02 ... of the given length.
std::string counting(int32_t length) {
  std::string bytes;
  for (int32_t i = 0; i < length; ++i)
    bytes.push_back(static_cast<char>(i));
  return bytes;
}

const std::string LINE32 = "000102030405060708090A0B0C0D0E0F101112131415161718191A1B1C1D1E1F";

// A pair is made of the next two hex digits, whatever stands between them. In the foreign text the
// digits left are 0 1 2 3 e a b 4, the e coming from "lower", which gives 01 23 EA B4.
TEST(PlainHexReader, PairsDigitsAcrossEverythingElse) {
  const struct {
    const char* name;
    std::string text;
    std::string bytes;
  } cases[] = {
      {"empty file", "", ""},
      {"line end only", "\n", ""},
      {"pair split by a line end", "1\n2", "\x12"},
      {"lower case is read", "3f", "\x3F"},
      {"odd last digit dropped", "A91", "\xA9"},
      {"CR LF and blanks", "0102\r\n03 04\r\n", "\x01\x02\x03\x04"},
      {"foreign text", "zz0-1 2#3 lower ab 4", "\x01\x23\xEA\xB4"},
      {"byte-order mark",
       "\xEF\xBB\xBF"
       "0102\n",
       "\x01\x02"},
      {"two full lines", LINE32 + "\n" + LINE32 + "\n", counting(32) + counting(32)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(test::readWith(test::reader("hex"), c.text, 0x0300));
    // Ends are inclusive, so the empty inputs still expect one part, running from 0300 to 02FF.
    const int32_t end = 0x0300 + static_cast<int32_t>(c.bytes.size()) - 1;
    EXPECT_EQ(partsLoaded(), (std::vector<Part>{{0x0300, end, c.bytes}}));
  }
}

TEST(PlainHexReader, TakesNoMoreThanFitsBelowTheTopOfTheImage) {
  const std::string full(2 * 65536, '5');  // 65536 bytes 55
  const struct {
    const char* name;
    int32_t start;
    std::string text;
    bool ok;
    // Compared only where the read succeeds; the 0 in the failing rows is a filler.
    int32_t end;
  } cases[] = {
      {"64 KiB at 0000", 0, full, true, 0xFFFF},
      {"one more digit is dropped", 0, full + "7", true, 0xFFFF},
      {"one more pair", 0, full + "77", false, 0},
      {"one byte at FFFF", 0xFFFF, "55", true, 0xFFFF},
      {"two bytes at FFFF", 0xFFFF, "5577", false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(test::readWith(test::reader("hex"), c.text, c.start), c.ok);
    if (c.ok) {
      // The part table is used from index 1. This stops the test unless exactly one part is in
      // use, since the next lines read that entry.
      ASSERT_EQ(BUFFERS_INUSE, 1);
      EXPECT_EQ(BUFFERPARTS[1].BUFFERSTART, c.start);
      EXPECT_EQ(BUFFERPARTS[1].BUFFEREND, c.end);
    } else {
      EXPECT_EQ(EXITREASON, "Input file too big, size is maximum $FFFF");
    }
    // The byte that does not fit wraps nowhere.
    EXPECT_EQ(BUFFER[0], c.start == 0 ? 0x55 : 0);
  }
}

// Writes the parts now in the table as plain hex under the chosen name `name` in `dir`.
TEST(PlainHexWriter, Writes32BytesToALineAndOneMoreLineEnd) {
  // The closing line end comes on top of the one that ends a full line. So 32 bytes give a line
  // and then an empty one, while 33 give a full line, "20" and a single line end.
  const struct {
    int32_t length;
    std::string text;
  } cases[] = {
      {0, "\n"},
      {1, "00\n"},
      {31, LINE32.substr(0, 62) + "\n"},
      {32, LINE32 + "\n\n"},
      {33, LINE32 + "\n20\n"},
      {64, LINE32 + "\n" + "202122232425262728292A2B2C2D2E2F303132333435363738393A3B3C3D3E3F\n\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.length);
    test::resetEngine();
    test::addPart(0xC000, counting(c.length));
    // A fresh directory for each length, so that the list of names below shows this row's file
    // alone.
    TempDir dir;
    test::writeWith(FORMAT("hex"), dir.file("prog.hex"));
    EXPECT_TRUE(SAVED);
    EXPECT_EQ(dir.names(), std::vector<std::string>{"prog.hex"});
    EXPECT_EQ(test::readFile(dir.file("prog.hex")), c.text);
  }
}

// With several parts the start address goes in before the extension as four hex digits, where a
// single part keeps the chosen name. The expected names are in sorted order, not the order the
// parts were added, and the empty part still gets a file.
TEST(PlainHexWriter, WritesOneFileForEachPartNamedByItsStart) {
  test::resetEngine();
  test::addPart(0x1000, "\x10\x11");
  test::addPart(0x0200, "\xAB");
  test::addPart(0xE000, "");
  TempDir dir;
  test::writeWith(FORMAT("hex"), dir.file("prog.hex"));
  EXPECT_TRUE(SAVED);
  EXPECT_EQ(dir.names(),
            (std::vector<std::string>{"prog0200.hex", "prog1000.hex", "progE000.hex"}));
  EXPECT_EQ(test::readFile(dir.file("prog1000.hex")), "1011\n");
  EXPECT_EQ(test::readFile(dir.file("prog0200.hex")), "AB\n");
  EXPECT_EQ(test::readFile(dir.file("progE000.hex")), "\n");
}

TEST(PlainHexRun, ConvertsAtTheWindowsStartAddress) {
  test::resetEngine();
  TempDir dir;
  test::writeFile(dir.file("in.hex"), "A9 00\r\n8D 00 02\r\n60");
  test::RecordingHost host;
  host.loadName = dir.file("in.hex");
  host.chooseSaveName(dir.file("out.hex"));
  host.startAddress = "c000";
  host.input = "hex";
  host.output = "hex";
  EXPECT_TRUE(RUNCONVERSION(host));
  std::vector<std::string> lines = test::headerLines(host.loadName, host.saveName, "C000");
  for (const char* line : {"Start address read  C000", "Conversion write started",
                           "File part 1 loaded, startaddress = C000 endaddress = C005",
                           "Bytes in part 1 6", "Total bytes 6", "Conversion finished to "}) {
    lines.push_back(line);
  }
  // The name written to is a line of its own, after "Conversion finished to ".
  lines.push_back(host.saveName);
  EXPECT_EQ(host.lines, lines);
  EXPECT_EQ(test::readFile(dir.file("out.hex")), "A9008D000260\n");
}

}  // namespace
}  // namespace zanthery
