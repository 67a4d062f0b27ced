// The record forms that loaders demand, read back by the peers: every S-record form by srec_info
// (its header, start address and data range) and by objcopy to the same bytes; Intel HEX of
// 32-bit addresses by objcopy and by Python's intelhex.
#include <fstream>

#include "enginetest.h"
#include "peers.h"

namespace zanthery {
namespace {

using test::Args;
using test::operator+;
using test::randomBytes;
using test::readFile;
using test::runPeer;
using test::TempDir;

// The interpreter that Python's intelhex scripts name on their first line, which has the
// module; empty where the scripts are not installed.
std::string intelhexPython() {
  const std::string script = ZANTHERY_HEXINFO;
  if (script.empty()) return "";
  std::ifstream in(script);
  std::string first;
  std::getline(in, first);
  return first.starts_with("#!") ? first.substr(2) : "";
}

const std::string IMAGE = randomBytes(31, 300);

// Ours of the image at 0200 with the options, and objcopy's binary of it.
std::string converted(const TempDir& dir, const Args& options, const std::string& name) {
  test::writeFile(dir.file("image.bin"), IMAGE);
  runPeer(Args{test::cliPath(), "-q", "-y", "-s", "0200", "--exec", "0210"} + options +
          Args{dir.file("image.bin"), dir.file(name)});
  return dir.file(name);
}

TEST(RecordForms, SRecordsOfEveryFormAreReadBySrecInfoAndObjcopy) {
  const struct {
    Args options;
    const char* header;  // what srec_info shows of it, or nothing
  } cases[] = {
      {{"--address-width", "16"}, "Header: \"HDR\"\n"},
      {{"--address-width", "24"}, "Header: \"HDR\"\n"},
      {{"--address-width", "32", "--header", "KERNAL 3"}, "Header: \"KERNAL 3\"\n"},
      {{"--no-header", "--no-count"}, ""},
      {{"--no-count", "--address-width", "24"}, "Header: \"HDR\"\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.options));
    TempDir dir;
    const std::string file = converted(dir, c.options, "out.srec");
    EXPECT_EQ(runPeer({"srec_info", file}, std::string(c.header).empty()),
              "Format: Motorola S-Record\n" + std::string(c.header) +
                  "Execution Start Address: 00000210\nData:   0200 - 032B\n");
    runPeer({"objcopy", "-I", "srec", "-O", "binary", file, dir.file("back.bin")});
    EXPECT_TRUE(readFile(dir.file("back.bin")) == IMAGE);
  }
}

TEST(RecordForms, IntelHexOf32BitAddressesIsReadByObjcopyAndIntelhex) {
  TempDir dir;
  const std::string file = converted(dir, {"-t", "ihex", "--address-width", "32"}, "out.ihex");
  runPeer({"objcopy", "-I", "ihex", "-O", "binary", file, dir.file("back.bin")});
  EXPECT_TRUE(readFile(dir.file("back.bin")) == IMAGE);
  const std::string python = intelhexPython();
  if (python.empty()) GTEST_SKIP() << "python3-intelhex is not installed";
  EXPECT_EQ(runPeer({python, "-c",
                     "import sys\nfrom intelhex import IntelHex\nh = IntelHex(sys.argv[1])\n"
                     "print(h.segments(), h.minaddr(), h.maxaddr())\n"
                     "sys.stdout.buffer.write(h.tobinstr())",
                     file}),
            "[(512, 812)] 512 811\n" + IMAGE);
}

}  // namespace
}  // namespace zanthery
