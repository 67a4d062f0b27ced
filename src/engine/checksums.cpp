#include "checksums.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "records.h"

namespace zanthery {

namespace {

// Eight tables, so that eight bytes go through at once: table k holds what a byte does to the
// CRC with k bytes behind it. A byte at a time, the CRCs ran at half a gigabyte a second, held
// up by each look-up waiting on the one before.
constexpr auto CRC32TABLES = [] {
  std::array<std::array<uint32_t, 256>, 8> tables{};
  for (uint32_t byte = 0; byte < 256; ++byte) {
    uint32_t crc = byte;
    for (int bit = 0; bit < 8; ++bit)
      crc = crc & 1 ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
    tables[0][byte] = crc;
  }
  for (size_t k = 1; k < 8; ++k) {
    for (size_t byte = 0; byte < 256; ++byte) {
      const uint32_t before = tables[k - 1][byte];
      tables[k][byte] = (before >> 8) ^ tables[0][before & 0xFF];
    }
  }
  return tables;
}();

constexpr auto CRC16TABLES = [] {
  std::array<std::array<uint16_t, 256>, 8> tables{};
  for (uint32_t byte = 0; byte < 256; ++byte) {
    uint32_t crc = byte << 8;
    for (int bit = 0; bit < 8; ++bit)
      crc = crc & 0x8000 ? (crc << 1) ^ 0x1021 : crc << 1;
    tables[0][byte] = static_cast<uint16_t>(crc);
  }
  for (size_t k = 1; k < 8; ++k) {
    for (size_t byte = 0; byte < 256; ++byte) {
      const uint16_t before = tables[k - 1][byte];
      tables[k][byte] = static_cast<uint16_t>((before << 8) ^ tables[0][before >> 8]);
    }
  }
  return tables;
}();

uint32_t load32(const uint8_t* at) {
  uint32_t word = 0;
  std::memcpy(&word, at, 4);
  return word;
}

constexpr ChecksumKindRow KINDS[] = {
    {ChecksumKind::SUM8, "sum8", 1, false, false},
    {ChecksumKind::SUM8NEG, "sum8-neg", 1, true, false},
    {ChecksumKind::SUM8NOT, "sum8-not", 1, false, false},
    {ChecksumKind::SUM16, "sum16", 2, false, false},
    {ChecksumKind::XOR8, "xor8", 1, false, false},
    {ChecksumKind::SUM8CARRY, "sum8-carry", 1, false, true},
    {ChecksumKind::SUM8CARRYOLD, "sum8-carry-old", 1, false, true},
    {ChecksumKind::CRC16CCITT, "crc16-ccitt", 2, false, false},
    {ChecksumKind::CRC16XMODEM, "crc16-xmodem", 2, false, false},
    {ChecksumKind::CRC32, "crc32", 4, false, false},
};

// What the Commodore rule's running value, the sum plus the carry, is after bytes that sum to
// `sum`: each carry out of 256 comes back as 1, so the value keeps to the sum modulo 255 within
// 1..255, and is 0 only while every byte has been 0.
uint8_t CARRIEDVALUE(uint64_t sum) {
  return sum == 0 ? 0 : static_cast<uint8_t>((sum - 1) % 255 + 1);
}

}  // namespace

uint32_t CRC32(std::span<const uint8_t> bytes, uint32_t crc) {
  crc = ~crc;
  const uint8_t* at = bytes.data();
  size_t left = bytes.size();
  const auto& t = CRC32TABLES;
  for (; left >= 8; left -= 8, at += 8) {
    // The tables are built for the bytes as they lie in memory, low byte first.
    if constexpr (std::endian::native != std::endian::little) break;
    const uint32_t low = load32(at) ^ crc;
    const uint32_t high = load32(at + 4);
    crc = t[7][low & 0xFF] ^ t[6][(low >> 8) & 0xFF] ^ t[5][(low >> 16) & 0xFF] ^ t[4][low >> 24] ^
          t[3][high & 0xFF] ^ t[2][(high >> 8) & 0xFF] ^ t[1][(high >> 16) & 0xFF] ^
          t[0][high >> 24];
  }
  for (; left > 0; --left, ++at)
    crc = t[0][(crc ^ *at) & 0xFF] ^ (crc >> 8);
  return ~crc;
}

uint16_t CRC16(std::span<const uint8_t> bytes, uint16_t crc) {
  const uint8_t* at = bytes.data();
  size_t left = bytes.size();
  const auto& t = CRC16TABLES;
  for (; left >= 8; left -= 8, at += 8) {
    crc =
        static_cast<uint16_t>(t[7][at[0] ^ (crc >> 8)] ^ t[6][at[1] ^ (crc & 0xFF)] ^ t[5][at[2]] ^
                              t[4][at[3]] ^ t[3][at[4]] ^ t[2][at[5]] ^ t[1][at[6]] ^ t[0][at[7]]);
  }
  for (; left > 0; --left, ++at)
    crc = static_cast<uint16_t>((crc << 8) ^ t[0][(crc >> 8) ^ *at]);
  return crc;
}

uint64_t SUMOFBYTES(std::span<const uint8_t> bytes) {
  // BYTESUM counts in 32 bits: a piece at a time it cannot overflow.
  uint64_t sum = 0;
  for (size_t at = 0; at < bytes.size(); at += 65536) {
    sum += static_cast<uint64_t>(
        BYTESUM(bytes.data() + at, std::min<size_t>(65536, bytes.size() - at)));
  }
  return sum;
}

const std::span<const ChecksumKindRow> CHECKSUMKINDS(KINDS);

const ChecksumKindRow& KINDROW(ChecksumKind kind) {
  return KINDS[static_cast<size_t>(kind)];
}

const ChecksumKindRow* FINDCHECKSUMKIND(std::string_view name) {
  for (const ChecksumKindRow& row : KINDS) {
    if (row.name == name) return &row;
  }
  return nullptr;
}

uint8_t SUM8CARRYOF(uint64_t sum) {
  return CARRIEDVALUE(sum);
}

uint8_t SUM8CARRYOLDOF(uint64_t sum, uint8_t last) {
  // The last addition's own low byte, its carry dropped.
  return static_cast<uint8_t>(CARRIEDVALUE(sum - last) + last);
}

void ChecksumSum::add(std::span<const uint8_t> bytes) {
  if (bytes.empty()) return;
  last_ = bytes.back();
  switch (kind_) {
    case ChecksumKind::XOR8: {
      uint8_t x = crc_;
      for (const uint8_t byte : bytes)
        x ^= byte;
      crc_ = x;
      return;
    }
    case ChecksumKind::CRC16CCITT:
    case ChecksumKind::CRC16XMODEM:
      crc_ = CRC16(bytes, static_cast<uint16_t>(crc_));
      return;
    case ChecksumKind::CRC32:
      crc_ = CRC32(bytes, crc_);
      return;
    default:
      sum_ += SUMOFBYTES(bytes);
  }
}

uint32_t ChecksumSum::value() const {
  switch (kind_) {
    case ChecksumKind::SUM8:
      return sum_ & 0xFF;
    case ChecksumKind::SUM8NEG:
      return -sum_ & 0xFF;
    case ChecksumKind::SUM8NOT:
      return ~sum_ & 0xFF;
    case ChecksumKind::SUM16:
      return sum_ & 0xFFFF;
    case ChecksumKind::SUM8CARRY:
      return SUM8CARRYOF(sum_);
    case ChecksumKind::SUM8CARRYOLD:
      return SUM8CARRYOLDOF(sum_, last_);
    default:
      return crc_;
  }
}

std::optional<uint8_t> SOLVECHECKSUM(ChecksumKind kind, uint8_t target, const SolvePieces& pieces) {
  for (uint32_t candidate = 0; candidate < 256; ++candidate) {
    const auto byte = static_cast<uint8_t>(candidate);
    const uint64_t sum = pieces.beforeSum + byte + pieces.afterSum;
    uint8_t value = static_cast<uint8_t>(sum);
    if (kind == ChecksumKind::SUM8CARRY) value = SUM8CARRYOF(sum);
    if (kind == ChecksumKind::SUM8CARRYOLD)
      value = SUM8CARRYOLDOF(sum, pieces.afterLast.value_or(byte));
    if (value == target) return byte;
  }
  return std::nullopt;
}

}  // namespace zanthery
