// What every format of the table does alike: its reader gives back what its writer wrote, and a
// file its writer cannot create fails the writer with the format's own text.
#include <sys/stat.h>

#include <map>

#include "enginetest.h"
#include "savehexformats.h"

namespace zanthery {

void PrintTo(const Format* format, std::ostream* out) {
  *out << format->key;
}

namespace {

using namespace std::string_literals;
using test::addPart;
using test::partsLoaded;
using test::readFile;
using test::readWith;
using test::TempDir;
using test::writeWith;

class EveryFormat : public testing::TestWithParam<const Format*> {
 protected:
  const Format& format() const { return *GetParam(); }
  std::string named(const std::string& base) const {
    return base + std::string(format().extensions[0]);
  }
};

// Random images of 1 to 64 parts, none touching another: each part comes back whole, from the
// one file or from its own file, and a tape carries the next ID in each file.
TEST_P(EveryFormat, ReadsBackWhatItWrote) {
  if (!format().reader) GTEST_SKIP() << "written only";
  for (uint32_t seed = 1; seed <= 24; ++seed) {
    SCOPED_TRACE(seed);
    const int32_t count = seed % 4 == 0 ? 1 : static_cast<int32_t>(1 + (seed * 11) % 64);
    test::resetEngine();
    test::makeRandomImage(seed, count, 2000);
    const test::Parts written = partsLoaded();
    TempDir dir;
    const std::string chosen = dir.file(named("image"));
    ASSERT_TRUE(writeWith(format(), chosen, 0xF0)) << EXITREASON;
    if (!format().onePartPerFile) {
      EXPECT_EQ(dir.names(), std::vector<std::string>{named("image")});
      ASSERT_TRUE(readWith(format().reader, readFile(chosen))) << EXITREASON;
      EXPECT_EQ(partsLoaded(), written);
      continue;
    }
    std::vector<std::string> names;
    for (size_t i = 0; i < written.size(); ++i) {
      names.push_back(count == 1 ? named("image") : named("image" + INTTOHEX(written[i].start, 4)));
      ASSERT_TRUE(readWith(format().reader, readFile(dir.file(names.back())), written[i].start))
          << EXITREASON;
      EXPECT_EQ(partsLoaded(), test::Parts{written[i]});
      if (format().carriesTapeId) {
        EXPECT_EQ(TAPEID, static_cast<int32_t>((0xF0 + i) & 255));
      }
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(dir.names(), names);
  }
}

TEST_P(EveryFormat, FailsWithItsOwnTextWhereItCannotCreateItsFile) {
  test::resetEngine();
  addPart(0x0200, "\x01");
  TempDir dir;
  const std::string chosen = dir.file(named("missing/out"));
  EXPECT_FALSE(writeWith(format(), chosen));
  EXPECT_EQ(EXITREASON, test::cannotCreateText(format().key, chosen));
  EXPECT_FALSE(SAVEFILEOPEN);
  EXPECT_TRUE(dir.names().empty());
}

// A writer of one file closes it itself; one of a file per part may leave its last file for the
// run to close.
TEST_P(EveryFormat, ClosesItsOneFileItself) {
  test::resetEngine();
  addPart(0x0200, "\x01");
  TempDir dir;
  SPLITSAVEFILENAME(dir.file(named("out")));
  SAVED = false;
  format().writer({0, ".byte $"});
  ASSERT_TRUE(SAVED) << EXITREASON;
  if (!format().onePartPerFile) {
    EXPECT_FALSE(SAVEFILEOPEN);
  }
  if (SAVEFILEOPEN) CLOSESAVEFILE();
}

// What each writer of one file per part writes for the part 0200 holding 01, tape ID 07.
const std::map<std::string_view, std::string> FIRSTPARTFILE = {
    {"bin", "\x01"},
    {"prg", "\x00\x02\x01"s},
    {"hex", "01\n"},
    {"apple1", "0200: 01\n"},
    {"kim", "*\x07\x00\x02\x00\x02\x01/\x05\x00\x04\x04\x04\x04"s},
};

// A part file that cannot be created fails the write, and no file of the parts before it is put
// in place; written where nothing is in the way, the first part's file holds what it should.
TEST_P(EveryFormat, StopsAtThePartFileItCannotCreate) {
  if (!format().onePartPerFile) GTEST_SKIP() << "one file for all parts";
  test::resetEngine();
  addPart(0x0200, "\x01");
  addPart(0x1000, "\x02");
  addPart(0xE000, "\x03");
  TempDir dir;
  ASSERT_EQ(::mkdir(dir.file(named("out1000")).c_str(), 0755), 0);
  EXPECT_FALSE(writeWith(format(), dir.file(named("out")), 7));
  EXPECT_EQ(EXITREASON, test::cannotCreateText(format().key, dir.file(named("out1000"))));
  EXPECT_EQ(dir.names(), (std::vector<std::string>{named("out1000")}));
  ASSERT_TRUE(writeWith(format(), dir.file(named("new")), 7)) << EXITREASON;
  EXPECT_EQ(readFile(dir.file(named("new0200"))), FIRSTPARTFILE.at(format().key));
}

INSTANTIATE_TEST_SUITE_P(Table, EveryFormat, testing::ValuesIn([] {
                           std::vector<const Format*> all;
                           for (const Format& format : FORMATS)
                             all.push_back(&format);
                           return all;
                         }()),
                         [](const testing::TestParamInfo<const Format*>& row) {
                           return std::string(row.param->key);
                         });

}  // namespace
}  // namespace zanthery
