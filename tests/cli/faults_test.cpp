// Faults from outside, as the built program meets them: outputs that cannot be written, inputs
// that cannot be read, and files of every format cut short at every byte. Each ends with a
// reason, exit status 1, and no file touched but the ones the run was asked to write.
#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <set>

#include "clitest.h"
#include "recordinghost.h"

namespace zanthery {
namespace {

using namespace std::string_literals;
using test::cliPath;
using test::fileExists;
using test::readFile;
using test::runProcess;
using test::TempDir;
using test::writeFile;

// The status lines of a run up to the reader, with the default start address or another.
std::string headerText(const std::string& in, const std::string& out,
                       const std::string& start = "0000") {
  return test::lines(test::headerLines(in, out, start));
}

// Exactly one of reason and cannotCreate is set in a row, and the test chooses its expectations by
// whether reason is null. The path comes from a function because it depends on the temporary
// directory, which is new for each run.
struct OutputFault {
  const char* name;
  std::string (*output)(const TempDir& dir);
  const char* reason;        // the end of what the run says where the writer opened its file
  const char* cannotCreate;  // the system's reason where it could not
};

// /dev/full opens like an ordinary file and refuses the writes, so it brings a failure after
// opening; the other two fail at the open itself. The directory "none" is never created, while the
// test makes "sub" before it asks for the path.
const OutputFault OUTPUT_FAULTS[] = {
    {"full device", [](const TempDir&) { return "/dev/full"s; },
     "zanthery-cli: /dev/full: No space left on device\n", nullptr},
    {"missing directory", [](const TempDir& dir) { return dir.file("none/out"); }, nullptr,
     "No such file or directory"},
    {"directory", [](const TempDir& dir) { return dir.file("sub"); }, nullptr, "Is a directory"},
};

TEST(OutputFaults, EveryWriterReportsAnOutputThatCannotBeWritten) {
  for (const OutputFault& fault : OUTPUT_FAULTS) {
    for (const Format& output : FORMATS) {
      const std::string format(output.key);
      SCOPED_TRACE(std::string(fault.name) + ", " + format);
      // A directory for each pair of fault and format, so that the listing at the end shows what
      // this run alone left behind.
      TempDir dir;
      ASSERT_EQ(::mkdir(dir.file("sub").c_str(), 0755), 0);
      const std::string in = dir.file("in.bin");
      writeFile(in, "\x01\x02\x03");
      const std::string out = fault.output(dir);
      // The address is asked of heldAddress for each format instead of being fixed at 0000; the
      // same four digits go to -s and into the expected status lines.
      const std::string start = INTTOHEX(test::heldAddress(output, 0), 4);
      const test::ProcessResult result =
          runProcess({cliPath(), "-y", "-f", "bin", "-t", format, "-s", start, in, out});
      EXPECT_EQ(result.status, 1);
      // These two lines show that reading was over and that the run failed only once writing had
      // begun.
      std::string status = headerText(in, out, start) + "Start address read  " + start +
                           "\nConversion write started\n";
      if (fault.reason) {
        EXPECT_EQ(result.err, fault.reason);
      } else {
        // The writer could not open its file and says which, and the run says why.
        const std::vector<std::string> failures = {
            "Conversion failed " + test::cannotCreateText(format, out),
            "Error creating " + out + "  " + fault.cannotCreate};
        // The same two lines are expected twice: wrapped by notConverted on standard error, and
        // plain among the status lines. On the full device standard output stops where the write
        // starts.
        EXPECT_EQ(result.err, test::notConverted(failures));
        status += test::lines(failures);
      }
      EXPECT_EQ(result.out, status);
      // Nothing new may appear, neither a partial output nor a temporary file. The next line looks
      // inside "sub" as well, where a writer given a directory as its target could have left one.
      EXPECT_EQ(dir.names(), (std::vector<std::string>{"in.bin", "sub"}));
      EXPECT_TRUE(std::filesystem::is_empty(dir.file("sub")));
      EXPECT_EQ(readFile(in), "\x01\x02\x03");
    }
  }
}

TEST(InputFaults, AnInputThatCannotBeOpenedOrHoldsNothingIsReported) {
  TempDir dir;
  ASSERT_EQ(::mkdir(dir.file("sub").c_str(), 0755), 0);
  writeFile(dir.file("empty"), "");
  const std::string out = dir.file("out.bin");
  struct Case {
    std::string input;
    const char* format;
    std::string out;  // the status lines
    std::string err;
  };
  // A directory given as input fails at the opening, so "Conversion started" is the only status
  // line and the header never appears; the missing file ends the same way.
  const std::string cannotRead =
      "zanthery-cli: Error opening " + dir.file("sub") + "  Is a directory\n";
  const std::string read = headerText(dir.file("empty"), out);
  // An empty file does open, so the header is printed first and the reader's complaint follows it.
  const std::string failed = read + "File is not a valid hex file, not loaded\nError is ";
  const std::string atTheEnd = "line 1, column 1, at the end of the input";
  const auto readFailed = [&dir, &atTheEnd](const char* reason) {
    return test::readFailed(dir.file("empty"), reason, atTheEnd);
  };
  // An empty file fails in three ways. prg, ihex, srec and mos report an error of their reader;
  // apple1 gives no such error, but its empty result is refused; kim stops with "Read past end of
  // file" on standard error and adds nothing to the status lines.
  const Case cases[] = {
      {dir.file("sub"), "ihex", "Conversion started\n", cannotRead},
      {dir.file("missing.hex"), "ihex", "Conversion started\n",
       "zanthery-cli: Error opening " + dir.file("missing.hex") + "  No such file or directory\n"},
      {dir.file("empty"), "prg", failed + "Error reading start address in PRG file\n",
       test::readFailed(dir.file("empty"), "Error reading start address in PRG file",
                        "byte offset 0, at the end of the input")},
      {dir.file("empty"), "ihex", failed + "Record start : expected in Intel hex file\n",
       readFailed("Record start : expected in Intel hex file")},
      {dir.file("empty"), "srec", failed + "Record start S expected in S record file\n",
       readFailed("Record start S expected in S record file")},
      {dir.file("empty"), "mos", failed + "Record start ; expected in papertape\n",
       readFailed("Record start ; expected in papertape")},
      {dir.file("empty"), "apple1", read + "Empty input file, nothing to convert to\n",
       test::notConverted({"Empty input file, nothing to convert to"})},
      {dir.file("empty"), "kim", read,
       "zanthery-cli: " + dir.file("empty") + ": Read past end of file\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input + " as " + c.format);
    const test::ProcessResult result = runProcess({cliPath(), "-f", c.format, c.input, out});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, c.out);
    EXPECT_EQ(result.err, c.err);
    // out.bin is missing from the list: a failed read must not create the output.
    EXPECT_EQ(dir.names(), (std::vector<std::string>{"empty", "sub"}));
  }
}

// A small file of each format with the bytes 01 02 03 at 0010, the lengths of its beginnings
// that are whole files, and the reason given for some of the others, one or more in each field.
struct CutFormat {
  const char* format;
  std::string file;
  std::set<size_t> whole;  // beginnings read as files of their own
  bool readsBeginnings;    // a whole beginning holds the data's beginning, not all of it
  std::map<size_t, std::string> reasons;
};

// The s suffix keeps the NUL bytes, at which a plain literal would end. Addresses and checksum
// stand low byte first: 0010 to 0012, then after the slash 0028, the hex sum 10 + 12 + 01 + 02 +
// 03. The checksum completes the first 12 bytes, so cuts to 12 through 15 lose only closing 04
// bytes and still read. The definition has to stay ahead of CUT_FORMATS, which copies it during
// start-up.
const std::string KIM_TAPE = "*\x00\x10\x00\x12\x00\x01\x02\x03/(\x00\x04\x04\x04\x04"s;

// Lengths count from the file's start. In ihex the data record fills 0 to 16 and its newline 17,
// so a cut to 16 halves the checksum and one to 18 leaves no next record; the end record is
// accepted once its type is in, at 27. srec may stop after the S5 record (44) or after S9 (55),
// but not inside S9. mos may end at a zero count (21), yet once all four address digits are there,
// from 25 on, it wants the checksum too. apple1 needs its last newline, so no beginning is whole.
const CutFormat CUT_FORMATS[] = {
    {"ihex",
     ":03001000010203E7\n:00000001FF\n",
     {27, 28, 29},
     false,
     {{0, "Record start : expected in Intel hex file"},
      {2, "Invalid count field in Intel hex"},
      {5, "Error reading startaddress in datarecord"},
      {8, "Error reading record type"},
      {12, "Error in reading databytes"},
      {16, "Error reading checksum data records"},
      {18, "Record start : expected in Intel hex file"},
      {24, "Error reading startaddress in datarecord"},
      {26, "Error reading record type"}}},
    {"srec",
     "S00600004844521B\nS1060010010203E3\nS5030001FB\nS9030010EC\n",
     {44, 45, 55},
     false,
     {{0, "Record start S expected in S record file"},
      {2, "Invalid count in srec"},
      {10, "Record start S expected in S record file"},
      {20, "Invalid count in srec"},
      {23, "error reading startaddres in S1 record"},
      {28, "Error in reading databytes"},
      {32, "Error reading checksum"},
      {40, "Error in nr of lines S5 record"},
      {43, "Error reading checksum"},
      {47, "Invalid count in srec"},
      {51, "Error in start address S9 record"},
      {54, "Error reading checksum S9 record"}}},
    {"mos",
     ";0300100102030019\n;0000010001\n",
     {21, 22, 23, 24, 29},
     false,
     {{0, "Record start ; expected in papertape"},
      {2, "Not a MOS papertape?"},
      {5, "error reading in MOS startaddress "},
      {10, "Error in reading databytes"},
      {15, "Error reading checksum data records"},
      {18, "Record start ; expected in papertape"},
      {20, "Not a MOS papertape?"},
      {27, "Error reading checksum eof record"}}},
    {"tim",
     ";0300100102030019\n\n",
     {0, 17, 18},
     false,
     {{1, "Not a MOS papertape?"},
      {3, "error reading in MOS startaddress "},
      {8, "Error in reading databytes"},
      {14, "Error reading checksum data records"}}},
    {"apple1",
     "0010: 01 02 03\n",
     {},
     false,
     {{2, "Error reading Apple 1 hex file start adress"},
      {4, "Error reading Apple 1 hex file colon"},
      {9, "Error reading Apple 1 hex file , invalid data"},
      {14, "Error reading Apple 1 hex file , invalid data"}}},
    {"kim", KIM_TAPE, {12, 13, 14, 15}, false, {}},
    {"prg",
     "\x10\x00\x01\x02\x03"s,
     {2, 3, 4},
     true,
     {{1, "Error reading start address in PRG file"}}},
    {"hex", "010203\n", {0, 1, 2, 3, 4, 5, 6}, true, {}},
};

// GoogleTest finds this by argument-dependent lookup and prints a failing row as its format key;
// without it the row would show as raw bytes.
void PrintTo(const CutFormat& format, std::ostream* out) {
  *out << format.format;
}

// Carries no state of its own: each test gets one row as its parameter and makes its own
// directory, so tests running side by side do not share files.
class CutShortInputs : public testing::TestWithParam<CutFormat> {};

// One test a format, so that the formats run side by side.
TEST_P(CutShortInputs, EveryBeginningEndsWithAReasonOrItsBytes) {
  const CutFormat& format = GetParam();
  TempDir dir;
  const std::string in = dir.file("in");
  const std::string out = dir.file("out.bin");
  // Stops one short of the full size: the empty file is tried, the complete one is not.
  for (size_t length = 0; length < format.file.size(); ++length) {
    SCOPED_TRACE("cut to " + std::to_string(length) + " bytes");
    const std::string cut = format.file.substr(0, length);
    writeFile(in, cut);
    const test::ProcessResult result =
        runProcess({cliPath(), "-y", "-f", format.format, "-t", "bin", in, out});
    EXPECT_EQ(readFile(in), cut);
    if (format.whole.contains(length)) {
      // ASSERT ends this format's loop, since after a failed run the output read next would mean
      // nothing.
      ASSERT_EQ(result.status, 0) << result.out << result.err;
      const std::string bytes = readFile(out);
      // prg cut to 4 bytes gives 01 02, and cut to its 2 address bytes it gives nothing, which
      // passes as a beginning too. The other formats must give all three bytes, except for the
      // empty tim file, which counts as whole but holds no data.
      if (format.readsBeginnings) {
        EXPECT_TRUE(std::string("\x01\x02\x03").starts_with(bytes));
      } else if (length > 0) {
        EXPECT_EQ(bytes, "\x01\x02\x03");
      }
      // The next cut must start without an output, or the check that a failed run left none would
      // find this one.
      std::remove(out.c_str());
      continue;
    }
    EXPECT_EQ(result.status, 1);
    EXPECT_FALSE(fileExists(out));
    EXPECT_EQ(dir.names(), std::vector<std::string>{"in"});
    // The s suffix makes this a comparison of strings; two char pointers would be compared by
    // address. A kim failure is checked on standard error, so its row lists no reasons.
    if (format.format == "kim"s) {
      EXPECT_EQ(result.err, "zanthery-cli: " + in + ": Read past end of file\n");
      continue;
    }
    // Lengths without a listed reason still have to end in one of two known ways: a reader's
    // error, or an input that gave no data.
    const size_t failed = result.out.find("File is not a valid hex file, not loaded\nError is ");
    const bool empty = result.out.ends_with("Empty input file, nothing to convert to\n");
    EXPECT_TRUE(failed != std::string::npos || empty) << result.out;
    // Where the table has a reason, the whole of standard output must match, so nothing else may
    // stand before or after the reader's text.
    if (const auto reason = format.reasons.find(length); reason != format.reasons.end()) {
      EXPECT_EQ(result.out, headerText(in, out) +
                                "File is not a valid hex file, not loaded\nError is " +
                                reason->second + "\n");
    }
  }
}

// The generator names each test after its format. GoogleTest wants these names unique and made of
// letters, digits and underscores, so a new row needs a key that fits and is not taken.
INSTANTIATE_TEST_SUITE_P(EveryFormat, CutShortInputs, testing::ValuesIn(CUT_FORMATS),
                         [](const testing::TestParamInfo<CutFormat>& row) {
                           return std::string(row.param.format);
                         });

// Quiet drops the progress lines but never the reason a run failed.
TEST(QuietRuns, StillGiveTheReasonOfAFailure) {
  TempDir dir;
  // The bytes 03 + 10 + 01 + 02 + 03 add up to 19 hex, which calls for the checksum E7. The 68
  // here is wrong on purpose, and the error points at column 17, the record's last digit.
  writeFile(dir.file("in.hex"), ":0300100001020368\n:00000001FF\n");
  const test::ProcessResult failedRead =
      runProcess({cliPath(), "-q", "-f", "ihex", dir.file("in.hex"), dir.file("out.bin")});
  EXPECT_EQ(failedRead.status, 1);
  EXPECT_EQ(failedRead.out, "");
  EXPECT_EQ(failedRead.err, test::readFailed(dir.file("in.hex"), "Checksum error in data reords",
                                             "line 1, column 17"));

  // Now the input reads well and the output's directory does not exist, so the failure comes from
  // the writer. Its two lines must reach standard error although -q keeps standard output empty.
  writeFile(dir.file("in.bin"), "\x01");
  const test::ProcessResult failedWrite =
      runProcess({cliPath(), "-q", dir.file("in.bin"), dir.file("none/out.bin")});
  EXPECT_EQ(failedWrite.status, 1);
  EXPECT_EQ(failedWrite.out, "");
  EXPECT_EQ(failedWrite.err,
            test::notConverted(
                {"Conversion failed Error writing bin file " + dir.file("none/out.bin"),
                 "Error creating " + dir.file("none/out.bin") + "  No such file or directory"}));
}

}  // namespace
}  // namespace zanthery
