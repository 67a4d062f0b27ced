#include "image.h"

#include <algorithm>
#include <cstring>

#include "imageranges.h"
#include "numbertext.h"
#include "readnotes.h"
#include "state.h"
#include "writerfiles.h"

namespace zanthery {

namespace {

constexpr int32_t TOP = 0xFFFF;

// The part table holds `parts` and nothing else; what the last read noted of its input stays.
void SETPARTS(const std::vector<AddressRange>& parts) {
  BUFFERPARTS = TBUFFERPART{};
  BUFFERS_INUSE = 0;
  for (const AddressRange& part : parts) {
    ++BUFFERS_INUSE;
    BUFFERPARTS[BUFFERS_INUSE] = {part.start, part.end};
  }
}

// The failure of a merge where `part` of the later input holds another byte at `address` than
// the earlier inputs; the image holds the byte of the earlier part read last there.
bool DIFFERINGBYTES(const std::vector<AddressRange>& earlier,
                    const std::vector<std::string>& earlierNames, const Image& into,
                    const Image& next, const AddressRange& part, const std::string& nextName,
                    int32_t address) {
  size_t owner = earlier.size() - 1;
  while (address < earlier[owner].start || address > earlier[owner].end)
    --owner;
  const AddressRange shared = *intersection(earlier[owner], part);
  const std::string& earlierName = earlierNames[owner];
  const auto at = static_cast<size_t>(address);
  return FAILWITH(earlierName + " and " + nextName + " differ in " + RANGETEXT(shared) +
                  ", first at " + INTTOHEX(address, 4) + ": " + INTTOHEX(into.bytes[at], 2) +
                  " in " + earlierName + ", " + INTTOHEX(next.bytes[at], 2) + " in " + nextName);
}

std::optional<int32_t> parseWord(std::string_view text) {
  const std::string word(text);
  if (!VALIDATEHEXWORD(word)) return std::nullopt;
  return HEXTEXTTOINT(word);
}

}  // namespace

BlockFill ImageInfo::fill(int32_t block) const {
  const int32_t count = blockFilled[static_cast<size_t>(block)];
  if (count == 0) return BlockFill::Empty;
  return count == MAPBLOCKSIZE ? BlockFill::Full : BlockFill::Partial;
}

ImageInfo DESCRIBEIMAGE() {
  ImageInfo info;
  for (int32_t number = 1; number <= BUFFERS_INUSE; ++number) {
    const TBUFFERPARTS& part = BUFFERPARTS[number];
    const int32_t length = part.BUFFEREND - part.BUFFERSTART + 1;
    // The readers keep every part inside the image; an empty one has no bytes to sum.
    const std::span<const uint8_t> bytes =
        length > 0 ? std::span<const uint8_t>(BUFFER).subspan(static_cast<size_t>(part.BUFFERSTART),
                                                              static_cast<size_t>(length))
                   : std::span<const uint8_t>();
    info.parts.push_back({number, part.BUFFERSTART, part.BUFFEREND, length, CRC32(bytes)});
    info.total += length;
  }
  for (size_t i = 0; i < info.parts.size(); ++i) {
    for (size_t j = i + 1; j < info.parts.size(); ++j) {
      const PartInfo& a = info.parts[i];
      const PartInfo& b = info.parts[j];
      const AddressRange shared{std::max(a.start, b.start), std::min(a.end, b.end)};
      if (a.length > 0 && b.length > 0 && shared.length() > 0) {
        info.overlaps.push_back({a.number, b.number, shared});
      }
    }
  }
  std::vector<AddressRange> ranges;
  for (const PartInfo& part : info.parts)
    ranges.push_back({part.start, part.end});
  const std::vector<AddressRange> filled = JOINRANGES(ranges);
  for (size_t i = 0; i < filled.size(); ++i) {
    if (i > 0) info.gaps.push_back({filled[i - 1].end + 1, filled[i].start - 1});
    info.filled += filled[i].length();
    for (int32_t block = filled[i].start / MAPBLOCKSIZE; block <= filled[i].end / MAPBLOCKSIZE;
         ++block) {
      const int32_t from = std::max(filled[i].start, block * MAPBLOCKSIZE);
      const int32_t to = std::min(filled[i].end, block * MAPBLOCKSIZE + MAPBLOCKSIZE - 1);
      info.blockFilled[static_cast<size_t>(block)] += to - from + 1;
    }
  }
  return info;
}

bool READIMAGE(const Format& format, int32_t start) {
  INITBUFFER();
  STARTADDRESS = start;
  HEXSKIPPED = {};
  HLOADED = false;
  format.reader();
  // A file cut short while it was read held other bytes than the reader took.
  LOADFILE.checkWhole();
  if (!HLOADED) READFAILURE = READPLACE(!format.lines());
  return HLOADED;
}

namespace {

// Runs write(), which runs writers, with every file they write held until the last is complete:
// all are put in place where SAVED says they succeeded, none where it does not or an error
// leaves.
template <class Write>
bool WRITEHELD(Write&& write) {
  EXITREASON.clear();
  SAVEFILEERROR.clear();
  SAVED = false;
  try {
    SAVEFILE.holdUntilCommit();
    write();
    if (SAVED) {
      SAVEFILE.commit();
    } else {
      SAVEFILE.discard();
    }
  } catch (...) {
    // An output the writer did not finish never takes the place of the old file. The flag
    // stays as the error left it; closing the discarded file again does nothing.
    SAVEFILE.discard();
    throw;
  }
  return SAVED;
}

// Runs the writer; the file it left open is finished here, so that a failure to write or close
// it surfaces before any report.
void RUNWRITER(const Format& format, const WriterArguments& arguments) {
  SAVED = false;
  format.writer(arguments);
  if (SAVEFILEOPEN) CLOSESAVEFILE();
}

}  // namespace

bool WRITEIMAGE(const Format& format, const WriterArguments& arguments) {
  return WRITEHELD([&] { RUNWRITER(format, arguments); });
}

std::vector<std::string> CHIPFILENAMES(const std::vector<AddressRange>& windows) {
  std::vector<std::string> names;
  for (const AddressRange& window : windows)
    names.push_back(NAMEFORSTART(window.start, windows.size() > 1));
  return names;
}

std::string CHIPSTEXT(const Chips& chips, uint8_t fill, const std::vector<AddressRange>& windows) {
  std::string text = "Image cut into chips of " + INTTOHEX(chips.size, 4) + " bytes, " +
                     INTTOHEX(fill, 2) + " where it holds no byte";
  if (chips.mirror > chips.size)
    text += ", each repeated to " + INTTOHEX(chips.mirror, 4) + " bytes";
  return text + ": " + listText(windows);
}

bool WRITECHIPS(const Format& format, const WriterArguments& arguments, const Image& image,
                const std::vector<AddressRange>& windows, uint8_t fill, int32_t mirror) {
  const std::string chosen = FULLSAVEFILENAME;
  const std::vector<std::string> names = CHIPFILENAMES(windows);
  const auto restore = [&chosen, &image] {
    FULLSAVEFILENAME = chosen;
    PUTIMAGE(image);
  };
  try {
    WRITEHELD([&] {
      for (size_t i = 0; i < windows.size(); ++i) {
        PUTCHIP(image, windows[i], fill, mirror);
        // The writer takes its file's name from the chosen name: for a chip, the chip's.
        FULLSAVEFILENAME = names[i].substr(SAVEFILEPATH.size());
        RUNWRITER(format, arguments);
        if (!SAVED) return;
      }
    });
  } catch (...) {
    restore();
    throw;
  }
  restore();
  return SAVED;
}

Image TAKEIMAGE() {
  Image image;
  image.bytes = BUFFER;
  for (int32_t part = 1; part <= BUFFERS_INUSE; ++part)
    image.parts.push_back({BUFFERPARTS[part].BUFFERSTART, BUFFERPARTS[part].BUFFEREND});
  image.exec = EXECADDRESS;
  return image;
}

void PUTIMAGE(const Image& image) {
  BUFFER = image.bytes;
  SETPARTS(image.parts);
  EXECADDRESS = image.exec;
}

std::optional<AddressRange> PARSERANGE(std::string_view text) {
  const size_t dash = text.find('-');
  const size_t plus = text.find('+');
  if ((dash == std::string_view::npos) == (plus == std::string_view::npos)) return std::nullopt;
  const size_t split = dash != std::string_view::npos ? dash : plus;
  const std::optional<int32_t> start = parseWord(text.substr(0, split));
  const std::string rest(text.substr(split + 1));
  if (!start || rest.empty()) return std::nullopt;
  if (dash != std::string_view::npos) {
    const std::optional<int32_t> end = parseWord(rest);
    if (!end || *end < *start) return std::nullopt;
    return AddressRange{*start, *end};
  }
  int32_t length = 0;
  try {
    length = HEXTEXTTOINT(rest);
  } catch (const ConvertError&) {
    return std::nullopt;
  }
  if (length <= 0 || length > TOP + 1 - *start) return std::nullopt;
  return AddressRange{*start, *start + length - 1};
}

std::string RANGETEXT(const AddressRange& range) {
  return INTTOHEX(range.start, 4) + "-" + INTTOHEX(range.end, 4);
}

std::optional<Offset> PARSEOFFSET(std::string_view text) {
  if (text.size() < 2) return std::nullopt;
  const std::optional<int32_t> value = parseWord(text.substr(1));
  if (!value) return std::nullopt;
  switch (text[0]) {
    case '+':
      return Offset{Offset::Kind::By, *value};
    case '-':
      return Offset{Offset::Kind::By, -*value};
    case '=':
      return Offset{Offset::Kind::To, *value};
    default:
      return std::nullopt;
  }
}

std::optional<Fill> PARSEFILL(std::string_view text) {
  const size_t colon = text.find(':');
  const std::optional<int32_t> byte = parseWord(text.substr(0, colon));
  if (!byte || *byte > 0xFF) return std::nullopt;
  Fill fill{static_cast<uint8_t>(*byte), std::nullopt};
  if (colon != std::string_view::npos) {
    fill.range = PARSERANGE(text.substr(colon + 1));
    if (!fill.range) return std::nullopt;
  }
  return fill;
}

std::vector<AddressRange> FILLEDRANGES(const Image& image) {
  return JOINRANGES(image.parts);
}

bool MERGEIMAGE(Image& into, std::vector<std::string>& intoNames, const Image& next,
                const std::string& nextName, OverlapRule rule) {
  const std::vector<AddressRange> added = withoutEmptyParts(next.parts);
  std::vector<AddressRange> earlier;
  std::vector<std::string> earlierNames;
  for (size_t i = 0; i < into.parts.size(); ++i) {
    if (lengthOf(into.parts[i]) <= 0) continue;
    earlier.push_back(into.parts[i]);
    earlierNames.push_back(intoNames[i]);
  }
  if (earlier.size() + added.size() > static_cast<size_t>(MAXBUF)) {
    return FAILWITH("Too many parts to merge: " + nextName + " would open part " +
                    std::to_string(MAXBUF + 1));
  }
  const std::vector<AddressRange> held = JOINRANGES(earlier);
  if (rule == OverlapRule::Fail) {
    for (const AddressRange& part : added) {
      for (const AddressRange& range : held) {
        const std::optional<AddressRange> shared = intersection(range, part);
        if (!shared) continue;
        const auto begin = static_cast<size_t>(shared->start);
        const auto end = static_cast<size_t>(shared->end) + 1;
        const auto differs = std::mismatch(into.bytes.begin() + begin, into.bytes.begin() + end,
                                           next.bytes.begin() + begin);
        if (differs.first == into.bytes.begin() + end) continue;
        const auto address = static_cast<int32_t>(differs.first - into.bytes.begin());
        return DIFFERINGBYTES(earlier, earlierNames, into, next, part, nextName, address);
      }
    }
  }
  const auto copy = [&into, &next](const AddressRange& range) {
    std::memcpy(into.bytes.data() + range.start, next.bytes.data() + range.start,
                static_cast<size_t>(lengthOf(range)));
  };
  for (const AddressRange& part : added) {
    if (rule == OverlapRule::First) {
      FOREACHGAP(held, part, copy);
    } else {
      copy(part);
    }
  }
  into.parts = std::move(earlier);
  intoNames = std::move(earlierNames);
  for (const AddressRange& part : added) {
    into.parts.push_back(part);
    intoNames.push_back(nextName);
  }
  // One execution address: the first input's that names one, or the last's where the later
  // bytes win.
  if (next.exec.present && (rule == OverlapRule::Last || !into.exec.present)) {
    into.exec = next.exec;
  }
  return true;
}

int32_t OFFSETAMOUNT(const Image& image, const Offset& offset) {
  if (offset.kind == Offset::Kind::By) return offset.amount;
  const std::vector<AddressRange> filled = FILLEDRANGES(image);
  return filled.empty() ? 0 : offset.amount - filled.front().start;
}

bool OFFSETIMAGE(Image& image, const Offset& offset) {
  const int32_t amount = OFFSETAMOUNT(image, offset);
  const std::vector<AddressRange> parts = withoutEmptyParts(image.parts);
  for (size_t i = 0; i < parts.size(); ++i) {
    if (parts[i].start + amount < 0)
      return FAILWITH(partText(i, parts[i]) + " would move below 0000");
    if (parts[i].end + amount > TOP)
      return FAILWITH(partText(i, parts[i]) + " would move past FFFF");
  }
  const int32_t exec = image.exec.address + amount;
  if (image.exec.present && (exec < 0 || exec > TOP)) {
    return FAILWITH("Execution address " + INTTOHEX(image.exec.address, 4) + " would move " +
                    (exec < 0 ? "below 0000" : "past FFFF"));
  }
  Image moved;
  for (const AddressRange& range : FILLEDRANGES(image)) {
    std::copy_n(image.bytes.begin() + range.start, lengthOf(range),
                moved.bytes.begin() + range.start + amount);
  }
  for (const AddressRange& part : parts)
    moved.parts.push_back({part.start + amount, part.end + amount});
  moved.exec = image.exec;
  if (moved.exec.present) moved.exec.address = exec;
  image = std::move(moved);
  return true;
}

bool CROPIMAGE(Image& image, const std::vector<AddressRange>& ranges) {
  const std::vector<AddressRange> kept = JOINRANGES(ranges);
  return KEEPPIECES(
      image,
      [&kept](const AddressRange& part, std::vector<AddressRange>& pieces) {
        for (const AddressRange& range : kept) {
          if (const std::optional<AddressRange> piece = intersection(part, range)) {
            pieces.push_back(*piece);
          }
        }
      },
      "Nothing of the image lies in " + listText(kept));
}

bool EXCLUDEIMAGE(Image& image, const std::vector<AddressRange>& ranges) {
  const std::vector<AddressRange> dropped = JOINRANGES(ranges);
  return DROPRANGES(image, dropped, "Nothing of the image lies outside " + listText(dropped));
}

void JOINIMAGE(Image& image) {
  image.parts = FILLEDRANGES(image);
}

std::optional<AddressRange> FILLRANGE(const Image& image, const Fill& fill) {
  if (fill.range) return fill.range;
  const std::vector<AddressRange> filled = FILLEDRANGES(image);
  if (filled.empty()) return std::nullopt;
  return AddressRange{filled.front().start, filled.back().end};
}

bool FILLIMAGE(Image& image, const Fill& fill) {
  const std::optional<AddressRange> range = FILLRANGE(image, fill);
  const std::vector<AddressRange> parts = withoutEmptyParts(image.parts);
  if (!range) {
    image.parts = parts;
    return true;
  }
  // The fill takes the place of the first part it takes in; where it takes in none, its place
  // in address order among parts that lie in address order.
  AddressRange whole = *range;
  std::vector<AddressRange> kept;
  std::optional<size_t> place;
  for (const AddressRange& part : parts) {
    if (intersection(part, *range)) {
      whole = {std::min(whole.start, part.start), std::max(whole.end, part.end)};
      if (!place) place = kept.size();
    } else {
      kept.push_back(part);
    }
  }
  // A fill that takes in no part is a part more.
  if (kept.size() + 1 > static_cast<size_t>(MAXBUF)) return TOOMANYPARTS(kept.size() + 1);
  if (!place) {
    place = static_cast<size_t>(
        std::find_if(kept.begin(), kept.end(),
                     [&whole](const AddressRange& part) { return part.start > whole.end; }) -
        kept.begin());
  }
  FOREACHGAP(JOINRANGES(parts), *range, [&image, &fill](const AddressRange& gap) {
    std::memset(image.bytes.data() + gap.start, fill.byte, static_cast<size_t>(lengthOf(gap)));
  });
  kept.insert(kept.begin() + static_cast<std::ptrdiff_t>(*place), whole);
  image.parts = std::move(kept);
  return true;
}

std::optional<int32_t> PARSECHIPSIZE(std::string_view text) {
  constexpr struct {
    std::string_view name;
    int32_t size;
  } CHIPS[] = {{"2708", 0x400},   {"2716", 0x800},   {"2732", 0x1000},  {"2764", 0x2000},
               {"27128", 0x4000}, {"27256", 0x8000}, {"27512", 0x10000}};
  for (const auto& chip : CHIPS) {
    if (text == chip.name) return chip.size;
  }
  int32_t size = 0;
  try {
    size = HEXTEXTTOINT(std::string(text));
  } catch (const ConvertError&) {
    return std::nullopt;
  }
  if (size < 0x100 || size > 0x10000 || (size & (size - 1)) != 0) return std::nullopt;
  return size;
}

std::vector<AddressRange> CHIPWINDOWS(const Image& image, int32_t size) {
  std::vector<AddressRange> windows;
  for (const AddressRange& range : FILLEDRANGES(image)) {
    for (int32_t start = range.start / size * size; start <= range.end; start += size) {
      if (windows.empty() || windows.back().start != start) {
        windows.push_back({start, start + size - 1});
      }
    }
  }
  return windows;
}

void PUTCHIP(const Image& image, const AddressRange& window, uint8_t fill, int32_t mirror) {
  const int32_t size = lengthOf(window);
  EXECADDRESS = {};
  std::memset(BUFFER.data(), fill, static_cast<size_t>(size));
  for (const AddressRange& range : FILLEDRANGES(image)) {
    if (const std::optional<AddressRange> inside = intersection(range, window)) {
      std::memcpy(BUFFER.data() + (inside->start - window.start),
                  image.bytes.data() + inside->start, static_cast<size_t>(lengthOf(*inside)));
    }
  }
  const int32_t length = std::max(size, mirror);
  for (int32_t copy = size; copy < length; copy += size)
    std::memcpy(BUFFER.data() + copy, BUFFER.data(), static_cast<size_t>(size));
  SETPARTS({{0, length - 1}});
}

ImageDifference DIFFIMAGES(const Image& a, const Image& b) {
  ImageDifference difference;
  const std::vector<AddressRange> inA = FILLEDRANGES(a);
  const std::vector<AddressRange> inB = FILLEDRANGES(b);
  for (const AddressRange& range : inA)
    FOREACHGAP(inB, range,
               [&difference](const AddressRange& only) { difference.onlyA.push_back(only); });
  for (const AddressRange& range : inB)
    FOREACHGAP(inA, range,
               [&difference](const AddressRange& only) { difference.onlyB.push_back(only); });
  for (const AddressRange& rangeA : inA) {
    for (const AddressRange& rangeB : inB) {
      const std::optional<AddressRange> shared = intersection(rangeA, rangeB);
      if (!shared) continue;
      ByteDifference bytes{*shared};
      for (int32_t address = shared->start; address <= shared->end; ++address) {
        const auto at = static_cast<size_t>(address);
        if (a.bytes[at] == b.bytes[at]) continue;
        if (bytes.count++ == 0) bytes = {*shared, 1, address, a.bytes[at], b.bytes[at]};
      }
      if (bytes.count > 0) difference.bytes.push_back(bytes);
    }
  }
  // A file of raw bytes names no execution address: only two that are named can disagree.
  difference.execDiffers = a.exec.present && b.exec.present && a.exec.address != b.exec.address;
  return difference;
}

std::string MERGETEXT(size_t files) {
  return "Image merged from " + std::to_string(files) + " files";
}

std::string OFFSETTEXT(const Offset& offset, int32_t moved) {
  std::string text = "Image moved by " + std::string(moved < 0 ? "-" : "+") +
                     INTTOHEX(moved < 0 ? -moved : moved, 4);
  if (offset.kind == Offset::Kind::To) text += " to start at " + INTTOHEX(offset.amount, 4);
  return text;
}

std::string CROPTEXT(const std::vector<AddressRange>& ranges) {
  return "Image cropped to " + listText(JOINRANGES(ranges));
}

std::string EXCLUDETEXT(const std::vector<AddressRange>& ranges) {
  return "Image without " + listText(JOINRANGES(ranges));
}

std::string JOINTEXT(size_t before, size_t after) {
  return "Image joined from " + COUNTTEXT(static_cast<int64_t>(before), "part", "parts") +
         " into " + std::to_string(after);
}

std::string FILLTEXT(const Fill& fill, const AddressRange& range) {
  return "Image filled with " + INTTOHEX(fill.byte, 2) + " from " + INTTOHEX(range.start, 4) +
         " to " + INTTOHEX(range.end, 4);
}

}  // namespace zanthery
