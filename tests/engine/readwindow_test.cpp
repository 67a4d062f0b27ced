// A read in the window of the crop and the exclusion: every reader drops the bytes outside it
// before its part bookkeeping and its test for FFFF, and counts them, so that an input of bytes
// past FFFF or of more parts than the image holds reads; without a window each keeps its
// failure, and says which bound of the image it met.
#include "enginetest.h"
#include "imagefiles.h"
#include "imagesteps.h"
#include "readnotes.h"
#include "recordtext.h"
#include "state.h"

namespace zanthery {
namespace {

using namespace std::string_literals;
using test::counting;
using test::intelHexRecord;
using test::Parts;
using test::sRecord;

using Ranges = std::vector<AddressRange>;

// Offset, crop and exclusion in one value, so that each row of the table below can state its steps
// in place.
ImageSteps steps(std::optional<Offset> offset, Ranges crop, Ranges exclude = {}) {
  ImageSteps made;
  made.offset = offset;
  made.crop = std::move(crop);
  made.exclude = std::move(exclude);
  return made;
}

// Crop and exclusion are given in addresses after the offset, the window in addresses as the input
// has them, so the offset is taken back out. Up by 1000, a crop of 1000 to 1FFF becomes 0000 to
// 0FFF, and one from 0800 would begin below 0000 and is cut there. An offset to a lowest address
// gives the whole 0000 to FFFF instead of a narrower range.
TEST(ReadWindow, IsWhatTheCropAndTheExclusionKeepBeforeTheOffsetMovesIt) {
  const Offset up{Offset::Kind::By, 0x1000};
  const Offset down{Offset::Kind::By, -0x1000};
  const Offset to{Offset::Kind::To, 0x8000};
  const struct {
    const char* name;
    ImageSteps steps;
    // No window is expected in two cases: where nothing is cropped or excluded, and where the crop
    // less the offset leaves no address in the image, as 0000 to 0FFF does when moved up by 1000.
    std::optional<Ranges> window;
  } cases[] = {
      {"nothing cropped", steps(up, {}), std::nullopt},
      {"a crop", steps(std::nullopt, {{0x1000, 0x1FFF}, {0x1800, 0x2FFF}}),
       Ranges{{0x1000, 0x2FFF}}},
      {"an exclusion", steps(std::nullopt, {}, {{0x0000, 0x00FF}, {0xFF00, 0xFFFF}}),
       Ranges{{0x0100, 0xFEFF}}},
      {"a crop less an exclusion", steps(std::nullopt, {{0x0000, 0x0FFF}}, {{0x0800, 0x08FF}}),
       Ranges{{0x0000, 0x07FF}, {0x0900, 0x0FFF}}},
      {"moved up", steps(up, {{0x1000, 0x1FFF}}), Ranges{{0x0000, 0x0FFF}}},
      {"moved up from below 0000", steps(up, {{0x0800, 0x1FFF}}), Ranges{{0x0000, 0x0FFF}}},
      {"moved down", steps(down, {{0x0000, 0x0FFF}}), Ranges{{0x1000, 0x1FFF}}},
      {"moved to a lowest address", steps(to, {{0x8000, 0x80FF}}), Ranges{{0x0000, 0xFFFF}}},
      {"keeping no address", steps(up, {{0x0000, 0x0FFF}}), std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(READWINDOWOF(c.steps), c.window);
  }
}

// Each reader, on an input that runs past FFFF or is cut by the window, keeps the bytes inside
// it, each run of them a part, and counts the others.
TEST(ReadWindow, DropsTheBytesOutsideItInEveryReader) {
  const std::string sixteen = counting(16);
  const struct {
    const char* name;
    const char* format;
    std::string input;
    // Matters to the plain hex and binary rows, whose input carries no addresses; the other rows
    // leave it at 0.
    int32_t start;
    // Inclusive ranges, which may cut through the middle of a record. Sixteen bytes at 0FF8 run to
    // 1007, so a window from 1000 drops the first eight and the part begins at 1000 with the
    // ninth.
    Ranges window;
    // A gap in the window splits one record into two parts: 0200 to 020F without 0204 to 020B
    // leaves 0200 to 0203 and 020C to 020F. An empty record inside the window keeps its place as
    // 0300 to 02FF, and an input with nothing in the window leaves one empty part, 0000 to -1.
    Parts parts;
    // Counts data bytes alone. The Intel hex start address 08000199 is dropped too, yet its row
    // expects 0 here and "none" as the execution address.
    int64_t dropped;
    const char* exec;
  } cases[] = {
      {"IntelHexPastAnUpperLinearAddress",
       "ihex",
       intelHexRecord(0, 0, sixteen) + intelHexRecord(0, 4, "\x00\x30"s) +
           intelHexRecord(0, 0, "\x12\x34") + ":00000001FF\n",
       0,
       {{0x0000, 0xFFFF}},
       {{0x0000, 0x000F, sixteen}},
       2,
       "none"},
      {"IntelHexStartPastFFFF",
       "ihex",
       intelHexRecord(0, 0, "\x01") + intelHexRecord(0, 5, "\x08\x00\x01\x99"s) + ":00000001FF\n",
       0,
       {{0x0000, 0xFFFF}},
       {{0x0000, 0x0000, "\x01"s}},
       0,
       "none"},
      {"IntelHexRecordAcrossTheWindow",
       "ihex",
       intelHexRecord(0x0FF8, 0, sixteen) + ":00000001FF\n",
       0,
       {{0x1000, 0x1FFF}},
       {{0x1000, 0x1007, sixteen.substr(8)}},
       8,
       "none"},
      {"IntelHexEmptyRecordInTheWindow",
       "ihex",
       intelHexRecord(0x0300, 0, "") + ":00000001FF\n",
       0,
       {{0x0000, 0xFFFF}},
       {{0x0300, 0x02FF, ""}},
       0,
       "none"},
      {"SRecordsAcrossFFFF",
       "srec",
       sRecord('2', 0xFFF8, sixteen) + sRecord('8', 0x012345, ""),
       0,
       {{0x0000, 0xFFFF}},
       {{0xFFF8, 0xFFFF, sixteen.substr(0, 8)}},
       8,
       "none"},
      {"SRecordsCutByAnExclusion",
       "srec",
       sRecord('1', 0x0200, sixteen) + "S9030000FC\n",
       0,
       {{0x0000, 0x0203}, {0x020C, 0xFFFF}},
       {{0x0200, 0x0203, sixteen.substr(0, 4)}, {0x020C, 0x020F, sixteen.substr(12)}},
       8,
       "0000, S9 record"},
      {"PapertapePastFFFF",
       "mos",
       test::papertapeRecord(0xFFFC, sixteen.substr(0, 8)) + ";0000010001\n",
       0,
       {{0x0000, 0xFFFF}},
       {{0xFFFC, 0xFFFF, sixteen.substr(0, 4)}},
       4,
       "none"},
      {"AppleOnePastFFFF",
       "apple1",
       "FFFE: 01 02 03 04\n",
       0,
       {{0x0000, 0xFFFF}},
       {{0xFFFE, 0xFFFF, "\x01\x02"}},
       2,
       "none"},
      {"PlainHexPastFFFF",
       "hex",
       "01020304\n",
       0xFFFE,
       {{0x0000, 0xFFFF}},
       {{0xFFFE, 0xFFFF, "\x01\x02"}},
       2,
       "none"},
      {"BinaryPastFFFF",
       "bin",
       "\x01\x02\x03\x04",
       0xFFFE,
       {{0x0000, 0xFFFF}},
       {{0xFFFE, 0xFFFF, "\x01\x02"}},
       2,
       "none"},
      {"BinaryCutByAnExclusion",
       "bin",
       "\x01\x02\x03\x04",
       0x0100,
       {{0x0000, 0x0100}, {0x0103, 0xFFFF}},
       {{0x0100, 0x0100, "\x01"}, {0x0103, 0x0103, "\x04"}},
       2,
       "none"},
      {"KimTape",
       "kim",
       test::readFile(test::fixture("kimtape/three-bytes.tap")),
       0,
       {{0x0201, 0xFFFF}},
       {{0x0201, 0x0202, "\x00\x60"s}},
       1,
       "none"},
      {"NothingOfItInTheWindow",
       "apple1",
       "0300: 01 02\n",
       0,
       {{0x8000, 0x8FFF}},
       {{0x0000, -1, ""}},
       2,
       "none"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::resetEngine();
    test::openInput(c.input);
    // The window goes in as an argument of the read, and the input has to be open by then.
    EXPECT_TRUE(READIMAGE(FORMAT(c.format), c.start, c.window)) << EXITREASON;
    EXPECT_EQ(test::partsLoaded(), c.parts);
    EXPECT_EQ(READDROPPED.bytes, c.dropped);
    EXPECT_EQ(test::execAddressHeld(), c.exec);
  }
  // The second value is the dropped execution address, with -1 for none; when there is one, the
  // text goes on to name it in eight digits.
  EXPECT_EQ(DROPPEDTEXT({2, -1}), "2 bytes outside the addresses kept dropped while reading");
  EXPECT_EQ(DROPPEDTEXT({1, 0x08000199}),
            "1 byte outside the addresses kept dropped while reading, and the execution address "
            "08000199 past FFFF dropped");
}

// A window that keeps 64 parts of an input of 65 reads it; one that keeps all 65 fails as the
// read without it does.
TEST(ReadWindow, ReadsAnInputOfMorePartsThanTheImageHoldsWhereItKeepsFewer) {
  // Two bytes at every 0100 from 0000 to 4000, with gaps that keep the records from joining into
  // one part. The window up to 3FFF leaves out just the last record, hence 64 parts and 2 bytes
  // dropped.
  std::string input;
  for (int32_t part = 0; part < 65; ++part)
    input += intelHexRecord(part * 0x100, 0, "\x01\x02");
  input += ":00000001FF\n";
  test::resetEngine();
  test::openInput(input);
  EXPECT_TRUE(READIMAGE(FORMAT("ihex"), 0, Ranges{{0x0000, 0x3FFF}}));
  EXPECT_EQ(BUFFERS_INUSE, 64);
  EXPECT_EQ(READDROPPED.bytes, 2);
  // The first read has used up the input and filled the part table, so both are set up again
  // before the wider window is tried.
  test::resetEngine();
  test::openInput(input);
  EXPECT_FALSE(READIMAGE(FORMAT("ihex"), 0, Ranges{{0x0000, 0xFFFF}}));
  EXPECT_EQ(EXITREASON, "Too many parts in Intel hex file");
  EXPECT_EQ(READBOUND, TREADBOUND::PARTS);
}

// Without a window, a read that meets a bound of the image fails as it did, and says which.
TEST(ReadWindow, IsNotThereWhereNoStepCropsAndAReadFailsAtTheBoundItMet) {
  // One part more than the image holds, and no end record after them: the expected reason shows
  // that the read stops at the part limit before it can miss that record.
  std::string parts65;
  for (int32_t part = 0; part < 65; ++part)
    parts65 += intelHexRecord(part * 0x100, 0, "\x01");
  const struct {
    const char* name;
    const char* format;
    std::string input;
    int32_t start;
    const char* exitreason;
    // Tells a failure at a limit of the image from one in the input itself. The checksum row is of
    // the second kind: its bytes 01 00 00 00 01 add up to 02 and call for FE, but the record ends
    // in FF, so the bound stays NONE.
    TREADBOUND bound;
  } cases[] = {
      {"IntelHexUpperLinearAddress", "ihex", ":020000040030CA\n", 0,
       "Extended linear address 00300000 is past FFFF in Intel hex file", TREADBOUND::PASTFFFF},
      {"IntelHexParts", "ihex", parts65, 0, "Too many parts in Intel hex file", TREADBOUND::PARTS},
      {"SRecordPastFFFF", "srec", sRecord('2', 0x010000, "\x01"), 0,
       "Data past address FFFF in S record file", TREADBOUND::PASTFFFF},
      {"PlainHexPastFFFF", "hex", "0102", 0xFFFF, "Input file too big, size is maximum $FFFF",
       TREADBOUND::PASTFFFF},
      {"BinaryPastFFFF", "bin", "\x01\x02", 0xFFFF, "Input file too big, size is maximum $FFFF",
       TREADBOUND::PASTFFFF},
      {"IntelHexChecksum", "ihex", ":0100000001FF\n", 0, "Checksum error in data reords",
       TREADBOUND::NONE},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(test::readWith(FORMAT(c.format).reader, c.input, c.start));
    EXPECT_EQ(EXITREASON, c.exitreason);
    EXPECT_EQ(READBOUND, c.bound);
    // Without a window nothing counts as dropped, even where the read failed on bytes past FFFF.
    EXPECT_EQ(READDROPPED, TDROPPED{});
  }
}

}  // namespace
}  // namespace zanthery
