#include "hextext.h"

#include <cstdio>
#include <random>

#include "enginetest.h"
#include "hexpaths.h"
#include "writerfiles.h"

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
  EXPECT_EQ(members(HEXDIGITSET), "0123456789ABCDEFabcdef");
  EXPECT_EQ(members(COLONSET), ":");
  EXPECT_EQ(members(SEMICOLONSET), ";");
  EXPECT_EQ(members(PAPERTAPESET), "\n\r0123456789;ABCDEFabcdef");
  EXPECT_EQ(members(SLETTERSET), "S");
  EXPECT_EQ(members(ALPHANUMSET), "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdef");
  EXPECT_EQ(members(APPLE1SET), "\n0123456789:ABCDEFabcdef");
  EXPECT_EQ(members(APPLE1AFTERADDRESSSET), "\n0123456789:ABCDEFRabcdef");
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
  EXPECT_EQ(delivered(HEXDIGITSET, "1a2B"), "1a2B");
  EXPECT_EQ(delivered(HEXDIGITSET, " 0\r\n9 f F\tg"), "09fF");
  EXPECT_EQ(delivered(COLONSET, "ab:cd::"), ":::");
  EXPECT_EQ(delivered(PAPERTAPESET, ";1 8\r\n z"), ";18\r\n");
  EXPECT_EQ(delivered(APPLE1SET, "0300: a9\r\n"), "0300:a9\n");
  EXPECT_EQ(delivered(ALPHANUMSET, "S1 g0 aZ"), "S10aZ");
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
        ByteNumberCase{"LowerCase", &HEXDIGITSET, "3f", true, 0x3F, "before"},
        ByteNumberCase{"MixedCase", &PAPERTAPESET, "aB", true, 0xAB, "before"},
        ByteNumberCase{"LowerCaseAmongLettersPastF", &ALPHANUMSET, "fG", true,
                       static_cast<uint8_t>(15 * 16 + 16), "before"},
        ByteNumberCase{"LowerCasePastFIsForeign", &ALPHANUMSET, "g0", false, '0', PASTEOFTEXT},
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

// Random text weighted toward what the sets tell apart: digits, often in runs or in pairs behind
// blanks, letters past F, lower case, line ends, record marks, blanks and any other byte.
std::string randomText(std::mt19937& random) {
  static constexpr std::string_view DIGITS = "0123456789ABCDEFabcdef";
  static constexpr std::string_view OTHERS = "GHZSgafz\n\n\r:;  \t";
  std::string text;
  const size_t length = random() % 300;
  while (text.size() < length) {
    const uint32_t pick = random() % 100;
    if (pick < 15) {
      for (uint32_t run = 1 + random() % 40; run > 0; --run)
        text.push_back(DIGITS[random() % DIGITS.size()]);
    } else if (pick < 25) {
      for (uint32_t run = 1 + random() % 20; run > 0; --run) {
        text.push_back(' ');
        text.push_back(DIGITS[random() % DIGITS.size()]);
        text.push_back(DIGITS[random() % DIGITS.size()]);
      }
    } else if (pick < 55) {
      text.push_back(DIGITS[random() % DIGITS.size()]);
    } else if (pick < 90) {
      text.push_back(OTHERS[random() % OTHERS.size()]);
    } else {
      text.push_back(static_cast<char>(random() % 256));
    }
  }
  return text;
}

// Enough steps to read past the end of `text`: single characters, single byte numbers, runs of
// up to 40 or of all there are, some of which take refuses part way, and up to 40 pairs taken
// whole where they can be.
std::vector<hexpaths::Step> randomSteps(std::mt19937& random, size_t textSize) {
  std::vector<hexpaths::Step> steps;
  for (size_t i = textSize / 2 + 4; i > 0; --i) {
    const uint32_t pick = random() % 100;
    if (pick < 10) {
      steps.push_back({hexpaths::Kind::Byte});
    } else if (pick < 45) {
      steps.push_back({hexpaths::Kind::Number});
    } else if (pick < 60) {
      const int32_t refuseAfter = random() % 4 == 0 ? static_cast<int32_t>(random() % 41) : -1;
      steps.push_back({hexpaths::Kind::Spaced, 0, refuseAfter});
    } else if (pick < 70) {
      steps.push_back({hexpaths::Kind::Whole, 1 + static_cast<int32_t>(random() % 40)});
    } else {
      const int32_t count = random() % 8 == 0 ? INT32_MAX : 1 + static_cast<int32_t>(random() % 40);
      const int32_t refuseAfter = random() % 4 == 0 ? static_cast<int32_t>(random() % 41) : -1;
      steps.push_back({hexpaths::Kind::Numbers, count, refuseAfter});
    }
  }
  return steps;
}

struct NamedSet {
  const char* name;
  const TCHARSET* set;
};

void PrintTo(const NamedSet& set, std::ostream* out) {
  *out << set.name;
}

class HexByteNumbers : public testing::TestWithParam<NamedSet> {};

// The fast paths give what one character at a time gives: the same bytes, DATABYTE, result,
// position and EXITREASON after every step, for every set, with the buffer's ends anywhere (the
// input is read from a file in reads of a few bytes, so refills fall inside digit pairs). One
// test a set, so that the sets run side by side.
TEST_P(HexByteNumbers, FastPathsReadAsOneCharacterAtATime) {
  const NamedSet& set = GetParam();
  const size_t readLimits[] = {0, 1, 2, 3, 5, 16};  // 0: the whole file in one read
  test::TempDir dir;
  const std::string name = dir.file("input");
  resetEngine();
  for (uint32_t seed = 1; seed <= 100; ++seed) {
    std::mt19937 random(seed);
    const std::string text = randomText(random);
    const std::vector<hexpaths::Step> steps = randomSteps(random, text.size());
    test::writeFile(name, text);
    const auto expected = hexpaths::describe(hexpaths::model(*set.set, text, steps));
    for (const size_t limit : readLimits) {
      for (const hexpaths::Path path : {hexpaths::Path::Fast, hexpaths::Path::ByCharacter}) {
        SCOPED_TRACE(testing::Message() << "seed " << seed << ", reads of " << limit << ", fast "
                                        << (path == hexpaths::Path::Fast));
        LOADFILE.open(name);
        LOADFILE.limitReads(limit);
        LOADFILEOPEN = true;
        EXPECTEDSET = *set.set;
        ASSERT_EQ(hexpaths::describe(hexpaths::run(path, steps)), expected);
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    EverySet, HexByteNumbers,
    testing::Values(NamedSet{"HEXDIGITSET", &HEXDIGITSET}, NamedSet{"COLONSET", &COLONSET},
                    NamedSet{"SEMICOLONSET", &SEMICOLONSET},
                    NamedSet{"PAPERTAPESET", &PAPERTAPESET}, NamedSet{"SLETTERSET", &SLETTERSET},
                    NamedSet{"ALPHANUMSET", &ALPHANUMSET}, NamedSet{"APPLE1SET", &APPLE1SET},
                    NamedSet{"APPLE1AFTERADDRESSSET", &APPLE1AFTERADDRESSSET}),
    [](const testing::TestParamInfo<NamedSet>& row) { return std::string(row.param.name); });

// The whole-record paths decode 0-9, A-F and a-f alone: every set a reader reads digits
// through holds each of them as a digit of the same value, so a record of nothing else reads
// alike either way.
TEST(DecodeHexPairs, TakeOnlyDigitsThatEverySetOfDigitsReadsAlike) {
  for (const TCHARSET* set : {&HEXDIGITSET, &PAPERTAPESET, &ALPHANUMSET, &APPLE1SET}) {
    for (int c = 0; c < 256; ++c) {
      const uint8_t value = HEXDIGITVALUE(static_cast<uint8_t>(c));
      if (value < 16) {
        EXPECT_EQ(set->digit(static_cast<uint8_t>(c)), value) << c;
      }
    }
  }
  EXPECT_EQ(members(HEXDIGITSET).size(), 22u);
  for (int c = 0; c < 256; ++c) {
    EXPECT_EQ(HEXDIGITVALUE(static_cast<uint8_t>(c)) < 16,
              HEXDIGITSET.contains(static_cast<uint8_t>(c)))
        << c;
  }
}

// Every character at every place of runs as long as the vector path takes at once and longer,
// against the pairs decoded one by one.
TEST(DecodeHexPairs, DecodeEveryPlaceAsPairByPair) {
  std::mt19937 random(7);
  static constexpr std::string_view DIGITS = "0123456789ABCDEFabcdef";
  for (const size_t pairs : {1, 7, 8, 9, 16, 17, 40}) {
    for (size_t place = 0; place < 2 * pairs; ++place) {
      for (int c = 0; c < 256; ++c) {
        std::string text;
        for (size_t i = 0; i < 2 * pairs; ++i)
          text.push_back(DIGITS[random() % DIGITS.size()]);
        text[place] = static_cast<char>(c);
        const auto* const chars = reinterpret_cast<const uint8_t*>(text.data());
        int32_t sum = 0;
        std::vector<uint8_t> expected;
        for (size_t i = 0; i < pairs && sum >= 0; ++i) {
          const uint8_t high = HEXDIGITVALUE(chars[2 * i]);
          const uint8_t low = HEXDIGITVALUE(chars[2 * i + 1]);
          sum = (high | low) > 15 ? -1 : sum + (high << 4 | low);
          expected.push_back(static_cast<uint8_t>(high << 4 | low));
        }
        std::vector<uint8_t> got(pairs);
        ASSERT_EQ(DECODEHEXPAIRS(chars, pairs, got.data()), sum) << text;
        if (sum >= 0) {
          ASSERT_EQ(got, expected) << text;
        }
      }
    }
  }
}

TEST(DigitValues, CountLettersAndLowerCaseHexDigitsFromTenAndEverythingElseFromZero) {
  EXPECT_EQ(CONVERTFROMHEX('0'), 0);
  EXPECT_EQ(CONVERTFROMHEX('9'), 9);
  EXPECT_EQ(CONVERTFROMHEX('A'), 10);
  EXPECT_EQ(CONVERTFROMHEX('F'), 15);
  EXPECT_EQ(CONVERTFROMHEX('G'), 16);
  EXPECT_EQ(CONVERTFROMHEX('Z'), 35);
  EXPECT_EQ(CONVERTFROMHEX('a'), 10);
  EXPECT_EQ(CONVERTFROMHEX('f'), 15);
  EXPECT_EQ(CONVERTFROMHEX(':'), 10);
  EXPECT_EQ(CONVERTFROMHEX(' '), static_cast<uint8_t>(32 - 48));
  EXPECT_EQ(PACKHEX('3', 'F'), 63);
  EXPECT_EQ(PACKHEX('A', '9'), 0xA9);
  EXPECT_EQ(PACKHEX('a', 'f'), 0xAF);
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
