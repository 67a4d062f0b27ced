// The command line's options: what it is given, read into Options and checked before any file
// is opened, and what they ask of a run.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "formats.h"
#include "image.h"
#include "run.h"

namespace zanthery::cli {

struct Options {
  std::optional<std::string> from;
  std::optional<std::string> to;
  std::optional<std::string> outputDir;
  std::optional<std::string> start;  // "0" where none is given
  std::string tapeId = "00";
  std::string define = ".byte $";
  std::optional<std::string> exec;
  std::optional<std::string> lineBytes;
  bool noExec = false;
  bool crlf = false;
  bool yes = false;
  bool sync = false;
  bool quiet = false;
  bool info = false;
  bool json = false;
  bool help = false;
  bool version = false;
  bool merge = false;
  bool diff = false;
  std::optional<std::string> overlap;
  std::optional<std::string> offset;
  std::vector<std::string> crop;
  std::vector<std::string> exclude;
  bool join = false;
  std::optional<std::string> fill;
  std::optional<std::string> chip;
  std::optional<std::string> mirror;
  std::vector<std::string> files;
};

// A call that fits none of the ways to call, or a value no run takes; its text ends the program.
class UsageError {
 public:
  explicit UsageError(std::string text) : text_(std::move(text)) {}
  const std::string& text() const { return text_; }

 private:
  std::string text_;
};

Options parseOptions(const std::vector<std::string>& args);
std::string helpText();
// The checks that need no file: what is given fits one of the ways to call, and every value is
// one the run takes.
void checkUsage(const Options& options);

const Format& namedFormat(const std::string& name, std::string_view role);
// The format OUTPUT is written as: the one --to names, or its extension's; null for none.
const Format* outputFormatOf(const Options& options, const std::string& path);
// As outputFormatOf; none is a usage error.
const Format& outputFormat(const Options& options, const std::string& path);
// The start address given, as the window's box holds it.
std::string startText(const Options& options);

// An input as given: NAME@HEX places one without addresses at HEX, unless a file has that whole
// name.
struct Input {
  std::string given;  // as messages name it
  std::string path;   // as it is opened
  std::optional<int32_t> start;
};

Input placedInput(const std::string& given);
std::vector<Input> placedInputs(const std::vector<std::string>& files);
// The files that are inputs, in order.
std::vector<std::string> inputFiles(const Options& options);

// The shaping steps the options ask for.
ImageSteps imageSteps(const Options& options);
OverlapRule overlapRule(const Options& options);
// What the options ask of a run: the inputs after the first, merged in, the steps, and the shape
// of what is written; checkUsage has checked them.
RunSteps runSteps(const Options& options, const std::vector<Input>& inputs);

}  // namespace zanthery::cli
