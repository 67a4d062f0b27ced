// The checksums, CRCs and hashes, against their catalogue check values, against plain bit-at-a-time
// and add-with-carry definitions written here, and against md5sum, sha1sum and Python's zlib.
#include "checksums.h"
#include "peers.h"

namespace zanthery {
namespace {

// The span is a view without a copy, so the text must live as long as the span is used.
std::span<const uint8_t> bytesOf(std::string_view text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

// The CRC catalogue's definition, a bit at a time: width 16, polynomial 1021, unreflected.
uint16_t bitwiseCrc16(std::string_view bytes, uint16_t crc) {
  for (const char c : bytes) {
    // Unreflected, so each byte enters at the top. The cast to uint8_t comes first because a plain
    // char from 80 up may be negative and would spread its sign over the other bits.
    crc ^= static_cast<uint16_t>(static_cast<uint8_t>(c) << 8);
    for (int bit = 0; bit < 8; ++bit)
      crc = static_cast<uint16_t>(crc & 0x8000 ? (crc << 1) ^ 0x1021 : crc << 1);
  }
  return crc;
}

// The reflected form: bytes enter at the bottom, bits leave to the right, and EDB88320 is the
// polynomial 04C11DB7 with its bits reversed. The register starts as all ones and is inverted at
// the end.
uint32_t bitwiseCrc32(std::string_view bytes) {
  uint32_t crc = 0xFFFFFFFF;
  for (const char c : bytes) {
    crc ^= static_cast<uint8_t>(c);
    for (int bit = 0; bit < 8; ++bit)
      crc = crc & 1 ? (crc >> 1) ^ 0xEDB88320 : crc >> 1;
  }
  return ~crc;
}

// The Commodore ROM test as the 6502 runs it: ADC in a loop without CLC.
struct Adc {
  uint8_t sum = 0;
  uint8_t carry = 0;
  void add(uint8_t byte) {
    // At most 255 + 255 + 1 = 511, so the carry is 0 or 1. FF then 01 gives sum 00 with carry 1,
    // and a following 01 gives 02, the carry having gone in.
    const int total = sum + byte + carry;
    sum = static_cast<uint8_t>(total);
    carry = static_cast<uint8_t>(total >> 8);
  }
};

// Starts with the carry clear and returns the last carry still unadded. SUM8CARRY adds it to the
// sum, SUM8CARRYOLD leaves it out, and that is the whole difference between the two kinds.
Adc adcOver(std::string_view bytes) {
  Adc adc;
  for (const char c : bytes)
    adc.add(static_cast<uint8_t>(c));
  return adc;
}

TEST(Checksums, GiveTheCatalogueCheckValues) {
  const auto check = bytesOf("123456789");
  EXPECT_EQ(CRC16(check, 0xFFFF), 0x29B1);
  EXPECT_EQ(CRC16(check, 0), 0x31C3);
  EXPECT_EQ(CRC32(check), 0xCBF43926u);
  // The nine digits add up to 9 * 35 = 1DD in hex. SUM8 keeps DD, its negation is 23 and its
  // complement 22. Both carry kinds give DE, because the one carry arises at the sixth digit and
  // is taken up by the seventh, leaving none at the end.
  const struct {
    ChecksumKind kind;
    uint32_t value;
  } cases[] = {
      {ChecksumKind::SUM8, 0xDD},          {ChecksumKind::SUM8NEG, 0x23},
      {ChecksumKind::SUM8NOT, 0x22},       {ChecksumKind::SUM16, 0x01DD},
      {ChecksumKind::XOR8, 0x31},          {ChecksumKind::SUM8CARRY, 0xDE},
      {ChecksumKind::SUM8CARRYOLD, 0xDE},  {ChecksumKind::CRC16CCITT, 0x29B1},
      {ChecksumKind::CRC16XMODEM, 0x31C3}, {ChecksumKind::CRC32, 0xCBF43926},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(KINDROW(c.kind).name);
    ChecksumSum sum(c.kind);
    sum.add(check);
    EXPECT_EQ(sum.value(), c.value);
  }
}

// Eight bytes at a time must give what one at a time gives, at every length and cut.
TEST(Checksums, AgreeWithTheBitwiseDefinitionAtEveryLengthAndCut) {
  const std::string bytes = test::randomBytes(3, 300);
  // Lengths up to 70 take in every remainder of a division by 8, with no full group of eight and
  // with several before it.
  for (size_t length = 0; length <= 70; ++length) {
    const std::string_view whole = std::string_view(bytes).substr(0, length);
    EXPECT_EQ(CRC16(bytesOf(whole), 0xFFFF), bitwiseCrc16(whole, 0xFFFF)) << length;
    EXPECT_EQ(CRC16(bytesOf(whole), 0), bitwiseCrc16(whole, 0)) << length;
    EXPECT_EQ(CRC32(bytesOf(whole)), bitwiseCrc32(whole)) << length;
    for (const ChecksumKind kind :
         {ChecksumKind::CRC16CCITT, ChecksumKind::CRC32, ChecksumKind::SUM8CARRYOLD}) {
      ChecksumSum once(kind);
      once.add(bytesOf(whole));
      // The cut at a third often falls off a multiple of 8, as 23 and 47 for length 70, and leaves
      // the first piece empty for lengths below 3. SUM8CARRYOLD is among the kinds because its
      // pending carry has to survive from one add() to the next.
      ChecksumSum pieces(kind);
      pieces.add(bytesOf(whole.substr(0, length / 3)));
      pieces.add(bytesOf(whole.substr(length / 3)));
      EXPECT_EQ(pieces.value(), once.value()) << length;
    }
  }
}

TEST(Checksums, CarryRulesFollowTheLoopOfAdcWithoutClc) {
  // Chosen for where the last carry ends up. FF 01 leaves sum 0 and carry 1, so the kinds differ,
  // 1 against 0. In 80 80 00 the final zero takes the carry in and both give 1. The last image
  // ends at FE with carry 1: FF against FE.
  std::vector<std::string> images = {
      "",         std::string(1, '\0'), std::string(300, '\0'),           std::string(300, '\xFF'),
      "\xFF\x01", "\x80\x80\x00",       std::string(255, '\x01') + "\xFF"};
  for (uint32_t seed = 0; seed < 40; ++seed)
    images.push_back(test::randomBytes(seed, seed * 37 % 500));
  for (const std::string& image : images) {
    const Adc adc = adcOver(image);
    ChecksumSum carry(ChecksumKind::SUM8CARRY);
    ChecksumSum old(ChecksumKind::SUM8CARRYOLD);
    carry.add(bytesOf(image));
    old.add(bytesOf(image));
    EXPECT_EQ(carry.value(), static_cast<uint8_t>(adc.sum + adc.carry)) << image.size();
    EXPECT_EQ(old.value(), adc.sum) << image.size();
  }
}

// The byte solved for makes the loop come out as asked, and is the smaller where two would.
TEST(Checksums, SolveForTheSmallestByteThatMakesTheSumComeOut) {
  // Seed 0 makes both sides empty, and seed 40 leaves nothing after the byte, so the solver is
  // also tried without neighbours.
  for (uint32_t seed = 0; seed < 60; ++seed) {
    const std::string before = test::randomBytes(seed, seed * 13 % 90);
    const std::string after = test::randomBytes(seed + 100, seed * 7 % 40);
    const auto target = static_cast<uint8_t>(seed * 41);
    SolvePieces pieces{SUMOFBYTES(bytesOf(before)), SUMOFBYTES(bytesOf(after)), std::nullopt};
    // back() on an empty string is undefined, and an unset afterLast tells the solver that its
    // byte is the last one.
    if (!after.empty()) pieces.afterLast = static_cast<uint8_t>(after.back());
    for (const ChecksumKind kind : {ChecksumKind::SUM8CARRY, ChecksumKind::SUM8CARRYOLD}) {
      SCOPED_TRACE(std::string(KINDROW(kind).name) + " seed " + std::to_string(seed));
      // Found by trying all 256 bytes from the top down, so the last match kept is the smallest;
      // no match leaves it empty, which the solver must report as well. Two can match: with 05
      // before it and nothing after, SUM8CARRY gives 05 for 00, and for FF too (104, so 04 + 1).
      std::optional<uint8_t> smallest;
      for (int byte = 255; byte >= 0; --byte) {
        const Adc adc = adcOver(before + static_cast<char>(byte) + after);
        const auto value =
            static_cast<uint8_t>(kind == ChecksumKind::SUM8CARRY ? adc.sum + adc.carry : adc.sum);
        if (value == target) smallest = static_cast<uint8_t>(byte);
      }
      EXPECT_EQ(SOLVECHECKSUM(kind, target, pieces), smallest);
    }
  }
  // Only bytes that are all 0 sum to 0 with the carry added back.
  EXPECT_EQ(SOLVECHECKSUM(ChecksumKind::SUM8CARRY, 0, {1, 0, std::nullopt}), std::nullopt);
  EXPECT_EQ(SOLVECHECKSUM(ChecksumKind::SUM8CARRY, 0, {0, 0, std::nullopt}), 0);
}

TEST(Hashes, GiveTheStandardsTestValues) {
  EXPECT_EQ(DIGESTTEXT(MD5(bytesOf("abc"))), "900150983cd24fb0d6963f7d28e17f72");
  EXPECT_EQ(DIGESTTEXT(SHA1(bytesOf("abc"))), "a9993e364706816aba3e25717850c26c9cd0d89d");
  EXPECT_EQ(DIGESTTEXT(MD5(bytesOf(""))), "d41d8cd98f00b204e9800998ecf8427e");
  EXPECT_EQ(DIGESTTEXT(SHA1(bytesOf(""))), "da39a3ee5e6b4b0d3255bfef95601890afd80709");
  EXPECT_EQ(HASHESTEXT("rom.bin", HASHESOF(bytesOf("abc"))),
            "rom.bin size 3 crc 352441c2 md5 900150983cd24fb0d6963f7d28e17f72 sha1 "
            "a9993e364706816aba3e25717850c26c9cd0d89d");
}

// The lengths round the padding's edges, where one block of padding becomes two.
TEST(Hashes, AgreeWithMd5sumSha1sumAndZlibRoundThePaddingsEdges) {
  test::TempDir dir;
  // Both hashes append one marker byte and an 8-byte length and fill up to 64-byte blocks. 55 + 9
  // = 64 still fits one block, 56 needs a second; 119 + 9 = 128 fits two, 120 needs a third.
  const std::vector<size_t> lengths = {1, 55, 56, 63, 64, 65, 119, 120, 128, 1000, 65536};
  std::vector<std::string> names;
  // The text each tool should print, in the order of its arguments: digest, two blanks and name
  // for the first two, the bare CRC for zlib.
  std::string expected[3];
  for (const size_t length : lengths) {
    names.push_back(dir.file(std::to_string(length)));
    const std::string bytes = test::randomBytes(static_cast<uint32_t>(length), length);
    test::writeFile(names.back(), bytes);
    const FileHashes hashes = HASHESOF(bytesOf(bytes));
    expected[0] += DIGESTTEXT(hashes.md5) + "  " + names.back() + "\n";
    expected[1] += DIGESTTEXT(hashes.sha1) + "  " + names.back() + "\n";
    // The value passes through int32_t, so a CRC with its top bit set goes in as a negative number
    // and must still come out as eight hex digits in capitals, like Python's %08X.
    expected[2] += INTTOHEX(static_cast<int32_t>(hashes.crc32), 8) + "\n";
  }
  std::vector<std::string> md5 = {"md5sum"};
  std::vector<std::string> sha1 = {"sha1sum"};
  // With -c, sys.argv[0] is "-c" itself, so the file names begin at index 1.
  std::vector<std::string> crc = {"python3", "-c",
                                  "import sys, zlib\n"
                                  "for name in sys.argv[1:]:\n"
                                  "    print('%08X' % zlib.crc32(open(name, 'rb').read()))"};
  for (const std::string& name : names) {
    md5.push_back(name);
    sha1.push_back(name);
    crc.push_back(name);
  }
  // One run per tool covers all files, and comparing the whole output also catches a missing or
  // extra line.
  EXPECT_EQ(test::runProcess(md5).out, expected[0]);
  EXPECT_EQ(test::runProcess(sha1).out, expected[1]);
  EXPECT_EQ(test::runProcess(crc).out, expected[2]);
}

}  // namespace
}  // namespace zanthery
