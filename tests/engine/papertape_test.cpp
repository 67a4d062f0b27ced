/*
 * Checks the "mos" and "tim" papertape readers and writers against tapes spelled out as text and
 * against records built by test helpers. Both readers get the same input, and a case states a
 * second outcome only where they differ, chiefly because a "mos" tape must end in a final record
 * and a "tim" tape need not. Reader, writer and checks meet in the engine's global state: a reader
 * leaves its image or EXITREASON there, and a writer takes the image from there. Tests that write
 * therefore reset the engine before they add parts.
 */
#include <optional>

#include "enginetest.h"
#include "recordtext.h"
#include "writerfiles.h"

namespace zanthery {
namespace {

using namespace std::string_literals;
using test::addPart;
using test::counting;
using test::papertapeFinalRecord;
using test::papertapeRecord;
using test::Parts;
using test::partsLoaded;
using test::readFile;
using test::readWith;
using test::TempDir;

// A read's outcome: the image it gave, or its failure text.
struct Outcome {
  // Compared only when failure is null; after a failed read nothing is asked of the image.
  Parts image;
  const char* failure = nullptr;
};

// With failed() below, lets the tables say which result they expect, so that no case sets both an
// image and a failure text.
Outcome loaded(Parts image) {
  return {std::move(image), nullptr};
}
// Only the pointer is kept, so the text must outlive the Outcome, as string literals do.
Outcome failed(const char* text) {
  return {{}, text};
}

// Runs one reader over the input and checks its result, then either the failure text or the parts.
// An unexpected failure prints EXITREASON, which tells why the read was refused.
void expectRead(void (*reader)(), const std::string& input, const Outcome& expected) {
  const bool ok = readWith(reader, input);
  if (expected.failure) {
    EXPECT_FALSE(ok);
    EXPECT_EQ(EXITREASON, expected.failure);
  } else {
    EXPECT_TRUE(ok) << EXITREASON;
    EXPECT_EQ(partsLoaded(), expected.image);
  }
}

// The s suffix keeps the 00 in the middle; as a plain literal the string would end after A9. Both
// addresses of a part are inclusive, so 200-202 is three bytes.
const Parts THREEBYTES{{0x200, 0x202, "\xA9\x00\x60"s}};
// With an inclusive end, a part without bytes ends one below its start, here 0 and -1.
const Parts EMPTYPART{{0, -1, ""}};
// Count 03, address 0200, three data bytes and their checksum: 03 + 02 + 00 + A9 + 00 + 60 = 010E.
// The final record has the count 00, then the number of data records, 0001, and its checksum.
const std::string EXAMPLE = ";030200A90060010E\n;0000010001\n";
// What the "mos" reader reports when the tape ends without a further record mark, be it an empty
// file or one lacking its final record.
const char* NOSTART = "Record start ; expected in papertape";

struct ReadCase {
  const char* name;
  std::string input;
  Outcome mos;
  std::optional<Outcome> tim = std::nullopt;  // where TIM papertape differs
};

// The damaged tapes cut or falsify one field at a time, so each failure text is tied to its field.
// In the modulo case FF + FE + 80 and 255 times FF make 1007E, of which the tape carries 007E.
TEST(PapertapeReaders, ReadRecordsAndRefuseWhatIsNotATape) {
  const ReadCase cases[] = {
      {"WorkedExample", EXAMPLE, loaded(THREEBYTES)},
      {"TimTapeHasNoFinalRecord", ";030200A90060010E\n\n", failed(NOSTART), loaded(THREEBYTES)},
      {"TimTapeEndsAfterText", ";030200A90060010E\n\r\n\x00 end\n"s, failed(NOSTART),
       loaded(THREEBYTES)},
      {"EmptyFile", "", failed(NOSTART), loaded(EMPTYPART)},
      {"OnlyAFinalRecord", ";0000000000\n", loaded(EMPTYPART)},
      {"FinalRecordEndsAtItsCount", ";030200A90060010E\n;00\n", loaded(THREEBYTES)},
      {"FinalRecordEndsWithTheFile", ";030200A90060010E\n;00", loaded(THREEBYTES)},
      {"FinalRecordWithAShortCount", ";030200A90060010E\n;00001\n", loaded(THREEBYTES)},
      {"FinalRecordCountCutByMark", ";030200A90060010E\n;0000;0300FF", loaded(THREEBYTES)},
      {"FinalRecordCountWrong", ";030200A90060010E\n;0000020002\n",
       failed("Error in number of records in papertape")},
      {"FinalRecordChecksumShort", ";030200A90060010E\n;00000100\n",
       failed("Error reading checksum eof record")},
      {"FinalRecordChecksumWrong", ";030200A90060010E\n;0000010002\n",
       failed("Error in checksum eof record")},
      {"NothingAfterTheFinalRecordIsRead", EXAMPLE + ";zz;03\n", loaded(THREEBYTES)},
      {"TitleBeforeTheFirstRecord", "PROGRAM 1\n\x00\x00\x00"s + EXAMPLE, loaded(THREEBYTES)},
      {"BlanksAndCrBetweenFields", "; 03 0200 A9 00 60 010E\r\n; 00 0001 0001\r\n",
       loaded(THREEBYTES)},
      {"LowerCaseIsRead", ";030200a90060010e\n;0000010001\n", loaded(THREEBYTES)},
      {"CountCutByCr", ";0\r30200A90060010E\n", failed("Not a MOS papertape?")},
      {"CountMissing", ";\n;00", failed("Not a MOS papertape?")},
      {"AddressCutByLf", ";0302\n00A90060010E\n", failed("error reading in MOS startaddress ")},
      {"DataCutByLf", ";030200A9\n0060010E\n", failed("Error in reading databytes")},
      {"DataChecksumShort", ";030200A90060010\n", failed("Error reading checksum data records")},
      {"DataChecksumCutByTheEnd", ";030200A90060010",
       failed("Error reading checksum data records")},
      {"DataChecksumWrong", ";030200A90060010F\n", failed("Checksum error in data reords")},
      {"TrailingMarkIsAFurtherRecord", ";030200A90060010E\n\n;", failed("Not a MOS papertape?")},
      {"ChecksumComparedModulo65536", ";FFFE80" + std::string(510, 'F') + "007E\n;0000010001\n",
       loaded({{0xFE80, 0xFF7E, std::string(255, '\xFF')}})},
  };
  for (const ReadCase& c : cases) {
    SCOPED_TRACE(c.name);
    expectRead(test::reader("mos"), c.input, c.mos);
    // Without an outcome of its own, "tim" must do exactly what "mos" does, down to the failure
    // text.
    expectRead(test::reader("tim"), c.input, c.tim.value_or(c.mos));
  }
}

// A record joins the part before it only if it starts right behind that part's last byte. 0218
// follows 0217 and joins; 0300, 0100 and 0201 each open a part, although 0201 lies inside the
// first.
TEST(PapertapeReaders, OpenANewPartWhereARecordDoesNotContinueTheLast) {
  const std::string a = counting(24);
  const std::string b = counting(24, 24);
  const std::string input = papertapeRecord(0x200, a) + papertapeRecord(0x218, b) +
                            papertapeRecord(0x300, "\x01\x02") + papertapeRecord(0x100, "\x03") +
                            papertapeRecord(0x201, "\x09") + papertapeFinalRecord(5, 5);
  // Parts share one memory, so the late 09 at 0201 also shows as the second byte of the first
  // part.
  const Parts expected{{0x200, 0x22F, a.substr(0, 1) + "\x09" + (a + b).substr(2)},
                       {0x300, 0x301, "\x01\x02"},
                       {0x100, 0x100, "\x03"},
                       {0x201, 0x201, "\x09"}};
  for (void (*reader)() : {test::reader("mos"), test::reader("tim")}) {
    EXPECT_TRUE(readWith(reader, input)) << EXITREASON;
    EXPECT_EQ(partsLoaded(), expected);
  }
}

// From 256 records on, the sum of the count's bytes and the count itself differ.
TEST(PapertapeReaders, AcceptTheFinalChecksumInBothForms) {
  const std::string body = [] {
    std::string text;
    // 257 records of one byte at consecutive addresses form one part, 0000-0100. The count is
    // 0101, whose bytes add up to 0002, so the two accepted checksums are 0002 and 0101. The value
    // wraps, and the last byte is 00 again.
    for (int32_t i = 0; i < 257; ++i)
      text += papertapeRecord(i, std::string(1, static_cast<char>(i)));
    return text;
  }();
  const Parts image{{0, 0x100, counting(257)}};
  const struct {
    const char* name;
    std::string final;
    Outcome outcome;
  } cases[] = {
      {"SumOfTheCountsBytes", ";0001010002\n", loaded(image)},
      {"CountRepeated", ";0001010101\n", loaded(image)},
      {"Neither", ";0001010001\n", failed("Error in checksum eof record")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    expectRead(test::reader("mos"), body + c.final, c.outcome);
    expectRead(test::reader("tim"), body + c.final, c.outcome);
  }
}

// What `writer` writes for the image in the engine into the one file it makes.
std::string writtenBy(void (*writer)(const WriterArguments&)) {
  TempDir dir;
  SPLITSAVEFILENAME(dir.file("out.pap"));
  writer(test::NOSHAPE);
  EXPECT_TRUE(SAVED);
  EXPECT_FALSE(SAVEFILEOPEN);
  EXPECT_EQ(dir.names(), std::vector<std::string>{"out.pap"});
  return readFile(dir.file("out.pap"));
}

TEST(PapertapeWriters, WriteTheWorkedExample) {
  test::resetEngine();
  addPart(0x200, "\xA9\x00\x60"s);
  // The image stays in the engine after a write, so both writers can be run on it in turn.
  EXPECT_EQ(writtenBy(test::writer("mos")), readFile(test::fixture("papertape/three-bytes.pap")));
  EXPECT_EQ(writtenBy(test::writer("tim")), readFile(test::fixture("papertape/three-bytes.tim")));
}

// Records do not run across parts: thirty bytes give 24 and 6, and the next part starts a record
// of its own. Each address grows by 24, so 49 bytes at 0200 make records at 0200, 0218 and 0230.
// Parts go out in the order they were added, not by address.
TEST(PapertapeWriters, CutEachPartIntoRecordsOf24Bytes) {
  const std::string thirty = counting(30);
  const std::string ten = counting(10, 0x80);
  const std::string many = counting(256 * 24);
  const struct {
    const char* name;
    std::vector<std::pair<int32_t, std::string>> parts;
    std::string records;
    int32_t count;
  } cases[] = {
      {"ThirtyAndTen",
       {{0x200, thirty}, {0x1000, ten}},
       papertapeRecord(0x200, thirty.substr(0, 24)) + papertapeRecord(0x218, thirty.substr(24)) +
           papertapeRecord(0x1000, ten),
       3},
      {"FortyEight",
       {{0x200, counting(48)}},
       papertapeRecord(0x200, counting(24)) + papertapeRecord(0x218, counting(24, 24)),
       2},
      {"FortyNine",
       {{0x200, counting(49)}},
       papertapeRecord(0x200, counting(24)) + papertapeRecord(0x218, counting(24, 24)) +
           papertapeRecord(0x230, "\x30"),
       3},
      {"InTableOrder",
       {{0xE000, "\x01\x02"}, {0x0200, "\x03"}},
       papertapeRecord(0xE000, "\x01\x02") + papertapeRecord(0x200, "\x03"),
       2},
      {"EmptyPartGivesNoRecord", {{0, ""}}, "", 0},
      {"TwoHundredFiftySixRecords",
       {{0, many}},
       [&many] {
         std::string text;
         // 256 is the first count with a high byte, which is what tells a sum of the count's bytes
         // from the count itself.
         for (int32_t i = 0; i < 256; ++i)
           text += papertapeRecord(24 * i, many.substr(24 * static_cast<size_t>(i), 24));
         return text;
       }(),
       256},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::resetEngine();
    for (const auto& [start, bytes] : c.parts)
      addPart(start, bytes);
    // Our final record sums the count's two bytes: 0100 has the checksum 0001.
    const int32_t checksum = (c.count >> 8) + (c.count & 255);
    EXPECT_EQ(writtenBy(test::writer("mos")), c.records + papertapeFinalRecord(c.count, checksum));
    // A "tim" tape has an empty line where "mos" has its final record.
    EXPECT_EQ(writtenBy(test::writer("tim")), c.records + "\n");
  }
}

// The writer makes one record for each part, 0200-020F and 0210-021F. The tape does not say where
// a part ended, so the reader sees the second record continue the first and returns a single part.
TEST(PapertapeRoundTrip, JoinsPartsThatTouch) {
  test::resetEngine();
  addPart(0x200, counting(16));
  addPart(0x210, counting(16, 16));
  const std::string tape = writtenBy(test::writer("mos"));
  EXPECT_TRUE(readWith(test::reader("mos"), tape)) << EXITREASON;
  EXPECT_EQ(partsLoaded(), (Parts{{0x200, 0x21F, counting(32)}}));
}

}  // namespace
}  // namespace zanthery
