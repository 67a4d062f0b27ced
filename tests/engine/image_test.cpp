/*
 * Checks image operations against small tables of cases written as text. A case's image is built
 * from addresses and hex, taken through one or more steps, and turned back into lines that show
 * its parts, bytes and execution address, or the text of a failure. Steps report failure by
 * returning false and leaving a text in the shared EXITREASON, so the helpers clear it before they
 * run one. Loading and chip output also go through shared engine state, which those tests set or
 * read back themselves. The last tests drive the same steps with random images from fixed seeds
 * and check rules instead of exact results.
 */
#include "image.h"

#include <random>

#include "enginetest.h"
#include "imagefiles.h"
#include "steptext.h"

namespace zanthery {
namespace {

// A part as its first address and its bytes in hex: {0x0300, "A90060"}.
struct Bytes {
  int32_t start;
  std::string hex;
};

// Parts are written in the order given, so where two overlap the later one's bytes win while both
// ranges stay listed: 0300 "0102" then 0301 "0304" holds 01 03 04 in 0300-0302.
Image imageOf(const std::vector<Bytes>& parts) {
  Image image;
  for (const Bytes& part : parts) {
    // Two hex digits make one byte, so the text must hold an even number of them; "A90060" gives
    // 3.
    const int32_t length = static_cast<int32_t>(part.hex.size() / 2);
    for (int32_t i = 0; i < length; ++i) {
      image.bytes[static_cast<size_t>(part.start + i)] = static_cast<uint8_t>(
          std::stoi(part.hex.substr(static_cast<size_t>(2 * i), 2), nullptr, 16));
    }
    // Ends are inclusive, so an empty hex text gives a part that ends one below its start: start
    // 0000 has end -1. The cases with empty parts rely on this.
    image.parts.push_back({part.start, part.start + length - 1});
  }
  return image;
}

// Each part as "0300-0302 A90060", with the bytes the image holds there; then "exec 0300" where
// the image names one.
std::vector<std::string> shown(const Image& image) {
  std::vector<std::string> lines;
  for (const AddressRange& part : image.parts) {
    std::string line = RANGETEXT(part) + " ";
    // Bytes are read from the image and not from the part, so overlapping parts show the same byte
    // at a shared address, and an empty part adds no digits.
    for (int32_t address = part.start; address <= part.end; ++address)
      line += INTTOHEX(image.bytes[static_cast<size_t>(address)], 2);
    lines.push_back(line);
  }
  if (image.exec.present) lines.push_back("exec " + INTTOHEX(image.exec.address, 4));
  return lines;
}

// What a step leaves: the image's lines, or "fails: " and its text.
template <class Step>
std::vector<std::string> after(Image image, Step&& step) {
  // EXITREASON is shared and keeps its text between calls, so it is cleared to make sure that a
  // failure shows this step's reason and not an earlier one's.
  EXITREASON.clear();
  // The image came by value, so a step that fails or changes it leaves the table's own image as it
  // was.
  if (!step(image)) return {"fails: " + EXITREASON};
  return shown(image);
}

// Only for texts known to be good: value() throws on one that PARSERANGE refuses, which ends the
// test with an error.
AddressRange range(const char* text) {
  return PARSERANGE(text).value();
}

std::vector<AddressRange> ranges(std::initializer_list<const char*> texts) {
  std::vector<AddressRange> all;
  for (const char* text : texts)
    all.push_back(range(text));
  return all;
}

// 64 parts of one byte, two addresses apart from 0000 on.
std::vector<Bytes> sixtyFourParts() {
  std::vector<Bytes> parts;
  // With MAXBUF at 64 the parts start at 0000, 0002 and so on up to 007E. The gap after each one
  // keeps them from touching, and the list is full, so a step that needs one part more must fail.
  for (int32_t part = 0; part < MAXBUF; ++part)
    parts.push_back({part * 2, "AA"});
  return parts;
}

// Each table mixes texts that parse with texts that must be refused. A range is start-end with the
// end included, or start+length in hex, so E000+2000 ends at E000 + 2000 - 1 = FFFF while
// E000+2001 would pass the last address and is refused.
TEST(ImageTexts, RangesOffsetsAndFillsAreReadAsTheOptionsGiveThem) {
  const struct {
    const char* text;
    const char* range;  // as RANGETEXT shows it, or null for none
  } rangeCases[] = {
      {"E000-FFFF", "E000-FFFF"}, {"$e000-$ffff", "E000-FFFF"},
      {"e000+2000", "E000-FFFF"}, {"FFFF-FFFF", "FFFF-FFFF"},
      {"0+1", "0000-0000"},       {" 0300-0302", "0300-0302"},
      {"E000+2001", nullptr},     {"F000-E000", nullptr},
      {"0000-10000", nullptr},    {"E000", nullptr},
      {"E000-", nullptr},         {"-E000", nullptr},
      {"0300+0", nullptr},        {"0300-0302+1", nullptr},
      {"G000-FFFF", nullptr},     {"", nullptr},
  };
  for (const auto& c : rangeCases) {
    const std::optional<AddressRange> parsed = PARSERANGE(c.text);
    // The parsed range is compared as text, so lower case and "$" in the input must come out in
    // the one form that RANGETEXT gives.
    EXPECT_EQ(parsed ? RANGETEXT(*parsed) : "none", c.range ? c.range : "none") << c.text;
  }
  const struct {
    const char* text;
    // A By amount is signed and relative, a To amount is the address to start at. "+10000" is
    // refused because it is one more than the largest distance, FFFF.
    std::optional<Offset> offset;
  } offsetCases[] = {
      {"+1000", Offset{Offset::Kind::By, 0x1000}},
      {"-$10", Offset{Offset::Kind::By, -0x10}},
      {"=e000", Offset{Offset::Kind::To, 0xE000}},
      {"+FFFF", Offset{Offset::Kind::By, 0xFFFF}},
      {"1000", std::nullopt},
      {"+10000", std::nullopt},
      {"+", std::nullopt},
      {"*1000", std::nullopt},
  };
  for (const auto& c : offsetCases) {
    const std::optional<Offset> parsed = PARSEOFFSET(c.text);
    // An assertion that stops the test, since the lines below read both optionals and may do so
    // only when both hold a value or neither does.
    ASSERT_EQ(parsed.has_value(), c.offset.has_value()) << c.text;
    if (!parsed) continue;
    EXPECT_EQ(parsed->kind, c.offset->kind) << c.text;
    EXPECT_EQ(parsed->amount, c.offset->amount) << c.text;
  }
  const struct {
    const char* text;
    const char* fill;  // "FF" or "FF:E000-FFFF", or null for none
  } fillCases[] = {
      {"FF", "FF"},
      {"ea:E000-FFFF", "EA:E000-FFFF"},
      {"$0:0+10", "00:0000-000F"},
      {"100", nullptr},
      {"FF:", nullptr},
      {"FF:E000", nullptr},
      {"", nullptr},
      {":E000-FFFF", nullptr},
  };
  for (const auto& c : fillCases) {
    const std::optional<Fill> parsed = PARSEFILL(c.text);
    std::string text = "none";
    // A fill without a range shows its byte alone, so "FF" and "FF:E000-FFFF" cannot be mistaken
    // for each other.
    if (parsed)
      text = INTTOHEX(parsed->byte, 2) + (parsed->range ? ":" + RANGETEXT(*parsed->range) : "");
    EXPECT_EQ(text, c.fill ? c.fill : "none") << c.text;
  }
}

// The limits are tested from both sides: FFF0-FFF1 moved by 000E ends exactly on FFFF, and by 000F
// it would end on 10000 and fails. A "=" offset is measured from the lowest address of the image,
// not from its first part: with parts at 0400 and 0300, "=2000" moves both by 1D00, to 2100 and
// 2000.
TEST(ImageSteps, OffsetMovesEveryPartWithoutWrapping) {
  Image withExec = imageOf({{0x0300, "A90060"}});
  // The execution address equals the start of the part, so the case that uses this image shows
  // that both move by the same amount: 0300 becomes 1300.
  withExec.exec = {true, 0x0300, "S9 record"};
  const struct {
    const char* name;
    Image image;
    const char* offset;
    std::vector<std::string> after;
  } cases[] = {
      {"up", imageOf({{0x0300, "A90060"}}), "+1000", {"1300-1302 A90060"}},
      {"down to 0000", imageOf({{0x0300, "A90060"}}), "-0300", {"0000-0002 A90060"}},
      {"to a lowest address",
       imageOf({{0x0400, "01"}, {0x0300, "02"}}),
       "=2000",
       {"2100-2100 01", "2000-2000 02"}},
      {"landing on FFFF", imageOf({{0xFFF0, "0102"}}), "+000E", {"FFFE-FFFF 0102"}},
      {"past FFFF",
       imageOf({{0x0100, "01"}, {0xFFF0, "0102"}}),
       "+000F",
       {"fails: Part 2 (FFF0-FFF1) would move past FFFF"}},
      {"below 0000",
       imageOf({{0x0010, "01"}}),
       "-0011",
       {"fails: Part 1 (0010-0010) would move below 0000"}},
      {"overlapping parts keep the bytes the image holds",
       imageOf({{0x0300, "0102"}, {0x0301, "0304"}}),
       "+0100",
       {"0400-0401 0103", "0401-0402 0304"}},
      {"the execution address moves along", withExec, "+1000", {"1300-1302 A90060", "exec 1300"}},
      {"an empty part holds nothing to move",
       imageOf({{0x0000, ""}, {0x0300, "01"}}),
       "-0300",
       {"0000-0000 01"}},
  };
  for (const auto& c : cases) {
    // Every offset in the table must parse, as value() throws otherwise; refused texts belong to
    // the parsing test above.
    const Offset offset = PARSEOFFSET(c.offset).value();
    EXPECT_EQ(after(c.image, [&](Image& image) { return OFFSETIMAGE(image, offset); }), c.after)
        << c.name;
  }
}

TEST(ImageSteps, CropAndExcludeTrimSplitOrDropParts) {
  Image sixtyFour = imageOf(sixtyFourParts());
  // The last part grows to three bytes, so that excluding its middle splits it in two.
  sixtyFour.parts.back().end += 2;
  // Crop ranges may come unsorted and overlapping. In the union case 0303-0304, 0200-0300 and
  // 0301-0301 amount to 0200-0301 and 0303-0304, so the part 0300-0304 leaves two pieces, which
  // take its place before the part at 0200. The failure text names the ranges sorted by address.
  const struct {
    const char* name;
    Image image;
    std::vector<AddressRange> crop;
    std::vector<AddressRange> exclude;
    std::vector<std::string> after;
  } cases[] = {
      {"crop trims", imageOf({{0x0300, "A90060"}}), ranges({"0301-0302"}), {}, {"0301-0302 0060"}},
      {"crop keeps the union of its ranges, a part's pieces in its place",
       imageOf({{0x0300, "0102030405"}, {0x0200, "AA"}}),
       ranges({"0303+2", "0200-0300", "0301-0301"}),
       {},
       {"0300-0301 0102", "0303-0304 0405", "0200-0200 AA"}},
      {"crop at FFFF", imageOf({{0xFFFE, "0102"}}), ranges({"FFFF-FFFF"}), {}, {"FFFF-FFFF 02"}},
      {"crop that leaves nothing",
       imageOf({{0x0300, "01"}}),
       ranges({"1000-1FFF", "0000-00FF"}),
       {},
       {"fails: Nothing of the image lies in 0000-00FF and 1000-1FFF"}},
      {"exclude splits",
       imageOf({{0x0300, "0102030405"}}),
       {},
       ranges({"0301+2"}),
       {"0300-0300 01", "0303-0304 0405"}},
      {"exclude drops a part",
       imageOf({{0x0300, "01"}, {0x0400, "02"}}),
       {},
       ranges({"0300-03FF"}),
       {"0400-0400 02"}},
      {"exclude that splits the 64th part",
       sixtyFour,
       {},
       ranges({"007F-007F"}),
       {"fails: The image would have 65 parts, at most 64"}},
      {"exclude of everything",
       imageOf({{0x0300, "01"}}),
       {},
       ranges({"0000-FFFF"}),
       {"fails: Nothing of the image lies outside 0000-FFFF"}},
      {"crop, then exclude",
       imageOf({{0x0300, "0102030405"}}),
       ranges({"0301-0304"}),
       ranges({"0302-0302"}),
       {"0301-0301 02", "0303-0304 0405"}},
  };
  for (const auto& c : cases) {
    // Crop and exclude run through APPLYIMAGESTEPS with the other steps left at their defaults.
    // The lines it would say are dropped here, as another test checks them.
    ImageSteps steps;
    steps.crop = c.crop;
    steps.exclude = c.exclude;
    EXPECT_EQ(
        after(c.image, [&](Image& image) { return APPLYIMAGESTEPS(image, steps, [](auto) {}); }),
        c.after)
        << c.name;
  }
}

// The result is sorted by address whatever the order of the parts before: parts at 0004, 0000 and
// 0002 of two bytes each touch end to end and become 0000-0005. Parts with a gap between them stay
// separate, and an empty part is dropped.
TEST(ImageSteps, JoinMakesOnePartOfPartsThatTouchOrOverlapInAddressOrder) {
  const struct {
    const char* name;
    Image image;
    std::vector<std::string> after;
  } cases[] = {
      {"records out of order",
       imageOf({{0x0004, "0405"}, {0x0000, "0001"}, {0x0002, "0203"}}),
       {"0000-0005 000102030405"}},
      {"overlapping, with the bytes the image holds",
       imageOf({{0x0300, "0102"}, {0x0301, "0304"}}),
       {"0300-0302 010304"}},
      {"apart, sorted",
       imageOf({{0xE000, "EA"}, {0x0300, "60"}}),
       {"0300-0300 60", "E000-E000 EA"}},
      {"an empty part vanishes", imageOf({{0x0000, ""}}), {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(after(c.image,
                    [](Image& image) {
                      JOINIMAGE(image);
                      // JOINIMAGE gives no result to pass on, so the lambda returns true to let
                      // the helper show the image.
                      return true;
                    }),
              c.after)
        << c.name;
  }
}

// Without a range the fill spans the lowest to the highest held address, so an empty image stays
// empty. With one, a part that shares an address with the range is merged whole: 01FE-0200 filled
// over 0200-0201 becomes 01FE-0201. A part that merely touches stays separate, as 01FF does beside
// 0200. Held bytes keep their values.
TEST(ImageSteps, FillSetsUnfilledAddressesAndMakesItsRangeOnePart) {
  const struct {
    const char* name;
    Image image;
    const char* fill;
    std::vector<std::string> after;
  } cases[] = {
      {"a ROM with its vectors",
       imageOf({{0xFFFA, "00E000E000E0"}, {0xFFF0, "EA"}}),
       "FF:FFF0-FFFF",
       {"FFF0-FFFF EAFFFFFFFFFFFFFFFFFF00E000E000E0"}},
      {"without a range, from the lowest to the highest",
       imageOf({{0x0305, "05"}, {0x0300, "0001"}}),
       "00",
       {"0300-0305 000100000005"}},
      {"an empty image, without a range", imageOf({}), "FF", {}},
      {"an empty image, with a range", imageOf({}), "EA:1000+4", {"1000-1003 EAEAEAEA"}},
      {"parts outside stay, in their places",
       imageOf({{0x0100, "01"}, {0x0203, "03"}, {0x0300, "30"}}),
       "FF:0200-0204",
       {"0100-0100 01", "0200-0204 FFFFFF03FF", "0300-0300 30"}},
      {"a part the range cuts is taken in whole",
       imageOf({{0x01FE, "010203"}}),
       "FF:0200-0201",
       {"01FE-0201 010203FF"}},
      {"a part that only touches stays apart",
       imageOf({{0x01FF, "01"}}),
       "FF:0200-0200",
       {"01FF-01FF 01", "0200-0200 FF"}},
      {"no part in the range goes in address order",
       imageOf({{0x0100, "01"}, {0x0300, "03"}}),
       "FF:0200+1",
       {"0100-0100 01", "0200-0200 FF", "0300-0300 03"}},
      {"a fill that takes in no part is one more",
       imageOf(sixtyFourParts()),
       "FF:F000-F0FF",
       {"fails: The image would have 65 parts, at most 64"}},
      {"filled bytes are kept, an overlap's as the image holds it",
       imageOf({{0x0300, "0102"}, {0x0301, "03"}}),
       "FF:0300-0303",
       {"0300-0303 0103FFFF"}},
  };
  for (const auto& c : cases) {
    const Fill fill = PARSEFILL(c.fill).value();
    EXPECT_EQ(after(c.image, [&](Image& image) { return FILLIMAGE(image, fill); }), c.after)
        << c.name;
  }
}

// Merges the images in order, as the inputs "a", "b", "c" ...
std::vector<std::string> merged(const std::vector<Image>& images, OverlapRule rule) {
  // The first image is the start of the merge and not an input to MERGEIMAGE, so the list must
  // hold at least one image.
  Image into = images.front();
  // One name for each part, in the order of the parts. MERGEIMAGE gets both lists and must keep
  // them in step, which the names at the end of the result let the cases check.
  std::vector<std::string> names(into.parts.size(), "a");
  for (size_t i = 1; i < images.size(); ++i) {
    EXITREASON.clear();
    // The input's name is a letter worked out from its index, so index 2 is "c". The first refusal
    // ends the merge, and the images after it are not tried.
    if (!MERGEIMAGE(into, names, images[i], std::string(1, static_cast<char>('a' + i)), rule)) {
      return {"fails: " + EXITREASON};
    }
  }
  std::vector<std::string> lines = shown(into);
  for (const std::string& name : names)
    lines.push_back(name);
  return lines;
}

// Parts of different inputs that share addresses become one, so each address is written once;
// an input's own overlapping parts stay apart, as its reader left them.
TEST(ImageSteps, MergeKeepsTheInputsPartsInOrderAndRefusesBytesThatDiffer) {
  Image program = imageOf({{0xE000, "A900"}});
  Image vectors = imageOf({{0xFFFC, "00E0"}});
  vectors.exec = {true, 0xE000, "S9 record"};
  Image alsoVectors = imageOf({{0xFFFC, "00E1"}});
  // Differs from the other vectors in the byte at FFFD and in the execution address, so the First
  // and Last cases show that the rule picks both from the same input.
  alsoVectors.exec = {true, 0xE001, "S9 record"};
  std::vector<Image> sixtyFive;
  // Runs up to and including MAXBUF, so there are 65 images of one part each at separate
  // addresses. The first 64 fit, and the one at index 64 must be refused.
  for (int32_t part = 0; part <= MAXBUF; ++part)
    sixtyFive.push_back(imageOf({{part * 2, "AA"}}));
  // In the bridging case the last input covers 02FF-0310 with 18 bytes of FF, as 36 digits make 18
  // bytes. The First rule keeps 01 02 at 0300 and 10 at 0310, so FF stays at 02FF and in the 14
  // addresses 0302-030F, which is the 28 digits expected. The joined part goes by the name of the
  // earlier input, "a". In the failing case with "c", the range named is the whole overlap,
  // 0300-0301, though 0301 alone differs.
  const struct {
    const char* name;
    std::vector<Image> images;
    OverlapRule rule;
    std::vector<std::string> after;
  } cases[] = {
      {"apart",
       {program, vectors},
       OverlapRule::Fail,
       {"E000-E001 A900", "FFFC-FFFD 00E0", "exec E000", "a", "b"}},
      {"bytes that agree",
       {imageOf({{0x0300, "0102"}}), imageOf({{0x0301, "0203"}})},
       OverlapRule::Fail,
       {"0300-0302 010203", "a"}},
      {"a part that bridges two",
       {imageOf({{0x0300, "0102"}, {0x0400, "04"}, {0x0310, "10"}}), imageOf({{0x0301, "EE"}}),
        imageOf({{0x02FF, std::string(36, 'F')}})},
       OverlapRule::First,
       {"02FF-0310 FF0102" + std::string(28, 'F') + "10", "0400-0400 04", "a", "a"}},
      {"touching parts stay apart",
       {imageOf({{0x0300, "0102"}}), imageOf({{0x0302, "03"}})},
       OverlapRule::Fail,
       {"0300-0301 0102", "0302-0302 03", "a", "b"}},
      {"an input's own overlapping parts stay",
       {imageOf({{0x0200, "AA"}}), imageOf({{0x0300, "0102"}, {0x0301, "02"}})},
       OverlapRule::Fail,
       {"0200-0200 AA", "0300-0301 0102", "0301-0301 02", "a", "b", "b"}},
      {"bytes that differ",
       {imageOf({{0x0300, "0102"}}), imageOf({{0x0400, "01"}}), imageOf({{0x02FF, "AA01BB"}})},
       OverlapRule::Fail,
       {"fails: a and c differ in 0300-0301, first at 0301: 02 in a, BB in c"}},
      {"the part read last holds the earlier byte",
       {imageOf({{0x0300, "0102"}, {0x0301, "03"}}), imageOf({{0x0301, "04"}})},
       OverlapRule::Fail,
       {"fails: a and b differ in 0301-0301, first at 0301: 03 in a, 04 in b"}},
      {"the first input's bytes kept",
       {vectors, alsoVectors},
       OverlapRule::First,
       {"FFFC-FFFD 00E0", "exec E000", "a"}},
      {"the last input's bytes kept",
       {vectors, alsoVectors},
       OverlapRule::Last,
       {"FFFC-FFFD 00E1", "exec E001", "a"}},
      {"the input that opens a 65th part",
       sixtyFive,
       OverlapRule::Fail,
       {"fails: Too many parts to merge: " + std::string(1, static_cast<char>('a' + MAXBUF)) +
        " would open part 65"}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(merged(c.images, c.rule), c.after) << c.name;
}

TEST(ImageSteps, RunInTheirOneOrderAndSayEachStepApplied) {
  // The fields are set in the reverse of the order in which they must run, so the result can come
  // only from the fixed order: offset, crop, exclude, join, fill.
  ImageSteps steps;
  steps.fill = {PARSEFILL("FF").value()};
  steps.join = true;
  steps.exclude = ranges({"E005-E005"});
  steps.crop = ranges({"E000-E00F", "F000-FFFF"});
  steps.offset = PARSEOFFSET("=E000");
  // Traced: the lowest address 1000 goes to E000, giving E000-E007, E006-E009 and F000. Taking out
  // E005 cuts the first into E000-E004 and E006-E007, which makes 4 parts. Joining merges the two
  // that start at E006, leaving 3, and the fill then runs from E000 to F000.
  Image image = imageOf({{0x1000, "0102030405060708"}, {0x1006, "0708090A"}, {0x2000, "AA"}});
  std::vector<std::string> said;
  ASSERT_TRUE(
      APPLYIMAGESTEPS(image, steps, [&said](const std::string& line) { said.push_back(line); }));
  EXPECT_EQ(said, (std::vector<std::string>{
                      "Image moved by +D000 to start at E000",
                      "Image cropped to E000-E00F and F000-FFFF",
                      "Image without E005-E005",
                      "Image joined from 4 parts into 3",
                      "Image filled with FF from E000 to F000",
                  }));
  // Two overlapping parts that a join would merge into one, so a step that ran without being asked
  // for would show in the parts.
  const Image before = imageOf({{0x0300, "A90060"}, {0x0300, "EA"}});
  Image unchanged = before;
  said.clear();
  ASSERT_TRUE(APPLYIMAGESTEPS(unchanged, ImageSteps{},
                              [&said](const std::string& line) { said.push_back(line); }));
  // With no step set there is no line to say, and both the bytes at every address and the list of
  // parts must stay as they were.
  EXPECT_TRUE(said.empty());
  EXPECT_EQ(unchanged.bytes, before.bytes);
  EXPECT_EQ(shown(unchanged), shown(before));
}

TEST(ImageSteps, TakeAndPutCarryTheSharedImage) {
  // The engine's parts and execution address are shared between tests, so they are emptied before
  // this test loads its own.
  test::resetEngine();
  test::addPart(0x0300, "\xA9\x01\x60");
  // Loaded over the first byte of the part before it, so 0300 holds EA and both parts show it,
  // both when taken and after being put back.
  test::addPart(0x0300, "\xEA");
  EXECADDRESS = {true, 0x0300, "S9 record"};
  Image image = TAKEIMAGE();
  EXPECT_EQ(shown(image),
            (std::vector<std::string>{"0300-0302 EA0160", "0300-0300 EA", "exec 0300"}));
  ASSERT_TRUE(OFFSETIMAGE(image, PARSEOFFSET("+1").value()));
  PUTIMAGE(image);
  EXPECT_EQ(test::partsLoaded(),
            (test::Parts{{0x0301, 0x0303, "\xEA\x01\x60"}, {0x0301, 0x0301, "\xEA"}}));
  // The execution address is put back with the parts: moved by 1 it is 0301, not the 0300 set
  // above.
  EXPECT_EQ(EXECADDRESS.address, 0x0301);
}

// A known chip name is tried as a name and not as a number: "2716" is 800 bytes in hex, not 2716.
// Other texts are sizes in hex and must be a power of two: 0100 and 10000 are taken, 80 and 20000
// are outside the limits, and 0C00 is no power of two. A speed after "-" must be there and be
// digits, so "2764A-" and "27C256-1X" are refused.
TEST(Chips, TakeTheirSizeByNameOrInHex) {
  const struct {
    const char* text;
    std::optional<int32_t> size;
  } cases[] = {
      {"2708", 0x400},
      {"2716", 0x800},
      {"2732", 0x1000},
      {"2764", 0x2000},
      {"27128", 0x4000},
      {"27256", 0x8000},
      {"27512", 0x10000},
      {"0100", 0x100},
      {"800", 0x800},
      {"$4000", 0x4000},
      {"10000", 0x10000},
      {"80", std::nullopt},
      {"20000", std::nullopt},
      {"0C00", std::nullopt},
      {"2717", std::nullopt},
      {"", std::nullopt},
      // The parts people buy, as they are printed: CMOS, revision letters and speeds.
      {"27C16", 0x800},
      {"27c64", 0x2000},
      {"27C256", 0x8000},
      {"27C512", 0x10000},
      {"2764A", 0x2000},
      {"27C256-15", 0x8000},
      {"27128B-200", 0x4000},
      {"2532", 0x1000},
      {"28C16", 0x800},
      {"28C64", 0x2000},
      {"28C256", 0x8000},
      {"2764A-", std::nullopt},
      {"27C256-1X", std::nullopt},
      {"27C257", std::nullopt},
      {"2764AB", 0x2000},
      // Sizes in KiB.
      {"1K", 0x400},
      {"2K", 0x800},
      {"8k", 0x2000},
      {"64K", 0x10000},
      {"3K", std::nullopt},
      {"128K", std::nullopt},
      {"0K", std::nullopt},
      {"K", std::nullopt},
  };
  for (const auto& c : cases)
    EXPECT_EQ(PARSECHIPSIZE(c.text), c.size) << c.text;
}

// The chips of an image as lines: the window, then the chip's part and bytes.
std::vector<std::string> chips(const Image& image, int32_t size, uint8_t fill, int32_t mirror) {
  std::vector<std::string> lines;
  for (const AddressRange& window : CHIPWINDOWS(image, size)) {
    PUTCHIP(image, window, fill, mirror);
    // The window shows where the chip lies in the image, and the part after it shows the chip's
    // own addresses, which start at 0000. front() needs PUTCHIP to have left at least one part.
    lines.push_back(RANGETEXT(window) + " " + shown(TAKEIMAGE()).front());
  }
  return lines;
}

// Windows start at multiples of the chip size, so a byte at 0102 with size 100 falls in 0100-01FF
// and lands at 0002 of the chip: two fill bytes, the two data bytes, then FC fill bytes make 100.
// A mirror of 0 asks for a single copy; 400 repeats the 100 bytes four times.
TEST(Chips, AreTheAlignedWindowsThatHoldAByteFilledToTheirEnd) {
  Image withExec = imageOf({{0x0102, "AA"}});
  withExec.exec = {true, 0x0102, "S9 record"};
  const struct {
    const char* name;
    Image image;
    int32_t size;
    int32_t mirror;
    std::vector<std::string> chips;
  } cases[] = {
      {"one window, from its middle",
       imageOf({{0x0102, "0102"}}),
       0x100,
       0,
       {"0100-01FF 0000-00FF FFFF0102" + std::string(0xFC * 2, 'F')}},
      {"windows without data make no chip",
       imageOf({{0x00FF, "01"}, {0x0400, "04"}}),
       0x100,
       0,
       {"0000-00FF 0000-00FF " + std::string(0xFF * 2, 'F') + "01",
        "0400-04FF 0000-00FF 04" + std::string(0xFF * 2, 'F')}},
      {"a part across two windows",
       imageOf({{0x01FF, "0102"}}),
       0x100,
       0,
       {"0100-01FF 0000-00FF " + std::string(0xFF * 2, 'F') + "01",
        "0200-02FF 0000-00FF 02" + std::string(0xFF * 2, 'F')}},
      {"mirrored into a socket four times its size",
       imageOf({{0x0100, "0102"}}),
       0x100,
       0x400,
       {"0100-01FF 0000-03FF " +
        [] {
          const std::string chip = "0102" + std::string(0xFE * 2, 'F');
          return chip + chip + chip + chip;
        }()}},
      {"no execution address goes with a chip",
       withExec,
       0x100,
       0,
       {"0100-01FF 0000-00FF FFFFAA" + std::string(0xFD * 2, 'F')}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(chips(c.image, c.size, 0xFF, c.mirror), c.chips) << c.name;
    // Read after the chips were put: an image with an execution address must not leave one in the
    // shared state.
    EXPECT_FALSE(EXECADDRESS.present) << c.name;
  }
}

// A difference as lines: "only A 0300-0301", "only B ...", "bytes 0400-0402 2 0401 02 09", "exec".
std::vector<std::string> differences(const Image& a, const Image& b) {
  // The result has a direction: swapping the images would swap the "only A" and "only B" lines and
  // the two bytes of each difference.
  const ImageDifference difference = DIFFIMAGES(a, b);
  std::vector<std::string> lines;
  for (const AddressRange& range : difference.onlyA)
    lines.push_back("only A " + RANGETEXT(range));
  for (const AddressRange& range : difference.onlyB)
    lines.push_back("only B " + RANGETEXT(range));
  for (const ByteDifference& bytes : difference.bytes) {
    lines.push_back("bytes " + RANGETEXT(bytes.range) + " " + std::to_string(bytes.count) + " " +
                    INTTOHEX(bytes.first, 4) + " " + INTTOHEX(bytes.a, 2) + " " +
                    INTTOHEX(bytes.b, 2));
  }
  if (difference.execDiffers) lines.push_back("exec");
  // Checked on every comparison, so same() must agree with the lists: it is true exactly when no
  // range, byte difference or execution address was reported.
  EXPECT_EQ(difference.same(), lines.empty());
  return lines;
}

// Addresses are compared, not the division into parts. The range of a byte difference is the whole
// stretch that both hold, with a count and the first differing address: 010203 against 01FF03 at
// 0400 gives 0400-0402, count 1, first at 0401. Execution addresses count only when both images
// have one and the addresses differ; the source text is ignored.
TEST(ImageDifferences, NameWhatOnlyOneHoldsAndWhereBothHoldOtherBytes) {
  Image withExec = imageOf({{0x0300, "A90060"}});
  withExec.exec = {true, 0x0300, "S9 record"};
  Image otherExec = withExec;
  otherExec.exec.address = 0x0301;
  const struct {
    const char* name;
    Image a;
    Image b;
    std::vector<std::string> lines;
  } cases[] = {
      {"the same bytes in other parts",
       imageOf({{0x0300, "A900"}, {0x0302, "60"}}),
       imageOf({{0x0301, "0060"}, {0x0300, "A9"}}),
       {}},
      {"only A",
       imageOf({{0x0300, "A90060"}}),
       imageOf({{0x0301, "00"}}),
       {"only A 0300-0300", "only A 0302-0302"}},
      {"only B",
       imageOf({{0x0300, "A9"}}),
       imageOf({{0x0300, "A9"}, {0xFFFF, "EA"}}),
       {"only B FFFF-FFFF"}},
      {"bytes that differ",
       imageOf({{0x0400, "010203"}, {0x0500, "05"}}),
       imageOf({{0x0400, "01FF03"}, {0x0500, "06"}}),
       {"bytes 0400-0402 1 0401 02 FF", "bytes 0500-0500 1 0500 05 06"}},
      {"an execution address in one alone", withExec, imageOf({{0x0300, "A90060"}}), {}},
      {"another execution address", withExec, otherExec, {"exec"}},
      {"the same execution address, named otherwise",
       withExec,
       [&withExec] {
         // A copy, so that changing the source text leaves the other image of the comparison as it
         // was.
         Image named = withExec;
         named.exec.source = "--exec";
         return named;
       }(),
       {}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(differences(c.a, c.b), c.lines) << c.name;
}

// Random images of random parts, overlapping ones among them, shaped by random steps.
Image randomImage(std::mt19937& rng) {
  Image image;
  // Addresses outside the parts get random bytes too, so only the list of parts tells whether an
  // address is held, never its value.
  for (uint8_t& byte : image.bytes)
    byte = static_cast<uint8_t>(rng());
  const int32_t count = static_cast<int32_t>(rng() % 8);
  for (int32_t i = 0; i < count; ++i) {
    const int32_t start = static_cast<int32_t>(rng() % 0x10000);
    const int32_t length = static_cast<int32_t>(rng() % 0x300);
    // The length is added to an inclusive end, so a part holds 1 to 300 hex bytes and is never
    // empty; one that would run past FFFF is cut there.
    image.parts.push_back({start, std::min(start + length, 0xFFFF)});
  }
  return image;
}

AddressRange randomRange(std::mt19937& rng) {
  const int32_t start = static_cast<int32_t>(rng() % 0x10000);
  // The modulus is the number of addresses from the start on, so the end stays at or below FFFF.
  // For a start of FFFF it is 1, which gives FFFF-FFFF and never a division by zero.
  return {start, start + static_cast<int32_t>(rng() % static_cast<uint32_t>(0x10000 - start))};
}

ImageSteps randomSteps(std::mt19937& rng) {
  ImageSteps steps;
  if (rng() % 3 == 0) {
    steps.offset = Offset{rng() % 2 ? Offset::Kind::By : Offset::Kind::To,
                          static_cast<int32_t>(rng() % 0x10000) - (rng() % 2 ? 0x8000 : 0)};
    // An address to start at must lie in 0000-FFFF, while the amount drawn can be as low as -8000.
    // The mask brings it back into range: -8000 becomes 8000. A By amount keeps its sign.
    if (steps.offset->kind == Offset::Kind::To) steps.offset->amount &= 0xFFFF;
  }
  for (uint32_t n = rng() % 3; n > 0; --n)
    steps.crop.push_back(randomRange(rng));
  for (uint32_t n = rng() % 3; n > 0; --n)
    steps.exclude.push_back(randomRange(rng));
  steps.join = rng() % 2 == 0;
  if (rng() % 2) {
    steps.fill = {Fill{static_cast<uint8_t>(rng()), std::nullopt}};
    if (rng() % 2) steps.fill.front().range = randomRange(rng);
  }
  return steps;
}

bool sortedAndApart(const std::vector<AddressRange>& parts) {
  for (size_t i = 1; i < parts.size(); ++i) {
    // Ends are inclusive, so a start equal to the end before it is an overlap. Parts that touch,
    // such as 0300-0301 and 0302-0302, pass.
    if (parts[i].start <= parts[i - 1].end) return false;
  }
  return true;
}

// The seed is fixed, so a round that fails can be run again with the same image and steps.
TEST(ImageSteps, AnyStepsKeepTheImageWhole) {
  std::mt19937 rng(20261231);
  for (int round = 0; round < 300; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    const Image before = randomImage(rng);
    ImageSteps steps = randomSteps(rng);
    const std::optional<Fill> fill =
        steps.fill.empty() ? std::nullopt : std::optional<Fill>(steps.fill.front());
    // The fill is taken out and applied by itself further down, so that the image just before it
    // is at hand to compare with.
    steps.fill.clear();
    Image image = before;
    EXITREASON.clear();
    // A refusal is a valid outcome for random steps, for instance a move past FFFF or a crop that
    // leaves nothing, but it must give a reason.
    if (!APPLYIMAGESTEPS(image, steps, [](auto) {})) {
      EXPECT_FALSE(EXITREASON.empty());
      continue;
    }
    // Looked at after the fill was removed, so this also covers rounds that had a fill and nothing
    // else.
    if (steps.empty()) {
      EXPECT_EQ(image.bytes, before.bytes);
      EXPECT_EQ(shown(image), shown(before));
    }
    const Image unfilled = image;
    if (fill && !FILLIMAGE(image, *fill)) {
      // A fill that is refused must leave the list of parts untouched.
      EXPECT_EQ(image.parts, unfilled.parts);
      continue;
    }
    EXPECT_LE(image.parts.size(), static_cast<size_t>(MAXBUF));
    for (const AddressRange& part : image.parts) {
      EXPECT_GE(part.start, 0);
      EXPECT_LE(part.end, 0xFFFF);
      EXPECT_LE(part.start, part.end);
    }
    // Holds after the fill as well, since a fill must not undo the order that the join made.
    if (steps.join) {
      EXPECT_TRUE(sortedAndApart(image.parts));
    }
    // A fill sets only what nothing filled.
    for (const AddressRange& part : FILLEDRANGES(unfilled)) {
      for (int32_t a = part.start; a <= part.end; ++a)
        ASSERT_EQ(image.bytes[static_cast<size_t>(a)], unfilled.bytes[static_cast<size_t>(a)]);
    }
  }
}

TEST(ImageSteps, FillKeepsPartsSortedAndApartWhereTheyWere) {
  std::mt19937 rng(1231);
  for (int round = 0; round < 200; ++round) {
    Image image = randomImage(rng);
    // Random parts may overlap and come in any order, so they are joined first; only then is
    // sorted and apart a rule that the fill can be held to.
    JOINIMAGE(image);
    const Fill fill{0xFF, rng() % 2 ? std::optional<AddressRange>(randomRange(rng)) : std::nullopt};
    if (FILLIMAGE(image, fill)) {
      EXPECT_TRUE(sortedAndApart(image.parts)) << "round " << round;
    }
  }
}

}  // namespace
}  // namespace zanthery
