// Record counts that outgrow their fields. Overlapping parts let an image of 64 KiB hold up to
// 64 times as many records: an S-record file then counts them in an S6 record of 24 bits, and a
// MOS papertape, whose final record holds 16 bits, is refused before a file is opened.
#include "enginetest.h"
#include "state.h"
#include "writerfiles.h"

namespace zanthery {
namespace {

using test::readFile;
using test::TempDir;
using test::writeFile;

// Parts at 0000 of the given sizes over one image of changing bytes.
void partsAtZero(const std::vector<int32_t>& sizes) {
  test::resetEngine();
  for (int32_t address = 0; address < 0x10000; ++address)
    BUFFER.writable()[address] = static_cast<uint8_t>(address * 7 + (address >> 8));
  for (const int32_t size : sizes) {
    ++BUFFERS_INUSE;
    BUFFERPARTS[BUFFERS_INUSE] = {0, size - 1};
  }
}

// The last `count` lines of a text, each without its line end.
std::vector<std::string> lastLines(const std::string& text, size_t count) {
  std::vector<std::string> lines;
  size_t end = text.size();
  while (lines.size() < count && end > 0) {
    const size_t start = text.rfind('\n', end - 2) + 1;
    lines.insert(lines.begin(), text.substr(start, end - 1 - start));
    end = start;
  }
  return lines;
}

TEST(SRecordCounts, GoOnInAnS6RecordWhereS5WouldWrap) {
  const std::vector<int32_t> full(15, 0x10000);
  const struct {
    const char* name;
    std::vector<int32_t> sizes;
    std::vector<std::string> end;
  } cases[] = {
      {"65535 records",
       [&] {
         auto sizes = full;
         sizes.push_back(0x10000 - 16);
         return sizes;
       }(),
       {"S503FFFFFE", "S9030000FC"}},
      {"65536 records",
       [&] {
         auto sizes = full;
         sizes.push_back(0x10000);
         return sizes;
       }(),
       {"S604010000FA", "S9030000FC"}},
      {"262144 records, 64 whole images",
       std::vector<int32_t>(64, 0x10000),
       {"S604040000F7", "S9030000FC"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    partsAtZero(c.sizes);
    const test::Parts written = test::partsLoaded();
    SPLITSAVEFILENAME(dir.file("out.srec"));
    test::writer("srec")(test::NOSHAPE);
    ASSERT_TRUE(SAVED);
    const std::string file = readFile(dir.file("out.srec"));
    EXPECT_EQ(lastLines(file, 3)[0].substr(0, 4), "S113");
    EXPECT_EQ(lastLines(file, 2), c.end);
    // Our reader skips the S6 record as it skips every type it does not use.
    EXPECT_TRUE(test::readWith(test::reader("srec"), file));
    EXPECT_EQ(test::partsLoaded(), written);
  }
}

TEST(MosPapertapeCounts, AreRefusedBeforeAFileIsOpenedWhereTheyDoNotFit) {
  // Parts of 2730 records of 24 bytes, and a last part of the records that are left.
  const auto sizesFor = [](int32_t records) {
    std::vector<int32_t> sizes(static_cast<size_t>(records / 2730), 2730 * 24);
    sizes.push_back(records % 2730 * 24);
    return sizes;
  };
  TempDir dir;
  const std::string name = dir.file("out.pap");

  partsAtZero(sizesFor(65535));
  const test::Parts written = test::partsLoaded();
  SPLITSAVEFILENAME(name);
  test::writer("mos")(test::NOSHAPE);
  ASSERT_TRUE(SAVED);
  const std::string tape = readFile(name);
  EXPECT_EQ(lastLines(tape, 1), std::vector<std::string>{";00FFFF01FE"});
  EXPECT_TRUE(test::readWith(test::reader("mos"), tape));
  EXPECT_EQ(test::partsLoaded(), written);

  writeFile(name, "old tape");
  partsAtZero(sizesFor(65536));
  SPLITSAVEFILENAME(name);
  test::writer("mos")(test::NOSHAPE);
  EXPECT_FALSE(SAVED);
  EXPECT_EQ(EXITREASON, "Too many records for a MOS papertape: 65536, at most 65535");
  EXPECT_FALSE(SAVEFILEOPEN);
  EXPECT_EQ(readFile(name), "old tape");
  EXPECT_EQ(dir.names(), std::vector<std::string>{"out.pap"});

  // A TIM tape counts nothing: it takes them all.
  SPLITSAVEFILENAME(dir.file("out.tim"));
  test::writer("tim")(test::NOSHAPE);
  EXPECT_TRUE(SAVED);
  const test::Parts many = test::partsLoaded();
  EXPECT_TRUE(test::readWith(test::reader("tim"), readFile(dir.file("out.tim"))));
  EXPECT_EQ(test::partsLoaded(), many);
}

}  // namespace
}  // namespace zanthery
