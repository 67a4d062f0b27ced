// What the formats of bytes behind a header share: the bytes a header gives read at its address
// and held against the file, and the parts a header's length can give.
#pragma once

#include <algorithm>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "numbertext.h"
#include "records.h"
#include "state.h"

namespace zanthery {

// The text of a header, such as "The DOS 3.3 header", whose length the file does not hold.
inline std::string LENGTHNOTHELD(std::string_view header, int32_t length, std::string_view follow) {
  return std::string(header) + " gives a length of " + COUNTTEXT(length, "byte", "bytes") +
         ", and " + std::string(follow) + " it";
}

// Reads the `length` bytes that `header` gives into the part `parts` begins at `address`; false,
// with EXITREASON set, where one cannot be stored or the file ends before them.
inline bool READHEADERBYTES(RecordParts& parts, std::string_view header, int32_t address,
                            int32_t length) {
  if (!parts.begin(address)) return false;
  const int32_t read = parts.readData(length);
  if (read < 0) return false;
  return read == length ||
         FAILWITH(LENGTHNOTHELD(header, length, std::to_string(read) + " follow"));
}

// Every part in use fits a header's 16-bit length; false, with EXITREASON naming the first that
// does not, as "A DOS 3.3 file holds at most 65535 bytes: part 1 holds 65536".
inline bool PARTSFITLENGTH(std::string_view file) {
  for (int32_t part = 1; part <= BUFFERS_INUSE; ++part) {
    const int32_t length = BUFFERPARTS[part].BUFFEREND - BUFFERPARTS[part].BUFFERSTART + 1;
    if (length > 0xFFFF) {
      return FAILWITH(std::string(file) + " holds at most 65535 bytes: part " +
                      std::to_string(part) + " holds " + std::to_string(length));
    }
  }
  return true;
}

// The bytes of part `part`, none for an empty one.
inline std::span<const uint8_t> PARTBYTES(int32_t part) {
  const TBUFFERPARTS& range = BUFFERPARTS[part];
  return {BUFFER.data() + range.BUFFERSTART,
          static_cast<size_t>(std::max(range.BUFFEREND - range.BUFFERSTART + 1, 0))};
}

}  // namespace zanthery
