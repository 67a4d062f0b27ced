#include "prepare.h"

#include <memory>

#include "imagefiles.h"
#include "numbertext.h"
#include "readnotes.h"
#include "romsteps.h"
#include "state.h"
#include "steptext.h"

namespace zanthery {

namespace {

// A failure between the read and the write: the image cannot be written as asked.
void NOTSHAPED(PrepareHost& host, Prepared& prepared, RunStop stop) {
  prepared.stop = stop;
  prepared.reason = EXITREASON;
  host.statusLine("Conversion failed " + EXITREASON, StatusKind::Failure);
}

void EMPTY(PrepareHost& host, Prepared& prepared) {
  prepared.stop = RunStop::Empty;
  host.statusLine("Empty input file, nothing to convert to", StatusKind::Failure);
}

// The input open in LOADFILE read as the host's format for it, and told of; false where it
// failed, or found nothing where that stops the step.
// A read in the window of the crop and the exclusion keeps to it.
bool READINPUT(PrepareHost& host, const InputToRead& input, const RunSteps& steps, int32_t start,
               EmptyImage empty, Prepared& prepared) {
  const Detection content = DETECTLOADFILE(!host.namesInputFormat());
  const Format& format = host.inputFormat(content);
  if (const std::string refusal = host.readRefusal(format, content); !refusal.empty()) {
    InputRead& refused = prepared.inputs.emplace_back();
    refused.name = input.name;
    refused.format = &format;
    refused.failure = refusal;
    refused.refused = true;
    prepared.stop = RunStop::NotRead;
    prepared.reason = refusal;
    host.statusLine(refusal, StatusKind::Failure);
    return false;
  }
  READIMAGE(format, input.start.value_or(start), READWINDOWOF(steps.image));
  InputRead& read = prepared.inputs.emplace_back();
  read.name = input.name;
  read.format = &format;
  read.loaded = HLOADED;
  if (!HLOADED) read.failure = EXITREASON;
  read.notes = TAKEREADNOTES();
  read.tapeId = TAPEID;
  const auto image = std::make_unique<Image>();
  TAKEIMAGE(*image);
  host.readFinished(read, *image);
  if (!HLOADED) {
    prepared.stop = RunStop::NotRead;
    prepared.reason = EXITREASON;
    host.statusLine("File is not a valid hex file, not loaded", StatusKind::Failure);
    host.statusLine("Error is " + EXITREASON, StatusKind::Failure);
    return false;
  }
  if (BUFFERS_INUSE == 0 && empty == EmptyImage::Stops) {
    EMPTY(host, prepared);
    return false;
  }
  host.statusLine("Start address read  " + INTTOHEX(STARTADDRESS, 4), StatusKind::Progress);
  return true;
}

// Each input read, the later ones added to the image of the earlier; false where one stops it.
bool READINPUTS(PrepareHost& host, const std::vector<InputToRead>& inputs, bool firstOpen,
                const RunSteps& steps, int32_t start, EmptyImage empty, Prepared& prepared) {
  std::vector<std::string> names;
  // Inputs whose bytes interleave, one lane each, are joined once all are read.
  const bool joinLanes = steps.joinLanes && inputs.size() > 1;
  std::vector<Image> lanes;
  for (size_t i = 0; i < inputs.size(); ++i) {
    if (i > 0) host.statusLine("Merging " + inputs[i].name, StatusKind::Progress);
    if (i > 0 || !firstOpen) {
      CLOSEINPUT();
      prepared.notOpened = OPENINPUT(inputs[i].path);
      if (prepared.notOpened) {
        prepared.stop = RunStop::Message;
        return false;
      }
    }
    if (!READINPUT(host, inputs[i], steps, start, empty, prepared)) return false;
    if (joinLanes) {
      TAKEIMAGE(lanes.emplace_back());
      names.push_back(inputs[i].name);
      continue;
    }
    if (i == 0) {
      TAKEIMAGE(*prepared.image);
      names.assign(prepared.image->parts.size(), inputs[i].name);
      continue;
    }
    const auto next = std::make_unique<Image>();
    TAKEIMAGE(*next);
    if (!MERGEIMAGE(*prepared.image, names, *next, inputs[i].name, steps.overlap)) {
      NOTSHAPED(host, prepared, RunStop::NotMerged);
      return false;
    }
  }
  if (joinLanes && !JOINLANES(lanes, names, *prepared.image)) {
    NOTSHAPED(host, prepared, RunStop::NotMerged);
    return false;
  }
  if (inputs.size() > 1) {
    PUTIMAGE(*prepared.image);
    prepared.stepLines.push_back(joinLanes ? JOINLANESTEXT(lanes.size())
                                           : MERGETEXT(inputs.size()));
    host.statusLine(prepared.stepLines.back(), StatusKind::Progress);
  }
  return true;
}

// The steps asked for, each saying what it did, and the execution address as asked.
bool APPLYSTEPS(PrepareHost& host, const RunSteps& steps, EmptyImage empty, Prepared& prepared) {
  if (!steps.image.empty()) {
    const auto image = std::make_unique<Image>(*prepared.image);
    const bool applied = APPLYIMAGESTEPS(*image, steps.image, [&](const std::string& line) {
      prepared.stepLines.push_back(line);
      host.statusLine(line, StatusKind::Progress);
    });
    if (!applied) {
      NOTSHAPED(host, prepared, RunStop::NotShaped);
      return false;
    }
    *prepared.image = std::move(*image);
    prepared.stepsApplied = true;
    PUTIMAGE(*prepared.image);
    if (BUFFERS_INUSE == 0 && empty == EmptyImage::Stops) {
      EMPTY(host, prepared);
      return false;
    }
  }
  APPLYEXECSTEP(steps, prepared.image->exec);
  EXECADDRESS = prepared.image->exec;
  return true;
}

}  // namespace

std::optional<IoError> OPENINPUT(const std::string& name) {
  try {
    LOADFILE.open(name);
  } catch (const IoError& error) {
    return error;
  }
  LOADFILEOPEN = true;
  return std::nullopt;
}

Prepared PREPAREIMAGE(PrepareHost& host, const std::vector<InputToRead>& inputs, bool firstOpen,
                      const RunSteps& steps, int32_t start, EmptyImage empty) {
  Prepared prepared;
  if (!READINPUTS(host, inputs, firstOpen, steps, start, empty, prepared)) return prepared;
  prepared.stage = RunStage::Read;
  if (!APPLYSTEPS(host, steps, empty, prepared)) return prepared;
  prepared.stage = RunStage::Shaped;
  return prepared;
}

}  // namespace zanthery
