/*
 * Checks MOS Technology papertape in both directions between zanthery-cli and srec_cat. Random
 * bytes go to one program as a binary, the tape it writes goes to the other, and the binary that
 * comes back must equal the source. Two sample sizes put the record count on either side of 255,
 * where the forms of the final record's checksum part ways. Further tests cover a tape of two
 * separate parts and a small tape that must match the peer's byte for byte.
 */
#include <algorithm>
#include <random>

#include "enginetest.h"
#include "recordtext.h"

namespace zanthery {
namespace {

using test::cliPath;
using test::readFile;
using test::runProcess;
using test::TempDir;
using test::writeFile;

// A fixed seed gives the same bytes on every run, so a failure can be repeated.
std::string randomBytes(uint32_t seed, size_t size) {
  std::mt19937 rng(seed);
  std::string bytes(size, '\0');
  for (char& byte : bytes)
    byte = static_cast<char>(rng());
  return bytes;
}

// The assertions leave only this function, so callers wrap it in ASSERT_NO_FATAL_FAILURE to stop
// as well. Any text on standard error counts as a failure, even with status 0.
void run(const std::vector<std::string>& argv) {
  const test::ProcessResult result = runProcess(argv);
  ASSERT_EQ(result.status, 0) << argv[0] << ": " << result.err;
  ASSERT_EQ(result.err, "");
}

// The final record with the tape's count of data records repeated as its checksum, as the peer
// writes it; from 256 records on it differs from the sum of the count's bytes.
std::string finalRecordRepeatingTheCount(const std::string& tape, int32_t& records) {
  // Every record begins with a semicolon, and one of them is the final record: 6 semicolons mean 5
  // data records. At 256 records the count is 0100, whose bytes add up to 1, while the repeated
  // checksum is 0100.
  records = static_cast<int32_t>(std::count(tape.begin(), tape.end(), ';')) - 1;
  return test::papertapeFinalRecord(records, records);
}

std::string lastLine(const std::string& text) {
  // The search starts before the closing newline: in "ab\ncd\n" it begins at index 4, finds the
  // newline at 2 and returns "cd\n". Without an earlier newline, npos + 1 wraps to 0 and the whole
  // text is returned.
  return text.substr(text.rfind('\n', text.size() - 2) + 1);
}

// A small tape and one of more than 255 records.
const struct Sample {
  const char* name;
  size_t size;
  // Hex digits without a prefix, as -s takes them; for srec_cat 0x is put in front.
  std::string start;
  bool moreThan255Records;
} SAMPLES[] = {{"Small", 100, "0200", false}, {"MoreThan255Records", 7000, "1000", true}};

TEST(PapertapeInterop, ReadsWhatTheInteropToolWritesIntoItsOwnBytes) {
  for (const Sample& sample : SAMPLES) {
    SCOPED_TRACE(sample.name);
    TempDir dir;
    const std::string source = randomBytes(7, sample.size);
    writeFile(dir.file("source.bin"), source);
    ASSERT_NO_FATAL_FAILURE(run({"srec_cat", dir.file("source.bin"), "-binary", "-offset",
                                 "0x" + sample.start, "-o", dir.file("peer.pap"), "-mos_tech"}));
    // The negative offset moves the data back to address 0, as srec_cat would otherwise fill the
    // binary from 0 up to the start.
    ASSERT_NO_FATAL_FAILURE(run({"srec_cat", dir.file("peer.pap"), "-mos_tech", "-offset",
                                 "-0x" + sample.start, "-o", dir.file("peer.bin"), "-binary"}));
    const std::string tape = readFile(dir.file("peer.pap"));
    int32_t records = 0;
    // Makes sure the peer still ends its tape this way, so that our reader is really given a
    // repeated count.
    ASSERT_EQ(lastLine(tape), finalRecordRepeatingTheCount(tape, records));
    EXPECT_EQ(records > 255, sample.moreThan255Records);
    const test::ProcessResult ours =
        runProcess({cliPath(), "-q", dir.file("peer.pap"), dir.file("ours.bin")});
    EXPECT_EQ(ours.status, 0) << ours.err;
    EXPECT_EQ(readFile(dir.file("ours.bin")), readFile(dir.file("peer.bin")));
    EXPECT_EQ(readFile(dir.file("ours.bin")), source);
  }
}

TEST(PapertapeInterop, ReadsTheInteropToolsPartsIntoOneFileEach) {
  TempDir dir;
  const std::string low = randomBytes(1, 40);
  const std::string high = randomBytes(2, 300);
  writeFile(dir.file("low.bin"), low);
  writeFile(dir.file("high.bin"), high);
  ASSERT_NO_FATAL_FAILURE(
      run({"srec_cat", dir.file("low.bin"), "-binary", "-offset", "0x0200", dir.file("high.bin"),
           "-binary", "-offset", "0xE000", "-o", dir.file("peer.pap"), "-mos_tech"}));
  const test::ProcessResult ours =
      runProcess({cliPath(), "-q", dir.file("peer.pap"), dir.file("ours.bin")});
  EXPECT_EQ(ours.status, 0) << ours.err;
  // The listing covers the whole directory, inputs and tape included, so a third part file would
  // fail it.
  EXPECT_EQ(dir.names(), (std::vector<std::string>{"high.bin", "low.bin", "ours0200.bin",
                                                   "oursE000.bin", "peer.pap"}));
  EXPECT_EQ(readFile(dir.file("ours0200.bin")), low);
  EXPECT_EQ(readFile(dir.file("oursE000.bin")), high);
}

TEST(PapertapeInterop, WritesWhatTheInteropToolReadsBackIntoTheSourceBytes) {
  for (const Sample& sample : SAMPLES) {
    SCOPED_TRACE(sample.name);
    TempDir dir;
    const std::string source = randomBytes(9, sample.size);
    writeFile(dir.file("source.bin"), source);
    const test::ProcessResult ours = runProcess(
        {cliPath(), "-q", "-s", sample.start, dir.file("source.bin"), dir.file("ours.pap")});
    EXPECT_EQ(ours.status, 0) << ours.err;
    ASSERT_NO_FATAL_FAILURE(run({"srec_cat", dir.file("ours.pap"), "-mos_tech", "-offset",
                                 "-0x" + sample.start, "-o", dir.file("back.bin"), "-binary"}));
    EXPECT_EQ(readFile(dir.file("back.bin")), source);
  }
}

// Whole tapes are compared, so record lengths and line ends have to agree too. 100 bytes keep the
// count below 256, where repeating it and summing its bytes give the same checksum.
TEST(PapertapeInterop, WritesASmallTapeAsTheInteropToolDoes) {
  TempDir dir;
  writeFile(dir.file("source.bin"), randomBytes(5, 100));
  ASSERT_NO_FATAL_FAILURE(run({"srec_cat", dir.file("source.bin"), "-binary", "-offset", "0x0200",
                               "-o", dir.file("peer.pap"), "-mos_tech"}));
  const test::ProcessResult ours =
      runProcess({cliPath(), "-q", "-s", "0200", dir.file("source.bin"), dir.file("ours.pap")});
  EXPECT_EQ(ours.status, 0) << ours.err;
  EXPECT_EQ(readFile(dir.file("ours.pap")), readFile(dir.file("peer.pap")));
}

}  // namespace
}  // namespace zanthery
