#include "cli.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <new>
#include <optional>
#include <set>
#include <string_view>

#include "detect.h"
#include "formats.h"
#include "image.h"
#include "mainconvert.h"
#include "skipped.h"

namespace zanthery::cli {

namespace {

constexpr std::string_view PROGRAM = "zanthery-cli";

// "-" as INPUT or OUTPUT: the process's own streams, which the file layer reads and writes
// through these names.
constexpr std::string_view STREAM = "-";
const std::string STANDARDINPUT = "/dev/stdin";
const std::string STANDARDOUTPUT = "/dev/stdout";

// What messages call an input.
std::string shownName(const std::string& input) {
  return input == STREAM ? "standard input" : input;
}

std::string lowerCase(std::string_view text) {
  std::string lower(text);
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return lower;
}

// A line of ours on standard error.
std::string said(std::string_view text) {
  return std::string(PROGRAM) + ": " + std::string(text) + '\n';
}

std::string helpText() {
  std::string text =
      "Usage: zanthery-cli [OPTIONS] INPUT OUTPUT\n"
      "       zanthery-cli [OPTIONS] -m INPUT... OUTPUT\n"
      "       zanthery-cli [OPTIONS] -t FORMAT -o DIR INPUT...\n"
      "       zanthery-cli [OPTIONS] --info [--json] [-m] INPUT...\n"
      "       zanthery-cli [OPTIONS] --diff [--json] A B\n"
      "Convert the program image in INPUT into OUTPUT, merge several INPUTs into one\n"
      "image, convert each INPUT into DIR, describe the image in INPUT, or compare the\n"
      "images in A and B.\n"
      "\n"
      "Options:\n"
      "  -f, --from FORMAT   format of INPUT (default: from its content and extension)\n"
      "  -t, --to FORMAT     format of OUTPUT (default: from its extension)\n"
      "  -o, --output-dir DIR\n"
      "                      convert each INPUT into DIR, under its own name with the\n"
      "                      extension of the --to format\n"
      "  -s, --start HEX     start address for input without addresses (default 0)\n"
      "  -i, --tape-id HEX   KIM-1 tape ID of the first tape written (default 00)\n"
      "  -d, --define TEXT   define text of assembler source lines (default \".byte $\")\n"
      "  -m, --merge         read every INPUT into one image, written to OUTPUT\n"
      "      --overlap RULE  with --merge, where two inputs hold different bytes at one\n"
      "                      address: first or last keeps that input's byte (default:\n"
      "                      fail)\n"
      "      --offset MOVE   move every part: +HEX up, -HEX down, or =HEX so that the\n"
      "                      lowest filled address becomes HEX\n"
      "      --crop RANGE    keep only the bytes inside RANGE; repeatable\n"
      "      --exclude RANGE drop the bytes inside RANGE; repeatable\n"
      "      --join          make one part of parts that touch or overlap\n"
      "      --fill FILL     BYTE or BYTE:RANGE: every unfilled address of RANGE\n"
      "                      (default: from the lowest to the highest filled address)\n"
      "                      gets BYTE, and RANGE becomes one part\n"
      "      --chip SIZE     write each SIZE-aligned window that holds a byte as a file\n"
      "                      of its own, from address 0000, filled: SIZE is 2708, 2716,\n"
      "                      2732, 2764, 27128, 27256, 27512 or a power of two in hex\n"
      "      --mirror SIZE   with --chip, repeat each chip up to SIZE bytes\n"
      "      --exec WHERE    write an execution address where OUTPUT's format has a\n"
      "                      place for one (Intel HEX, S-records, Apple 1 hex): WHERE\n"
      "                      is HEX, or keep for the one INPUT names\n"
      "      --no-exec       drop the execution address that INPUT names\n"
      "      --line-bytes N  data bytes in each record or line of a text format\n"
      "      --crlf          end the lines of a text format with CR LF\n"
      "      --info          print the format read and the image the steps leave: its\n"
      "                      parts, gaps, overlaps and map of the 64 KiB; write nothing\n"
      "      --diff          compare the images in A and B, each read and shaped as a\n"
      "                      conversion would: what only one holds, and where both hold\n"
      "                      different bytes\n"
      "      --json          with --info or --diff, print the same as one JSON object\n"
      "  -y, --yes           overwrite an existing OUTPUT without asking\n"
      "      --sync          flush every file written, and its directory, to the disk\n"
      "                      before reporting success, as for removable media\n"
      "  -q, --quiet         print no status lines and no notes; a failed run's reason\n"
      "                      and warnings go to standard error\n"
      "  -h, --help          show this help and exit\n"
      "  -V, --version       show the version and exit\n"
      "\n"
      "Formats:\n";
  for (const Format& format : FORMATS) {
    std::string extensions;
    for (const std::string_view extension : format.extensionList()) {
      if (!extensions.empty()) extensions += ' ';
      extensions += extension;
    }
    std::string line = "  " + std::string(format.key);
    line.resize(10, ' ');
    line += extensions;
    line.resize(22, ' ');
    text += line + std::string(format.helpLine) + (format.reader ? "" : " (output only)") + '\n';
  }
  return text +
         "\n"
         "Without --from, a text format that INPUT's content shows (Intel HEX, S-records,\n"
         "MOS or TIM papertape, Apple 1 hex) is read whatever its extension; otherwise the\n"
         "extension decides, then the layout of a KIM-1 tape, then raw binary. Content\n"
         "does not tell PRG from raw binary, nor plain hex from a binary of digits.\n"
         "\n"
         "The image is shaped in this order, whatever the order of the options: each\n"
         "INPUT read and placed, merged, --offset, --crop and --exclude, --join, --fill.\n"
         "A RANGE is START-END (both included) or START+LEN, in hex. INPUT@HEX places\n"
         "an INPUT without addresses (raw binary, plain hex) at HEX instead of --start;\n"
         "a file whose whole name is NAME@HEX is read as that file.\n"
         "\n"
         "INPUT - is standard input; OUTPUT - is standard output, and the status lines\n"
         "then go to standard error.\n"
         "\n"
         "Formats that hold one address range per file write one file per part, named\n"
         "after OUTPUT with the part's start address before the extension.\n"
         "\n"
         "An OUTPUT named .hex is written as plain hex digits; -t ihex or a name ending\n"
         "in .ihex writes Intel HEX records.\n"
         "\n"
         "The execution address is read from Intel HEX start records (03, 05) and\n"
         "end-of-file records, from S-record S7, S8 and S9 records and from Apple 1 run\n"
         "lines (0300R), and written only with --exec: in a type 05 record, in S9, or as\n"
         "a run line that ends the last file.\n"
         "\n"
         "--line-bytes takes 1 to 255 (1 to 252 for S-records); without it each format\n"
         "keeps its own: 32 for Intel HEX and plain hex, 16 for S-records and Apple 1\n"
         "hex, 24 for papertape, 1 for assembler source.\n"
         "\n"
         "Every existing file a conversion would replace is asked about first, in one\n"
         "question. Files are replaced only once every one of them is complete; a run\n"
         "that fails leaves every file as it was. With --output-dir, inputs whose\n"
         "outputs would collide stop the batch before anything is written.\n"
         "\n"
         "Exit status: 0 converted, 1 not converted, 2 usage error; with --diff, 0 the\n"
         "same image, 1 different images, 2 usage error or an input not read.\n";
}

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

class UsageError {
 public:
  explicit UsageError(std::string text) : text_(std::move(text)) {}
  const std::string& text() const { return text_; }

 private:
  std::string text_;
};

Options parseOptions(const std::vector<std::string>& args) {
  Options options;
  const auto valueOption = [&options](std::string_view name) -> std::string* {
    if (name == "-f" || name == "--from") return &options.from.emplace();
    if (name == "-t" || name == "--to") return &options.to.emplace();
    if (name == "-o" || name == "--output-dir") return &options.outputDir.emplace();
    if (name == "-s" || name == "--start") return &options.start.emplace();
    if (name == "-i" || name == "--tape-id") return &options.tapeId;
    if (name == "-d" || name == "--define") return &options.define;
    if (name == "--exec") return &options.exec.emplace();
    if (name == "--line-bytes") return &options.lineBytes.emplace();
    if (name == "--overlap") return &options.overlap.emplace();
    if (name == "--offset") return &options.offset.emplace();
    if (name == "--crop") return &options.crop.emplace_back();
    if (name == "--exclude") return &options.exclude.emplace_back();
    if (name == "--fill") return &options.fill.emplace();
    if (name == "--chip") return &options.chip.emplace();
    if (name == "--mirror") return &options.mirror.emplace();
    return nullptr;
  };
  const auto flagOption = [&options](std::string_view name) -> bool* {
    if (name == "-y" || name == "--yes") return &options.yes;
    if (name == "--sync") return &options.sync;
    if (name == "-q" || name == "--quiet") return &options.quiet;
    if (name == "--info") return &options.info;
    if (name == "--json") return &options.json;
    if (name == "--no-exec") return &options.noExec;
    if (name == "--crlf") return &options.crlf;
    if (name == "-h" || name == "--help") return &options.help;
    if (name == "-V" || name == "--version") return &options.version;
    if (name == "-m" || name == "--merge") return &options.merge;
    if (name == "--join") return &options.join;
    if (name == "--diff") return &options.diff;
    return nullptr;
  };
  const auto takeValue = [&args](size_t& i, const std::string& name) -> const std::string& {
    if (i + 1 >= args.size()) throw UsageError("option " + name + " needs a value");
    return args[++i];
  };
  bool onlyFiles = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (onlyFiles || arg.size() < 2 || arg[0] != '-') {
      options.files.push_back(arg);
    } else if (arg == "--") {
      onlyFiles = true;
    } else if (arg.starts_with("--")) {
      const size_t equals = arg.find('=');
      const std::string name = arg.substr(0, equals);
      if (std::string* value = valueOption(name)) {
        *value = equals == std::string::npos ? takeValue(i, name) : arg.substr(equals + 1);
      } else if (bool* flag = flagOption(name); flag && equals == std::string::npos) {
        *flag = true;
      } else {
        throw UsageError("unknown option " + arg);
      }
    } else {
      // Short options may be grouped (-yq), and a value may follow its letter (-s1000).
      for (size_t letter = 1; letter < arg.size(); ++letter) {
        const std::string name{'-', arg[letter]};
        if (std::string* value = valueOption(name)) {
          *value = letter + 1 < arg.size() ? arg.substr(letter + 1) : takeValue(i, name);
          break;
        }
        bool* flag = flagOption(name);
        if (!flag) throw UsageError("unknown option " + name);
        *flag = true;
      }
    }
  }
  return options;
}

const Format& namedFormat(const std::string& name, std::string_view role) {
  if (const Format* format = FINDFORMAT(lowerCase(name))) return *format;
  throw UsageError("unknown " + std::string(role) + " format \"" + name + "\"");
}

const Format& outputFormat(const Options& options, const std::string& path) {
  if (options.to) return namedFormat(*options.to, "output");
  if (const Format* format = FORMATFOREXTENSION(path)) return *format;
  throw UsageError("no output format known for \"" + path + "\"; name one with --to");
}

std::string startText(const Options& options) {
  return options.start.value_or("0");
}

// An input as given: NAME@HEX places one without addresses at HEX, unless a file has that whole
// name.
struct Input {
  std::string given;  // as messages name it
  std::string path;   // as it is opened
  std::optional<int32_t> start;
};

Input placedInput(const std::string& given) {
  Input input{given, given == STREAM ? STANDARDINPUT : given, std::nullopt};
  const size_t at = given.rfind('@');
  struct stat info {};
  if (at == std::string::npos || at == 0 || ::stat(given.c_str(), &info) == 0) return input;
  const std::string address = given.substr(at + 1);
  if (!VALIDATEHEXWORD(address)) return input;
  input.path = input.given = given.substr(0, at);
  if (input.path == STREAM) input.path = STANDARDINPUT;
  input.start = HEXTEXTTOINT(address);
  return input;
}

// The files that are inputs, in order.
std::vector<std::string> inputFiles(const Options& options) {
  if (options.info || options.outputDir || options.diff) return options.files;
  const size_t count = options.merge ? options.files.size() - 1 : 1;
  return {options.files.begin(), options.files.begin() + static_cast<std::ptrdiff_t>(count)};
}

UsageError badValue(std::string_view option, const std::string& value, std::string_view what) {
  return UsageError(std::string(option) + ": \"" + value + "\" is not " + std::string(what));
}

constexpr std::string_view RANGEFORM = "a range: START-END or START+LEN, in hex from 0000 to FFFF";

AddressRange rangeOption(std::string_view option, const std::string& value) {
  if (const std::optional<AddressRange> range = PARSERANGE(value)) return *range;
  throw badValue(option, value, RANGEFORM);
}

// The shaping steps the options ask for.
ImageSteps imageSteps(const Options& options) {
  ImageSteps steps;
  if (options.offset) {
    steps.offset = PARSEOFFSET(*options.offset);
    if (!steps.offset) {
      throw badValue("--offset", *options.offset, "an offset: +HEX, -HEX or =HEX, HEX up to FFFF");
    }
  }
  for (const std::string& range : options.crop)
    steps.crop.push_back(rangeOption("--crop", range));
  for (const std::string& range : options.exclude)
    steps.exclude.push_back(rangeOption("--exclude", range));
  steps.join = options.join;
  if (options.fill) {
    steps.fill = PARSEFILL(*options.fill);
    if (!steps.fill) {
      throw badValue("--fill", *options.fill,
                     "a fill: BYTE or BYTE:RANGE, BYTE in hex from 00 to FF, RANGE START-END or "
                     "START+LEN");
    }
  }
  return steps;
}

constexpr std::string_view CHIPFORM =
    "a chip size: 2708, 2716, 2732, 2764, 27128, 27256, 27512, or a power of two from 0100 to "
    "10000 in hex";

// The chips the options cut the image into; none without --chip.
Chips chipSteps(const Options& options) {
  Chips chips;
  if (!options.chip) return chips;
  const std::optional<int32_t> size = PARSECHIPSIZE(*options.chip);
  if (!size) throw badValue("--chip", *options.chip, CHIPFORM);
  chips.size = *size;
  if (options.mirror) {
    const std::optional<int32_t> mirror = PARSECHIPSIZE(*options.mirror);
    if (!mirror) throw badValue("--mirror", *options.mirror, CHIPFORM);
    if (*mirror < *size) {
      throw UsageError("--mirror: \"" + *options.mirror + "\" is smaller than the chip of --chip");
    }
    chips.mirror = *mirror;
  }
  return chips;
}

OverlapRule overlapRule(const Options& options) {
  if (!options.overlap) return OverlapRule::Fail;
  if (*options.overlap == "first") return OverlapRule::First;
  if (*options.overlap == "last") return OverlapRule::Last;
  throw badValue("--overlap", *options.overlap, "first or last");
}

// The format a conversion writes, where the command line names it: by --to, or by OUTPUT's
// extension; null for a run that writes nothing or names no OUTPUT.
const Format* formatWritten(const Options& options) {
  if (options.info || options.diff) return nullptr;
  if (options.outputDir) return &namedFormat(*options.to, "output");
  return options.files.back().empty() ? nullptr : &outputFormat(options, options.files.back());
}

bool isKeep(const std::string& exec) {
  return lowerCase(exec) == "keep";
}

// A number of data bytes a line of 1 to `most`, in decimal; 0 for any other text.
int32_t lineBytesOf(const std::string& text, int32_t most) {
  if (text.empty() || text.size() > 3) return 0;
  int32_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return 0;
    value = value * 10 + (c - '0');
  }
  return value <= most ? value : 0;
}

// --exec, --no-exec, --line-bytes and --crlf fit each other and the format written.
void checkShape(const Options& options) {
  if (options.exec && options.noExec) throw UsageError("--exec and --no-exec exclude each other");
  if (options.exec && !isKeep(*options.exec) && !VALIDATEHEXWORD(*options.exec)) {
    throw UsageError("Not a valid execution address \"" + *options.exec +
                     "\", must be keep or hex 0 .. FFFF");
  }
  if (!options.lineBytes && !options.crlf) return;
  const std::string option = options.lineBytes ? "--line-bytes" : "--crlf";
  if (options.info) throw UsageError("--info writes nothing: no " + option);
  const Format* format = formatWritten(options);
  if (!format) return;
  const std::string key(format->key);
  if (!format->lines()) throw UsageError(key + " writes no lines: no " + option);
  if (options.lineBytes && lineBytesOf(*options.lineBytes, format->maxLineBytes) == 0) {
    throw UsageError("--line-bytes " + *options.lineBytes + ": " + key + " takes 1 to " +
                     std::to_string(format->maxLineBytes) + " data bytes a line");
  }
}

// The checks that need no file: what is given fits one of the ways to call, and every value is
// one the run takes.
void checkUsage(const Options& options) {
  if (options.json && !options.info && !options.diff) {
    throw UsageError("--json goes with --info or --diff");
  }
  if (options.diff) {
    if (options.info || options.merge || options.outputDir) {
      throw UsageError("--diff compares two images: no --info, --merge or --output-dir");
    }
    if (options.files.size() != 2) throw UsageError("expected A and B for --diff");
  }
  if (options.overlap && !options.merge) throw UsageError("--overlap goes with --merge");
  if (options.info) {
    if (options.outputDir) throw UsageError("--info writes nothing: no --output-dir");
    if (options.sync) throw UsageError("--info writes nothing: no --sync");
    if (options.files.empty() || (options.files.size() > 1 && !options.merge)) {
      throw UsageError(options.files.empty()
                           ? "expected one INPUT for --info"
                           : "expected one INPUT for --info; give --merge to describe several "
                             "INPUTs merged into one image");
    }
  } else if (options.outputDir) {
    if (options.merge) throw UsageError("--merge writes one OUTPUT: no --output-dir");
    if (!options.to) throw UsageError("--output-dir needs the format to write: give --to");
    if (options.files.empty()) throw UsageError("expected INPUT files for --output-dir");
    if (std::find(options.files.begin(), options.files.end(), STREAM) != options.files.end()) {
      throw UsageError("standard input has no name to take into --output-dir");
    }
  } else if (options.merge) {
    if (options.files.size() < 2) throw UsageError("expected INPUT files and OUTPUT for --merge");
  } else if (options.files.size() != 2) {
    throw UsageError(options.files.size() < 2
                         ? "expected INPUT and OUTPUT"
                         : "expected INPUT and OUTPUT; give --merge to merge several INPUTs "
                           "into OUTPUT");
  }
  if (options.from) {
    const Format& input = namedFormat(*options.from, "input");
    if (!input.reader) throw UsageError(std::string(input.key) + " is an output format only");
  }
  // An extension that names a format only written is no input format, whatever follows.
  for (const std::string& file : options.from ? std::vector<std::string>() : inputFiles(options)) {
    const Format* byExtension = FORMATFOREXTENSION(placedInput(file).given);
    if (byExtension && !byExtension->reader) {
      throw UsageError(std::string(byExtension->key) + " is an output format only");
    }
  }
  if (options.to) namedFormat(*options.to, "output");
  if (!options.info && !options.outputDir && !options.diff && !options.files.back().empty()) {
    outputFormat(options, options.files.back());
  }
  if (!VALIDATEHEXWORD(startText(options))) {
    throw UsageError("Not a valid start address, must be hex 0 .. FFFF");
  }
  try {
    HEXTEXTTOINT(options.tapeId);
  } catch (const ConvertError&) {
    throw UsageError("Not a valid tape ID \"" + options.tapeId + "\", must be hex");
  }
  checkShape(options);
  imageSteps(options);
  overlapRule(options);
  if (options.mirror && !options.chip) throw UsageError("--mirror goes with --chip");
  if (options.chip && (options.info || options.diff)) {
    throw UsageError("--chip cuts what is written: no --info or --diff");
  }
  chipSteps(options);
}

// The format to read the opened input as: the one --from names, or the one its content and
// name choose. What the user should know of that choice goes to standard error: a warning where
// the content plainly is another format than the one asked for, a note where the content
// overruled the extension or where nothing named a format and the input is read as raw binary.
const Format& chooseByContent(const Options& options, const std::string& name,
                              const Detection& detection, Console& console) {
  if (options.from) {
    const Format& named = namedFormat(*options.from, "input");
    if (const Format* other = CONTRADICTEDBY(detection, named)) {
      console.err(said(shownName(name) + " holds " + std::string(other->contentName) +
                       ": read as " + std::string(named.key) + ", as --from asks; give --from " +
                       std::string(other->key) + " to read it as " + std::string(other->longName)));
    }
    return named;
  }
  const FormatChoice choice = CHOOSEINPUTFORMAT(detection, name);
  if (choice.overruled && !options.quiet) {
    console.err(said(shownName(name) + " holds " + std::string(choice.format->contentName) +
                     ": read as " + std::string(choice.format->key) + "; give --from " +
                     std::string(choice.overruled->key) + " to read it as " +
                     std::string(choice.overruled->longName)));
  }
  if (choice.byDefault && !options.quiet) {
    const bool digits = detection.of(FORMAT("hex")) == Likeness::Possible;
    console.err(said(shownName(name) +
                     ": read as bin, raw binary: neither its content nor its extension names a "
                     "format; give --from " +
                     (digits ? "hex to read its digits as plain hex" : "FORMAT to name one")));
  }
  return *choice.format;
}

// As chooseByContent; a start address given for an input that carries its own addresses is
// not used, and a warning says so.
const Format& chooseInput(const Options& options, const Input& input, const Detection& content,
                          Console& console) {
  const Format& format = chooseByContent(options, input.given, content, console);
  if ((input.start || options.start) && !format.placedAtStart) {
    const int32_t start = input.start.value_or(HEXTEXTTOINT(startText(options)));
    console.err(said(shownName(input.given) + ": start address " + INTTOHEX(start, 4) +
                     " not used: " + std::string(format.key) +
                     " input carries its own addresses; --offset moves them"));
  }
  return format;
}

// What the user should know of a read beyond the run's lines: what a plain hex read skipped
// that may have spelt data, the text left unread after an end record, and where a failed read
// stopped.
void tellOfTheRead(const std::string& name, const Format* format, Console& console) {
  const std::string skipped = SKIPPEDTEXT(HEXSKIPPED);
  if (format == &FORMAT("hex") && !skipped.empty()) {
    console.err(said(shownName(name) + ": " + skipped));
  }
  if (UNREADAFTEREND.place.known) {
    console.err(said(shownName(name) + ": text after the " + UNREADAFTEREND.after + ", from " +
                     READPLACETEXT(UNREADAFTEREND.place) + " on, was not read"));
  }
  if (READFAILURE.known) {
    console.err(said(shownName(name) + ": error at " + READPLACETEXT(READFAILURE)));
  }
}

// The window as a terminal shows it: status lines on one stream, boxes and questions on the
// other, and a Tape ID box that a KIM-1 tape read fills in. The input format is chosen once
// the run has opened the input.
class TerminalHost final : public RunHost {
 public:
  TerminalHost(const Options& options, std::vector<Input> inputs, const std::string& output,
               Console& console)
      : options_(options),
        tapeId_(options.tapeId),
        inputs_(std::move(inputs)),
        outputName_(output),
        console_(console) {}

  std::string loadFileName() override { return inputs_.front().path; }
  std::string saveFileName() override { return toStream() ? STANDARDOUTPUT : outputName_; }
  std::string startAddressText() override {
    const std::optional<int32_t> placed = inputs_.front().start;
    return placed ? INTTOHEX(*placed, 4) : startText(options_);
  }
  std::string tapeIdText() override { return tapeId_; }
  void setTapeIdText(const std::string& text) override { tapeId_ = text; }
  std::string defineText() override { return options_.define; }
  bool namesInputFormat() override { return options_.from.has_value(); }
  // The run asks once for each input it opens, in order.
  const Format& inputFormat(const Detection& content) override {
    const Input& input = inputs_[std::min(read_.size(), inputs_.size() - 1)];
    read_.push_back(&chooseInput(options_, input, content, console_));
    return *read_.back();
  }
  const Format& outputFormat() override { return cli::outputFormat(options_, outputName_); }
  // One stream takes one file: the chips, or the parts of a format of one file a part, have no
  // names there.
  std::string writeRefusal(const Format& format, const RunSteps& steps) override {
    if (!toStream()) return {};
    std::string refusal;
    if (steps.chips.size > 0) {
      const size_t chips = CHIPWINDOWS(TAKEIMAGE(), steps.chips.size).size();
      if (chips > 1) {
        refusal = std::to_string(chips) +
                  " chips cannot go to standard output: each is a file of its own; name an "
                  "OUTPUT file";
      }
    } else if (format.onePartPerFile && BUFFERS_INUSE > 1) {
      refusal = std::to_string(BUFFERS_INUSE) +
                " parts cannot go to standard output: " + std::string(format.key) +
                " writes one file a part; name an OUTPUT file";
    }
    refused_ = !refusal.empty();
    return refusal;
  }
  // Standard output holds the converted file itself, so the status lines go to the other stream.
  // The reason a run failed goes to standard error as well, quiet or not, for a script to keep.
  void statusLine(const std::string& line, StatusKind kind) override {
    if (!options_.quiet) {
      toStream() ? console_.err(line + '\n') : console_.out(line + '\n');
    }
    if (kind == StatusKind::Failure) console_.err(said("not converted: " + line));
  }
  void message(const std::string& text) override { console_.err(said(text)); }
  // Standard output is written whatever it is; standard input that holds the data holds no
  // answer.
  bool askYesNo(const std::string&, const std::string& text) override {
    if (options_.yes || toStream()) return true;
    const bool fromStream = std::any_of(inputs_.begin(), inputs_.end(),
                                        [](const Input& input) { return input.given == STREAM; });
    if (!console_.interactive() || fromStream) {
      console_.err(said(text) +
                   said("not overwritten: no terminal to ask; use --yes to overwrite"));
      return false;
    }
    console_.err(std::string(PROGRAM) + ": " + text + " [y/N] ");
    const std::string answer = lowerCase(console_.readLine());
    return answer == "y" || answer == "yes";
  }
  // The formats the run read its inputs as, in order.
  const std::vector<const Format*>& inputsRead() const { return read_; }
  // Whether the run ended at the write, which the host refused.
  bool refusedTheWrite() const { return refused_; }
  const std::vector<Input>& inputs() const { return inputs_; }

 private:
  const Options& options_;
  std::string tapeId_;
  std::vector<Input> inputs_;
  std::string outputName_;
  std::vector<const Format*> read_;
  bool refused_ = false;
  Console& console_;

  bool toStream() const { return outputName_ == STREAM; }
};

// What the user should know of what a conversion wrote: that .hex means plain hex to us, and an
// execution address asked for that the output has no place for, or that the input did not name.
void noteOfTheWrite(const Options& options, const std::string& input, const std::string& output,
                    Console& console) {
  const Format& format = cli::outputFormat(options, output);
  if (!options.to && &format == &FORMAT("hex")) {
    console.err(said(output +
                     ": .hex means plain hex digits here; -t ihex or .ihex writes Intel HEX "
                     "records"));
  }
  if (!options.exec) return;
  if (!EXECADDRESS.present) {
    console.err(said(shownName(input) + " names no execution address to keep: none written"));
  } else if (!format.holdsExecAddress) {
    console.err(said(std::string(format.longName) + " has no place for the execution address " +
                     INTTOHEX(EXECADDRESS.address, 4) + ": not written"));
  }
}

std::vector<Input> placedInputs(const std::vector<std::string>& files) {
  std::vector<Input> inputs;
  for (const std::string& file : files)
    inputs.push_back(placedInput(file));
  return inputs;
}

// What the options ask of a run: the inputs after the first, merged in, the steps, and the shape
// of what is written; checkUsage has checked them.
RunSteps runSteps(const Options& options, const std::vector<Input>& inputs) {
  RunSteps steps;
  for (size_t i = 1; i < inputs.size(); ++i)
    steps.merged.push_back({inputs[i].path, inputs[i].start});
  steps.overlap = overlapRule(options);
  steps.image = imageSteps(options);
  steps.chips = chipSteps(options);
  if (options.noExec) steps.exec = RunSteps::Exec::Drop;
  if (options.exec && isKeep(*options.exec)) {
    steps.exec = RunSteps::Exec::Keep;
  } else if (options.exec) {
    steps.exec = RunSteps::Exec::Address;
    steps.execAddress = {true, HEXTEXTTOINT(*options.exec), "--exec"};
  }
  if (options.lineBytes) steps.lineBytes = lineBytesOf(*options.lineBytes, 255);
  steps.crlf = options.crlf;
  return steps;
}

// Two parts of the image would go to one file of the per-part writer of OUTPUT.
bool namesCollide(const Options& options, const std::string& output) {
  const Format* format =
      options.to ? FINDFORMAT(lowerCase(*options.to)) : FORMATFOREXTENSION(output);
  if (!format || !format->onePartPerFile) return false;
  std::vector<std::string> names = OUTPUTFILENAMES(*format);
  std::sort(names.begin(), names.end());
  return std::adjacent_find(names.begin(), names.end()) != names.end();
}

// A descriptor that is open, and not for reading only.
bool openForWriting(int fd) {
  const int flags = ::fcntl(fd, F_GETFL);
  return flags >= 0 && (flags & O_ACCMODE) != O_RDONLY;
}

// One run of the window's Convert button; true when it converted.
bool convert(const Options& options, std::vector<Input> inputs, const std::string& output,
             Console& console) {
  // A standard output closed when the program started is held by /dev/null, open for reading.
  if (output == STREAM && !openForWriting(STDOUT_FILENO)) {
    console.err(said("standard output is not open for writing: nothing to write OUTPUT - to"));
    return false;
  }
  const RunSteps steps = runSteps(options, inputs);
  if (steps.chips.size > 0 && !steps.image.fill && !options.quiet) {
    console.err(
        said("chips hold FF where the image holds no byte, as an erased EPROM does; "
             "--fill BYTE gives another"));
  }
  TerminalHost host(options, std::move(inputs), output, console);
  SPLITSAVEFILENAME(host.saveFileName());
  SAVEFILE.syncToDisk(options.sync);
  try {
    const bool converted = RUNCONVERSION(host, steps);
    // The refusal is all that is said of a run that could not begin its write.
    if (host.refusedTheWrite()) return false;
    const std::vector<const Format*>& read = host.inputsRead();
    if (!read.empty()) tellOfTheRead(host.inputs()[read.size() - 1].given, read.back(), console);
    if (converted && !options.quiet)
      noteOfTheWrite(options, host.inputs().front().given, output, console);
    if (!converted && !options.quiet && namesCollide(options, output)) {
      console.err(
          said("--join makes one part of parts that touch or overlap, and --fill one "
               "part of a range"));
    }
    return converted;
  } catch (const std::bad_alloc&) {
    console.err(OUTOFMEMORYTEXT);
    return false;
  } catch (const std::exception& error) {
    console.err(said(error.what()));
    return false;
  }
}

// The name INPUT takes in DIR: its own, with the output format's extension in place of its own.
// A path of this system, where "/" alone separates directories.
std::string nameInDirectory(const std::string& dir, const std::string& input, const Format& to) {
  const std::string_view name = std::string_view(input).substr(input.rfind('/') + 1);
  const std::string_view base = name.substr(0, name.size() - EXTENSIONOF(name).size());
  return dir + (dir.ends_with('/') ? "" : "/") + std::string(base) + std::string(to.extensions[0]);
}

// The format an input opened as LOADFILE is read as, with nothing said of the choice.
const Format& inputFormatOf(const Options& options, const std::string& name) {
  if (options.from) return namedFormat(*options.from, "input");
  return *CHOOSEINPUTFORMAT(DETECTLOADFILE(), name).format;
}

// The files that converting `input` under the chosen name `output` writes: that name for a
// format of one file; for a format of one file a part, the part files that the parts of a
// regular input name, read for that. A stream is not read twice: its chosen name stands for its
// files. An input that does not read writes none.
std::vector<std::string> filesWritten(const Options& options, const Input& input,
                                      const std::string& output, const Format& to) {
  struct stat info {};
  if (!to.onePartPerFile || ::stat(input.path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
    return {output};
  }
  INITBUFFER();
  CLOSEINPUT();
  HLOADED = false;
  try {
    LOADFILE.open(input.path);
    LOADFILEOPEN = true;
    READIMAGE(inputFormatOf(options, input.given),
              input.start.value_or(HEXTEXTTOINT(startText(options))));
  } catch (const IoError&) {
    HLOADED = false;
  }
  CLOSEINPUT();
  if (!HLOADED || BUFFERS_INUSE == 0) return {};
  // The parts the files are named after are those the steps leave.
  Image image = TAKEIMAGE();
  if (!SHAPEIMAGE(image, imageSteps(options), [](const std::string&) {})) return {};
  PUTIMAGE(image);
  SPLITSAVEFILENAME(output);
  return OUTPUTFILENAMES(to);
}

// No two inputs of a batch write one file, and none writes over an input that is still to be
// read: either would lose a file that the batch itself wrote or was given. Each such pair is
// named once; false where there is one.
bool outputsApart(const std::vector<std::string>& inputs,
                  const std::vector<std::vector<std::string>>& written, Console& console) {
  // Files by device and inode, so that a link to an input is that input.
  const auto fileOf = [](const std::string& name) -> std::optional<std::pair<dev_t, ino_t>> {
    struct stat info {};
    if (::stat(name.c_str(), &info) != 0) return std::nullopt;
    return std::pair{info.st_dev, info.st_ino};
  };
  std::map<std::pair<dev_t, ino_t>, size_t> lastInputOf;
  for (size_t i = 0; i < inputs.size(); ++i) {
    if (const auto file = fileOf(inputs[i])) lastInputOf[*file] = i;
  }
  std::map<std::string, size_t> firstWriterOf;
  std::set<std::pair<size_t, size_t>> named;
  for (size_t i = 0; i < inputs.size(); ++i) {
    for (const std::string& name : written[i]) {
      const auto [earlier, isFirst] = firstWriterOf.emplace(name, i);
      if (!isFirst && earlier->second != i && named.emplace(earlier->second, i).second) {
        console.err(said(inputs[earlier->second] + " and " + inputs[i] +
                         " would both be written to " + name));
        continue;
      }
      const auto file = fileOf(name);
      const auto input = file ? lastInputOf.find(*file) : lastInputOf.end();
      if (input != lastInputOf.end() && input->second > i &&
          named.emplace(i, input->second).second) {
        console.err(said(inputs[i] + " would be written over " + inputs[input->second] +
                         ", an input converted after it"));
      }
    }
  }
  if (!named.empty()) console.err(said("nothing converted: each input needs an output of its own"));
  return named.empty();
}

// Each INPUT converted into DIR in a run of its own, the others going on where one fails.
int convertAll(const Options& options, Console& console) {
  const std::string& dir = *options.outputDir;
  struct stat info {};
  if (::stat(dir.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
    console.err(said("no directory " + dir + " to convert into"));
    return 1;
  }
  const Format& to = namedFormat(*options.to, "output");
  const std::vector<Input> inputs = placedInputs(options.files);
  std::vector<std::string> names;
  std::vector<std::string> outputs;
  std::vector<std::vector<std::string>> written;
  for (const Input& input : inputs) {
    names.push_back(input.given);
    outputs.push_back(nameInDirectory(dir, input.given, to));
    written.push_back(filesWritten(options, input, outputs.back(), to));
  }
  if (!outputsApart(names, written, console)) return 1;
  int converted = 0;
  int failed = 0;
  for (size_t i = 0; i < inputs.size(); ++i) {
    if (convert(options, {inputs[i]}, outputs[i], console)) {
      ++converted;
    } else {
      ++failed;
    }
  }
  if (!options.quiet) {
    console.out(std::to_string(converted) + " converted, " + std::to_string(failed) + " failed\n");
  }
  return failed == 0 ? 0 : 1;
}

std::string hex4(int32_t value) {
  return INTTOHEX(value, 4);
}

std::string padLeft(std::string text, size_t width) {
  return std::string(text.size() < width ? width - text.size() : 0, ' ') + text;
}

std::string padRight(std::string text, size_t width) {
  text.resize(std::max(text.size(), width), ' ');
  return text;
}

char mapMark(BlockFill fill) {
  return fill == BlockFill::Full ? '#' : fill == BlockFill::Partial ? '+' : '.';
}

std::string mapText(const ImageInfo& info) {
  std::string map;
  for (int32_t block = 0; block < MAPBLOCKS; ++block)
    map += mapMark(info.fill(block));
  return map;
}

// What --info read and did before it describes the image: each input's format, and the lines of
// the merge and the steps.
struct Described {
  std::vector<Input> inputs;
  std::vector<const Format*> formats;  // of each input
  std::vector<std::string> steps;
};

std::string infoText(const Described& described, const ImageInfo& info) {
  std::string text;
  for (size_t i = 0; i < described.formats.size(); ++i) {
    const Format& format = *described.formats[i];
    text += "Format   " + std::string(format.key) + ", " + std::string(format.longName) +
            (described.inputs.size() > 1 ? ", " + described.inputs[i].given : "") + "\n";
  }
  if (described.formats.front()->carriesTapeId) text += "Tape ID  " + INTTOHEX(TAPEID, 2) + "\n";
  for (const std::string& step : described.steps)
    text += "Step     " + step + "\n";
  if (EXECADDRESS.present) {
    text += "Exec     " + hex4(EXECADDRESS.address) + ", " + EXECADDRESS.source + "\n";
  }
  text += padLeft("Part", 4) + "  " + padRight("Start", 5) + "  " + padRight("End", 6) +
          padLeft("Length", 7) + "  CRC-32\n";
  for (const PartInfo& part : info.parts) {
    text += padLeft(std::to_string(part.number), 4) + "  " + padRight(hex4(part.start), 5) + "  " +
            padRight(hex4(part.end), 6) + padLeft(std::to_string(part.length), 7) + "  " +
            INTTOHEX(static_cast<int32_t>(part.crc32), 8) + "\n";
  }
  for (const AddressRange& gap : info.gaps) {
    text += "Gap      " + RANGETEXT(gap) + ", " + COUNTTEXT(gap.length(), "byte", "bytes") + "\n";
  }
  for (const Overlap& overlap : info.overlaps) {
    text += "Overlap  " + RANGETEXT(overlap.range) + ", " +
            COUNTTEXT(overlap.range.length(), "byte", "bytes") + ", parts " +
            std::to_string(overlap.first) + " and " + std::to_string(overlap.second) + "\n";
  }
  text += "Total    " + COUNTTEXT(info.total, "byte", "bytes") + " in " +
          COUNTTEXT(static_cast<int64_t>(info.parts.size()), "part", "parts") + ", " +
          COUNTTEXT(info.filled, "address", "addresses") + " filled\n";
  text += "Map      0000-FFFF, 1 KiB a mark: # full, + partly filled, . empty\n";
  return text + "         " + mapText(info) + "\n";
}

// The length of the UTF-8 sequence that `text` starts with; 0 where it starts with a byte that
// begins none, or with a sequence cut short, too long for its character, or a surrogate.
size_t utf8Length(std::string_view text) {
  const auto byte = [&text](size_t at) { return static_cast<unsigned char>(text[at]); };
  const unsigned char lead = byte(0);
  if (lead < 0x80) return 1;
  const size_t length = lead >= 0xC2 && lead <= 0xDF   ? 2
                        : lead >= 0xE0 && lead <= 0xEF ? 3
                        : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                       : 0;
  if (length == 0 || text.size() < length) return 0;
  for (size_t at = 1; at < length; ++at) {
    if ((byte(at) & 0xC0) != 0x80) return 0;
  }
  const unsigned char second = byte(1);
  if ((lead == 0xE0 && second < 0xA0) || (lead == 0xED && second > 0x9F) ||
      (lead == 0xF0 && second < 0x90) || (lead == 0xF4 && second > 0x8F)) {
    return 0;
  }
  return length;
}

bool isUtf8(std::string_view text) {
  for (size_t at = 0; at < text.size();) {
    const size_t length = utf8Length(text.substr(at));
    if (length == 0) return false;
    at += length;
  }
  return true;
}

// A JSON string, valid UTF-8 whatever the text: a byte that is not part of a UTF-8 character
// is shown as U+FFFD.
std::string jsonString(std::string_view text) {
  std::string quoted = "\"";
  for (size_t at = 0; at < text.size();) {
    const char c = text[at];
    const size_t length = utf8Length(text.substr(at));
    if (length == 0) {
      quoted += "\\ufffd";
      ++at;
      continue;
    }
    if (c == '"' || c == '\\') {
      quoted += '\\';
      quoted += c;
    } else if (static_cast<unsigned char>(c) < 0x20) {
      quoted += "\\u00" + INTTOHEX(static_cast<unsigned char>(c), 2);
    } else {
      quoted.append(text.substr(at, length));
    }
    at += length;
  }
  return quoted + "\"";
}

// A range's fields: "start": 1024, "startHex": "0400", ...
std::string jsonRange(int32_t start, int32_t end, int32_t length) {
  return "\"start\": " + std::to_string(start) + ", \"startHex\": " + jsonString(hex4(start)) +
         ", \"end\": " + std::to_string(end) + ", \"endHex\": " + jsonString(hex4(end)) +
         ", \"length\": " + std::to_string(length);
}

template <class Item, class Show>
std::string jsonList(const std::vector<Item>& items, Show&& show) {
  if (items.empty()) return "[]";
  std::string list = "[\n";
  for (size_t i = 0; i < items.size(); ++i)
    list += "    {" + show(items[i]) + (i + 1 < items.size() ? "},\n" : "}\n");
  return list + "  ]";
}

// A name as JSON takes it, and where it is not UTF-8 also its bytes after `between`, so that a
// script can find the file.
std::string jsonName(std::string_view key, const std::string& name,
                     std::string_view between = ", ") {
  std::string json = "\"" + std::string(key) + "\": " + jsonString(name);
  if (!isUtf8(name)) {
    std::string bytes;
    for (const char c : name)
      bytes += INTTOHEX(static_cast<unsigned char>(c), 2);
    json += std::string(between) + "\"" + std::string(key) + "Hex\": " + jsonString(bytes);
  }
  return json;
}

std::string infoJson(const Described& described, const ImageInfo& info) {
  const Format& format = *described.formats.front();
  std::string json = "{\n  " + jsonName("input", described.inputs.front().given, ",\n  ") + ",\n";
  json += "  \"format\": " + jsonString(format.key) + ",\n";
  if (described.inputs.size() > 1) {
    json += "  \"inputs\": [";
    for (size_t i = 0; i < described.inputs.size(); ++i) {
      json += std::string(i > 0 ? ", " : "") + "{" + jsonName("input", described.inputs[i].given) +
              ", \"format\": " + jsonString(described.formats[i]->key) + "}";
    }
    json += "],\n";
  }
  if (!described.steps.empty()) {
    json += "  \"steps\": [";
    for (size_t i = 0; i < described.steps.size(); ++i)
      json += std::string(i > 0 ? ", " : "") + jsonString(described.steps[i]);
    json += "],\n";
  }
  if (format.carriesTapeId) json += "  \"tapeId\": " + std::to_string(TAPEID) + ",\n";
  if (EXECADDRESS.present) {
    json += "  \"exec\": {\"address\": " + std::to_string(EXECADDRESS.address) +
            ", \"addressHex\": " + jsonString(hex4(EXECADDRESS.address)) +
            ", \"source\": " + jsonString(EXECADDRESS.source) + "},\n";
  }
  json += "  \"parts\": " + jsonList(info.parts, [](const PartInfo& part) {
            return "\"number\": " + std::to_string(part.number) + ", " +
                   jsonRange(part.start, part.end, part.length) +
                   ", \"crc32\": " + std::to_string(part.crc32) +
                   ", \"crc32Hex\": " + jsonString(INTTOHEX(static_cast<int32_t>(part.crc32), 8));
          });
  json += ",\n  \"gaps\": " + jsonList(info.gaps, [](const AddressRange& gap) {
            return jsonRange(gap.start, gap.end, gap.length());
          });
  json += ",\n  \"overlaps\": " + jsonList(info.overlaps, [](const Overlap& overlap) {
            return "\"parts\": [" + std::to_string(overlap.first) + ", " +
                   std::to_string(overlap.second) + "], " +
                   jsonRange(overlap.range.start, overlap.range.end, overlap.range.length());
          });
  json += ",\n  \"total\": " + std::to_string(info.total) +
          ",\n  \"filled\": " + std::to_string(info.filled) +
          ",\n  \"map\": " + jsonString(mapText(info)) + ",\n  \"blocks\": [";
  for (int32_t block = 0; block < MAPBLOCKS; ++block) {
    json += (block > 0 ? ", " : "") + std::to_string(info.blockFilled[static_cast<size_t>(block)]);
  }
  return json + "]\n}\n";
}

// The input read as a run reads it, and described; nothing is written.
// The inputs read as a conversion reads them, merged and shaped by the steps asked for. False,
// with the reason on standard error, where one fails; an IoError passes on.
bool readShaped(const Options& options, Described& described, Image& image, Console& console) {
  const int32_t boxStart = HEXTEXTTOINT(startText(options));
  std::vector<std::string> names;
  for (const Input& input : described.inputs) {
    INITBUFFER();
    CLOSEINPUT();
    LOADFILE.open(input.path);
    LOADFILEOPEN = true;
    const Format& format = chooseInput(options, input, DETECTLOADFILE(!options.from), console);
    READIMAGE(format, input.start.value_or(boxStart));
    if (!HLOADED) READFAILURE = READPLACE(!format.lines());
    CLOSEINPUT();
    if (!HLOADED) console.err(said(input.given + ": not read: " + EXITREASON));
    tellOfTheRead(input.given, &format, console);
    if (!HLOADED) return false;
    described.formats.push_back(&format);
    if (described.formats.size() == 1) {
      image = TAKEIMAGE();
      names.assign(image.parts.size(), input.given);
    } else if (!MERGEIMAGE(image, names, TAKEIMAGE(), input.given, overlapRule(options))) {
      console.err(said("not merged: " + EXITREASON));
      return false;
    }
  }
  if (described.inputs.size() > 1) {
    described.steps.push_back("Image merged from " + std::to_string(described.inputs.size()) +
                              " files");
  }
  const bool shaped = SHAPEIMAGE(image, imageSteps(options), [&described](const std::string& line) {
    described.steps.push_back(line);
  });
  if (!shaped) {
    console.err(said("not shaped: " + EXITREASON));
    return false;
  }
  APPLYEXECSTEP(runSteps(options, {}), image.exec);
  return true;
}

// The input read as a run reads it, and described; nothing is written.
int describe(const Options& options, Console& console) {
  Described described{placedInputs(inputFiles(options)), {}, {}};
  Image image;
  try {
    if (!readShaped(options, described, image, console)) return 1;
  } catch (const IoError& error) {
    CLOSEINPUT();
    console.err(said(error.what()));
    return 1;
  }
  PUTIMAGE(image);
  const ImageInfo info = DESCRIBEIMAGE();
  console.out(options.json ? infoJson(described, info) : infoText(described, info));
  return 0;
}

std::string differenceText(const std::string& a, const std::string& b, const Image& imageA,
                           const Image& imageB, const ImageDifference& difference) {
  if (difference.same()) return a + " and " + b + " hold the same image\n";
  std::string text = "A        " + a + "\nB        " + b + "\n";
  for (const AddressRange& range : difference.onlyA)
    text +=
        "Only A   " + RANGETEXT(range) + ", " + COUNTTEXT(range.length(), "byte", "bytes") + "\n";
  for (const AddressRange& range : difference.onlyB)
    text +=
        "Only B   " + RANGETEXT(range) + ", " + COUNTTEXT(range.length(), "byte", "bytes") + "\n";
  for (const ByteDifference& bytes : difference.bytes) {
    text += "Differ   " + RANGETEXT(bytes.range) + ", " + std::to_string(bytes.count) + " of " +
            COUNTTEXT(bytes.range.length(), "byte", "bytes") + ", first at " + hex4(bytes.first) +
            ": " + INTTOHEX(bytes.a, 2) + " in A, " + INTTOHEX(bytes.b, 2) + " in B\n";
  }
  if (difference.execDiffers) {
    text +=
        "Exec     " + hex4(imageA.exec.address) + " in A, " + hex4(imageB.exec.address) + " in B\n";
  }
  return text;
}

std::string jsonExec(const TEXECADDRESS& exec) {
  return exec.present ? std::to_string(exec.address) : "null";
}

std::string differenceJson(const std::string& a, const std::string& b, const Image& imageA,
                           const Image& imageB, const ImageDifference& difference) {
  const auto range = [](const AddressRange& only) {
    return jsonRange(only.start, only.end, only.length());
  };
  std::string json = "{\n  " + jsonName("a", a, ",\n  ") + ",\n  " + jsonName("b", b, ",\n  ") +
                     ",\n  \"same\": " + (difference.same() ? "true" : "false") + ",\n";
  json += "  \"onlyA\": " + jsonList(difference.onlyA, range);
  json += ",\n  \"onlyB\": " + jsonList(difference.onlyB, range);
  json += ",\n  \"differ\": " + jsonList(difference.bytes, [](const ByteDifference& bytes) {
            return jsonRange(bytes.range.start, bytes.range.end, bytes.range.length()) +
                   ", \"differing\": " + std::to_string(bytes.count) +
                   ", \"first\": " + std::to_string(bytes.first) +
                   ", \"firstHex\": " + jsonString(hex4(bytes.first)) +
                   ", \"a\": " + std::to_string(bytes.a) + ", \"b\": " + std::to_string(bytes.b);
          });
  return json + ",\n  \"execA\": " + jsonExec(imageA.exec) +
         ",\n  \"execB\": " + jsonExec(imageB.exec) + "\n}\n";
}

// The two images, each read and shaped as a conversion would, compared: 0 the same, 1 not,
// 2 where one cannot be read, as cmp has it.
int compare(const Options& options, Console& console) {
  Image images[2];
  std::string names[2];
  for (size_t i = 0; i < 2; ++i) {
    Described described{{placedInput(options.files[i])}, {}, {}};
    names[i] = described.inputs.front().given;
    try {
      if (!readShaped(options, described, images[i], console)) return 2;
    } catch (const IoError& error) {
      CLOSEINPUT();
      console.err(said(error.what()));
      return 2;
    }
  }
  const ImageDifference difference = DIFFIMAGES(images[0], images[1]);
  console.out(options.json ? differenceJson(names[0], names[1], images[0], images[1], difference)
                           : differenceText(names[0], names[1], images[0], images[1], difference));
  return difference.same() ? 0 : 1;
}

int runOptions(const std::vector<std::string>& args, Console& console) {
  Options options;
  try {
    options = parseOptions(args);
    if (options.help) {
      console.out(helpText());
      return 0;
    }
    if (options.version) {
      console.out(std::string(VERSIONTEXT) + '\n');
      return 0;
    }
    checkUsage(options);
  } catch (const UsageError& error) {
    console.err(said(error.text()) + "Try '" + std::string(PROGRAM) +
                " --help' for more information.\n");
    return 2;
  }
  if (options.diff) return compare(options, console);
  if (options.info) return describe(options, console);
  if (options.outputDir) return convertAll(options, console);
  return convert(options, placedInputs(inputFiles(options)), options.files.back(), console) ? 0 : 1;
}

}  // namespace

int run(const std::vector<std::string>& args, Console& console) {
  // Memory that runs out anywhere ends the program with its reason, never with an abort.
  try {
    return runOptions(args, console);
  } catch (const std::bad_alloc&) {
    console.err(OUTOFMEMORYTEXT);
    return 1;
  }
}

}  // namespace zanthery::cli
