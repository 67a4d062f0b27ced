// The memory image: the image as a value, its description (the parts with their checksums, the
// gaps, the overlaps and how full each KiB is), how two images differ, and the steps that shape it
// between reading and writing: merge, offset, crop, exclude, join and fill. A step knows nothing of
// formats: it takes an image and leaves the shaped image, or fails with its text in EXITREASON and
// the image as it was. No step keeps an empty part: it holds no byte to move, keep or fill.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "checksums.h"
#include "imagesteps.h"
#include "state.h"

namespace zanthery {

struct PartInfo {
  int32_t number;  // in the part table, from 1
  int32_t start;
  int32_t end;     // inclusive; one below start for an empty part
  int32_t length;  // end - start + 1
  uint32_t crc32;  // of the part's bytes as the image holds them
  uint16_t sum16;  // the sum of those bytes, as EPROM programmers show it beside the CRC-32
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

// The bytes, the parts in table order (an empty part ends one below its start) and the
// execution address, as the readers leave them in BUFFER, BUFFERPARTS and EXECADDRESS.
struct Image {
  std::array<uint8_t, 65536> bytes{};
  std::vector<AddressRange> parts;
  TEXECADDRESS exec;
};

// The image as BUFFER and the parts in use of BUFFERPARTS hold it, after a read or a run.
ImageInfo DESCRIBEIMAGE();
// The same of `image`.
ImageInfo DESCRIBEIMAGE(const Image& image);
// As much of it as the part table tells, without reading a byte: each part's number and range,
// the total and the overlaps; no checksums (0), gaps or map. What a warning of an input's own
// overlaps needs.
ImageInfo DESCRIBEPARTS(const Image& image);
// The part whose bytes the image holds all over `range`, the one read last there; 0 where
// different parts' bytes lie in it.
int32_t HOLDEROF(const ImageInfo& image, const AddressRange& range);
// "Parts 1 and 3 overlap at 07F0-07FF: the image holds part 3's bytes there"
std::string OVERLAPTEXT(const ImageInfo& image, const Overlap& overlap);

// The image the last read or step left in the shared state.
Image TAKEIMAGE();
// The same into `into`, which a run keeps off the stack: 64 KiB a copy.
void TAKEIMAGE(Image& into);
// Puts `image` into the shared state, where the writers and the report take it.
void PUTIMAGE(const Image& image);
// The same, shown there rather than copied: `image` is kept as it is, and a change to the
// shared state's bytes changes a copy.
void PUTIMAGE(const std::shared_ptr<const Image>& image);
// Has the readers put their bytes into `image` itself, not yet shared with anyone, until the
// shared state is given other bytes; TAKEIMAGE() of it then adds the parts alone.
void READINTO(const std::shared_ptr<Image>& image);

// Adds `next`, the image read from `nextName`, to `into`, which holds what was read from the
// inputs before it. Bytes both hold must agree unless the rule says whose to keep; a part of
// `next` that shares addresses with earlier parts becomes one part with them, so that a writer
// writes each address once. More than MAXBUF parts in all fail, naming `nextName`. `intoNames`
// names the earlier inputs, one per part of `into`, for the failure texts.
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
bool APPLYIMAGESTEPS(Image& image, const ImageSteps& steps,
                     const std::function<void(const std::string&)>& stepLine);

// The windows of `size` bytes, aligned to their size, in which the image fills an address.
std::vector<AddressRange> CHIPWINDOWS(const Image& image, int32_t size);
// A run of addresses side by side whose bytes differ, with the first pair of bytes.
struct DifferingRun {
  AddressRange range;
  uint8_t a = 0;
  uint8_t b = 0;
  bool operator==(const DifferingRun&) const = default;
};

// Where two images hold bytes that differ: a range both fill, how many of its addresses differ
// and the first of them with both bytes.
struct ByteDifference {
  AddressRange range;
  int32_t count = 0;
  int32_t first = 0;
  uint8_t a = 0;
  uint8_t b = 0;
  std::vector<DifferingRun> runs;  // every run, in address order, as srec_cmp -v lists them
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

}  // namespace zanthery
