// What every format of the table does alike: its reader gives back what its writer wrote, and a
// file its writer cannot create fails the writer with the format's own text.
#include <sys/stat.h>

#include <map>

#include "enginetest.h"
#include "fileheaders.h"
#include "writerfiles.h"

namespace zanthery {

void PrintTo(const Format* format, std::ostream* out) {
  *out << format->key;
}

namespace {

using namespace std::string_literals;
using test::addPart;
using test::formatsWhere;
using test::keyOf;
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

// Each table row where the format writes every part into one file; where it writes one file a
// part; and where it is read too and writes one file.
class EveryFormatOfOneFile : public EveryFormat {};
class EveryFormatOfPartFiles : public EveryFormat {};
class EveryReadFormatOfOneFile : public EveryFormat {};

// An image of 1 to 64 random parts, none touching another, for each of the seeds 1 to 24; its
// parts in use.
test::Parts makeImage(uint32_t seed) {
  test::resetEngine();
  test::makeRandomImage(seed, seed % 4 == 0 ? 1 : static_cast<int32_t>(1 + (seed * 11) % 64), 2000);
  return partsLoaded();
}
constexpr uint32_t SEEDS = 24;

// Every part comes back whole from the one file.
TEST_P(EveryReadFormatOfOneFile, ReadsBackWhatItWrote) {
  for (uint32_t seed = 1; seed <= SEEDS; ++seed) {
    SCOPED_TRACE(seed);
    const test::Parts written = makeImage(seed);
    TempDir dir;
    const std::string chosen = dir.file(named("image"));
    ASSERT_TRUE(writeWith(format(), chosen, 0xF0)) << EXITREASON;
    EXPECT_EQ(dir.names(), std::vector<std::string>{named("image")});
    ASSERT_TRUE(readWith(format().reader, readFile(chosen))) << EXITREASON;
    EXPECT_EQ(partsLoaded(), written);
  }
}

// Each part comes back whole from its own file, and a tape carries the next ID in each file.
TEST_P(EveryFormatOfPartFiles, ReadsBackEachPartFromItsFile) {
  for (uint32_t seed = 1; seed <= SEEDS; ++seed) {
    SCOPED_TRACE(seed);
    const test::Parts written = makeImage(seed);
    TempDir dir;
    ASSERT_TRUE(writeWith(format(), dir.file(named("image")), 0xF0)) << EXITREASON;
    std::vector<std::string> names;
    for (size_t i = 0; i < written.size(); ++i) {
      names.push_back(written.size() == 1 ? named("image")
                                          : named("image" + INTTOHEX(written[i].start, 4)));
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
  addPart(test::heldAddress(format(), 0x0200), "\x01");
  TempDir dir;
  const std::string chosen = dir.file(named("missing/out"));
  EXPECT_FALSE(writeWith(format(), chosen));
  EXPECT_EQ(EXITREASON, test::cannotCreateText(format().key, chosen));
  EXPECT_FALSE(SAVEFILEOPEN);
  EXPECT_TRUE(dir.names().empty());
}

// A writer called as the run calls it has saved when it returns; one of one file has closed it
// too, while one of a file per part may leave its last file for the run to close.
void writeAlone(const Format& format, const std::string& chosen) {
  test::resetEngine();
  addPart(test::heldAddress(format, 0x0200), "\x01");
  SPLITSAVEFILENAME(chosen);
  SAVED = false;
  format.writer({0, ".byte $"});
}

TEST_P(EveryFormatOfOneFile, ClosesItsOneFileItself) {
  TempDir dir;
  writeAlone(format(), dir.file(named("out")));
  ASSERT_TRUE(SAVED) << EXITREASON;
  EXPECT_FALSE(SAVEFILEOPEN);
}

TEST_P(EveryFormatOfPartFiles, HasSavedWhenItLeavesItsLastFileForTheRun) {
  TempDir dir;
  writeAlone(format(), dir.file(named("out")));
  ASSERT_TRUE(SAVED) << EXITREASON;
  if (SAVEFILEOPEN) CLOSESAVEFILE();
}

// What each writer of one file per part writes for the part 0200 holding 01, tape ID 07.
const std::map<std::string_view, std::string> FIRSTPARTFILE = {
    {"bin", "\x01"},
    {"prg", "\x00\x02\x01"s},
    {"hex", "01\n"},
    {"apple1", "0200: 01\n"},
    {"kim", "*\x07\x00\x02\x00\x02\x01/\x05\x00\x04\x04\x04\x04"s},
    {"dos33", test::dos33Header(0x0200, 1) + "\x01"},
    {"amsdos", test::amsdosHeader("NEW0200", "", 0x0200, 1, 0x0200) + "\x01"},
};

// A part file that cannot be created fails the write, and no file of the parts before it is put
// in place; written where nothing is in the way, the first part's file holds what it should.
TEST_P(EveryFormatOfPartFiles, StopsAtThePartFileItCannotCreate) {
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

INSTANTIATE_TEST_SUITE_P(Table, EveryFormat,
                         testing::ValuesIn(formatsWhere([](const Format&) { return true; })),
                         keyOf);
INSTANTIATE_TEST_SUITE_P(Table, EveryFormatOfOneFile,
                         testing::ValuesIn(formatsWhere([](const Format& format) {
                           return !format.onePartPerFile;
                         })),
                         keyOf);
INSTANTIATE_TEST_SUITE_P(Table, EveryFormatOfPartFiles,
                         testing::ValuesIn(formatsWhere([](const Format& format) {
                           return format.onePartPerFile;
                         })),
                         keyOf);
INSTANTIATE_TEST_SUITE_P(Table, EveryReadFormatOfOneFile,
                         testing::ValuesIn(formatsWhere([](const Format& format) {
                           // A cartridge's chips come back filled: its own tests read them.
                           return format.reader && !format.onePartPerFile && !format.limitsImages;
                         })),
                         keyOf);

}  // namespace
}  // namespace zanthery
