/*
 * Changes a loaded image the way a ROM build needs: a BASIC stub, patches, unfilling, byte
 * swapping and checksums, and splitting an image into lanes or joining lanes into one. The PARSE
 * functions turn option text into step values, the IMAGE functions apply them to the bytes and the
 * part list, and the TEXT functions word the report. APPLYROMSTEPS runs the steps in a fixed order
 * and stops at the first that fails; the lane functions stand outside it. The parts say which
 * addresses count as held, so a step that writes outside them must open a part first, as
 * PATCHIMAGE does through OPENPARTS.
 */
#include "romsteps.h"

#include <cstring>

#include "formats.h"
#include "imageranges.h"
#include "numbertext.h"
#include "state.h"
#include "steptext.h"

namespace zanthery {

namespace {

constexpr int32_t TOP = 0xFFFF;

// The address where each machine's BASIC program begins, which is where the stub is laid. The
// names are matched exactly, in lower case.
constexpr BasicMachine MACHINES[] = {
    {"c64", 0x0801},      {"c128", 0x1C01}, {"vic20", 0x1001}, {"vic20+3k", 0x0401},
    {"vic20+8k", 0x1201}, {"pet", 0x0401},  {"plus4", 0x1001}, {"x16", 0x0801},
};

constexpr uint8_t SYSTOKEN = 0x9E;

// The addresses of `image` that no part fills become parts of their own, each placed before the
// first part that starts above it.
bool OPENPARTS(Image& image, const AddressRange& range) {
  // Works on a copy, so that the image keeps its parts when the gaps would take the count past
  // MAXBUF.
  std::vector<AddressRange> parts = withoutEmptyParts(image.parts);
  std::vector<AddressRange> gaps;
  FOREACHGAP(JOINRANGES(parts), range, [&gaps](const AddressRange& gap) { gaps.push_back(gap); });
  if (parts.size() + gaps.size() > static_cast<size_t>(MAXBUF))
    return TOOMANYPARTS(parts.size() + gaps.size());
  for (const AddressRange& gap : gaps) {
    // With parts 1000-1FFF and 3000-3FFF, a range of 1F00-30FF leaves the gap 2000-2FFF, which
    // goes in before the second part. The parts already there keep their order, and a gap with
    // none above it goes last.
    const auto above = std::find_if(parts.begin(), parts.end(), [&gap](const AddressRange& part) {
      return part.start > gap.end;
    });
    parts.insert(above, gap);
  }
  image.parts = std::move(parts);
  return true;
}

// The addresses of `ranges` that lie in `within`.
std::vector<AddressRange> inside(const std::vector<AddressRange>& ranges,
                                 const AddressRange& within) {
  std::vector<AddressRange> kept;
  for (const AddressRange& range : ranges) {
    if (const std::optional<AddressRange> piece = intersection(range, within))
      kept.push_back(*piece);
  }
  return kept;
}

// An address that two ranges share would count twice, so the ranges passed must lie apart.
int32_t filledCount(const std::vector<AddressRange>& ranges) {
  int32_t count = 0;
  for (const AddressRange& range : ranges)
    count += range.length();
  return count;
}

std::span<const uint8_t> bytesOf(const Image& image, const AddressRange& range) {
  return {image.bytes.data() + range.start, static_cast<size_t>(range.length())};
}

// The checksum's value for the pieces of the image it sums, in address order.
uint32_t SUMMED(const Image& image, ChecksumKind kind, const std::vector<AddressRange>& pieces) {
  // One sum runs on through the pieces, so the addresses between them add nothing to it.
  ChecksumSum sum(kind);
  for (const AddressRange& piece : pieces)
    sum.add(bytesOf(image, piece));
  return sum.value();
}

std::string hex4(int32_t value) {
  return INTTOHEX(value, 4);
}

// A range of one address is named by the address.
std::string placeText(const AddressRange& range) {
  return range.start == range.end ? hex4(range.start) : RANGETEXT(range);
}

// The byte the solved checksum writes at its address, between the pieces before and after it.
std::optional<uint8_t> SOLVED(const Image& image, const Checksum& checksum,
                              const std::vector<AddressRange>& pieces) {
  SolvePieces solve;
  ChecksumSum before(ChecksumKind::SUM8);
  ChecksumSum after(ChecksumKind::SUM8);
  // At address 0 this range is 0 to -1, which holds no address, and the sum before stays that of
  // no bytes.
  for (const AddressRange& piece : inside(pieces, {0, checksum.address - 1}))
    before.add(bytesOf(image, piece));
  const std::vector<AddressRange> following = inside(pieces, {checksum.address + 1, TOP});
  for (const AddressRange& piece : following)
    after.add(bytesOf(image, piece));
  solve.beforeSum = before.sum();
  solve.afterSum = after.sum();
  // Where nothing follows the solved byte, afterLast keeps the value it was made with.
  if (!following.empty()) solve.afterLast = image.bytes[static_cast<size_t>(following.back().end)];
  // A negated sum is the byte that brings the whole to 00: where the other bytes sum to 30, it is
  // D0. The other kinds read the target, so they must come here with one set.
  if (checksum.kind == ChecksumKind::SUM8NEG) return SOLVECHECKSUM(ChecksumKind::SUM8, 0, solve);
  return SOLVECHECKSUM(checksum.kind, *checksum.target, solve);
}

std::string kindText(const Checksum& checksum) {
  std::string text(KINDROW(checksum.kind).name);
  if (checksum.target) text += "=" + INTTOHEX(*checksum.target, 2);
  return text;
}

std::string rangeOf(const Checksum& checksum) {
  return checksum.range ? RANGETEXT(*checksum.range) : "the image";
}

}  // namespace

const std::span<const BasicMachine> BASICMACHINES(MACHINES);

// The result points into the static table and stays valid; it is null for an unknown name.
const BasicMachine* FINDBASICMACHINE(std::string_view name) {
  for (const BasicMachine& machine : MACHINES) {
    if (machine.name == name) return &machine;
  }
  return nullptr;
}

// For start 0801 and entry 2061 this gives 0B 08 0A 00 9E, the digits "2061" and three zeros: 12
// bytes at 0801-080C, so that code at 080D, which is 2061, follows at once. The length changes
// with the number of digits in the entry.
std::vector<uint8_t> BASICSTUBBYTES(int32_t start, int32_t entry) {
  const std::string digits = std::to_string(entry);
  // The link, the line number, the token, the digits and the line's end.
  const int32_t next = start + 2 + 2 + 1 + static_cast<int32_t>(digits.size()) + 1;
  // The link and the line number, 10, stand low byte first. The link points past the line's
  // closing zero, to 080B in that example.
  std::string bytes{static_cast<char>(next), static_cast<char>(next >> 8), 10, 0,
                    static_cast<char>(SYSTOKEN)};
  bytes += digits;
  // The first zero ends the line; the other two are the empty link, at `next`, that ends the
  // program.
  bytes += std::string(3, '\0');
  return {bytes.begin(), bytes.end()};
}

// An entry given outright comes before the execution address of the input.
bool STUBCALLSEXEC(const Image& image, const BasicStub& stub) {
  return !stub.entry && stub.entryKept && image.exec.present;
}

// Must be asked before the stub is laid: afterwards the first filled address is that of the stub
// itself. The 0 for an empty image is never called, since BASICSTUBIMAGE refuses such an image.
int32_t STUBENTRY(const Image& image, const BasicStub& stub) {
  if (stub.entry) return *stub.entry;
  if (STUBCALLSEXEC(image, stub)) return image.exec.address;
  const std::vector<AddressRange> filled = FILLEDRANGES(image);
  return filled.empty() ? 0 : filled.front().start;
}

bool BASICSTUBIMAGE(Image& image, const BasicStub& stub) {
  const std::string option = "--basic-stub " + std::string(stub.machine->name);
  const std::vector<AddressRange> filled = FILLEDRANGES(image);
  if (filled.empty()) return FAILWITH(option + ": the image holds no code to call");
  const int32_t code = filled.front().start;
  const int32_t start = stub.machine->start;
  const std::vector<uint8_t> bytes = BASICSTUBBYTES(start, STUBENTRY(image, stub));
  const int32_t end = start + static_cast<int32_t>(bytes.size());
  // Code that starts right at `end` fits. All the checks come before the first write, so a refusal
  // leaves the image as it was.
  if (code < end) {
    return FAILWITH(option + ": the code starts at " + hex4(code) + ", before the stub at " +
                    RANGETEXT({start, end - 1}) + " ends");
  }
  std::memcpy(image.bytes.data() + start, bytes.data(), bytes.size());
  // The bytes between the stub and the code become part of the image, so they are cleared and do
  // not carry leftovers into the output.
  std::memset(image.bytes.data() + end, 0, static_cast<size_t>(code - end));
  image.parts = withoutEmptyParts(image.parts);
  // The lowest filled address is the start of some part, so the search finds one and its result is
  // used without a test. That part grows down to take in the stub and the zeros. Empty parts go
  // first, as one that starts at the same address could be found instead.
  std::find_if(image.parts.begin(), image.parts.end(), [code](const AddressRange& part) {
    return part.start == code;
  })->start = start;
  return true;
}

std::string BASICSTUBTEXT(const BasicStub& stub, int32_t entry, bool callsExec) {
  const int32_t start = stub.machine->start;
  // The stub is built again just to measure it, so `entry` must be the one it was laid with.
  const auto size = static_cast<int32_t>(BASICSTUBBYTES(start, entry).size());
  return "Image given a BASIC stub for " + std::string(stub.machine->name) + " at " +
         RANGETEXT({start, start + size - 1}) + ": 10 SYS " + std::to_string(entry) +
         (callsExec ? ", the execution address the input names" : "");
}

std::optional<Patch> PARSEPATCH(std::string_view text) {
  const size_t equals = text.find('=');
  if (equals == std::string_view::npos) return std::nullopt;
  const std::optional<int32_t> address = PARSEHEXWORD(text.substr(0, equals));
  if (!address) return std::nullopt;
  Patch patch{*address, {}};
  const std::string_view bytes = text.substr(equals + 1);
  // Between the quotes the characters are taken as they stand, so a quote or a comma inside them
  // is data. A pair of quotes around nothing gives no bytes and is refused below.
  if (bytes.size() >= 2 && bytes.front() == '"' && bytes.back() == '"') {
    patch.bytes.assign(bytes.begin() + 1, bytes.end() - 1);
  } else {
    // Commas and blanks may stand between pairs but not inside one: C000=A9 01,60 gives three
    // bytes, while "A 9" and a lone last digit are refused.
    for (size_t at = 0; at < bytes.size();) {
      if (bytes[at] == ',' || bytes[at] == ' ' || bytes[at] == '\t') {
        ++at;
        continue;
      }
      if (at + 1 >= bytes.size()) return std::nullopt;
      const uint8_t high = HEXDIGITVALUE(static_cast<uint8_t>(bytes[at]));
      const uint8_t low = HEXDIGITVALUE(static_cast<uint8_t>(bytes[at + 1]));
      if (high > 15 || low > 15) return std::nullopt;
      patch.bytes.push_back(static_cast<uint8_t>(high * 16 + low));
      at += 2;
    }
  }
  // A patch must end by FFFF: two bytes at FFFF would end at 10000.
  if (patch.bytes.empty() || patch.range().end > TOP) return std::nullopt;
  return patch;
}

// Patches that share no address give the same bytes in whatever order they are applied. Each pair
// is looked at once, and the message names the earlier option first.
bool PATCHESAPART(const std::vector<Patch>& patches) {
  for (size_t i = 0; i < patches.size(); ++i) {
    for (size_t j = i + 1; j < patches.size(); ++j) {
      if (const std::optional<AddressRange> shared =
              intersection(patches[i].range(), patches[j].range())) {
        return FAILWITH("--patch at " + placeText(patches[i].range()) + " and --patch at " +
                        placeText(patches[j].range()) + " overlap at " + placeText(*shared));
      }
    }
  }
  return true;
}

bool PATCHIMAGE(Image& image, const Patch& patch) {
  // The parts are opened before the bytes are written, so too many parts leaves the bytes
  // untouched.
  if (!OPENPARTS(image, patch.range())) return false;
  std::memcpy(image.bytes.data() + patch.address, patch.bytes.data(), patch.bytes.size());
  return true;
}

std::string PATCHTEXT(const Image& image, const Patch& patch) {
  // Counts what the image holds now, so the text must be made before PATCHIMAGE; after it, the
  // whole patch would count as held. Four bytes of which three were held read "over 3 bytes it
  // held and in a part of its own".
  const int32_t held = filledCount(inside(FILLEDRANGES(image), patch.range()));
  const auto size = static_cast<int32_t>(patch.bytes.size());
  std::string text = "Image patched at " + placeText(patch.range());
  if (held > 0) text += " over " + COUNTTEXT(held, "byte", "bytes") + " it held";
  if (held > 0 && held < size) text += " and";
  if (held < size) text += " in a part of its own";
  return text;
}

std::optional<Unfill> PARSEUNFILL(std::string_view text) {
  const size_t colon = text.find(':');
  // Without a colon the whole text is the byte, and the minimum stays 16. The byte is hex but the
  // minimum is decimal: FF:32 means runs of at least 32 addresses.
  const std::optional<uint8_t> byte = PARSEHEXBYTE(text.substr(0, colon));
  if (!byte) return std::nullopt;
  Unfill unfill{*byte, 16};
  if (colon == std::string_view::npos) return unfill;
  const std::string_view minimum = text.substr(colon + 1);
  // Five digits give at most 99999, so the value built below cannot overflow.
  if (minimum.empty() || minimum.size() > 5) return std::nullopt;
  int32_t value = 0;
  for (const char c : minimum) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  // 65536 is a run over the whole address space. A minimum of 0 has to be refused because
  // UNFILLRUNS would then take the empty run at the end of a range for a real one.
  if (value < 1 || value > TOP + 1) return std::nullopt;
  unfill.minimum = value;
  return unfill;
}

std::vector<AddressRange> UNFILLRUNS(const Image& image, const Unfill& unfill) {
  std::vector<AddressRange> runs;
  const uint8_t* const bytes = image.bytes.data();
  for (const AddressRange& range : FILLEDRANGES(image)) {
    const uint8_t* at = bytes + range.start;
    const uint8_t* const end = bytes + range.end + 1;
    while (at != end) {
      // Where the byte does not occur again, `first` and `at` both come out at `end`: the length
      // is 0, no run is added and the loop ends.
      const uint8_t* const first = std::find(at, end, unfill.byte);
      at = std::find_if(first, end, [&unfill](uint8_t byte) { return byte != unfill.byte; });
      if (at - first >= unfill.minimum) {
        // `at` stands one past the run, while a range names its last address. With a minimum of 4,
        // the bytes 01 FF FF FF FF 02 from 1000 on give the run 1001-1004.
        runs.push_back({static_cast<int32_t>(first - bytes), static_cast<int32_t>(at - bytes) - 1});
      }
    }
  }
  return runs;
}

bool UNFILLIMAGE(Image& image, const Unfill& unfill) {
  // The last argument is the failure text for an image that the runs cover completely.
  return DROPRANGES(image, UNFILLRUNS(image, unfill),
                    "--unfill " + INTTOHEX(unfill.byte, 2) + ":" + std::to_string(unfill.minimum) +
                        ": every byte of the image lies in a run, nothing is left");
}

std::string UNFILLTEXT(const Unfill& unfill, const std::vector<AddressRange>& runs) {
  return "Image unfilled where " + std::to_string(unfill.minimum) + " or more addresses hold " +
         INTTOHEX(unfill.byte, 2) + ": " +
         COUNTTEXT(static_cast<int64_t>(runs.size()), "run", "runs") + ", " +
         COUNTTEXT(filledCount(runs), "byte", "bytes");
}

// `group` must be 2 or 4: whatever is not 2 is swapped as four bytes.
bool SWAPIMAGE(Image& image, int32_t group) {
  const std::vector<AddressRange> parts = withoutEmptyParts(image.parts);
  // Every part is checked before a byte moves. In groups of 4 a part at 1002 is refused, since its
  // first group would begin at 1000, outside the part.
  for (size_t i = 0; i < parts.size(); ++i) {
    if (parts[i].start % group != 0 || parts[i].length() % group != 0) {
      return FAILWITH("--swap " + std::to_string(group) + ": " + partText(i, parts[i]) +
                      " starts or ends inside a group of " + std::to_string(group) +
                      " bytes; --fill first");
    }
  }
  // Goes by filled ranges and not by parts: bytes that two overlapping parts share would be
  // swapped twice and so come out unchanged.
  for (const AddressRange& range : FILLEDRANGES(image)) {
    uint8_t* const bytes = image.bytes.data() + range.start;
    const auto count = static_cast<size_t>(range.length());
    for (size_t at = 0; at < count; at += static_cast<size_t>(group)) {
      if (group == 2) {
        uint16_t word = 0;
        // Copied through a local word, as the bytes need not be aligned for one. Reversing the
        // word reverses its bytes in memory whatever the processor's byte order: 01 02 becomes 02
        // 01.
        std::memcpy(&word, bytes + at, 2);
        word = __builtin_bswap16(word);
        std::memcpy(bytes + at, &word, 2);
      } else {
        uint32_t word = 0;
        std::memcpy(&word, bytes + at, 4);
        word = __builtin_bswap32(word);
        std::memcpy(bytes + at, &word, 4);
      }
    }
  }
  image.parts = parts;
  return true;
}

std::string SWAPTEXT(int32_t group) {
  return "Image byte-swapped in groups of " + std::to_string(group);
}

std::optional<Checksum> PARSECHECKSUM(std::string_view text) {
  // The text is a kind, an optional =target and :range, then @address and an optional ,le or ,be.
  // It is taken apart from its right end, so each cut leaves a simpler piece.
  const size_t at = text.rfind('@');
  if (at == std::string_view::npos) return std::nullopt;
  Checksum checksum;
  std::string_view place = text.substr(at + 1);
  if (const size_t comma = place.find(','); comma != std::string_view::npos) {
    const std::string_view order = place.substr(comma + 1);
    if (order != "le" && order != "be") return std::nullopt;
    checksum.bigEndian = order == "be";
    place = place.substr(0, comma);
  }
  const std::optional<int32_t> address = PARSEHEXWORD(place);
  if (!address) return std::nullopt;
  checksum.address = *address;
  std::string_view kind = text.substr(0, at);
  if (const size_t colon = kind.find(':'); colon != std::string_view::npos) {
    checksum.range = PARSERANGE(kind.substr(colon + 1));
    if (!checksum.range) return std::nullopt;
    kind = kind.substr(0, colon);
  }
  const size_t equals = kind.find('=');
  // Without an equals sign `equals` is npos, and substr then gives the whole kind.
  const ChecksumKindRow* row = FINDCHECKSUMKIND(kind.substr(0, equals));
  if (!row) return std::nullopt;
  checksum.kind = row->kind;
  if (equals != std::string_view::npos) {
    checksum.target = PARSEHEXBYTE(kind.substr(equals + 1));
    if (!checksum.target || !row->takesTarget) return std::nullopt;
  }
  // How many addresses are written depends on the kind, so this test waits until the kind is
  // known.
  if (checksum.written().end > TOP) return std::nullopt;
  return checksum;
}

std::string CHECKSUMSPEC(const Checksum& checksum) {
  std::string text = kindText(checksum);
  if (checksum.range) text += ":" + RANGETEXT(*checksum.range);
  return text + "@" + hex4(checksum.address) + (checksum.bigEndian ? ",be" : "");
}

// There are two cases. A solved checksum is a byte inside what it sums, chosen so that the whole
// comes out right; the others are computed from bytes that exclude their own addresses. The image
// is not changed, and a failure gives nullopt with its reason set through FAILWITH.
std::optional<uint32_t> CHECKSUMVALUE(const Image& image, const Checksum& checksum) {
  const std::string option = "--checksum " + CHECKSUMSPEC(checksum);
  const AddressRange written = checksum.written();
  const std::vector<AddressRange> filled = FILLEDRANGES(image);
  std::vector<AddressRange> pieces;
  if (checksum.range) {
    const AddressRange& range = *checksum.range;
    if (checksum.solved() && !intersection(range, written)) {
      FAILWITH(option + ": " + hex4(checksum.address) + " lies outside " + RANGETEXT(range) +
               ", and the byte solved for lies inside its range");
      return std::nullopt;
    }
    // Writing the value into the range would change the very bytes it was computed from.
    if (!checksum.solved() && intersection(range, written)) {
      FAILWITH(option + ": " + placeText(written) + " lies inside " + RANGETEXT(range) +
               ", the range it sums");
      return std::nullopt;
    }
    // The byte solved for is written whether or not the image held one there.
    std::vector<AddressRange> held = filled;
    if (checksum.solved()) {
      held.push_back(written);
      // The added address may touch, overlap or precede the ranges there, so they are joined again
      // before gaps are looked for.
      held = JOINRANGES(held);
    }
    std::optional<int32_t> gap;
    FOREACHGAP(held, range, [&gap](const AddressRange& hole) {
      // The first hole alone is kept, for the message.
      if (!gap) gap = hole.start;
    });
    if (gap) {
      FAILWITH(option + ": " + RANGETEXT(range) + " holds no byte at " + hex4(*gap) +
               "; --fill fills it");
      return std::nullopt;
    }
    pieces = {range};
  } else {
    // Without a range, holes are allowed and the filled addresses are summed as they stand. A
    // solved byte may then lie outside them, since SOLVED splits the pieces around its address
    // either way.
    pieces = filled;
  }
  // The checksum's own addresses are cut out of the pieces, so what stood there before has no
  // effect and a repeated run gives the same value. With E000-FFFF filled and two bytes written at
  // FFF0, the pieces are E000-FFEF and FFF2-FFFF.
  if (!checksum.solved()) {
    std::vector<AddressRange> summed;
    for (const AddressRange& piece : pieces) {
      if (piece.start < written.start)
        summed.push_back({piece.start, std::min(piece.end, written.start - 1)});
      if (piece.end > written.end)
        summed.push_back({std::max(piece.start, written.end + 1), piece.end});
    }
    return SUMMED(image, checksum.kind, summed);
  }
  const std::optional<uint8_t> byte = SOLVED(image, checksum, pieces);
  // A plain byte sum can be brought to any value by some byte, so a negated sum, which has no
  // target to print, does not end here.
  if (!byte) {
    FAILWITH(option + ": no byte at " + hex4(checksum.address) + " makes " +
             std::string(KINDROW(checksum.kind).name) + " over " + rangeOf(checksum) +
             " come out as " + INTTOHEX(*checksum.target, 2));
  }
  return byte;
}

bool CHECKSUMIMAGE(Image& image, const Checksum& checksum, uint32_t& value) {
  const std::optional<uint32_t> computed = CHECKSUMVALUE(image, checksum);
  if (!computed) return false;
  const int32_t width = KINDROW(checksum.kind).width;
  Patch patch{checksum.address, std::vector<uint8_t>(static_cast<size_t>(width))};
  for (int32_t i = 0; i < width; ++i) {
    // The value 1234 in two bytes is written 12 34 with the high byte first, where the shifts are
    // 8 and 0, and 34 12 otherwise.
    const int32_t shift = 8 * (checksum.bigEndian ? width - 1 - i : i);
    patch.bytes[static_cast<size_t>(i)] = static_cast<uint8_t>(*computed >> shift);
  }
  // The checksum may lie outside the parts; it then gets one of its own, which can fail where the
  // parts are used up. `value` is set after that, on success alone.
  if (!PATCHIMAGE(image, patch)) return false;
  value = *computed;
  return true;
}

std::string CHECKSUMTEXT(const Checksum& checksum, uint32_t value) {
  const int32_t width = KINDROW(checksum.kind).width;
  std::string text = "Image checksum " + kindText(checksum) + " of " + rangeOf(checksum) +
                     " written at " + placeText(checksum.written());
  if (width > 1) text += checksum.bigEndian ? ", high byte first" : ", low byte first";
  return text + ": " + INTTOHEX(static_cast<int32_t>(value), 2 * width);
}

// Takes the bytes whose address modulo `lanes` is `lane` and closes them up. `lane` must be from 0
// to lanes - 1.
Image LANEIMAGE(const Image& image, int32_t lanes, int32_t lane) {
  Image laned;
  const auto inLane = [lanes, lane](const AddressRange& range) -> std::optional<AddressRange> {
    // Moves the start up and the end down to the nearest addresses of the lane; adding `lanes`
    // keeps the remainders from turning negative. For lane 1 of 2, 1000-1004 narrows to 1001-1003,
    // which becomes 0800-0801.
    const int32_t first = range.start + (lane - range.start % lanes + lanes) % lanes;
    const int32_t last = range.end - (range.end % lanes - lane + lanes) % lanes;
    // A range shorter than the number of lanes may hold no address of this one.
    if (first > last) return std::nullopt;
    return AddressRange{first, last};
  };
  for (const AddressRange& part : withoutEmptyParts(image.parts)) {
    if (const std::optional<AddressRange> held = inLane(part))
      laned.parts.push_back({held->start / lanes, held->end / lanes});
  }
  for (const AddressRange& range : FILLEDRANGES(image)) {
    const std::optional<AddressRange> held = inLane(range);
    if (!held) continue;
    const uint8_t* from = image.bytes.data() + held->start;
    uint8_t* to = laned.bytes.data() + held->start / lanes;
    // Source addresses `lanes` apart land next to each other.
    for (int32_t count = (held->end - held->start) / lanes + 1; count > 0; --count, from += lanes)
      *to++ = *from;
  }
  return laned;
}

std::string LANENAME(std::string_view name, int32_t lane) {
  // The lane number goes in before the extension, so the files of all lanes keep the same one.
  const std::string_view extension = EXTENSIONOF(name);
  return std::string(name.substr(0, name.size() - extension.size())) + "_" + std::to_string(lane) +
         std::string(extension);
}

std::string LANESTEXT(int32_t lanes) {
  const std::string count = std::to_string(lanes);
  return "Image split into " + count + " lanes by address modulo " + count +
         ", each byte at its address divided by " + count;
}

// Undoes the split of LANEIMAGE. At least one lane must be given, since lane 0 is the measure for
// the others, and `names` must hold a name for each.
bool JOINLANES(const std::vector<Image>& lanes, const std::vector<std::string>& names,
               Image& joined) {
  const auto count = static_cast<int32_t>(lanes.size());
  const std::vector<AddressRange> first = FILLEDRANGES(lanes[0]);
  const auto laneText = [&names](size_t lane) {
    return "lane " + std::to_string(lane) + " (" + names[lane] + ")";
  };
  for (size_t lane = 1; lane < lanes.size(); ++lane) {
    const std::vector<AddressRange> filled = FILLEDRANGES(lanes[lane]);
    if (filled == first) continue;
    const int32_t here = filledCount(filled);
    const int32_t there = filledCount(first);
    // As many bytes at other addresses is a matter of place, not of length, so both address lists
    // are shown.
    if (here == there) {
      return FAILWITH("--join-lanes: " + laneText(0) + " and " + laneText(lane) +
                      " fill other addresses: " + listText(first) + " and " + listText(filled));
    }
    // Whichever lane holds fewer bytes is named first, be it lane 0 or the one compared with it.
    const size_t shorter = here < there ? lane : 0;
    return FAILWITH("--join-lanes: " + laneText(shorter) + " is shorter than " +
                    laneText(shorter == 0 ? lane : 0) + ": " +
                    COUNTTEXT(std::min(here, there), "byte", "bytes") + ", not " +
                    std::to_string(std::max(here, there)));
  }
  // The other lanes equal lane 0 by now, so this finds them all empty, and it must come before
  // back() is used.
  if (first.empty()) return FAILWITH("--join-lanes: " + laneText(0) + " holds no byte");
  // Two lanes that reach 7FFF end at FFFF and fit; at 8000 the last byte would lie at 10001.
  if (first.back().end * count + count - 1 > TOP) {
    return FAILWITH("--join-lanes: " + laneText(0) + " reaches " + hex4(first.back().end) +
                    ", which interleaved lies past FFFF");
  }
  Image result;
  // The parts follow lane 0. The other lanes fill the same addresses but may be divided
  // differently, and that division is not kept.
  for (const AddressRange& part : withoutEmptyParts(lanes[0].parts))
    result.parts.push_back({part.start * count, part.end * count + count - 1});
  for (const AddressRange& range : first) {
    for (int32_t address = range.start; address <= range.end; ++address) {
      for (int32_t lane = 0; lane < count; ++lane) {
        // Address 0800 of lanes 0 and 1 goes to 1000 and 1001.
        result.bytes[static_cast<size_t>(address * count + lane)] =
            lanes[static_cast<size_t>(lane)].bytes[static_cast<size_t>(address)];
      }
    }
  }
  // `joined` is replaced at the very end, so a failure leaves it as it was.
  joined = std::move(result);
  return true;
}

std::string JOINLANESTEXT(size_t lanes) {
  return "Image interleaved from " + std::to_string(lanes) + " lanes";
}

// The checksums come last so that they sum the bytes as the other steps leave them, and in the
// order given, so a later one may cover an earlier one. A failure does not undo the steps before
// it, whose lines have already been passed to stepLine.
bool APPLYROMSTEPS(Image& image, const RomSteps& steps,
                   const std::function<void(const std::string&)>& stepLine) {
  if (steps.basicStub) {
    const int32_t entry = STUBENTRY(image, *steps.basicStub);
    const bool callsExec = STUBCALLSEXEC(image, *steps.basicStub);
    if (!BASICSTUBIMAGE(image, *steps.basicStub)) return false;
    stepLine(BASICSTUBTEXT(*steps.basicStub, entry, callsExec));
  }
  // Checked for all patches together, before the first of them is applied.
  if (!PATCHESAPART(steps.patches)) return false;
  for (const Patch& patch : steps.patches) {
    const std::string line = PATCHTEXT(image, patch);
    if (!PATCHIMAGE(image, patch)) return false;
    stepLine(line);
  }
  if (steps.unfill) {
    // The runs are kept for the report, as they can no longer be found once they are dropped.
    const std::vector<AddressRange> runs = UNFILLRUNS(image, *steps.unfill);
    if (!UNFILLIMAGE(image, *steps.unfill)) return false;
    stepLine(UNFILLTEXT(*steps.unfill, runs));
  }
  if (steps.swap > 0) {
    if (!SWAPIMAGE(image, steps.swap)) return false;
    stepLine(SWAPTEXT(steps.swap));
  }
  for (const Checksum& checksum : steps.checksums) {
    uint32_t value = 0;
    if (!CHECKSUMIMAGE(image, checksum, value)) return false;
    stepLine(CHECKSUMTEXT(checksum, value));
  }
  return true;
}

}  // namespace zanthery
