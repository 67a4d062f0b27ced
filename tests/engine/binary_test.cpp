/*
 * Runs the raw "bin" and "prg" readers and writers against the engine's global image and compares
 * memory and files byte for byte. A read places its input as one part: "bin" at STARTADDRESS,
 * "prg" at the address in its first two bytes, low byte first, which it also stores in
 * STARTADDRESS. The write tests go the other way: they reset the engine, add parts, write into a
 * temporary directory and read the files back. Because the engine's state is global, a test has to
 * reset it, or load through readWith, before it relies on what the image holds.
 */
#include <sys/stat.h>

#include "enginetest.h"
#include "writerfiles.h"

namespace zanthery {
namespace {

using namespace std::string_literals;
using test::readFile;
using test::TempDir;

// The failing rows keep a c_str() of these two strings, so the strings must outlive the rows and
// stay unchanged.
const std::string TOOBIG = "Input file too big, size is maximum $FFFF";
const std::string NOHEADER = "Error reading start address in PRG file";

// One row of the read table. Where failure is set, partStart and partEnd are placeholders of 0,
// since the test returns before it looks at them.
struct ReadCase {
  const char* name;
  void (*reader)();
  std::string input;
  int32_t start;        // the window's start address
  const char* failure;  // nullptr when the read succeeds
  int32_t partStart;    // the one part read
  // Inclusive, so an empty part ends one below its start: BFFF for C000, and -1 for 0, which is
  // why the type is signed.
  int32_t partEnd;
  int32_t startAfter;  // STARTADDRESS after the read
  // googletest finds this by argument-dependent lookup and prints the row's name instead of
  // dumping the object's bytes.
  friend void PrintTo(const ReadCase& c, std::ostream* out) { *out << c.name; }
};

class RawRead : public testing::TestWithParam<ReadCase> {};

TEST_P(RawRead, PlacesTheDataAsOnePart) {
  const ReadCase& c = GetParam();
  test::resetEngine();
  // The rows that fill the image up to FFFF expect 5A there, so they pass only if the reader
  // really stores the last byte over this 77.
  BUFFER.writable()[0xFFFF] = 0x77;
  STARTADDRESS = c.start;
  test::openInput(c.input);
  c.reader();
  // Checked ahead of the failure branch because a failed read can move it too: PrgPastFFFF is
  // refused, yet leaves the FFFF from its header, while a header cut short leaves the old value.
  EXPECT_EQ(STARTADDRESS, c.startAfter);
  if (c.failure) {
    EXPECT_FALSE(HLOADED);
    EXPECT_EQ(EXITREASON, c.failure);
    return;
  }
  // These are ASSERTs because the lines after them index BUFFERPARTS, whose first part is number
  // 1, and read the image between its bounds.
  ASSERT_TRUE(HLOADED) << EXITREASON;
  ASSERT_EQ(BUFFERS_INUSE, 1);
  ASSERT_EQ(BUFFERPARTS[1], (TBUFFERPARTS{c.partStart, c.partEnd}));
  // The two address bytes of a "prg" never reach the image, so they are left out of the
  // comparison.
  const size_t header = c.reader == test::reader("prg") ? 2 : 0;
  EXPECT_EQ(test::imageBytes(c.partStart, c.partEnd), c.input.substr(header));
}

std::string bytes(size_t count, char fill = '\x5A') {
  return std::string(count, fill);
}

// The limits come in pairs: 256 bytes at FF00 end exactly at FFFF, and 257 would need 10000.
// Strings with a zero byte carry the s suffix, as a plain literal would be cut at the first zero
// when turned into a std::string.
INSTANTIATE_TEST_SUITE_P(
    Cases, RawRead,
    testing::Values(
        ReadCase{"BinEmpty", test::reader("bin"), "", 0xC000, nullptr, 0xC000, 0xBFFF, 0xC000},
        ReadCase{"BinEmptyAtZero", test::reader("bin"), "", 0, nullptr, 0, -1, 0},
        ReadCase{"BinThreeBytes", test::reader("bin"), "\xA9\x00\x60"s, 0x0200, nullptr, 0x0200,
                 0x0202, 0x0200},
        ReadCase{"BinWholeImage", test::reader("bin"), bytes(65536), 0, nullptr, 0, 0xFFFF, 0},
        ReadCase{"BinUpToFFFF", test::reader("bin"), bytes(256), 0xFF00, nullptr, 0xFF00, 0xFFFF,
                 0xFF00},
        ReadCase{"BinOneByteTooMany", test::reader("bin"), bytes(65537), 0, TOOBIG.c_str(), 0, 0,
                 0},
        ReadCase{"BinPastFFFF", test::reader("bin"), bytes(257), 0xFF00, TOOBIG.c_str(), 0, 0,
                 0xFF00},
        ReadCase{"PrgEmptyFile", test::reader("prg"), "", 0x1000, NOHEADER.c_str(), 0, 0, 0x1000},
        ReadCase{"PrgOneByte", test::reader("prg"), "\x01", 0x1000, NOHEADER.c_str(), 0, 0, 0x1000},
        ReadCase{"PrgHeaderOnly", test::reader("prg"), "\x01\x08", 0x1000, nullptr, 0x0801, 0x0800,
                 0x0801},
        ReadCase{"PrgLoadsAtItsAddress", test::reader("prg"), "\x01\x08\x0B\x08", 0, nullptr,
                 0x0801, 0x0802, 0x0801},
        ReadCase{"PrgWholeImage", test::reader("prg"), "\0\0"s + bytes(65536), 0x1000, nullptr, 0,
                 0xFFFF, 0},
        ReadCase{"PrgPastFFFF", test::reader("prg"), "\xFF\xFF" + bytes(2), 0, TOOBIG.c_str(), 0, 0,
                 0xFFFF}),
    [](const testing::TestParamInfo<ReadCase>& test) { return test.param.name; });

TEST(RawRead, StoresNothingPastTheImage) {
  test::resetEngine();
  STARTADDRESS = 0xFFFE;
  test::openInput("\x01\x02\x03");
  test::reader("bin")();
  EXPECT_FALSE(HLOADED);
  // The third byte would belong at 10000. It must not wrap round to 0000, while the two that fit
  // stay in the image although the read failed.
  EXPECT_EQ(test::imageBytes(0, 1), "\0\0"s);
  EXPECT_EQ(test::imageBytes(0xFFFE, 0xFFFF), "\x01\x02");
}

// Writes the image with `writer` under the chosen name `name` in `dir`.
TEST(RawWrite, WritesOnePartUnderTheChosenName) {
  TempDir dir;
  test::resetEngine();
  STARTADDRESS = 0x0801;
  test::addPart(0x0801, "\x0B\x08\x0A");
  test::writeWith(FORMAT("bin"), dir.file("out.bin"));
  test::writeWith(FORMAT("prg"), dir.file("out.prg"));
  EXPECT_TRUE(SAVED);
  EXPECT_EQ(dir.names(), (std::vector<std::string>{"out.bin", "out.prg"}));
  EXPECT_EQ(readFile(dir.file("out.bin")), "\x0B\x08\x0A");
  EXPECT_EQ(readFile(dir.file("out.prg")), "\x01\x08\x0B\x08\x0A");
}

TEST(RawWrite, WritesAnEmptyPartAsNoDataBehindTheHeader) {
  TempDir dir;
  test::resetEngine();
  STARTADDRESS = 0xC000;
  test::addPart(0xC000, "");
  test::writeWith(FORMAT("bin"), dir.file("empty.bin"));
  test::writeWith(FORMAT("prg"), dir.file("empty.prg"));
  EXPECT_EQ(readFile(dir.file("empty.bin")), "");
  EXPECT_EQ(readFile(dir.file("empty.prg")), "\x00\xC0"s);
}

// With more than one part, each file name gets the part's start as four hex digits before the
// extension, and each "prg" header gives that part's own start, not STARTADDRESS. No file with the
// plain chosen name may appear.
TEST(RawWrite, WritesOneFilePerPartEachLoadingWhereItsDataBelongs) {
  TempDir dir;
  test::resetEngine();
  STARTADDRESS = 0;
  test::addPart(0x0200, "\x01\x02");
  test::addPart(0x1000, "\x03");
  test::addPart(0xE000, "\x04\x05\x06");
  test::writeWith(FORMAT("prg"), dir.file("prog.prg"));
  EXPECT_TRUE(SAVED);
  EXPECT_EQ(dir.names(),
            (std::vector<std::string>{"prog0200.prg", "prog1000.prg", "progE000.prg"}));
  EXPECT_EQ(readFile(dir.file("prog0200.prg")), "\x00\x02\x01\x02"s);
  EXPECT_EQ(readFile(dir.file("prog1000.prg")), "\x00\x10\x03"s);
  EXPECT_EQ(readFile(dir.file("progE000.prg")), "\x00\xE0\x04\x05\x06"s);
  test::writeWith(FORMAT("bin"), dir.file("prog.bin"));
  EXPECT_EQ(readFile(dir.file("prog1000.bin")), "\x03");
}

TEST(RawRoundTrip, PrgComesBackByteForByte) {
  TempDir dir;
  std::string prg = "\x00\x9F"s;
  // 7 is odd, so i * 7 runs through all 256 byte values every 256 steps, zero and line ends
  // included. The 5000 bytes from 9F00 end at B287, well inside the image.
  for (int i = 0; i < 5000; ++i)
    prg.push_back(static_cast<char>(i * 7));
  test::writeFile(dir.file("in.prg"), prg);
  ASSERT_TRUE(test::readWith(test::reader("prg"), prg));
  test::writeWith(FORMAT("prg"), dir.file("out.prg"));
  EXPECT_EQ(readFile(dir.file("out.prg")), prg);
}

}  // namespace
}  // namespace zanthery
