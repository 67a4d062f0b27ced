// What a run hands back to its host: how far it went, why it stopped there, the files it wrote and
// each input it read, told apart for every way a run ends.
#include <functional>

#include "enginetest.h"
#include "image.h"
#include "recordinghost.h"
#include "run.h"

namespace zanthery {
namespace {

using test::RecordingHost;
using test::TempDir;
using test::writeFile;

// One way a run can end. setUp fills a fresh host, steps and directory before the run, and the
// other fields are what the outcome must then hold. An empty reason demands an empty text, except
// with RunStop::Message, where it leaves the wording open.
struct OutcomeCase {
  const char* name;
  std::function<void(RecordingHost&, RunSteps&, const TempDir&)> setUp;
  RunStage stage;
  RunStop stop;
  std::string reason;
  std::vector<std::string> written;  // names in the directory
  std::vector<std::string> read;     // the format of each input the host was told of
};

// An Intel HEX file of two parts, 0300-0301 and 1000-1000, with a start address record.
const std::string TWOPARTS = ":020300000102F8\n:01100000AA45\n:0400000500000300F4\n:00000001FF\n";

void twoParts(RecordingHost& host, const TempDir& dir, std::string_view output) {
  host.loadName = dir.file("in.ihex");
  writeFile(host.loadName, TWOPARTS);
  host.input = "ihex";
  host.output = output;
  host.chooseSaveName(dir.file(std::string("out.") + (output == "bin" ? "bin" : "srec")));
}

// Stage and stop are checked separately because neither implies the other: a run that stops at
// Shaped may have been declined or may have failed to write.
TEST(RunOutcome, TellsHowFarTheRunWentAndWhy) {
  const OutcomeCase cases[] = {
      {"MissingInputName",
       [](RecordingHost&, RunSteps&, const TempDir&) {},
       RunStage::NotStarted,
       RunStop::Message,
       "Missing name for file to load from",
       {},
       {}},
      {"DeclinedQuestion",
       [](RecordingHost& host, RunSteps&, const TempDir& dir) {
         twoParts(host, dir, "srec");
         // The existing file raises the question before the input is read, so the run stops at
         // Opened and lists no input.
         writeFile(dir.file("out.srec"), "old");
       },
       RunStage::Opened,
       RunStop::Declined,
       "",
       {},
       {}},
      {"DeclinedQuestionAboutPartFiles",
       [](RecordingHost& host, RunSteps&, const TempDir& dir) {
         twoParts(host, dir, "bin");
         // The names of part files contain start addresses, which are known only after reading and
         // shaping. The question therefore comes at Shaped here, not at Opened as for a single
         // file.
         writeFile(dir.file("out0300.bin"), "old");
       },
       RunStage::Shaped,
       RunStop::Declined,
       "",
       {},
       {}},
      {"FailedRead",
       [](RecordingHost& host, RunSteps&, const TempDir& dir) {
         twoParts(host, dir, "srec");
         // The bytes 02, 03, 00, 00, 01 and 02 add up to 08, so the checksum would have to be F8.
         // An input that fails to read is still listed among the inputs.
         writeFile(host.loadName, ":020300000102F9\n");
       },
       RunStage::Opened,
       RunStop::NotRead,
       "Checksum error in data reords",
       {},
       {"ihex"}},
      {"FailedStep",
       [](RecordingHost& host, RunSteps& steps, const TempDir& dir) {
         twoParts(host, dir, "srec");
         // The range misses both 0300-0301 and 1000, so cropping has nothing to keep. The stage
         // stays at Read because shaping did not finish.
         steps.image.crop = {{0x2000, 0x20FF}};
       },
       RunStage::Read,
       RunStop::NotShaped,
       "Nothing of the image lies in 2000-20FF",
       {},
       {"ihex"}},
      {"StepsLeaveNothing",
       [](RecordingHost& host, RunSteps& steps, const TempDir& dir) {
         twoParts(host, dir, "srec");
         host.input = "bin";
         // An empty raw file reads without an error but yields no bytes. That ends as Empty with
         // no reason text, unlike the failed crop above.
         writeFile(host.loadName, "");
         steps.image.join = true;
       },
       RunStage::Read,
       RunStop::Empty,
       "",
       {},
       {"bin"}},
      {"FailedWrite",
       [](RecordingHost& host, RunSteps&, const TempDir& dir) {
         twoParts(host, dir, "srec");
         // The directory "none" does not exist, so the file cannot be made. The image is ready by
         // then, which is why the stage is Shaped; the reason gives the file's name without its
         // directory.
         host.chooseSaveName(dir.file("none/out.srec"));
       },
       RunStage::Shaped,
       RunStop::NotWritten,
       "Error writing to S-record file out.srec",
       {},
       {"ihex"}},
      {"RefusedWrite",
       [](RecordingHost& host, RunSteps&, const TempDir& dir) {
         twoParts(host, dir, "srec");
         host.refusal = "not here";
       },
       RunStage::Refused,
       RunStop::Refused,
       "not here",
       {},
       {"ihex"}},
      {"OneFileForEveryPart",
       [](RecordingHost& host, RunSteps&, const TempDir& dir) { twoParts(host, dir, "srec"); },
       RunStage::Written,
       RunStop::None,
       "",
       {"out.srec"},
       {"ihex"}},
      {"AFileForEachPart",
       [](RecordingHost& host, RunSteps&, const TempDir& dir) { twoParts(host, dir, "bin"); },
       RunStage::Written,
       RunStop::None,
       "",
       {"out0300.bin", "out1000.bin"},
       {"ihex"}},
      {"Chips",
       [](RecordingHost& host, RunSteps& steps, const TempDir& dir) {
         twoParts(host, dir, "srec");
         // Chips of 0x800 bytes put 0300 into the one at 0000 and 1000 into the one at 1000. The
         // chip at 0800 between them holds nothing and gets no file.
         steps.chips.size = 0x800;
       },
       RunStage::Written,
       RunStop::None,
       "",
       {"out0000.srec", "out1000.srec"},
       {"ihex"}},
      {"MergedInputs",
       [](RecordingHost& host, RunSteps& steps, const TempDir& dir) {
         twoParts(host, dir, "srec");
         // A valid record of one byte at 2000: 01 + 20 + 33 is 54, and AC brings the sum to 100
         // hex. The main input and the merged one are each listed, hence "ihex" twice.
         writeFile(dir.file("more.ihex"), ":0120000033AC\n:00000001FF\n");
         steps.merged = {{dir.file("more.ihex"), std::nullopt}};
       },
       RunStage::Written,
       RunStop::None,
       "",
       {"out.srec"},
       {"ihex", "ihex"}},
      {"MergedInputNotThere",
       [](RecordingHost& host, RunSteps& steps, const TempDir& dir) {
         twoParts(host, dir, "srec");
         // The main input has been read and stays listed, but the missing file adds no entry and
         // the stage does not get past Opened.
         steps.merged = {{dir.file("none.ihex"), std::nullopt}};
       },
       RunStage::Opened,
       RunStop::Message,
       "",
       {},
       {"ihex"}},
  };
  for (const OutcomeCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The engine keeps its state in globals, so without this a case would start from what the
    // previous one left.
    test::resetEngine();
    TempDir dir;
    RecordingHost host;
    RunSteps steps;
    c.setUp(host, steps, dir);
    const RunOutcome outcome = RUNCONVERSION(host, steps);
    EXPECT_EQ(outcome.stage, c.stage);
    EXPECT_EQ(outcome.stop, c.stop);
    // A message's text is the one the host was shown.
    if (c.stop == RunStop::Message) {
      // Keeps back() from being called on an empty list. A failed ASSERT leaves the whole test, so
      // the cases after it do not run.
      ASSERT_FALSE(host.messages.empty());
      EXPECT_EQ(outcome.reason, host.messages.back());
    }
    if (c.stop != RunStop::Message || !c.reason.empty()) {
      EXPECT_EQ(outcome.reason, c.reason);
    }
    std::vector<std::string> written;
    // The outcome holds full paths and the table bare names, because the directory differs for
    // each case.
    for (const std::string& name : c.written)
      written.push_back(dir.file(name));
    EXPECT_EQ(outcome.written, written);
    std::vector<std::string> read;
    for (const InputRead& input : outcome.inputs)
      read.push_back(std::string(input.format->key));
    EXPECT_EQ(read, c.read);
    EXPECT_EQ(outcome.converted(), c.stage == RunStage::Written);
  }
}

// What each read noted comes back with it, and the image the run prepared with its execution
// address, as the steps left it.
TEST(RunOutcome, HoldsEachReadsNotesAndThePreparedImage) {
  // Two runs with the same host and steps: the first succeeds despite stray text, the second fails
  // in a merged input.
  test::resetEngine();
  TempDir dir;
  RecordingHost host;
  twoParts(host, dir, "srec");
  // Text behind the end record does not fail the read. It is noted as unread, and the failure note
  // stays unset.
  writeFile(host.loadName, TWOPARTS + "trailing text\n");
  writeFile(dir.file("bad.ihex"), ":0120000033AD\n");
  RunSteps steps;
  // Moves the parts from 0300 and 1000 to 0400 and 1100, and the execution address with them from
  // 0300 to 0400.
  steps.image.offset = Offset{Offset::Kind::By, 0x100};
  const RunOutcome converted = RUNCONVERSION(host, steps);
  ASSERT_TRUE(converted.converted());
  ASSERT_EQ(converted.inputs.size(), 1u);
  EXPECT_TRUE(converted.inputs[0].loaded);
  EXPECT_TRUE(converted.inputs[0].notes.unread.place.known);
  EXPECT_FALSE(converted.inputs[0].notes.failure.known);
  ASSERT_TRUE(converted.image);
  EXPECT_EQ(converted.image->parts,
            (std::vector<AddressRange>{{0x0400, 0x0401}, {0x1100, 0x1100}}));
  EXPECT_EQ(converted.image->exec.address, 0x0400);
  EXPECT_TRUE(converted.stepsApplied);

  test::resetEngine();
  // out.srec exists since the first run, and saving to it again would raise the question about an
  // existing file.
  host.chooseSaveName(dir.file("again.srec"));
  // Its one record needs the checksum AC but has AD. The main input loads first, so the failure
  // belongs to inputs[1], and its line is counted from 1.
  steps.merged = {{dir.file("bad.ihex"), std::nullopt}};
  const RunOutcome failed = RUNCONVERSION(host, steps);
  ASSERT_EQ(failed.inputs.size(), 2u);
  EXPECT_FALSE(failed.inputs[1].loaded);
  EXPECT_EQ(failed.inputs[1].failure, "Checksum error in data reords");
  EXPECT_EQ(failed.inputs[1].notes.failure.text.line, 1);
}

}  // namespace
}  // namespace zanthery
