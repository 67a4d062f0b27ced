// AMSDOS binaries: the header's fields and its checksum, the length held against the file, and
// the name and execution address the writer gives each file. The fixture was assembled by z80asm
// from the source beside it, which lays the header out field by field:
//   z80asm -o z80asm-hello-4000.bin z80asm-hello-4000.asm
#include "enginetest.h"
#include "fileheaders.h"
#include "imagefiles.h"

namespace zanthery {
namespace {

using namespace std::string_literals;
using test::amsdosHeader;
using test::Part;
using test::partsLoaded;

bool readAmsdos(const std::string& bytes) {
  return test::readWith(test::reader("amsdos"), bytes, 0x1234);
}

TEST(AmsdosReader, PlacesTheBytesAtTheLoadAddressAndCarriesTheExecutionAddress) {
  const std::string file = test::readFile(test::fixture("amsdos/z80asm-hello-4000.bin"));
  const std::string three = "\x01\x02\x03";
  const struct {
    const char* name;
    std::string bytes;
    std::vector<Part> parts;
    const char* exec;
  } cases[] = {
      {"z80asm's file", file, {{0x4000, 0x4011, file.substr(128)}}, "4000, AMSDOS header"},
      {"its last record filled out",
       amsdosHeader("P", "BIN", 0x0170, 3, 0x0175) + three + std::string(125, '\x1A'),
       {{0x0170, 0x0172, three}},
       "0175, AMSDOS header"},
      {"no byte",
       amsdosHeader("P", "", 0x8000, 0, 0),
       {{0x8000, 0x7FFF, ""}},
       "0000, AMSDOS header"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(readAmsdos(c.bytes)) << EXITREASON;
    EXPECT_EQ(partsLoaded(), c.parts);
    EXPECT_EQ(test::execAddressHeld(), c.exec);
  }
}

TEST(AmsdosReader, HoldsTheChecksumAndTheLengthAgainstTheFile) {
  const std::string three = "\x01\x02\x03";
  const struct {
    const char* name;
    std::string bytes;
    const char* exitreason;
  } cases[] = {
      {"empty", "", "Error reading the AMSDOS header"},
      {"a header cut short", amsdosHeader("P", "BIN", 0x4000, 3, 0x4000).substr(0, 127),
       "Error reading the AMSDOS header"},
      {"a wrong checksum", amsdosHeader("P", "BIN", 0x4000, 3, 0x4000, 1) + three,
       "Checksum error in AMSDOS header"},
      {"no header, bytes of a program", std::string(200, '\xC9'),
       "Checksum error in AMSDOS header"},
      {"bytes cut short", amsdosHeader("P", "BIN", 0x4000, 3, 0x4000) + "\x01",
       "The AMSDOS header gives a length of 3 bytes, and 1 follow it"},
      {"more than a record beyond the length",
       amsdosHeader("P", "BIN", 0x4000, 3, 0x4000) + three + std::string(128, '\x1A'),
       "The AMSDOS header gives a length of 3 bytes, and more than a record of 128 follow it"},
      {"bytes past FFFF", amsdosHeader("P", "BIN", 0xFFFF, 2, 0) + "\x01\x02",
       "Data past address FFFF in AMSDOS file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(readAmsdos(c.bytes));
    EXPECT_EQ(EXITREASON, c.exitreason);
  }
}

// Each file named 8.3 in capitals after its own name, up to its first dot and after its last;
// the execution address asked for goes to the last, each other file starting where it loads. A
// part of 64 KiB fails the writer before any file is made.
TEST(AmsdosWriter, NamesEachFileAndGivesTheLastTheExecutionAddress) {
  test::TempDir dir;
  test::resetEngine();
  test::addPart(0x4000, "\x21\x0C\x40");
  ASSERT_TRUE(test::writeWith(FORMAT("amsdos"), dir.file("Adventure.disk1.bin"))) << EXITREASON;
  EXPECT_EQ(test::readFile(dir.file("Adventure.disk1.bin")),
            amsdosHeader("ADVENTUR", "BIN", 0x4000, 3, 0x4000) + "\x21\x0C\x40");

  test::resetEngine();
  test::addPart(0x4000, "\x21\x0C\x40");
  test::addPart(0x8000, "\xC9");
  SPLITSAVEFILENAME(dir.file("game.bin"));
  ASSERT_TRUE(WRITEIMAGE(FORMAT("amsdos"), {0, ".byte $", 0x4000})) << EXITREASON;
  EXPECT_EQ(test::readFile(dir.file("game4000.bin")),
            amsdosHeader("GAME4000", "BIN", 0x4000, 3, 0x4000) + "\x21\x0C\x40");
  EXPECT_EQ(test::readFile(dir.file("game8000.bin")),
            amsdosHeader("GAME8000", "BIN", 0x8000, 1, 0x4000) + "\xC9");

  test::resetEngine();
  test::addPart(0x0100, "\x01");
  BUFFERPARTS[++BUFFERS_INUSE] = {0x0000, 0xFFFF};
  EXPECT_FALSE(test::writeWith(FORMAT("amsdos"), dir.file("full.bin")));
  EXPECT_EQ(EXITREASON, "An AMSDOS file holds at most 65535 bytes: part 2 holds 65536");
  EXPECT_EQ(dir.names().size(), 3u);
}

}  // namespace
}  // namespace zanthery
