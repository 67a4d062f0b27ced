/*
 * Checks the KIM-1 tape reader and writer against tapes that do not come from the writer: a
 * fixture file and the output of kimTape, which are first compared with each other. Reader tests
 * pass whole, altered and shortened tapes through readWith and look at the tape id and part table.
 * Writer tests put parts in the engine, write them with writeTapes and compare names and contents
 * of the files. A last test sends a full 64 KiB image through both.
 */
#include <filesystem>
#include <map>
#include <random>

#include "enginetest.h"
#include "writerfiles.h"

namespace zanthery {
namespace {

using namespace std::string_literals;
using test::addPart;
using test::fixture;
using test::imageBytes;
using test::readFile;
using test::readWith;
using test::TempDir;

// Low byte first, so 0x0200 becomes 00 02.
std::string word(int32_t value) {
  return {static_cast<char>(value & 255), static_cast<char>((value >> 8) & 255)};
}

// A tape as the format defines it, laid out here apart from the writer.
std::string kimTape(uint8_t id, int32_t start, int32_t end, std::string_view data) {
  // The sum covers both addresses and the data, but not the tape id or the marks. For A9 00 60 at
  // 0200-0202 it is 02 + 02 + 02 + A9 + 60 = 010F, stored as 0F 01.
  int32_t sum = (start & 255) + (start >> 8) + (end & 255) + (end >> 8);
  for (const char byte : data)
    sum += static_cast<uint8_t>(byte);
  return "*"s + static_cast<char>(id) + word(start) + word(end) + std::string(data) + "/" +
         word(sum & 0xFFFF) + "\x04\x04\x04\x04";
}

std::string example() {
  return readFile(fixture("kimtape/three-bytes.tap"));
}

TEST(KimTapeReader, ReadsTheWorkedExample) {
  const std::string EXAMPLE = example();
  // Ties the fixture to kimTape, so the tests below may use either as the expected tape.
  ASSERT_EQ(EXAMPLE, kimTape(1, 0x200, 0x202, "\xA9\x00\x60"s));
  ASSERT_TRUE(readWith(test::reader("kim"), EXAMPLE)) << EXITREASON;
  EXPECT_EQ(TAPEID, 1);
  EXPECT_EQ(BUFFERS_INUSE, 1);
  EXPECT_EQ(BUFFERPARTS[1].BUFFERSTART, 0x200);
  EXPECT_EQ(BUFFERPARTS[1].BUFFEREND, 0x202);
  EXPECT_EQ(imageBytes(0x200, 0x202), "\xA9\x00\x60"s);
}

TEST(KimTapeReader, ReadsOneBlockAndRefusesWhatIsNotATape) {
  const std::string EXAMPLE = example();
  std::string otherId = EXAMPLE;
  // Byte 1 is the tape id, byte 9 the end mark and byte 10 the low byte of the checksum, so each
  // copy differs from the example in one field.
  otherId[1] = '\x7F';
  std::string badMark = EXAMPLE;
  badMark[9] = '.';
  std::string badChecksum = EXAMPLE;
  badChecksum[10] = '\x10';
  const struct {
    const char* name;
    std::string input;
    const char* failure;  // or the part below
    // The id is expected after failures too: it is taken before the end mark and checksum are
    // looked at, and stays 0 where the first byte is not the start mark.
    int32_t tapeId;
    int32_t start;
    // An end below the start reads as an empty part, so 0300 with end 0100 gives 02FF.
    int32_t end;
    std::string bytes;
  } cases[] = {
      {"WithoutEotBytes", EXAMPLE.substr(0, 12), nullptr, 1, 0x200, 0x202, "\xA9\x00\x60"s},
      {"BytesAfterTheChecksum", EXAMPLE + "*\x02 more", nullptr, 1, 0x200, 0x202, "\xA9\x00\x60"s},
      {"TapeIdIsNotSummed", otherId, nullptr, 0x7F, 0x200, 0x202, "\xA9\x00\x60"s},
      {"EndBelowStart", "*\x05\x00\x03\x00\x01/\x04\x00"s, nullptr, 5, 0x300, 0x2FF, ""},
      {"SynchronisationBeforeTheStart", "\x16\x16" + EXAMPLE, "Not the start of a KIM-1 tape file",
       0, 0, 0, ""},
      {"NoEndMark", badMark, "Not a KIM-1 tape file", 1, 0, 0, ""},
      {"ChecksumWrong", badChecksum, "Error in checksum", 1, 0, 0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const bool ok = readWith(test::reader("kim"), c.input);
    EXPECT_EQ(TAPEID, c.tapeId);
    if (c.failure) {
      EXPECT_FALSE(ok);
      EXPECT_EQ(EXITREASON, c.failure);
      // A refused tape leaves no part in the table, so there is no range to compare.
      EXPECT_EQ(BUFFERS_INUSE, 0);
      continue;
    }
    EXPECT_TRUE(ok) << EXITREASON;
    EXPECT_EQ(BUFFERS_INUSE, 1);
    EXPECT_EQ(BUFFERPARTS[1].BUFFERSTART, c.start);
    EXPECT_EQ(BUFFERPARTS[1].BUFFEREND, c.end);
    EXPECT_EQ(imageBytes(c.start, c.end), c.bytes);
  }
}

TEST(KimTapeReader, RaisesTheFileErrorForATapeCutShort) {
  const std::string EXAMPLE = example();
  // The example needs 12 bytes up to its checksum: 6 of head, 3 of data, the end mark and 2 of
  // sum. Any shorter piece raises IoError instead of returning false.
  for (size_t length = 0; length < 12; ++length) {
    SCOPED_TRACE(length);
    try {
      readWith(test::reader("kim"), EXAMPLE.substr(0, length));
      ADD_FAILURE() << "no IoError";
    } catch (const IoError& error) {
      EXPECT_EQ(std::string(error.what()), "input: Read past end of file");
    }
    EXPECT_FALSE(HLOADED);
  }
}

// The files in `dir` with what they hold.
std::map<std::string, std::string> filesIn(const TempDir& dir) {
  std::map<std::string, std::string> files;
  for (const std::string& name : dir.names())
    files[name] = readFile(dir.file(name));
  return files;
}

// Writes the image under the chosen name out.tap in `dir`; the last file stays open for the run.
void writeTapes(const TempDir& dir, int32_t tapeId) {
  SPLITSAVEFILENAME(dir.file("out.tap"));
  test::writer("kim")({tapeId, ".byte $"});
  EXPECT_TRUE(SAVEFILEOPEN);
  // The file must be closed before its contents are compared, and the flag cleared with it so that
  // the engine does not take it for open.
  SAVEFILE.close();
  SAVEFILEOPEN = false;
}

TEST(KimTapeWriter, WritesTheWorkedExampleUnderTheChosenName) {
  test::resetEngine();
  addPart(0x200, "\xA9\x00\x60"s);
  // Values that differ from the tape's: the writer must use the id it is passed and the part's own
  // start, and leave both globals as they were.
  TAPEID = 0x55;
  STARTADDRESS = 0x1234;
  TempDir dir;
  writeTapes(dir, 1);
  EXPECT_TRUE(SAVED);
  EXPECT_EQ(filesIn(dir), (std::map<std::string, std::string>{{"out.tap", example()}}));
  EXPECT_EQ(TAPEID, 0x55);
  EXPECT_EQ(STARTADDRESS, 0x1234);
}

TEST(KimTapeWriter, WritesOneTapePerPartCountingTheTapeIdUp) {
  test::resetEngine();
  addPart(0x200, "\xA9\x00\x60"s);
  addPart(0x1000, "");
  addPart(0xE000, "\x01\x02");
  TempDir dir;
  // The id is one byte, so it goes from FF to 00 and then 01. The empty part gets a tape and an id
  // as well.
  writeTapes(dir, 0xFF);
  EXPECT_TRUE(SAVED);
  EXPECT_EQ(filesIn(dir), (std::map<std::string, std::string>{
                              {"out0200.tap", kimTape(0xFF, 0x200, 0x202, "\xA9\x00\x60"s)},
                              {"out1000.tap", kimTape(0x00, 0x1000, 0x0FFF, "")},
                              {"outE000.tap", kimTape(0x01, 0xE000, 0xE001, "\x01\x02")}}));
}

TEST(KimTapeRoundTrip, GivesBackTheWholeImage) {
  // A fixed seed gives the same image on each run, so a failure can be repeated.
  std::mt19937 rng(3);
  std::string image(65536, '\0');
  for (char& byte : image)
    byte = static_cast<char>(rng());
  test::resetEngine();
  addPart(0, image);
  TempDir dir;
  writeTapes(dir, 0x42);
  const std::string tape = readFile(dir.file("out.tap"));
  // 65536 data bytes and 13 around them: two marks, the id, two addresses, the checksum and four
  // closing bytes.
  EXPECT_EQ(tape.size(), 65549u);
  ASSERT_TRUE(readWith(test::reader("kim"), tape)) << EXITREASON;
  EXPECT_EQ(TAPEID, 0x42);
  EXPECT_EQ(BUFFERPARTS[1].BUFFERSTART, 0);
  EXPECT_EQ(BUFFERPARTS[1].BUFFEREND, 0xFFFF);
  EXPECT_EQ(imageBytes(0, 0xFFFF), image);
}

}  // namespace
}  // namespace zanthery
