// The one step that makes the image a run writes, --info describes, --diff compares, a batch
// names its files after and the window maps: each input opened and read as its format, placed,
// merged into one image in order, the steps done and the execution address set.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bytefile.h"
#include "image.h"
#include "run.h"

namespace zanthery {

// An input to read: the name it is opened by, the name its failure texts give it, and where it
// goes where it carries no addresses; at the start the step is given where that is none.
struct InputToRead {
  std::string path;
  std::string name;
  std::optional<int32_t> start;
};

// Whether an input that gives no part, or an image the steps leave without one, ends the step,
// as for a run that would write nothing; a description shows such an image.
enum class EmptyImage { Stops, Goes };

// What the step made of the inputs: how far it went (Opened where it stopped at an input, Read
// where at the merge or a step, Shaped where it made the image) and why it stopped, with the
// text of the failed read, merge or step; the input that could not be opened; the image, as the
// steps left it where `stepsApplied`, else as read and merged (the first input's as its read
// left it, where that failed); each input read; and the lines of the merge and the steps
// applied, as a description shows them. An image is shared, never changed once made.
struct Prepared {
  RunStage stage = RunStage::Opened;
  RunStop stop = RunStop::None;
  std::string reason;
  std::optional<IoError> notOpened;
  std::shared_ptr<const Image> image;  // null where no input was read
  bool stepsApplied = false;
  std::vector<InputRead> inputs;
  std::vector<std::string> stepLines;

  bool ready() const { return stage == RunStage::Shaped; }
};

// Opens `name` as LOADFILE for its reader; the failure where it cannot be opened.
std::optional<IoError> OPENINPUT(const std::string& name);

// Makes the image of `inputs`, the first of which is open already where `firstOpen`, as `steps`
// ask, each input read placed at its own start or `start`. The host chooses each input's format
// and is told each read and the run's status lines as they come. The image is left in the shared
// state as well, where the writers take it; the last input stays open. An IoError of a read
// passes on.
Prepared PREPAREIMAGE(PrepareHost& host, const std::vector<InputToRead>& inputs, bool firstOpen,
                      const RunSteps& steps, int32_t start, EmptyImage empty);

}  // namespace zanthery
