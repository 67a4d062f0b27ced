/*
 * Drives the S-record reader, the S-record writer and a whole conversion run through tables of
 * cases that pair an input with its exact result. Parts, addresses and the reason for a failure
 * land in state the engine shares, such as EXITREASON, STARTADDRESS and the part table, and the
 * tests inspect it after each call. The writer and run cases therefore reset the engine before
 * they set anything up. Files written go to a temporary directory and are read back to compare
 * their text.
 */
#include "enginetest.h"
#include "recordinghost.h"
#include "recordtext.h"
#include "writerfiles.h"

namespace zanthery {
namespace {

using namespace std::string_literals;
using test::counting;
using test::Part;
using test::partsLoaded;
using test::sRecord;
using test::TempDir;

// Count 06 covers two address bytes, three data bytes and the checksum. The checksum is the
// complement of the low byte of the sum: 06+00+00+48+44+52 = E4, so 1B.
const std::string HEADER = "S00600004844521B\n";
// Its bytes sum to 03, hence checksum FC. A read stops once it has taken this record, so text
// after it has no effect.
const std::string TERMINATION = "S9030000FC\n";

// Reads `text` with the window's start address at 1234; true when it loaded.
// A start address that no record carries, so a read that took one would show it.
bool readSrec(const std::string& text) {
  // PlacesEachDataRecordAtItsAddress looks for this same 0x1234 in STARTADDRESS after each read,
  // so the two values have to change together.
  return test::readWith(test::reader("srec"), text, 0x1234);
}

// A Part is first address, last address and bytes, the last address inclusive: three bytes at 0200
// give 0200 to 0202. A file without data still loads, as one empty part ending at -1, one below
// its start. A record that starts right after the previous one's last byte extends the open part,
// whether it is S1, S2 or S3; another address opens a new part.
TEST(SRecordReader, PlacesEachDataRecordAtItsAddress) {
  const std::string sixteen = counting(16, 0x40);
  // A plain literal turns into a std::string only up to its first zero byte, so the bytes here
  // avoid 00. The case that expects a 00 builds it with std::string(1, '\0').
  const std::string three = "\x01\x02\x03";
  const struct {
    const char* name;
    // In the cases with letters past F, G is worth 16. G0 is 16*16 = 256, which leaves 00 in a
    // byte, and the checksum agrees: 04+01+00+00 = 05, so FA. Likewise 0G is 10 hexadecimal.
    std::string text;
    // Listed in the order the parts were opened, not by address. With overlapping parts the bytes
    // come from the one image: CC at 0101 replaces BB, so the first part shows AA CC although its
    // own record held AA BB.
    std::vector<Part> parts;
  } cases[] = {
      {"header, data, count and termination",
       HEADER + "S1060200010203F1\nS5030001FB\nS9030200FA\n",
       {{0x0200, 0x0202, three}}},
      {"data and termination only", "S1060200010203F1\nS9030200FA\n", {{0x0200, 0x0202, three}}},
      {"any header is skipped",
       "S0220000687474703A2F2F737265636F72642E736F75726365666F7267652E6E65742F1D\nS0030000FC\n"
       "S1060200010203F1\n" +
           TERMINATION,
       {{0x0200, 0x0202, three}}},
      {"termination alone", TERMINATION, {{0, -1, ""}}},
      {"the input may end after a matching count record",
       HEADER + sRecord('1', 0x0200, three) + sRecord('1', 0x0203, "\x04") + "S5030002FA\n",
       {{0x0200, 0x0203, three + "\x04"}}},
      {"a count of 0000 alone", "S5030000FC", {{0, -1, ""}}},
      {"S4 and S6 change nothing",
       sRecord('1', 0x0200, "\x01") + "S4030000FC\nS6030000FC\n" + sRecord('1', 0x0201, "\x02") +
           TERMINATION,
       {{0x0200, 0x0201, "\x01\x02"}}},
      {"S2 records and S8",
       sRecord('2', 0x000200, three) + sRecord('2', 0x00FFFF, "\x04") + sRecord('8', 0, ""),
       {{0x0200, 0x0202, three}, {0xFFFF, 0xFFFF, "\x04"}}},
      {"S3 records among S1 records and S7",
       sRecord('1', 0x0200, "\x01") + sRecord('3', 0x00000201, "\x02\x03") +
           sRecord('1', 0x0203, "\x04") + sRecord('7', 0, ""),
       {{0x0200, 0x0203, "\x01\x02\x03\x04"}}},
      {"the count record counts S2 and S3 records too",
       sRecord('1', 0x0200, "\x01") + sRecord('2', 0x000201, "\x02") +
           sRecord('3', 0x00000202, "\x03") + "S5030003F9\n",
       {{0x0200, 0x0202, three}}},
      {"text, blank lines, CR LF, blanks and a split record",
       "written by hand\r\n\r\nS1 06 0200\r\n 010203 F1\r\n\r\nS9030200FA\r\n",
       {{0x0200, 0x0202, three}}},
      {"a record not continuing the last opens a part",
       sRecord('1', 0x0100, sixteen) + sRecord('1', 0x0110, sixteen) +
           sRecord('1', 0x0200, "\x01\x02") + sRecord('1', 0x0000, "\x03") + TERMINATION,
       {{0x0100, 0x011F, sixteen + sixteen}, {0x0200, 0x0201, "\x01\x02"}, {0, 0, "\x03"}}},
      {"overlapping parts keep their ranges, the image the byte read last",
       sRecord('1', 0x0100, "\xAA\xBB") + sRecord('1', 0x0101, "\xCC") + TERMINATION,
       {{0x0100, 0x0101, "\xAA\xCC"}, {0x0101, 0x0101, "\xCC"}}},
      {"letters past F count as digits",
       "S1040100G0FA\n" + TERMINATION,
       {{0x0100, 0x0100, std::string(1, '\0')}}},
      {"lower-case digits, letters past F in capitals only",
       "S1060200aa0Gff3e\nS9030000fc\n",
       {{0x0200, 0x0202, "\xAA\x10\xFF"}}},
      {"nothing after the termination is read", TERMINATION + "S1 not a record S2", {{0, -1, ""}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(readSrec(c.text)) << EXITREASON;
    EXPECT_EQ(partsLoaded(), c.parts);
    // Holds even where the termination names an address, as S9030200FA does: that address is kept
    // apart from the start address.
    EXPECT_EQ(STARTADDRESS, 0x1234);
  }
}

// Cases cut a record short field by field, or spoil one field and keep the others valid, so that
// the intended check is the one that fails. S5030002FA, for instance, has a correct checksum
// (03+00+02 = 05, so FA) and fails only because one data record came before it. The input may end
// without a termination only after a matching count record; without one, the reader still expects
// another S.
TEST(SRecordReader, FailsWithTheTextOfTheFirstFault) {
  // One good record, so a count record after it must say 0001 to match.
  const std::string data = sRecord('1', 0x0200, "\x01");
  const struct {
    const char* name;
    // The data length is the count less 3, held in a byte. Count 02 thus asks for 255 bytes, and
    // the read runs out of input instead of reporting a bad count.
    std::string text;
    const char* exitreason;
  } cases[] = {
      {"empty input", "", "Record start S expected in S record file"},
      {"no termination and no count", HEADER + data, "Record start S expected in S record file"},
      {"a header after the count record", data + "S5030001FB\n" + HEADER,
       "Record start S expected in S record file"},
      {"end after the record mark", data + "S", "Invalid count in srec"},
      {"end within the count", data + "S9", "Invalid count in srec"},
      {"data after the count record", "S5030000FC\n" + data, "Data records following S5 record"},
      {"end within the address", "S10402", "error reading startaddres in S1 record"},
      {"end within the data", "S1040200", "Error in reading databytes"},
      {"count below 03 takes 253 to 255 bytes", "S1020200\n" + TERMINATION,
       "Error in reading databytes"},
      {"end before the checksum", "S104020011", "Error reading checksum"},
      {"wrong checksum", "S104020011E9\n" + TERMINATION, "Checksum error in data record"},
      {"S2 record past FFFF", sRecord('2', 0x010000, "\x01") + sRecord('8', 0, ""),
       "Data past address FFFF in S record file"},
      {"S3 record without data past FFFF", sRecord('3', 0x80000000, "") + TERMINATION,
       "Data past address FFFF in S record file"},
      {"S3 record running past FFFF", sRecord('3', 0xFFFF, "\x01\x02") + TERMINATION,
       "Data past address FFFF in S record file"},
      {"end within the address of an S2 record", "S2050002",
       "error reading startaddres in S2 record"},
      {"end within the address of an S3 record", "S307000002",
       "error reading startaddres in S3 record"},
      {"S2 record after the count record", "S5030000FC\n" + sRecord('2', 0x0200, "\x01"),
       "Data records following S5 record"},
      {"S8 of count 03", "S8030000FC\n", "Error line count S8 record"},
      {"S7 of count 04", "S704000000FB\n", "Error line count S7 record"},
      {"end within the address of an S8 record", "S80400", "Error in start address S8 record"},
      {"end before the checksum of an S7 record", "S70500000000",
       "Error reading checksum S7 record"},
      {"S8 with a wrong checksum", "S804000000FA\n", "Checksum error in S8 record"},
      {"S7 start address past FFFF", sRecord('7', 0x00010000, ""),
       "Start address 00010000 is past FFFF in S7 record"},
      {"S8 start address past FFFF", sRecord('8', 0xFFFFFF, ""),
       "Start address 00FFFFFF is past FFFF in S8 record"},
      {"count record of count 04", "S504000000FB\n", "Error line count S5 record"},
      {"end within the count record", "S50300", "Error in nr of lines S5 record"},
      {"count record not matching", data + "S5030002FA\n" + TERMINATION,
       "Error in number of records in S record"},
      {"end before the count record's checksum", "S5030000", "Error reading checksum"},
      {"count record with a wrong checksum", "S5030000FB\n", "Checksum error in S5 record"},
      {"termination of count 04", "S904000000FB\n", "Error line count S9 record"},
      {"end within the termination", "S90300", "Error in start address S9 record"},
      {"end before the termination's checksum", "S9030000", "Error reading checksum S9 record"},
      {"termination with a wrong checksum", "S9030000FB\n", "Checksum error in S9 record"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(readSrec(c.text));
    EXPECT_EQ(EXITREASON, c.exitreason);
  }
}

// The termination record's address, whatever its width, is where the image starts.
TEST(SRecordReader, TakesTheExecutionAddressOfTheTermination) {
  // The s suffix keeps the 00 in the middle; without it the string would end after A9 and the
  // record would hold one byte instead of three.
  const std::string data = sRecord('1', 0x0300, "\xA9\x00\x60"s);
  const struct {
    const char* name;
    std::string text;
    // Four digits and the kind of record that gave the address, even for the wider addresses of S8
    // and S7. A termination at 0000 counts as an address named, unlike "none".
    const char* exec;
  } cases[] = {
      {"S9", data + "S9030300F9\n", "0300, S9 record"},
      {"S9 at 0000", data + TERMINATION, "0000, S9 record"},
      {"S8", data + sRecord('8', 0x00FFFF, ""), "FFFF, S8 record"},
      {"S7", data + sRecord('7', 0x00000300, ""), "0300, S7 record"},
      {"a count record and no termination", data + "S5030001FB\n", "none"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(readSrec(c.text)) << EXITREASON;
    // The outer parentheses are needed: the preprocessor would otherwise split the macro's
    // arguments at the commas inside the braces.
    EXPECT_EQ(partsLoaded(), (std::vector<Part>{{0x0300, 0x0302, "\xA9\x00\x60"s}}));
    EXPECT_EQ(test::execAddressHeld(), c.exec);
  }
}

// Writes the parts now in the table as S-records under the chosen name `name` in `dir`.
TEST(SRecordWriter, Writes16BytesToARecordBetweenHeaderCountAndTermination) {
  const struct {
    const char* name;
    // Only start and bytes are handed to the engine; the last address just shows the range. The
    // empty part at 0300 yields no record and adds nothing to the S5 count.
    std::vector<Part> parts;
    // Ends up in the S9 record: 1234 gives 03+12+34 = 49, so checksum B6.
    int32_t start;
    // Seventeen bytes show the split: the first record has count 13 (16 data bytes plus 3), the
    // second starts at 0110 with count 04, and S5 counts 0002.
    std::string text;
  } cases[] = {
      {"17 bytes",
       {{0x0100, 0x0110, std::string(17, '\0')}},
       0,
       HEADER + "S1130100" + std::string(32, '0') + "EB\nS104011000EA\nS5030002FA\n" + TERMINATION},
      {"an empty part", {{0, -1, ""}}, 0, HEADER + "S5030000FC\n" + TERMINATION},
      {"one byte",
       {{0x0200, 0x0200, "\x11"}},
       0,
       HEADER + "S104020011E8\nS5030001FB\n" + TERMINATION},
      {"16 bytes",
       {{0x4000, 0x400F, counting(16)}},
       0,
       HEADER + "S1134000000102030405060708090A0B0C0D0E0F34\nS5030001FB\n" + TERMINATION},
      {"parts in table order, all counted",
       {{0xE000, 0xE000, "\xAB"}, {0x0300, 0x02FF, ""}, {0x0200, 0x0201, "\x01\x02"}},
       0,
       HEADER + "S104E000AB70\nS10502000102F5\nS5030002FA\n" + TERMINATION},
      {"the start address in the termination",
       {{0xFFFF, 0xFFFF, "\x5A"}},
       0x1234,
       HEADER + "S104FFFF5AA3\nS5030001FB\nS9031234B6\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // addPart adds to what the table already holds, so without the reset a case would also write
    // the parts of the one before.
    test::resetEngine();
    for (const Part& part : c.parts)
      test::addPart(part.start, part.bytes);
    STARTADDRESS = c.start;
    TempDir dir;
    test::writeWith(FORMAT("srec"), dir.file("prog.srec"));
    EXPECT_TRUE(SAVED);
    // The file must be closed before its text is read back below.
    EXPECT_FALSE(SAVEFILEOPEN);
    // Several parts still go into one file under the chosen name; no start address is added to it.
    EXPECT_EQ(dir.names(), std::vector<std::string>{"prog.srec"});
    EXPECT_EQ(test::readFile(dir.file("prog.srec")), c.text);
  }
}

// The S9 record written holds the execution address the input named, as it read it; the start
// address where it named none; 0000 where the run drops it. This holds over the window's start
// address, which an S9 record once held whatever the input named.
TEST(SRecordRun, TerminatesWithTheAddressReadThenTheStartAddress) {
  // The count record matches the one data record, so this text also loads with no termination
  // after it, as the "none named" case needs.
  const std::string records = HEADER + "S1060200010203F1\nS5030001FB\n";
  const struct {
    const char* name;
    std::string input;
    const char* format;
    // For raw bytes, which name no address, this is what the S9 record shows. In the first three
    // cases C000 must not appear in the output.
    const char* startAddress;
    // Drop gives 0000, not the start address, although the input named 0200.
    RunSteps::Exec exec;
    const char* termination;
  } cases[] = {
      {"named", records + "S9030200FA\n", "srec", "C000", RunSteps::Exec::AsRead, "S9030200FA\n"},
      {"named and kept", records + "S9030200FA\n", "srec", "C000", RunSteps::Exec::Keep,
       "S9030200FA\n"},
      {"named and dropped", records + "S9030200FA\n", "srec", "C000", RunSteps::Exec::Drop,
       "S9030000FC\n"},
      {"none named", records, "srec", "C000", RunSteps::Exec::AsRead, "S903C0003C\n"},
      {"raw bytes", "\x01\x02\x03", "bin", "0200", RunSteps::Exec::AsRead, "S9030200FA\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::resetEngine();
    TempDir dir;
    test::writeFile(dir.file("in"), c.input);
    test::RecordingHost host;
    host.loadName = dir.file("in");
    host.chooseSaveName(dir.file("out.srec"));
    host.startAddress = c.startAddress;
    host.input = c.format;
    host.output = "srec";
    RunSteps steps;
    steps.exec = c.exec;
    EXPECT_TRUE(RUNCONVERSION(host, steps));
    const std::string written = test::readFile(dir.file("out.srec"));
    // Takes everything from the last S9 to the end of the file, so the comparison also fails if
    // anything follows the termination. If there is no S9, substr throws and the test fails.
    EXPECT_EQ(written.substr(written.rfind("S9")), c.termination);
  }
}

}  // namespace
}  // namespace zanthery
