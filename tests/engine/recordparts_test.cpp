// The part bookkeeping that every reader of records with their own addresses shares, on each of
// those formats: a record may end at FFFF and may not run past it, and 64 parts are read where a
// 65th is refused. Each row spells its format's records and holds its own failure texts.
#include "enginetest.h"
#include "recordtext.h"

namespace zanthery {
namespace {

using test::counting;
using test::Parts;
using test::partsLoaded;

struct RecordFormat {
  const char* name;
  std::string_view key;
  void (*reader)();
  // One data record or line of `data` at `address`.
  std::string (*record)(int32_t address, std::string_view data);
  // What ends an input of `records` data records.
  std::string (*end)(int32_t records);
  const char* tooManyParts;
  const char* pastFFFF;
};

void PrintTo(const RecordFormat& format, std::ostream* out) {
  *out << format.name;
}

// Each format's data record, and what ends an input of `records` of them.
std::string intelHexData(int32_t address, std::string_view data) {
  return test::intelHexRecord(address, 0x00, data);
}
std::string intelHexEnd(int32_t) {
  return ":00000001FF\n";
}
std::string sRecordData(int32_t address, std::string_view data) {
  return test::sRecord('1', static_cast<uint32_t>(address), data);
}
std::string sRecordEnd(int32_t) {
  return "S9030000FC\n";
}
std::string papertapeData(int32_t address, std::string_view data) {
  return test::papertapeRecord(address, data);
}
std::string papertapeEnd(int32_t records) {
  return test::papertapeFinalRecord(records, records);
}
std::string apple1Data(int32_t address, std::string_view data) {
  return test::apple1Line(address, data);
}
std::string apple1End(int32_t) {
  return "";
}

const RecordFormat RECORDFORMATS[] = {
    {"IntelHex", "ihex", test::reader("ihex"), intelHexData, intelHexEnd,
     "Too many parts in Intel hex file", "Data past address FFFF in Intel hex file"},
    {"SRecord", "srec", test::reader("srec"), sRecordData, sRecordEnd,
     "Too many parts in S record file", "Data past address FFFF in S record file"},
    {"MosPapertape", "mos", test::reader("mos"), papertapeData, papertapeEnd,
     "Too many parts in papertape", "Data past address FFFF in papertape"},
    {"TimPapertape", "tim", test::reader("tim"), papertapeData, papertapeEnd,
     "Too many parts in papertape", "Data past address FFFF in papertape"},
    {"Apple1", "apple1", test::reader("apple1"), apple1Data, apple1End,
     "Too many parts in Apple 1 hex file", "Data past address FFFF in Apple 1 hex file"},
};

class PartBookkeeping : public testing::TestWithParam<RecordFormat> {
 protected:
  // Reads the `count` records followed by the format's end.
  static bool read(const std::string& records, int32_t count) {
    return test::readWith(GetParam().reader, records + GetParam().end(count));
  }
  static std::string record(int32_t address, std::string_view data) {
    return GetParam().record(address, data);
  }
};

struct Placed {
  int32_t address;
  std::string data;
};

TEST_P(PartBookkeeping, EndsARecordAtFFFF) {
  for (const Placed& c : {Placed{0xFFF0, counting(16, 0x40)}, Placed{0xFFFF, "\x01"}}) {
    SCOPED_TRACE(INTTOHEX(c.address, 4));
    EXPECT_TRUE(read(record(c.address, c.data), 1)) << EXITREASON;
    EXPECT_EQ(partsLoaded(), (Parts{{c.address, 0xFFFF, c.data}}));
  }
}

// The bytes below FFFF are stored, and none of those past it wraps around to 0000.
TEST_P(PartBookkeeping, RefusesARecordRunningPastFFFF) {
  for (const Placed& c : {Placed{0xFFF8, counting(16, 1)}, Placed{0xFFFF, "\x01\x02"},
                          Placed{0xFFFE, "\x01\x02\x03"}}) {
    SCOPED_TRACE(INTTOHEX(c.address, 4));
    EXPECT_FALSE(read(record(c.address, c.data), 1));
    EXPECT_EQ(EXITREASON, GetParam().pastFFFF);
    const auto fits = static_cast<size_t>(0x10000 - c.address);
    EXPECT_EQ(test::imageBytes(c.address, 0xFFFF), c.data.substr(0, fits));
    const auto past = static_cast<int32_t>(c.data.size() - fits);
    EXPECT_EQ(test::imageBytes(0x0000, past - 1), std::string(static_cast<size_t>(past), '\0'));
  }
}

// The refused record stores nothing and leaves the table as the 64 before it made it.
TEST_P(PartBookkeeping, ReadsSixtyFourPartsAndRefusesTheSixtyFifth) {
  std::string records;
  Parts parts;
  for (int32_t i = 0; i < 64; ++i) {
    const std::string byte(1, static_cast<char>(i));
    records += record(i * 0x100, byte);
    parts.push_back({i * 0x100, i * 0x100, byte});
  }
  EXPECT_TRUE(read(records, 64)) << EXITREASON;
  EXPECT_EQ(partsLoaded(), parts);

  EXPECT_FALSE(read(records + record(0x8000, "\x01"), 65));
  EXPECT_EQ(EXITREASON, GetParam().tooManyParts);
  EXPECT_EQ(BUFFERS_INUSE, 64);
  EXPECT_EQ(partsLoaded(), parts);
  EXPECT_EQ(BUFFER[0x8000], 0);
}

// Written by a format's writer of every part into one file and read back by its reader, parts
// that touch are one and empty parts are gone: the records of the first continue into the next,
// and an empty part has no record.
TEST(PartBookkeepingRoundTrip, TouchingPartsMergeAndEmptyPartsVanish) {
  for (const RecordFormat& row : RECORDFORMATS) {
    const Format& format = FORMAT(row.key);
    if (format.onePartPerFile) continue;
    SCOPED_TRACE(row.name);
    test::resetEngine();
    test::addPart(0x0200, "\x01\x02\x03");
    test::addPart(0x0203, "\x04\x05");
    test::addPart(0x0300, "");
    test::addPart(0x0400, "\x06");
    test::TempDir dir;
    test::writeWith(format, dir.file("image"));
    EXPECT_TRUE(test::readWith(row.reader, test::readFile(dir.file("image")), 0x1234));
    EXPECT_EQ(partsLoaded(),
              (Parts{{0x0200, 0x0204, "\x01\x02\x03\x04\x05"}, {0x0400, 0x0400, "\x06"}}));
  }
}

INSTANTIATE_TEST_SUITE_P(RecordFormats, PartBookkeeping, testing::ValuesIn(RECORDFORMATS),
                         [](const testing::TestParamInfo<RecordFormat>& row) {
                           return std::string(row.param.name);
                         });

}  // namespace
}  // namespace zanthery
