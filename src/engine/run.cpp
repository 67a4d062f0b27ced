#include "run.h"

#include <algorithm>
#include <cstdio>
#include <exception>

#include "image.h"
#include "imagefiles.h"
#include "numbertext.h"
#include "prepare.h"
#include "readnotes.h"
#include "romsteps.h"
#include "steptext.h"

namespace zanthery {

namespace {

// The chips the image is cut into, where a run asks for them; none where it does not.
std::vector<AddressRange> CHIPWINDOWSOF(const RunSteps& steps, const Image& image) {
  if (steps.chips.size == 0) return {};
  return CHIPWINDOWS(image, steps.chips.size);
}

// Where the image holds no byte, a chip holds the fill's byte, or FF, as an erased EPROM does.
uint8_t CHIPFILL(const RunSteps& steps) {
  return steps.image.fill.empty() ? 0xFF : steps.image.fill.front().byte;
}

// The start address is the one the box gave, whatever a PRG read has made of it since.
void HEADERLINES(RunHost& host, const std::string& loadName, const RunSteps& steps, int32_t start,
                 const std::string& saveName) {
  host.statusLine("File to convert : ", StatusKind::Progress);
  host.statusLine(loadName, StatusKind::Progress);
  for (const PlacedInput& merged : steps.merged)
    host.statusLine("File to merge   : " + merged.name, StatusKind::Progress);
  host.statusLine("Start address   : " + INTTOHEX(start, 4), StatusKind::Progress);
  host.statusLine("Save to         : " + saveName, StatusKind::Progress);
}

// The address a writer is to write: the image's, where the steps ask for it to be written.
std::optional<int32_t> EXECTOWRITE(const RunSteps& steps) {
  const bool written = steps.exec == RunSteps::Exec::Keep || steps.exec == RunSteps::Exec::Address;
  if (!written || !EXECADDRESS.present) return std::nullopt;
  return EXECADDRESS.address;
}

// The execution address by the run's one rule: --exec's where it is given; else, for a format
// that always holds one, the image's own, or none where --no-exec drops it.
void HOLDEXEC(const RunSteps& steps, WriterArguments& arguments) {
  if (steps.exec == RunSteps::Exec::AsRead && EXECADDRESS.present) {
    arguments.execHeld = EXECADDRESS.address;
  }
  arguments.execDropped = steps.exec == RunSteps::Exec::Drop;
}

// What the steps ask of a writer beyond the lines: the fill a writer fills with where it fills,
// the records' forms and a cartridge's name.
void FORMOF(const RunSteps& steps, WriterArguments& arguments) {
  if (!steps.image.fill.empty()) arguments.fillByte = steps.image.fill.front().byte;
  arguments.form = steps.form;
  arguments.title = steps.title;
}

// Runs the writer of `output`, or writes the chips.
void WRITEWITH(const Format& output, const RunSteps& steps, const Image& prepared, RunHost& host) {
  if (steps.lanes > 0) {
    // A lane's addresses are the image's divided: no execution address goes with it.
    WriterArguments arguments{TAPEID,          host.defineText(), std::nullopt,
                              steps.lineBytes, steps.crlf,        steps.asmStyle};
    FORMOF(steps, arguments);
    WRITELANES(output, arguments, prepared, steps.lanes, steps.chips, CHIPFILL(steps));
  } else if (steps.chips.size > 0) {
    // A chip's addresses start at 0000: no execution address of the image's goes with it.
    WriterArguments arguments{TAPEID,          host.defineText(), std::nullopt,
                              steps.lineBytes, steps.crlf,        steps.asmStyle};
    FORMOF(steps, arguments);
    WRITECHIPS(output, arguments, prepared, CHIPWINDOWS(prepared, steps.chips.size),
               CHIPFILL(steps), steps.chips.mirror);
  } else {
    WriterArguments arguments{TAPEID,          host.defineText(), EXECTOWRITE(steps),
                              steps.lineBytes, steps.crlf,        steps.asmStyle};
    HOLDEXEC(steps, arguments);
    FORMOF(steps, arguments);
    WRITEIMAGE(output, arguments);
  }
}

// False where the host refuses the write, which is then not begun.
bool WRITEOUTPUT(RunHost& host, const RunSteps& steps, const Image& prepared, RunOutcome& outcome) {
  host.statusLine("Conversion write started", StatusKind::Progress);
  const Format& output = host.outputFormat();
  if (const std::string refusal = host.writeRefusal(output, steps, prepared); !refusal.empty()) {
    host.message(refusal);
    outcome.stage = RunStage::Refused;
    outcome.stop = RunStop::Refused;
    outcome.reason = refusal;
    return false;
  }
  EXITREASON.clear();
  SAVED = false;
  FILLBYTEWRITTEN = false;
  // The Tape ID box is read only for a tape: any other writer runs whatever it holds.
  if (output.carriesTapeId) TAPEID = HEXTEXTTOINT(host.tapeIdText());
  // What the file layer put back of an earlier run that a kill ended is told, however this one
  // ends.
  const auto tellRestored = [&host] {
    for (const std::string& note : SAVEFILE.takeNotes())
      host.message(note);
  };
  try {
    WRITEWITH(output, steps, prepared, host);
  } catch (...) {
    tellRestored();
    throw;
  }
  tellRestored();
  return true;
}

// What the report names as the parts written: the parts in use, or the windows of the chips.
std::vector<AddressRange> WRITTENRANGES(const Format& output, const RunSteps& steps,
                                        const Image& prepared) {
  if (steps.lanes > 0) {
    std::vector<AddressRange> ranges;
    for (const LaneFile& file : LANEFILES(output, prepared, steps.lanes, steps.chips))
      ranges.push_back(file.range);
    return ranges;
  }
  if (steps.chips.size > 0) return CHIPWINDOWSOF(steps, prepared);
  std::vector<AddressRange> ranges;
  for (int32_t part = 1; part <= BUFFERS_INUSE; ++part)
    ranges.push_back({BUFFERPARTS[part].BUFFERSTART, BUFFERPARTS[part].BUFFEREND});
  return ranges;
}

void REPORTPARTS(RunHost& host, const std::vector<AddressRange>& written) {
  int32_t TOTALBUF = 0;
  for (BUFFERCNT = 1; BUFFERCNT <= static_cast<int32_t>(written.size()); ++BUFFERCNT) {
    const AddressRange& part = written[static_cast<size_t>(BUFFERCNT - 1)];
    const std::string number = std::to_string(BUFFERCNT);
    host.statusLine("File part " + number + " loaded, startaddress = " + INTTOHEX(part.start, 4) +
                        " endaddress = " + INTTOHEX(part.end, 4),
                    StatusKind::Progress);
    const int32_t INBUF = part.end - part.start + 1;
    TOTALBUF += INBUF;
    host.statusLine("Bytes in part " + number + " " + std::to_string(INBUF), StatusKind::Progress);
  }
  host.statusLine("Total bytes " + std::to_string(TOTALBUF), StatusKind::Progress);
}

// The parts written, or the writer's failure; the tape ID of a tape read.
void REPORTRESULT(RunHost& host, const Format& input, const std::string& saveName,
                  const RunSteps& steps, const Image& prepared) {
  if (SAVED) {
    REPORTPARTS(host, WRITTENRANGES(host.outputFormat(), steps, prepared));
    host.statusLine("Conversion finished to ", StatusKind::Progress);
    host.statusLine(saveName, StatusKind::Progress);
  } else {
    host.statusLine("Conversion failed " + EXITREASON, StatusKind::Failure);
    if (!SAVEFILEERROR.empty()) {
      host.statusLine("Error creating " + SAVEFILEERROR, StatusKind::Failure);
    }
  }
  if (input.carriesTapeId)
    host.statusLine("KIM tape ID = " + INTTOHEX(TAPEID, 2), StatusKind::Progress);
}

// One question about every file of `names` that is there already; false where the answer is
// not yes.
bool ASKOVERWRITE(RunHost& host, const std::vector<std::string>& names) {
  std::vector<std::string> existing;
  std::vector<std::string> absent;
  for (const std::string& name : names) {
    if (!SAVEFILE.look(name)) {
      absent.push_back(name);
    } else if (std::find(existing.begin(), existing.end(), name) == existing.end()) {
      existing.push_back(name);
    }
  }
  // A file that appears under one of the others while the question waits or the run writes is
  // not asked about, so it is not replaced.
  SAVEFILE.expectAbsent(std::move(absent));
  return existing.empty() || host.askOverwrite(existing);
}

// What the lanes are, and the chips each is cut into.
void LANELINES(PrepareHost& host, const RunSteps& steps, const Image& image) {
  host.statusLine(LANESTEXT(steps.lanes), StatusKind::Progress);
  if (steps.chips.size == 0) return;
  for (int32_t lane = 0; lane < steps.lanes; ++lane) {
    const std::vector<AddressRange> windows =
        CHIPWINDOWS(LANEIMAGE(image, steps.lanes, lane), steps.chips.size);
    if (windows.empty()) continue;
    host.statusLine(
        CHIPSTEXT(steps.chips, CHIPFILL(steps), windows, "Lane " + std::to_string(lane)),
        StatusKind::Progress);
  }
}

// The prepare step for the run: the input the run opened and those merged into it, then the
// chips the image is cut into, where the run asks for them.
Prepared PREPAREFORWRITE(PrepareHost& host, const std::string& loadName, const RunSteps& steps,
                         int32_t start) {
  std::vector<InputToRead> inputs{{loadName, loadName, std::nullopt}};
  for (const PlacedInput& merged : steps.merged)
    inputs.push_back({merged.name, merged.name, merged.start});
  Prepared prepared = PREPAREIMAGE(host, inputs, true, steps, start, EmptyImage::Stops);
  if (!prepared.ready()) return prepared;
  if (steps.chips.size > 0) {
    // Empty parts alone, as an end record with nothing before it gives, fill no chip.
    const std::vector<AddressRange> windows = CHIPWINDOWSOF(steps, *prepared.image);
    if (windows.empty()) {
      host.statusLine("Empty input file, nothing to convert to", StatusKind::Failure);
      prepared.stage = RunStage::Read;
      prepared.stop = RunStop::Empty;
      return prepared;
    }
    if (steps.lanes == 0) {
      host.statusLine(CHIPSTEXT(steps.chips, CHIPFILL(steps), windows), StatusKind::Progress);
    }
  }
  if (steps.lanes > 0) LANELINES(host, steps, *prepared.image);
  return prepared;
}

// A host whose status lines, and the moment each read finished, wait to be told to the real
// host: the names a writer of one file a part writes follow from the image, so the run prepares
// it before it asks about them, and the question still comes before the lines of the run. Each
// read is told with the image and the notes it had.
class DeferredLines final : public PrepareHost {
 public:
  explicit DeferredLines(RunHost& host) : host_(host) {}
  bool namesInputFormat() override { return host_.namesInputFormat(); }
  const Format& inputFormat(const Detection& content) override {
    return host_.inputFormat(content);
  }
  std::string readRefusal(const Format& format, const Detection& content) override {
    return host_.readRefusal(format, content);
  }
  void statusLine(const std::string& line, StatusKind kind) override {
    lines_.push_back({line, kind, false});
  }
  void readFinished(const InputRead& read, const Image&) override {
    lines_.push_back({"", StatusKind::Progress, true});
    reads_.push_back(read);
  }
  // Tells the host what waited, in order.
  void tell() {
    size_t read = 0;
    for (const Line& line : lines_) {
      if (line.read) {
        host_.readFinished(reads_[read], *reads_[read].image);
        ++read;
      } else {
        host_.statusLine(line.text, line.kind);
      }
    }
  }

 private:
  struct Line {
    std::string text;
    StatusKind kind;
    bool read;  // where a read finished
  };
  RunHost& host_;
  std::vector<Line> lines_;
  std::vector<InputRead> reads_;  // each with its image as the read left it
};

// Ends the run where it is, with a message to the person.
RunOutcome& STOPWITH(RunHost& host, RunOutcome& outcome, const std::string& text) {
  host.message(text);
  outcome.stop = RunStop::Message;
  outcome.reason = text;
  return outcome;
}

// What the prepare step made of the inputs, as the run's outcome tells it; the Tape ID box shows
// the ID of each tape read.
void TAKEPREPARED(RunHost& host, const Prepared& prepared, RunOutcome& outcome) {
  outcome.inputs = prepared.inputs;
  outcome.stage = prepared.stage;
  outcome.stop = prepared.stop;
  outcome.reason = prepared.reason;
  outcome.stepsApplied = prepared.stepsApplied;
  for (const InputRead& read : prepared.inputs) {
    if (read.format->carriesTapeId) host.setTapeIdText(INTTOHEX(read.tapeId, 2));
  }
  if (prepared.stage >= RunStage::Read) host.imagePrepared(*prepared.image, prepared.stepsApplied);
}

RunOutcome CONVERT(RunHost& host, const RunSteps& steps) {
  RunOutcome outcome;
  INITBUFFER();
  host.statusLine("Conversion started", StatusKind::Progress);
  CLOSEINPUT();
  const std::string loadName = host.loadFileName();
  if (loadName.empty()) return STOPWITH(host, outcome, "Missing name for file to load from");
  if (const std::optional<IoError> error = OPENINPUT(loadName)) {
    return STOPWITH(host, outcome, "Error opening " + loadName + "  " + error->description());
  }
  outcome.stage = RunStage::Opened;
  const std::string saveName = host.saveFileName();
  if (saveName.empty()) return STOPWITH(host, outcome, "Missing name for file to save into");
  // A writer of one file writes the chosen name, asked about at once. The names a writer of one
  // file a part writes, and those of chips, follow from the image: it is prepared first, its
  // lines held back, and the question still comes before the lines about the conversion.
  const Format& output = host.outputFormat();
  const bool namedByParts = output.onePartPerFile || steps.chips.size > 0 || steps.lanes > 0;
  if (!namedByParts && !ASKOVERWRITE(host, {SAVEFILEPATH + FULLSAVEFILENAME})) {
    outcome.stop = RunStop::Declined;
    return outcome;
  }
  // A value outside the image would have the address-less readers store outside it.
  const int32_t start = STARTADDRESS = HEXTEXTTOINT(host.startAddressText());
  if (start < 0 || start > 0xFFFF) {
    return STOPWITH(host, outcome, "Not a valid start address, must be hex 0 .. FFFF");
  }
  Prepared prepared;
  if (namedByParts) {
    DeferredLines deferred(host);
    std::exception_ptr error;
    try {
      prepared = PREPAREFORWRITE(deferred, loadName, steps, start);
    } catch (...) {
      error = std::current_exception();
    }
    if (!error && prepared.ready() &&
        !ASKOVERWRITE(host, WRITTENFILENAMES(output, steps, *prepared.image))) {
      outcome.stage = RunStage::Shaped;
      outcome.stop = RunStop::Declined;
      return outcome;
    }
    HEADERLINES(host, loadName, steps, start, saveName);
    deferred.tell();
    if (error) std::rethrow_exception(error);
  } else {
    HEADERLINES(host, loadName, steps, start, saveName);
    prepared = PREPAREFORWRITE(host, loadName, steps, start);
  }
  TAKEPREPARED(host, prepared, outcome);
  outcome.image = prepared.image;
  if (prepared.notOpened) {
    const std::string& name = steps.merged[prepared.inputs.size() - 1].name;
    return STOPWITH(host, outcome,
                    "Error opening " + name + "  " + prepared.notOpened->description());
  }
  if (!prepared.ready() || !WRITEOUTPUT(host, steps, *prepared.image, outcome)) return outcome;
  REPORTRESULT(host, *prepared.inputs.front().format, saveName, steps, *prepared.image);
  CLOSEINPUT();
  if (!SAVED) {
    outcome.stop = RunStop::NotWritten;
    outcome.reason = EXITREASON;
    return outcome;
  }
  outcome.stage = RunStage::Written;
  outcome.written = WRITTENFILENAMES(output, steps, *prepared.image);
  outcome.fillByteWritten = FILLBYTEWRITTEN;
  return outcome;
}

}  // namespace

bool RunHost::askOverwrite(const std::vector<std::string>& existing) {
  return askYesNo("File exists", OVERWRITEQUESTION(existing));
}

std::string OVERWRITEQUESTION(const std::vector<std::string>& existing) {
  std::string list = existing.front();
  for (size_t i = 1; i < existing.size(); ++i)
    list += ", " + existing[i];
  return std::string(existing.size() == 1 ? "Overwrite existing file "
                                          : "Overwrite existing files ") +
         list + " ?";
}

std::vector<std::string> WRITTENFILENAMES(const Format& format, const RunSteps& steps,
                                          const Image& image) {
  if (steps.lanes > 0) {
    std::vector<std::string> names;
    for (const LaneFile& file : LANEFILES(format, image, steps.lanes, steps.chips)) {
      if (names.empty() || names.back() != file.name) names.push_back(file.name);
    }
    return names;
  }
  if (steps.chips.size > 0) return CHIPFILENAMES(CHIPWINDOWSOF(steps, image));
  if (!format.onePartPerFile) return {SAVEFILEPATH + FULLSAVEFILENAME};
  std::vector<std::string> names;
  for (const AddressRange& part : image.parts)
    names.push_back(NAMEFORSTART(part.start, image.parts.size() > 1));
  return names;
}

void APPLYEXECSTEP(const RunSteps& steps, TEXECADDRESS& exec) {
  if (steps.exec == RunSteps::Exec::Address) exec = steps.execAddress;
  if (steps.exec == RunSteps::Exec::Drop) exec = {};
}

RunOutcome RUNCONVERSION(RunHost& host, const RunSteps& steps) {
  try {
    return CONVERT(host, steps);
  } catch (const std::bad_alloc&) {
    throw OutOfMemory();
  }
}

}  // namespace zanthery
