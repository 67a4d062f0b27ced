#include "run.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <exception>

#include "image.h"
#include "imagefiles.h"
#include "numbertext.h"
#include "readnotes.h"
#include "romsteps.h"
#include "steptext.h"

namespace zanthery {

namespace {

// A file of that name is there; a directory is not a file.
bool FILEEXISTS(const std::string& name) {
  struct stat info {};
  return ::stat(name.c_str(), &info) == 0 && !S_ISDIR(info.st_mode);
}

// Opens an input for its reader; a message where it can't be opened.
bool OPENINPUT(RunHost& host, const std::string& loadName) {
  try {
    LOADFILE.open(loadName);
  } catch (const IoError& error) {
    host.message("Error opening " + loadName + "  " + error.description());
    return false;
  }
  LOADFILEOPEN = true;
  return true;
}

// The names and the input opened, each of which may stop the run with a message.
bool OPENINPUTCHECKNAMES(RunHost& host, std::string& loadName, std::string& saveName) {
  loadName = host.loadFileName();
  if (loadName.empty()) {
    host.message("Missing name for file to load from");
    return false;
  }
  if (!OPENINPUT(host, loadName)) return false;
  saveName = host.saveFileName();
  if (saveName.empty()) {
    host.message("Missing name for file to save into");
    return false;
  }
  return true;
}

// The chips the image is cut into, where a run asks for them; none where it does not.
std::vector<AddressRange> CHIPWINDOWSOF(const RunSteps& steps) {
  if (steps.chips.size == 0) return {};
  return CHIPWINDOWS(TAKEIMAGE(), steps.chips.size);
}

// Where the image holds no byte, a chip holds the fill's byte, or FF, as an erased EPROM does.
uint8_t CHIPFILL(const RunSteps& steps) {
  return steps.image.fill ? steps.image.fill->byte : 0xFF;
}

// One question about every file of the output that is there already; false where the answer
// is not yes.
bool ASKOVERWRITE(RunHost& host, const Format& output, const RunSteps& steps) {
  std::vector<std::string> existing;
  std::vector<std::string> absent;
  for (const std::string& name : WRITTENFILENAMES(output, steps)) {
    if (!FILEEXISTS(name)) {
      absent.push_back(name);
    } else if (std::find(existing.begin(), existing.end(), name) == existing.end()) {
      existing.push_back(name);
    }
  }
  // A file that appears under one of the others while the question waits or the run writes is
  // not asked about, so it is not replaced.
  SAVEFILE.expectAbsent(std::move(absent));
  if (existing.empty()) return true;
  std::string names = existing.front();
  for (size_t i = 1; i < existing.size(); ++i)
    names += ", " + existing[i];
  return host.askYesNo(
      "File exists",
      std::string(existing.size() == 1 ? "Overwrite existing file " : "Overwrite existing files ") +
          names + " ?");
}

bool READSTARTADDRESS(RunHost& host) {
  // A value outside the image would have the address-less readers store outside it.
  STARTADDRESS = HEXTEXTTOINT(host.startAddressText());
  if (STARTADDRESS < 0 || STARTADDRESS > 0xFFFF) {
    host.message("Not a valid start address, must be hex 0 .. FFFF");
    return false;
  }
  return true;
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

// The input open in LOADFILE read as the host's format for it; false where it failed or found
// nothing.
bool READINPUT(RunHost& host, const Format*& input, int32_t start) {
  input = &host.inputFormat(DETECTLOADFILE(!host.namesInputFormat()));
  READIMAGE(*input, start);
  host.readFinished();
  if (input->carriesTapeId) host.setTapeIdText(INTTOHEX(TAPEID, 2));
  if (!HLOADED) {
    host.statusLine("File is not a valid hex file, not loaded", StatusKind::Failure);
    host.statusLine("Error is " + EXITREASON, StatusKind::Failure);
    return false;
  }
  if (BUFFERS_INUSE == 0) {
    host.statusLine("Empty input file, nothing to convert to", StatusKind::Failure);
    return false;
  }
  host.statusLine("Start address read  " + INTTOHEX(STARTADDRESS, 4), StatusKind::Progress);
  return true;
}

// The address a writer is to write: the image's, where the steps ask for it to be written.
std::optional<int32_t> EXECTOWRITE(const RunSteps& steps) {
  const bool written = steps.exec == RunSteps::Exec::Keep || steps.exec == RunSteps::Exec::Address;
  if (!written || !EXECADDRESS.present) return std::nullopt;
  return EXECADDRESS.address;
}

// A failure between the read and the write: the image cannot be written as asked.
bool NOTSHAPED(RunHost& host) {
  host.statusLine("Conversion failed " + EXITREASON, StatusKind::Failure);
  return false;
}

// Each further input read into an image of its own and added to the image read so far.
bool MERGEINPUTS(RunHost& host, const RunSteps& steps, int32_t boxStart) {
  if (steps.merged.empty()) return true;
  Image image = TAKEIMAGE();
  std::vector<std::string> names(image.parts.size(), host.loadFileName());
  std::vector<Image> lanes = {image};
  std::vector<std::string> laneNames = {host.loadFileName()};
  for (const PlacedInput& merged : steps.merged) {
    host.statusLine("Merging " + merged.name, StatusKind::Progress);
    CLOSEINPUT();
    if (!OPENINPUT(host, merged.name)) return false;
    const Format* format = nullptr;
    if (!READINPUT(host, format, merged.start.value_or(boxStart))) return false;
    if (steps.joinLanes) {
      lanes.push_back(TAKEIMAGE());
      laneNames.push_back(merged.name);
    } else if (!MERGEIMAGE(image, names, TAKEIMAGE(), merged.name, steps.overlap)) {
      return NOTSHAPED(host);
    }
  }
  if (steps.joinLanes && !JOINLANES(lanes, laneNames, image)) return NOTSHAPED(host);
  PUTIMAGE(image);
  host.statusLine(
      steps.joinLanes ? JOINLANESTEXT(lanes.size()) : MERGETEXT(steps.merged.size() + 1),
      StatusKind::Progress);
  return true;
}

// What the lanes are, and the chips each is cut into.
void LANELINES(RunHost& host, const RunSteps& steps) {
  host.statusLine(LANESTEXT(steps.lanes), StatusKind::Progress);
  if (steps.chips.size == 0) return;
  const Image image = TAKEIMAGE();
  for (int32_t lane = 0; lane < steps.lanes; ++lane) {
    const std::vector<AddressRange> windows =
        CHIPWINDOWS(LANEIMAGE(image, steps.lanes, lane), steps.chips.size);
    if (windows.empty()) continue;
    host.statusLine(
        CHIPSTEXT(steps.chips, CHIPFILL(steps), windows, "Lane " + std::to_string(lane)),
        StatusKind::Progress);
  }
}

// The steps asked for, each saying what it did.
bool SHAPEINPUT(RunHost& host, const RunSteps& steps) {
  if (!steps.image.empty()) {
    Image image = TAKEIMAGE();
    const bool shaped = APPLYIMAGESTEPS(image, steps.image, [&host](const std::string& line) {
      host.statusLine(line, StatusKind::Progress);
    });
    if (!shaped) return NOTSHAPED(host);
    PUTIMAGE(image);
    if (BUFFERS_INUSE == 0) {
      host.statusLine("Empty input file, nothing to convert to", StatusKind::Failure);
      return false;
    }
  }
  APPLYEXECSTEP(steps, EXECADDRESS);
  if (steps.chips.size > 0) {
    // Empty parts alone, as an end record with nothing before it gives, fill no chip.
    const std::vector<AddressRange> windows = CHIPWINDOWSOF(steps);
    if (windows.empty()) {
      host.statusLine("Empty input file, nothing to convert to", StatusKind::Failure);
      return false;
    }
    if (steps.lanes == 0) {
      host.statusLine(CHIPSTEXT(steps.chips, CHIPFILL(steps), windows), StatusKind::Progress);
    }
  }
  if (steps.lanes > 0) LANELINES(host, steps);
  return true;
}

// Runs the writer of `output`, or writes the lanes or the chips.
void WRITEWITH(const Format& output, const RunSteps& steps, RunHost& host) {
  if (steps.lanes > 0) {
    // A lane's addresses are the image's divided: no execution address goes with it.
    const WriterArguments arguments{TAPEID,          host.defineText(), std::nullopt,
                                    steps.lineBytes, steps.crlf,        steps.asmStyle};
    WRITELANES(output, arguments, TAKEIMAGE(), steps.lanes, steps.chips, CHIPFILL(steps));
  } else if (steps.chips.size > 0) {
    // A chip's addresses start at 0000: no execution address of the image's goes with it.
    const WriterArguments arguments{TAPEID,          host.defineText(), std::nullopt,
                                    steps.lineBytes, steps.crlf,        steps.asmStyle};
    const Image image = TAKEIMAGE();
    WRITECHIPS(output, arguments, image, CHIPWINDOWS(image, steps.chips.size), CHIPFILL(steps),
               steps.chips.mirror);
  } else {
    WRITEIMAGE(output, {TAPEID, host.defineText(), EXECTOWRITE(steps), steps.lineBytes, steps.crlf,
                        steps.asmStyle});
  }
}

// False where the host refuses the write, which is then not begun.
bool WRITEOUTPUT(RunHost& host, const RunSteps& steps) {
  host.statusLine("Conversion write started", StatusKind::Progress);
  const Format& output = host.outputFormat();
  if (const std::string refusal = host.writeRefusal(output, steps); !refusal.empty()) {
    host.message(refusal);
    return false;
  }
  EXITREASON.clear();
  SAVED = false;
  // The Tape ID box is read only for a tape: any other writer runs whatever it holds.
  if (output.carriesTapeId) TAPEID = HEXTEXTTOINT(host.tapeIdText());
  // What the file layer put back of an earlier run that a kill ended is told, however this one
  // ends.
  const auto tellRestored = [&host] {
    for (const std::string& note : SAVEFILE.takeNotes())
      host.message(note);
  };
  try {
    WRITEWITH(output, steps, host);
  } catch (...) {
    tellRestored();
    throw;
  }
  tellRestored();
  return true;
}

// What the report names as the parts written: the parts in use, or the windows of the chips.
std::vector<AddressRange> WRITTENRANGES(const Format& output, const RunSteps& steps) {
  if (steps.lanes > 0) {
    std::vector<AddressRange> ranges;
    for (const LaneFile& file : LANEFILES(output, TAKEIMAGE(), steps.lanes, steps.chips))
      ranges.push_back(file.range);
    return ranges;
  }
  if (steps.chips.size > 0) return CHIPWINDOWSOF(steps);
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
                  const RunSteps& steps) {
  if (SAVED) {
    REPORTPARTS(host, WRITTENRANGES(host.outputFormat(), steps));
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

}  // namespace

std::vector<std::string> WRITTENFILENAMES(const Format& format, const RunSteps& steps) {
  if (steps.lanes > 0) {
    std::vector<std::string> names;
    for (const LaneFile& file : LANEFILES(format, TAKEIMAGE(), steps.lanes, steps.chips)) {
      if (names.empty() || names.back() != file.name) names.push_back(file.name);
    }
    return names;
  }
  if (steps.chips.size > 0) return CHIPFILENAMES(CHIPWINDOWSOF(steps));
  return OUTPUTFILENAMES(format);
}

void APPLYEXECSTEP(const RunSteps& steps, TEXECADDRESS& exec) {
  if (steps.exec == RunSteps::Exec::Address) exec = steps.execAddress;
  if (steps.exec == RunSteps::Exec::Drop) exec = {};
}

namespace {

// Everything between the header lines and the write: each input read, merged, and the steps.
// False where the run stops there.
bool PREPAREIMAGE(RunHost& host, const RunSteps& steps, int32_t start, const Format*& input) {
  return READINPUT(host, input, start) && MERGEINPUTS(host, steps, start) &&
         SHAPEINPUT(host, steps);
}

// A host whose status lines, and the moment each read finished, wait to be told to the real
// host: the names a writer of one file a part writes follow from the image, so the run prepares
// it before it asks about them, and the question still comes before the lines of the run.
class DeferredLines final : public RunHost {
 public:
  explicit DeferredLines(RunHost& host) : host_(host) {}
  std::string loadFileName() override { return host_.loadFileName(); }
  std::string saveFileName() override { return host_.saveFileName(); }
  std::string startAddressText() override { return host_.startAddressText(); }
  std::string tapeIdText() override { return host_.tapeIdText(); }
  void setTapeIdText(const std::string& text) override { tapeId_ = text; }
  std::string defineText() override { return host_.defineText(); }
  bool namesInputFormat() override { return host_.namesInputFormat(); }
  const Format& inputFormat(const Detection& content) override {
    return host_.inputFormat(content);
  }
  const Format& outputFormat() override { return host_.outputFormat(); }
  void statusLine(const std::string& line, StatusKind kind) override {
    lines_.push_back({Line::Status, line, kind});
  }
  // An input to merge that cannot be opened is told after the line that names it.
  void message(const std::string& text) override {
    lines_.push_back({Line::Message, text, StatusKind::Failure});
  }
  bool askYesNo(const std::string& title, const std::string& text) override {
    return host_.askYesNo(title, text);
  }
  // The image as the read left it, for the host to look at once it is told: the steps shape
  // the image before then.
  void readFinished() override {
    lines_.push_back({Line::ReadFinished, "", StatusKind::Progress});
    reads_.push_back({TAKEIMAGE(), TAKEREADNOTES()});
  }
  // Tells the host what waited, in order; the Tape ID box is set only once the run goes on.
  void tell() {
    if (tapeId_) host_.setTapeIdText(*tapeId_);
    size_t read = 0;
    for (const Line& line : lines_) {
      switch (line.what) {
        case Line::Status:
          host_.statusLine(line.text, line.kind);
          break;
        case Line::Message:
          host_.message(line.text);
          break;
        case Line::ReadFinished:
          tellRead(reads_[read++]);
          break;
      }
    }
  }

 private:
  struct Read {
    Image image;
    ReadNotes notes;
  };
  struct Line {
    enum What { Status, Message, ReadFinished } what;
    std::string text;
    StatusKind kind;
  };
  // The host sees the image and what the read noted as the read left them, and then the run
  // goes on with the image the steps made and the notes of the last read.
  void tellRead(const Read& read) {
    const Image now = TAKEIMAGE();
    const ReadNotes notes = TAKEREADNOTES();
    PUTIMAGE(read.image);
    PUTREADNOTES(read.notes);
    host_.readFinished();
    PUTIMAGE(now);
    PUTREADNOTES(notes);
  }
  RunHost& host_;
  std::vector<Line> lines_;
  std::vector<Read> reads_;
  std::optional<std::string> tapeId_;
};

bool CONVERT(RunHost& host, const RunSteps& steps) {
  INITBUFFER();
  host.statusLine("Conversion started", StatusKind::Progress);
  CLOSEINPUT();
  std::string loadName;
  std::string saveName;
  if (!OPENINPUTCHECKNAMES(host, loadName, saveName)) return false;
  // A writer of one file writes the chosen name, asked about at once. The names a writer of one
  // file a part writes, and those of chips, follow from the image: it is prepared first, its
  // lines held back, and the question still comes before the lines about the conversion.
  const Format& output = host.outputFormat();
  const bool namedByParts = output.onePartPerFile || steps.chips.size > 0 || steps.lanes > 0;
  if (!namedByParts && !ASKOVERWRITE(host, output, steps)) return false;
  if (!READSTARTADDRESS(host)) return false;
  const int32_t start = STARTADDRESS;
  const Format* input = nullptr;
  bool prepared = false;
  if (namedByParts) {
    DeferredLines deferred(host);
    std::exception_ptr error;
    try {
      prepared = PREPAREIMAGE(deferred, steps, start, input);
    } catch (...) {
      error = std::current_exception();
    }
    if (!error && prepared && !ASKOVERWRITE(host, output, steps)) return false;
    HEADERLINES(host, loadName, steps, start, saveName);
    deferred.tell();
    if (error) std::rethrow_exception(error);
  } else {
    HEADERLINES(host, loadName, steps, start, saveName);
    prepared = PREPAREIMAGE(host, steps, start, input);
  }
  if (!prepared || !WRITEOUTPUT(host, steps)) return false;
  REPORTRESULT(host, *input, saveName, steps);
  CLOSEINPUT();
  return SAVED;
}

}  // namespace

bool RUNCONVERSION(RunHost& host, const RunSteps& steps) {
  try {
    return CONVERT(host, steps);
  } catch (const std::bad_alloc&) {
    throw OutOfMemory();
  }
}

}  // namespace zanthery
