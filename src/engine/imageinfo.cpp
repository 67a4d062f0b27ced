/*
 * Sums up the image in the shared part table and BUFFER, changing neither. Each part gets its own
 * checksum, and overlaps come from comparing the parts pair by pair. Gaps and block counts come
 * from the parts' ranges once joined, so a byte that two parts hold counts once there.
 */
#include "imageinfo.h"

#include <algorithm>

#include "mainconvert.h"

namespace zanthery {

namespace {

// Computed at compile time: each entry is its index after eight shifts, low bit first, so CRC32
// takes a whole byte with one lookup.
constexpr auto CRCTABLE = [] {
  std::array<uint32_t, 256> table{};
  for (uint32_t byte = 0; byte < 256; ++byte) {
    uint32_t crc = byte;
    for (int bit = 0; bit < 8; ++bit)
      crc = crc & 1 ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
    table[byte] = crc;
  }
  return table;
}();

// The ranges of the parts that hold bytes, joined where they overlap or touch, in address order.
std::vector<AddressRange> FILLEDRANGES(const std::vector<PartInfo>& parts) {
  std::vector<AddressRange> ranges;
  for (const PartInfo& part : parts) {
    if (part.length > 0) ranges.push_back({part.start, part.end});
  }
  std::sort(ranges.begin(), ranges.end(),
            [](const AddressRange& a, const AddressRange& b) { return a.start < b.start; });
  std::vector<AddressRange> joined;
  for (const AddressRange& range : ranges) {
    if (!joined.empty() && range.start <= joined.back().end + 1) {
      // The larger end is kept because a range lying inside an earlier one must not shorten it.
      joined.back().end = std::max(joined.back().end, range.end);
    } else {
      joined.push_back(range);
    }
  }
  return joined;
}

}  // namespace

uint32_t CRC32(std::span<const uint8_t> bytes) {
  uint32_t crc = 0xFFFFFFFFu;
  for (const uint8_t byte : bytes)
    crc = CRCTABLE[(crc ^ byte) & 0xFF] ^ (crc >> 8);
  // The final inversion undoes the starting value when there are no bytes, so an empty part has
  // checksum 0.
  return crc ^ 0xFFFFFFFFu;
}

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
    // Shared bytes count once per part here: parts 0-9 and 5-14 give a total of 20, but 15 filled.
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
  const std::vector<AddressRange> filled = FILLEDRANGES(info.parts);
  for (size_t i = 0; i < filled.size(); ++i) {
    // Joined ranges never touch, so a gap holds at least one address; space before the first range
    // or after the last is not listed.
    if (i > 0) info.gaps.push_back({filled[i - 1].end + 1, filled[i].start - 1});
    info.filled += filled[i].length();
    for (int32_t block = filled[i].start / MAPBLOCKSIZE; block <= filled[i].end / MAPBLOCKSIZE;
         ++block) {
      // Cut to this block, joined ranges add up to at most MAPBLOCKSIZE, which fill() compares
      // against.
      const int32_t from = std::max(filled[i].start, block * MAPBLOCKSIZE);
      const int32_t to = std::min(filled[i].end, block * MAPBLOCKSIZE + MAPBLOCKSIZE - 1);
      info.blockFilled[static_cast<size_t>(block)] += to - from + 1;
    }
  }
  return info;
}

}  // namespace zanthery
