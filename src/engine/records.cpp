#include "records.h"

namespace zanthery {

RecordParts::RecordParts(const char* tooManyPartsText, const char* pastEndText,
                         bool startWithEmptyPart)
    : tooManyPartsText_(tooManyPartsText), pastEndText_(pastEndText) {
  BUFFERS_INUSE = startWithEmptyPart ? 1 : 0;
}

bool RecordParts::begin(int32_t address) {
  if (!begun_) {
    begun_ = true;
    BUFFERS_INUSE = 1;
  } else if (address == next_) {
    return true;
  } else {
    BUFFERPARTS[BUFFERS_INUSE].BUFFEREND = next_ - 1;
    if (BUFFERS_INUSE == MAXBUF) return FAILWITH(tooManyPartsText_);
    ++BUFFERS_INUSE;
  }
  BUFFERPARTS[BUFFERS_INUSE].BUFFERSTART = address;
  next_ = address;
  return true;
}

void RecordParts::finish() {
  if (BUFFERS_INUSE > 0) BUFFERPARTS[BUFFERS_INUSE].BUFFEREND = next_ - 1;
}

int32_t WRITERECORDDATA(int32_t address, int32_t count) {
  const uint8_t* bytes = BUFFER.data() + address;
  WRITEHEXBYTES(bytes, static_cast<size_t>(count));
  int32_t sum = 0;
  for (int32_t i = 0; i < count; ++i)
    sum += bytes[i];
  return sum;
}

}  // namespace zanthery
