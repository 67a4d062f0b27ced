/*
 * Checks the state the engine's readers and writers share: the part table, the image buffer, the
 * pieces of the save file name and the open save file, along with the conversions between numbers
 * and hexadecimal text. The buffer either shows an image owned elsewhere or a copy made on the
 * first change. Tests of shared state begin with resetEngine, since values set by one test would
 * otherwise reach the next.
 */
#include <limits>
#include <memory>

#include "enginetest.h"
#include "image.h"
#include "numbertext.h"
#include "state.h"
#include "writerfiles.h"

namespace zanthery {
namespace {

using test::resetEngine;

TEST(InitBuffer, EmptiesThePartTableButKeepsTheImage) {
  resetEngine();
  BUFFER.writable()[0x1234] = 0xA9;
  test::addPart(0x0200, "\x01\x02");
  // Fills a slot far past the one in use, without raising BUFFERS_INUSE, to show that INITBUFFER
  // clears the whole table and not just the used slots.
  BUFFERPARTS[64] = {5, 6};
  INITBUFFER();
  EXPECT_EQ(BUFFERS_INUSE, 0);
  // Parts are numbered from 1, so slot 0 is left out of the check.
  for (int32_t part = 1; part <= MAXBUF; ++part) {
    EXPECT_EQ(BUFFERPARTS[part].BUFFERSTART, 0);
    EXPECT_EQ(BUFFERPARTS[part].BUFFEREND, 0);
  }
  EXPECT_EQ(BUFFER[0x1234], 0xA9);
  EXPECT_EQ(BUFFER[0x0201], 0x02);
}

// An image put into the shared state is shown there, not copied; a change through the buffer,
// whichever way it is made, goes to a copy that holds what was shown, and the image stays as
// it was.
TEST(ImageBuffer, ShowsAnImageUncopiedAndChangesOnlyACopy) {
  // The unary plus turns each lambda into a plain function pointer. Without it the four would have
  // different types and the list could not be deduced.
  const auto changes = {+[] { BUFFER.writable()[0x11] = 7; }, +[] { BUFFER.fill(7); },
                        +[] { BUFFER.overwritten()[0x11] = 7; },
                        +[] { BUFFER.assign(std::array<uint8_t, 65536>{}); }};
  for (const auto change : changes) {
    resetEngine();
    const auto image = std::make_shared<Image>();
    image->bytes[0x10] = 0x42;
    image->parts = {{0x10, 0x10}};
    // The cast shares the image as const, while the test keeps its own handle to look at the bytes
    // afterwards.
    PUTIMAGE(std::shared_ptr<const Image>(image));
    EXPECT_TRUE(BUFFER.holds(image->bytes.data()));
    EXPECT_EQ(BUFFERS_INUSE, 1);
    change();
    EXPECT_FALSE(BUFFER.holds(image->bytes.data()));
    // fill and assign change byte 10 in the buffer as well, so a write that reached the image
    // would show here; the other two would show at 11.
    EXPECT_EQ(image->bytes[0x10], 0x42);
    EXPECT_EQ(image->bytes[0x11], 0);
  }
  // writable() keeps what was shown.
  const auto image = std::make_shared<Image>();
  image->bytes[0x10] = 0x42;
  PUTIMAGE(std::shared_ptr<const Image>(image));
  BUFFER.writable()[0x11] = 7;
  EXPECT_EQ(BUFFER[0x10], 0x42);
  EXPECT_EQ(BUFFER[0x11], 7);
  // A read into an image not yet shared changes that image itself.
  const auto read = std::make_shared<Image>();
  // Unlike after PUTIMAGE, the same writable() call makes no copy here: the buffer goes on showing
  // this very image.
  READINTO(read);
  BUFFER.writable()[0x20] = 9;
  EXPECT_EQ(read->bytes[0x20], 9);
  EXPECT_TRUE(BUFFER.holds(read->bytes.data()));
}

// The path runs through the last slash or backslash. What lies between the first and the last dot
// is lost from part names: a.b.c has base a and extension .c, so the part at 0200 becomes a0200.c.
// A name whose only dot comes first, such as .hex, gets neither base nor extension.
struct NameCase {
  const char* chosen;
  const char* path;
  const char* full;
  const char* base;
  const char* extension;
  const char* partName;  // for a part at 0200 among several
};

TEST(SplitSaveFileName, CutsBaseAtTheFirstDotAndExtensionAtTheLast) {
  const NameCase cases[] = {
      {"/home/user/prog.hex", "/home/user/", "prog.hex", "prog", ".hex", "/home/user/prog0200.hex"},
      {"prog.hex", "", "prog.hex", "prog", ".hex", "prog0200.hex"},
      {"prog", "", "prog", "prog", "", "prog0200"},
      {"a.b.c", "", "a.b.c", "a", ".c", "a0200.c"},
      {"prog.", "", "prog.", "prog", ".", "prog0200."},
      {".hex", "", ".hex", "", "", "0200"},
      {"dir\\prog.hex", "dir\\", "prog.hex", "prog", ".hex", "dir\\prog0200.hex"},
      {"/dir.d/prog", "/dir.d/", "prog", "prog", "", "/dir.d/prog0200"},
      {"/tmp/", "/tmp/", "", "", "", "/tmp/0200"},
      {"", "", "", "", "", "0200"},
  };
  for (const NameCase& c : cases) {
    SCOPED_TRACE(c.chosen);
    resetEngine();
    SPLITSAVEFILENAME(c.chosen);
    EXPECT_EQ(SAVEFILEPATH, c.path);
    EXPECT_EQ(FULLSAVEFILENAME, c.full);
    EXPECT_EQ(SAVEFILENAME, c.base);
    EXPECT_EQ(SAVEFILEEXTENSION, c.extension);
    // Two parts are needed, because with a single one PARTFILENAME returns the chosen name
    // unchanged.
    test::addPart(0x0200, "x");
    test::addPart(0x0300, "y");
    EXPECT_EQ(PARTFILENAME(1), c.partName);
  }
}

TEST(PartFileName, IsTheChosenNameForOnePartAndAddsTheStartAddressForSeveral) {
  resetEngine();
  SPLITSAVEFILENAME("/out/prog.hex");
  test::addPart(0xE000, "x");
  EXPECT_EQ(PARTFILENAME(1), "/out/prog.hex");
  test::addPart(0x0000, "y");
  test::addPart(0x0A0B, "");
  EXPECT_EQ(PARTFILENAME(1), "/out/progE000.hex");
  EXPECT_EQ(PARTFILENAME(2), "/out/prog0000.hex");
  EXPECT_EQ(PARTFILENAME(3), "/out/prog0A0B.hex");
}

// The limit is on the value, not the number of digits: 000000001 is fine, 100000000 needs 33 bits
// and throws. FFFFFFFF fills all 32 bits and so reads as -1. Blanks may lead but not trail.
TEST(HexText, ReadsBlanksDollarAndDigitsOfEitherCaseIntoThirtyTwoBits) {
  const struct {
    const char* text;
    int32_t value;
  } good[] = {{"0", 0},           {"FFFF", 0xFFFF},
              {"ffff", 0xFFFF},   {"$1A2B", 0x1A2B},
              {"  c000", 0xC000}, {" $c000", 0xC000},
              {"10000", 0x10000}, {"FFFFFFFF", -1},
              {"000000001", 1},   {"7fffffff", std::numeric_limits<int32_t>::max()}};
  for (const auto& c : good) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(HEXTEXTTOINT(c.text), c.value);
  }
  for (const char* bad : {"", " ", "$", "G1", "12 34", "0x10", "-1", "1$", "c000 ", "100000000"}) {
    SCOPED_TRACE(bad);
    EXPECT_THROW(HEXTEXTTOINT(bad), ConvertError);
  }
}

TEST(HexText, NamesTheTextThatIsNotHexadecimal) {
  try {
    HEXTEXTTOINT("zz");
    FAIL();
  } catch (const ConvertError& error) {
    EXPECT_STREQ(error.what(), "\"zz\" is not a valid hexadecimal number");
  }
}

// FFFFFFFF matters here: it converts to -1, which a mere test for "not above FFFF" would let
// through.
TEST(ValidateHexWord, AcceptsExactlyHexadecimalNumbersUpToFFFF) {
  for (const char* word : {"0", "FFFF", "ffff", "$1A2B", "c000", "$C000", "0000", " 12"}) {
    EXPECT_TRUE(VALIDATEHEXWORD(word)) << word;
  }
  for (const char* notWord : {"10000", "", "G1", "12 34", "FFFFFFFF", "12345", "$"}) {
    EXPECT_FALSE(VALIDATEHEXWORD(notWord)) << notWord;
  }
}

// The width is a minimum; longer numbers are never cut, so 1FF at width 2 keeps three digits.
TEST(IntToHex, PadsToTheWidthAndShowsNegativesAsThirtyTwoBits) {
  EXPECT_EQ(INTTOHEX(0, 4), "0000");
  EXPECT_EQ(INTTOHEX(0xE001, 4), "E001");
  EXPECT_EQ(INTTOHEX(0x12345, 4), "12345");
  EXPECT_EQ(INTTOHEX(-1, 4), "FFFFFFFF");
  EXPECT_EQ(INTTOHEX(5, 2), "05");
  EXPECT_EQ(INTTOHEX(0x1FF, 2), "1FF");
}

TEST(OpenSaveFile, CreatesOrReplacesAndSwallowsAFailedCreate) {
  resetEngine();
  test::TempDir dir;
  const std::string name = dir.file("out.bin");
  test::writeFile(name, "old contents");
  OPENSAVEFILE(name);
  EXPECT_TRUE(SAVEFILEOPEN);

  SAVEFILE.write('A');
  // A marker, to show that the failed create below leaves the reason alone.
  EXITREASON = "untouched";
  OPENSAVEFILE(dir.file("missing/out.bin"));  // closes the open one first
  EXPECT_FALSE(SAVEFILEOPEN);
  EXPECT_EQ(EXITREASON, "untouched");
  // Shows both that the old contents were replaced and that closing the file wrote out the pending
  // byte.
  EXPECT_EQ(test::readFile(name), "A");
  EXPECT_FALSE(test::fileExists(dir.file("missing")));

  OPENSAVEFILE(dir.path());  // a directory
  EXPECT_FALSE(SAVEFILEOPEN);
}

}  // namespace
}  // namespace zanthery
