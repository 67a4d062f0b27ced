#include "cli.h"

#include <algorithm>
#include <optional>
#include <string_view>

#include "formats.h"
#include "mainconvert.h"

namespace zanthery::cli {

namespace {

constexpr std::string_view PROGRAM = "zanthery-cli";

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
      "Convert the program image in INPUT into OUTPUT.\n"
      "\n"
      "Options:\n"
      "  -f, --from FORMAT   format of INPUT (default: from its extension)\n"
      "  -t, --to FORMAT     format of OUTPUT (default: from its extension)\n"
      "  -s, --start HEX     start address for input without addresses (default 0)\n"
      "  -i, --tape-id HEX   KIM-1 tape ID of the first tape written (default 00)\n"
      "  -d, --define TEXT   define text of assembler source lines (default \".byte $\")\n"
      "  -y, --yes           overwrite an existing OUTPUT without asking\n"
      "  -q, --quiet         print no status lines; a failed run's reason goes to\n"
      "                      standard error\n"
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
         "Formats that hold one address range per file write one file per part, named\n"
         "after OUTPUT with the part's start address before the extension.\n"
         "\n"
         "Exit status: 0 converted, 1 not converted, 2 usage error.\n";
}

struct Options {
  std::optional<std::string> from;
  std::optional<std::string> to;
  std::string start = "0";
  std::string tapeId = "00";
  std::string define = ".byte $";
  bool yes = false;
  bool quiet = false;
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
    if (name == "-s" || name == "--start") return &options.start;
    if (name == "-i" || name == "--tape-id") return &options.tapeId;
    if (name == "-d" || name == "--define") return &options.define;
    return nullptr;
  };
  const auto flagOption = [&options](std::string_view name) -> bool* {
    if (name == "-y" || name == "--yes") return &options.yes;
    if (name == "-q" || name == "--quiet") return &options.quiet;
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

const Format& chooseFormat(const std::optional<std::string>& named, const std::string& path,
                           std::string_view role) {
  if (named) {
    if (const Format* format = FINDFORMAT(lowerCase(*named))) return *format;
    throw UsageError("unknown " + std::string(role) + " format \"" + *named + "\"");
  }
  if (const Format* format = FORMATFOREXTENSION(path)) return *format;
  throw UsageError("no " + std::string(role) + " format known for \"" + path +
                   "\"; name one with --" + (role == "input" ? "from" : "to"));
}

// The window as a terminal shows it: status lines on one stream, boxes and questions on the
// other, and a Tape ID box that a KIM-1 tape read fills in.
class TerminalHost final : public RunHost {
 public:
  TerminalHost(const Options& options, const Format& input, const Format& output, Console& console)
      : options_(options),
        tapeId_(options.tapeId),
        input_(input),
        output_(output),
        console_(console) {}

  std::string loadFileName() override { return options_.files[0]; }
  std::string saveFileName() override { return options_.files[1]; }
  std::string startAddressText() override { return options_.start; }
  std::string tapeIdText() override { return tapeId_; }
  void setTapeIdText(const std::string& text) override { tapeId_ = text; }
  std::string defineText() override { return options_.define; }
  const Format& inputFormat() override { return input_; }
  const Format& outputFormat() override { return output_; }
  void statusLine(const std::string& line, StatusKind kind) override {
    if (!options_.quiet) {
      console_.out(line + '\n');
    } else if (kind == StatusKind::Failure) {
      // Quiet drops the progress, not the reason a run failed.
      console_.err(said(line));
    }
  }
  void message(const std::string& text) override { console_.err(said(text)); }
  bool askYesNo(const std::string&, const std::string& text) override {
    if (options_.yes) return true;
    if (!console_.interactive()) {
      console_.err(said(text) +
                   said("not overwritten: no terminal to ask; use --yes to overwrite"));
      return false;
    }
    console_.err(std::string(PROGRAM) + ": " + text + " [y/N] ");
    const std::string answer = lowerCase(console_.readLine());
    return answer == "y" || answer == "yes";
  }

 private:
  const Options& options_;
  std::string tapeId_;
  const Format& input_;
  const Format& output_;
  Console& console_;
};

}  // namespace

int run(const std::vector<std::string>& args, Console& console) {
  Options options;
  // An empty name stops the run before any format matters.
  const Format* input = &FORMATS.front();
  const Format* output = &FORMATS.front();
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
    if (options.files.size() != 2) throw UsageError("expected INPUT and OUTPUT");
    if (!options.files[0].empty()) {
      input = &chooseFormat(options.from, options.files[0], "input");
      if (!input->reader) throw UsageError(std::string(input->key) + " is an output format only");
    }
    if (!options.files[1].empty()) output = &chooseFormat(options.to, options.files[1], "output");
    if (!VALIDATEHEXWORD(options.start)) {
      console.err(said("Not a valid start address, must be hex 0 .. FFFF"));
      return 2;
    }
    try {
      HEXTEXTTOINT(options.tapeId);
    } catch (const ConvertError&) {
      throw UsageError("Not a valid tape ID \"" + options.tapeId + "\", must be hex");
    }
  } catch (const UsageError& error) {
    console.err(said(error.text()) + "Try '" + std::string(PROGRAM) +
                " --help' for more information.\n");
    return 2;
  }

  TerminalHost host(options, *input, *output, console);
  SPLITSAVEFILENAME(options.files[1]);
  try {
    return RUNCONVERSION(host) ? 0 : 1;
  } catch (const std::exception& error) {
    console.err(said(error.what()));
    return 1;
  }
}

}  // namespace zanthery::cli
