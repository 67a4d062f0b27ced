// Apple DOS 3.3 binaries: the header's fields, the length held against the file, and the
// writer's refusal of a part its 16-bit length cannot give. The fixture was made by ca65 and
// ld65 from the source beside it, with a header segment of the load address and the length:
//   ca65 ld65-hello-0803.s -o hello.o && ld65 -C ld65-dos33.cfg hello.o -o ld65-hello-0803.bin
// and, as a file taken out of a disk image holds it, padded to its sector:
//   cp ld65-hello-0803.bin ld65-hello-0803-sector.bin && truncate -s 256 ld65-hello-0803-sector.bin
#include "enginetest.h"
#include "fileheaders.h"
#include "readnotes.h"

namespace zanthery {
namespace {

using namespace std::string_literals;
using test::dos33Header;
using test::Part;
using test::partsLoaded;

bool readDos33(const std::string& bytes) {
  return test::readWith(test::reader("dos33"), bytes, 0x1234);
}

TEST(Dos33Reader, PlacesTheBytesAtTheHeadersAddress) {
  const std::string file = test::readFile(test::fixture("dos33/ld65-hello-0803.bin"));
  const std::string sector = test::readFile(test::fixture("dos33/ld65-hello-0803-sector.bin"));
  const struct {
    const char* name;
    std::string bytes;
    std::vector<Part> parts;
    int64_t padding;  // the bytes left unread that pad the file to its sector
  } cases[] = {
      {"ld65's file", file, {{0x0803, 0x0818, file.substr(4)}}, 0},
      {"ld65's file padded to its sector", sector, {{0x0803, 0x0818, file.substr(4)}}, 230},
      {"one byte at FFFF", dos33Header(0xFFFF, 1) + "\x60", {{0xFFFF, 0xFFFF, "\x60"}}, 0},
      {"no byte", dos33Header(0x0300, 0), {{0x0300, 0x02FF, ""}}, 0},
      {"a sector and one byte of padding",
       dos33Header(0x0300, 0x0FB) + std::string(0xFC, '\xEA'),
       {{0x0300, 0x03FA, std::string(0xFB, '\xEA')}},
       1},
      {"two sectors, the second padded",
       dos33Header(0x0300, 0x0FD) + std::string(0x1FC, '\xEA'),
       {{0x0300, 0x03FC, std::string(0xFD, '\xEA')}},
       0xFF},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(readDos33(c.bytes)) << EXITREASON;
    EXPECT_EQ(partsLoaded(), c.parts);
    EXPECT_EQ(test::execAddressHeld(), "none");
    EXPECT_EQ(TAKEREADNOTES().padding, c.padding);
  }
}

TEST(Dos33Reader, HoldsTheLengthAgainstTheFile) {
  const struct {
    const char* name;
    std::string bytes;
    const char* exitreason;
  } cases[] = {
      {"empty", "", "Error reading the header of a DOS 3.3 file"},
      {"a header cut short", "\x03\x08\x02", "Error reading the header of a DOS 3.3 file"},
      {"bytes cut short", dos33Header(0x0803, 3) + "\x01\x02",
       "The DOS 3.3 header gives a length of 3 bytes, and 2 follow it"},
      {"more bytes than pad the last sector", dos33Header(0x0803, 1) + std::string(253, '\0'),
       "The DOS 3.3 header gives a length of 1 byte, and more than pad its last sector of 256 "
       "bytes follow it"},
      {"a byte past a whole sector", dos33Header(0x0803, 252) + std::string(253, '\0'),
       "The DOS 3.3 header gives a length of 252 bytes, and more than pad its last sector of 256 "
       "bytes follow it"},
      {"bytes past FFFF", dos33Header(0xFFFF, 2) + "\x01\x02",
       "Data past address FFFF in DOS 3.3 file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(readDos33(c.bytes));
    EXPECT_EQ(EXITREASON, c.exitreason);
  }
}

// Each part in a file of its own, its header giving its address and length; a part of 64 KiB
// fails the writer before any file is made.
TEST(Dos33Writer, WritesEachPartBehindItsHeader) {
  test::resetEngine();
  test::addPart(0x0803, "\xA9\x00\x60"s);
  test::addPart(0xE000, "\xEA");
  test::TempDir dir;
  ASSERT_TRUE(test::writeWith(FORMAT("dos33"), dir.file("prog"))) << EXITREASON;
  EXPECT_EQ(dir.names(), (std::vector<std::string>{"prog0803", "progE000"}));
  EXPECT_EQ(test::readFile(dir.file("prog0803")), dos33Header(0x0803, 3) + "\xA9\x00\x60"s);
  EXPECT_EQ(test::readFile(dir.file("progE000")), dos33Header(0xE000, 1) + "\xEA");

  test::resetEngine();
  test::addPart(0x0100, "\x01");
  BUFFERPARTS[++BUFFERS_INUSE] = {0x0000, 0xFFFF};
  EXPECT_FALSE(test::writeWith(FORMAT("dos33"), dir.file("full")));
  EXPECT_EQ(EXITREASON, "A DOS 3.3 file holds at most 65535 bytes: part 2 holds 65536");
  EXPECT_EQ(dir.names(), (std::vector<std::string>{"prog0803", "progE000"}));
}

}  // namespace
}  // namespace zanthery
