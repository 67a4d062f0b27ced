// The ASCII-hex reader; its writer is held to the format rules in writeroutput_test and to
// srec_cat in the interop tests.
#include "enginetest.h"
#include "recordtext.h"

namespace zanthery {
namespace {

using namespace std::string_literals;
using test::counting;
using test::Part;
using test::partsLoaded;

// The bool is what readWith reports; the parts and EXITREASON stay behind in the engine's globals,
// where the tests below look them up. No expected part starts at 0x1234: bytes ahead of the first
// $A land at 0000.
bool readAscii(const std::string& text) {
  return test::readWith(test::reader("ascii"), text, 0x1234);
}

TEST(AsciiHexReader, PlacesEachByteAtItsAddress) {
  const std::string three = "\x01\x02\x03";
  // Running sums start at the first byte and go on past a $S: after 01 02 the sum $S0003 holds
  // (1+2), and $S0006 behind the ETX still counts all three bytes (1+2+3).
  const struct {
    const char* name;
    std::string text;
    // Parts stand in the order the text opens them, not by address. Ends are inclusive, so 17
    // bytes from 0020 end at 0030, and a read without bytes leaves one part from 0 to -1.
    std::vector<Part> parts;
  } cases[] = {
      {"as srec_cat writes two parts",
       "\x02 $A0020,\n00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F\n10 $A1000,\n"
       "00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F\n10 \x03\n$S0110,\n",
       {{0x0020, 0x0030, counting(17)}, {0x1000, 0x1010, counting(17)}}},
      {"bytes before an address from 0000, the ETX right behind a byte",
       "\x02 01 02 03\x03",
       {{0x0000, 0x0002, three}}},
      {"a title before the STX, lower case, CR LF and tabs",
       "built by hand\r\n\x02$a0100,\r\n0a\t0b\r\n\r\nff \x03\r\n",
       {{0x0100, 0x0102, "\x0A\x0B\xFF"}}},
      {"the other execution characters, an address ended by a dot",
       "\x02$A0100.\n01,02%03'\x03",
       {{0x0100, 0x0102, three}}},
      {"an address where the bytes go on continues the part, others open one",
       "\x02 $A0100, 01 $A101, 02 $A0000, 03 $AFFFF, FF \x03",
       {{0x0100, 0x0101, "\x01\x02"}, {0x0000, 0x0000, "\x03"}, {0xFFFF, 0xFFFF, "\xFF"}}},
      {"sums that hold, inside and after the ETX",
       "\x02 $A0200, 01 02 $S0003, 03 \x03 \n$S0006,\n",
       {{0x0200, 0x0202, three}}},
      {"an address with no byte behind it", "\x02 01 $A8000, \x03", {{0x0000, 0x0000, "\x01"}}},
      {"no byte at all", "\x02\x03", {{0, -1, ""}}},
      {"what follows the ETX other than a sum is not read",
       "\x02 01\x03 junk $S1234,",
       {{0x0000, 0x0000, "\x01"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(readAscii(c.text)) << EXITREASON;
    EXPECT_EQ(partsLoaded(), c.parts);
    EXPECT_EQ(test::execAddressHeld(), "none");
  }
}

TEST(AsciiHexReader, FailsWithTheTextOfTheFirstFault) {
  // The addresses are even numbers printed in decimal but read as hex digits: 8 is followed by 10,
  // which means 0x10. Two neighbours are thus at least 2 apart, no byte continues the part before
  // it, and 65 separate parts are asked for.
  std::string sixtyFiveParts = "\x02";
  for (int32_t part = 0; part < 65; ++part)
    sixtyFiveParts += " $A" + std::to_string(part * 2) + ", 01";
  // Several rows differ from valid text by one detail. The nine-digit address is refused for its
  // length, though its value 0x100 would fit. With $AFFFF the byte 01 still has a place, and 02
  // would need 10000.
  const struct {
    const char* name;
    std::string text;
    const char* exitreason;
  } cases[] = {
      {"empty input", "", "STX expected in ASCII-hex file"},
      {"no STX", "01 02 03\x03", "STX expected in ASCII-hex file"},
      {"no ETX", "\x02 01 02", "ETX expected in ASCII-hex file"},
      {"the end right behind a byte", "\x02 01", "ETX expected in ASCII-hex file"},
      {"one digit", "\x02 1 2\x03", "Error reading a byte in ASCII-hex file"},
      {"two bytes side by side", "\x02 0102\x03", "Blank expected after a byte in ASCII-hex file"},
      {"three digits", "\x02 012\x03", "Blank expected after a byte in ASCII-hex file"},
      {"a character that is no digit", "\x02 G1\x03", "Unexpected character in ASCII-hex text"},
      {"an unknown command", "\x02 $X0100,\x03", "Error in ASCII-hex command"},
      {"an address without digits", "\x02 $A,\x03", "Error reading address in ASCII-hex file"},
      {"an address without its comma", "\x02 $A0100 01\x03",
       "Error reading address in ASCII-hex file"},
      {"an address of nine digits", "\x02 $A000000100,\x03",
       "Error reading address in ASCII-hex file"},
      {"a sum without its comma", "\x02 01 $S0001\x03", "Error reading checksum in ASCII-hex file"},
      {"a sum that does not hold", "\x02 01 $S0002, 02\x03", "Checksum error in ASCII-hex file"},
      {"a sum after the ETX that does not hold", "\x02 01 02\x03\n$S0004,\n",
       "Checksum error in ASCII-hex file"},
      {"data past FFFF", "\x02 $AFFFF, 01 02\x03", "Data past address FFFF in ASCII-hex file"},
      {"data at 10000", "\x02 $A10000, 01\x03", "Data past address FFFF in ASCII-hex file"},
      {"a 65th part", sixtyFiveParts + "\x03", "Too many parts in ASCII-hex file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // EXITREASON is compared as a whole, so rewording a message in the reader means changing this
    // table too.
    EXPECT_FALSE(readAscii(c.text));
    EXPECT_EQ(EXITREASON, c.exitreason);
  }
}

}  // namespace
}  // namespace zanthery
