// The readers of Tektronix hex and extended Tektronix hex; their writers are held to the format
// rules in writeroutput_test and to srec_cat in the interop tests.
#include "enginetest.h"
#include "recordtext.h"

namespace zanthery {
namespace {

using namespace std::string_literals;
using test::counting;
using test::Part;
using test::partsLoaded;
using test::tekRecord;
using test::xtekRecord;

// One text that must load, with the parts and the execution address it must leave in the engine's
// shared state.
struct ReadCase {
  const char* name;
  std::string text;
  // In the order the records open them; a text with no data gives the single empty part 0 to -1.
  std::vector<Part> parts;
  // The address and the record it came from, or "none" where the text has no termination record.
  const char* exec;
};

// One text that must be refused, with the exact reason expected in EXITREASON.
struct FailureCase {
  const char* name;
  std::string text;
  const char* exitreason;
};

// Each case read with a start address that no record carries, so a read that took it would show.
void expectReads(void (*reader)(), const std::vector<ReadCase>& cases) {
  for (const ReadCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The reader itself takes no arguments and returns nothing, so the outcome comes from readWith
    // and the details from shared state. The reason is printed if a read fails unexpectedly.
    EXPECT_TRUE(test::readWith(reader, c.text, 0x1234)) << EXITREASON;
    EXPECT_EQ(partsLoaded(), c.parts);
    EXPECT_EQ(test::execAddressHeld(), c.exec);
  }
}

// Checks only the refusal and its reason, not what parts an earlier good record may have left
// behind.
void expectFailures(void (*reader)(), const std::vector<FailureCase>& cases) {
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(test::readWith(reader, c.text, 0x1234));
    EXPECT_EQ(EXITREASON, c.exitreason);
  }
}

// A record is a four-digit address, a two-digit count, a header checksum, the data and a data
// checksum. Each checksum adds up single hex digits: for /10000D0E, 1+0+0+0+0+D = 0E. A count of
// 00 marks the termination, whose address becomes the execution address, as in /1234000A with
// 1+2+3+4 = 0A. The record of 255 bytes is the longest a two-digit count allows and runs from 0100
// to 01FE.
TEST(TektronixReader, PlacesEachRecordAtItsAddress) {
  const std::string three = "\x01\x02\x03";
  expectReads(
      test::reader("tek"),
      {
          {"as srec_cat writes it",
           "/10000D0E48656C6C6F2C20576F726C640AB0\n/00000000\n",
           {{0x1000, 0x100C, "Hello, World\n"}},
           "0000, termination record"},
          {"no termination record", tekRecord(0x0200, three), {{0x0200, 0x0202, three}}, "none"},
          {"termination alone", "/1234000A\n", {{0, -1, ""}}, "1234, termination record"},
          {"records that do and do not continue one another",
           tekRecord(0x0200, three) + tekRecord(0x0203, "\x04") + tekRecord(0xFFFF, "\xEE") +
               tekRecord(0x0100, counting(255)),
           {{0x0200, 0x0203, three + "\x04"},
            {0xFFFF, 0xFFFF, "\xEE"},
            {0x0100, 0x01FE, counting(255)}},
           "none"},
          {"lower case, CR LF, text between records and after the end",
           "; written by hand\r\n/0200030501020306\r\n\r\n/00030003\r\n/0400",
           {{0x0200, 0x0202, three}},
           "0003, termination record"},
      });
}

// The header is checked before the data is read, so /02000104 fails on its checksum (the digits
// add up to 03) although its data is absent too. Two bytes at FFFF fail because the second would
// fall at 10000.
TEST(TektronixReader, FailsWithTheTextOfTheFirstFault) {
  // Put ahead of a broken record to show that good records before a fault do not make the read
  // succeed.
  const std::string data = tekRecord(0x0200, "\x01");
  expectFailures(
      test::reader("tek"),
      {
          {"empty input", "", "Record start / expected in Tektronix file"},
          {"text without a record", "no records\n", "Record start / expected in Tektronix file"},
          {"end after the mark", "/", "Error reading address in Tektronix record"},
          {"a blank in the address", "/02 00", "Error reading address in Tektronix record"},
          {"end within the count", "/02000", "Error reading count in Tektronix record"},
          {"end before the header's checksum", "/020001",
           "Error reading checksum in Tektronix record"},
          {"a wrong header checksum", "/02000104\n", "Checksum error in Tektronix record"},
          {"end within the data", "/0200020401", "Error reading data in Tektronix record"},
          {"end before the data's checksum", "/0200010301",
           "Error reading data checksum in Tektronix record"},
          {"a wrong data checksum", tekRecord(0x0200, "\x01", 1),
           "Data checksum error in Tektronix record"},
          {"data past FFFF", tekRecord(0xFFFF, "\x01\x02"),
           "Data past address FFFF in Tektronix file"},
          {"a 65th part",
           [] {
             std::string text;
             // Stepping by 2 leaves a gap after each one-byte record, so none continues the last
             // and each opens its own part. The record at 0080 is the 65th, one more than the
             // table takes.
             for (int32_t part = 0; part < 65; ++part)
               text += tekRecord(part * 2, "\x01");
             return text;
           }(),
           "Too many parts in Tektronix file"},
          {"a fault after good records", data + "/02X",
           "Error reading address in Tektronix record"},
      });
}

// The length counts all characters after the % and before the line end, itself included:
// %0E81E800000000 has 2+1+2+1+8 = 14, or 0E. The checksum adds the value of each character except
// its own two: 0+E+8+8 and eight zeros make 1E. A digit before the address gives its size, so
// addresses vary in width. In a symbol record lower-case letters count from 40 for a, but in the
// numeric fields of other records c is still 12.
TEST(ExtendedTektronixReader, PlacesEachRecordAtItsAddress) {
  const std::string three = "\x01\x02\x03";
  expectReads(
      test::reader("xtek"),
      {
          {"as srec_cat writes it",
           "%286C980000100048656C6C6F2C20576F726C640A\n%0E81E800000000\n",
           {{0x1000, 0x100C, "Hello, World\n"}},
           "0000, extended Tektronix termination record"},
          {"no termination record",
           xtekRecord('6', 0x0200, three),
           {{0x0200, 0x0202, three}},
           "none"},
          {"addresses of one to fifteen digits",
           "%096121101\n%0A61622002\n%17624F00000000000003103\n",
           {{0x0001, 0x0001, "\x01"}, {0x0020, 0x0020, "\x02"}, {0x0031, 0x0031, "\x03"}},
           "none"},
          {"a symbol record is passed over",
           "%2E3518section$_.1234abcdefghijklmnopqrstuvwxyz\n" + xtekRecord('6', 0x0200, three),
           {{0x0200, 0x0202, three}},
           "none"},
          {"records that do and do not continue one another, lower case and CR LF",
           "%08611201\r\n%0c6194020001\r\n" + xtekRecord('6', 0x0201, "\x02", 0, "\r\n") +
               xtekRecord('6', 0xFFFF, "\xEE"),
           {{0x0200, 0x0201, "\x01\x02"}, {0xFFFF, 0xFFFF, "\xEE"}},
           "none"},
          {"text after the end is not read",
           xtekRecord('8', 0xC000, "") + "%6 is not read",
           {{0, -1, ""}},
           "C000, extended Tektronix termination record"},
      });
}

// Length 04 leaves one character after the length and type, too few for the two checksum digits.
// Symbol records are passed over only if they are sound: in %0B3E10abcde the right sum is
// B+3+0+40+41+42+43+44 = 224, or E0, so E1 is refused. Type 4 is unknown, and an address past FFFF
// is refused for data and for the start address, even where the record is otherwise well formed.
TEST(ExtendedTektronixReader, FailsWithTheTextOfTheFirstFault) {
  expectFailures(
      test::reader("xtek"),
      {
          {"empty input", "", "Record start % expected in extended Tektronix file"},
          {"end within the length", "%1", "Error reading length in extended Tektronix record"},
          {"a length too short for the checksum", "%0461\n",
           "Error in length of extended Tektronix record"},
          {"a type of 4", "%0E4000000000\n", "Unknown record type in extended Tektronix file"},
          {"end within the checksum", "%0E6",
           "Error reading checksum in extended Tektronix record"},
          {"an address size of 0", "%0A60000001\n",
           "Error reading address size in extended Tektronix record"},
          {"an address longer than the record", "%096008123\n",
           "Error reading address in extended Tektronix record"},
          {"an odd number of data digits", "%0C6191001234\n",
           "Error in length of extended Tektronix record"},
          {"end within the data", "%12652800000200ab",
           "Error reading data in extended Tektronix record"},
          {"a wrong checksum", xtekRecord('6', 0x0200, "\x01", 1),
           "Checksum error in extended Tektronix record"},
          {"data in the termination", "%1082280000020001\n",
           "Data in extended Tektronix termination record"},
          {"a wrong checksum in a symbol record", "%0B3E10abcde\n",
           "Checksum error in extended Tektronix record"},
          {"a blank in a symbol record", "%0B3E00ab de\n",
           "Error reading extended Tektronix symbol record"},
          {"data past FFFF", xtekRecord('6', 0xFFFF, "\x01\x02"),
           "Data past address FFFF in extended Tektronix file"},
          {"data at 10000", xtekRecord('6', 0x10000, "\x01"),
           "Data past address FFFF in extended Tektronix file"},
          {"a start address past FFFF", xtekRecord('8', 0x10000, ""),
           "Start address 00010000 is past FFFF in extended Tektronix termination "
           "record"},
      });
}

}  // namespace
}  // namespace zanthery
