// Random images shaped by random steps, both spelt by the fuzzer's bytes. Whatever the steps,
// the image stays inside 0000-FFFF and the part table, joined parts lie sorted and apart, a fill
// sets only what nothing filled, and no steps change nothing.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "image.h"
#include "state.h"

namespace {

using namespace zanthery;

void require(bool holds) {
  if (!holds) std::abort();
}

// The fuzzer's bytes, taken from the front; zeros once they run out.
class Taker {
 public:
  Taker(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  uint32_t take(int bytes) {
    uint32_t value = 0;
    for (int i = 0; i < bytes; ++i) {
      value = value << 8 | (at_ < size_ ? data_[at_] : 0);
      ++at_;
    }
    return value;
  }
  AddressRange range() {
    const auto start = static_cast<int32_t>(take(2));
    const auto length = static_cast<int32_t>(take(2) % static_cast<uint32_t>(0x10000 - start));
    return {start, start + length};
  }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t at_ = 0;
};

ImageSteps stepsFrom(Taker& taker) {
  ImageSteps steps;
  const uint32_t asked = taker.take(1);
  if (asked & 1) {
    const int32_t amount = static_cast<int32_t>(taker.take(2));
    steps.offset = asked & 2 ? Offset{Offset::Kind::To, amount}
                             : Offset{Offset::Kind::By, asked & 4 ? -amount : amount};
  }
  for (uint32_t n = (asked >> 3) & 3; n > 0; --n)
    steps.crop.push_back(taker.range());
  for (uint32_t n = (asked >> 5) & 3; n > 0; --n)
    steps.exclude.push_back(taker.range());
  steps.join = (asked & 0x80) != 0;
  return steps;
}

bool sortedAndApart(const std::vector<AddressRange>& parts) {
  for (size_t i = 1; i < parts.size(); ++i) {
    if (parts[i].start <= parts[i - 1].end) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Taker taker(data, size);
  static Image image;
  image = Image{};
  for (size_t i = 0; i < image.bytes.size(); ++i)
    image.bytes[i] = static_cast<uint8_t>(i * 7 + 3);
  for (uint32_t n = taker.take(1) % (MAXBUF + 1); n > 0; --n) {
    const AddressRange part = taker.range();
    image.parts.push_back(taker.take(1) % 16 == 0 ? AddressRange{part.start, part.start - 1}
                                                  : part);
  }
  const ImageSteps steps = stepsFrom(taker);
  std::optional<Fill> fill;
  if (taker.take(1) & 1) {
    fill = Fill{static_cast<uint8_t>(taker.take(1)), std::nullopt};
    if (taker.take(1) & 1) fill->range = taker.range();
  }
  static Image before;
  before = image;
  if (!APPLYIMAGESTEPS(image, steps, [](const std::string&) {})) return 0;
  if (steps.empty()) {
    require(image.bytes == before.bytes && image.parts.size() == before.parts.size());
  }
  static Image unfilled;
  unfilled = image;
  // A fill refused for one part too many leaves the image as it was.
  if (fill && !FILLIMAGE(image, *fill)) {
    require(image.parts.size() == unfilled.parts.size() && image.bytes == unfilled.bytes);
    return 0;
  }
  require(image.parts.size() <= static_cast<size_t>(MAXBUF));
  // Only an image left as read may hold an empty part.
  const bool shaped = !steps.empty() || fill;
  for (const AddressRange& part : image.parts) {
    require(part.start >= 0 && part.end <= 0xFFFF);
    require(part.start <= part.end || (!shaped && part.end == part.start - 1));
  }
  if (steps.join) require(sortedAndApart(image.parts));
  for (const AddressRange& part : FILLEDRANGES(unfilled)) {
    require(std::memcmp(image.bytes.data() + part.start, unfilled.bytes.data() + part.start,
                        static_cast<size_t>(part.end - part.start + 1)) == 0);
  }
  return 0;
}
