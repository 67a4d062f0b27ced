// What the record formats share: how a reader forms parts from records that do or do not
// continue one another, how a writer cuts the parts into records, and how each format lays a
// record out, which the writer, the reader and the detector of the format all follow.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>
#include <type_traits>

#include "detectlines.h"
#include "hextext.h"
#include "readnotes.h"
#include "state.h"

namespace zanthery {

// A reader's failure at a bound of the image that a window of the steps would have dropped.
inline bool FAILATBOUND(TREADBOUND bound, std::string_view text) {
  READBOUND = bound;
  return FAILWITH(text);
}

// The bytes of a record copied: up to 32 of them, as a writer's records hold, in two copies of a
// fixed length that overlap as the count has them, as vector moves; more in one copy. A copy of
// the length as it came, or a loop of fixed ones, was made a string move, which takes as long to
// start as a record's bytes take to move.
inline void COPYRECORD(uint8_t* __restrict into, const uint8_t* __restrict bytes, int32_t count) {
  const auto copy = [into, bytes]<size_t SIZE>(std::integral_constant<size_t, SIZE>, int32_t at) {
    std::memcpy(into + at, bytes + at, SIZE);
  };
  if (count >= 16 && count <= 32) {
    copy(std::integral_constant<size_t, 16>{}, 0);
    copy(std::integral_constant<size_t, 16>{}, count - 16);
  } else if (count >= 8 && count < 16) {
    copy(std::integral_constant<size_t, 8>{}, 0);
    copy(std::integral_constant<size_t, 8>{}, count - 8);
  } else if (count >= 4 && count < 8) {
    copy(std::integral_constant<size_t, 4>{}, 0);
    copy(std::integral_constant<size_t, 4>{}, count - 4);
  } else if (count > 32) {
    std::memcpy(into, bytes, static_cast<size_t>(count));
  } else {
    for (int32_t i = 0; i < count; ++i)
      into[i] = bytes[i];
  }
}

// The part bookkeeping of a reader whose records carry their own addresses. Where READWINDOW is
// active, the bytes outside it are counted and dropped here, before they reach the parts.
class RecordParts {
 public:
  // The record readers start with part 1 open at 0000, so that an input without data records
  // still gives one empty part; the Apple 1 reader starts with none.
  RecordParts(const char* tooManyPartsText, const char* pastEndText, bool startWithEmptyPart);

  // A record or line at `address` continues the current part when it begins where the last one
  // ended, and otherwise closes it and opens the next. False, with EXITREASON set, where that
  // would open a 65th part. Where the window does not keep `address`, the first byte of the
  // record that it keeps opens its part.
  bool begin(int64_t address) {
    if (!READWINDOW.active) return open(address);
    incoming_ = address;
    return !READWINDOW.keeps(address) || open(address);
  }
  // Stores the next byte of the record; false, with EXITREASON set, past address FFFF.
  bool store(uint8_t byte) {
    if (READWINDOW.active) return storeInWindow(byte);
    if (next_ > 0xFFFF) return FAILATBOUND(TREADBOUND::PASTFFFF, pastEndText_);
    BUFFER.writable()[next_] = byte;
    ++next_;
    return true;
  }
  // The bytes of a whole record at once; false, with nothing stored, where they would run past
  // FFFF or a window is to be looked at: storing them one by one then does what is right.
  bool storeAll(const uint8_t* bytes, int32_t count) {
    if (READWINDOW.active || next_ + count > 0x10000) return false;
    COPYRECORD(BUFFER.writable() + next_, bytes, count);
    next_ += count;
    return true;
  }
  // The next `count` bytes of the input, a binary record's data, read into the part: straight
  // into the image where they fit it and no window is to be looked at, else stored one by one.
  // Returns how many the input held, or -1, with EXITREASON set, where one cannot be stored.
  int32_t readData(int32_t count);
  // A record of `count` bytes at `address` would be begun and stored whole.
  bool accepts(int64_t address, int32_t count) const {
    if (READWINDOW.active) return false;
    const bool continues = begun_ && address == next_;
    if (begun_ && !continues && BUFFERS_INUSE == MAXBUF) return false;
    return address + count <= 0x10000;
  }
  // Ends the current part one below the next address to fill.
  void finish();

 private:
  bool open(int64_t address);
  bool storeInWindow(uint8_t byte);

  const char* tooManyPartsText_;
  const char* pastEndText_;
  bool begun_ = false;
  int64_t next_ = 0;      // the address after the last byte stored
  int64_t incoming_ = 0;  // in a window, the address of the record's next byte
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

// The sum of the values of the two hex digits of each byte, as the Tektronix formats sum the
// digits of a record; sixteen at a time where the processor has vectors.
inline int32_t NIBBLESUM(const uint8_t* bytes, size_t count) {
  int32_t sum = 0;
  size_t i = 0;
#ifdef __SSE2__
  const __m128i low = _mm_set1_epi8(15);
  for (; i + 16 <= count; i += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i));
    const __m128i nibbles =
        _mm_add_epi8(_mm_and_si128(v, low), _mm_and_si128(_mm_srli_epi16(v, 4), low));
    const __m128i sums = _mm_sad_epu8(nibbles, _mm_setzero_si128());
    sum += _mm_cvtsi128_si32(sums) + _mm_extract_epi16(sums, 4);
  }
#endif
  for (; i < count; ++i)
    sum += (bytes[i] >> 4) + (bytes[i] & 15);
  return sum;
}

// A record taken from NEXTCHARACTERS that fails at the character at `place` of `text`: the
// characters up to that one are taken, so that the read stops at it, or all of them where the
// input ends first.
inline bool FAILATCHARACTER(std::span<const uint8_t> text, size_t place, std::string_view reason) {
  LOADFILE.skip(std::min(place + 1, text.size()));
  return FAILWITH(reason);
}

// How a record's checksum is made from the sum of the bytes before it, from its count on.
enum class TCHECKSUMRULE : uint8_t {
  TWOSCOMPLEMENT,  // a byte, the two's complement of the 8-bit sum: the record sums to 00
  ONESCOMPLEMENT,  // a byte, the one's complement of the 8-bit sum: the record sums to FF
  SUM16,           // a word, the sum itself in 16 bits
};

// How a record format lays a record out behind its mark: a count byte, the address high byte
// first, a type byte where the format has one, the data, and the checksum.
struct TRECORDLAYOUT {
  int32_t addressBytes;
  bool typeByte;   // a type byte follows the address
  bool countsAll;  // the count counts the address and the checksum as well as the data
  TCHECKSUMRULE checksumRule;
};

inline constexpr int32_t CHECKSUMBYTES(const TRECORDLAYOUT& layout) {
  return layout.checksumRule == TCHECKSUMRULE::SUM16 ? 2 : 1;
}

// What the count counts besides the data.
inline constexpr int32_t COUNTEDBEYONDDATA(const TRECORDLAYOUT& layout) {
  return layout.countsAll ? layout.addressBytes + CHECKSUMBYTES(layout) : 0;
}

// The bytes of a record besides its data: the count, the address, the type and the checksum.
inline constexpr int32_t FIELDBYTES(const TRECORDLAYOUT& layout) {
  return 1 + layout.addressBytes + (layout.typeByte ? 1 : 0) + CHECKSUMBYTES(layout);
}

// The checksum of a record whose bytes before it sum to `sum`.
inline constexpr int32_t CHECKSUMOF(const TRECORDLAYOUT& layout, int32_t sum) {
  switch (layout.checksumRule) {
    case TCHECKSUMRULE::TWOSCOMPLEMENT:
      return -sum & 0xFF;
    case TCHECKSUMRULE::ONESCOMPLEMENT:
      return ~sum & 0xFF;
    case TCHECKSUMRULE::SUM16:
      break;
  }
  return sum & 0xFFFF;
}

// The one rule by which the readers and the detectors hold a checksum read against the sum of
// the record's bytes before it.
inline constexpr bool CHECKSUMHOLDS(const TRECORDLAYOUT& layout, int32_t sum, int32_t checksum) {
  return CHECKSUMOF(layout, sum) == checksum;
}

// A record's bytes decoded whole, from its count to its checksum, as a detector takes a line:
// long enough for its fields, as many as its count says, with a checksum that holds.
inline RecordCheck RECORDCHECK(const TRECORDLAYOUT& layout, std::span<const uint8_t> record) {
  const auto fields = static_cast<size_t>(FIELDBYTES(layout));
  if (record.size() < fields) return RecordCheck::FailsLength;
  if (record.size() + static_cast<size_t>(COUNTEDBEYONDDATA(layout)) != fields + record[0]) {
    return RecordCheck::FailsCount;
  }
  const size_t body = record.size() - static_cast<size_t>(CHECKSUMBYTES(layout));
  const int32_t checksum =
      CHECKSUMBYTES(layout) == 2 ? record[body] * 256 + record[body + 1] : record[body];
  return CHECKSUMHOLDS(layout, BYTESUM(record.data(), body), checksum) ? RecordCheck::Holds
                                                                       : RecordCheck::FailsChecksum;
}

// A record as a writer hands it over: the count is that of the data.
struct TRECORDFIELDS {
  std::string_view mark;  // one or two characters
  int32_t address;        // its low bytes, as many as the layout has
  std::span<const uint8_t> data = {};
  uint8_t type = 0;  // where the layout has a type byte
};

// The `count` bytes of the image from `address` on, as a data record carries them.
inline std::span<const uint8_t> IMAGEBYTES(int32_t address, int32_t count) {
  return {BUFFER.data() + address, static_cast<size_t>(count)};
}

// Builds the record and its line end in the output buffer, summing its bytes as it puts them.
// Built into each call, where its layout and mark are constants: a record of 16 or 32 bytes takes
// a few nanoseconds, and a call that found them out as it ran took half as long again.
template <TRECORDLAYOUT LAYOUT>
[[gnu::always_inline]] inline void WRITERECORD(const TRECORDFIELDS& record, bool crlf) {
  const size_t count = record.data.size();
  const int32_t countField = static_cast<int32_t>(count) + COUNTEDBEYONDDATA(LAYOUT);
  uint8_t* at =
      SAVEFILE.room(record.mark.size() + 2 * (static_cast<size_t>(FIELDBYTES(LAYOUT)) + count) + 2);
  // A mark of one or two characters, put as such: a copy of a length known only as the
  // writer runs (S1, S2 or S3) was a call for every record.
  at[0] = static_cast<uint8_t>(record.mark[0]);
  if (record.mark.size() > 1) at[1] = static_cast<uint8_t>(record.mark[1]);
  at = PUTHEXBYTE(at + record.mark.size(), static_cast<uint8_t>(countField));
  int32_t sum = countField;
  for (int32_t shift = 8 * (LAYOUT.addressBytes - 1); shift >= 0; shift -= 8) {
    const auto byte = static_cast<uint8_t>(record.address >> shift);
    at = PUTHEXBYTE(at, byte);
    sum += byte;
  }
  if constexpr (LAYOUT.typeByte) {
    at = PUTHEXBYTE(at, record.type);
    sum += record.type;
  }
  at = PUTHEXBYTES(at, record.data.data(), count, sum);
  const int32_t checksum = CHECKSUMOF(LAYOUT, sum);
  at = CHECKSUMBYTES(LAYOUT) == 2 ? PUTHEXWORD(at, checksum)
                                  : PUTHEXBYTE(at, static_cast<uint8_t>(checksum));
  SAVEFILE.filledTo(PUTLINEEND(at, crlf));
}

// The record being read starts `back` characters before the next one: at the mark just taken.
inline void MARKRECORDSTART(int64_t back = 1) {
  RECORDSTART = LOADFILE.position() - back;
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

// A record's checksum, a byte or a word as the layout has it; false where it can't be read.
inline bool GETCHECKSUM(const TRECORDLAYOUT& layout, int32_t& checksum) {
  if (CHECKSUMBYTES(layout) == 2) return GETHEXWORD(checksum);
  uint8_t byte = 0;
  if (!GETHEXBYTENUMBER(byte)) return false;
  checksum = byte;
  return true;
}

// The checksum that closes a record whose bytes before it sum to `sum`: false with `missingText`
// where it can't be read, and with `wrongText` where it does not hold.
inline bool READCHECKSUM(const TRECORDLAYOUT& layout, int32_t sum, std::string_view missingText,
                         std::string_view wrongText) {
  int32_t checksum = 0;
  if (!GETCHECKSUM(layout, checksum)) return FAILWITH(missingText);
  return CHECKSUMHOLDS(layout, sum, checksum) || FAILWITH(wrongText);
}

// Reads the records that a character of `markSet` begins, passing over what stands between
// them, by readRecord() after each mark, until `more` turns false or the input ends: false at the
// first record that fails, and with `noRecordText` at an input that holds no mark.
template <class ReadRecord>
bool READMARKEDRECORDS(const TCHARSET& markSet, const char* noRecordText, const bool& more,
                       ReadRecord&& readRecord) {
  bool anyRecord = false;
  while (more) {
    EXPECTEDSET = markSet;
    uint8_t mark = 0;
    if (!GETBYTE(mark)) return anyRecord || FAILWITH(noRecordText);
    MARKRECORDSTART();
    anyRecord = true;
    if (!readRecord()) return false;
  }
  return true;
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

// CUTRECORDS for every part in use, in the order of the part table, as the formats that put
// every part into one file write them; returns how many records they are cut into.
template <class Record>
int32_t CUTPARTS(int32_t perRecord, Record&& record) {
  int32_t records = 0;
  for (int32_t part = 1; part <= BUFFERS_INUSE; ++part) {
    CUTRECORDS(part, perRecord, [&record, &records](int32_t address, int32_t count) {
      record(address, count);
      ++records;
    });
  }
  return records;
}

}  // namespace zanthery
