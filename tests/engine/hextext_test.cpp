#include "hextext.h"

#include <cstdio>

#include "enginetest.h"
#include "savehexformats.h"

namespace zanthery {
namespace {

using test::openInput;
using test::resetEngine;

std::string members(const TCHARSET& set) {
  std::string all;
  for (int c = 0; c < 256; ++c) {
    if (set.contains(static_cast<uint8_t>(c))) all.push_back(static_cast<char>(c));
  }
  return all;
}

TEST(AcceptedCharacterSets, HoldExactlyTheirMembers) {
  EXPECT_EQ(members(HEXDIGITSET), "0123456789ABCDEF");
  EXPECT_EQ(members(COLONSET), ":");
  EXPECT_EQ(members(SEMICOLONSET), ";");
  EXPECT_EQ(members(PAPERTAPESET), "\n\r0123456789;ABCDEF");
  EXPECT_EQ(members(SLETTERSET), "S");
  EXPECT_EQ(members(ALPHANUMSET), "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ");
  EXPECT_EQ(members(APPLE1SET), "\n0123456789:ABCDEF");
}

// Every character GETBYTE delivers from `input` until it fails.
std::string delivered(const TCHARSET& set, std::string_view input) {
  resetEngine();
  openInput(input);
  EXPECTEDSET = set;
  std::string got;
  uint8_t c = 0;
  while (GETBYTE(c))
    got.push_back(static_cast<char>(c));
  return got;
}

TEST(GetByte, DeliversOnlyMembersOfTheInstalledSet) {
  EXPECT_EQ(delivered(HEXDIGITSET, "1a2B"), "12B");
  EXPECT_EQ(delivered(HEXDIGITSET, " 0\r\n9 f F\tg"), "09F");
  EXPECT_EQ(delivered(COLONSET, "ab:cd::"), ":::");
  EXPECT_EQ(delivered(PAPERTAPESET, ";1 8\r\n z"), ";18\r\n");
  EXPECT_EQ(delivered(APPLE1SET, "0300: a9\r\n"), "0300:9\n");
  EXPECT_EQ(std::string(EXITREASON), PASTEOFTEXT);
}

TEST(GetByte, FailsAtTheEndLeavingTheLastCharacterRead) {
  resetEngine();
  openInput("xyz");
  EXPECTEDSET = COLONSET;
  uint8_t c = '?';
  EXPECT_FALSE(GETBYTE(c));
  EXPECT_EQ(c, 'z');
  EXPECT_EQ(EXITREASON, PASTEOFTEXT);

  EXITREASON.clear();
  c = '?';
  EXPECT_FALSE(GETBYTE(c));  // already at the end: nothing is read
  EXPECT_EQ(c, '?');
  EXPECT_EQ(EXITREASON, PASTEOFTEXT);
}

// The set is referred to, not copied: ten copies of its 256-byte table spelled out in one
// initialiser cost a sanitizer build with debug information minutes of compile time.
struct ByteNumberCase {
  const char* name;
  const TCHARSET* set;
  std::string_view input;
  bool ok;
  uint8_t databyte;
  const char* exitreason;  // EXITREASON afterwards; it starts as "before"
  friend void PrintTo(const ByteNumberCase& c, std::ostream* out) { *out << c.name; }
};

class GetHexByteNumber : public testing::TestWithParam<ByteNumberCase> {};

TEST_P(GetHexByteNumber, ReadsTwoDigitsHighFirst) {
  const ByteNumberCase& c = GetParam();
  resetEngine();
  openInput(c.input);
  EXPECTEDSET = *c.set;
  EXITREASON = "before";
  uint8_t databyte = '?';
  EXPECT_EQ(GETHEXBYTENUMBER(databyte), c.ok);
  EXPECT_EQ(databyte, c.databyte);
  EXPECT_EQ(EXITREASON, c.exitreason);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, GetHexByteNumber,
    testing::Values(
        ByteNumberCase{"Pair", &HEXDIGITSET, "3F", true, 0x3F, "before"},
        ByteNumberCase{"PairAcrossForeign", &HEXDIGITSET, "3 \n-F", true, 0x3F, "before"},
        ByteNumberCase{"LettersPastF", &ALPHANUMSET, "G0", true, 0, "before"},
        ByteNumberCase{"LetterPastFLow", &ALPHANUMSET, "1G", true, 32, "before"},
        ByteNumberCase{"ZZ", &ALPHANUMSET, "ZZ", true, static_cast<uint8_t>(35 * 16 + 35),
                       "before"},
        ByteNumberCase{"LineEndFirst", &APPLE1SET, "\n12", false, '\n', "before"},
        ByteNumberCase{"LineEndSecond", &APPLE1SET, "1\n2", false, '\n', "before"},
        ByteNumberCase{"EndAfterFirstDigit", &HEXDIGITSET, "1", false, '1', PASTEOFTEXT},
        ByteNumberCase{"EndAfterDroppedCharacters", &HEXDIGITSET, "1xy", false, 'y', PASTEOFTEXT},
        ByteNumberCase{"EmptyInput", &HEXDIGITSET, "", false, '?', PASTEOFTEXT}),
    [](const testing::TestParamInfo<ByteNumberCase>& test) { return test.param.name; });

TEST(GetHexWord, ReadsFourDigitsHighByteFirst) {
  const struct {
    std::string_view input;
    bool ok;
    int32_t word;
  } cases[] = {{"12AB", true, 0x12AB}, {"FFFF", true, 65535}, {"0000", true, 0},
               {"12A", false, -7},     {"12\n34", false, -7}, {"", false, -7}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.input));
    resetEngine();
    openInput(c.input);
    EXPECTEDSET = APPLE1SET;
    int32_t word = -7;
    EXPECT_EQ(GETHEXWORD(word), c.ok);
    EXPECT_EQ(word, c.word);
  }
}

TEST(DigitValues, CountLettersFromTenAndEverythingElseFromZero) {
  EXPECT_EQ(CONVERTFROMHEX('0'), 0);
  EXPECT_EQ(CONVERTFROMHEX('9'), 9);
  EXPECT_EQ(CONVERTFROMHEX('A'), 10);
  EXPECT_EQ(CONVERTFROMHEX('F'), 15);
  EXPECT_EQ(CONVERTFROMHEX('G'), 16);
  EXPECT_EQ(CONVERTFROMHEX('Z'), 35);
  EXPECT_EQ(CONVERTFROMHEX(':'), 10);
  EXPECT_EQ(CONVERTFROMHEX(' '), static_cast<uint8_t>(32 - 48));
  EXPECT_EQ(PACKHEX('3', 'F'), 63);
  EXPECT_EQ(PACKHEX('A', '9'), 0xA9);
}

// What `write` puts into a fresh output file.
template <class Write>
std::string written(Write&& write) {
  resetEngine();
  test::TempDir dir;
  const std::string name = dir.file("out");
  OPENSAVEFILE(name);
  EXPECT_TRUE(SAVEFILEOPEN);
  write();
  SAVEFILE.close();
  SAVEFILEOPEN = false;
  return test::readFile(name);
}

TEST(HexTextWriter, WritesCapitalDigitsHighFirst) {
  EXPECT_EQ(written([] { WRITEHEXBYTE(0); }), "00");
  EXPECT_EQ(written([] { WRITEHEXBYTE(10); }), "0A");
  EXPECT_EQ(written([] { WRITEHEXBYTE(255); }), "FF");
  EXPECT_EQ(written([] { WRITEHEXWORD(255); }), "00FF");
  EXPECT_EQ(written([] { WRITEHEXWORD(65536 + 0x12AB); }), "12AB");
  EXPECT_EQ(written([] { WRITEHEXWORD(-1); }), "FFFF");
  EXPECT_EQ(written([] { WRITECRLF(); }), "\n");
}

TEST(HexTextWriter, WritesEveryWordAsFourDigits) {
  const std::string all = written([] {
    for (int32_t word = 0; word <= 0xFFFF; ++word)
      WRITEHEXWORD(word);
  });
  ASSERT_EQ(all.size(), 4u * 65536);
  char expected[8];
  for (int32_t word = 0; word <= 0xFFFF; ++word) {
    std::snprintf(expected, sizeof expected, "%04X", static_cast<unsigned>(word));
    ASSERT_EQ(all.substr(4 * static_cast<size_t>(word), 4), expected);
  }
}

TEST(HexTextWriter, ConvertsWordsIntoTheirFourDigitCharacters) {
  TINT4 digits{};
  CONVERTWORDTOHEX(digits, 4779);
  EXPECT_EQ(std::string(digits.begin(), digits.end()), "12AB");
  CONVERTWORDTOHEX(digits, 65536 + 4779);
  EXPECT_EQ(std::string(digits.begin(), digits.end()), "12AB");
  uint8_t low = 0;
  uint8_t high = 0;
  CONVERTTOHEX(low, high, 0x3C);
  EXPECT_EQ(high, '3');
  EXPECT_EQ(low, 'C');
}

}  // namespace
}  // namespace zanthery
