// What a run does to the files it writes over: a write that fails leaves each old file whole,
// parts that would share a name fail the writer before it writes, and a file that cannot be
// created is reported with the system's reason.
#include <sys/stat.h>
#include <unistd.h>

#include <map>

#include "enginetest.h"
#include "recordinghost.h"
#include "run.h"
#include "state.h"
#include "writerfiles.h"

namespace zanthery {
namespace {

using test::readFile;
using test::RecordingHost;
using test::TempDir;
using test::writeFile;

using Lines = std::vector<std::string>;
using Files = std::map<std::string, std::string>;  // name in the directory: bytes

// The files of a directory with their bytes.
Files filesIn(const TempDir& dir) {
  Files files;
  for (const std::string& name : dir.names())
    files[name] = readFile(dir.file(name));
  return files;
}

// Writes the image as Intel HEX to `name`, as an input that gives the run these parts.
void writeImageAsInput(const std::string& name) {
  SPLITSAVEFILENAME(name);
  test::writer("ihex")(test::NOSHAPE);
  ASSERT_TRUE(SAVED);
}

// Three parts: a short one, a long one and a short one, in three corners of the image, or of the
// part of it that the writer of `format` holds.
void threeParts(const Format& format = FORMAT("ihex")) {
  test::resetEngine();
  std::string bytes(3000, '\0');
  for (size_t i = 0; i < bytes.size(); ++i)
    bytes[i] = static_cast<char>(i * 13);
  // A writer of one vector takes the long one alone.
  if (test::heldParts(format) == 1) {
    test::addPart(0x1000, bytes);
    return;
  }
  test::addPart(test::heldAddress(format, 0x0200), std::string(16, '\x11'));
  test::addPart(test::heldAddress(format, 0x1000), bytes);
  test::addPart(test::heldAddress(format, 0xE000), std::string(16, '\x22'));
}

std::string outputName(const Format& format) {
  return "out" + std::string(format.extensions[0].empty() ? ".asm" : format.extensions[0]);
}

RecordingHost hostFor(const std::string& input, const TempDir& dir, const Format& format) {
  RecordingHost host;
  host.loadName = input;
  host.input = "ihex";
  host.output = format.key;
  host.answerYes = true;
  host.chooseSaveName(dir.file(outputName(format)));
  return host;
}

// Every writer, with the file system full at its first write and at its last, which for a short
// file is the one in close: the run ends with the error, every old file holds its old bytes, the
// parts before the failing one too, and no new name and no hidden file is left. The next run,
// with room again, writes everything.
TEST(FailedWrites, LeaveEveryOldFileTheWriterDidNotFinish) {
  TempDir inputs;
  const struct {
    const char* name;
    uint64_t (*limit)(uint64_t failingSize);
  } faults[] = {
      {"full at the first write", [](uint64_t) -> uint64_t { return 100; }},
      {"full at the last write", [](uint64_t size) { return size - 1; }},
  };
  for (const Format& format : FORMATS) {
    threeParts(format);
    writeImageAsInput(inputs.file("in.ihex"));
    TempDir clean;
    test::resetEngine();
    RecordingHost first = hostFor(inputs.file("in.ihex"), clean, format);
    ASSERT_TRUE(RUNCONVERSION(first)) << format.key;
    const Files written = filesIn(clean);
    ASSERT_EQ(written.size(), format.onePartPerFile ? 3u : 1u);
    // The long part's file, the second where each part has its own, or the one file.
    const std::string longest =
        format.onePartPerFile ? std::next(written.begin())->first : written.begin()->first;
    for (const auto& fault : faults) {
      SCOPED_TRACE(std::string(format.key) + ", " + fault.name);
      // The file that fails: the first, in the order of the parts, that the limit cuts.
      const uint64_t most = fault.limit(written.at(longest).size());
      const std::string failing =
          std::find_if(written.begin(), written.end(), [most](const auto& file) {
            return file.second.size() > most;
          })->first;
      TempDir dir;
      // The last part's file of a writer of one file a part is a new name.
      Files old;
      for (const auto& [name, bytes] : written) {
        if (format.onePartPerFile && name == written.rbegin()->first) continue;
        old[name] = "old " + name;
        writeFile(dir.file(name), old[name]);
      }
      test::resetEngine();
      RecordingHost host = hostFor(inputs.file("in.ihex"), dir, format);
      try {
        test::FileSizeLimit limit(most);
        RUNCONVERSION(host);
        ADD_FAILURE() << "converted";
      } catch (const IoError& error) {
        EXPECT_EQ(error.fileName(), dir.file(failing));
        EXPECT_EQ(error.description(), "File too large");
      }
      EXPECT_EQ(host.lines.back(), "Conversion write started");
      EXPECT_EQ(filesIn(dir), old);

      RecordingHost again = hostFor(inputs.file("in.ihex"), dir, format);
      EXPECT_TRUE(RUNCONVERSION(again));
      EXPECT_EQ(filesIn(dir), written);
    }
  }
}

// A writer of one file a part that cannot create its second part's file fails with that name,
// and the first part's file, complete by then, replaces nothing and takes no new name.
TEST(FailedWrites, OfALaterPartLeaveTheEarlierPartsFilesAsTheyWere) {
  TempDir inputs;
  threeParts();
  writeImageAsInput(inputs.file("in.ihex"));
  for (const Format& format : FORMATS) {
    if (!format.onePartPerFile) continue;
    SCOPED_TRACE(format.key);
    const std::string extension(EXTENSIONOF(outputName(format)));
    for (const bool firstThere : {true, false}) {
      TempDir dir;
      if (firstThere) writeFile(dir.file("out0200" + extension), "old");
      ASSERT_EQ(::mkdir(dir.file("out1000" + extension).c_str(), 0755), 0);
      const Lines before = dir.names();
      test::resetEngine();
      RecordingHost host = hostFor(inputs.file("in.ihex"), dir, format);
      EXPECT_FALSE(RUNCONVERSION(host));
      const std::string failing = dir.file("out1000" + extension);
      EXPECT_EQ(Lines(host.lines.end() - 2, host.lines.end()),
                (Lines{"Conversion failed " + test::cannotCreateText(format.key, failing),
                       "Error creating " + failing + "  Is a directory"}));
      EXPECT_EQ(dir.names(), before);
      if (firstThere) {
        EXPECT_EQ(readFile(dir.file("out0200" + extension)), "old");
      }
    }
  }
}

// The Intel HEX file of a user who wrote 0200-02FF and later 0200-020F: written to a format of
// one file per part, the second file would take the first one's name and place.
TEST(CollidingPartNames, FailTheWriterBeforeItOpensAnyFile) {
  for (const Format& format : FORMATS) {
    if (!format.onePartPerFile) continue;
    SCOPED_TRACE(format.key);
    test::resetEngine();
    TempDir dir;
    const std::string extension(EXTENSIONOF(outputName(format)));
    writeFile(dir.file("out0200" + extension), "old");
    RecordingHost host;
    host.loadName = test::fixture("intelhex/same-start-twice.ihex");
    host.input = "ihex";
    host.output = format.key;
    host.answerYes = true;
    host.chooseSaveName(dir.file("out" + extension));
    EXPECT_FALSE(RUNCONVERSION(host));
    EXPECT_EQ(Lines(host.lines.begin() + 5, host.lines.end()),
              (Lines{"Start address read  0000", "Conversion write started",
                     "Conversion failed Parts 1 and 2 both start at 0200, so both would be "
                     "written to " +
                         dir.file("out0200" + extension)}));
    EXPECT_EQ(host.kinds.back(), StatusKind::Failure);
    EXPECT_EQ(filesIn(dir), (Files{{"out0200" + extension, "old"}}));
    EXPECT_FALSE(SAVEFILEOPEN);
  }
}

TEST(CollidingPartNames, NameTheFirstTwoPartsThatShareAName) {
  test::resetEngine();
  TempDir dir;
  SPLITSAVEFILENAME(dir.file("out.bin"));
  for (const int32_t start : {0x0300, 0x0100, 0x0200, 0x0100, 0x0200})
    test::addPart(start, "\x01");
  test::writer("bin")(test::NOSHAPE);
  EXPECT_FALSE(SAVED);
  EXPECT_EQ(EXITREASON, "Parts 2 and 4 both start at 0100, so both would be written to " +
                            dir.file("out0100.bin"));
  EXPECT_EQ(dir.names(), Lines{});
}

// A writer that cannot create its file says so with its own text, and the run adds the name and
// the system's reason as a second failure line.
TEST(FailedCreates, AreFollowedByTheSystemsReason) {
  TempDir dir;
  ASSERT_EQ(::mkdir(dir.file("sub").c_str(), 0755), 0);
  writeFile(dir.file("in.bin"), "\x01\x02");
  const struct {
    const char* name;
    std::string directory;
    std::string file;
    const char* reason;
  } faults[] = {
      {"missing directory", dir.file("none/"), "out", "No such file or directory"},
      {"a directory", dir.file(""), "sub", "Is a directory"},
      {"link to nothing", dir.file(""), "dangling",
       "Symbolic link to a missing file, not followed"},
  };
  ASSERT_EQ(::symlink("nowhere", dir.file("dangling").c_str()), 0);
  for (const Format& format : FORMATS) {
    for (const auto& fault : faults) {
      SCOPED_TRACE(std::string(format.key) + ", " + fault.name);
      test::resetEngine();
      RecordingHost host;
      host.loadName = dir.file("in.bin");
      host.output = format.key;
      host.startAddress = INTTOHEX(test::heldAddress(format, 0), 4);
      host.chooseSaveName(fault.directory + fault.file);
      EXPECT_FALSE(RUNCONVERSION(host));
      EXPECT_EQ(Lines(host.lines.end() - 2, host.lines.end()),
                (Lines{"Conversion failed " +
                           test::cannotCreateText(format.key, fault.directory + fault.file),
                       "Error creating " + fault.directory + fault.file + "  " + fault.reason}));
      EXPECT_EQ(host.kinds.back(), StatusKind::Failure);
      EXPECT_EQ(dir.names(), (Lines{"dangling", "in.bin", "sub"}));
    }
  }
}

}  // namespace
}  // namespace zanthery
