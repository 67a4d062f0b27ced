// What a run is asked to do to the image between reading and writing, as values: the steps in
// their fixed order and the chips it is cut into. image.h does them; steptext.h reads them from
// option text and says them.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "checksums.h"

namespace zanthery {

// An address range, ends included.
struct AddressRange {
  int32_t start;
  int32_t end;
  int32_t length() const { return end - start + 1; }
  bool operator==(const AddressRange&) const = default;
};

// Where two inputs hold different bytes at one address.
enum class OverlapRule { Fail, First, Last };

// Moves every part by `amount`, or so that the lowest filled address becomes `to`.
struct Offset {
  enum class Kind { By, To } kind = Kind::By;
  int32_t amount = 0;  // By: added to every address; To: the new lowest filled address
};
// The unfilled addresses of `range`, or of the image's own span where there is none, get `byte`.
struct Fill {
  uint8_t byte = 0xFF;
  std::optional<AddressRange> range;
};
// A one-line BASIC program, 10 SYS and the code's address in decimal, at the BASIC start of a
// Commodore machine (or the Commander X16), ahead of the code.
struct BasicMachine {
  std::string_view name;  // as --basic-stub names it, "vic20+3k"
  int32_t start;          // where its BASIC program begins
};
struct BasicStub {
  const BasicMachine* machine = nullptr;
  std::optional<int32_t> entry;  // SYS's address; the lowest filled address where none
  bool entryKept = false;        // where no entry: the image's execution address, if it has one
};

// Bytes written into the image from `address` on.
struct Patch {
  int32_t address = 0;
  std::vector<uint8_t> bytes;
  AddressRange range() const { return {address, address + static_cast<int32_t>(bytes.size()) - 1}; }
};
// Every run of at least `minimum` addresses that hold `byte` becomes unfilled: what --fill
// filled comes out again.
struct Unfill {
  uint8_t byte = 0xFF;
  int32_t minimum = 16;
};
// A checksum computed over the image as it is at its turn and written into it.
struct Checksum {
  ChecksumKind kind = ChecksumKind::SUM8;
  std::optional<uint8_t> target;      // "=HH": the byte written makes the sum come out as HH
  std::optional<AddressRange> range;  // none: every filled address but those written
  int32_t address = 0;
  bool bigEndian = false;  // high byte first
  // The byte written is found so that the sum over the range, that byte included, comes out.
  bool solved() const { return KINDROW(kind).solved || target.has_value(); }
  AddressRange written() const { return {address, address + KINDROW(kind).width - 1}; }
};
// What a ROM builder asks for after the fill, applied in this order: the BASIC stub, the
// patches, the unfill, the swap and the checksums, these in the order given.
struct RomSteps {
  std::optional<BasicStub> basicStub;
  std::vector<Patch> patches;
  std::optional<Unfill> unfill;
  int32_t swap = 0;  // the bytes of each group of 2 or 4 reversed; none where 0
  std::vector<Checksum> checksums;

  bool empty() const {
    return !basicStub && patches.empty() && !unfill && swap == 0 && checksums.empty();
  }
};

// The steps after the merge, applied in this order whatever order they were asked in.
struct ImageSteps {
  std::optional<Offset> offset;
  std::vector<AddressRange> crop;     // keep only the bytes inside these
  std::vector<AddressRange> exclude;  // drop the bytes inside these
  bool join = false;
  std::vector<Fill> fill;  // each in the order given
  RomSteps rom;

  bool empty() const {
    return !offset && crop.empty() && exclude.empty() && !join && fill.empty() && rom.empty();
  }
};

// Chips the image is written as: each aligned window of `size` bytes that holds a byte becomes
// a file of its own, from 0000, repeated to `mirror` bytes where that is more.
struct Chips {
  int32_t size = 0;  // none where 0
  int32_t mirror = 0;
};

}  // namespace zanthery
