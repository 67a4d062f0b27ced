// The conversion run of the Convert button against the host that starts it, and what a host
// asks of a run beyond the window's boxes.
#pragma once

#include <memory>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "detect.h"
#include "formats.h"
#include "imagesteps.h"
#include "readnotes.h"
#include "state.h"

namespace zanthery {

#ifndef ZANTHERY_VERSION
#error "the build names the version in ZANTHERY_VERSION"
#endif
inline constexpr const char* VERSIONTEXT = "Zanthery 2023 V" ZANTHERY_VERSION " Korvald";

// Memory that ran out during a run, with a text a host can show as it is.
class OutOfMemory : public std::bad_alloc {
 public:
  const char* what() const noexcept override { return "Out of memory"; }
};

// A status line reports progress, a warning of something the run had to decide that the person
// should know of (which --strict refuses), or a failure of the run (a failed read or write, an
// empty input), which a host may show apart.
enum class StatusKind { Progress, Warning, Failure };

struct Image;
struct RunSteps;

// What the read of one input gave, beside the image: the format it was read as, whether the
// reader succeeded and why not, what it noted (and where it failed), and the tape ID of a tape.
struct InputRead {
  std::string name;  // as it was opened
  const Format* format = nullptr;
  bool loaded = false;
  std::string failure;   // the reader's text, where it did not load, or the host's refusal
  bool refused = false;  // the host would not have it read as the format it chose
  ReadNotes notes;
  int32_t tapeId = 0;                  // of a format that carries one
  std::shared_ptr<const Image> image;  // as the read left it
};

// What the prepare step asks of whoever reads the inputs, and tells it as it goes.
class PrepareHost {
 public:
  virtual ~PrepareHost() = default;
  // Whether the host names the input's format whatever the content, as the window's buttons
  // and --from do: the content it is shown is then what the first read brings, so that a stream
  // that stays open, as a serial line does, is not waited for.
  virtual bool namesInputFormat() = 0;
  // The format to read the input as that has just been opened, told what its content shows;
  // asked once for each input, in order.
  virtual const Format& inputFormat(const Detection& content) = 0;
  // Why the host will not have the input read as `format`, which it chose for `content`: a
  // format that nobody named and that the content plainly is not (the `against` of
  // CHOOSEINPUTFORMAT), in words that name the input and the choice that reads it anyway. The
  // step then reads nothing and fails with it. Empty where the input is read.
  virtual std::string readRefusal(const Format&, const Detection&) { return {}; }
  virtual void statusLine(const std::string& line, StatusKind kind) = 0;
  // Right after the reader, whether it succeeded or not, with the image as the read left it: a
  // host that tells what it noticed of the read (characters skipped, parts that overlap) tells
  // it here, beside its cause.
  virtual void readFinished(const InputRead&, const Image&) {}
};

// What a conversion run reads from and does to the window that starts it.
class RunHost : public PrepareHost {
 public:
  virtual std::string loadFileName() = 0;  // the open-file chooser's name
  virtual std::string saveFileName() = 0;  // the save-file chooser's name
  virtual std::string startAddressText() = 0;
  virtual std::string tapeIdText() = 0;
  virtual void setTapeIdText(const std::string& text) = 0;
  virtual std::string defineText() = 0;
  virtual const Format& outputFormat() = 0;
  // Why the host cannot take what the writer of `output` writes of `image`, which the run has
  // prepared, as a stream takes one file and no more; empty where it can. The run tells a
  // refusal as a message and ends before the write.
  virtual std::string writeRefusal(const Format&, const RunSteps&, const Image&) { return {}; }
  virtual void message(const std::string& text) = 0;
  virtual bool askYesNo(const std::string& title, const std::string& text) = 0;
  // Whether the run may write over `existing`, the files of those it writes that are there
  // already, in the order it writes them: by default askYesNo's "File exists" question.
  virtual bool askOverwrite(const std::vector<std::string>& existing);
  // The image the run is about to write, once the steps are done or have failed: as the steps
  // left it where `stepsApplied`, else as it was read and merged.
  virtual void imagePrepared(const Image&, bool /*stepsApplied*/) {}
};

// An input read after the first, placed at `start` where it carries no addresses, or else at
// the Start address box's address.
struct PlacedInput {
  std::string name;
  std::optional<int32_t> start;
};

// What a host asks of a run beyond the window's boxes: the steps between reading and writing
// and the shape of what is written. Left as it is made, a run is the Convert button's.
struct RunSteps {
  std::vector<PlacedInput> merged;  // read after the first input, into the same image
  OverlapRule overlap = OverlapRule::Fail;
  ImageSteps image;
  Chips chips;
  int32_t lanes = 0;       // the image written as 2 or 4 byte lanes; none where 0
  bool joinLanes = false;  // the inputs are lanes 0, 1 ... interleaved into one image
  // What becomes of the execution address: without a word it is read and not written; kept and
  // written, set to `execAddress` and written, or dropped.
  enum class Exec { AsRead, Keep, Address, Drop };
  Exec exec = Exec::AsRead;
  TEXECADDRESS execAddress;  // for Exec::Address, with the host's name for where it came from
  int32_t lineBytes = 0;     // data bytes a record or line; 0 for each format's own number
  bool crlf = false;         // lines end with CR LF
  AsmStyle asmStyle = AsmStyle::Plain;  // how define-byte source is laid out
  RecordForm form;                      // the records a loader demands
  std::string title;                    // a cartridge's name; empty for the output's
};

// "Overwrite existing file NAME ?", or "files" and their names apart by commas.
std::string OVERWRITEQUESTION(const std::vector<std::string>& existing);

// Sets or drops an image's execution address as `steps` ask.
void APPLYEXECSTEP(const RunSteps& steps, TEXECADDRESS& exec);

// Every file a run of `steps` writes of `image` as `format` under the split output name: the
// chips, the part files of a format of one file a part, or the chosen name. The overwrite
// question, the run's outcome and a batch's check of its names ask this.
std::vector<std::string> WRITTENFILENAMES(const Format& format, const RunSteps& steps,
                                          const Image& image);

// How far a run went: nothing opened; the input opened (and maybe read, but not whole); the
// image read and merged; the steps done; the write refused by the host; written.
enum class RunStage { NotStarted, Opened, Read, Shaped, Refused, Written };

// Why a run ended before it wrote: a message to the person, a declined question, an input not
// read, an image that holds no byte to write, a merge or a step that failed, the host's refusal,
// or the writer's failure.
enum class RunStop {
  None,
  Message,
  Declined,
  NotRead,
  Empty,
  NotMerged,
  NotShaped,
  Refused,
  NotWritten
};

// What a run did, for its host to tell: how far it went and why it stopped there, with the text
// of that (the message, the refusal, the step's or the writer's failure); every file written;
// each input read, as the host was told of it (none where the question about the files named
// after the image was declined); and the image as the run left it, once it read one.
struct RunOutcome {
  RunStage stage = RunStage::NotStarted;
  RunStop stop = RunStop::None;
  std::string reason;
  std::vector<std::string> written;
  std::vector<InputRead> inputs;
  std::shared_ptr<const Image> image;  // null where no reader ran
  bool stepsApplied = false;
  bool fillByteWritten = false;  // the writer gave its fill byte to addresses no part fills

  bool converted() const { return stage == RunStage::Written; }
  explicit operator bool() const { return converted(); }
};

// The conversion run of the Convert button, and what it did. IoError, ConvertError and
// OutOfMemory leave it at the point where they arise.
RunOutcome RUNCONVERSION(RunHost& host, const RunSteps& steps = {});

}  // namespace zanthery
