// Records and lines of every length --line-bytes allows, ended by LF or CR LF, read back by the
// peers that know the format: srec_cat for Intel HEX, S-records, MOS and TIM papertape and
// plain hex (its Needham format of digit pairs), 64tass for Define Byte source.
#include <algorithm>
#include <random>

#include "enginetest.h"

namespace zanthery {
namespace {

using test::readFile;
using test::TempDir;
using Args = std::vector<std::string>;

std::string randomBytes(uint32_t seed, size_t count) {
  std::mt19937 rng(seed);
  std::string bytes(count, '\0');
  for (char& byte : bytes)
    byte = static_cast<char>(rng());
  return bytes;
}

void run(const Args& argv) {
  const test::ProcessResult result = test::runProcess(argv);
  EXPECT_EQ(result.status, 0) << argv[0] << ": " << result.err;
}

TEST(LineShapes, AreReadBackByThePeers) {
  const struct {
    const char* key;
    Args peer;  // reads "@" and writes the binary "%" from the image's first address
  } formats[] = {
      {"ihex", {"srec_cat", "@", "-intel", "-offset", "-0x0200", "-o", "%", "-binary"}},
      {"srec", {"srec_cat", "@", "-motorola", "-offset", "-0x0200", "-o", "%", "-binary"}},
      {"mos", {"srec_cat", "@", "-mos_tech", "-offset", "-0x0200", "-o", "%", "-binary"}},
      {"tim", {"srec_cat", "@", "-mos_tech", "-offset", "-0x0200", "-o", "%", "-binary"}},
      {"hex", {"srec_cat", "@", "-needham_hexadecimal", "-o", "%", "-binary"}},
      {"asm", {ZANTHERY_64TASS, "--quiet", "--nostart", "-o", "%", "@"}},
  };
  TempDir dir;
  const std::string image = randomBytes(7, 1000);
  test::writeFile(dir.file("image.bin"), image);
  for (const auto& format : formats) {
    if (format.peer[0].empty()) continue;  // 64tass is not installed
    const int32_t most = FORMAT(format.key).maxLineBytes;
    for (const int32_t lineBytes : {1, 7, most}) {
      for (const bool crlf : {false, true}) {
        SCOPED_TRACE(std::string(format.key) + ", " + std::to_string(lineBytes) +
                     (crlf ? " bytes a line, CR LF" : " bytes a line"));
        Args ours = {
            test::cliPath(),          "-q", "-y", "-s", "0200", "-t", format.key, "--line-bytes",
            std::to_string(lineBytes)};
        if (crlf) ours.push_back("--crlf");
        ours.push_back(dir.file("image.bin"));
        ours.push_back(dir.file("ours"));
        run(ours);
        Args peer = format.peer;
        std::replace(peer.begin(), peer.end(), std::string("@"), dir.file("ours"));
        std::replace(peer.begin(), peer.end(), std::string("%"), dir.file("back.bin"));
        run(peer);
        EXPECT_EQ(readFile(dir.file("back.bin")), image);
      }
    }
  }
}

}  // namespace
}  // namespace zanthery
