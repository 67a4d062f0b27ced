/*
 * Runs the built program as a process of its own on KIM-1 tapes, read and written, and compares
 * its exit status, both output streams and the files it leaves in a temporary directory. Where a
 * run is not quiet, the expected output starts from the shared header lines, and a test appends
 * what its own conversion adds.
 */
#include "clitest.h"
#include "recordinghost.h"

namespace zanthery {
namespace {

using namespace std::string_literals;
using test::cliPath;
using test::fixture;
using test::lines;
using test::readFile;
using test::runProcess;
using test::TempDir;

TEST(KimTapeCommandLine, ReportsATapeCutShortAndWritesNothing) {
  TempDir dir;
  const std::string in = fixture("kimtape/cut-short.tap");
  const std::string out = dir.file("out.bin");
  const test::ProcessResult result = runProcess({cliPath(), in, out});
  EXPECT_EQ(result.status, 1);
  // The header lines are printed before the read fails, so they show even though no out.bin is
  // left.
  EXPECT_EQ(result.out, lines(test::headerLines(in, out)));
  EXPECT_EQ(result.err, "zanthery-cli: " + in + ": Read past end of file\n");
  EXPECT_TRUE(dir.names().empty());
}

TEST(KimTapeCommandLine, ShowsTheTapeIdOfATapeRead) {
  TempDir dir;
  const std::string in = fixture("kimtape/three-bytes.tap");
  const std::string out = dir.file("out.pap");
  const test::ProcessResult result = runProcess({cliPath(), in, out});
  EXPECT_EQ(result.status, 0);
  // The 0000 is no address of the part: the tape carries its own, 0200, and three bytes end at
  // 0202.
  std::vector<std::string> expected = test::headerLines(in, out);
  for (const std::string& line :
       {"Start address read  0000"s, "Conversion write started"s,
        "File part 1 loaded, startaddress = 0200 endaddress = 0202"s, "Bytes in part 1 3"s,
        "Total bytes 3"s, "Conversion finished to "s, out, "KIM tape ID = 01"s})
    expected.push_back(line);
  EXPECT_EQ(result.out, lines(expected));
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(readFile(out), readFile(fixture("papertape/three-bytes.pap")));
}

// The Tape ID box takes the ID of the tape read, so a tape copied keeps its ID.
TEST(KimTapeCommandLine, CopiesATapeWithItsOwnId) {
  TempDir dir;
  const std::string in = fixture("kimtape/three-bytes.tap");
  const std::string out = dir.file("copy.tap");
  const test::ProcessResult result = runProcess({cliPath(), "-q", "--tape-id", "42", in, out});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(readFile(out), readFile(in));
}

TEST(KimTapeCommandLine, WritesOneTapePerPartFromTheTapeIdGiven) {
  TempDir dir;
  const std::string in = dir.file("in.tim");
  // Two parts of one byte each; the checksums are 01 + 02 + 00 + A9 = AC and 01 + 10 + 00 + 60 =
  // 71.
  test::writeFile(in, ";010200A900AC\n;011000600071\n\n");
  const test::ProcessResult result =
      runProcess({cliPath(), "-q", "--tape-id", "ff", in, dir.file("out.tap")});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(dir.names(), (std::vector<std::string>{"in.tim", "out0200.tap", "out1000.tap"}));
  // Addresses and checksum stand low byte first. The checksum leaves out the ID: 00 + 02 + 00 + 02
  // + A9 = AD. The s suffix keeps the zero bytes in the string.
  EXPECT_EQ(readFile(dir.file("out0200.tap")),
            "*\xFF\x00\x02\x00\x02\xA9/\xAD\x00\x04\x04\x04\x04"s);
  // The ID goes up by one for each tape and wraps from FF to 00.
  EXPECT_EQ(readFile(dir.file("out1000.tap")),
            "*\x00\x00\x10\x00\x10\x60/\x80\x00\x04\x04\x04\x04"s);
}

}  // namespace
}  // namespace zanthery
