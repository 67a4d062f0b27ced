// Checksums and CRCs of bytes, as ROMs carry them and EPROM programmers show them, and the hashes
// that ROM sets list for each file. Each works on bytes alone; the checksum step of the image
// (romsteps.h) names the addresses.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace zanthery {

// The common CRC-32 (reflected, polynomial EDB88320): "123456789" gives CBF43926. `crc` carries
// on from the CRC of the bytes before.
uint32_t CRC32(std::span<const uint8_t> bytes, uint32_t crc = 0);
// A CRC-16 of polynomial 1021, neither input nor output reflected, no final XOR, from `crc`:
// CRC16(bytes, 0xFFFF) is CRC-16/CCITT-FALSE, CRC16(bytes, 0) XMODEM's.
uint16_t CRC16(std::span<const uint8_t> bytes, uint16_t crc);
// The sum of the bytes, as large as it comes.
uint64_t SUMOFBYTES(std::span<const uint8_t> bytes);
// The 16-bit sum an EPROM programmer shows beside the CRC-32.
inline uint16_t SUM16OF(std::span<const uint8_t> bytes) {
  return static_cast<uint16_t>(SUMOFBYTES(bytes));
}

// The checksums a ROM carries. The sums with carry are the Commodore ROMs' rules: each byte
// added with the carry out of the addition before it, the last carry added at the end
// (SUM8CARRY, the same as an end-around carry) or dropped (SUM8CARRYOLD).
enum class ChecksumKind {
  SUM8,
  SUM8NEG,  // the byte that makes the sum of the bytes and itself 00
  SUM8NOT,
  SUM16,
  XOR8,
  SUM8CARRY,
  SUM8CARRYOLD,
  CRC16CCITT,
  CRC16XMODEM,
  CRC32,
};

struct ChecksumKindRow {
  ChecksumKind kind;
  std::string_view name;  // as --checksum names it, "sum8-carry"
  int32_t width;          // bytes written
  bool solved;            // the byte written is found so that a sum comes out: it lies in its range
  bool takesTarget;       // "=HH" names the value the sum is to come out as
};

// Every kind, in the order the help lists them.
extern const std::span<const ChecksumKindRow> CHECKSUMKINDS;
const ChecksumKindRow& KINDROW(ChecksumKind kind);
// The kind of that name; null for none.
const ChecksumKindRow* FINDCHECKSUMKIND(std::string_view name);

// A checksum of `kind` summed piece by piece, the pieces in address order.
class ChecksumSum {
 public:
  explicit ChecksumSum(ChecksumKind kind)
      : kind_(kind), crc_(kind == ChecksumKind::CRC16CCITT ? 0xFFFF : 0) {}
  void add(std::span<const uint8_t> bytes);
  // The value over what was added; a solved kind gives the byte that solves it alone.
  uint32_t value() const;
  // The plain sum of what was added, for a kind that sums.
  uint64_t sum() const { return sum_; }

 private:
  ChecksumKind kind_;
  uint64_t sum_ = 0;
  uint32_t crc_;      // a CRC, or the XOR
  uint8_t last_ = 0;  // the last byte added, on which the dropped carry of the old rule turns
};

// The Commodore rules over bytes whose sum is `sum`, the last of them `last`.
uint8_t SUM8CARRYOF(uint64_t sum);
uint8_t SUM8CARRYOLDOF(uint64_t sum, uint8_t last);

// The byte that, put between bytes summed as `before` and bytes summed as `after`, makes `kind`
// over all of them `target`: the smaller of two that would do. Null where none does.
struct SolvePieces {
  uint64_t beforeSum = 0;
  uint64_t afterSum = 0;
  std::optional<uint8_t> afterLast;  // none where nothing follows the byte
};
std::optional<uint8_t> SOLVECHECKSUM(ChecksumKind kind, uint8_t target, const SolvePieces& pieces);

// The hashes of a file as ROM sets list them.
using Md5Digest = std::array<uint8_t, 16>;
using Sha1Digest = std::array<uint8_t, 20>;
Md5Digest MD5(std::span<const uint8_t> bytes);
Sha1Digest SHA1(std::span<const uint8_t> bytes);
// Lower-case hex digits, as md5sum and sha1sum print them.
std::string DIGESTTEXT(std::span<const uint8_t> digest);

struct FileHashes {
  int64_t size = 0;
  uint32_t crc32 = 0;
  Md5Digest md5{};
  Sha1Digest sha1{};
};
FileHashes HASHESOF(std::span<const uint8_t> bytes);
// "NAME size N crc 8-DIGITS md5 32-DIGITS sha1 40-DIGITS": the order and words of a ROM set's
// entries, lower-case hex as they give it.
std::string HASHESTEXT(std::string_view name, const FileHashes& hashes);

}  // namespace zanthery
