// The memory image: its description (the parts with their checksums, the gaps, the overlaps and
// how full each KiB is), the image as a value, and the steps that shape it between reading and
// writing: merge, offset, crop, exclude, join and fill. A step knows nothing of formats: it takes
// an image and leaves the shaped image, or fails with its text in EXITREASON and the image as it
// was. No step keeps an empty part: it holds no byte to move, keep or fill.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "checksums.h"
#include "formats.h"
#include "state.h"

namespace zanthery {

struct PartInfo {
  int32_t number;  // in the part table, from 1
  int32_t start;
  int32_t end;     // inclusive; one below start for an empty part
  int32_t length;  // end - start + 1
  uint32_t crc32;  // of the part's bytes as the image holds them
};

// An address range, ends included.
struct AddressRange {
  int32_t start;
  int32_t end;
  int32_t length() const { return end - start + 1; }
  bool operator==(const AddressRange&) const = default;
};

// Two parts that share addresses; the image holds the bytes read last there.
struct Overlap {
  int32_t first;  // part numbers, first < second
  int32_t second;
  AddressRange range;
};

inline constexpr int32_t MAPBLOCKS = 64;
inline constexpr int32_t MAPBLOCKSIZE = 1024;

enum class BlockFill { Empty, Partial, Full };

struct ImageInfo {
  std::vector<PartInfo> parts;     // in table order
  std::vector<AddressRange> gaps;  // addresses no part fills between the lowest and the highest
  std::vector<Overlap> overlaps;   // each pair of parts that share addresses, in table order
  int32_t total = 0;               // the parts' lengths added up, as the run's report counts
  int32_t filled = 0;              // the addresses that some part fills
  std::array<int32_t, MAPBLOCKS> blockFilled{};  // filled addresses in each KiB from 0000 on

  BlockFill fill(int32_t block) const;
};

// The image as BUFFER and the parts in use of BUFFERPARTS hold it, after a read or a run.
ImageInfo DESCRIBEIMAGE();

// The bytes, the parts in table order (an empty part ends one below its start) and the
// execution address, as the readers leave them in BUFFER, BUFFERPARTS and EXECADDRESS.
struct Image {
  std::array<uint8_t, 65536> bytes{};
  std::vector<AddressRange> parts;
  TEXECADDRESS exec;
};

// Reads LOADFILE, open at its first byte, as `format` into the shared image, placing an input
// that carries no addresses at `start`: the one way the run, the description, the tests, the
// benchmarks and the fuzz target read. True when it loaded; otherwise EXITREASON says why.
bool READIMAGE(const Format& format, int32_t start);
// Writes the shared image as `format` under the split output name and closes what the writer
// left open, which puts every file in place: the one way to run a writer. True when it saved;
// otherwise EXITREASON says why. An IoError discards the unfinished file and passes on.
bool WRITEIMAGE(const Format& format, const WriterArguments& arguments);

// The image the last read or step left in the shared state.
Image TAKEIMAGE();
// Puts `image` into the shared state, where the writers and the report take it.
void PUTIMAGE(const Image& image);

// A range as the options give it: START-END, both inclusive, or START+LEN, in hex with the
// rules of the start address ("$" and either case). Null where the text is not one, END lies
// below START or past FFFF.
std::optional<AddressRange> PARSERANGE(std::string_view text);
// A range as "E000-FFFF".
std::string RANGETEXT(const AddressRange& range);

// Where two inputs hold different bytes at one address.
enum class OverlapRule { Fail, First, Last };

// Moves every part by `amount`, or so that the lowest filled address becomes `to`.
struct Offset {
  enum class Kind { By, To } kind = Kind::By;
  int32_t amount = 0;  // By: added to every address; To: the new lowest filled address
};
// "+HEX", "-HEX" or "=HEX"; null for any other text or a value past FFFF.
std::optional<Offset> PARSEOFFSET(std::string_view text);

// The unfilled addresses of `range`, or of the image's own span where there is none, get `byte`.
struct Fill {
  uint8_t byte = 0xFF;
  std::optional<AddressRange> range;
};
// "BYTE" or "BYTE:RANGE"; null for any other text.
std::optional<Fill> PARSEFILL(std::string_view text);

// The steps after the merge, applied in this order whatever order they were asked in.
struct ImageSteps {
  std::optional<Offset> offset;
  std::vector<AddressRange> crop;     // keep only the bytes inside these
  std::vector<AddressRange> exclude;  // drop the bytes inside these
  bool join = false;
  std::optional<Fill> fill;

  bool empty() const { return !offset && crop.empty() && exclude.empty() && !join && !fill; }
};

// Adds `next`, the image read from `nextName`, to `into`, which holds what was read from the
// inputs before it. Bytes both hold must agree unless the rule says whose to keep; more than
// MAXBUF parts in all fail, naming `nextName`. `intoNames` names the earlier inputs, one per
// part of `into`, for the failure texts.
bool MERGEIMAGE(Image& into, std::vector<std::string>& intoNames, const Image& next,
                const std::string& nextName, OverlapRule rule);
bool OFFSETIMAGE(Image& image, const Offset& offset);
bool CROPIMAGE(Image& image, const std::vector<AddressRange>& ranges);
bool EXCLUDEIMAGE(Image& image, const std::vector<AddressRange>& ranges);
void JOINIMAGE(Image& image);
// The fill becomes one part, taking in whole every part that shares an address with it. False,
// with EXITREASON set and the image as it was, where that would make more than MAXBUF parts.
bool FILLIMAGE(Image& image, const Fill& fill);

// Every step asked for, in the fixed order; `stepLine` gets one line for each step applied.
// False, with EXITREASON set, where one fails; the image is then what the steps before it left.
template <class StepLine>
bool APPLYIMAGESTEPS(Image& image, const ImageSteps& steps, StepLine&& stepLine);

// The lines the steps say, as the run's status lines and the description show them.
std::string MERGETEXT(size_t files);
std::string OFFSETTEXT(const Offset& offset, int32_t moved);
std::string CROPTEXT(const std::vector<AddressRange>& ranges);
std::string EXCLUDETEXT(const std::vector<AddressRange>& ranges);
std::string JOINTEXT(size_t before, size_t after);
std::string FILLTEXT(const Fill& fill, const AddressRange& range);

// Chips the image is written as: each aligned window of `size` bytes that holds a byte becomes
// a file of its own, from 0000, repeated to `mirror` bytes where that is more.
struct Chips {
  int32_t size = 0;  // none where 0
  int32_t mirror = 0;
};

// The size of a chip: a name of one, 2708 (1 KiB), 2716, 2732, 2764, 27128, 27256 or 27512
// (64 KiB), or a power of two from 0100 to 10000 in hex. Null for any other text.
std::optional<int32_t> PARSECHIPSIZE(std::string_view text);
// The windows of `size` bytes, aligned to their size, in which the image fills an address.
std::vector<AddressRange> CHIPWINDOWS(const Image& image, int32_t size);
// Puts the chip of `window` into the shared state as the writers take it: one part from 0000
// holding the window's bytes, `fill` where the image holds none, repeated up to `mirror` bytes
// where that is more than the window. No execution address goes with it.
void PUTCHIP(const Image& image, const AddressRange& window, uint8_t fill, int32_t mirror);
// The files the chips of `windows` go to, by the per-part rule after each window's start.
std::vector<std::string> CHIPFILENAMES(const std::vector<AddressRange>& windows);
// The line that says how the image was cut.
std::string CHIPSTEXT(const Chips& chips, uint8_t fill, const std::vector<AddressRange>& windows);
// Writes each chip of `windows` as `format`, as WRITEIMAGE writes an image: every file goes in
// once the last is complete, or none does. The shared image is `image` again afterwards.
bool WRITECHIPS(const Format& format, const WriterArguments& arguments, const Image& image,
                const std::vector<AddressRange>& windows, uint8_t fill, int32_t mirror);

// Where two images hold bytes that differ: a range both fill, how many of its addresses differ
// and the first of them with both bytes.
struct ByteDifference {
  AddressRange range;
  int32_t count = 0;
  int32_t first = 0;
  uint8_t a = 0;
  uint8_t b = 0;
};

// How image B differs from image A, each range in address order.
struct ImageDifference {
  std::vector<AddressRange> onlyA;  // filled in A alone
  std::vector<AddressRange> onlyB;
  std::vector<ByteDifference> bytes;
  bool execDiffers = false;  // both name an execution address, and not the same
  bool same() const { return onlyA.empty() && onlyB.empty() && bytes.empty() && !execDiffers; }
};
ImageDifference DIFFIMAGES(const Image& a, const Image& b);

// The addresses `image` fills, in address order, touching and overlapping parts joined.
std::vector<AddressRange> FILLEDRANGES(const Image& image);
// The amount OFFSETIMAGE moves `image` by for `offset`.
int32_t OFFSETAMOUNT(const Image& image, const Offset& offset);
// The range FILLIMAGE fills for `fill`; null where the image has no byte and no range is given.
std::optional<AddressRange> FILLRANGE(const Image& image, const Fill& fill);

template <class StepLine>
bool APPLYIMAGESTEPS(Image& image, const ImageSteps& steps, StepLine&& stepLine) {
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
  if (steps.fill) {
    const std::optional<AddressRange> range = FILLRANGE(image, *steps.fill);
    if (!FILLIMAGE(image, *steps.fill)) return false;
    if (range) stepLine(FILLTEXT(*steps.fill, *range));
  }
  return true;
}

}  // namespace zanthery
