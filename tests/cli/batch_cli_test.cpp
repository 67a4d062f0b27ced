// Many files in one call: -t FORMAT -o DIR INPUT... converts each INPUT into DIR in a run of
// its own, as a call for that file alone would.
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>

#include "clitest.h"

namespace zanthery {
namespace {

using namespace std::string_literals;
using test::convertedLines;
using test::fixture;
using test::lines;
using test::readFile;
using test::runCli;
using test::TempDir;
using test::writeFile;

struct Batch {
  TempDir dir;
  std::string out = dir.file("out");
  Batch() { ::mkdir(out.c_str(), 0755); }
  std::string input(const std::string& name, const std::string& bytes) {
    writeFile(dir.file(name), bytes);
    return dir.file(name);
  }
  std::string output(const std::string& name) const { return out + "/" + name; }
  std::vector<std::string> outputs() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(out))
      names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
};

std::vector<std::string> joined(std::vector<std::vector<std::string>> groups) {
  std::vector<std::string> all;
  for (const auto& group : groups)
    all.insert(all.end(), group.begin(), group.end());
  return all;
}

TEST(Batch, ConvertsEachFileAndGoesOnPastOneThatFails) {
  Batch batch;
  const std::string hex = batch.input("prog.hex", readFile(fixture("intelhex/objcopy-binary.hex")));
  const std::string bad = batch.input("bad.ihex", ":0300300002337A1F\n:00000001FF\n");
  const std::string tape = batch.input("tape.v1.tap", readFile(fixture("kimtape/three-bytes.tap")));
  const test::Outcome result = runCli({"-t", "srec", "-o", batch.out, hex, bad, tape});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(
      result.out,
      lines(joined(
          {convertedLines(hex, batch.output("prog.srec"), {{0, 0x2C}}),
           {"Conversion started", "File to convert : ", bad, "Start address   : 0000",
            "Save to         : " + batch.output("bad.srec"),
            "File is not a valid hex file, not loaded", "Error is Checksum error in data reords"},
           convertedLines(tape, batch.output("tape.v1.srec"), {{0x200, 0x202}}),
           {"KIM tape ID = 01", "2 converted, 1 failed"}})));
  EXPECT_EQ(result.err,
            "zanthery-cli: " + hex +
                " holds Intel HEX records: read as ihex; give --from hex to read it "
                "as plain hex\n" +
                test::readFailed(bad, "Checksum error in data reords", "line 1, column 17"));
  EXPECT_EQ(batch.outputs(), (std::vector<std::string>{"prog.srec", "tape.v1.srec"}));
  EXPECT_EQ(readFile(batch.output("tape.v1.srec")),
            "S00600004844521B\nS1060200A90060EE\nS5030001FB\nS9030000FC\n");

  // Quiet: the reasons of the failures alone, and the exit status.
  const test::Outcome quiet = runCli({"-q", "-y", "-t", "srec", "-o", batch.out + "/", hex, bad});
  EXPECT_EQ(quiet.status, 1);
  EXPECT_EQ(quiet.out, "");
  EXPECT_EQ(quiet.err, test::readFailed(bad, "Checksum error in data reords", "line 1, column 17"));
}

TEST(Batch, AsksBeforeOverwritingAndNamesPartsAsForOneFile) {
  Batch batch;
  const std::string parts =
      batch.input("three.ihex", readFile(fixture("intelhex/three-parts-gap-overlap.ihex")));
  const std::string one = batch.input("one.bin", "\x01\x02");
  writeFile(batch.output("one.bin"), "old");
  const test::Outcome kept = runCli({"-q", "-t", "bin", "-o", batch.out, one, parts});
  EXPECT_EQ(kept.status, 1);
  // The input's own parts that overlap, which the image read holds, are warned of all the same.
  EXPECT_EQ(kept.err, "zanthery-cli: Overwrite existing file " + batch.output("one.bin") +
                          " ?\nzanthery-cli: not overwritten: no terminal to ask; use --yes to "
                          "overwrite\nzanthery-cli: " +
                          parts +
                          ": Parts 1 and 3 overlap at 07F0-07FF: the image holds part 3's bytes "
                          "there\n");
  EXPECT_EQ(readFile(batch.output("one.bin")), "old");
  EXPECT_EQ(batch.outputs(), (std::vector<std::string>{"one.bin", "three0400.bin", "three07F0.bin",
                                                       "three0C00.bin"}));

  const test::Outcome replaced = runCli({"-y", "-t", "bin", "-o", batch.out, one});
  EXPECT_EQ(replaced.status, 0);
  EXPECT_TRUE(replaced.out.ends_with("\n1 converted, 0 failed\n")) << replaced.out;
  EXPECT_EQ(readFile(batch.output("one.bin")), "\x01\x02");
}

// Each run starts from the options given: a tape read leaves its ID in the Tape ID box and a
// PRG its load address in the start address, and neither may reach the next file's output.
TEST(Batch, NothingOfOneFilesRunReachesTheNext) {
  Batch batch;
  const std::string tape = batch.input("a.tap", readFile(fixture("kimtape/three-bytes.tap")));
  const std::string prg = batch.input("b.prg", "\x00\xC0\xEA"s);
  const std::string bin = batch.input("c.bin", "\xEA\xEA"s);
  const test::Outcome result =
      runCli({"-q", "-i", "07", "-t", "kim", "-o", batch.out, tape, prg, bin});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.err, "");
  // The tape keeps its own ID; the others take the one given.
  EXPECT_EQ(readFile(batch.output("a.tap")), readFile(tape));
  EXPECT_EQ(readFile(batch.output("b.tap")), "*\x07\x00\xC0\x00\xC0\xEA/\x6A\x02\x04\x04\x04\x04"s);
  EXPECT_EQ(readFile(batch.output("c.tap")),
            "*\x07\x00\x00\x01\x00\xEA\xEA/\xD5\x01\x04\x04\x04\x04"s);
}

// Outputs are checked before the first conversion: two inputs that would write one name, or an
// output that would be written over an input still to be converted, convert nothing.
TEST(Batch, RefusesOutputsThatCollideBeforeItWritesAnything) {
  Batch batch;
  const std::string bin = batch.input("a.bin", "\x01\x02");
  const std::string hex = batch.input("a.ihex", ":0100100001EE\n:00000001FF\n");
  const std::string nothing =
      "zanthery-cli: nothing converted: each input needs an output of its own\n";
  const test::Outcome colliding = runCli({"-y", "-t", "srec", "-o", batch.out, bin, hex});
  EXPECT_EQ(colliding.status, 1);
  EXPECT_EQ(colliding.out, "");
  EXPECT_EQ(colliding.err, "zanthery-cli: " + bin + " and " + hex + " would both be written to " +
                               batch.output("a.srec") + "\n" + nothing);
  EXPECT_EQ(batch.outputs(), std::vector<std::string>{});

  EXPECT_EQ(readFile(bin), "\x01\x02");

  // Where an output name leads to an input converted later, by a link, that input is refused
  // too, however its own name reads.
  const std::string tape = "S00600004844521B\nS1040200AA4F\nS9030000FC\n";
  ASSERT_EQ(::mkdir(batch.dir.file("kept").c_str(), 0755), 0);
  const std::string linked = batch.input("kept/b.srec", tape);
  ASSERT_EQ(::symlink(linked.c_str(), batch.output("a.srec").c_str()), 0);
  const test::Outcome overInput = runCli({"-y", "-t", "srec", "-o", batch.out, hex, linked});
  EXPECT_EQ(overInput.status, 1);
  EXPECT_EQ(overInput.out, "");
  EXPECT_EQ(overInput.err, "zanthery-cli: " + hex + " would be written over " + linked +
                               ", an input converted after it\n" + nothing);
  EXPECT_EQ(readFile(linked), tape);
  EXPECT_EQ(batch.outputs(), std::vector<std::string>{"a.srec"});

  // An input converted into itself is no collision: it is read whole before it is replaced.
  const test::Outcome itself =
      runCli({"-q", "-y", "-t", "srec", "-o", batch.dir.file("kept"), linked});
  EXPECT_EQ(itself.status, 0) << itself.err;
  EXPECT_EQ(readFile(linked), "S00600004844521B\nS1040200AA4F\nS5030001FB\nS9030000FC\n");
}

// For a format of one file a part, the names checked are the part files, which the inputs' parts
// name.
TEST(Batch, ChecksThePartFilesOfAFormatOfOneFileAPart) {
  Batch batch;
  const std::string twoParts = ":0102000001FC\n:0103000002FA\n:00000001FF\n";
  const std::string parts = batch.input("a.ihex", twoParts);
  const std::string onePart = batch.input("a0200.ahex", "0400: 03\n");
  const std::string nothing =
      "zanthery-cli: nothing converted: each input needs an output of its own\n";
  const test::Outcome colliding = runCli({"-y", "-t", "bin", "-o", batch.out, parts, onePart});
  EXPECT_EQ(colliding.status, 1);
  EXPECT_EQ(colliding.err, "zanthery-cli: " + parts + " and " + onePart +
                               " would both be written to " + batch.output("a0200.bin") + "\n" +
                               nothing);
  EXPECT_EQ(batch.outputs(), std::vector<std::string>{});

  const std::string firstPart = batch.input("a0200.bin", "\x01");
  const test::Outcome overInput =
      runCli({"-y", "-t", "bin", "-o", batch.dir.path(), parts, firstPart});
  EXPECT_EQ(overInput.status, 1);
  EXPECT_EQ(overInput.err, "zanthery-cli: " + parts + " would be written over " + firstPart +
                               ", an input converted after it\n" + nothing);
  EXPECT_EQ(readFile(firstPart), "\x01");
  EXPECT_EQ(batch.dir.names(),
            (std::vector<std::string>{"a.ihex", "a0200.ahex", "a0200.bin", "out"}));
}

// Chips are named by their windows as part files are by their parts: a chip that would be written
// over an input still to be converted stops the batch.
TEST(Batch, ChecksTheFilesOfChips) {
  Batch batch;
  const std::string image = batch.input("a.bin", std::string(0x0C00, '\x5A'));
  const std::string later = batch.input("a0800.bin", "\x01");
  const test::Outcome refused =
      runCli({"-y", "-t", "bin", "--chip", "2716", "-o", batch.dir.path(), image, later});
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.out, "");
  EXPECT_EQ(refused.err, "zanthery-cli: " + image + " would be written over " + later +
                             ", an input converted after it\n" +
                             "zanthery-cli: nothing converted: each input needs an output of its "
                             "own\n");
  EXPECT_EQ(readFile(later), "\x01");
  EXPECT_EQ(batch.dir.names(), (std::vector<std::string>{"a.bin", "a0800.bin", "out"}));
}

// Lanes are named after the output whatever the format: a lane that would be written over an
// input still to be converted stops the batch, for a format of one file for all parts too.
TEST(Batch, ChecksTheFilesOfLanes) {
  Batch batch;
  const std::string image = batch.input("a.bin", "\x01\x02\x03\x04"s);
  const std::string tape = ":0100100001EE\n:00000001FF\n";
  const std::string later = batch.input("a_0.ihex", tape);
  const test::Outcome refused =
      runCli({"-y", "-t", "ihex", "--lanes", "2", "-o", batch.dir.path(), image, later});
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.out, "");
  EXPECT_EQ(refused.err, "zanthery-cli: " + image + " would be written over " + later +
                             ", an input converted after it\n" +
                             "zanthery-cli: nothing converted: each input needs an output of its "
                             "own\n");
  EXPECT_EQ(readFile(later), tape);
  EXPECT_EQ(batch.dir.names(), (std::vector<std::string>{"a.bin", "a_0.ihex", "out"}));
}

TEST(Batch, RefusesADirectoryThatIsNotThere) {
  TempDir dir;
  writeFile(dir.file("a.bin"), "\x01");
  const test::Outcome result = runCli({"-t", "ihex", "-o", dir.file("none"), dir.file("a.bin")});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, "zanthery-cli: no directory " + dir.file("none") + " to convert into\n");
  EXPECT_EQ(dir.names(), std::vector<std::string>{"a.bin"});
}

}  // namespace
}  // namespace zanthery
