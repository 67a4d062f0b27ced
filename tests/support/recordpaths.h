// A reader's two ways through a record: decoded whole where the buffer holds it, or one
// character at a time. Read in reads of one byte, no record ever lies whole in the buffer, so
// every record takes the second way; read whole, or in reads of any other size that put the
// buffer's ends anywhere, each must leave the same image, parts, execution address, failure
// text and position. The engine's tests and the fuzz target share this.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "image.h"
#include "imagefiles.h"
#include "numbertext.h"
#include "readnotes.h"
#include "state.h"

namespace zanthery::recordpaths {

// What a read left: whether it loaded, its text, the parts with their bytes, the execution
// address, where it stopped, what it left unread, and the whole image, every byte of which the
// reader may have stored.
struct Outcome {
  bool loaded = false;
  std::string exitreason;
  std::vector<TBUFFERPARTS> parts;
  TEXECADDRESS exec;
  int64_t position = 0;
  TUNREADTEXT unread;
  uint32_t imageCrc = 0;
  bool operator==(const Outcome&) const = default;
};

inline std::string describe(const Outcome& outcome) {
  std::string text =
      std::string(outcome.loaded ? "loaded" : "failed") + " \"" + outcome.exitreason + "\" parts";
  for (const TBUFFERPARTS& part : outcome.parts)
    text += " " + INTTOHEX(part.BUFFERSTART, 4) + "-" + INTTOHEX(part.BUFFEREND, 4);
  text += " exec " + (outcome.exec.present ? INTTOHEX(outcome.exec.address, 4) : "none") + " at " +
          std::to_string(outcome.position) + " unread " +
          (outcome.unread.place.known ? std::to_string(outcome.unread.place.offset) : "none") +
          " image " + INTTOHEX(static_cast<int32_t>(outcome.imageCrc), 8);
  return text;
}

// Reads the file `name` as `format`, each read of it asking for at most `readLimit` bytes (0:
// as many as the buffer takes), over an image whose every byte is `fill`.
inline Outcome read(const Format& format, const std::string& name, size_t readLimit,
                    uint8_t fill = 0xA5) {
  BUFFER.fill(fill);
  EXITREASON.clear();
  LOADFILE.open(name);
  LOADFILE.limitReads(readLimit);
  LOADFILEOPEN = true;
  Outcome outcome;
  outcome.loaded = READIMAGE(format, 0x0200);
  outcome.exitreason = EXITREASON;
  for (int32_t part = 1; part <= BUFFERS_INUSE; ++part)
    outcome.parts.push_back(BUFFERPARTS[part]);
  outcome.exec = EXECADDRESS;
  outcome.position = LOADFILE.position();
  outcome.unread = UNREADAFTEREND;
  outcome.imageCrc = CRC32(BUFFER);
  LOADFILE.close();
  LOADFILEOPEN = false;
  return outcome;
}

}  // namespace zanthery::recordpaths
