/*
 * Turns the command line into an Options and then into the RunSteps of a conversion, refusing with
 * a UsageError what does not fit. parseOptions only stores texts and flags, led by one table that
 * also makes the help. checkUsage then tests how the options go together and has each value
 * parsed, after small functions have brought the hex numbers in it to bare digits. Functions that
 * serve the run later, such as stepsFor and defineText, read options.steps, so the checked steps
 * have to be stored there before them. The names of the files are split here too, into inputs and
 * output and into path and start address.
 */
#include "options.h"

#include <sys/stat.h>

#include <algorithm>

#include <type_traits>
#include <variant>

#include "bytefile.h"
#include "numbertext.h"
#include "romsteps.h"
#include "steptext.h"
#include "terminal.h"

namespace zanthery::cli {

namespace {

// Returned and not thrown, so that the throw stands where the value is refused. `what` has to read
// on after "is not", as in: --swap: "3" is not 2 or 4.
UsageError badValue(std::string_view option, const std::string& value, std::string_view what) {
  return UsageError(std::string(option) + ": \"" + value + "\" is not " + std::string(what));
}

// A descriptor of ours that an INPUT names, as a usage error speaks of it.
std::string descriptorText(int descriptor) {
  return descriptor == 0 ? "standard input" : "descriptor " + std::to_string(descriptor);
}

// The ways a hex number is written on the command line, as tools and data sheets write them.
constexpr std::string_view HEXFORMS = "as C000, 0xC000, $C000 or C000h";

// A hex number as the command line takes it: hex digits alone, after "0x" or "$", or before "h".
// The digits alone, as the engine reads them; any other text as it is, for the engine to refuse.
std::string plainHex(std::string_view number) {
  std::string_view digits = number;
  // One form is taken off at most, so "$C000h" loses its dollar, still holds an h, and goes back
  // whole. Each form asks for at least one character beside its mark, which leaves a bare "0x",
  // "$" or "h" as it is.
  if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
    digits.remove_prefix(2);
  } else if (digits.size() > 1 && digits[0] == '$') {
    digits.remove_prefix(1);
  } else if (digits.size() > 1 && (digits.back() == 'h' || digits.back() == 'H')) {
    digits.remove_suffix(1);
  }
  // HEXDIGITVALUE gives more than 15 for a character that is no hex digit.
  const bool hex = !digits.empty() && std::all_of(digits.begin(), digits.end(), [](char c) {
    return HEXDIGITVALUE(static_cast<uint8_t>(c)) <= 15;
  });
  return std::string(hex ? digits : number);
}

// A range START-END or START+LEN with each number plain.
std::string plainRange(std::string_view range) {
  // Searched from the second character on, so that a sign at the front is not taken for the
  // divider. "$0400+0x10" splits at the plus and becomes "0400+10".
  const size_t split = range.find_first_of("-+", 1);
  if (split == std::string_view::npos) return plainHex(range);
  return plainHex(range.substr(0, split)) + range[split] + plainHex(range.substr(split + 1));
}

// An offset +HEX, -HEX or =HEX with its number plain.
std::string plainOffset(std::string_view offset) {
  // An empty text has no first character to keep. The sign is not checked here: "+$400" becomes
  // "+400", and PARSEOFFSET judges what comes first.
  if (offset.empty()) return {};
  return offset[0] + plainHex(offset.substr(1));
}

// A fill BYTE or BYTE:RANGE with its numbers plain.
std::string plainFill(std::string_view fill) {
  // "0xFF:$8000-$9FFF" becomes "FF:8000-9FFF"; without a colon the whole text is the byte.
  const size_t colon = fill.find(':');
  if (colon == std::string_view::npos) return plainHex(fill);
  return plainHex(fill.substr(0, colon)) + ":" + plainRange(fill.substr(colon + 1));
}

// A patch ADDR=BYTES or ADDR="TEXT" with its address plain.
std::string plainPatch(std::string_view patch) {
  // The first equals sign divides, since the text to write may hold more of them. What follows it
  // is passed on untouched.
  const size_t equals = patch.find('=');
  if (equals == std::string_view::npos) return std::string(patch);
  return plainHex(patch.substr(0, equals)) + std::string(patch.substr(equals));
}

// An unfill BYTE or BYTE:MIN with its byte plain; MIN is decimal.
std::string plainUnfill(std::string_view unfill) {
  // "$FF:32" becomes "FF:32"; the count after the colon must not go through plainHex, being
  // decimal.
  const size_t colon = unfill.find(':');
  if (colon == std::string_view::npos) return plainHex(unfill);
  return plainHex(unfill.substr(0, colon)) + std::string(unfill.substr(colon));
}

// A checksum KIND[=HH][:RANGE]@ADDR[,le|be] with its numbers plain.
std::string plainChecksum(std::string_view checksum) {
  // Cut from the outside in: first at the last @, then the range off the kind, then the target.
  // The range has to go first, or it would be taken along as part of the target's number.
  // "sum8-carry=$E0:$E000-$FFFF@0xFFFF,be" becomes "sum8-carry=E0:E000-FFFF@FFFF,be".
  const size_t at = checksum.rfind('@');
  if (at == std::string_view::npos) return std::string(checksum);
  std::string_view kind = checksum.substr(0, at);
  std::string_view place = checksum.substr(at + 1);
  std::string range;
  if (const size_t colon = kind.find(':'); colon != std::string_view::npos) {
    range = ":" + plainRange(kind.substr(colon + 1));
    kind = kind.substr(0, colon);
  }
  std::string target;
  if (const size_t equals = kind.find('='); equals != std::string_view::npos) {
    target = "=" + plainHex(kind.substr(equals + 1));
    kind = kind.substr(0, equals);
  }
  std::string order;
  if (const size_t comma = place.find(','); comma != std::string_view::npos) {
    order = place.substr(comma);
    place = place.substr(0, comma);
  }
  return std::string(kind) + target + range + "@" + plainHex(place) + order;
}

constexpr std::string_view RANGEFORM = "a range: START-END or START+LEN, in hex from 0000 to FFFF";

// The message quotes the value as it was typed, not the plain form that was parsed.
AddressRange rangeOption(std::string_view option, const std::string& value) {
  if (const std::optional<AddressRange> range = PARSERANGE(plainRange(value))) return *range;
  throw badValue(option, value, RANGEFORM);
}

// Serves both --chip and --mirror, and reads on after "is not" as badValue puts it.
constexpr std::string_view CHIPFORM =
    "a chip: 2708, 2716, 2732, 2764, 27128, 27256 or 27512, 27C16 to 27C512, 2532, 28C16, 28C64 "
    "or 28C256, with a letter or a speed after it as 2764A or 27C256-15; a size from 1K to 64K; "
    "or a power of two from 0100 to 10000 in hex";

// The chips the options cut the image into; none without --chip.
Chips chipSteps(const Options& options) {
  // Without --chip the size stays 0, which describePieces takes as no chips to cut.
  Chips chips;
  if (!options.chip) return chips;
  // plainHex does not harm a part's name: 27C256 is made of hex digits and has no mark to take
  // off, and 8K is no hex number and passes whole.
  const std::optional<int32_t> size = PARSECHIPSIZE(plainHex(*options.chip));
  if (!size) throw badValue("--chip", *options.chip, CHIPFORM);
  chips.size = *size;
  if (options.mirror) {
    const std::optional<int32_t> mirror = PARSECHIPSIZE(plainHex(*options.mirror));
    if (!mirror) throw badValue("--mirror", *options.mirror, CHIPFORM);
    // A mirror of the chip's own size is let through; only a smaller one could not hold the chip.
    if (*mirror < *size) {
      throw UsageError("--mirror: \"" + *options.mirror + "\" is smaller than the chip of --chip");
    }
    chips.mirror = *mirror;
  }
  return chips;
}

// The format a conversion writes, where the command line names it: by --to, or by OUTPUT's
// extension; null for a run that writes nothing or names no OUTPUT.
const Format* formatWritten(const Options& options) {
  // To be called after the counts of files and the presence of --to have been checked, as both are
  // read here without a test. An OUTPUT of an empty name gives null too, and the callers then skip
  // what depends on the format.
  if (options.info || options.diff) return nullptr;
  if (options.outputDir) return &namedFormat(*options.to, "output");
  return options.files.back().empty() ? nullptr : &outputFormat(options, options.files.back());
}

// Taken in capitals or small letters alike.
bool isKeep(const std::string& exec) {
  return lowerCase(exec) == "keep";
}

// A number of data bytes a line of 1 to `most`, in decimal, or in hex after "0x"; 0 for any
// other text.
int32_t lineBytesOf(const std::string& text, int32_t most) {
  // 0 can stand for a refused text because no line holds 0 bytes; "0" itself is refused by the
  // same answer. "0x20" gives 2 * 16 + 0 = 32.
  const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
  const std::string_view digits = std::string_view(text).substr(hex ? 2 : 0);
  // Three digits at most, so the value stays at 4095 or below and cannot overflow while it is
  // built.
  if (digits.empty() || digits.size() > 3) return 0;
  int32_t value = 0;
  for (const char c : digits) {
    // Both branches give a number above 15 for a wrong character, so that one test below serves
    // decimal and hex.
    const uint8_t digit = hex ? HEXDIGITVALUE(static_cast<uint8_t>(c))
                              : static_cast<uint8_t>(c >= '0' && c <= '9' ? c - '0' : 0xFF);
    if (digit > 15) return 0;
    value = value * (hex ? 16 : 10) + digit;
  }
  return value <= most ? value : 0;
}

// "2" or "4", as --swap and --lanes take it; 0 for any other text.
int32_t twoOrFour(const std::string& text) {
  // The text has to match exactly: "02" and "0x2" give 0.
  return text == "2" ? 2 : text == "4" ? 4 : 0;
}

// The kinds come from the parser's table of names, so the message lists a new kind without a
// change here.
std::string checksumForm() {
  std::string kinds;
  for (const ChecksumKindRow& row : CHECKSUMKINDS)
    kinds += (kinds.empty() ? "" : ", ") + std::string(row.name) + (row.takesTarget ? "[=HH]" : "");
  return "a checksum: KIND[:RANGE]@ADDR[,le|be], KIND one of " + kinds +
         ", its bytes at FFFF or below";
}

// --lanes and --join-lanes: lanes are cut at the write, and joined from the inputs merged.
void laneSteps(const Options& options, RunSteps& steps) {
  if (options.lanes) {
    steps.lanes = twoOrFour(*options.lanes);
    if (steps.lanes == 0) throw badValue("--lanes", *options.lanes, "2 or 4");
    // Only cutting lanes is refused with --info and --diff; joining them shapes the image that is
    // read.
    if (options.info || options.diff) {
      throw UsageError("--lanes cuts what is written: no --info or --diff");
    }
  }
  if (!options.joinLanes) return;
  if (!options.merge) throw UsageError("--join-lanes goes with --merge");
  if (options.overlap) throw UsageError("--join-lanes interleaves the inputs: no --overlap");
  // inputFiles leaves out the OUTPUT, so a conversion of two lanes names three files. With --info
  // there is no OUTPUT and each file counts.
  const size_t inputs = inputFiles(options).size();
  if (inputs != 2 && inputs != 4) {
    throw UsageError("--join-lanes takes 2 or 4 INPUTs, lanes 0 to N-1, not " +
                     std::to_string(inputs));
  }
  steps.joinLanes = true;
}

// The steps after the fill, in their order.
RomSteps romSteps(const Options& options) {
  // The order in which the values are parsed here decides just which error is told first; the
  // result keeps repeated patches and checksums in the order given.
  RomSteps steps;
  if (options.basicStub) {
    const BasicMachine* machine = FINDBASICMACHINE(lowerCase(*options.basicStub));
    if (!machine) {
      throw badValue("--basic-stub", *options.basicStub,
                     "a machine: c64, c128, vic20, vic20+3k, vic20+8k, pet, plus4 or x16");
    }
    // The entry stays empty unless --exec gives an address, so an empty entry and an address of 0
    // are different things.
    steps.basicStub = BasicStub{machine, std::nullopt};
    // SYS calls the execution address given, where one is; with keep, the input's own.
    if (options.exec && !isKeep(*options.exec))
      steps.basicStub->entry = HEXTEXTTOINT(plainHex(*options.exec));
    // Kept apart from the entry, because the input's address is not known before it has been read.
    // No test of the hex is needed above, as checkShape has refused a bad --exec already.
    steps.basicStub->entryKept = options.exec && isKeep(*options.exec);
  }
  for (const std::string& text : options.patch) {
    // Not put into small letters as a checksum is, since that would change the text to be written.
    const std::optional<Patch> patch = PARSEPATCH(plainPatch(text));
    if (!patch) {
      throw badValue("--patch", text,
                     "a patch: ADDR=BYTES, BYTES hex pairs with commas or blanks between them at "
                     "will, or ADDR=\"TEXT\", ending at FFFF or below");
    }
    steps.patches.push_back(*patch);
  }
  if (options.unfill) {
    // Stored first and tested after, so an empty result never leaves this block.
    steps.unfill = PARSEUNFILL(plainUnfill(*options.unfill));
    if (!steps.unfill) {
      throw badValue("--unfill", *options.unfill,
                     "an unfill: BYTE or BYTE:MIN, BYTE in hex from 00 to FF, MIN in decimal from "
                     "1 to 65536");
    }
  }
  if (options.swap) {
    steps.swap = twoOrFour(*options.swap);
    if (steps.swap == 0) throw badValue("--swap", *options.swap, "2 or 4");
  }
  for (const std::string& text : options.checksum) {
    // Lowered so that kinds and byte order can be typed in capitals; the message still shows the
    // text as given.
    const std::optional<Checksum> checksum = PARSECHECKSUM(plainChecksum(lowerCase(text)));
    if (!checksum) throw badValue("--checksum", text, checksumForm());
    steps.checksums.push_back(*checksum);
  }
  return steps;
}

// Parses the steps that shape the image and ends with those that follow the fill.
ImageSteps imageSteps(const Options& options) {
  ImageSteps steps;
  if (options.offset) {
    // A sign alone, or a number without one, is left to PARSEOFFSET to refuse.
    steps.offset = PARSEOFFSET(plainOffset(*options.offset));
    if (!steps.offset) {
      throw badValue("--offset", *options.offset, "an offset: +HEX, -HEX or =HEX, HEX up to FFFF");
    }
  }
  for (const std::string& range : options.crop)
    steps.crop.push_back(rangeOption("--crop", range));
  for (const std::string& range : options.exclude)
    steps.exclude.push_back(rangeOption("--exclude", range));
  steps.join = options.join;
  // Each fill in the order given; two that would fill the same addresses would have to guess
  // which byte is meant. Two without a range both fill from the lowest to the highest filled
  // address.
  for (size_t i = 0; i < options.fill.size(); ++i) {
    // Parsed one at a time, so that a bad fill is told of before it is compared with the earlier
    // ones.
    const std::optional<Fill> fill = PARSEFILL(plainFill(options.fill[i]));
    if (!fill) {
      throw badValue("--fill", options.fill[i],
                     "a fill: BYTE or BYTE:RANGE, BYTE in hex from 00 to FF, RANGE START-END or "
                     "START+LEN");
    }
    // A fill is added once it has passed, so index j means the same one in steps.fill and in
    // options.fill, and the message can quote its text.
    for (size_t j = 0; j < steps.fill.size(); ++j) {
      const std::optional<AddressRange>& before = steps.fill[j].range;
      // Both ends belong to a range: 8000-8FFF and 8FFF-9FFF share 8FFF and are refused, 8000-8FFF
      // and 9000-9FFF are not. A fill with a range beside one without passes, and their order then
      // matters.
      if ((!fill->range && !before) ||
          (fill->range && before && fill->range->start <= before->end &&
           before->start <= fill->range->end)) {
        throw UsageError("--fill " + options.fill[j] + " and --fill " + options.fill[i] +
                         " fill the same addresses: give each its own range");
      }
    }
    steps.fill.push_back(*fill);
  }
  steps.rom = romSteps(options);
  return steps;
}

// Without --overlap the inputs may not hold different bytes at one address, and the merge fails.
OverlapRule overlapRule(const Options& options) {
  if (!options.overlap) return OverlapRule::Fail;
  if (*options.overlap == "first") return OverlapRule::First;
  if (*options.overlap == "last") return OverlapRule::Last;
  throw badValue("--overlap", *options.overlap, "first or last");
}

// What the checked --exec, --no-exec, --line-bytes and --crlf ask of a run.
void shapeSteps(const Options& options, RunSteps& steps) {
  // checkShape has to come first: it refuses --exec together with --no-exec, and a bad address
  // that HEXTEXTTOINT would throw on.
  if (options.noExec) steps.exec = RunSteps::Exec::Drop;
  if (options.exec && isKeep(*options.exec)) {
    steps.exec = RunSteps::Exec::Keep;
  } else if (options.exec) {
    steps.exec = RunSteps::Exec::Address;
    // The last field names where the address comes from, in the same place as the source that a
    // description prints beside an address.
    steps.execAddress = {true, HEXTEXTTOINT(plainHex(*options.exec)), "--exec"};
  }
  // 255 is the widest line any format is described with; the limit of the format written has been
  // applied by checkShape.
  if (options.lineBytes) steps.lineBytes = lineBytesOf(*options.lineBytes, 255);
  steps.crlf = options.crlf;
}

// The style --asm-style names, which goes with assembler source alone.
AsmStyle asmStyleOf(const Options& options) {
  // Without the option the style is Plain, whatever the format.
  if (!options.asmStyle) return AsmStyle::Plain;
  const AsmStyleRow* row = FINDASMSTYLE(lowerCase(*options.asmStyle));
  if (!row)
    throw badValue("--asm-style", *options.asmStyle, "an assembler: 64tass, acme, ca65 or z80");
  if (options.info || options.diff)
    throw UsageError("--asm-style shapes what is written: no --info or --diff");
  const Format* format = formatWritten(options);
  // The formats are rows of one table, so comparing addresses is enough to tell whether it is the
  // same one. A format not known here is let through.
  if (format && format != &FORMAT("asm")) {
    throw UsageError("--asm-style shapes assembler source: " + std::string(format->key) +
                     " is none");
  }
  return row->style;
}

// The records' forms and the cartridge's name the options ask for, checked against each other
// and the format written.
void formSteps(const Options& options, RunSteps& steps) {
  const Format* format = formatWritten(options);
  // Refuses an option whose format is not among `keys`. Where no format is known it passes, so the
  // tests after a call cannot rely on `format` being set.
  const auto writes = [&options, format](const char* option,
                                         std::initializer_list<const char*> keys,
                                         const char* what) {
    if (options.info || options.diff) {
      throw UsageError(std::string(option) + " shapes what is written: no --info or --diff");
    }
    if (!format) return;
    for (const char* key : keys) {
      if (format->key == key) return;
    }
    throw UsageError(std::string(option) + " goes with " + what + ": " + std::string(format->key) +
                     " is none");
  };
  if (options.addressWidth) {
    writes("--address-width", {"srec", "ihex"}, "S-records and Intel HEX");
    // Compared as text with the three widths, so stoi below sees nothing it could fail on, and
    // "016" is refused.
    const std::string& width = *options.addressWidth;
    if (width != "16" && width != "24" && width != "32") {
      throw badValue("--address-width", width, "an address width: 16, 24 or 32");
    }
    // S-records have a form for each of the three widths, Intel HEX for two, so 24 needs this test
    // of its own.
    if (width == "24" && format && format->key == "ihex") {
      throw UsageError("--address-width 24: Intel HEX addresses are 16 or 32 bits");
    }
    steps.form.addressWidth = std::stoi(width);
  }
  if (options.noHeader) writes("--no-header", {"srec"}, "S-records");
  if (options.noCount) writes("--no-count", {"srec"}, "S-records");
  if (options.header) {
    writes("--header", {"srec"}, "S-records");
    if (options.noHeader) throw UsageError("--header and --no-header exclude each other");
    // An S-record counts its bytes in one byte, at most 255. The two address bytes of an S0 and
    // its checksum take three of them, which leaves 252.
    if (options.header->size() > 252) {
      throw badValue("--header", *options.header, "a header: at most 252 characters");
    }
  }
  // Copied whether given or not; the checks above have already thrown where one of them does not
  // fit.
  steps.form.noHeader = options.noHeader;
  steps.form.noCount = options.noCount;
  steps.form.header = options.header;
  if (options.crtName) {
    writes("--crt-name", {"crt"}, "C64 cartridges");
    const std::string& name = *options.crtName;
    // The cast matters where char is signed: a byte from 80 up would be negative there, and the
    // comparison is meant to see it as above 7E.
    const bool printable = std::all_of(name.begin(), name.end(), [](char c) {
      return static_cast<uint8_t>(c) >= 0x20 && static_cast<uint8_t>(c) <= 0x7E;
    });
    // An empty name is refused; leaving the option out is the way to get the default name.
    if (name.empty() || name.size() > 32 || !printable) {
      throw badValue("--crt-name", name, "a cartridge's name: 1 to 32 characters to print");
    }
    steps.title = name;
  }
}

// --exec, --no-exec, --line-bytes and --crlf fit each other and the format written.
void checkShape(const Options& options) {
  // Runs before shapeSteps and romSteps, which turn the address into a number without a test of
  // their own.
  if (options.exec && options.noExec) throw UsageError("--exec and --no-exec exclude each other");
  if (options.exec && !isKeep(*options.exec) && !VALIDATEHEXWORD(plainHex(*options.exec))) {
    throw badValue(
        "--exec", *options.exec,
        "an execution address: keep, or hex from 0000 to FFFF, " + std::string(HEXFORMS));
  }
  if (!options.lineBytes && !options.crlf) return;
  // Where both options are given, the messages speak of --line-bytes.
  const std::string option = options.lineBytes ? "--line-bytes" : "--crlf";
  if (options.info) throw UsageError("--info writes nothing: no " + option);
  const Format* format = formatWritten(options);
  if (!format) return;
  const std::string key(format->key);
  if (!format->lines()) throw UsageError(key + " writes no lines: no " + option);
  // The format's own limit counts here, so 253 is refused for S-records, which take up to 252,
  // though 255 would do elsewhere. 0 stands for a text that is no number as well as for one out of
  // range.
  if (options.lineBytes && lineBytesOf(*options.lineBytes, format->maxLineBytes) == 0) {
    throw UsageError("--line-bytes " + *options.lineBytes + ": " + key + " takes 1 to " +
                     std::to_string(format->maxLineBytes) + " data bytes a line");
  }
}

// Every option, in the order the help lists them: its letter, its name, the name of its value
// (none for a flag), its lines in the help and the field of Options it sets.
const OptionRow OPTIONTABLE[] = {
    {'f', "from", "FORMAT", "format of INPUT (default: from its content and extension)",
     &Options::from},
    {'t', "to", "FORMAT", "format of OUTPUT (default: from its extension)", &Options::to},
    {'o', "output-dir", "DIR",
     "convert each INPUT into DIR, under its own name with the\n"
     "extension of the --to format",
     &Options::outputDir},
    {'s', "start", "HEX", "start address for input without addresses (default 0)", &Options::start},
    {'i', "tape-id", "HEX", "KIM-1 tape ID of the first tape written (default 00)",
     &Options::tapeId},
    {'d', "define", "TEXT", "define text of assembler source lines (default \".byte $\")",
     &Options::define},
    {0, "asm-style", "STYLE",
     "write assembler source for STYLE to assemble at its\n"
     "addresses, with an origin line before each part and the\n"
     "style's define text: 64tass, acme, ca65 or z80",
     &Options::asmStyle},
    {'m', "merge", "", "read every INPUT into one image, written to OUTPUT", &Options::merge},
    {0, "overlap", "RULE",
     "with --merge, where two inputs hold different bytes at one\n"
     "address: first or last keeps that input's byte (default:\n"
     "fail)",
     &Options::overlap},
    {0, "offset", "MOVE",
     "move every part: +HEX up, -HEX down, or =HEX so that the\n"
     "lowest filled address becomes HEX",
     &Options::offset},
    {0, "crop", "RANGE", "keep only the bytes inside RANGE; repeatable", &Options::crop},
    {0, "exclude", "RANGE", "drop the bytes inside RANGE; repeatable", &Options::exclude},
    {0, "join", "", "make one part of parts that touch or overlap", &Options::join},
    {0, "fill", "FILL",
     "BYTE or BYTE:RANGE: every unfilled address of RANGE\n"
     "(default: from the lowest to the highest filled address)\n"
     "gets BYTE, and RANGE becomes one part; repeatable, each\n"
     "with a range of its own",
     &Options::fill},
    {0, "chip", "SIZE",
     "write each SIZE-aligned window that holds a byte as a file\n"
     "of its own, from address 0000, filled: SIZE is a part,\n"
     "2708 to 27512, 27C16 to 27C512, 2532, 28C16, 28C64 or\n"
     "28C256 (27C256-15 alike), a size, 1K to 64K, or a power\n"
     "of two in hex",
     &Options::chip},
    {0, "mirror", "SIZE", "with --chip, repeat each chip up to SIZE bytes", &Options::mirror},
    {0, "basic-stub", "MACHINE",
     "put a BASIC line 10 SYS with the code's address at the\n"
     "BASIC start of MACHINE: c64, c128, vic20, vic20+3k,\n"
     "vic20+8k, pet, plus4 or x16",
     &Options::basicStub},
    {0, "patch", "PATCH",
     "ADDR=BYTES or ADDR=\"TEXT\": write the bytes, hex pairs with\n"
     "commas or blanks at will, or the text at ADDR; repeatable",
     &Options::patch},
    {0, "unfill", "UNFILL",
     "BYTE or BYTE:MIN: unfill every run of MIN (default 16) or\n"
     "more addresses that hold BYTE",
     &Options::unfill},
    {0, "swap", "N", "reverse the bytes of each aligned group of N, 2 or 4", &Options::swap},
    {0, "checksum", "CHECKSUM",
     "KIND[:RANGE]@ADDR[,be]: write KIND over RANGE (default:\n"
     "every filled address but those written) at ADDR, low byte\n"
     "first unless be; repeatable, in the order given",
     &Options::checksum},
    {0, "lanes", "N",
     "write N (2 or 4) byte lanes, lane k the bytes at the\n"
     "addresses k modulo N, each under OUTPUT with _k before its\n"
     "extension",
     &Options::lanes},
    {0, "join-lanes", "", "with --merge, interleave the INPUTs as lanes 0, 1 ...",
     &Options::joinLanes},
    {0, "exec", "WHERE",
     "write an execution address where OUTPUT's format has a\n"
     "place for one (Intel HEX, S-records, Apple 1 hex): WHERE\n"
     "is HEX, or keep for the one INPUT names",
     &Options::exec},
    {0, "no-exec", "", "drop the execution address that INPUT names: S9 0000", &Options::noExec},
    {0, "line-bytes", "N",
     "data bytes in each record or line of a text format, in\n"
     "decimal (0x before hex digits)",
     &Options::lineBytes},
    {0, "crlf", "", "end the lines of a text format with CR LF", &Options::crlf},
    {0, "address-width", "BITS",
     "write S-records with addresses of 16, 24 or 32 bits (S1\n"
     "and S9, S2 and S8, S3 and S7), Intel HEX with 16 or 32 (a\n"
     "type 04 record of 0000 first)",
     &Options::addressWidth},
    {0, "no-header", "", "write S-records without their S0 header", &Options::noHeader},
    {0, "no-count", "", "write S-records without their S5 or S6 count", &Options::noCount},
    {0, "header", "TEXT", "the text of the S-records' S0 header (default HDR)", &Options::header},
    {0, "crt-name", "TEXT",
     "the name a C64 cartridge carries, at most 32 characters\n"
     "(default: OUTPUT's name up to its first dot, in capitals)",
     &Options::crtName},
    {0, "info", "",
     "print the format read and the image the steps leave: its\n"
     "parts, gaps, overlaps and map of the 64 KiB; write nothing",
     &Options::info},
    {0, "diff", "",
     "compare the images in A and B, each read and shaped as a\n"
     "conversion would: what only one holds, and each run of\n"
     "addresses where both hold different bytes",
     &Options::diff},
    {0, "json", "", "with --info or --diff, print the same as one JSON object", &Options::json},
    {0, "hashes", "",
     "print each file written with its size, CRC-32, MD5 and\n"
     "SHA-1; with --info, those of each part and chip",
     &Options::hashes},
    {'y', "yes", "", "overwrite an existing OUTPUT without asking", &Options::yes},
    {0, "sync", "",
     "flush every file written, and its directory, to the disk\n"
     "before reporting success, as for removable media",
     &Options::sync},
    {0, "strict", "",
     "fail a conversion that warns, writing nothing: characters\n"
     "skipped, text after an end record, parts of one input that\n"
     "overlap, a start address that places nothing, raw binary\n"
     "by default, merged inputs' execution addresses that differ",
     &Options::strict},
    {'q', "quiet", "",
     "print no status lines and no notes; a failed run's reason\n"
     "and warnings go to standard error",
     &Options::quiet},
    {'h', "help", "", "show this help and exit", &Options::help},
    {'V', "version", "", "show the version and exit", &Options::version},
};

// Names have to match whole; a shortened one is not found. The pointer leads into the static
// table, and setValue uses it to know an option again.
const OptionRow* rowNamed(std::string_view name) {
  for (const OptionRow& row : OPTIONTABLE) {
    if (row.name == name) return &row;
  }
  return nullptr;
}

const OptionRow* rowLettered(char letter) {
  // Rows without a letter hold 0 and are passed over.
  for (const OptionRow& row : OPTIONTABLE) {
    if (row.letter != 0 && row.letter == letter) return &row;
  }
  return nullptr;
}

void setFlag(Options& options, const OptionRow& row) {
  // std::get throws where the row sets anything but a bool, so callers ask takesValue() first, and
  // a row without a value's name has to point to a bool.
  options.*std::get<bool Options::*>(row.sets) = true;
}

// A value as the run takes it, for the options whose value has several spellings (1000 and
// 0x1000, 8K and 2764, IHEX and ihex, KEEP and keep); null for a text the checks will refuse,
// and for the options whose value is its text.
std::optional<std::string> valueTaken(std::string_view option, const std::string& value) {
  // An exception here means a text that checkUsage will refuse later with a message of its own, so
  // it is turned into null and not passed on.
  const auto hex = [](std::string_view text) -> std::optional<std::string> {
    const std::string digits = plainHex(text);
    // The first character is tested before parsing, so a text that begins with a sign or a blank
    // is not taken for a number.
    if (digits.empty() || HEXDIGITVALUE(static_cast<uint8_t>(digits[0])) > 15) return std::nullopt;
    try {
      return std::to_string(HEXTEXTTOINT(digits));
    } catch (const ConvertError&) {
      return std::nullopt;
    }
  };
  if (option == "start" || option == "tape-id") return hex(value);
  // "keep" cannot be mistaken for an address, as those come out in decimal digits.
  if (option == "exec") return isKeep(value) ? std::optional<std::string>("keep") : hex(value);
  if (option == "offset") {
    if (const std::optional<Offset> offset = PARSEOFFSET(plainOffset(value))) {
      // The kind is part of the result because +400 and =400 have the same amount and move the
      // image differently.
      return std::to_string(static_cast<int>(offset->kind)) + ":" + std::to_string(offset->amount);
    }
  } else if (option == "line-bytes") {
    // 0 means refused and falls through to null.
    if (const int32_t bytes = lineBytesOf(value, 255)) return std::to_string(bytes);
  } else if (option == "chip" || option == "mirror") {
    // 8K and 2764 both come out as 8192 and so count as the same chip.
    if (const std::optional<int32_t> size = PARSECHIPSIZE(plainHex(value)))
      return std::to_string(*size);
  } else if (option == "from" || option == "to") {
    if (const Format* format = FINDFORMAT(lowerCase(value))) return std::string(format->key);
  } else if (option == "asm-style") {
    if (const AsmStyleRow* row = FINDASMSTYLE(lowerCase(value))) return std::string(row->name);
  } else if (option == "basic-stub") {
    if (const BasicMachine* machine = FINDBASICMACHINE(lowerCase(value)))
      return std::string(machine->name);
  } else if (option == "unfill") {
    // The parsed minimum is compared, so leaving it out equals giving the default: FF and FF:16
    // are alike.
    if (const std::optional<Unfill> unfill = PARSEUNFILL(plainUnfill(value)))
      return std::to_string(unfill->byte) + ":" + std::to_string(unfill->minimum);
  }
  return std::nullopt;
}

// Two values of an option of one value that the run takes alike.
bool sameValue(std::string_view option, const std::string& a, const std::string& b) {
  // Equal texts are alike even where they are no valid value, so a bad value given twice is
  // refused later for what it is. A bad value beside a different one counts as a contradiction.
  if (a == b) return true;
  const std::optional<std::string> takenA = valueTaken(option, a);
  const std::optional<std::string> takenB = valueTaken(option, b);
  return takenA && takenB && *takenA == *takenB;
}

// The values given so far of each option of one value, by its row.
using Given = std::vector<std::pair<const OptionRow*, std::string>>;

// A repeatable option adds its value; one of one value given again must give the same, or the
// run would have to guess which is meant.
void setValue(Options& options, const OptionRow& row, const std::string& value, Given& given) {
  // The type of the field a row points to decides what is done, so a new option needs no code here
  // as long as it is one of the types handled.
  std::visit(
      [&](auto field) {
        auto& target = options.*field;
        using Target = std::remove_reference_t<decltype(target)>;
        // Repeatable options keep each value, the same one twice included.
        if constexpr (std::is_same_v<Target, std::vector<std::string>>) {
          target.push_back(value);
        } else if constexpr (!std::is_same_v<Target, bool>) {
          // The row is the key, so -t and --to count as one option. The field could not be asked
          // instead, since one such as the tape ID holds a default before it is given.
          const auto before = std::find_if(given.begin(), given.end(),
                                           [&row](const auto& was) { return was.first == &row; });
          if (before != given.end() && !sameValue(row.name, before->second, value)) {
            throw UsageError("--" + std::string(row.name) + " given twice, as \"" + before->second +
                             "\" and as \"" + value + "\": give it once");
          }
          given.emplace_back(&row, value);
          // Of two spellings of one value the later is kept: 1000 and then 0x1000 leaves 0x1000.
          target = value;
        }
      },
      row.sets);
}

// The help's lines of the options: the names and the value, then the text from column 22, or on
// the next line where the names reach it.
std::string optionLines() {
  constexpr size_t TEXTCOLUMN = 22;
  std::string text;
  for (const OptionRow& row : OPTIONTABLE) {
    std::string names = "      --";
    // The blanks at the front leave room for the letter: columns 2 to 4 become "-f," and the names
    // start in the same column with or without one.
    if (row.letter != 0) {
      names[2] = '-';
      names[3] = row.letter;
      names[4] = ',';
    }
    names += row.name;
    if (row.takesValue()) {
      names += ' ';
      names += row.value;
    }
    // "  -f, --from FORMAT" has 19 characters and is padded to 22; "      --address-width BITS"
    // has 26, so its text starts on the next line.
    if (names.size() < TEXTCOLUMN) {
      names.resize(TEXTCOLUMN, ' ');
    } else {
      names += "\n" + std::string(TEXTCOLUMN, ' ');
    }
    std::string lines(row.help);
    // The search goes on behind the line break just treated; the blanks put in hold none, so each
    // break is indented once.
    for (size_t at = lines.find('\n'); at != std::string::npos; at = lines.find('\n', at + 1))
      lines.insert(at + 1, std::string(TEXTCOLUMN, ' '));
    text += names + lines + "\n";
  }
  return text;
}

}  // namespace

// The lists of options and formats are built from their tables. The paragraphs around them are
// fixed text, so limits and defaults named there have to be changed by hand.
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
      "Options:\n";
  text += optionLines();
  text +=
      "\n"
      "Formats:\n";
  for (const Format& format : FORMATS) {
    std::string extensions;
    for (const std::string_view extension : format.extensionList()) {
      if (!extensions.empty()) extensions += ' ';
      extensions += extension;
    }
    std::string line = "  " + std::string(format.key);
    // resize cuts as well as pads: a key of more than eight letters would lose its end here, and
    // extensions that go past column 22 would below.
    line.resize(10, ' ');
    line += extensions;
    line.resize(22, ' ');
    // A format without a reader can be written only, and is marked so.
    text += line + std::string(format.helpLine) + (format.reader ? "" : " (output only)") + '\n';
  }
  return text +
         "\n"
         "Without --from, a text format that INPUT's content shows (Intel HEX, S-records,\n"
         "MOS or TIM papertape, Apple 1 hex, Tektronix, ASCII-hex) is read whatever its\n"
         "extension, its records known by their shape: one that fails its checksum fails\n"
         "the read, at its line. So are a C64 cartridge and a binary behind an AMSDOS\n"
         "header. Otherwise the extension decides, then the layout of a KIM-1 tape, then\n"
         "raw binary. Content does not tell PRG from raw binary, nor plain hex from a\n"
         "binary of digits; but plain hex that holds binary bytes or lines of records,\n"
         "and raw binary by default that holds lines of text, are not read without\n"
         "--from.\n"
         "\n"
         "The image is shaped in this order, whatever the order of the options: each\n"
         "INPUT read and placed, merged, --offset, --crop and --exclude, --join, --fill.\n"
         "A RANGE is START-END (both included) or START+LEN, in hex. INPUT@HEX places\n"
         "an INPUT without addresses (raw binary, plain hex) at HEX instead of --start;\n"
         "a file whose whole name is NAME@HEX is read as that file. A HEX value may be\n"
         "written C000, 0xC000, $C000 or C000h. --crop and --exclude drop the bytes they\n"
         "do not keep as INPUT is read, so bytes past FFFF or more than 64 parts outside\n"
         "them do not fail the read. With --merge, parts of two inputs that share\n"
         "addresses become one part.\n"
         "\n"
         "After --fill come --basic-stub, --patch, --unfill, --swap and --checksum, in\n"
         "this order; --lanes and --chip cut what is written. A --checksum KIND is sum8,\n"
         "sum8-neg (the byte that makes the sum 00), sum8-not, sum16, xor8, sum8-carry\n"
         "or sum8-carry-old (the Commodore ROMs' sums with the carry added back or\n"
         "dropped; KIND=HH solves for the byte at ADDR that makes them HH),\n"
         "crc16-ccitt, crc16-xmodem or crc32 (the zip CRC-32).\n"
         "\n"
         "INPUT - is standard input; OUTPUT - is standard output, and the status lines\n"
         "then go to standard error.\n"
         "\n"
         "Formats that hold one address range per file write one file per part, named\n"
         "after OUTPUT with the part's start address before the extension; a note names\n"
         "them, and --fill makes one file of them.\n"
         "\n"
         "An OUTPUT named .hex is written as plain hex digits; -t ihex or a name ending\n"
         "in .ihex, .ihx or .i86 writes Intel HEX records, .s19, .s28, .s37, .mot or .s\n"
         "S-records, .rom raw binary.\n"
         "\n"
         "The execution address is read from Intel HEX start records (03, 05) and\n"
         "end-of-file records, from S-record S7, S8 and S9 records, from Apple 1 run\n"
         "lines (0300R), from Tektronix termination records and from the AMSDOS header.\n"
         "Written: --exec's address; else the one INPUT names, moved by --offset; else\n"
         "the start address. S9 always holds one (0000 with --no-exec), and the AMSDOS\n"
         "header of the last file (the others, and all without one, their load address);\n"
         "a type 05 record, a Tektronix termination record and a run line that ends the\n"
         "last Apple 1 file only with --exec. Of merged INPUTs that name different\n"
         "addresses the first's is kept (the last's with --overlap last), with a warning.\n"
         "\n"
         "--line-bytes takes 1 to 255 (1 to 252 for S-records, 1 to 120 for extended\n"
         "Tektronix); without it each format keeps its own: 32 for Intel HEX, plain hex\n"
         "and both Tektronix, 16 for S-records, Apple 1 hex, ASCII-hex, VMEM, MIF and\n"
         "COE, 24 for papertape, 12 for C arrays, 1 for assembler source.\n"
         "\n"
         "Every existing file a conversion would replace is asked about first, in one\n"
         "question. Files are replaced only once every one of them is complete; a run\n"
         "that fails leaves every file as it was. With --output-dir, inputs whose\n"
         "outputs would collide stop the batch before anything is written.\n"
         "\n"
         "Exit status: 0 converted, 1 not converted, 2 usage error; with --diff, 0 the\n"
         "same image, 1 different images, 2 usage error or an input not read.\n";
}

// A view of the static table, so it holds as long as the program runs.
std::span<const OptionRow> OPTIONROWS() {
  return OPTIONTABLE;
}

Options parseOptions(const std::vector<std::string>& args) {
  // Only the shape of the command line is checked here: an unknown option, a missing value and
  // contradicting values throw, while a single bad value passes through to checkUsage.
  Options options;
  Given given;
  // Moves the loop's own index, so the argument is not looked at again. It is taken even where it
  // begins with a dash, which lets "--offset -400" work.
  const auto takeValue = [&args](size_t& i, const std::string& name) -> const std::string& {
    if (i + 1 >= args.size()) throw UsageError("option " + name + " needs a value");
    return args[++i];
  };
  bool onlyFiles = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // A lone "-" is a file, the standard stream, and so is an empty argument; after "--" each
    // argument is a file.
    if (onlyFiles || arg.size() < 2 || arg[0] != '-') {
      options.files.push_back(arg);
    } else if (arg == "--") {
      onlyFiles = true;
    } else if (arg.starts_with("--")) {
      // The first equals sign divides, so --patch=1000=41 gives the value 1000=41. Without one,
      // npos makes the whole argument the name.
      const size_t equals = arg.find('=');
      const std::string name = arg.substr(0, equals);
      const OptionRow* row = rowNamed(name.substr(2));
      // A flag takes no value, so --json=1 is refused as unknown too.
      if (!row || (!row->takesValue() && equals != std::string::npos)) {
        throw UsageError("unknown option " + arg);
      }
      if (!row->takesValue()) {
        setFlag(options, *row);
      } else {
        setValue(options, *row,
                 equals == std::string::npos ? takeValue(i, name) : arg.substr(equals + 1), given);
      }
    } else {
      // Short options may be grouped (-yq), and a value may follow its letter (-s1000).
      for (size_t letter = 1; letter < arg.size(); ++letter) {
        const std::string name{'-', arg[letter]};
        const OptionRow* row = rowLettered(arg[letter]);
        if (!row) throw UsageError("unknown option " + name);
        // Flags are set and the group goes on; the first letter that takes a value ends it. In
        // -ys1000 the y is set and 1000 goes to -s, while in -yt the next argument goes to -t.
        if (!row->takesValue()) {
          setFlag(options, *row);
          continue;
        }
        setValue(options, *row,
                 letter + 1 < arg.size() ? arg.substr(letter + 1) : takeValue(i, name), given);
        // The rest of the argument was the value, so its characters must not be read as letters of
        // options.
        break;
      }
    }
  }
  return options;
}

// The checks that need no file: what is given fits one of the ways to call, and every value is
// one the run takes.
RunSteps checkUsage(const Options& options) {
  // The order of the checks matters: the counts of files are settled before files.back() or
  // inputFiles is used, --to before it is read for a batch, and --exec before the steps are built
  // from it. Nothing is returned from a command line that fails one of them.
  if (options.json && !options.info && !options.diff) {
    throw UsageError("--json goes with --info or --diff");
  }
  // A description and a comparison convert nothing for --strict to refuse, and --diff's exit
  // status already tells its result: a failure of its own there would read as "different".
  if (options.strict && (options.info || options.diff)) {
    throw UsageError("--strict fails a conversion that warns: no --info or --diff");
  }
  if (options.diff) {
    if (options.info || options.merge || options.outputDir) {
      throw UsageError("--diff compares two images: no --info, --merge or --output-dir");
    }
    // compare reads files[0] and files[1] without asking, so exactly two have to be there.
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
    // A batch has no OUTPUT whose extension could choose the format.
    if (!options.to) throw UsageError("--output-dir needs the format to write: give --to");
    if (options.files.empty()) throw UsageError("expected INPUT files for --output-dir");
    // Nor has any other descriptor of ours; a batch reads each input twice, to name its
    // outputs and to convert it, and the second reading of a stream would find it empty.
    for (const std::string& file : options.files) {
      const int descriptor = descriptorNamed(placedInput(file).path);
      if (descriptor >= 0) {
        throw UsageError(descriptorText(descriptor) + " has no name to take into --output-dir");
      }
    }
  } else if (options.merge) {
    // One INPUT and an OUTPUT are enough for a merge, so a script can pass a list of any length
    // from one up.
    if (options.files.size() < 2) throw UsageError("expected INPUT files and OUTPUT for --merge");
  } else if (options.files.size() != 2) {
    throw UsageError(options.files.size() < 2
                         ? "expected INPUT and OUTPUT"
                         : "expected INPUT and OUTPUT; give --merge to merge several INPUTs "
                           "into OUTPUT");
  }
  // Standard input holds one stream, and so does any descriptor of ours that an INPUT names
  // (/dev/stdin, /dev/fd/0): a second reading of it would find it empty. A run of one INPUT
  // names none twice, and its INPUT is not looked at before it is opened.
  const std::vector<std::string> named =
      options.outputDir ? std::vector<std::string>() : inputFiles(options);
  std::vector<int> descriptors;
  // The size is tested in the loop's condition, so a single INPUT makes no round at all. A batch
  // has been checked above and comes with an empty list.
  for (size_t i = 0; named.size() > 1 && i < named.size(); ++i) {
    const int descriptor = descriptorNamed(placedInput(named[i]).path);
    // Below 0 the path names no descriptor of ours, and the same file may be named twice.
    if (descriptor < 0) continue;
    if (std::find(descriptors.begin(), descriptors.end(), descriptor) != descriptors.end()) {
      throw UsageError(descriptorText(descriptor) + " is named twice: it holds one INPUT");
    }
    descriptors.push_back(descriptor);
  }
  if (options.from) {
    const Format& input = namedFormat(*options.from, "input");
    if (!input.reader) throw UsageError(std::string(input.key) + " is an output format only");
  }
  // An extension that names a format only written is no input format, whatever follows.
  for (const std::string& file : options.from ? std::vector<std::string>() : inputFiles(options)) {
    // The extension is taken from the name without its @HEX, or "a.bin@8000" would have another
    // one. A name whose extension is unknown passes, as the content may still tell the format.
    const Format* byExtension = FORMATFOREXTENSION(placedInput(file).given);
    if (byExtension && !byExtension->reader) {
      throw UsageError(std::string(byExtension->key) + " is an output format only");
    }
  }
  // Called for the exception it throws on an unknown name; the result is not needed here.
  if (options.to) namedFormat(*options.to, "output");
  // Only a run with an OUTPUT of its own is asked for its format, so that a missing or unknown
  // extension is refused before any input is opened.
  if (!options.info && !options.outputDir && !options.diff && !options.files.back().empty()) {
    outputFormat(options, options.files.back());
  }
  if (!VALIDATEHEXWORD(startText(options))) {
    throw badValue("--start", options.start.value_or(""),
                   "a start address: hex from 0000 to FFFF, " + std::string(HEXFORMS));
  }
  try {
    // The number itself is dropped. Parsing it here turns a bad ID into a usage error instead of a
    // failure in the middle of a run.
    HEXTEXTTOINT(tapeIdText(options));
  } catch (const ConvertError&) {
    throw badValue("--tape-id", options.tapeId, "a tape ID: hex, as 01, 0x01, $01 or 01h");
  }
  // Has to stand before shapeSteps and imageSteps, which both read --exec as checked.
  checkShape(options);
  RunSteps steps;
  shapeSteps(options, steps);
  steps.image = imageSteps(options);
  steps.overlap = overlapRule(options);
  // Tested here because chipSteps returns before it looks at --mirror where there is no --chip.
  if (options.mirror && !options.chip) throw UsageError("--mirror goes with --chip");
  if (options.chip && options.diff) throw UsageError("--chip cuts what is written: no --diff");
  steps.chips = chipSteps(options);
  laneSteps(options, steps);
  if (options.hashes && options.diff) throw UsageError("--hashes goes with a conversion or --info");
  // --info and batches are passed over since they have no OUTPUT name; files.back() would be an
  // INPUT there.
  if (options.hashes && !options.info && !options.outputDir && options.files.back() == STREAM) {
    throw UsageError("--hashes reads the files written back: standard output is none");
  }
  steps.asmStyle = asmStyleOf(options);
  // Last of the checks, so a message about the form of the records comes up only when the rest
  // fits.
  formSteps(options, steps);
  return steps;
}

RunSteps stepsFor(const Options& options, const std::vector<Input>& inputs) {
  // A copy, so that each run of a batch can add its own inputs to the same checked steps.
  RunSteps steps = options.steps;
  // Starts at the second input: the first is the one the others are merged into. Their order is
  // kept, and with --join-lanes it decides which lane each one is.
  for (size_t i = 1; i < inputs.size(); ++i)
    steps.merged.push_back({inputs[i].path, inputs[i].start});
  return steps;
}

// `role` is "input" or "output" and only words the message; whether the format can be read is for
// the caller to check.
const Format& namedFormat(const std::string& name, std::string_view role) {
  if (const Format* format = FINDFORMAT(lowerCase(name))) return *format;
  throw UsageError("unknown " + std::string(role) + " format \"" + name + "\"");
}

const Format* outputFormatOf(const Options& options, const std::string& path) {
  // --to wins over the extension. An unknown name after --to throws, so null means just that the
  // extension says nothing.
  return options.to ? &namedFormat(*options.to, "output") : FORMATFOREXTENSION(path);
}

// For callers that cannot go on without a format, where outputFormatOf would give null.
const Format& outputFormat(const Options& options, const std::string& path) {
  if (const Format* format = outputFormatOf(options, path)) return *format;
  throw UsageError("no output format known for \"" + path + "\"; name one with --to");
}

std::string defineText(const Options& options) {
  // A text given with --define wins over the style's own.
  if (options.define) return *options.define;
  for (const AsmStyleRow& row : ASMSTYLES) {
    // The style is read from the checked steps, so this is right only once checkUsage's result is
    // stored in options.steps.
    if (row.style == options.steps.asmStyle) return std::string(row.defineText);
  }
  return {};
}

// Without --start the text is "0", so callers need no case for a missing address.
std::string startText(const Options& options) {
  return plainHex(options.start.value_or("0"));
}

// Gives the digits as text and does not check them; checkUsage has them parsed once before a run
// relies on them.
std::string tapeIdText(const Options& options) {
  return plainHex(options.tapeId);
}

Input placedInput(const std::string& given) {
  // `given` keeps the name for messages and `path` is what gets opened; they differ for "-".
  Input input{given, given == STREAM ? STANDARDINPUT : given, std::nullopt};
  // The last @ is taken, so a name may hold others before it.
  const size_t at = given.rfind('@');
  struct stat info {};
  // The file system is asked only where there is an @ with a name before it. A file that exists
  // under the whole name wins over reading its end as an address.
  if (at == std::string::npos || at == 0 || ::stat(given.c_str(), &info) == 0) return input;
  const std::string address = plainHex(given.substr(at + 1));
  // What follows is no address in a name such as "me@home", so the whole stays the name, and
  // opening it decides whether it exists.
  if (!VALIDATEHEXWORD(address)) return input;
  input.path = input.given = given.substr(0, at);
  // Needed a second time for "-@C000": the "-" comes to light only once the address is off. The
  // start is then 49152.
  if (input.path == STREAM) input.path = STANDARDINPUT;
  input.start = HEXTEXTTOINT(address);
  return input;
}

// The order of the files is kept, as the first input and the order of lanes depend on it.
std::vector<Input> placedInputs(const std::vector<std::string>& files) {
  std::vector<Input> inputs;
  for (const std::string& file : files)
    inputs.push_back(placedInput(file));
  return inputs;
}

std::vector<std::string> inputFiles(const Options& options) {
  // These runs have no OUTPUT on the command line, so each file is an INPUT.
  if (options.info || options.outputDir || options.diff) return options.files;
  // In a merge the last file is the OUTPUT: of A B C OUT, three are inputs. There must be at least
  // one file, or the subtraction would wrap and the range pass the end; checkUsage sees to that
  // before it calls this.
  const size_t count = options.merge ? options.files.size() - 1 : 1;
  return {options.files.begin(), options.files.begin() + static_cast<std::ptrdiff_t>(count)};
}

}  // namespace zanthery::cli
