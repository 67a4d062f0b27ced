// The ROM builder's steps on images made here: the BASIC stub, patches, unfill, byte swap,
// checksums written into the image and byte lanes; and every failure of theirs in one table.
#include "romsteps.h"
#include "enginetest.h"

namespace zanthery {
namespace {

using namespace std::string_literals;

// An image of `parts`, each filled from its start with the bytes given.
Image imageOf(const std::vector<std::pair<int32_t, std::string>>& parts) {
  Image image;
  for (const auto& [start, bytes] : parts) {
    // The copy is not checked against the size of the image, so the caller must choose a start and
    // bytes that end at FFFF or below.
    std::copy(bytes.begin(), bytes.end(), image.bytes.begin() + start);
    // Ends of parts are inclusive, hence the 1 taken off: three bytes at 0810 make 0810-0812.
    // Parts are added in the order given, and the tests list them by rising address.
    image.parts.push_back({start, start + static_cast<int32_t>(bytes.size()) - 1});
  }
  return image;
}

// Both ends are inclusive, like those of a part, so bytesAt(image, 0, 1) gives two bytes.
std::string bytesAt(const Image& image, int32_t start, int32_t end) {
  return {image.bytes.begin() + start, image.bytes.begin() + end + 1};
}

TEST(BasicStub, IsALineOfSysWithItsLinkAndTheProgramsEnd) {
  for (const BasicMachine& machine : BASICMACHINES) {
    SCOPED_TRACE(machine.name);
    // The entries give numbers of different lengths: 0300 is 768 with three digits and C000 is
    // 49152 with five. A start plus 12 is the address right behind a stub with a four-digit
    // number, as 0801 + 12 = 080D, which is 2061.
    for (const int32_t entry : {0x0300, machine.start + 12, 0xC000}) {
      const std::vector<uint8_t> stub = BASICSTUBBYTES(machine.start, entry);
      const std::string digits = std::to_string(entry);
      // Two bytes of link, two of line number, one for SYS and three zeros make 8 beside the
      // digits. It is an ASSERT because the lines below index into the stub.
      ASSERT_EQ(stub.size(), 8 + digits.size());
      // The link names the address of the null link that ends the program.
      EXPECT_EQ(stub[0] + 256 * stub[1], machine.start + static_cast<int32_t>(stub.size()) - 2);
      EXPECT_EQ(stub[2] + 256 * stub[3], 10);
      EXPECT_EQ(stub[4], 0x9E);
      EXPECT_EQ(std::string(stub.begin() + 5, stub.end() - 3), digits);
      // The first zero ends the line and the other two are the null link. For c64 with four digits
      // the stub has 12 bytes, so the line's link is 0801 + 12 - 2 = 080B.
      EXPECT_EQ(std::vector<uint8_t>(stub.end() - 3, stub.end()), (std::vector<uint8_t>{0, 0, 0}));
    }
  }
  const std::vector<uint8_t> c64 = BASICSTUBBYTES(0x0801, 2061);
  // The literal is split after \x9E because a hex escape takes in all hex digits that follow, and
  // 2061 would become part of it. The s suffix keeps the zeros at the end.
  EXPECT_EQ(std::string(c64.begin(), c64.end()),
            "\x0B\x08\x0A\x00\x9E"
            "2061\x00\x00\x00"s);
}

TEST(BasicStub, ComesBeforeTheCodeWithZerosBetween) {
  const BasicStub c64{FINDBASICMACHINE("c64"), std::nullopt};
  Image image = imageOf({{0x0810, "\xA9\x00\x60"s}, {0x2000, "\x01"}});
  // Without an address of its own the stub calls the start of the code, here 0810, which is 2064.
  EXPECT_EQ(STUBENTRY(image, c64), 0x0810);
  ASSERT_TRUE(BASICSTUBIMAGE(image, c64)) << EXITREASON;
  // The stub takes 0801-080C and the zeros 080D-080F, and with the code they form one part. The
  // part at 2000 is untouched.
  EXPECT_EQ(image.parts, (std::vector<AddressRange>{{0x0801, 0x0812}, {0x2000, 0x2000}}));
  EXPECT_EQ(bytesAt(image, 0x0801, 0x0812),
            "\x0B\x08\x0A\x00\x9E"
            "2064\x00\x00\x00\x00\x00\x00\xA9\x00\x60"s);
  EXPECT_EQ(BASICSTUBTEXT(c64, 0x0810),
            "Image given a BASIC stub for c64 at 0801-080C: 10 SYS 2064");

  // The address SYS calls may lie anywhere; the code's start still follows the stub.
  const BasicStub called{FINDBASICMACHINE("vic20"), 0x1234};
  Image vic = imageOf({{0x1011, "\x60"}});
  ASSERT_TRUE(BASICSTUBIMAGE(vic, called));
  // The stub ends at 100C and the code starts at 1011, so four zeros lie between. With the three
  // that end the stub they make the seven in the literal.
  EXPECT_EQ(bytesAt(vic, 0x1001, 0x1011),
            "\x0B\x10\x0A\x00\x9E"
            "4660\x00\x00\x00\x00\x00\x00\x00\x60"s);
}

TEST(Patches, AreReadFromHexPairsOrText) {
  // Rows without bytes are texts that must be refused. FFFF=EA,EA would run past FFFF, A9,0,60 has
  // a byte of one digit, and the quoted rows are empty or not closed. In the quoted text that is
  // taken, the comma and the blank are bytes and not separators.
  const struct {
    const char* text;
    std::optional<std::string> bytes;
  } cases[] = {
      {"E000=A9,00,60", "\xA9\x00\x60"s},
      {"e000=a9 00\t60", "\xA9\x00\x60"s},
      {"$E000=A90060", "\xA9\x00\x60"s},
      {"0400=\"HI, 1\"", "HI, 1"s},
      {"FFFF=EA", "\xEA"s},
      {"FFFF=EA,EA", std::nullopt},
      {"E000=A9,0,60", std::nullopt},
      {"E000=", std::nullopt},
      {"E000=\"\"", std::nullopt},
      {"E000=\"open", std::nullopt},
      {"10000=EA", std::nullopt},
      {"E000", std::nullopt},
      {"=EA", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const std::optional<Patch> patch = PARSEPATCH(c.text);
    // Once both sides agree here, a patch that was read has bytes in its row, so the dereference
    // below is valid.
    ASSERT_EQ(patch.has_value(), c.bytes.has_value());
    if (patch) {
      EXPECT_EQ(std::string(patch->bytes.begin(), patch->bytes.end()), *c.bytes);
    }
  }
}

TEST(Patches, ReplaceBytesOrOpenPartsOfTheirOwn) {
  Image image = imageOf({{0x1000, "\x01\x02\x03\x04"}, {0x2000, "\x05"}});
  const Patch over = *PARSEPATCH("1001=AA,BB");
  const Patch across = *PARSEPATCH("1003=CC,DD");
  const Patch outside = *PARSEPATCH("1800=EE");
  // The texts are asked for before any patch is made, because they count the bytes the image holds
  // at that moment. Patch 1003-1004 covers one byte of the part 1000-1003 and one address behind
  // it.
  EXPECT_EQ(PATCHTEXT(image, over), "Image patched at 1001-1002 over 2 bytes it held");
  EXPECT_EQ(PATCHTEXT(image, across),
            "Image patched at 1003-1004 over 1 byte it held and in a part of its own");
  EXPECT_EQ(PATCHTEXT(image, outside), "Image patched at 1800 in a part of its own");
  for (const Patch& patch : {over, across, outside})
    ASSERT_TRUE(PATCHIMAGE(image, patch));
  // The address 1004 touches the part before it and still stays a part of its own, and 1800 is put
  // in its place by address rather than at the end.
  EXPECT_EQ(image.parts,
            (std::vector<AddressRange>{
                {0x1000, 0x1003}, {0x1004, 0x1004}, {0x1800, 0x1800}, {0x2000, 0x2000}}));
  EXPECT_EQ(bytesAt(image, 0x1000, 0x1004), "\x01\xAA\xBB\xCC\xDD"s);
}

TEST(Unfill, TakesOutRunsOfTheByteSplittingParts) {
  const std::string bytes = "\x01" + std::string(16, '\xFF') + "\x02" + std::string(15, '\xFF') +
                            "\x03" + std::string(20, '\xFF');
  Image image = imageOf({{0x0100, bytes}});
  const Unfill unfill = *PARSEUNFILL("FF");
  // The bytes are 01 at 0100, 16 of FF at 0101-0110, 02 at 0111, 15 of FF at 0112-0120, 03 at 0121
  // and 20 of FF at 0122-0135. With the default minimum of 16 the run of 15 stays, one short.
  EXPECT_EQ(UNFILLRUNS(image, unfill),
            (std::vector<AddressRange>{{0x0101, 0x0110}, {0x0122, 0x0135}}));
  ASSERT_TRUE(UNFILLIMAGE(image, unfill));
  // The first run splits the part in two and the last one shortens its end. The 15 bytes of FF
  // remain inside 0111-0121.
  EXPECT_EQ(image.parts, (std::vector<AddressRange>{{0x0100, 0x0100}, {0x0111, 0x0121}}));
  EXPECT_EQ(UNFILLTEXT(unfill, {{0x0101, 0x0110}, {0x0122, 0x0135}}),
            "Image unfilled where 16 or more addresses hold FF: 2 runs, 36 bytes");
  // A run that crosses from one part into the next that touches it counts whole.
  Image touching = imageOf({{0x0000, std::string(8, '\0')}, {0x0008, std::string(8, '\0')}});
  EXPECT_EQ(UNFILLRUNS(touching, *PARSEUNFILL("00:16")), (std::vector<AddressRange>{{0, 15}}));
  EXPECT_EQ(PARSEUNFILL("00:1")->minimum, 1);
  // A minimum of 0, an empty one, a byte of three digits, text behind the number and a minimum
  // above the 65536 addresses there are.
  for (const char* bad : {"FF:0", "FF:", "100", "FF:1x", "FF:65537"})
    EXPECT_FALSE(PARSEUNFILL(bad)) << bad;
}

TEST(Swap, ReversesEachGroupOfAddresses) {
  Image image = imageOf({{0x0010, "\x01\x02\x03\x04\x05\x06\x07\x08"}});
  ASSERT_TRUE(SWAPIMAGE(image, 2));
  EXPECT_EQ(bytesAt(image, 0x0010, 0x0017), "\x02\x01\x04\x03\x06\x05\x08\x07"s);
  // This works on the result of the swap by 2: the group 02 01 04 03 reversed is 03 04 01 02. The
  // part starts at a multiple of 4 and has 8 bytes, so both group sizes fit it.
  ASSERT_TRUE(SWAPIMAGE(image, 4));
  EXPECT_EQ(bytesAt(image, 0x0010, 0x0017), "\x03\x04\x01\x02\x07\x08\x05\x06"s);
}

TEST(ChecksumStep, WritesEachKindAtItsAddress) {
  // The digits 1 to 9 are the customary check input for CRCs, so the CRC rows hold published check
  // values. The plain sum is 31 + 32 up to 39 = 01DD, from which DD, its complement 22 and its
  // negative 23 follow.
  const std::string rom = "123456789";
  const struct {
    const char* spec;
    std::string written;
  } cases[] = {
      {"sum8:E000-E008@E009", "\xDD"s},
      {"sum8-not:E000-E008@E009", "\x22"s},
      {"xor8:E000-E008@E009", "\x31"s},
      {"sum16:E000-E008@E009", "\xDD\x01"s},
      {"sum16:E000-E008@E009,be", "\x01\xDD"s},
      {"crc16-ccitt:E000-E008@E009,be", "\x29\xB1"s},
      {"crc16-xmodem:E000-E008@E009", "\xC3\x31"s},
      {"crc32:E000-E008@E009", "\x26\x39\xF4\xCB"s},
      // The range by default: every filled address but those written.
      {"crc32@E009", "\x26\x39\xF4\xCB"s},
      {"sum8-neg:E000-E009@E009", "\x23"s},
      {"sum8-neg@E009", "\x23"s},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.spec);
    // A fresh image for every row, since the step writes its result into the image it is given.
    Image image = imageOf({{0xE000, rom}});
    const std::optional<Checksum> checksum = PARSECHECKSUM(c.spec);
    ASSERT_TRUE(checksum);
    // The specs are written in the form the step prints, so they must come back unchanged. One
    // without a range stays without it.
    EXPECT_EQ(CHECKSUMSPEC(*checksum), c.spec);
    uint32_t value = 0;
    ASSERT_TRUE(CHECKSUMIMAGE(image, *checksum, value)) << EXITREASON;
    EXPECT_EQ(bytesAt(image, 0xE009, 0xE008 + static_cast<int32_t>(c.written.size())), c.written);
  }
  Image image = imageOf({{0xE000, rom}});
  uint32_t value = 0;
  ASSERT_TRUE(CHECKSUMIMAGE(image, *PARSECHECKSUM("crc32:E000-E008@FFFC"), value));
  EXPECT_EQ(CHECKSUMTEXT(*PARSECHECKSUM("crc32:E000-E008@FFFC"), value),
            "Image checksum crc32 of E000-E008 written at FFFC-FFFF, low byte first: CBF43926");
  // The four bytes at FFFC touch no part and open one of their own.
  EXPECT_EQ(image.parts, (std::vector<AddressRange>{{0xE000, 0xE008}, {0xFFFC, 0xFFFF}}));
}

// The Commodore editor ROM's rule: the sum with carries, over the ROM and the byte solved for,
// comes out as the high byte of the ROM's start address.
TEST(ChecksumStep, SolvesTheCommodoreSumForTheRomsStart) {
  std::string rom(0x800, '\0');
  // Seven times i repeats with every 256 bytes; adding i / 256 makes the pages of the ROM differ.
  for (size_t i = 0; i < rom.size(); ++i)
    rom[i] = static_cast<char>(i * 7 + i / 256);
  // The solved byte lies second, last and first in the ROM and replaces the byte there. Two specs
  // leave the range out and so sum the whole image, E000-E7FF.
  for (const char* spec :
       {"sum8-carry=E0:E000-E7FF@E001", "sum8-carry-old=E0@E7FF", "sum8-carry=E0@E000"}) {
    SCOPED_TRACE(spec);
    Image image = imageOf({{0xE000, rom}});
    const Checksum checksum = *PARSECHECKSUM(spec);
    uint32_t value = 0;
    ASSERT_TRUE(CHECKSUMIMAGE(image, checksum, value)) << EXITREASON;
    ChecksumSum sum(checksum.kind);
    // The sum is taken anew over the ROM after the write, with the solved byte in it, and has to
    // give the E0 that was asked for.
    sum.add({image.bytes.data() + 0xE000, 0x800});
    EXPECT_EQ(sum.value(), 0xE0u);
    EXPECT_EQ(image.bytes[static_cast<size_t>(checksum.address)], value);
  }
}

TEST(ChecksumStep, IsReadFromItsOptionsText) {
  // Among these, crc32@FFFD fails because its four bytes would end at 10000, sum8=E0 because a
  // plain sum has no byte to solve for, and 100 because the wanted value must fit one byte.
  for (const char* bad : {"sum8", "sum9@E000", "sum8@10000", "crc32@FFFD", "sum8=E0@E000",
                          "sum8-carry=100@E000", "sum8:E000@E000", "sum8@E000,me", "@E000"}) {
    EXPECT_FALSE(PARSECHECKSUM(bad)) << bad;
  }
  const Checksum checksum = *PARSECHECKSUM("sum8-carry-old=a0:e000+800@e7ff,le");
  // The printed form is in capitals, turns the length 800 into the end E7FF and drops le, which is
  // the order used when none is given.
  EXPECT_EQ(CHECKSUMSPEC(checksum), "sum8-carry-old=A0:E000-E7FF@E7FF");
}

TEST(Lanes, SplitByAddressAndJoinAgain) {
  Image image = imageOf({{0x0001, "\x01\x02\x03\x04\x05"}, {0x0100, "\x06\x07\x08\x09"}});
  // Set so that the check below can show that a lane does not take over the start address.
  image.exec = {true, 0x0001, "S9 record"};
  const Image even = LANEIMAGE(image, 2, 0);
  const Image odd = LANEIMAGE(image, 2, 1);
  // An address goes to lane address % 2 at address / 2. Of 0001-0005 the even lane gets 0002 and
  // 0004, at 0001 and 0002; the odd lane gets 0001, 0003 and 0005, at 0000 to 0002.
  EXPECT_EQ(even.parts, (std::vector<AddressRange>{{0x0001, 0x0002}, {0x0080, 0x0081}}));
  EXPECT_EQ(bytesAt(even, 0x0001, 0x0002) + bytesAt(even, 0x0080, 0x0081), "\x02\x04\x06\x08"s);
  EXPECT_EQ(odd.parts, (std::vector<AddressRange>{{0x0000, 0x0002}, {0x0080, 0x0081}}));
  EXPECT_EQ(bytesAt(odd, 0x0000, 0x0002) + bytesAt(odd, 0x0080, 0x0081), "\x01\x03\x05\x07\x09"s);
  EXPECT_FALSE(even.exec.present);
  const Image whole = imageOf({{0x0000, "\x01\x02\x03\x04\x05\x06\x07\x08"}});
  std::vector<Image> quarters;
  for (int32_t lane = 0; lane < 4; ++lane)
    quarters.push_back(LANEIMAGE(whole, 4, lane));
  // Lane 3 of 4 holds what lay at 0003 and 0007.
  EXPECT_EQ(bytesAt(quarters[3], 0, 1), "\x04\x08"s);
  Image joined;
  ASSERT_TRUE(JOINLANES(quarters, {"a", "b", "c", "d"}, joined)) << EXITREASON;
  EXPECT_EQ(joined.parts, whole.parts);
  EXPECT_EQ(bytesAt(joined, 0, 7), bytesAt(whole, 0, 7));
  EXPECT_EQ(LANENAME("rom.bin", 0), "rom_0.bin");
  EXPECT_EQ(LANENAME("rom", 3), "rom_3");
  EXPECT_EQ(LANENAME("a.b.ihex", 1), "a.b_1.ihex");
}

// What each step says where it cannot do what it is asked, the option, range and address named.
TEST(RomSteps, FailWithTextsThatNameTheOptionRangeAndAddress) {
  const Image rom = imageOf({{0xE000, std::string(0x100, '\x11')}, {0xE200, "\x22\x22"}});
  // Works on a copy of the ROM so that the rows stay independent of each other. The ROM has a gap
  // from E100 to E1FF, and the row whose range crosses it fails at E100.
  const auto checksum = [&rom](const char* spec) {
    Image image = rom;
    uint32_t value = 0;
    return CHECKSUMIMAGE(image, *PARSECHECKSUM(spec), value);
  };
  const struct {
    const char* name;
    std::function<bool()> step;
    const char* text;
  } cases[] = {
      {"StubOverCode",
       [] {
         Image image = imageOf({{0x0805, "\x60"}});
         return BASICSTUBIMAGE(image, {FINDBASICMACHINE("c64"), std::nullopt});
       },
       "--basic-stub c64: the code starts at 0805, before the stub at 0801-080C ends"},
      {"StubWithoutCode",
       [] {
         Image image;
         return BASICSTUBIMAGE(image, {FINDBASICMACHINE("pet"), std::nullopt});
       },
       "--basic-stub pet: the image holds no code to call"},
      {"PatchesOverlap",
       [] {
         return PATCHESAPART({*PARSEPATCH("E000=A9,00,60"), *PARSEPATCH("E002=EA,EA")});
       },
       "--patch at E000-E002 and --patch at E002-E003 overlap at E002"},
      {"PatchTooManyParts",
       [] {
         Image image;
         // Every second address is used, so no two parts touch and all 64 count. The patch at 1000
         // would be the 65th.
         for (int32_t part = 0; part < 64; ++part)
           image.parts.push_back({part * 2, part * 2});
         return PATCHIMAGE(image, *PARSEPATCH("1000=EA"));
       },
       "The image would have 65 parts, at most 64"},
      {"UnfillLeavesNothing",
       [] {
         Image image = imageOf({{0x0000, std::string(32, '\xFF')}});
         return UNFILLIMAGE(image, {0xFF, 16});
       },
       "--unfill FF:16: every byte of the image lies in a run, nothing is left"},
      {"SwapOddStart",
       [] {
         // Part 1 is a whole group, but part 2 starts at the odd address 0011. Parts are counted
         // from 1 in the text.
         Image image = imageOf({{0x0000, "\x01\x02"}, {0x0011, "\x01\x02"}});
         return SWAPIMAGE(image, 2);
       },
       "--swap 2: Part 2 (0011-0012) starts or ends inside a group of 2 bytes; --fill first"},
      {"SwapOddLength",
       [] {
         Image image = imageOf({{0x0000, "\x01\x02\x03\x04\x05\x06"}});
         return SWAPIMAGE(image, 4);
       },
       "--swap 4: Part 1 (0000-0005) starts or ends inside a group of 4 bytes; --fill first"},
      {"ChecksumRangeWithGap", [&] { return checksum("crc32:E000-E201@FFFC"); },
       "--checksum crc32:E000-E201@FFFC: E000-E201 holds no byte at E100; --fill fills it"},
      {"ChecksumWrittenInItsRange", [&] { return checksum("sum16:E000-E0FF@E0FF"); },
       "--checksum sum16:E000-E0FF@E0FF: E0FF-E100 lies inside E000-E0FF, the range it sums"},
      {"SolvedOutsideItsRange", [&] { return checksum("sum8-neg:E000-E0FF@E100"); },
       "--checksum sum8-neg:E000-E0FF@E100: E100 lies outside E000-E0FF, and the byte solved "
       "for lies inside its range"},
      {"NoByteSolves",
       [&] {
         // With the carry added back, a sum that holds a byte other than zero does not come out as
         // 00: 01 + FE is FF, and 01 + FF is 100, which becomes 01.
         Image image = imageOf({{0xE000, "\x01"s}});
         uint32_t value = 0;
         return CHECKSUMIMAGE(image, *PARSECHECKSUM("sum8-carry=00@E001"), value);
       },
       "--checksum sum8-carry=00@E001: no byte at E001 makes sum8-carry over the image come out "
       "as 00"},
      {"LanesOfOtherLengths",
       [] {
         Image joined;
         return JOINLANES({imageOf({{0, "\x01\x02\x03"}}), imageOf({{0, "\x01\x02"}})},
                          {"even.bin", "odd.bin"}, joined);
       },
       "--join-lanes: lane 1 (odd.bin) is shorter than lane 0 (even.bin): 2 bytes, not 3"},
      {"LanesAtOtherAddresses",
       [] {
         Image joined;
         return JOINLANES({imageOf({{0, "\x01\x02"}}), imageOf({{1, "\x01\x02"}})},
                          {"even.bin", "odd.bin"}, joined);
       },
       "--join-lanes: lane 0 (even.bin) and lane 1 (odd.bin) fill other addresses: 0000-0001 and "
       "0001-0002"},
      {"LanesPastTheTop",
       [] {
         // Address 8000 of lane 0 in a pair would land at 8000 * 2 = 10000, one past the last
         // address.
         Image joined;
         return JOINLANES({imageOf({{0x8000, "\x01"}}), imageOf({{0x8000, "\x01"}})},
                          {"even.bin", "odd.bin"}, joined);
       },
       "--join-lanes: lane 0 (even.bin) reaches 8000, which interleaved lies past FFFF"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Emptied first, so that a step that fails without setting a text is not passed on the one
    // left by an earlier row.
    EXITREASON.clear();
    EXPECT_FALSE(c.step());
    EXPECT_EQ(EXITREASON, c.text);
  }
}

}  // namespace
}  // namespace zanthery
