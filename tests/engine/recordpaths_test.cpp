// The readers' whole-record paths against one character at a time: every input below, and
// random changes of the good ones, read whole and with the buffer's ends at every position give
// what reads of one byte give, where no record ever lies whole in the buffer. The inputs reach
// every failure text of the record readers.
#include <algorithm>
#include <random>

#include "enginetest.h"
#include "recordpaths.h"
#include "recordtext.h"

namespace zanthery {
namespace {

using namespace std::string_literals;
using test::intelHexRecord;
using test::papertapeRecord;
using test::sRecord;

// Bytes that change from one to the next, as data records carry them.
std::string bytesFrom(int32_t first, int32_t count) {
  std::string bytes;
  // The step of 37 is odd, so a value differs from its neighbour's and comes round again after 256
  // bytes at the earliest. bytesFrom(1, 4) gives 01, 26, 4B and 70. Records built from different
  // first values below 256 carry different bytes at every place, so a record stored twice or at
  // the wrong address shows.
  for (int32_t i = 0; i < count; ++i)
    bytes.push_back(static_cast<char>((first + 37 * i) & 0xFF));
  return bytes;
}

// The checksum FF brings the record's bytes to 00 + 00 + 00 + 01 + FF = 100, whose low byte is 0.
// The rows below that spoil the end record change this sum or its count field.
const std::string IHEXEND = ":00000001FF\n";

// ASCII-hex of `lines` lines of sixteen bytes from `start`, as writers lay them out, with the
// sum of the bytes after the ETX; `tail` goes between the last line and the ETX.
std::string asciiLines(int32_t start, int32_t lines, const std::string& tail = "") {
  constexpr const char* DIGITS = "0123456789ABCDEF";
  // Takes the digits from the highest down, four bits at a time: for hex(0xA9, 2) the shift is 4,
  // which gives A, and then 0, which gives 9. Bits above the digits asked for are dropped.
  const auto hex = [](int32_t value, int digits) {
    std::string text;
    for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4)
      text += DIGITS[(value >> shift) & 15];
    return text;
  };
  // The escape \x02 ends at the $ because that is no hex digit. A hex digit written right after
  // such an escape would be taken into it.
  std::string text = "\x02$A" + hex(start, 4) + ",\n";
  int32_t sum = 0;
  for (int32_t line = 0; line < lines; ++line) {
    // The line number is the first value of the line's bytes, so lines differ and one that is read
    // twice or left out changes the image.
    const std::string bytes = bytesFrom(line, 16);
    for (size_t i = 0; i < bytes.size(); ++i) {
      // The cast to uint8_t comes before the widening to int32_t: where char is signed, a byte
      // from 80 up would otherwise be negative. It would still spell the right two digits, but the
      // sum below would come out too small. The last byte of a line is followed by the line end in
      // place of a blank.
      text += hex(static_cast<uint8_t>(bytes[i]), 2) + (i + 1 < bytes.size() ? " " : "\n");
      sum += static_cast<uint8_t>(bytes[i]);
    }
  }
  // The sum covers the bytes of the lines and not those of the tail, and is cut to the four digits
  // that the $S field holds. The row that passes a tail fills FFC0 to FFFF with 4 * 16 = 64 bytes,
  // so that its AA is the first byte past the end and fails before any sum matters.
  return text + tail + "\x03\n$S" + hex(sum & 0xFFFF, 4) + ",\n";
}

// The text with its hex letters in lower case and its lines ended by CR LF, as other tools write.
std::string lowerCaseCrLf(const std::string& text) {
  std::string lower;
  for (const char c : text) {
    // The CR goes in ahead of the LF, which the next statement then copies unchanged.
    if (c == '\n') lower += '\r';
    // A to F alone are moved, by the 32 that separates the cases in ASCII. The S that starts an S
    // record lies outside that range and stays a capital, so the record marks survive.
    lower += c >= 'A' && c <= 'F' ? static_cast<char>(c + 32) : c;
  }
  return lower;
}

// `count` records of `perRecord` bytes, each after a gap, as `record(address, data)` spells one.
template <class Record>
std::string records(int32_t count, int32_t perRecord, Record&& record) {
  std::string text;
  // Starts lie 0x400 apart and the longest record used here has 255 bytes, so no record touches
  // the next and each that holds data makes a part of its own. The rows of 65 records rest on this
  // to go over the limit of 64 parts.
  for (int32_t i = 0; i < count; ++i)
    text += record(i * 0x400, bytesFrom(i, perRecord));
  return text;
}

// One input and what becomes of it. The name is just a label for the trace of a failure, while the
// format is both the key handed to FORMAT and what picks the rows of a test.
struct Case {
  const char* format;
  const char* name;
  std::string text;
  const char* exitreason;  // of the read one byte at a time; empty where it loads
};

// Builds the rows of every format anew at each call; a test passes over those of other formats.
// Data with zero bytes is written with the s suffix, as in "\x00\x01"s, because a plain literal
// would end at its first zero when it becomes a std::string, and the record would come out shorter
// with a different count.
std::vector<Case> cases() {
  // These lambdas give the record spellers the shape that records() calls, an address and the
  // data. They fix the record type where there is one and leave out the trailing argument that the
  // rows with a wrong checksum set to 1, since a default argument is lost when a function is
  // passed by itself.
  const auto ihexData = [](int32_t address, const std::string& data) {
    return intelHexRecord(address, 0, data);
  };
  const auto s1 = [](int32_t address, const std::string& data) {
    return sRecord('1', static_cast<uint32_t>(address), data);
  };
  const auto mos = [](int32_t address, const std::string& data) {
    return papertapeRecord(address, data);
  };
  const auto tek = [](int32_t address, const std::string& data) {
    return test::tekRecord(address, data);
  };
  const auto xtek = [](int32_t address, const std::string& data) {
    return test::xtekRecord('6', static_cast<uint32_t>(address), data);
  };
  const std::string s9 = sRecord('9', 0x0300, "");
  // The 0003 is the number of data records before it, so this fits behind records(3, 16, s1) and
  // nothing longer or shorter. The row with a wrong count puts 0002 behind the same three.
  const std::string s503 = sRecord('5', 0x0003, "");
  // A final record with count 00, then the number of records, 0003, then the sum of those bytes,
  // 00 + 00 + 03 = 0003. It fits behind three data records; rows with other numbers spell their
  // own, such as 002B for 40 + 3 = 43 records and 0041 for 65.
  const std::string mosEnd = ";0000030003\n";
  // The two fill 0300-030F and 0310-031F without a gap, so the second continues the part of the
  // first. Rows that add one more record place it at 0320, where it continues them in turn.
  const std::string twoRecords =
      intelHexRecord(0x0300, 0, bytesFrom(1, 16)) + intelHexRecord(0x0310, 0, bytesFrom(2, 16));
  // The rows cut with substr end right before the checksum, counted in characters. Two data bytes
  // of Intel hex take 1 for the mark, 2 for the count, 4 for the address, 2 for the type and 4 for
  // the data, which is 13. An S1 record has a mark of 2 and no type, which is 12, and papertape a
  // mark of 1 and no type, which is 11. Another number of data bytes needs another length, or the
  // cut falls into a different field and gives a different failure text.
  return {
      {"ihex", "records side by side", twoRecords + IHEXEND, ""},
      {"ihex", "records of every length",
       records(40, 0, ihexData) + records(4, 255, ihexData) + IHEXEND, ""},
      {"ihex", "lower case and CR LF", "\xEF\xBB\xBF" + lowerCaseCrLf(twoRecords) + IHEXEND, ""},
      {"ihex", "blanks inside a record",
       intelHexRecord(0x0300, 0, bytesFrom(5, 16)).insert(3, " ").insert(8, " ").insert(11, " ") +
           IHEXEND,
       ""},
      {"ihex", "records behind comments", "; built\n" + twoRecords + "xx" + IHEXEND, ""},
      {"ihex", "a segment and a start record",
       intelHexRecord(0, 2, "\x00\x00"s) + twoRecords + intelHexRecord(0, 5, "\x00\x00\x03\x00"s) +
           IHEXEND,
       ""},
      {"ihex", "text after the end", twoRecords + IHEXEND + twoRecords, ""},
      {"ihex", "no end record", twoRecords, "Record start : expected in Intel hex file"},
      {"ihex", "a mark at the end", twoRecords + ":", "Invalid count field in Intel hex"},
      {"ihex", "cut in the address", twoRecords + ":1003",
       "Error reading startaddress in datarecord"},
      {"ihex", "cut in the type", twoRecords + ":100300", "Error reading record type"},
      {"ihex", "cut in the data", twoRecords + ":10031000A900", "Error in reading databytes"},
      {"ihex", "cut before the checksum",
       twoRecords + intelHexRecord(0x0320, 0, "\x01\x02").substr(0, 13),
       "Error reading checksum data records"},
      {"ihex", "a wrong checksum",
       twoRecords + intelHexRecord(0x0320, 0, bytesFrom(3, 16), 1) + IHEXEND,
       "Checksum error in data reords"},
      {"ihex", "a digit that is no hex digit",
       twoRecords + intelHexRecord(0x0320, 0, bytesFrom(3, 16)).replace(20, 1, "G") + IHEXEND,
       "Checksum error in data reords"},
      {"ihex", "data past FFFF", intelHexRecord(0xFFF0, 0, bytesFrom(4, 32)) + IHEXEND,
       "Data past address FFFF in Intel hex file"},
      {"ihex", "65 parts", records(65, 2, ihexData) + IHEXEND, "Too many parts in Intel hex file"},
      {"ihex", "an end record with data", twoRecords + intelHexRecord(0, 1, "\x00"s),
       "Invalid end of file record linecount"},
      {"ihex", "an end record with a wrong checksum", twoRecords + ":00000001FE\n",
       "Invalid end of file record"},
      {"ihex", "a record of type 06", twoRecords + intelHexRecord(0, 6, ""), "Invalid record type"},
      {"ihex", "a linear address past FFFF",
       intelHexRecord(0, 4, "\x00\x01"s) + twoRecords + IHEXEND,
       "Extended linear address 00010000 is past FFFF in Intel hex file"},
      {"ihex", "a short start record", intelHexRecord(0, 5, "\x03\x00"s) + IHEXEND,
       "Invalid start address record in Intel hex file"},
      {"ihex", "a start past FFFF", intelHexRecord(0, 5, "\x00\x01\x00\x00"s) + IHEXEND,
       "Start address 00010000 is past FFFF in Intel hex file"},

      {"srec", "records side by side", sRecord('0', 0, "H") + records(3, 16, s1) + s503 + s9, ""},
      {"srec", "records of every length", records(30, 0, s1) + records(3, 252, s1) + s9, ""},
      {"srec", "S2 and S3 records",
       sRecord('2', 0x000300, "\x01\x02") + sRecord('3', 0x00000302, "\x03") + s9, ""},
      {"srec", "lower case and CR LF", lowerCaseCrLf(records(3, 16, s1)) + s9, ""},
      {"srec", "letters past F as digits", "S1G30300A9" + s9, "Checksum error in data record"},
      {"srec", "no termination", records(3, 16, s1), "Record start S expected in S record file"},
      {"srec", "a mark at the end", records(3, 16, s1) + "S1", "Invalid count in srec"},
      {"srec", "cut in the address", records(3, 16, s1) + "S10503",
       "error reading startaddres in S1 record"},
      {"srec", "cut in the data", records(3, 16, s1) + "S1130300A9", "Error in reading databytes"},
      {"srec", "cut before the checksum", records(3, 16, s1) + s1(0x2000, "\x01\x02").substr(0, 12),
       "Error reading checksum"},
      {"srec", "a wrong checksum",
       records(3, 16, s1) + sRecord('1', 0x2000, "\x01\x02\x03", 1) + s9,
       "Checksum error in data record"},
      {"srec", "data past FFFF",
       sRecord('1', 0xFFF0, "\x01\x02") + sRecord('1', 0xFFF2, test::counting(15, 1)) + s9,
       "Data past address FFFF in S record file"},
      {"srec", "an S3 address past FFFF", sRecord('3', 0x00010000, "\x01\x02") + s9,
       "Data past address FFFF in S record file"},
      {"srec", "65 parts", records(65, 2, s1) + s9, "Too many parts in S record file"},
      {"srec", "data after the count", records(3, 16, s1) + s503 + records(1, 4, s1) + s9,
       "Data records following S5 record"},
      {"srec", "a count with data", records(3, 16, s1) + sRecord('5', 0x0003, "\x01") + s9,
       "Error line count S5 record"},
      {"srec", "a count cut short", records(3, 16, s1) + "S503", "Error in nr of lines S5 record"},
      {"srec", "a wrong count", records(3, 16, s1) + sRecord('5', 0x0002, "") + s9,
       "Error in number of records in S record"},
      {"srec", "a count with a wrong checksum",
       records(3, 16, s1) + sRecord('5', 0x0003, "", 1) + s9, "Checksum error in S5 record"},
      {"srec", "a count at the end", records(3, 16, s1) + s503, ""},
      {"srec", "a termination with data", records(3, 16, s1) + sRecord('9', 0x0300, "\x01"),
       "Error line count S9 record"},
      {"srec", "a termination cut short", records(3, 16, s1) + "S9030",
       "Error in start address S9 record"},
      {"srec", "a termination without checksum", records(3, 16, s1) + "S9030300",
       "Error reading checksum S9 record"},
      {"srec", "a termination with a wrong checksum",
       records(3, 16, s1) + sRecord('9', 0x0300, "", 1), "Checksum error in S9 record"},
      {"srec", "a start past FFFF", records(3, 16, s1) + sRecord('7', 0x00010000, ""),
       "Start address 00010000 is past FFFF in S7 record"},

      {"mos", "records side by side", records(3, 24, mos) + mosEnd, ""},
      {"mos", "records of every length",
       records(40, 1, mos) + records(3, 255, mos) + ";00002B002B\n", ""},
      {"mos", "lower case and CR LF", lowerCaseCrLf(records(3, 24, mos) + mosEnd), ""},
      {"mos", "no final record", records(3, 24, mos), "Record start ; expected in papertape"},
      {"mos", "a mark at the end", records(3, 24, mos) + ";", "Not a MOS papertape?"},
      {"mos", "cut in the address", records(3, 24, mos) + ";1803",
       "error reading in MOS startaddress "},
      {"mos", "cut in the data", records(3, 24, mos) + ";180300A9", "Error in reading databytes"},
      {"mos", "cut before the checksum",
       records(3, 24, mos) + papertapeRecord(0x2000, "\x01\x02").substr(0, 11) + "\n",
       "Error reading checksum data records"},
      {"mos", "a wrong checksum",
       records(3, 24, mos) + papertapeRecord(0x2000, "\x01\x02", 1) + mosEnd,
       "Checksum error in data reords"},
      {"mos", "data past FFFF", papertapeRecord(0xFFF0, bytesFrom(1, 24)) + mosEnd,
       "Data past address FFFF in papertape"},
      {"mos", "65 parts", records(65, 2, mos) + ";0000410041\n", "Too many parts in papertape"},
      {"mos", "a wrong record count", records(3, 24, mos) + ";0000020002\n",
       "Error in number of records in papertape"},
      {"mos", "a final record cut short", records(3, 24, mos) + ";00000300",
       "Error reading checksum eof record"},
      {"mos", "a final record with a wrong checksum", records(3, 24, mos) + ";0000030004\n",
       "Error in checksum eof record"},
      {"tim", "records and an empty line", records(3, 24, mos) + "\n", ""},
      {"tim", "records to the end", records(3, 24, mos), ""},
      {"tim", "a wrong checksum", records(3, 24, mos) + papertapeRecord(0x2000, "\x01\x02", 1),
       "Checksum error in data reords"},

      {"apple1", "lines as written",
       "0300: A9 00 8D 20 00 E8 D0 FA 60 C0 FF EE 00 11 22 33 \r\n0310: 44 55\n", ""},
      {"apple1", "a full last line and an address line",
       "0300: A9 00 8D 20 00 E8 D0 FA 60 C0 FF EE 00 11 22 33 \r\n0310:\n", ""},
      {"apple1", "lines that move the address", "0300: 01 02\n0400: 03\n0300: 04\n", ""},
      {"apple1", "pairs without blanks and lower case", "0300:0102 a9 0B\n0302: 03 4\n", ""},
      {"apple1", "a run line", "0300: 01 02\n0300R\n", ""},
      {"apple1", "continuation lines", "0300: 01 02\n: 03 04\n0400:\n:05\n  :\r\n", ""},
      {"apple1", "a continuation before any address", ": 01\n",
       "Error reading Apple 1 hex file, a colon before any address"},
      {"apple1", "an empty line", "0300: 01 02\n\n", "Error reading Apple 1 hex file start adress"},
      {"apple1", "a blank after the last line", "0300: 01 02\n ",
       "Error reading Apple 1 hex file start adress"},
      {"apple1", "cut after the address", "0300: 01 02\n0302",
       "Error reading Apple 1 hex file colon"},
      {"apple1", "no colon", "0300: 01 02\n03021 03\n",
       "Error reading Apple 1 hex file , no colon"},
      {"apple1", "a colon among the bytes", "0300: 01 : 02\n",
       "Error reading Apple 1 hex file , invalid data"},
      {"apple1", "no last line end", "0300: 01 02",
       "Error reading Apple 1 hex file , invalid data"},
      {"apple1", "a run line with more", "0300: 01\n0300R 1\n",
       "Error reading Apple 1 hex file run line"},
      {"apple1", "data past FFFF", "FFF0: 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F 10 11\n",
       "Data past address FFFF in Apple 1 hex file"},

      {"tek", "records side by side", records(3, 32, tek) + test::tekRecord(0x0300, ""), ""},
      {"tek", "records of every length", records(30, 1, tek) + records(3, 255, tek), ""},
      {"tek", "lower case and CR LF", lowerCaseCrLf(records(3, 32, tek)), ""},
      {"tek", "cut in the data", records(3, 32, tek) + "/0300200500A9",
       "Error reading data in Tektronix record"},
      {"tek", "a wrong checksum", records(3, 32, tek) + test::tekRecord(0x2000, "\x01\x02", 1),
       "Data checksum error in Tektronix record"},
      {"tek", "65 parts", records(65, 2, tek), "Too many parts in Tektronix file"},

      {"xtek", "records side by side", records(3, 32, xtek) + test::xtekRecord('8', 0x0300, ""),
       ""},
      {"xtek", "records of every length", records(30, 1, xtek) + records(3, 120, xtek), ""},
      {"xtek", "lower case and CR LF", lowerCaseCrLf(records(3, 32, xtek)), ""},
      {"xtek", "cut in the data", records(3, 32, xtek) + "%4E600800000300A9",
       "Error reading data in extended Tektronix record"},
      {"xtek", "an address longer than the record", "%0E824F20574F524C442100\n",
       "Error reading address in extended Tektronix record"},
      {"xtek", "a wrong checksum",
       records(3, 32, xtek) + test::xtekRecord('6', 0x2000, "\x01\x02", 1),
       "Checksum error in extended Tektronix record"},

      {"ascii", "lines as written",
       "\x02 $A0300,\n01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F 10\n11 $A0400,\n12 13 \x03\n"
       "$S00BE,\n",
       ""},
      {"ascii", "lines of sixteen", asciiLines(0x0300, 5), ""},
      {"ascii", "lines of sixteen up to FFFF and a byte past it", asciiLines(0xFFC0, 4, "AA "),
       "Data past address FFFF in ASCII-hex file"},
      {"ascii", "the other separators and lower case",
       "title\r\n\x02$a0300.\r\n0a,0b,\t$s0015. 3c%3D'\x03", ""},
      {"ascii", "two bytes side by side", "\x02 $A0300, 01 0203\x03",
       "Blank expected after a byte in ASCII-hex file"},
      {"ascii", "cut in a command", "\x02 01 02 $A03", "Error reading address in ASCII-hex file"},
      {"ascii", "no ETX", "\x02 01 02 03 ", "ETX expected in ASCII-hex file"},
      {"ascii", "a sum after the ETX that does not hold", "\x02 01 02\x03\n$S0004,\n",
       "Checksum error in ASCII-hex file"},

      {"hex", "lines as written", std::string(64 * 3, 'A') + "\n" + std::string(64, '7') + "\n0\n",
       ""},
      {"hex", "digits across lines and skipped text",
       "0102 03\r\n0 4 zz-05a\n" + std::string(70, 'f'), ""},
      {"hex", "too big", std::string(2 * 0x10000 - 2 * 0x0200 + 2, 'C'),
       "Input file too big, size is maximum $FFFF"},
  };
}

// Random changes of a good input: a character replaced by one the readers tell apart, dropped or
// put in, a few at a time.
std::string changed(std::string text, std::mt19937& random) {
  // Hex digits in both cases, G and g just past them, the marks that start records and commands,
  // blanks, line ends, STX and ETX. A zero byte cannot be added to this literal, because the
  // string_view is made from a pointer and would end there.
  static constexpr std::string_view CHARACTERS = "0123456789ABCDEFafgGS:;\n\r R/%$\x02\x03,";
  // Makes one to three changes. The check for an empty text guards the remainder below, which
  // would divide by zero once the drops have used up a short input.
  for (uint32_t changes = 1 + random() % 3; changes > 0 && !text.empty(); --changes) {
    const size_t at = random() % text.size();
    // Position, character and kind of change are drawn in separate statements, so their order is
    // fixed. The standard defines the numbers of mt19937, and taking remainders in place of a
    // library distribution keeps the changed inputs the same with every standard library.
    const char c = CHARACTERS[random() % CHARACTERS.size()];
    // Replacing may put in the character that was there already, so a change can leave the text as
    // it was.
    switch (random() % 3) {
      case 0:
        text[at] = c;
        break;
      case 1:
        text.erase(at, 1);
        break;
      default:
        // The position is below the size, so a character goes in front of an existing one and
        // nothing is added after the last.
        text.insert(at, 1, c);
    }
  }
  return text;
}

// Reads of every size up to 64 bytes put the buffer's ends at every place of every record;
// longer reads, and whole ones, take most records whole.
void expectSamePaths(const Format& format, const std::string& name, size_t size) {
  // The reference is read again here rather than passed in, because the file under this name may
  // have been rewritten since the caller's own read.
  const recordpaths::Outcome bytewise = recordpaths::read(format, name, 1);
  // With the limit at the size one read can take the whole file, and with one more the read asks
  // for more than there is. The other four are primes or close to powers of two, so that the
  // buffer's ends drift through the records instead of falling at the same place in each.
  std::vector<size_t> limits = {97, 251, 1021, 4093, size, size + 1};
  for (size_t limit = 2; limit <= 64; ++limit)
    limits.push_back(limit);
  for (const size_t limit : limits) {
    const recordpaths::Outcome split = recordpaths::read(format, name, limit);
    // The descriptions are compared first because a mismatch then prints both of them. The
    // comparison of the outcomes themselves follows for whatever a description may leave out. A
    // failed ASSERT leaves this function alone, and the calling test goes on with its next input.
    ASSERT_EQ(recordpaths::describe(split), recordpaths::describe(bytewise))
        << "reads of " << limit;
    ASSERT_TRUE(split == bytewise) << "reads of " << limit;
  }
  // A limit of 0 stands for a read without a limit.
  ASSERT_TRUE(recordpaths::read(format, name, 0) == bytewise) << "whole";
}

// The formats the cases are of.
const char* const CASEFORMATS[] = {"ihex", "srec", "mos",  "tim",  "apple1",
                                   "hex",  "tek",  "xtek", "ascii"};

class RecordPaths : public testing::TestWithParam<const char*> {};

// One test a format, so that the formats run side by side.
TEST_P(RecordPaths, WholeRecordsReadAsOneCharacterAtATime) {
  // Held as a string_view so that the comparison with a row's format goes by characters; two const
  // char pointers would be compared by address.
  const std::string_view key = GetParam();
  test::TempDir dir;
  const std::string name = dir.file("input");
  // This runs once for a format, ahead of all its cases; the loop itself resets nothing between
  // them.
  test::resetEngine();
  // The range-for keeps the returned vector alive until the loop ends, so the reference to a row
  // stays valid throughout.
  for (const Case& c : cases()) {
    if (c.format != key) continue;
    SCOPED_TRACE(c.name);
    const Format& format = FORMAT(c.format);
    test::writeFile(name, c.text);
    const recordpaths::Outcome bytewise = recordpaths::read(format, name, 1);
    // An empty text in the row means that the input must load. This pins the reference itself; the
    // comparisons below would also hold if all paths were wrong in the same way.
    EXPECT_EQ(bytewise.loaded, std::string(c.exitreason).empty()) << bytewise.exitreason;
    if (!bytewise.loaded) {
      EXPECT_EQ(bytewise.exitreason, c.exitreason);
    }
    // The large inputs are read whole and at a few limits; the rest at every one.
    if (c.text.size() > 4000) {
      // Limit 0 reads whole, 2 and 7 split practically every record, and the size less one leaves
      // the last byte to a read of its own. The elements are spelled as size_t because a braced
      // list must have one type.
      for (const size_t limit :
           {size_t{0}, size_t{2}, size_t{7}, size_t{4096}, c.text.size() - 1}) {
        // This ASSERT stands in the test body, so a failure here ends the test with the format's
        // remaining cases unread.
        ASSERT_TRUE(recordpaths::read(format, name, limit) == bytewise) << "reads of " << limit;
      }
      continue;
    }
    expectSamePaths(format, name, c.text.size());
    // Changes start from inputs that load and have at most 400 characters, as every changed text
    // goes through some seventy reads.
    if (!bytewise.loaded || c.text.size() > 400) continue;
    // Seeding with the length gives a case the same changes in every run, so a failure can be
    // repeated. Editing a row's text to another length gives it new ones.
    std::mt19937 random(static_cast<uint32_t>(c.text.size()));
    for (int i = 0; i < 6; ++i) {
      // Starts from the row's text each time, so changes do not pile up over the six rounds.
      const std::string text = changed(c.text, random);
      SCOPED_TRACE(testing::Message() << "changed to \"" << text << "\"");
      test::writeFile(name, text);
      // Nothing is known of whether a changed text should load. What is asked is that all read
      // sizes agree, on a failure and its text as much as on an image.
      expectSamePaths(format, name, text.size());
    }
  }
}

// The format key becomes the test's name, which works because GoogleTest wants names that are
// unique and made of letters, digits and underscores. A key with a hyphen would need a name of its
// own.
INSTANTIATE_TEST_SUITE_P(EveryFormat, RecordPaths, testing::ValuesIn(CASEFORMATS),
                         [](const testing::TestParamInfo<const char*>& row) {
                           return std::string(row.param);
                         });

// No case is of a format the tests above leave out.
TEST(RecordPathCases, AreOfTheFormatsTested) {
  // A row whose format is missing from CASEFORMATS would be skipped by every instance of the test
  // above and nothing would fail, so a misspelled key has to be caught here.
  for (const Case& c : cases()) {
    EXPECT_TRUE(std::ranges::any_of(CASEFORMATS, [&c](std::string_view key) {
      return key == c.format;
    })) << c.format;
  }
}

}  // namespace
}  // namespace zanthery
