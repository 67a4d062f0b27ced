// What the record formats share: how a reader forms parts from records that do or do not
// continue one another, and how a writer cuts a part into records.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "hextext.h"
#include "mainconvert.h"

namespace zanthery {

// The part bookkeeping of a reader whose records carry their own addresses.
class RecordParts {
 public:
  // The record readers start with part 1 open at 0000, so that an input without data records
  // still gives one empty part; the Apple 1 reader starts with none.
  RecordParts(const char* tooManyPartsText, const char* pastEndText, bool startWithEmptyPart);

  // A record or line at `address` continues the current part when it begins where the last one
  // ended, and otherwise closes it and opens the next. False, with EXITREASON set, where that
  // would open a 65th part.
  bool begin(int32_t address);
  // Stores the next byte of the record; false, with EXITREASON set, past address FFFF.
  bool store(uint8_t byte) {
    if (next_ > 0xFFFF) return FAILWITH(pastEndText_);
    BUFFER[static_cast<size_t>(next_)] = byte;
    ++next_;
    return true;
  }
  // The bytes of a whole record at once; false, with nothing stored, where they would run past
  // FFFF: storing them one by one then fails where they do.
  bool storeAll(const uint8_t* bytes, int32_t count) {
    if (next_ + count > 0x10000) return false;
    std::memcpy(BUFFER.data() + next_, bytes, static_cast<size_t>(count));
    next_ += count;
    return true;
  }
  // A record of `count` bytes at `address` would be begun and stored whole.
  bool accepts(int32_t address, int32_t count) const {
    const bool continues = begun_ && address == next_;
    if (begun_ && !continues && BUFFERS_INUSE == MAXBUF) return false;
    return address + count <= 0x10000;
  }
  // Ends the current part one below the next address to fill.
  void finish();

 private:
  const char* tooManyPartsText_;
  const char* pastEndText_;
  bool begun_ = false;
  int32_t next_ = 0;
};

// The sum of a 16-bit value's two bytes, as the record checksums count an address or a count.
inline int32_t WORDBYTESUM(int32_t word) {
  return ((word >> 8) & 255) + (word & 255);
}

// The sum of the bytes, as the checksums count a record's or a tape's data; sixteen at a time
// where the processor has vectors.
inline int32_t BYTESUM(const uint8_t* bytes, size_t count) {
  int32_t sum = 0;
  size_t i = 0;
#ifdef __SSE2__
  for (; i + 16 <= count; i += 16) {
    const __m128i sums = _mm_sad_epu8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i)),
                                      _mm_setzero_si128());
    sum += _mm_cvtsi128_si32(sums) + _mm_extract_epi16(sums, 4);
  }
#endif
  for (; i < count; ++i)
    sum += bytes[i];
  return sum;
}

// Two digits into `byte`, added to the record's 8-bit sum; false with `text` where they cannot
// be read.
inline bool GETSUMMEDBYTE(uint8_t& sum, uint8_t& byte, const char* text) {
  if (!GETHEXBYTENUMBER(byte)) return FAILWITH(text);
  sum += byte;
  return true;
}

// Four digits into `word`, its two bytes added to the record's 8-bit sum.
inline bool GETSUMMEDWORD(uint8_t& sum, int32_t& word, const char* text) {
  if (!GETHEXWORD(word)) return FAILWITH(text);
  sum += static_cast<uint8_t>(WORDBYTESUM(word));
  return true;
}

// Reads the `count` data bytes of a record into the current part, adding each to `sum`. False,
// with EXITREASON set, where one can't be read or would lie past FFFF.
template <class Sum>
bool READRECORDDATA(RecordParts& parts, int32_t count, Sum& sum) {
  const int32_t taken = GETHEXBYTENUMBERS(count, [&parts, &sum](uint8_t byte) {
    sum += byte;
    return parts.store(byte);
  });
  if (taken == count) return true;
  if (taken >= 0) EXITREASON = "Error in reading databytes";
  return false;
}

// After the end record `after`: notes in UNREADAFTEREND where text begins that the reader leaves
// unread, if any does. Two files put one after the other are read as the first alone.
void NOTEUNREAD(const char* after);

// Calls record(address, count) for each record of at most `perRecord` bytes that part `part`
// is cut into, in address order; an empty part gives none.
template <class Record>
void CUTRECORDS(int32_t part, int32_t perRecord, Record&& record) {
  int32_t address = BUFFERPARTS[part].BUFFERSTART;
  int32_t left = BUFFERPARTS[part].BUFFEREND - address + 1;
  while (left > 0) {
    const int32_t count = std::min(left, perRecord);
    record(address, count);
    address += count;
    left -= count;
  }
}

}  // namespace zanthery
