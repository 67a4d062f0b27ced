// What a run is asked to do to the image between reading and writing, as values: the steps in
// their fixed order and the chips it is cut into. image.h does them; steptext.h reads them from
// option text and says them.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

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
// The steps after the merge, applied in this order whatever order they were asked in.
struct ImageSteps {
  std::optional<Offset> offset;
  std::vector<AddressRange> crop;     // keep only the bytes inside these
  std::vector<AddressRange> exclude;  // drop the bytes inside these
  bool join = false;
  std::optional<Fill> fill;

  bool empty() const { return !offset && crop.empty() && exclude.empty() && !join && !fill; }
};

// Chips the image is written as: each aligned window of `size` bytes that holds a byte becomes
// a file of its own, from 0000, repeated to `mirror` bytes where that is more.
struct Chips {
  int32_t size = 0;  // none where 0
  int32_t mirror = 0;
};

}  // namespace zanthery
