// The command line's options: what it is given, read into Options and checked before any file
// is opened, and what they ask of a run.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "formats.h"
#include "run.h"

namespace zanthery::cli {

struct Options {
  std::optional<std::string> from;
  std::optional<std::string> to;
  std::optional<std::string> outputDir;
  std::optional<std::string> start;  // "0" where none is given
  std::string tapeId = "00";
  std::optional<std::string> define;  // the --asm-style's where none is given
  std::optional<std::string> asmStyle;
  std::optional<std::string> exec;
  std::optional<std::string> lineBytes;
  bool noExec = false;
  bool crlf = false;
  std::optional<std::string> addressWidth;
  bool noHeader = false;
  bool noCount = false;
  std::optional<std::string> header;
  std::optional<std::string> crtName;
  bool yes = false;
  bool sync = false;
  bool quiet = false;
  bool strict = false;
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
  std::vector<std::string> fill;
  std::optional<std::string> chip;
  std::optional<std::string> mirror;
  std::optional<std::string> basicStub;
  std::vector<std::string> patch;
  std::optional<std::string> unfill;
  std::optional<std::string> swap;
  std::vector<std::string> checksum;
  std::optional<std::string> lanes;
  bool joinLanes = false;
  bool hashes = false;
  std::vector<std::string> files;
  RunSteps steps;  // the values as a run takes them, from checkUsage
};

// A call that fits none of the ways to call, or a value no run takes; its text ends the program.
class UsageError {
 public:
  explicit UsageError(std::string text) : text_(std::move(text)) {}
  const std::string& text() const { return text_; }

 private:
  std::string text_;
};

// A row of the option table, which parsing and the help read: "-f, --from FORMAT".
struct OptionRow {
  char letter;             // of the short option; 0 for none
  std::string_view name;   // of the long option, without its dashes
  std::string_view value;  // the value's name; empty for a flag
  std::string_view help;   // the help's text, its lines apart by '\n'
  std::variant<bool Options::*, std::string Options::*, std::optional<std::string> Options::*,
               std::vector<std::string> Options::*>
      sets;  // the field the option sets: true for a flag, or the value given

  bool takesValue() const { return !value.empty(); }
};
// Every option, in the order of the help.
std::span<const OptionRow> OPTIONROWS();

Options parseOptions(const std::vector<std::string>& args);
std::string helpText();
// The checks that need no file: what is given fits one of the ways to call, and every value is
// one the run takes. What the values ask of a run, parsed once here, which Options::steps holds.
RunSteps checkUsage(const Options& options);

const Format& namedFormat(const std::string& name, std::string_view role);
// The format OUTPUT is written as: the one --to names, or its extension's; null for none.
const Format* outputFormatOf(const Options& options, const std::string& path);
// As outputFormatOf; none is a usage error.
const Format& outputFormat(const Options& options, const std::string& path);
// The define text given, or the one of the assembler style asked for.
std::string defineText(const Options& options);
// The tape ID given, as the window's box holds it.
std::string tapeIdText(const Options& options);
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

// What the options ask of a run of `inputs`: the inputs after the first, merged in, and the
// steps checkUsage made of the values.
RunSteps stepsFor(const Options& options, const std::vector<Input>& inputs);

}  // namespace zanthery::cli
