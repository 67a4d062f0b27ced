#include "convert.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <new>
#include <optional>
#include <set>
#include <unordered_map>

#include "checksums.h"
#include "image.h"
#include "numbertext.h"
#include "prepare.h"
#include "readnotes.h"
#include "run.h"
#include "state.h"
#include "terminal.h"

namespace zanthery::cli {

namespace {

// The format to read the opened input as: the one --from names, or the one its content and
// name choose. What the user should know of that choice goes to standard error: a warning where
// the content plainly is another format than the one asked for, a note where the content
// overruled the extension or where nothing named a format and the input is read as raw binary.
// The warnings, and a fallback to raw binary, which --strict takes for one, count in `warned`.
const Format& chooseByContent(const Options& options, const std::string& name,
                              const Detection& detection, Console& console, int& warned) {
  if (options.from) {
    const Format& named = namedFormat(*options.from, "input");
    if (const Format* other = CONTRADICTEDBY(detection, named)) {
      ++warned;
      console.err(diagnostic(shownName(name) + " holds " + std::string(other->contentName) +
                             ": read as " + std::string(named.key) +
                             ", as --from asks; give --from " + std::string(other->key) +
                             " to read it as " + std::string(other->longName)));
    }
    return named;
  }
  const FormatChoice choice = CHOOSEINPUTFORMAT(detection, name);
  // Where the content chose, the note says what it saw, damage and all.
  const std::string damage =
      choice.format == FORMATFOREXTENSION(name) ? "" : DAMAGETEXT(detection, *choice.format);
  if ((choice.overruled || !damage.empty()) && !options.quiet) {
    std::string note = shownName(name) + " holds " +
                       (damage.empty() ? std::string(choice.format->contentName) : damage) +
                       ": read as " + std::string(choice.format->key);
    if (choice.overruled) {
      note += "; give --from " + std::string(choice.overruled->key) + " to read it as " +
              std::string(choice.overruled->longName);
    }
    console.err(diagnostic(note));
  }
  if (choice.byDefault && choice.against.empty()) ++warned;
  if (choice.byDefault && choice.against.empty() && (!options.quiet || options.strict)) {
    const bool digits = detection.of(FORMAT("hex")) == Likeness::Possible;
    console.err(
        diagnostic(shownName(name) +
                   ": read as bin, raw binary: neither its content nor its extension names a "
                   "format; give --from " +
                   (digits ? "hex to read its digits as plain hex" : "FORMAT to name one")));
  }
  return *choice.format;
}

// Why an input whose format nobody named is not read as the format its extension or the
// default gives, with the --from that reads it as what it looks like and the one that reads it
// anyway; empty where it is read.
std::string refusalOf(const Options& options, const Input& input, const Detection& content) {
  if (options.from) return {};
  const FormatChoice choice = CHOOSEINPUTFORMAT(content, input.given);
  if (choice.against.empty()) return {};
  const auto give = [](const Format& format) {
    return "--from " + std::string(format.key) + " to read it as " + std::string(format.longName);
  };
  std::string text = shownName(input.given) + ": not read: " + choice.against + "; give ";
  if (choice.instead) text += give(*choice.instead) + ", or ";
  return text + give(*choice.format) + " anyway";
}

// The window as a terminal shows it: status lines on one stream, boxes and questions on the
// other, and a Tape ID box that a KIM-1 tape read fills in. The input format is chosen once
// the run has opened the input.
class TerminalHost final : public RunHost {
 public:
  TerminalHost(const Options& options, std::vector<Input> inputs, const std::string& output,
               Console& console)
      : options_(options),
        tapeId_(cli::tapeIdText(options)),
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
  std::string defineText() override { return cli::defineText(options_); }
  bool namesInputFormat() override { return options_.from.has_value(); }
  // The run asks once for each input it opens, in order.
  const Format& inputFormat(const Detection& content) override {
    const Input& input = inputs_[std::min(asked_++, inputs_.size() - 1)];
    return chooseInput(options_, input, content, console_, warnings_);
  }
  std::string readRefusal(const Format&, const Detection& content) override {
    return refusalOf(options_, inputs_[std::min(asked_, inputs_.size()) - 1], content);
  }
  const Format& outputFormat() override { return cli::outputFormat(options_, outputName_); }
  // One stream takes one file: the chips, or the parts of a format of one file a part, have no
  // names there.
  // --strict writes nothing of a run that warned, its warnings told first.
  std::string writeRefusal(const Format& format, const RunSteps& steps,
                           const Image& image) override {
    if (options_.strict && warnings_ > 0) {
      tellOfTheReads();
      return "not converted: " + COUNTTEXT(warnings_, "warning", "warnings") +
             ", and --strict writes nothing where a run warns";
    }
    if (!toStream()) return {};
    if (steps.lanes > 0) {
      return std::to_string(steps.lanes) +
             " lanes cannot go to standard output: each is a file of its own; name an OUTPUT file";
    }
    if (steps.chips.size > 0) {
      const size_t chips = CHIPWINDOWS(image, steps.chips.size).size();
      if (chips <= 1) return {};
      return std::to_string(chips) +
             " chips cannot go to standard output: each is a file of its own; name an OUTPUT file";
    }
    if (!format.onePartPerFile || image.parts.size() <= 1) return {};
    return std::to_string(image.parts.size()) +
           " parts cannot go to standard output: " + std::string(format.key) +
           " writes one file a part; name an OUTPUT file";
  }
  // Standard output holds the converted file itself, so the status lines go to the other stream.
  // The reason a run failed goes to standard error as well, quiet or not, for a script to keep;
  // a warning goes there alone, as the warnings of the reads do.
  void statusLine(const std::string& line, StatusKind kind) override {
    if (kind == StatusKind::Warning) {
      ++warnings_;
      console_.err(diagnostic(line));
      return;
    }
    if (!options_.quiet) {
      toStream() ? console_.errLines(line + '\n') : console_.out(line + '\n');
    }
    if (kind == StatusKind::Failure) console_.err(diagnostic("not converted: " + line));
  }
  void message(const std::string& text) override { console_.err(diagnostic(text)); }
  // Standard output is written whatever it is; standard input that holds the data holds no
  // answer.
  bool askYesNo(const std::string&, const std::string& text) override {
    if (options_.yes || toStream()) return true;
    const bool fromStream = std::any_of(inputs_.begin(), inputs_.end(),
                                        [](const Input& input) { return input.given == STREAM; });
    if (!console_.interactive() || fromStream) {
      console_.err(diagnostic(text) +
                   diagnostic("not overwritten: no terminal to ask; use --yes to overwrite"));
      return false;
    }
    console_.err(std::string(PROGRAM) + ": " + terminalText(text) + " [y/N] ");
    const std::string answer = lowerCase(console_.readLine());
    return answer == "y" || answer == "yes";
  }
  // Each read as the run tells it, with what it warns of: characters plain hex skipped, text
  // after an end record, and an input whose own parts overlap, which keeps them both as its
  // reader left them, the image holding the bytes read last there.
  void readFinished(const InputRead& read, const Image& image) override {
    Read& told = reads_.emplace_back(Read{read, {}});
    // Its notes are told later, its image is not: held here, each input of a merge would keep
    // 64 KiB that the next read could take.
    told.read.image.reset();
    const ImageInfo info = DESCRIBEPARTS(image);
    for (const Overlap& overlap : info.overlaps)
      told.overlaps.push_back(OVERLAPTEXT(info, overlap));
    warnings_ += static_cast<int>(told.overlaps.size());
    if (read.format == &FORMAT("hex") && read.notes.skipped.others > 0) ++warnings_;
    if (read.notes.unread.place.known) ++warnings_;
  }
  // Tells what each read of the run noted, in the order of the reads, once.
  void tellOfTheReads() {
    for (size_t i = told_; i < reads_.size(); ++i) {
      const InputRead& read = reads_[i].read;
      const std::string& name = inputs_[std::min(i, inputs_.size() - 1)].given;
      tellOfTheRead(name, read.format, read.notes, options_.quiet, console_);
      for (const std::string& overlap : reads_[i].overlaps)
        console_.err(diagnostic(shownName(name) + ": " + overlap));
    }
    told_ = reads_.size();
  }
  const std::vector<Input>& inputs() const { return inputs_; }

 private:
  const Options& options_;
  std::string tapeId_;
  std::vector<Input> inputs_;
  std::string outputName_;
  size_t asked_ = 0;  // the inputs whose format the run has asked for
  Console& console_;
  struct Read {
    InputRead read;
    std::vector<std::string> overlaps;  // of its own parts
  };
  std::vector<Read> reads_;
  size_t told_ = 0;   // the reads told of
  int warnings_ = 0;  // of the run so far, which --strict refuses

  bool toStream() const { return outputName_ == STREAM; }
};

// What the user should know of what a conversion wrote: the byte a chip or the writer gave the
// addresses the image does not fill, where no --fill gave one; that .hex means plain hex to us;
// and an execution address asked for that the output has no place for, or that the input did not
// name.
void noteOfTheWrite(const Options& options, const std::string& input, const std::string& output,
                    const RunOutcome& outcome, Console& console) {
  const TEXECADDRESS& exec = outcome.image->exec;
  const Format& format = cli::outputFormat(options, output);
  if (outcome.fillByteWritten && options.fill.empty()) {
    if (options.steps.chips.size > 0) {
      console.err(
          diagnostic("chips hold FF where the image holds no byte, as an erased EPROM does; "
                     "--fill BYTE gives another"));
    } else if (!format.fillNote.empty()) {
      console.err(
          diagnostic(output + ": " + std::string(format.fillNote) + "; --fill BYTE gives another"));
    }
  }
  if (!options.to && &format == &FORMAT("hex")) {
    console.err(diagnostic(output +
                           ": .hex means plain hex digits here; -t ihex or .ihex writes Intel HEX "
                           "records"));
  }
  if (!options.exec) return;
  if (!exec.present) {
    console.err(diagnostic(shownName(input) + " names no execution address to keep: none written"));
  } else if (!format.holdsExecAddress) {
    console.err(diagnostic(std::string(format.longName) +
                           " has no place for the execution address " + INTTOHEX(exec.address, 4) +
                           ": not written"));
  }
}

// The files a run wrote where they are not just OUTPUT: the part files of a format of one file
// a part, the chips or the lanes, named, with the option that makes one file of parts.
void noteOfTheFiles(const RunSteps& steps, const std::string& output,
                    const std::vector<std::string>& written, Console& console) {
  if (output == STREAM || written.empty() || (written.size() == 1 && written.front() == output)) {
    return;
  }
  std::string names;
  for (const std::string& name : written)
    names += (names.empty() ? "" : ", ") + name;
  const char* each = steps.lanes > 0 ? "lane" : steps.chips.size > 0 ? "chip" : "part";
  std::string note = "wrote " + names + ": one file a " + each;
  if (steps.lanes == 0 && steps.chips.size == 0 && written.size() > 1) {
    note += "; --fill BYTE makes one file of them";
  }
  console.err(diagnostic(note));
}

// Each file the run wrote, read back, with its hashes as ROM sets list them.
void tellHashes(const std::vector<std::string>& written, Console& console) {
  for (const std::string& name : written) {
    LoadByteFile file;
    file.open(name);
    std::vector<uint8_t> bytes;
    uint8_t block[4096];
    for (size_t got; (got = file.readBlock(block, sizeof block)) > 0;)
      bytes.insert(bytes.end(), block, block + got);
    file.close();
    console.out(HASHESTEXT(name, HASHESOF(bytes)) + "\n");
  }
}

// Two parts of the image the run left would go to one file of the per-part writer of OUTPUT.
bool namesCollide(const Options& options, const std::string& output, const Image* image) {
  const Format* format = outputFormatOf(options, output);
  if (!format || !format->onePartPerFile || !image) return false;
  std::vector<std::string> names = WRITTENFILENAMES(*format, {}, *image);
  std::sort(names.begin(), names.end());
  return std::adjacent_find(names.begin(), names.end()) != names.end();
}

// A descriptor that is open, and not for reading only.
bool openForWriting(int fd) {
  const int flags = ::fcntl(fd, F_GETFL);
  return flags >= 0 && (flags & O_ACCMODE) != O_RDONLY;
}

// The name INPUT takes in DIR: its own, with the output format's extension in place of its own.
// A path of this system, where "/" alone separates directories.
std::string nameInDirectory(const std::string& dir, const std::string& input, const Format& to) {
  const std::string_view name = std::string_view(input).substr(input.rfind('/') + 1);
  const std::string_view base = name.substr(0, name.size() - EXTENSIONOF(name).size());
  return dir + (dir.ends_with('/') ? "" : "/") + std::string(base) + std::string(to.extensions[0]);
}

// A terminal that nobody reads, for a read whose notes the conversion of the input tells.
class UnreadConsole final : public Console {
 public:
  void out(std::string_view) override {}
  void err(std::string_view) override {}
  std::string readLine() override { return {}; }
  bool interactive() override { return false; }
};

// The files that converting `input` under the chosen name `output` writes: that name for a
// format of one file; for chips, lanes, or a format of one file a part, the files that the image
// of a regular input names, read for that. A stream is not read twice: its chosen name stands for
// its files. An input that does not read writes none.
std::vector<std::string> filesWritten(const Options& options, const Input& input,
                                      const std::string& output, const Format& to) {
  const RunSteps steps = stepsFor(options, {input});
  struct stat info {};
  if ((!to.onePartPerFile && steps.chips.size == 0 && steps.lanes == 0) ||
      ::stat(input.path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
    return {output};
  }
  Prepared prepared;
  try {
    UnreadConsole unread;
    prepared = prepareInputs(options, {input}, unread, EmptyImage::Stops);
  } catch (const IoError&) {
    CLOSEINPUT();
    return {};
  }
  CLOSEINPUT();
  // The parts the files are named after are those the steps leave.
  if (!prepared.ready()) return {};
  SPLITSAVEFILENAME(output);
  return WRITTENFILENAMES(to, steps, *prepared.image);
}

// No two inputs of a batch write one file, and none writes over an input that is still to be
// read: either would lose a file that the batch itself wrote or was given. Each such pair is
// named once; false where there is one. What it holds of each input is a few numbers, not its
// names, so that a batch of ten thousand inputs takes little more memory than one: a name's
// hash finds the input that wrote it first, whose names are made again where the two agree.
bool outputsApart(const Options& options, const std::string& dir, const Format& to,
                  Console& console) {
  const std::vector<std::string>& inputs = options.files;
  const auto writtenBy = [&](size_t i) {
    const Input input = placedInput(inputs[i]);
    return filesWritten(options, input, nameInDirectory(dir, input.given, to), to);
  };
  // Files by device and inode, so that a link to an input is that input.
  struct Held {
    dev_t device;
    ino_t inode;
    size_t input;
    auto operator<=>(const Held&) const = default;
  };
  const auto fileOf = [](const std::string& name) -> std::optional<std::pair<dev_t, ino_t>> {
    struct stat info {};
    if (::stat(name.c_str(), &info) != 0) return std::nullopt;
    return std::pair{info.st_dev, info.st_ino};
  };
  std::vector<Held> held;
  for (size_t i = 0; i < inputs.size(); ++i) {
    if (const auto file = fileOf(placedInput(inputs[i]).given))
      held.push_back({file->first, file->second, i});
  }
  std::sort(held.begin(), held.end());
  // The last input that is the file, where one is.
  const auto lastInputOf = [&held](std::pair<dev_t, ino_t> file) -> std::optional<size_t> {
    const auto after =
        std::upper_bound(held.begin(), held.end(), Held{file.first, file.second, SIZE_MAX});
    if (after == held.begin() || (after - 1)->device != file.first ||
        (after - 1)->inode != file.second) {
      return std::nullopt;
    }
    return (after - 1)->input;
  };
  std::unordered_multimap<uint64_t, size_t> firstWriterOf;
  std::set<std::pair<size_t, size_t>> named;
  for (size_t i = 0; i < inputs.size(); ++i) {
    for (const std::string& name : writtenBy(i)) {
      const uint64_t hash = std::hash<std::string>{}(name);
      std::optional<size_t> earlier;
      const auto [first, last] = firstWriterOf.equal_range(hash);
      for (auto at = first; at != last && !earlier; ++at) {
        if (at->second == i) {
          earlier = i;
          continue;
        }
        const std::vector<std::string> its = writtenBy(at->second);
        if (std::find(its.begin(), its.end(), name) != its.end()) earlier = at->second;
      }
      if (!earlier) firstWriterOf.emplace(hash, i);
      const Input given = placedInput(inputs[i]);
      if (earlier && *earlier != i && named.emplace(*earlier, i).second) {
        console.err(diagnostic(placedInput(inputs[*earlier]).given + " and " + given.given +
                               " would both be written to " + name));
        continue;
      }
      const auto file = fileOf(name);
      const std::optional<size_t> input = file ? lastInputOf(*file) : std::nullopt;
      if (input && *input > i && named.emplace(i, *input).second) {
        console.err(diagnostic(given.given + " would be written over " +
                               placedInput(inputs[*input]).given +
                               ", an input converted after it"));
      }
    }
  }
  if (!named.empty())
    console.err(diagnostic("nothing converted: each input needs an output of its own"));
  return named.empty();
}

}  // namespace

const Format& chooseInput(const Options& options, const Input& input, const Detection& content,
                          Console& console, int& warned) {
  const Format& format = chooseByContent(options, input.given, content, console, warned);
  if ((input.start || options.start) && !format.placedAtStart) {
    ++warned;
    const int32_t start = input.start.value_or(HEXTEXTTOINT(startText(options)));
    console.err(diagnostic(shownName(input.given) + ": start address " + INTTOHEX(start, 4) +
                           " places nothing: " + std::string(format.key) +
                           " input carries its own addresses, which --offset moves; an S9 "
                           "record takes it where the input names no execution address"));
  }
  return format;
}

namespace {

// The command line's formats for the inputs read outside a run, and what it tells of each read
// as it is done.
class InputReader final : public PrepareHost {
 public:
  InputReader(const Options& options, const std::vector<Input>& inputs, Console& console)
      : options_(options), inputs_(inputs), console_(console) {}
  bool namesInputFormat() override { return options_.from.has_value(); }
  const Format& inputFormat(const Detection& content) override {
    int warned = 0;
    return chooseInput(options_, inputs_[std::min(asked_++, inputs_.size() - 1)], content, console_,
                       warned);
  }
  // A refusal is told at once: the step tells it as a status line, which this host does not
  // show.
  std::string readRefusal(const Format&, const Detection& content) override {
    std::string refusal =
        refusalOf(options_, inputs_[std::min(asked_, inputs_.size()) - 1], content);
    if (!refusal.empty()) console_.err(diagnostic(refusal));
    return refusal;
  }
  // Of the step's lines, a description tells the warnings.
  void statusLine(const std::string& line, StatusKind kind) override {
    if (kind == StatusKind::Warning) console_.err(diagnostic(line));
  }
  void readFinished(const InputRead& read, const Image&) override {
    if (!read.loaded)
      console_.err(diagnostic(shownName(read.name) + ": not read: " + read.failure));
    tellOfTheRead(read.name, read.format, read.notes, options_.quiet, console_);
  }

 private:
  const Options& options_;
  const std::vector<Input>& inputs_;
  Console& console_;
  size_t asked_ = 0;
};

}  // namespace

Prepared prepareInputs(const Options& options, const std::vector<Input>& inputs, Console& console,
                       EmptyImage empty) {
  std::vector<InputToRead> read;
  for (const Input& input : inputs)
    read.push_back({input.path, input.given, input.start});
  InputReader reader(options, inputs, console);
  return PREPAREIMAGE(reader, read, false, stepsFor(options, inputs),
                      HEXTEXTTOINT(startText(options)), empty);
}

std::string ioErrorText(const IoError& error) {
  if (error.fileName() != STANDARDINPUT) return error.what();
  return "standard input: " + error.description();
}

void tellOfTheRead(const std::string& name, const Format* format, const ReadNotes& notes,
                   bool quiet, Console& console) {
  const std::string skipped = SKIPPEDTEXT(notes.skipped);
  if (format == &FORMAT("hex") && !skipped.empty()) {
    console.err(diagnostic(shownName(name) + ": " + skipped));
  }
  if (const std::string dropped = DROPPEDTEXT(notes.dropped); !dropped.empty() && !quiet) {
    console.err(diagnostic(shownName(name) + ": " + dropped));
  }
  if (const std::string padding = PADDINGTEXT(notes.padding); !padding.empty() && !quiet) {
    console.err(diagnostic(shownName(name) + ": " + padding));
  }
  if (notes.unread.place.known) {
    console.err(diagnostic(shownName(name) + ": text after the " + notes.unread.after + ", from " +
                           READPLACETEXT(notes.unread.place) + " on, was not read"));
  }
  if (notes.failure.known) {
    console.err(diagnostic(shownName(name) + ": error " + READFAILURETEXT(notes.failure)));
  }
  // The failure of a bound of the image names the option that reads what fits.
  if (notes.bound == TREADBOUND::PASTFFFF) {
    console.err(diagnostic(shownName(name) +
                           ": --crop 0-FFFF reads the bytes at or below FFFF and drops the rest"));
  } else if (notes.bound == TREADBOUND::PARTS) {
    console.err(diagnostic(shownName(name) + ": --crop RANGE or --exclude RANGE reads only the " +
                           "bytes they keep, in at most " + std::to_string(MAXBUF) + " parts"));
  }
}

bool convert(const Options& options, std::vector<Input> inputs, const std::string& output,
             Console& console) {
  // A standard output closed when the program started is held by /dev/null, open for reading.
  if (output == STREAM && !openForWriting(STDOUT_FILENO)) {
    console.err(
        diagnostic("standard output is not open for writing: nothing to write OUTPUT - to"));
    return false;
  }
  const RunSteps steps = stepsFor(options, inputs);
  TerminalHost host(options, std::move(inputs), output, console);
  SPLITSAVEFILENAME(host.saveFileName());
  SAVEFILE.syncToDisk(options.sync);
  try {
    const RunOutcome outcome = RUNCONVERSION(host, steps);
    // The refusal is all that is said of a run that could not begin its write.
    if (outcome.stop == RunStop::Refused) return false;
    host.tellOfTheReads();
    const bool converted = outcome.converted();
    if (converted && !options.quiet) {
      noteOfTheWrite(options, host.inputs().front().given, output, outcome, console);
      noteOfTheFiles(steps, output, outcome.written, console);
    }
    if (converted && options.hashes) tellHashes(outcome.written, console);
    if (!converted && !options.quiet && namesCollide(options, output, outcome.image.get())) {
      console.err(
          diagnostic("--join makes one part of parts that touch or overlap, and --fill one "
                     "part of a range"));
    }
    return converted;
  } catch (const std::bad_alloc&) {
    console.err(OUTOFMEMORYTEXT);
    return false;
  } catch (const IoError& error) {
    console.err(diagnostic(ioErrorText(error)));
    return false;
  } catch (const std::exception& error) {
    console.err(diagnostic(error.what()));
    return false;
  }
}

int convertAll(const Options& options, Console& console) {
  const std::string& dir = *options.outputDir;
  struct stat info {};
  if (::stat(dir.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
    console.err(diagnostic("no directory " + dir + " to convert into"));
    return 1;
  }
  const Format& to = namedFormat(*options.to, "output");
  if (!outputsApart(options, dir, to, console)) return 1;
  int converted = 0;
  int failed = 0;
  for (const std::string& file : options.files) {
    const Input input = placedInput(file);
    if (convert(options, {input}, nameInDirectory(dir, input.given, to), console)) {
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

}  // namespace zanthery::cli
