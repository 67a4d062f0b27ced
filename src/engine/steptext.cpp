/*
 * Parses the text of image steps (ranges, offsets, fills, chip sizes) and words the messages that
 * describe them. The parsers return nullopt for text they reject, turning a ConvertError from
 * HEXTEXTTOINT into the same answer. Ranges include both ends, and PARSEFILL hands the part after
 * its colon to PARSERANGE. The functions keep no state between calls.
 */
#include "steptext.h"

#include <algorithm>
#include <cctype>

#include "imageranges.h"
#include "numbertext.h"

namespace zanthery {

namespace {

constexpr int32_t TOP = 0xFFFF;

}  // namespace

std::optional<AddressRange> PARSERANGE(std::string_view text) {
  const size_t dash = text.find('-');
  const size_t plus = text.find('+');
  // Exactly one kind of separator must occur: neither, or both together, is rejected.
  if ((dash == std::string_view::npos) == (plus == std::string_view::npos)) return std::nullopt;
  const size_t split = dash != std::string_view::npos ? dash : plus;
  const std::optional<int32_t> start = PARSEHEXWORD(text.substr(0, split));
  const std::string rest(text.substr(split + 1));
  if (!start || rest.empty()) return std::nullopt;
  if (dash != std::string_view::npos) {
    const std::optional<int32_t> end = PARSEHEXWORD(rest);
    if (!end || *end < *start) return std::nullopt;
    return AddressRange{*start, *end};
  }
  int32_t length = 0;
  try {
    length = HEXTEXTTOINT(rest);
  } catch (const ConvertError&) {
    return std::nullopt;
  }
  // The room left is counted from the start up to FFFF: C000+4000 gives C000 to FFFF, while
  // C000+4001 is rejected. Subtracting here keeps a huge length from overflowing the sum below.
  if (length <= 0 || length > TOP + 1 - *start) return std::nullopt;
  return AddressRange{*start, *start + length - 1};
}

std::string RANGETEXT(const AddressRange& range) {
  return INTTOHEX(range.start, 4) + "-" + INTTOHEX(range.end, 4);
}

std::optional<Offset> PARSEOFFSET(std::string_view text) {
  if (text.size() < 2) return std::nullopt;
  const std::optional<int32_t> value = PARSEHEXWORD(text.substr(1));
  if (!value) return std::nullopt;
  // The first character picks the kind: "-0100" moves by minus 0x100, "=0100" moves to 0x100.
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
  // Without a colon the count is npos, so substr takes the whole text as the byte.
  const std::optional<uint8_t> byte = PARSEHEXBYTE(text.substr(0, colon));
  if (!byte) return std::nullopt;
  Fill fill{*byte, std::nullopt};
  if (colon != std::string_view::npos) {
    // A malformed range rejects the whole fill, so an empty range in the result means that none
    // was given.
    fill.range = PARSERANGE(text.substr(colon + 1));
    if (!fill.range) return std::nullopt;
  }
  return fill;
}

namespace {

// A chip's part number as it is printed on the chip: the type, in either case, then a letter
// of its revision ("2764A") and its speed ("27C256-15") where it has them.
std::optional<int32_t> CHIPNAMED(std::string_view text) {
  constexpr struct {
    std::string_view name;
    int32_t size;
  } CHIPS[] = {{"2708", 0x400},     {"2716", 0x800},   {"2732", 0x1000},   {"2764", 0x2000},
               {"27128", 0x4000},   {"27256", 0x8000}, {"27512", 0x10000}, {"27C16", 0x800},
               {"27C32", 0x1000},   {"27C64", 0x2000}, {"27C128", 0x4000}, {"27C256", 0x8000},
               {"27C512", 0x10000}, {"2532", 0x1000},  {"28C16", 0x800},   {"28C64", 0x2000},
               {"28C256", 0x8000}};
  const auto upper = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; };
  std::string name;
  size_t at = 0;
  for (; at < text.size() && std::isalnum(static_cast<unsigned char>(text[at])); ++at)
    name += upper(text[at]);
  // The speed: a dash and digits.
  if (at < text.size()) {
    if (text[at] != '-' || at + 1 == text.size()) return std::nullopt;
    for (size_t digit = at + 1; digit < text.size(); ++digit) {
      if (!std::isdigit(static_cast<unsigned char>(text[digit]))) return std::nullopt;
    }
  }
  for (const auto& chip : CHIPS) {
    // The name needs only to begin the text; what follows it must be letters. "27C256A" matches,
    // "27C2565" does not, and an empty rest passes because all_of is true for no characters.
    if (!name.starts_with(chip.name)) continue;
    const std::string_view revision = std::string_view(name).substr(chip.name.size());
    if (std::all_of(revision.begin(), revision.end(), [](char c) { return c >= 'A' && c <= 'Z'; }))
      return chip.size;
  }
  return std::nullopt;
}

// A size in KiB, "1K" to "64K", a power of two.
std::optional<int32_t> KIBSIZE(std::string_view text) {
  if (text.size() < 2 || (text.back() != 'K' && text.back() != 'k')) return std::nullopt;
  int32_t kib = 0;
  for (const char c : text.substr(0, text.size() - 1)) {
    // Testing kib before it grows bounds it at 649, so a long run of digits cannot overflow.
    if (!std::isdigit(static_cast<unsigned char>(c)) || kib > 64) return std::nullopt;
    kib = kib * 10 + (c - '0');
  }
  // A power of two shares no bit with the number below it: 48 & 47 is 32, so "48K" is rejected.
  if (kib < 1 || kib > 64 || (kib & (kib - 1)) != 0) return std::nullopt;
  return kib * 1024;
}

}  // namespace

std::optional<int32_t> PARSECHIPSIZE(std::string_view text) {
  // Part numbers come first because many are also valid hex: "2764" must give 0x2000, not be read
  // as the number 2764.
  if (const std::optional<int32_t> named = CHIPNAMED(text)) return named;
  if (const std::optional<int32_t> kib = KIBSIZE(text)) return kib;
  int32_t size = 0;
  try {
    size = HEXTEXTTOINT(std::string(text));
  } catch (const ConvertError&) {
    return std::nullopt;
  }
  if (size < 0x100 || size > 0x10000 || (size & (size - 1)) != 0) return std::nullopt;
  return size;
}

std::string MERGETEXT(size_t files) {
  return "Image merged from " + std::to_string(files) + " files";
}

// The distance and its sign come from moved, since the amount of a To offset is the new start and
// not a distance.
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

// The range is passed separately because fill.range may be empty.
std::string FILLTEXT(const Fill& fill, const AddressRange& range) {
  return "Image filled with " + INTTOHEX(fill.byte, 2) + " from " + INTTOHEX(range.start, 4) +
         " to " + INTTOHEX(range.end, 4);
}

std::string CHIPSTEXT(const Chips& chips, uint8_t fill, const std::vector<AddressRange>& windows,
                      std::string_view cut) {
  std::string text = std::string(cut) + " cut into chips of " + INTTOHEX(chips.size, 4) +
                     " bytes, " + INTTOHEX(fill, 2) + " where it holds no byte";
  // The repeat is mentioned only when mirror exceeds the chip size; an equal or smaller value adds
  // nothing.
  if (chips.mirror > chips.size)
    text += ", each repeated to " + INTTOHEX(chips.mirror, 4) + " bytes";
  return text + ": " + listText(windows);
}

}  // namespace zanthery
