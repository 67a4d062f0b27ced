// Tektronix hex, extended Tektronix hex and ASCII-hex between zanthery-cli and srec_cat, byte for
// byte both ways: what srec_cat writes we read into the image srec_cat reads from it and write
// again as srec_cat wrote it, and what we write from an image is what srec_cat writes from it,
// in records of every length and with or without an execution address.
#include "enginetest.h"
#include "peers.h"

namespace zanthery {
namespace {

using test::Args;
using test::operator+;
using test::hex;
using test::hexDump;
using test::randomBytes;
using test::readFile;
using test::runPeer;
using test::Source;
using test::sourceArguments;
using test::TempDir;

// srec_cat reads a binary in blocks of 512 bytes and ends a record it writes where a block ends:
// each part fits one block, so that its records are cut from the part's start, as ours are.
const std::vector<Source> SEVERALPARTS = {{0x0000, randomBytes(11, 33)},
                                          {0x0200, randomBytes(12, 300)},
                                          {0x1001, randomBytes(13, 1)},
                                          {0xE000, randomBytes(14, 512)},
                                          {0xFFC0, randomBytes(15, 64)}};
const std::vector<Source> ONEPART = {{0x0C00, randomBytes(16, 500)}};

struct TextFormat {
  const char* key;
  const char* peerFormat;
  int32_t (*lineLength)(int32_t lineBytes);  // srec_cat's -line-length for that many bytes
};

const TextFormat FORMATS[] = {
    {"tek", "-Tektronix", [](int32_t bytes) { return 11 + 2 * bytes; }},
    {"xtek", "-Tektronix_Extended", [](int32_t bytes) { return 15 + 2 * bytes; }},
    {"ascii", "-Ascii_Hex", [](int32_t bytes) { return 3 * bytes - 1; }},
};

void PrintTo(const TextFormat& format, std::ostream* out) {
  *out << format.key;
}

// A test entry a format, so that a run spreads them.
class TextFormats : public testing::TestWithParam<TextFormat> {};

TEST_P(TextFormats, MatchSrecCatByteForByteBothWays) {
  const TextFormat& format = GetParam();
  const int32_t most = FORMAT(format.key).maxLineBytes;
  for (const std::vector<Source>* sources : {&SEVERALPARTS, &ONEPART}) {
    for (const int32_t lineBytes : {0, 1, 7, most}) {
      for (const bool exec : {false, true}) {
        SCOPED_TRACE(testing::Message() << format.key << ", " << sources->size() << " parts, "
                                        << lineBytes << " bytes a line, exec " << exec);
        TempDir dir;
        const Args sourcesOfPeer = sourceArguments(dir, *sources);
        Args shape;
        Args ourShape;
        if (lineBytes > 0) {
          shape = {"-line-length", std::to_string(format.lineLength(lineBytes))};
          ourShape = {"--line-bytes", std::to_string(lineBytes)};
        }
        if (exec) {
          shape = shape + Args{"-execution-start-address=" + hex(0x0200)};
          ourShape = ourShape + Args{"--exec", "0200"};
        }
        const std::string peer = dir.file("peer.x");
        runPeer(Args{"srec_cat"} + sourcesOfPeer + Args{"-o", peer, format.peerFormat} + shape);

        // Read, and written again in the same shape, it is the file srec_cat wrote.
        const Args keep = exec ? Args{"--exec", "keep"} : Args{};
        const std::string again = dir.file("again.x");
        runPeer(Args{test::cliPath(), "-q", "-f", format.key, "-t", format.key} + keep +
                (lineBytes > 0 ? Args{"--line-bytes", std::to_string(lineBytes)} : Args{}) +
                Args{peer, again});
        EXPECT_EQ(readFile(again), readFile(peer));
        // Read, it holds the bytes srec_cat reads from it, at their addresses.
        const std::string binary = dir.file("again.srec");
        runPeer({test::cliPath(), "-q", "-f", format.key, peer, binary});
        EXPECT_EQ(hexDump({binary, "-motorola"}, true), hexDump({peer, format.peerFormat}, true));

        // Written from the image, it is the file srec_cat writes from it.
        const std::string ours = dir.file("ours.x");
        runPeer(Args{test::cliPath(), "-q", "-t", format.key} + ourShape +
                test::mergedArguments(dir, *sources) + Args{ours});
        EXPECT_EQ(readFile(ours), readFile(peer));
        EXPECT_EQ(hexDump({ours, format.peerFormat}, true), hexDump(sourcesOfPeer, true));
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(EveryFormat, TextFormats, testing::ValuesIn(FORMATS),
                         [](const testing::TestParamInfo<TextFormat>& row) {
                           return std::string(row.param.key);
                         });

}  // namespace
}  // namespace zanthery
