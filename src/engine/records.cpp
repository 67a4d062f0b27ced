#include "records.h"

#include <algorithm>

#include <string_view>

namespace zanthery {

namespace {

// Blanks, line ends, and the NUL, XON, XOFF and SUB bytes that pad tapes and files out to a
// length; a file that ends in them holds nothing more.
constexpr bool isPadding(int c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == 0 || c == 0x11 || c == 0x13 ||
         c == 0x1A;
}

constexpr TCHARSET NOTPADDINGSET = [] {
  std::array<char, 256> members{};
  size_t count = 0;
  for (int c = 0; c < 256; ++c) {
    if (!isPadding(c)) members[count++] = static_cast<char>(c);
  }
  return TCHARSET(std::string_view(members.data(), count));
}();

}  // namespace

// A file is looked at to its end. A stream, such as a serial line that a monitor sends records
// down, may never end after the end record: only what it has sent with it is looked at.
void NOTEUNREAD(const char* after) {
  uint8_t first = 0;
  try {
    const bool found = LOADFILE.regular() ? LOADFILE.nextAccepted(NOTPADDINGSET, first)
                                          : LOADFILE.acceptBuffered(NOTPADDINGSET, first);
    if (!found) return;
  } catch (const IoError&) {
    // What follows the end could not be read: the data before it is whole all the same.
    return;
  }
  UNREADAFTEREND = {READPLACE(false), after};
}

RecordParts::RecordParts(const char* tooManyPartsText, const char* pastEndText,
                         bool startWithEmptyPart)
    : tooManyPartsText_(tooManyPartsText), pastEndText_(pastEndText) {
  BUFFERS_INUSE = startWithEmptyPart ? 1 : 0;
}

bool RecordParts::open(int64_t address) {
  if (!begun_) {
    begun_ = true;
    BUFFERS_INUSE = 1;
  } else if (address == next_) {
    return true;
  } else {
    BUFFERPARTS[BUFFERS_INUSE].BUFFEREND = static_cast<int32_t>(next_ - 1);
    if (BUFFERS_INUSE == MAXBUF) return FAILATBOUND(TREADBOUND::PARTS, tooManyPartsText_);
    ++BUFFERS_INUSE;
  }
  // Outside a window no reader begins a record past FFFF, and a window keeps none there.
  BUFFERPARTS[BUFFERS_INUSE].BUFFERSTART = static_cast<int32_t>(address);
  next_ = address;
  return true;
}

// A byte the window keeps continues the part where it follows the last one kept, and opens one
// where it does not.
bool RecordParts::storeInWindow(uint8_t byte) {
  const int64_t address = incoming_++;
  if (!READWINDOW.keeps(address)) {
    ++READDROPPED.bytes;
    return true;
  }
  if ((!begun_ || address != next_) && !open(address)) return false;
  BUFFER.writable()[address] = byte;
  next_ = address + 1;
  return true;
}

int32_t RecordParts::readData(int32_t count) {
  if (!READWINDOW.active && next_ + count <= 0x10000) {
    const auto read = static_cast<int32_t>(
        LOADFILE.readBlock(BUFFER.writable() + next_, static_cast<size_t>(count)));
    next_ += read;
    return read;
  }
  int32_t done = 0;
  uint8_t chunk[4096];
  while (done < count) {
    const size_t asked = std::min<size_t>(sizeof chunk, static_cast<size_t>(count - done));
    const size_t read = LOADFILE.readBlock(chunk, asked);
    for (size_t i = 0; i < read; ++i) {
      if (!store(chunk[i])) return -1;
    }
    done += static_cast<int32_t>(read);
    if (read < asked) break;
  }
  return done;
}

void RecordParts::finish() {
  if (BUFFERS_INUSE > 0) BUFFERPARTS[BUFFERS_INUSE].BUFFEREND = static_cast<int32_t>(next_ - 1);
}

}  // namespace zanthery
