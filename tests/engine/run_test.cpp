#include <sys/stat.h>

#include <algorithm>

#include "enginetest.h"
#include "image.h"
#include "numbertext.h"
#include "readnotes.h"
#include "recordinghost.h"
#include "run.h"
#include "state.h"
#include "steptext.h"

namespace zanthery {
namespace {

using namespace std::string_literals;
using test::headerLines;
using test::readFile;
using test::RecordingHost;
using test::TempDir;
using test::writeFile;

using Lines = std::vector<std::string>;

Lines concat(Lines first, const Lines& second) {
  first.insert(first.end(), second.begin(), second.end());
  return first;
}

class Run : public testing::Test {
 protected:
  void SetUp() override { test::resetEngine(); }

  // A host whose input file holds `bytes` and whose output name is `outName`, both in dir_.
  RecordingHost hostFor(const std::string& bytes, const std::string& outName) {
    RecordingHost host;
    host.loadName = dir_.file("in.bin");
    writeFile(host.loadName, bytes);
    host.chooseSaveName(dir_.file(outName));
    return host;
  }

  TempDir dir_;
};

TEST_F(Run, ReportsEveryStepOfAConversion) {
  RecordingHost host = hostFor("\xA9\x00\x60"s, "out.prg");
  host.startAddress = "$c000";
  host.output = "prg";
  EXPECT_TRUE(RUNCONVERSION(host));
  EXPECT_EQ(host.lines, concat(headerLines(host.loadName, host.saveName, "C000"),
                               {"Start address read  C000", "Conversion write started",
                                "File part 1 loaded, startaddress = C000 endaddress = C002",
                                "Bytes in part 1 3", "Total bytes 3", "Conversion finished to ",
                                host.saveName}));
  EXPECT_TRUE(host.messages.empty());
  EXPECT_EQ(readFile(host.saveName), "\x00\xC0\xA9\x00\x60"s);
  EXPECT_FALSE(LOADFILEOPEN);
  EXPECT_FALSE(SAVEFILEOPEN);
}

TEST_F(Run, ShowsThePrgLoadAddressAsTheStartAddressRead) {
  RecordingHost host = hostFor("\x01\x08\x0B", "out.bin");
  host.input = "prg";
  EXPECT_TRUE(RUNCONVERSION(host));
  EXPECT_EQ(host.lines[5], "Start address read  0801");
  EXPECT_EQ(host.lines[7], "File part 1 loaded, startaddress = 0801 endaddress = 0801");
  EXPECT_EQ(STARTADDRESS, 0x0801);
}

TEST_F(Run, ReportsAnEmptyPartAtZeroWithItsEndAsThirtyTwoBits) {
  RecordingHost host = hostFor("", "out.bin");
  EXPECT_TRUE(RUNCONVERSION(host));
  EXPECT_EQ(
      Lines(host.lines.begin() + 7, host.lines.end()),
      (Lines{"File part 1 loaded, startaddress = 0000 endaddress = FFFFFFFF", "Bytes in part 1 0",
             "Total bytes 0", "Conversion finished to ", host.saveName}));
}

// What the content shows is the host's to choose by, whether it names the format or not.
TEST_F(Run, HandsTheHostWhatItsInputHolds) {
  for (const bool names : {false, true}) {
    SCOPED_TRACE(names);
    RecordingHost host = hostFor(":03020000A90060F2\n:00000001FF\n", "out.bin");
    host.namesFormat = names;
    host.input = "ihex";
    host.answerYes = true;
    EXPECT_TRUE(RUNCONVERSION(host));
    EXPECT_EQ(host.detected, Lines{"ihex"});
  }
}

// A write the host cannot take is not begun: the reason is its message, and no file is written.
TEST_F(Run, EndsBeforeAWriteTheHostRefuses) {
  RecordingHost host = hostFor("\xA9\x00\x60"s, "out.bin");
  host.refusal = "no place for it";
  EXPECT_FALSE(RUNCONVERSION(host));
  EXPECT_EQ(host.lines, concat(headerLines(host.loadName, host.saveName),
                               {"Start address read  0000", "Conversion write started"}));
  EXPECT_EQ(host.messages, Lines{"no place for it"});
  EXPECT_EQ(dir_.names(), Lines{"in.bin"});
  EXPECT_FALSE(SAVEFILEOPEN);
}

TEST_F(Run, AsksForAnInputName) {
  RecordingHost host;
  host.chooseSaveName(dir_.file("out.bin"));
  EXPECT_FALSE(RUNCONVERSION(host));
  EXPECT_EQ(host.lines, Lines{"Conversion started"});
  EXPECT_EQ(host.messages, Lines{"Missing name for file to load from"});
  EXPECT_FALSE(LOADFILEOPEN);
}

TEST_F(Run, NamesAnInputItCannotOpen) {
  RecordingHost host = hostFor("", "out.bin");
  host.loadName = dir_.file("missing.bin");
  EXPECT_FALSE(RUNCONVERSION(host));
  host.loadName = dir_.path();
  EXPECT_FALSE(RUNCONVERSION(host));
  EXPECT_EQ(host.lines, (Lines{"Conversion started", "Conversion started"}));
  EXPECT_EQ(host.messages,
            (Lines{"Error opening " + dir_.file("missing.bin") + "  No such file or directory",
                   "Error opening " + dir_.path() + "  Is a directory"}));
  EXPECT_FALSE(LOADFILEOPEN);
  EXPECT_FALSE(test::fileExists(host.saveName));
}

TEST_F(Run, AsksForAnOutputNameLeavingTheInputOpenForTheNextRun) {
  RecordingHost host = hostFor("\x01", "");
  host.saveName = "";
  EXPECT_FALSE(RUNCONVERSION(host));
  EXPECT_EQ(host.lines, Lines{"Conversion started"});
  EXPECT_EQ(host.messages, Lines{"Missing name for file to save into"});
  EXPECT_TRUE(LOADFILEOPEN);

  // The next run closes it before it opens anything, even when its own open fails.
  host.loadName = dir_.file("missing.bin");
  EXPECT_FALSE(RUNCONVERSION(host));
  EXPECT_FALSE(LOADFILEOPEN);
}

TEST_F(Run, LeavesAnExistingOutputAloneWhenTheAnswerIsNo) {
  RecordingHost host = hostFor("\x01\x02", "out.bin");
  writeFile(host.saveName, "keep");
  EXPECT_FALSE(RUNCONVERSION(host));
  EXPECT_EQ(host.questions, Lines{"File exists|Overwrite existing file " + host.saveName + " ?"});
  EXPECT_EQ(host.lines, Lines{"Conversion started"});
  EXPECT_EQ(readFile(host.saveName), "keep");
  EXPECT_TRUE(LOADFILEOPEN);

  host.answerYes = true;
  EXPECT_TRUE(RUNCONVERSION(host));
  EXPECT_EQ(readFile(host.saveName), "\x01\x02");
}

TEST_F(Run, AsksNothingAboutADirectory) {
  RecordingHost host = hostFor("\x01", "out.bin");
  ASSERT_EQ(::mkdir(host.saveName.c_str(), 0755), 0);  // a directory is not a file to replace
  EXPECT_FALSE(RUNCONVERSION(host));
  EXPECT_TRUE(host.questions.empty());
  EXPECT_EQ(Lines(host.lines.end() - 2, host.lines.end()),
            (Lines{"Conversion failed Error writing bin file " + host.saveName,
                   "Error creating " + host.saveName + "  Is a directory"}));
}

// A writer of one file a part is asked about the files it writes, which the parts read name: one
// question names every one of them that is there, before any line about the conversion, and the
// chosen name, which it does not write, is not asked about.
TEST_F(Run, AsksOnceAboutEveryPartFileThatIsThere) {
  const std::string input = test::fixture("intelhex/three-parts-gap-overlap.ihex");
  const struct {
    const char* name;
    Lines existing;  // in the directory before the run
    const char* question;
  } cases[] = {
      {"two part files",
       {"out0400.bin", "out0C00.bin"},
       "Overwrite existing files DIR/out0400.bin, DIR/out0C00.bin ?"},
      {"one part file", {"out.bin", "out07F0.bin"}, "Overwrite existing file DIR/out07F0.bin ?"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    for (const std::string& name : c.existing)
      writeFile(dir.file(name), "old " + name);
    std::string question = c.question;
    for (size_t at; (at = question.find("DIR")) != std::string::npos;)
      question.replace(at, 3, dir.path());
    for (const bool yes : {false, true}) {
      test::resetEngine();
      RecordingHost host;
      host.loadName = input;
      host.input = "ihex";
      host.chooseSaveName(dir.file("out.bin"));
      host.answerYes = yes;
      EXPECT_EQ(RUNCONVERSION(host).converted(), yes);
      EXPECT_EQ(host.questions, Lines{"File exists|" + question});
      Lines names = c.existing;
      if (yes) {
        EXPECT_EQ(host.lines.size(), 16u);
        EXPECT_EQ(Lines(host.lines.begin(), host.lines.begin() + 5),
                  headerLines(input, host.saveName));
        names.insert(names.end(), {"out0400.bin", "out07F0.bin", "out0C00.bin"});
        std::sort(names.begin(), names.end());
        names.erase(std::unique(names.begin(), names.end()), names.end());
      } else {
        EXPECT_EQ(host.lines, Lines{"Conversion started"});
        EXPECT_TRUE(LOADFILEOPEN);
      }
      EXPECT_EQ(dir.names(), names);
      const bool chosenNameThere =
          std::find(c.existing.begin(), c.existing.end(), "out.bin") != c.existing.end();
      if (chosenNameThere) {
        EXPECT_EQ(readFile(dir.file("out.bin")), "old out.bin");
      }
    }
  }

  // Where none is there, nothing is asked, whatever the chosen name holds.
  TempDir dir;
  writeFile(dir.file("out.bin"), "kept");
  RecordingHost host;
  host.loadName = input;
  host.input = "ihex";
  host.chooseSaveName(dir.file("out.bin"));
  EXPECT_TRUE(RUNCONVERSION(host));
  EXPECT_TRUE(host.questions.empty());
  EXPECT_EQ(readFile(dir.file("out.bin")), "kept");
}

// Asked about before the read, as a writer of one file is, a writer of one file a part shows the
// same lines: the read comes first, but its lines follow the header, the start address there is
// the box's, and a KIM-1 tape's ID reaches the box only when the run goes on.
TEST_F(Run, ShowsTheLinesInTheirOrderWhereThePartsNameTheFiles) {
  RecordingHost host = hostFor("", "out.bin");
  host.loadName = test::fixture("kimtape/three-bytes.tap");
  host.input = "kim";
  writeFile(host.saveName, "old");
  EXPECT_FALSE(RUNCONVERSION(host));
  EXPECT_EQ(host.lines, Lines{"Conversion started"});
  EXPECT_EQ(host.tapeId, "00");

  host.answerYes = true;
  host.input = "prg";
  host.loadName = test::fixture("binary/ld65-c64.prg");
  host.startAddress = "C000";
  EXPECT_TRUE(RUNCONVERSION(host));
  EXPECT_EQ(Lines(host.lines.begin() + 1, host.lines.begin() + 8),
            concat(headerLines(host.loadName, host.saveName, "C000"),
                   {"Start address read  0801", "Conversion write started"}));
}

TEST_F(Run, EndsWithAnErrorOnAStartAddressThatIsNotHexadecimal) {
  RecordingHost host = hostFor("\x01", "out.bin");
  host.startAddress = "zz";
  EXPECT_THROW(RUNCONVERSION(host), ConvertError);
  EXPECT_EQ(host.lines, Lines{"Conversion started"});
  EXPECT_TRUE(LOADFILEOPEN);
}

TEST_F(Run, RefusesAStartAddressOutsideTheImage) {
  for (const char* start : {"10000", "FFFFFFFF"}) {
    SCOPED_TRACE(start);
    RecordingHost host = hostFor("\x01\x02", "out.bin");
    host.startAddress = start;
    BUFFER.fill(0);
    EXPECT_FALSE(RUNCONVERSION(host));
    EXPECT_EQ(host.lines, Lines{"Conversion started"});
    EXPECT_EQ(host.messages, Lines{"Not a valid start address, must be hex 0 .. FFFF"});
    EXPECT_TRUE(LOADFILEOPEN);
    EXPECT_EQ(test::imageBytes(0, 0xFFFF), std::string(65536, '\0'));
    EXPECT_FALSE(test::fileExists(host.saveName));
  }
}

TEST_F(Run, ReportsAFailedReadAndStops) {
  RecordingHost host = hostFor("\x01", "out.bin");
  host.input = "prg";
  EXPECT_FALSE(RUNCONVERSION(host));
  EXPECT_EQ(host.lines, concat(headerLines(host.loadName, host.saveName),
                               {"File is not a valid hex file, not loaded",
                                "Error is Error reading start address in PRG file"}));
  EXPECT_TRUE(LOADFILEOPEN);
  EXPECT_FALSE(test::fileExists(host.saveName));
}

// What a host adds of the read stands right after it: after the header lines, before the
// read's own report, whether the read worked or failed.
TEST_F(Run, TellsTheHostWhenTheReadIsDone) {
  struct MarkingHost : RecordingHost {
    void readFinished(const InputRead&, const Image&) override {
      lines.push_back("<read finished>");
    }
  };
  const struct {
    const char* input;
    std::string_view format;
    std::string reported;  // the line after the mark
  } cases[] = {
      {"\x01", "bin", "Start address read  0000"},
      {"\x01", "prg", "File is not a valid hex file, not loaded"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.format);
    test::resetEngine();
    MarkingHost host;
    host.loadName = dir_.file("in.bin");
    writeFile(host.loadName, c.input);
    host.chooseSaveName(dir_.file("out.bin"));
    host.input = c.format;
    host.answerYes = true;
    RUNCONVERSION(host);
    ASSERT_GE(host.lines.size(), 7u);
    EXPECT_EQ(Lines(host.lines.begin() + 4, host.lines.begin() + 7),
              (Lines{"Save to         : " + host.saveName, "<read finished>", c.reported}));
  }
}

// Where the files written are named after the parts, the host is told of the read only after
// the steps: it still sees the image, and what was skipped, as the read left them.
TEST_F(Run, TellsTheHostOfTheImageReadBeforeTheSteps) {
  struct LookingHost : RecordingHost {
    void readFinished(const InputRead& read, const Image& image) override {
      lines.push_back("<read " + RANGETEXT(image.parts.front()) + ", " +
                      std::to_string(read.notes.skipped.others) + " skipped>");
    }
  };
  RunSteps steps;
  steps.image.offset = Offset{Offset::Kind::By, 0x1000};
  for (const std::string_view output : {"bin", "srec"}) {
    SCOPED_TRACE(output);
    test::resetEngine();
    LookingHost host;
    host.loadName = dir_.file("in.hex");
    writeFile(host.loadName, "A9zz60\n");
    host.chooseSaveName(dir_.file("out." + std::string(output)));
    host.input = "hex";
    host.output = output;
    EXPECT_TRUE(RUNCONVERSION(host, steps));
    ASSERT_GE(host.lines.size(), 9u);
    EXPECT_EQ(Lines(host.lines.begin() + 5, host.lines.begin() + 9),
              (Lines{"<read 0000-0001, 2 skipped>", "Start address read  0000",
                     "Image moved by +1000", "Conversion write started"}));
    EXPECT_EQ(BUFFERPARTS[1], (TBUFFERPARTS{0x1000, 0x1001}));
    EXPECT_EQ(HEXSKIPPED.others, 2);
  }
}

// Each read of a merge is told of with what it noted itself, and an input to merge that cannot
// be opened is named right after the line that names it, wherever the files are named from.
TEST_F(Run, TellsTheHostOfEachMergedReadAndMessageInTheirPlace) {
  struct LookingHost : RecordingHost {
    void readFinished(const InputRead& read, const Image& image) override {
      lines.push_back("<read " + RANGETEXT(image.parts.front()) +
                      (read.notes.unread.place.known ? ", text after its end>" : ">"));
    }
    void message(const std::string& text) override { lines.push_back("<message " + text + ">"); }
  };
  const std::string a = dir_.file("a.ihex");
  const std::string b = dir_.file("b.ihex");
  const std::string none = dir_.file("none.ihex");
  writeFile(a, ":0100100001EE\n:00000001FF\ntrailing text\n");
  writeFile(b, ":0100200002DD\n:00000001FF\n");
  const auto linesUpToTheWrite = [&a](const std::string& merged, const std::string& out,
                                      const Lines& afterMerging) {
    return concat(
        {"Conversion started", "File to convert : ", a, "File to merge   : " + merged,
         "Start address   : 0000", "Save to         : " + out,
         "<read 0010-0010, text after its end>", "Start address read  0000", "Merging " + merged},
        afterMerging);
  };
  for (const std::string_view output : {"bin", "srec"}) {
    SCOPED_TRACE(output);
    const std::string out = dir_.file("out." + std::string(output));
    const struct {
      std::string merged;
      bool converted;
      Lines expected;
    } cases[] = {
        {b, true,
         linesUpToTheWrite(b, out,
                           {"<read 0020-0020>", "Start address read  0000",
                            "Image merged from 2 files", "Conversion write started"})},
        {none, false,
         linesUpToTheWrite(none, out,
                           {"<message Error opening " + none + "  No such file or directory>"})},
    };
    for (const auto& c : cases) {
      SCOPED_TRACE(c.merged);
      test::resetEngine();
      LookingHost host;
      host.loadName = a;
      host.chooseSaveName(out);
      host.input = "ihex";
      host.output = output;
      host.answerYes = true;
      RunSteps steps;
      steps.merged = {{c.merged, std::nullopt}};
      EXPECT_EQ(RUNCONVERSION(host, steps).converted(), c.converted);
      ASSERT_GE(host.lines.size(), c.expected.size());
      EXPECT_EQ(Lines(host.lines.begin(), host.lines.begin() + std::ssize(c.expected)), c.expected);
    }
  }
}

TEST_F(Run, ReportsAFailedWriteAndClosesBothFiles) {
  RecordingHost host = hostFor("\x01", "missing/out.bin");
  EXPECT_FALSE(RUNCONVERSION(host));
  EXPECT_EQ(Lines(host.lines.begin() + 5, host.lines.end()),
            (Lines{"Start address read  0000", "Conversion write started",
                   "Conversion failed Error writing bin file " + host.saveName,
                   "Error creating " + host.saveName + "  No such file or directory"}));
  EXPECT_FALSE(LOADFILEOPEN);
  EXPECT_FALSE(SAVEFILEOPEN);
}

TEST_F(Run, SurfacesAWriteErrorBeforeItReportsSuccess) {
  RecordingHost host = hostFor("\x01\x02\x03", "unused");
  host.chooseSaveName("/dev/full");
  host.answerYes = true;
  EXPECT_THROW(RUNCONVERSION(host), IoError);
  EXPECT_EQ(host.lines.back(), "Conversion write started");
  EXPECT_TRUE(SAVEFILEOPEN);

  // The next run's writer closes what the failed one left open and works.
  RecordingHost next = hostFor("\x04", "next.bin");
  EXPECT_TRUE(RUNCONVERSION(next));
  EXPECT_EQ(readFile(next.saveName), "\x04");
}

TEST_F(Run, EndsWithAnErrorOnATapeIdThatIsNotHexadecimal) {
  RecordingHost host = hostFor("\x01", "out.tap");
  host.output = "kim";
  host.tapeId = "zz";
  EXPECT_THROW(RUNCONVERSION(host), ConvertError);
  EXPECT_EQ(host.lines.back(), "Conversion write started");
  EXPECT_EQ(dir_.names(), Lines{"in.bin"});
}

// Memory that runs out ends the run with a text a host can show, as the window shows an error.
TEST_F(Run, EndsWithItsOwnTextWhereMemoryRunsOut) {
  struct WithoutMemory : RecordingHost {
    void statusLine(const std::string& line, StatusKind kind) override {
      if (line == "Conversion write started") throw std::bad_alloc();
      RecordingHost::statusLine(line, kind);
    }
  };
  WithoutMemory host;
  host.loadName = dir_.file("in.bin");
  writeFile(host.loadName, "\x01");
  host.chooseSaveName(dir_.file("out.bin"));
  try {
    RUNCONVERSION(host);
    ADD_FAILURE() << "converted";
  } catch (const OutOfMemory& error) {
    EXPECT_STREQ(error.what(), "Out of memory");
  }
  EXPECT_EQ(dir_.names(), Lines{"in.bin"});
}

// A read that fails halfway leaves its part unfinished; the next run starts from a clean table.
TEST_F(Run, StartsCleanAfterAReadThatFailedInsideAPart) {
  RecordingHost host = hostFor("0300: 01 02 03\n0303: 04", "out.bin");
  host.input = "apple1";
  EXPECT_FALSE(RUNCONVERSION(host));
  EXPECT_EQ(host.lines.back(), "Error is Error reading Apple 1 hex file , invalid data");

  RecordingHost next = hostFor(":0100100001EE\n:00000001FF\n", "next.bin");
  next.input = "ihex";
  EXPECT_TRUE(RUNCONVERSION(next));
  EXPECT_EQ(test::partsLoaded(), (test::Parts{{0x0010, 0x0010, "\x01"}}));
  EXPECT_EQ(readFile(next.saveName), "\x01");
}

// The host learns which lines report a failure from their kind, never from their words.
TEST_F(Run, MarksTheLinesThatReportAFailure) {
  const struct {
    const char* name;
    const char* input;
    std::string_view format;
    const char* outName;
    Lines failures;  // the lines marked as failures, in their order
  } cases[] = {
      {"converted", "\x01", "bin", "converted.bin", {}},
      {"failed read",
       "\x01",
       "prg",
       "unread.bin",
       {"File is not a valid hex file, not loaded",
        "Error is Error reading start address in PRG file"}},
      {"empty input", "", "apple1", "empty.bin", {"Empty input file, nothing to convert to"}},
      {"failed write",
       "\x01",
       "bin",
       "missing/out.bin",
       {"Conversion failed Error writing bin file " + dir_.file("missing/out.bin"),
        "Error creating " + dir_.file("missing/out.bin") + "  No such file or directory"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RecordingHost host = hostFor(c.input, c.outName);
    host.input = c.format;
    RUNCONVERSION(host);
    ASSERT_EQ(host.kinds.size(), host.lines.size());
    Lines failures;
    for (size_t i = 0; i < host.lines.size(); ++i) {
      if (host.kinds[i] == StatusKind::Failure) failures.push_back(host.lines[i]);
    }
    EXPECT_EQ(failures, c.failures);
    // Failure lines end the run's story: nothing ordinary follows them.
    if (!failures.empty()) {
      EXPECT_EQ(host.lines.back(), failures.back());
    }
  }
}

}  // namespace
}  // namespace zanthery
