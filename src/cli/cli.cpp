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
#include "imageinfo.h"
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
      "       zanthery-cli [OPTIONS] -t FORMAT -o DIR INPUT...\n"
      "       zanthery-cli [OPTIONS] --info [--json] INPUT\n"
      "Convert the program image in INPUT into OUTPUT, convert each INPUT into DIR, or\n"
      "describe the image in INPUT.\n"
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
      "      --info          print the format read and the image's parts, gaps, overlaps\n"
      "                      and map of the 64 KiB; write nothing\n"
      "      --json          with --info, print the same as one JSON object\n"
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
    text += line + std::string(format.description) + (format.reader ? "" : " (output only)") + '\n';
  }
  return text +
         "\n"
         "Without --from, a text format that INPUT's content shows (Intel HEX, S-records,\n"
         "MOS or TIM papertape, Apple 1 hex) is read whatever its extension; otherwise the\n"
         "extension decides, then the layout of a KIM-1 tape, then raw binary. Content\n"
         "does not tell PRG from raw binary, nor plain hex from a binary of digits.\n"
         "\n"
         "INPUT - is standard input; OUTPUT - is standard output, and the status lines\n"
         "then go to standard error.\n"
         "\n"
         "Formats that hold one address range per file write one file per part, named\n"
         "after OUTPUT with the part's start address before the extension.\n"
         "\n"
         "Every existing file a conversion would replace is asked about first, in one\n"
         "question. Files are replaced only once every one of them is complete; a run\n"
         "that fails leaves every file as it was. With --output-dir, inputs whose\n"
         "outputs would collide stop the batch before anything is written.\n"
         "\n"
         "Exit status: 0 converted, 1 not converted, 2 usage error.\n";
}

struct Options {
  std::optional<std::string> from;
  std::optional<std::string> to;
  std::optional<std::string> outputDir;
  std::string start = "0";
  std::string tapeId = "00";
  std::string define = ".byte $";
  bool yes = false;
  bool sync = false;
  bool quiet = false;
  bool info = false;
  bool json = false;
  bool help = false;
  bool version = false;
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
    if (name == "-s" || name == "--start") return &options.start;
    if (name == "-i" || name == "--tape-id") return &options.tapeId;
    if (name == "-d" || name == "--define") return &options.define;
    return nullptr;
  };
  const auto flagOption = [&options](std::string_view name) -> bool* {
    if (name == "-y" || name == "--yes") return &options.yes;
    if (name == "--sync") return &options.sync;
    if (name == "-q" || name == "--quiet") return &options.quiet;
    if (name == "--info") return &options.info;
    if (name == "--json") return &options.json;
    if (name == "-h" || name == "--help") return &options.help;
    if (name == "-V" || name == "--version") return &options.version;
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

// The checks that need no file: what is given fits one of the three ways to call, and every
// value is one the run takes.
void checkUsage(const Options& options) {
  if (options.json && !options.info) throw UsageError("--json goes with --info");
  if (options.info) {
    if (options.outputDir) throw UsageError("--info writes nothing: no --output-dir");
    if (options.sync) throw UsageError("--info writes nothing: no --sync");
    if (options.files.size() != 1) throw UsageError("expected one INPUT for --info");
  } else if (options.outputDir) {
    if (!options.to) throw UsageError("--output-dir needs the format to write: give --to");
    if (options.files.empty()) throw UsageError("expected INPUT files for --output-dir");
    if (std::find(options.files.begin(), options.files.end(), STREAM) != options.files.end()) {
      throw UsageError("standard input has no name to take into --output-dir");
    }
  } else if (options.files.size() != 2) {
    throw UsageError("expected INPUT and OUTPUT");
  }
  if (options.from) {
    const Format& input = namedFormat(*options.from, "input");
    if (!input.reader) throw UsageError(std::string(input.key) + " is an output format only");
  }
  // An extension that names a format only written is no input format, whatever follows.
  const size_t inputs = options.info || options.outputDir ? options.files.size() : 1;
  for (size_t i = 0; i < inputs && !options.from; ++i) {
    const Format* byExtension = FORMATFOREXTENSION(options.files[i]);
    if (byExtension && !byExtension->reader) {
      throw UsageError(std::string(byExtension->key) + " is an output format only");
    }
  }
  if (options.to) namedFormat(*options.to, "output");
  if (!options.info && !options.outputDir && !options.files[1].empty()) {
    outputFormat(options, options.files[1]);
  }
  if (!VALIDATEHEXWORD(options.start)) {
    throw UsageError("Not a valid start address, must be hex 0 .. FFFF");
  }
  try {
    HEXTEXTTOINT(options.tapeId);
  } catch (const ConvertError&) {
    throw UsageError("Not a valid tape ID \"" + options.tapeId + "\", must be hex");
  }
}

// The format to read the opened input as: the one --from names, or the one its content and
// name choose. What the user should know of that choice goes to standard error: a warning where
// the content plainly is another format than the one asked for, a note where the content
// overruled the extension.
const Format& chooseInput(const Options& options, const std::string& name, Console& console) {
  const Detection detection = DETECTLOADFILE();
  if (options.from) {
    const Format& named = namedFormat(*options.from, "input");
    if (const Format* other = CONTRADICTEDBY(detection, named)) {
      console.err(said(shownName(name) + " holds " + std::string(other->contents) + ": read as " +
                       std::string(named.key) + ", as --from asks; give --from " +
                       std::string(other->key) + " to read it as " + std::string(other->name)));
    }
    return named;
  }
  const FormatChoice choice = CHOOSEINPUTFORMAT(detection, name);
  if (choice.overruled && !options.quiet) {
    console.err(said(shownName(name) + " holds " + std::string(choice.format->contents) +
                     ": read as " + std::string(choice.format->key) + "; give --from " +
                     std::string(choice.overruled->key) + " to read it as " +
                     std::string(choice.overruled->name)));
  }
  return *choice.format;
}

std::string counted(int64_t count, std::string_view one, std::string_view many) {
  return std::to_string(count) + " " + std::string(count == 1 ? one : many);
}

// What a plain hex read skipped that may have spelt data.
void warnOfSkipped(const std::string& name, Console& console) {
  const std::string text = SKIPPEDTEXT(HEXSKIPPED);
  if (!text.empty()) console.err(said(shownName(name) + ": " + text));
}

// The window as a terminal shows it: status lines on one stream, boxes and questions on the
// other, and a Tape ID box that a KIM-1 tape read fills in. The input format is chosen once
// the run has opened the input.
class TerminalHost final : public RunHost {
 public:
  TerminalHost(const Options& options, const std::string& input, const std::string& output,
               Console& console)
      : options_(options),
        tapeId_(options.tapeId),
        inputName_(input),
        outputName_(output),
        console_(console) {}

  std::string loadFileName() override { return inputName_ == STREAM ? STANDARDINPUT : inputName_; }
  std::string saveFileName() override { return toStream() ? STANDARDOUTPUT : outputName_; }
  std::string startAddressText() override { return options_.start; }
  std::string tapeIdText() override { return tapeId_; }
  void setTapeIdText(const std::string& text) override { tapeId_ = text; }
  std::string defineText() override { return options_.define; }
  const Format& inputFormat() override {
    if (!input_) input_ = &chooseInput(options_, inputName_, console_);
    return *input_;
  }
  // One stream takes one file: the parts of a format of one file a part have no names there.
  const Format& outputFormat() override {
    const Format& format = cli::outputFormat(options_, outputName_);
    if (toStream() && format.onePartPerFile && BUFFERS_INUSE > 1) {
      throw std::runtime_error(std::to_string(BUFFERS_INUSE) +
                               " parts cannot go to standard output: " + std::string(format.key) +
                               " writes one file a part; name an OUTPUT file");
    }
    return format;
  }
  // Standard output holds the converted file itself, so the status lines go to the other stream.
  void statusLine(const std::string& line, StatusKind kind) override {
    if (!options_.quiet) {
      toStream() ? console_.err(line + '\n') : console_.out(line + '\n');
    } else if (kind == StatusKind::Failure) {
      // Quiet drops the progress, not the reason a run failed.
      console_.err(said(line));
    }
  }
  void message(const std::string& text) override { console_.err(said(text)); }
  // Standard output is written whatever it is; standard input that holds the data holds no
  // answer.
  bool askYesNo(const std::string&, const std::string& text) override {
    if (options_.yes || toStream()) return true;
    if (!console_.interactive() || inputName_ == STREAM) {
      console_.err(said(text) +
                   said("not overwritten: no terminal to ask; use --yes to overwrite"));
      return false;
    }
    console_.err(std::string(PROGRAM) + ": " + text + " [y/N] ");
    const std::string answer = lowerCase(console_.readLine());
    return answer == "y" || answer == "yes";
  }
  // The format the run read the input as; null before it was opened.
  const Format* inputRead() const { return input_; }

 private:
  const Options& options_;
  std::string tapeId_;
  std::string inputName_;
  std::string outputName_;
  const Format* input_ = nullptr;
  Console& console_;

  bool toStream() const { return outputName_ == STREAM; }
};

// A descriptor that is open, and not for reading only.
bool openForWriting(int fd) {
  const int flags = ::fcntl(fd, F_GETFL);
  return flags >= 0 && (flags & O_ACCMODE) != O_RDONLY;
}

// One run of the window's Convert button; true when it converted.
bool convert(const Options& options, const std::string& input, const std::string& output,
             Console& console) {
  // A standard output closed when the program started is held by /dev/null, open for reading.
  if (output == STREAM && !openForWriting(STDOUT_FILENO)) {
    console.err(said("standard output is not open for writing: nothing to write OUTPUT - to"));
    return false;
  }
  TerminalHost host(options, input, output, console);
  SPLITSAVEFILENAME(host.saveFileName());
  SAVEFILE.syncToDisk(options.sync);
  HEXSKIPPED = {};
  try {
    const bool converted = RUNCONVERSION(host);
    if (host.inputRead() == &FORMAT("hex")) {
      warnOfSkipped(input, console);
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
std::string nameInDirectory(const std::string& dir, const std::string& input, const Format& to) {
  const size_t slash = input.rfind('/');
  std::string name = slash == std::string::npos ? input : input.substr(slash + 1);
  const size_t dot = name.rfind('.');
  if (dot != std::string::npos && dot > 0) name.erase(dot);
  return dir + (dir.ends_with('/') ? "" : "/") + name + std::string(to.extensions[0]);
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
std::vector<std::string> filesWritten(const Options& options, const std::string& input,
                                      const std::string& output, const Format& to) {
  struct stat info {};
  if (!to.onePartPerFile || ::stat(input.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
    return {output};
  }
  INITBUFFER();
  CLOSEINPUT();
  HLOADED = false;
  try {
    LOADFILE.open(input);
    LOADFILEOPEN = true;
    const Format& format = inputFormatOf(options, input);
    STARTADDRESS = HEXTEXTTOINT(options.start);
    format.reader();
  } catch (const IoError&) {
    HLOADED = false;
  }
  CLOSEINPUT();
  if (!HLOADED || BUFFERS_INUSE == 0) return {};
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
  std::vector<std::string> outputs;
  std::vector<std::vector<std::string>> written;
  for (const std::string& input : options.files) {
    outputs.push_back(nameInDirectory(dir, input, to));
    written.push_back(filesWritten(options, input, outputs.back(), to));
  }
  if (!outputsApart(options.files, written, console)) return 1;
  int converted = 0;
  int failed = 0;
  for (size_t i = 0; i < options.files.size(); ++i) {
    if (convert(options, options.files[i], outputs[i], console)) {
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

std::string infoText(const Format& format, const ImageInfo& info) {
  std::string text = "Format   " + std::string(format.key) + ", " + std::string(format.name) + "\n";
  if (format.tapeId) text += "Tape ID  " + INTTOHEX(TAPEID, 2) + "\n";
  text += padLeft("Part", 4) + "  " + padRight("Start", 5) + "  " + padRight("End", 6) +
          padLeft("Length", 7) + "  CRC-32\n";
  for (const PartInfo& part : info.parts) {
    text += padLeft(std::to_string(part.number), 4) + "  " + padRight(hex4(part.start), 5) + "  " +
            padRight(hex4(part.end), 6) + padLeft(std::to_string(part.length), 7) + "  " +
            INTTOHEX(static_cast<int32_t>(part.crc32), 8) + "\n";
  }
  for (const AddressRange& gap : info.gaps) {
    text += "Gap      " + hex4(gap.start) + "-" + hex4(gap.end) + ", " +
            counted(gap.length(), "byte", "bytes") + "\n";
  }
  for (const Overlap& overlap : info.overlaps) {
    text += "Overlap  " + hex4(overlap.range.start) + "-" + hex4(overlap.range.end) + ", " +
            counted(overlap.range.length(), "byte", "bytes") + ", parts " +
            std::to_string(overlap.first) + " and " + std::to_string(overlap.second) + "\n";
  }
  text += "Total    " + counted(info.total, "byte", "bytes") + " in " +
          counted(static_cast<int64_t>(info.parts.size()), "part", "parts") + ", " +
          counted(info.filled, "address", "addresses") + " filled\n";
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

std::string infoJson(const std::string& input, const Format& format, const ImageInfo& info) {
  std::string json = "{\n  \"input\": " + jsonString(input) + ",\n";
  // A name that is not UTF-8 is also given byte for byte, so that a script can find the file.
  if (!isUtf8(input)) {
    std::string bytes;
    for (const char c : input)
      bytes += INTTOHEX(static_cast<unsigned char>(c), 2);
    json += "  \"inputHex\": " + jsonString(bytes) + ",\n";
  }
  json += "  \"format\": " + jsonString(format.key) + ",\n";
  if (format.tapeId) json += "  \"tapeId\": " + std::to_string(TAPEID) + ",\n";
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
int describe(const Options& options, Console& console) {
  const std::string& input = options.files[0];
  INITBUFFER();
  CLOSEINPUT();
  try {
    LOADFILE.open(input == STREAM ? STANDARDINPUT : input);
    LOADFILEOPEN = true;
    const Format& format = chooseInput(options, input, console);
    STARTADDRESS = HEXTEXTTOINT(options.start);
    HLOADED = false;
    HEXSKIPPED = {};
    format.reader();
    CLOSEINPUT();
    if (&format == &FORMAT("hex")) warnOfSkipped(input, console);
    if (!HLOADED) {
      console.err(said(input + ": not read: " + EXITREASON));
      return 1;
    }
    const ImageInfo info = DESCRIBEIMAGE();
    console.out(options.json ? infoJson(input, format, info) : infoText(format, info));
    return 0;
  } catch (const IoError& error) {
    CLOSEINPUT();
    console.err(said(error.what()));
    return 1;
  }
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
  if (options.info) return describe(options, console);
  if (options.outputDir) return convertAll(options, console);
  return convert(options, options.files[0], options.files[1], console) ? 0 : 1;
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
