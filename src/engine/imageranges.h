// What the steps of the image share about its ranges and parts: joining ranges, finding the gaps
// between them, cutting parts, and the texts that name ranges and parts.
#pragma once

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "image.h"
#include "numbertext.h"
#include "state.h"
#include "steptext.h"

namespace zanthery {

// The part table holds `parts` and nothing else; what the last read noted of its input stays.
inline void SETPARTS(const std::vector<AddressRange>& parts) {
  BUFFERPARTS = TBUFFERPART{};
  BUFFERS_INUSE = 0;
  for (const AddressRange& part : parts) {
    ++BUFFERS_INUSE;
    BUFFERPARTS[BUFFERS_INUSE] = {part.start, part.end};
  }
}

inline std::vector<AddressRange> withoutEmptyParts(const std::vector<AddressRange>& parts) {
  std::vector<AddressRange> kept;
  for (const AddressRange& part : parts) {
    if (part.length() > 0) kept.push_back(part);
  }
  return kept;
}

// Sorted, joined where they touch or overlap.
inline std::vector<AddressRange> JOINRANGES(std::vector<AddressRange> ranges) {
  ranges = withoutEmptyParts(ranges);
  std::sort(ranges.begin(), ranges.end(),
            [](const AddressRange& a, const AddressRange& b) { return a.start < b.start; });
  std::vector<AddressRange> joined;
  for (const AddressRange& range : ranges) {
    if (!joined.empty() && range.start <= joined.back().end + 1) {
      joined.back().end = std::max(joined.back().end, range.end);
    } else {
      joined.push_back(range);
    }
  }
  return joined;
}

// Calls gap(range) for each piece of `within` that none of `filled`, sorted and apart, covers.
template <class Gap>
void FOREACHGAP(const std::vector<AddressRange>& filled, const AddressRange& within, Gap&& gap) {
  int32_t from = within.start;
  for (const AddressRange& range : filled) {
    if (range.end < from) continue;
    if (range.start > within.end) break;
    if (range.start > from) gap(AddressRange{from, range.start - 1});
    from = range.end + 1;
  }
  if (from <= within.end) gap(AddressRange{from, within.end});
}

inline std::optional<AddressRange> intersection(const AddressRange& a, const AddressRange& b) {
  const AddressRange shared{std::max(a.start, b.start), std::min(a.end, b.end)};
  if (shared.length() <= 0) return std::nullopt;
  return shared;
}

inline std::string listText(const std::vector<AddressRange>& ranges) {
  std::string text;
  for (size_t i = 0; i < ranges.size(); ++i) {
    if (i > 0) text += i + 1 == ranges.size() ? " and " : ", ";
    text += RANGETEXT(ranges[i]);
  }
  return text;
}

inline std::string partText(size_t index, const AddressRange& part) {
  return "Part " + std::to_string(index + 1) + " (" + RANGETEXT(part) + ")";
}

inline bool TOOMANYPARTS(size_t count) {
  return FAILWITH("The image would have " + std::to_string(count) + " parts, at most " +
                  std::to_string(MAXBUF));
}

// The parts cut to what `keep` allows of them, each part's pieces in its place, in address order.
template <class Keep>
bool KEEPPIECES(Image& image, Keep&& keep, const std::string& nothingLeftText) {
  std::vector<AddressRange> pieces;
  for (const AddressRange& part : withoutEmptyParts(image.parts))
    keep(part, pieces);
  if (pieces.size() > static_cast<size_t>(MAXBUF)) return TOOMANYPARTS(pieces.size());
  if (pieces.empty()) return FAILWITH(nothingLeftText);
  image.parts = std::move(pieces);
  return true;
}

// The parts without the addresses of `dropped`, sorted and apart: each part's pieces in its place.
inline bool DROPRANGES(Image& image, const std::vector<AddressRange>& dropped,
                       const std::string& nothingLeftText) {
  return KEEPPIECES(
      image,
      [&dropped](const AddressRange& part, std::vector<AddressRange>& pieces) {
        int32_t from = part.start;
        for (const AddressRange& range : dropped) {
          if (range.end < from || range.start > part.end) continue;
          if (range.start > from) pieces.push_back({from, range.start - 1});
          from = range.end + 1;
        }
        if (from <= part.end) pieces.push_back({from, part.end});
      },
      nothingLeftText);
}

}  // namespace zanthery
