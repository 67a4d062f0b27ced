// What an image holds after a read: its parts with their checksums, the gaps between them, the
// parts that overlap, and how full each KiB of the 64 KiB space is.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace zanthery {

// The common CRC-32 (reflected, polynomial EDB88320): "123456789" gives CBF43926.
uint32_t CRC32(std::span<const uint8_t> bytes);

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

}  // namespace zanthery
