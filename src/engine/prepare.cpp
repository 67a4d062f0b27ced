#include "prepare.h"

#include <algorithm>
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
  // An input that fits the image from where it goes is read there, the image the read makes:
  // raw binary is then in place, uncopied; any other format's reader takes it from the file's
  // own buffer.
  const auto image = std::make_shared<Image>();
  const int32_t at = input.start.value_or(start);
  if (at >= 0 && at <= 0xFFFF) {
    LOADFILE.lend(image->bytes.data() + at, image->bytes.size() - static_cast<size_t>(at), image);
  }
  const Detection content = DETECTLOADFILE(!host.namesInputFormat());
  const Format& format = host.inputFormat(content);
  if (&format != &FORMAT("bin") || READWINDOWOF(steps.image)) LOADFILE.unlend();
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
  // Read straight into the image the read makes, which the shared state shows from then on.
  READINTO(image);
  READIMAGE(format, input.start.value_or(start), READWINDOWOF(steps.image));
  InputRead& read = prepared.inputs.emplace_back();
  read.name = input.name;
  read.format = &format;
  read.loaded = HLOADED;
  if (!HLOADED) read.failure = EXITREASON;
  read.notes = TAKEREADNOTES();
  read.tapeId = TAPEID;
  TAKEIMAGE(*image);
  PUTIMAGE(image);
  read.image = image;
  if (prepared.inputs.size() == 1) prepared.image = image;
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

// Where merged inputs name different execution addresses, which each named and which the image
// keeps; empty where they agree, or where the steps set or drop the address whatever was read.
std::string EXECADDRESSESTEXT(const std::vector<std::pair<std::string, TEXECADDRESS>>& named,
                              const TEXECADDRESS& kept, const RunSteps& steps) {
  if (steps.exec == RunSteps::Exec::Address || steps.exec == RunSteps::Exec::Drop) return {};
  const bool differ = std::any_of(named.begin(), named.end(), [&named](const auto& input) {
    return input.second.address != named.front().second.address;
  });
  if (!differ) return {};
  std::string text = "Inputs name different execution addresses:";
  for (size_t i = 0; i < named.size(); ++i)
    text += (i ? ", " : " ") + named[i].first + " " + INTTOHEX(named[i].second.address, 4);
  const bool last = steps.overlap == OverlapRule::Last;
  const auto keeper = std::find_if(named.begin(), named.end(), [&kept](const auto& input) {
    return input.second.address == kept.address;
  });
  return text + "; the image keeps " + INTTOHEX(kept.address, 4) + ", " + keeper->first + "'s, " +
         (last ? "the last named, as --overlap last keeps the last input's bytes"
               : "the first named (--overlap last keeps the last)") +
         "; --exec HEX sets one";
}

// Each input read, the later ones added to the image of the earlier; false where one stops it.
bool READINPUTS(PrepareHost& host, const std::vector<InputToRead>& inputs, bool firstOpen,
                const RunSteps& steps, int32_t start, EmptyImage empty, Prepared& prepared) {
  std::vector<std::string> names;
  // Inputs whose bytes interleave, one lane each, are joined once all are read.
  const bool joinLanes = steps.joinLanes && inputs.size() > 1;
  std::vector<Image> lanes;
  std::shared_ptr<Image> merged;  // the inputs read so far, once a second is added
  std::vector<std::pair<std::string, TEXECADDRESS>> named;  // inputs that name an exec address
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
    const Image& read = *prepared.inputs.back().image;
    if (read.exec.present) named.emplace_back(inputs[i].name, read.exec);
    if (joinLanes) {
      lanes.push_back(read);
      names.push_back(inputs[i].name);
    } else if (i == 0) {
      names.assign(read.parts.size(), inputs[i].name);
      continue;
    } else {
      if (!merged) merged = std::make_shared<Image>(*prepared.image);
      if (!MERGEIMAGE(*merged, names, read, inputs[i].name, steps.overlap)) {
        NOTSHAPED(host, prepared, RunStop::NotMerged);
        return false;
      }
      prepared.image = merged;
    }
    // A read taken into the image is let go unless a host keeps it: the next read takes its
    // memory, which is already the process's, and no fresh 64 KiB.
    for (InputRead& done : prepared.inputs) {
      if (done.image.use_count() == 1) done.image.reset();
    }
  }
  if (joinLanes) {
    merged = std::make_shared<Image>();
    if (!JOINLANES(lanes, names, *merged)) {
      NOTSHAPED(host, prepared, RunStop::NotMerged);
      return false;
    }
    prepared.image = merged;
  }
  if (inputs.size() > 1) {
    PUTIMAGE(prepared.image);
    prepared.stepLines.push_back(joinLanes ? JOINLANESTEXT(lanes.size())
                                           : MERGETEXT(inputs.size()));
    host.statusLine(prepared.stepLines.back(), StatusKind::Progress);
  }
  if (!joinLanes) {
    if (const std::string text = EXECADDRESSESTEXT(named, prepared.image->exec, steps);
        !text.empty()) {
      host.statusLine(text, StatusKind::Warning);
    }
  }
  return true;
}

// The steps asked for, each saying what it did, and the execution address as asked.
bool APPLYSTEPS(PrepareHost& host, const RunSteps& steps, EmptyImage empty, Prepared& prepared) {
  if (!steps.image.empty()) {
    const auto image = std::make_shared<Image>(*prepared.image);
    const bool applied = APPLYIMAGESTEPS(*image, steps.image, [&](const std::string& line) {
      prepared.stepLines.push_back(line);
      host.statusLine(line, StatusKind::Progress);
    });
    if (!applied) {
      NOTSHAPED(host, prepared, RunStop::NotShaped);
      return false;
    }
    prepared.image = image;
    prepared.stepsApplied = true;
    PUTIMAGE(prepared.image);
    if (BUFFERS_INUSE == 0 && empty == EmptyImage::Stops) {
      EMPTY(host, prepared);
      return false;
    }
  }
  TEXECADDRESS exec = prepared.image->exec;
  APPLYEXECSTEP(steps, exec);
  if (exec != prepared.image->exec) {
    const auto image = std::make_shared<Image>(*prepared.image);
    image->exec = exec;
    prepared.image = image;
  }
  EXECADDRESS = exec;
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
