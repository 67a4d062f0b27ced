/*
 * Runs the Intel HEX reader and writer on small texts and part lists, then a whole conversion to
 * binary files. The reader tests pass each text through readWith and look at what the engine then
 * holds: the parts, the reason of a failure in EXITREASON, or the execution address with its
 * source. The writer test goes the other way, from parts put in the engine to the exact text of
 * the file. Engine state is global, so tests that add parts themselves or run a conversion call
 * resetEngine first.
 */
#include "enginetest.h"
#include "recordinghost.h"
#include "recordtext.h"
#include "writerfiles.h"

namespace zanthery {
namespace {

using namespace std::string_literals;
using test::counting;
using test::intelHexRecord;
using test::Part;
using test::partsLoaded;
using test::TempDir;

// Count 00, address 0000, type 01 and checksum FF: the bytes of a record, checksum included, add
// up to 0 modulo 256, here 01 + FF = 100.
const std::string EOFRECORD = ":00000001FF\n";

TEST(IntelHexReader, PlacesEachRecordAtItsAddress) {
  const std::string sixteen = counting(16, 0x40);
  const struct {
    const char* name;
    // Records written out by hand carry their own checksum: in :03020000010203F5 the bytes before
    // it add up to 0B, and 100 - 0B = F5. The "s" suffix on some data literals keeps the zero
    // bytes, at which a plain literal would end when made into a string.
    std::string text;
    // An empty part ends one below its start, so a file without data gives one part from 0 to -1.
    // The bytes are those the image holds in the part's range after the whole read: where CC at
    // 0101 overwrites BB, the first part shows AA CC too. A segment is multiplied by 16 and added
    // to the record address, so 0F00 and 0010 give F010.
    std::vector<Part> parts;
  } cases[] = {
      {"end-of-file record alone", EOFRECORD, {{0, -1, ""}}},
      {"end-of-file record without checksum at the end", ":00000001", {{0, -1, ""}}},
      {"one record", ":03020000010203F5\n" + EOFRECORD, {{0x0200, 0x0202, "\x01\x02\x03"}}},
      {"text, blank lines, CR LF, blanks and a split record",
       "written by hand\r\n\r\n:03 0200 00\r\n010203 F5\r\n:00000001FF\r\n",
       {{0x0200, 0x0202, "\x01\x02\x03"}}},
      {"a record not continuing the last opens a part",
       intelHexRecord(0x0100, 0, sixteen) + intelHexRecord(0x0110, 0, sixteen) +
           intelHexRecord(0x0200, 0, "\x01\x02") + intelHexRecord(0x0000, 0, "\x03") + EOFRECORD,
       {{0x0100, 0x011F, sixteen + sixteen}, {0x0200, 0x0201, "\x01\x02"}, {0, 0, "\x03"}}},
      {"count 00 opens a part that stays empty unless continued",
       intelHexRecord(0x0300, 0, "") + intelHexRecord(0x0300, 0, "\x11") +
           intelHexRecord(0x0400, 0, "") + intelHexRecord(0x0500, 0, "\x22") + EOFRECORD,
       {{0x0300, 0x0300, "\x11"}, {0x0400, 0x03FF, ""}, {0x0500, 0x0500, "\x22"}}},
      {"overlapping parts keep their ranges, the image the byte read last",
       intelHexRecord(0x0100, 0, "\xAA\xBB") + intelHexRecord(0x0101, 0, "\xCC") + EOFRECORD,
       {{0x0100, 0x0101, "\xAA\xCC"}, {0x0101, 0x0101, "\xCC"}}},
      {"segment 0F00 puts the data from F000 on, as the peers read it",
       intelHexRecord(0, 2, "\x0F\x00"s) + intelHexRecord(0x0010, 0, "\x01\x02") +
           intelHexRecord(0x0FFE, 0, "\x03\x04") + EOFRECORD,
       {{0xF010, 0xF011, "\x01\x02"}, {0xFFFE, 0xFFFF, "\x03\x04"}}},
      {"a segment record that no data follows reads",
       ":020000021000EC\n" + EOFRECORD,
       {{0, -1, ""}}},
      {"segment and linear address 0000 change nothing",
       ":020000040000FA\n" + intelHexRecord(0x0200, 0, "\x01") + ":020000020000FC\n" +
           intelHexRecord(0x0201, 0, "\x02") + EOFRECORD,
       {{0x0200, 0x0201, "\x01\x02"}}},
      {"lower-case digits", ":03020000010203f5\n:00000001ff\n", {{0x0200, 0x0202, "\x01\x02\x03"}}},
      {"nothing after the end-of-file record is read",
       EOFRECORD + ":zz not a record :0",
       {{0, -1, ""}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A read that fails unexpectedly prints the reader's own reason with the case.
    EXPECT_TRUE(test::readWith(test::reader("ihex"), c.text)) << EXITREASON;
    EXPECT_EQ(partsLoaded(), c.parts);
  }
}

TEST(IntelHexReader, FailsWithTheTextOfTheFirstFault) {
  const struct {
    const char* name;
    // Apart from the cases about checksums and cut-off text, the checksums are right, so that the
    // named fault is the one met. In :020001040000F9 the sum is 07 and F9 fits; just the address
    // 0001 is refused. The end-of-file record at 0300 needs FC, so FB fails.
    std::string text;
    // Compared letter for letter, so a text changed in the reader must change here as well. An
    // address in it is the first one past FFFF: segment 0F00 with two bytes at 0FFF fills FFFF and
    // then reaches 10000. An upper linear address other than 0000 fails without any data after it,
    // whereas segment 1000 fails only once a data record follows, as the reading test above shows.
    const char* exitreason;
  } cases[] = {
      {"empty input", "", "Record start : expected in Intel hex file"},
      {"no end-of-file record", intelHexRecord(0x0200, 0, "\x01"),
       "Record start : expected in Intel hex file"},
      {"end within the count", ":0", "Invalid count field in Intel hex"},
      {"end within the address", ":03020", "Error reading startaddress in datarecord"},
      {"end within the type", ":0302000", "Error reading record type"},
      {"end-of-file record with count 01", ":01000001FE", "Invalid end of file record linecount"},
      {"end-of-file record with checksum FE", ":00000001FE", "Invalid end of file record"},
      {"end within the data", ":0302000001", "Error in reading databytes"},
      {"end before the checksum", ":03020000010203", "Error reading checksum data records"},
      {"wrong checksum", ":03020000010203F6", "Checksum error in data reords"},
      {"type 06", ":00000006FA\n" + EOFRECORD, "Invalid record type"},
      {"segment 1000 and data", ":020000021000EC\n" + intelHexRecord(0x0000, 0, "\x01") + EOFRECORD,
       "Segment 1000 puts data at 10000, past FFFF in Intel hex file"},
      {"segment 0F00 and data up to 10000",
       intelHexRecord(0, 2, "\x0F\x00"s) + intelHexRecord(0x0FFF, 0, "\x01\x02") + EOFRECORD,
       "Segment 0F00 puts data at 10000, past FFFF in Intel hex file"},
      {"upper linear address 0001", ":020000040001F9\n" + EOFRECORD,
       "Extended linear address 00010000 is past FFFF in Intel hex file"},
      {"upper linear address FFFF", intelHexRecord(0, 4, "\xFF\xFF") + EOFRECORD,
       "Extended linear address FFFF0000 is past FFFF in Intel hex file"},
      {"start linear address past FFFF", intelHexRecord(0, 5, "\x00\x01\x00\x00"s) + EOFRECORD,
       "Start address 00010000 is past FFFF in Intel hex file"},
      {"start segment address past FFFF", intelHexRecord(0, 3, "\x0F\xFF\x00\x10"s) + EOFRECORD,
       "Start address 00010000 is past FFFF in Intel hex file"},
      {"start address record of two bytes", intelHexRecord(0, 5, "\x03\x00") + EOFRECORD,
       "Invalid start address record in Intel hex file"},
      {"start address record at 0001", intelHexRecord(1, 5, "\x00\x00\x03\x00"s) + EOFRECORD,
       "Invalid start address record in Intel hex file"},
      {"start address record with a wrong checksum", ":0400000500000300F5\n" + EOFRECORD,
       "Checksum error in data reords"},
      {"end-of-file record at 0300 with a wrong checksum", ":00030001FB",
       "Invalid end of file record"},
      {"address record at 0001", ":020001040000F9\n" + EOFRECORD, "Invalid record type"},
      {"address record of four bytes", ":0400000400000000F8\n" + EOFRECORD, "Invalid record type"},
      {"address record with a wrong checksum", ":020000040000FB\n" + EOFRECORD,
       "Checksum error in data reords"},
      {"address record ending in its data", ":0200000400", "Error in reading databytes"},
      {"address record ending before its checksum", ":020000040000",
       "Error reading checksum data records"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A malformed text makes the reader return false with a reason; no exception is expected here.
    EXPECT_FALSE(test::readWith(test::reader("ihex"), c.text));
    EXPECT_EQ(EXITREASON, c.exitreason);
  }
}

// The start address of start segment (03) and start linear (05) records, and of an end-of-file
// record whose address is not 0000, is where the image starts; the last one read counts.
TEST(IntelHexReader, TakesTheExecutionAddressOfStartAndEndRecords) {
  // The same three bytes stand in each case, so just the record that gives the address differs.
  const std::string data = intelHexRecord(0x0300, 0, "\xA9\x00\x60"s);
  // Start records carry no image bytes, so the parts must stay the same wherever such a record
  // stands, before the data or after it.
  const std::vector<Part> parts = {{0x0300, 0x0302, "\xA9\x00\x60"s}};
  const struct {
    const char* name;
    std::string text;
    // The address held and the kind of record it came from, or "none". A type 03 record holds a
    // segment and an offset: 0020 * 16 + 0100 = 0300. An end-of-file record at 0400 replaces an
    // earlier start record's 0300, but one at 0000 names no address and leaves it.
    const char* exec;
  } cases[] = {
      {"no start record", data + EOFRECORD, "none"},
      {"start segment address", data + ":0400000300000300F6\n" + EOFRECORD, "0300, type 03 record"},
      {"start segment address of CS and IP",
       data + intelHexRecord(0, 3, "\x00\x20\x01\x00"s) + EOFRECORD, "0300, type 03 record"},
      {"start linear address", data + ":0400000500000300F4\n" + EOFRECORD, "0300, type 05 record"},
      {"start linear address FFFF", data + intelHexRecord(0, 5, "\x00\x00\xFF\xFF"s) + EOFRECORD,
       "FFFF, type 05 record"},
      {"start record before the data", ":0400000500000300F4\n" + data + EOFRECORD,
       "0300, type 05 record"},
      {"end-of-file record with an address", data + ":00030001FC\n", "0300, end-of-file record"},
      {"end-of-file record with an address and no checksum", data + ":00030001",
       "0300, end-of-file record"},
      {"the last one read", data + ":0400000500000300F4\n:00040001FB\n",
       "0400, end-of-file record"},
      {"an end-of-file record at 0000 keeps a start record's",
       data + ":0400000500000300F4\n" + EOFRECORD, "0300, type 05 record"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(test::readWith(test::reader("ihex"), c.text)) << EXITREASON;
    EXPECT_EQ(partsLoaded(), parts);
    EXPECT_EQ(test::execAddressHeld(), c.exec);
  }
}

// Writes the parts now in the table as Intel HEX under the chosen name `name` in `dir`.
TEST(IntelHexWriter, Writes32BytesToARecordAndTheEndOfFileRecordOnce) {
  const struct {
    const char* name;
    // The loop hands on just the start and the bytes; the end restates the range for the reader of
    // the table. Parts are written in table order, not by address, so E000 comes before 0200.
    std::vector<Part> parts;
    // A record takes at most 32 bytes, so 33 make one of count 20 at 0100 and one of count 01 at
    // 0120. The first one's checksum is 100 - (20 + 01) = DF. An empty part adds no record, and
    // the end-of-file record comes once, after the last part.
    std::string text;
  } cases[] = {
      {"33 bytes",
       {{0x0100, 0x0120, std::string(33, '\0')}},
       ":20010000" + std::string(64, '0') + "DF\n:0101200000DE\n" + EOFRECORD},
      {"an empty part", {{0, -1, ""}}, EOFRECORD},
      {"32 bytes",
       {{0x4000, 0x401F, counting(32)}},
       ":20400000000102030405060708090A0B0C0D0E0F101112131415161718191A1B1C1D1E1FB0\n" + EOFRECORD},
      {"parts in table order",
       {{0xE000, 0xE000, "\xAB"}, {0x0300, 0x02FF, ""}, {0x0200, 0x0201, "\x01\x02"}},
       ":01E00000AB74\n:020200000102F9\n" + EOFRECORD},
      {"a part ending at FFFF", {{0xFFFF, 0xFFFF, "\x5A"}}, ":01FFFF005AA7\n" + EOFRECORD},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Parts of the case before would otherwise be written along with this one's.
    test::resetEngine();
    for (const Part& part : c.parts)
      test::addPart(part.start, part.bytes);
    TempDir dir;
    test::writeWith(FORMAT("ihex"), dir.file("prog.ihex"));
    EXPECT_TRUE(SAVED);
    EXPECT_FALSE(SAVEFILEOPEN);
    // All parts share one file under the chosen name, with no address added to it, unlike the
    // binary files of the run below.
    EXPECT_EQ(dir.names(), std::vector<std::string>{"prog.ihex"});
    EXPECT_EQ(test::readFile(dir.file("prog.ihex")), c.text);
  }
}

TEST(IntelHexRun, WritesOneBinaryFileForEachPart) {
  test::resetEngine();
  TempDir dir;
  // Four records but three parts: the second starts at 0280, right where the 128 bytes from 0200
  // end, and so continues the first. The sizes are 256, 16 and 2, in total 274.
  const std::string records = intelHexRecord(0x0200, 0, std::string(128, 'a')) +
                              intelHexRecord(0x0280, 0, std::string(128, 'b')) +
                              intelHexRecord(0x1000, 0, counting(16)) +
                              intelHexRecord(0xE000, 0, "\xEA\x60");
  // The input must be on disk before the run, which opens it by the host's loadName.
  test::writeFile(dir.file("in.ihex"), records + EOFRECORD);
  test::RecordingHost host;
  host.loadName = dir.file("in.ihex");
  host.chooseSaveName(dir.file("out.bin"));
  host.input = "ihex";
  host.output = "bin";
  EXPECT_TRUE(RUNCONVERSION(host));
  // The log is compared whole and in order: the header lines, then the part lines, then the
  // closing message.
  std::vector<std::string> lines = test::headerLines(host.loadName, host.saveName);
  for (const char* line :
       {"Start address read  0000", "Conversion write started",
        "File part 1 loaded, startaddress = 0200 endaddress = 02FF", "Bytes in part 1 256",
        "File part 2 loaded, startaddress = 1000 endaddress = 100F", "Bytes in part 2 16",
        "File part 3 loaded, startaddress = E000 endaddress = E001", "Bytes in part 3 2",
        "Total bytes 274", "Conversion finished to "}) {
    lines.push_back(line);
  }
  // The closing line names the file as chosen, out.bin, though the directory holds no file of that
  // name: each part went to its own file with the start address before the extension.
  lines.push_back(host.saveName);
  EXPECT_EQ(host.lines, lines);
  EXPECT_EQ(dir.names(),
            (std::vector<std::string>{"in.ihex", "out0200.bin", "out1000.bin", "outE000.bin"}));
  EXPECT_EQ(test::readFile(dir.file("out0200.bin")), std::string(128, 'a') + std::string(128, 'b'));
  EXPECT_EQ(test::readFile(dir.file("out1000.bin")), counting(16));
  EXPECT_EQ(test::readFile(dir.file("outE000.bin")), "\xEA\x60");
}

}  // namespace
}  // namespace zanthery
