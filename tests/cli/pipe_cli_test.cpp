// "-" as INPUT reads standard input and as OUTPUT writes standard output, with the status lines
// on standard error; the built program between two pipes.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

#include "clitest.h"

namespace zanthery {
namespace {

using namespace std::string_literals;
using test::cliPath;
using test::convertedLines;
using test::fixture;
using test::lines;
using test::readFile;
using test::runProcess;
using test::TempDir;

const std::string IN = "/dev/stdin";
const std::string OUT = "/dev/stdout";

std::string image() {
  return readFile(fixture("binary/forty-five-bytes.bin"));
}

TEST(Pipes, ConvertFromStandardInputToStandardOutput) {
  const test::ProcessResult toHex = runProcess({cliPath(), "-t", "ihex", "-", "-"}, image());
  EXPECT_EQ(toHex.status, 0);
  EXPECT_EQ(toHex.out,
            ":20000000A9008D20D0A200BD10029D0004E8E00CD0F56048454C4C4F20574F524C44210072\n"
            ":0D0020000102030405060708090A0B0C0D78\n"
            ":00000001FF\n");
  // The note of the format chosen comes where the run chooses it, among the status lines.
  std::vector<std::string> err = convertedLines(IN, OUT, {{0, 0x2C}});
  err.insert(err.begin() + 5,
             "zanthery-cli: standard input: read as bin, raw binary: neither its content nor its "
             "extension names a format; give --from FORMAT to name one");
  EXPECT_EQ(toHex.err, lines(err));

  // Back again: detection finds the records on standard input.
  const test::ProcessResult back = runProcess({cliPath(), "-q", "-t", "bin", "-", "-"}, toHex.out);
  EXPECT_EQ(back.status, 0);
  EXPECT_EQ(back.out, image());
  EXPECT_EQ(back.err, "");
}

TEST(Pipes, EitherEndAlone) {
  TempDir dir;
  const std::string out = dir.file("out.srec");
  const test::ProcessResult fromPipe =
      runProcess({cliPath(), "-", out}, readFile(fixture("papertape/srec_cat-mos.pap")));
  EXPECT_EQ(fromPipe.status, 0);
  EXPECT_EQ(fromPipe.out, lines(convertedLines(IN, out, {{0x200, 0x22C}})));
  EXPECT_EQ(fromPipe.err, "");

  const test::ProcessResult toPipe = runProcess({cliPath(), "-t", "bin", out, "-"});
  EXPECT_EQ(toPipe.status, 0);
  EXPECT_EQ(toPipe.out, image());
  EXPECT_EQ(toPipe.err, lines(convertedLines(out, OUT, {{0x200, 0x22C}})));
}

// Notes and warnings speak of standard input by that name.
TEST(Pipes, WarnOfStandardInputByItsName) {
  // Without --from or an extension, lines of digits are not taken for binary.
  const test::ProcessResult lower = runProcess({cliPath(), "-q", "-t", "bin", "-", "-"},
                                               readFile(fixture("plainhex/xxd-lower-case.hex")));
  EXPECT_EQ(lower.status, 1);
  EXPECT_EQ(lower.err,
            "zanthery-cli: not converted: standard input: not read: it holds lines of text, not "
            "raw binary, and "
            "nothing names its format; give --from hex to read it as plain hex, or --from bin to "
            "read it as raw binary anyway\n");
  EXPECT_EQ(lower.out, "");

  const test::ProcessResult asHex =
      runProcess({cliPath(), "-q", "-f", "hex", "-t", "bin", "-", "-"}, "A9 00 zz\n");
  EXPECT_EQ(asHex.status, 0);
  EXPECT_EQ(asHex.err,
            "zanthery-cli: standard input: 2 other characters skipped: plain hex reads hex "
            "digits only\n");

  const test::ProcessResult asBinary =
      runProcess({cliPath(), "-q", "-f", "bin", "-t", "bin", "-", "-"},
                 readFile(fixture("intelhex/objcopy-binary.hex")));
  EXPECT_EQ(asBinary.err,
            "zanthery-cli: standard input holds Intel HEX records: read as bin, as --from asks; "
            "give --from ihex to read it as Intel HEX\n");
}

TEST(Pipes, SeveralPartsOfAFormatOfOneFileAPartFailBeforeAnythingIsWritten) {
  const std::string threeParts = readFile(fixture("intelhex/three-parts-gap-overlap.ihex"));
  const test::ProcessResult result = runProcess({cliPath(), "-t", "bin", "-", "-"}, threeParts);
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(
      result.err,
      lines({"Conversion started", "File to convert : ", IN, "Start address   : 0000",
             "Save to         : " + OUT, "Start address read  0000", "Conversion write started"}) +
          "zanthery-cli: 3 parts cannot go to standard output: bin writes one file a part; "
          "name an OUTPUT file\n");

  // A format that holds every part in one file takes them all.
  const test::ProcessResult oneFile = runProcess({cliPath(), "-t", "srec", "-", "-"}, threeParts);
  EXPECT_EQ(oneFile.status, 0);
  EXPECT_EQ(oneFile.out.substr(0, 17), "S00600004844521B\n");
}

// Each chip is a file of its own: two have no place in the one stream, and one is written there.
TEST(Pipes, SeveralChipsFailBeforeAnythingIsWritten) {
  const std::string rom = readFile(test::ROM);
  const test::ProcessResult twoChips =
      runProcess({cliPath(), "--from", "ihex", "--chip", "2716", "-t", "bin", "-", "-"}, rom);
  EXPECT_EQ(twoChips.status, 1);
  EXPECT_EQ(twoChips.out, "");
  EXPECT_EQ(twoChips.err,
            lines({"Conversion started", "File to convert : ", IN, "Start address   : 0000",
                   "Save to         : " + OUT, "Start address read  0000",
                   "Image cut into chips of 0800 bytes, FF where it holds no byte: E000-E7FF "
                   "and F800-FFFF",
                   "Conversion write started"}) +
                "zanthery-cli: 2 chips cannot go to standard output: each is a file of its own; "
                "name an OUTPUT file\n");

  const test::ProcessResult oneChip =
      runProcess({cliPath(), "-q", "--from", "ihex", "--chip", "2764", "-t", "bin", "-", "-"}, rom);
  EXPECT_EQ(oneChip.status, 0);
  EXPECT_EQ(oneChip.err, "");
  EXPECT_EQ(oneChip.out.size(), 0x2000u);
  EXPECT_EQ(oneChip.out.substr(0x1FFA), test::ROMVECTORS);
}

// A serial line that a monitor sends its records down stays open after the end record: the
// conversion ends there, and a read that fails ends there too, without waiting for more. The
// sender holds the line open until the program is done, or for a minute at most, so that a
// program that waited still ends the test.
TEST(Pipes, AStreamThatStaysOpenIsNotWaitedForAfterTheEndRecord) {
  TempDir dir;
  const std::string line = dir.file("line");
  ASSERT_EQ(::mkfifo(line.c_str(), 0600), 0);
  const struct {
    const char* sent;
    int status;
    std::string err;
  } cases[] = {
      {":03020000A90060F2\n:00000001FF\n", 0, ""},
      {":03020000A90060F3\n", 1,
       test::readFailed(line, "Checksum error in data reords", "line 1, column 17")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sent);
    std::mutex mutex;
    std::condition_variable changed;
    bool done = false;
    bool closedFirst = false;
    std::thread sender([&] {
      const int fd = ::open(line.c_str(), O_WRONLY);
      if (fd < 0) return;
      if (::write(fd, c.sent, std::strlen(c.sent)) < 0) closedFirst = true;
      std::unique_lock lock(mutex);
      closedFirst = !changed.wait_for(lock, std::chrono::minutes(1), [&] { return done; });
      ::close(fd);
    });
    const test::ProcessResult result =
        test::runProcess({cliPath(), "-q", "-y", "-f", "ihex", line, dir.file("out.bin")});
    {
      std::lock_guard lock(mutex);
      done = true;
    }
    changed.notify_one();
    sender.join();
    EXPECT_FALSE(closedFirst);
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(result.err, c.err);
  }
  EXPECT_EQ(readFile(dir.file("out.bin")), "\xA9\x00\x60"s);
}

TEST(Pipes, DescribeStandardInput) {
  const test::ProcessResult result =
      runProcess({cliPath(), "--info", "-"}, readFile(fixture("kimtape/three-bytes.tap")));
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out,
            "Format   kim, KIM-1 tape\n"
            "Tape ID  01\n"
            "Part  Start  End    Length  CRC-32    Sum16\n"
            "   1  0200   0202        3  645ADEA5  0109\n"
            "Total    3 bytes in 1 part, 3 addresses filled\n"
            "Map      0000-FFFF, 1 KiB a mark: # full, + partly filled, . empty\n"
            "         +...............................................................\n");
  EXPECT_EQ(result.err, "");

  // A read that fails names standard input alike in both its lines.
  const test::ProcessResult failed =
      runProcess({cliPath(), "--info", "-f", "ihex", "-"}, ":0300300002337A1F\n");
  EXPECT_EQ(failed.status, 1);
  EXPECT_EQ(failed.out, "");
  EXPECT_EQ(failed.err,
            "zanthery-cli: standard input: not read: Checksum error in data reords\n"
            "zanthery-cli: standard input: error at line 1, column 17\n");
}

TEST(Pipes, NeedTheOutputFormatNamedAndNoDirectory) {
  TempDir dir;
  const test::ProcessResult noFormat = runProcess({cliPath(), "-", "-"}, image());
  EXPECT_EQ(noFormat.status, 2);
  EXPECT_EQ(noFormat.err, test::usageError("no output format known for \"-\"; name one with --to"));
  // By any of its names: a batch reads each input to name its outputs before it converts it,
  // and a stream read twice is empty the second time.
  for (const char* input : {"-", "/dev/stdin", "/dev/fd/0"}) {
    SCOPED_TRACE(input);
    const test::ProcessResult intoDirectory =
        runProcess({cliPath(), "-t", "bin", "-o", dir.path(), input}, image());
    EXPECT_EQ(intoDirectory.status, 2);
    EXPECT_EQ(intoDirectory.err,
              test::usageError("standard input has no name to take into --output-dir"));
  }
  EXPECT_TRUE(dir.names().empty());
}

}  // namespace
}  // namespace zanthery
