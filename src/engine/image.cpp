#include "image.h"

#include <algorithm>
#include <cstring>

#include "imageranges.h"
#include "numbertext.h"
#include "romsteps.h"
#include "state.h"
#include "steptext.h"

namespace zanthery {

namespace {

constexpr int32_t TOP = 0xFFFF;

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

}  // namespace

BlockFill ImageInfo::fill(int32_t block) const {
  const int32_t count = blockFilled[static_cast<size_t>(block)];
  if (count == 0) return BlockFill::Empty;
  return count == MAPBLOCKSIZE ? BlockFill::Full : BlockFill::Partial;
}

ImageInfo DESCRIBEIMAGE() {
  return DESCRIBEIMAGE(TAKEIMAGE());
}

ImageInfo DESCRIBEPARTS(const Image& image) {
  ImageInfo info;
  int32_t number = 0;
  for (const AddressRange& part : image.parts) {
    info.parts.push_back({++number, part.start, part.end, part.length(), 0, 0});
    info.total += part.length();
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
  return info;
}

ImageInfo DESCRIBEIMAGE(const Image& image) {
  ImageInfo info = DESCRIBEPARTS(image);
  for (PartInfo& part : info.parts) {
    // The readers keep every part inside the image; an empty one has no bytes to sum.
    const std::span<const uint8_t> bytes =
        part.length > 0
            ? std::span<const uint8_t>(image.bytes)
                  .subspan(static_cast<size_t>(part.start), static_cast<size_t>(part.length))
            : std::span<const uint8_t>();
    part.crc32 = CRC32(bytes);
    part.sum16 = SUM16OF(bytes);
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

Image TAKEIMAGE() {
  Image image;
  TAKEIMAGE(image);
  return image;
}

void TAKEIMAGE(Image& into) {
  // A read into the image left its bytes there already.
  if (!BUFFER.holds(into.bytes.data())) std::copy(BUFFER.begin(), BUFFER.end(), into.bytes.begin());
  into.parts.clear();
  for (int32_t part = 1; part <= BUFFERS_INUSE; ++part)
    into.parts.push_back({BUFFERPARTS[part].BUFFERSTART, BUFFERPARTS[part].BUFFEREND});
  into.exec = EXECADDRESS;
}

void PUTIMAGE(const Image& image) {
  BUFFER.assign(image.bytes);
  SETPARTS(image.parts);
  EXECADDRESS = image.exec;
}

void PUTIMAGE(const std::shared_ptr<const Image>& image) {
  BUFFER.use(image, image->bytes.data(), false);
  SETPARTS(image->parts);
  EXECADDRESS = image->exec;
}

void READINTO(const std::shared_ptr<Image>& image) {
  BUFFER.use(image, image->bytes.data(), true);
}

std::vector<AddressRange> FILLEDRANGES(const Image& image) {
  return JOINRANGES(image.parts);
}

namespace {

// The parts of the later input added to those of the earlier ones, each address written once: a
// part that shares addresses with earlier parts becomes one part with them, in the place of the
// first, named after its input. Parts of the later input that overlap each other stay apart, as
// its reader left them. False where that makes more than MAXBUF parts.
bool MERGEPARTS(std::vector<AddressRange>& parts, std::vector<std::string>& names,
                const std::vector<AddressRange>& added, const std::string& addedName) {
  size_t earlier = parts.size();
  for (const AddressRange& part : added) {
    AddressRange whole = part;
    std::optional<size_t> place;
    for (bool grew = true; grew;) {
      grew = false;
      for (size_t i = 0; i < earlier; ++i) {
        if ((place && i == *place) || !intersection(parts[i], whole)) continue;
        whole = {std::min(whole.start, parts[i].start), std::max(whole.end, parts[i].end)};
        grew = true;
        if (!place) {
          place = i;
          continue;
        }
        parts.erase(parts.begin() + static_cast<std::ptrdiff_t>(i));
        names.erase(names.begin() + static_cast<std::ptrdiff_t>(i));
        --earlier;
        if (i < *place) --*place;
        --i;
      }
    }
    if (place) {
      parts[*place] = whole;
    } else {
      parts.push_back(part);
      names.push_back(addedName);
    }
  }
  return parts.size() <= static_cast<size_t>(MAXBUF);
}

}  // namespace

// Parts are numbered in the order they were read, so at each address the image holds the bytes
// of the highest-numbered part there.
int32_t HOLDEROF(const ImageInfo& image, const AddressRange& range) {
  const PartInfo* last = nullptr;
  for (const PartInfo& part : image.parts) {
    if (part.length > 0 && part.start <= range.end && range.start <= part.end) last = &part;
  }
  if (!last || last->start > range.start || last->end < range.end) return 0;
  return last->number;
}

std::string OVERLAPTEXT(const ImageInfo& image, const Overlap& overlap) {
  const int32_t holder = HOLDEROF(image, overlap.range);
  return "Parts " + std::to_string(overlap.first) + " and " + std::to_string(overlap.second) +
         " overlap at " + RANGETEXT(overlap.range) + ": the image holds " +
         (holder ? "part " + std::to_string(holder) + "'s bytes"
                 : std::string("the bytes read last")) +
         " there";
}

bool MERGEIMAGE(Image& into, std::vector<std::string>& intoNames, const Image& next,
                const std::string& nextName, OverlapRule rule) {
  const std::vector<AddressRange> added = withoutEmptyParts(next.parts);
  std::vector<AddressRange> earlier;
  std::vector<std::string> earlierNames;
  for (size_t i = 0; i < into.parts.size(); ++i) {
    if (into.parts[i].length() <= 0) continue;
    earlier.push_back(into.parts[i]);
    earlierNames.push_back(intoNames[i]);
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
                static_cast<size_t>(range.length()));
  };
  for (const AddressRange& part : added) {
    if (rule == OverlapRule::First) {
      FOREACHGAP(held, part, copy);
    } else {
      copy(part);
    }
  }
  if (!MERGEPARTS(earlier, earlierNames, added, nextName)) {
    return FAILWITH("Too many parts to merge: " + nextName + " would open part " +
                    std::to_string(MAXBUF + 1));
  }
  into.parts = std::move(earlier);
  intoNames = std::move(earlierNames);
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
    std::copy_n(image.bytes.begin() + range.start, range.length(),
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
    std::memset(image.bytes.data() + gap.start, fill.byte, static_cast<size_t>(gap.length()));
  });
  kept.insert(kept.begin() + static_cast<std::ptrdiff_t>(*place), whole);
  image.parts = std::move(kept);
  return true;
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
      ByteDifference bytes{*shared, 0, 0, 0, 0, {}};
      for (int32_t address = shared->start; address <= shared->end; ++address) {
        const auto at = static_cast<size_t>(address);
        if (a.bytes[at] == b.bytes[at]) continue;
        if (bytes.count++ == 0) bytes = {*shared, 1, address, a.bytes[at], b.bytes[at], {}};
        if (!bytes.runs.empty() && bytes.runs.back().range.end == address - 1) {
          bytes.runs.back().range.end = address;
        } else {
          bytes.runs.push_back({{address, address}, a.bytes[at], b.bytes[at]});
        }
      }
      if (bytes.count > 0) difference.bytes.push_back(bytes);
    }
  }
  // A file of raw bytes names no execution address: only two that are named can disagree.
  difference.execDiffers = a.exec.present && b.exec.present && a.exec.address != b.exec.address;
  return difference;
}

bool APPLYIMAGESTEPS(Image& image, const ImageSteps& steps,
                     const std::function<void(const std::string&)>& stepLine) {
  if (steps.offset) {
    const int32_t moved = OFFSETAMOUNT(image, *steps.offset);
    if (!OFFSETIMAGE(image, *steps.offset)) return false;
    stepLine(OFFSETTEXT(*steps.offset, moved));
  }
  if (!steps.crop.empty()) {
    if (!CROPIMAGE(image, steps.crop)) return false;
    stepLine(CROPTEXT(steps.crop));
  }
  if (!steps.exclude.empty()) {
    if (!EXCLUDEIMAGE(image, steps.exclude)) return false;
    stepLine(EXCLUDETEXT(steps.exclude));
  }
  if (steps.join) {
    const size_t before = image.parts.size();
    JOINIMAGE(image);
    stepLine(JOINTEXT(before, image.parts.size()));
  }
  for (const Fill& fill : steps.fill) {
    const std::optional<AddressRange> range = FILLRANGE(image, fill);
    if (!FILLIMAGE(image, fill)) return false;
    if (range) stepLine(FILLTEXT(fill, *range));
  }
  return APPLYROMSTEPS(image, steps.rom, stepLine);
}

}  // namespace zanthery
