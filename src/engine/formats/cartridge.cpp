// C64 cartridge images (.crt): a 64-byte header (the signature, its length, the version, the
// hardware type, the EXROM and GAME lines and a 32-byte name), then CHIP packets, each a ROM's
// bank, load address, size and bytes; multi-byte fields high byte first. The image holds normal
// cartridges: every ROM of bank 0. Written as an 8K, a 16K or an Ultimax cartridge, each chip
// filled out to its size.
#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <vector>

#include "binaryfiles.h"
#include "detectlines.h"
#include "numbertext.h"
#include "readnotes.h"
#include "records.h"
#include "state.h"
#include "writerfiles.h"

namespace zanthery {

namespace {

constexpr std::string_view SIGNATURE = "C64 CARTRIDGE   ";
constexpr size_t HEADERBYTES = 0x40;
constexpr size_t PACKETBYTES = 0x10;
constexpr size_t NAMEAT = 0x20;
constexpr size_t NAMEBYTES = 32;
constexpr std::string_view CHIPMARK = "CHIP";
constexpr uint16_t ROMCHIP = 0;
constexpr uint16_t RAMCHIP = 1;
constexpr uint16_t FLASHCHIP = 2;

uint32_t BIGENDIAN(const uint8_t* at, size_t bytes) {
  uint32_t value = 0;
  for (size_t i = 0; i < bytes; ++i)
    value = value << 8 | at[i];
  return value;
}

void PUTBIGENDIAN(uint8_t* at, size_t bytes, uint32_t value) {
  for (size_t i = bytes; i > 0; --i, value >>= 8)
    at[i - 1] = static_cast<uint8_t>(value);
}

// Passes over `count` bytes of the input; false where it ends first.
bool SKIPINPUT(uint32_t count) {
  uint8_t scratch[256];
  while (count > 0) {
    const size_t chunk = std::min<uint32_t>(count, sizeof scratch);
    if (LOADFILE.readBlock(scratch, chunk) < chunk) return false;
    count -= static_cast<uint32_t>(chunk);
  }
  return true;
}

bool SIGNED(const uint8_t* header) {
  return std::memcmp(header, SIGNATURE.data(), SIGNATURE.size()) == 0;
}

// The header's own length, where it gives more than 64 bytes, is passed over; one that gives
// less, as older tools wrote, still holds the 64. Only a normal cartridge fits the image.
bool READHEADER() {
  uint8_t header[HEADERBYTES];
  if (LOADFILE.readBlock(header, HEADERBYTES) < HEADERBYTES) {
    return FAILWITH("Error reading the C64 cartridge header");
  }
  if (!SIGNED(header)) return FAILWITH("Not a C64 cartridge: no C64 CARTRIDGE signature");
  const uint32_t type = BIGENDIAN(header + 0x16, 2);
  if (type != 0) {
    return FAILWITH("Hardware type " + std::to_string(type) +
                    ": banked and special cartridges need more than 64 KiB");
  }
  const auto* name = reinterpret_cast<const char*>(header + NAMEAT);
  CARTRIDGEHEADER = {true, static_cast<int32_t>(type), header[0x18], header[0x19],
                     std::string(name, strnlen(name, NAMEBYTES))};
  const uint32_t length = BIGENDIAN(header + 0x10, 4);
  return SKIPINPUT(length > HEADERBYTES ? length - HEADERBYTES : 0) ||
         FAILWITH("Error reading the C64 cartridge header");
}

// A CHIP packet: a ROM of bank 0 goes into the image at its load address, a RAM chip holds no
// bytes, and the rest need more than the image. False at the end of the packets, with
// EXITREASON set where one fails.
bool READPACKET(RecordParts& parts, bool& more) {
  uint8_t packet[PACKETBYTES];
  const size_t got = LOADFILE.readBlock(packet, PACKETBYTES);
  more = got > 0;
  if (got == 0) return true;
  if (got < PACKETBYTES || std::memcmp(packet, CHIPMARK.data(), CHIPMARK.size()) != 0) {
    return FAILWITH("CHIP packet expected in C64 cartridge");
  }
  const uint32_t length = BIGENDIAN(packet + 4, 4);
  const uint32_t chip = BIGENDIAN(packet + 8, 2);
  const uint32_t bank = BIGENDIAN(packet + 10, 2);
  const auto address = static_cast<int32_t>(BIGENDIAN(packet + 12, 2));
  const auto size = static_cast<int32_t>(BIGENDIAN(packet + 14, 2));
  if (chip == FLASHCHIP) return FAILWITH("Flash chip: flash cartridges need more than 64 KiB");
  if (chip != ROMCHIP && chip != RAMCHIP) {
    return FAILWITH("Chip type " + std::to_string(chip) + " unknown in C64 cartridge");
  }
  if (bank != 0) {
    return FAILWITH("bank " + std::to_string(bank) + ": banked cartridges need more than 64 KiB");
  }
  const uint32_t data = chip == ROMCHIP ? static_cast<uint32_t>(size) : 0;
  if (length < PACKETBYTES + data) return FAILWITH("CHIP packet shorter than its ROM");
  if (data > 0 && !READHEADERBYTES(parts, "The CHIP packet", address, size)) return false;
  return SKIPINPUT(length - PACKETBYTES - data) ||
         FAILWITH("CHIP packet cut short in C64 cartridge");
}

void LOADCARTRIDGE() {
  HLOADED = false;
  if (!READHEADER()) return;
  RecordParts parts("Too many parts in C64 cartridge", "Data past address FFFF in C64 cartridge",
                    false);
  bool more = true;
  while (more) {
    if (!READPACKET(parts, more)) return;
  }
  if (BUFFERS_INUSE == 0) {
    EXITREASON = "No ROM in C64 cartridge";
    return;
  }
  parts.finish();
  HLOADED = true;
}

// What a cartridge of the image is: its lines and its chips of 8 KiB.
struct TCARTRIDGE {
  uint8_t exrom;
  uint8_t game;
  std::array<int32_t, 2> chips;  // load addresses; 0 for none
  int32_t chipSize;
};

constexpr int32_t KIB8 = 0x2000;
constexpr TCARTRIDGE NORMAL8K{0, 1, {0x8000, 0}, KIB8};
constexpr TCARTRIDGE NORMAL16K{0, 0, {0x8000, 0}, 2 * KIB8};

// A part in use holds a byte in start-end.
bool ANYFILLED(int32_t start, int32_t end) {
  for (int32_t part = 1; part <= BUFFERS_INUSE; ++part) {
    const TBUFFERPARTS& range = BUFFERPARTS[part];
    if (range.BUFFERSTART <= std::min(range.BUFFEREND, end) && range.BUFFEREND >= start) {
      return true;
    }
  }
  return false;
}

// Every address of start-end lies in a part in use.
bool ALLFILLED(int32_t start, int32_t end) {
  std::vector<std::pair<int32_t, int32_t>> pieces;
  for (int32_t part = 1; part <= BUFFERS_INUSE; ++part) {
    const int32_t from = std::max(BUFFERPARTS[part].BUFFERSTART, start);
    const int32_t to = std::min(BUFFERPARTS[part].BUFFEREND, end);
    if (from <= to) pieces.push_back({from, to});
  }
  std::sort(pieces.begin(), pieces.end());
  int32_t next = start;
  for (const auto& [from, to] : pieces) {
    if (from > next) return false;
    next = std::max(next, to + 1);
  }
  return next > end;
}

// The first run of filled addresses that lies outside `windows`, start and end; none where the
// windows hold every byte.
std::optional<std::pair<int32_t, int32_t>> FIRSTOUTSIDE(
    std::span<const std::pair<int32_t, int32_t>> windows) {
  std::vector<std::pair<int32_t, int32_t>> outside;
  for (int32_t part = 1; part <= BUFFERS_INUSE; ++part) {
    int32_t at = BUFFERPARTS[part].BUFFERSTART;
    const int32_t end = BUFFERPARTS[part].BUFFEREND;
    for (const auto& [windowStart, windowEnd] : windows) {
      if (at > end) break;
      if (at < windowStart) outside.push_back({at, std::min(end, windowStart - 1)});
      at = std::max(at, windowEnd + 1);
    }
    if (at <= end) outside.push_back({at, end});
  }
  if (outside.empty()) return std::nullopt;
  std::sort(outside.begin(), outside.end());
  std::pair<int32_t, int32_t> first = outside.front();
  for (const auto& piece : outside) {
    if (piece.first <= first.second + 1) first.second = std::max(first.second, piece.second);
  }
  return first;
}

// The cartridge whose chips hold every byte: 8K within 8000-9FFF, 16K within 8000-BFFF, and
// Ultimax where a byte lies in E000-FFFF; false, naming the first range none of its chips holds,
// for any other image.
bool CHOOSECARTRIDGE(TCARTRIDGE& cartridge) {
  if (!ANYFILLED(0x0000, 0xFFFF)) {
    return FAILWITH("A C64 cartridge needs a byte in 8000-BFFF or E000-FFFF");
  }
  constexpr std::pair<int32_t, int32_t> NORMAL[] = {{0x8000, 0xBFFF}};
  constexpr std::pair<int32_t, int32_t> ULTIMAX[] = {{0x8000, 0x9FFF}, {0xE000, 0xFFFF}};
  const bool ultimax = ANYFILLED(0xE000, 0xFFFF);
  if (ultimax) {
    cartridge = {1, 0, {ANYFILLED(0x8000, 0x9FFF) ? 0x8000 : 0, 0xE000}, KIB8};
  } else {
    cartridge = ANYFILLED(0xA000, 0xBFFF) ? NORMAL16K : NORMAL8K;
  }
  const auto outside = ultimax ? FIRSTOUTSIDE(ULTIMAX) : FIRSTOUTSIDE(NORMAL);
  if (!outside) return true;
  return FAILWITH("A C64 cartridge cannot hold " + INTTOHEX(outside->first, 4) + "-" +
                  INTTOHEX(outside->second, 4) +
                  ": an 8K one holds 8000-9FFF, a 16K one 8000-BFFF, an Ultimax one E000-FFFF "
                  "and 8000-9FFF");
}

// The name the header carries: the one asked for, or the output's base name in capitals, its
// characters to print, cut to 32.
void PUTNAME(uint8_t* header, const WriterArguments& arguments) {
  if (!arguments.title.empty()) {
    std::memcpy(header + NAMEAT, arguments.title.data(),
                std::min(arguments.title.size(), NAMEBYTES));
    return;
  }
  std::string name = CHOSENNAME(arguments);
  name = name.substr(0, name.find('.'));
  for (char& c : name) {
    const auto byte = static_cast<uint8_t>(c);
    c = byte >= 'a' && byte <= 'z'   ? static_cast<char>(byte - 32)
        : byte < 0x20 || byte > 0x7E ? '_'
                                     : c;
  }
  std::memcpy(header + NAMEAT, name.data(), std::min(name.size(), NAMEBYTES));
}

void WRITEHEADER(const TCARTRIDGE& cartridge, const WriterArguments& arguments) {
  uint8_t header[HEADERBYTES] = {};
  std::memcpy(header, SIGNATURE.data(), SIGNATURE.size());
  PUTBIGENDIAN(header + 0x10, 4, HEADERBYTES);
  PUTBIGENDIAN(header + 0x14, 2, 0x0100);
  header[0x18] = cartridge.exrom;
  header[0x19] = cartridge.game;
  PUTNAME(header, arguments);
  SAVEFILE.write(header, HEADERBYTES);
}

// A chip's packet and its bytes: the image's where a part fills them, the fill byte elsewhere.
void WRITECHIP(int32_t address, int32_t size, uint8_t fill) {
  uint8_t packet[PACKETBYTES] = {};
  std::memcpy(packet, CHIPMARK.data(), CHIPMARK.size());
  PUTBIGENDIAN(packet + 4, 4, PACKETBYTES + static_cast<uint32_t>(size));
  PUTBIGENDIAN(packet + 12, 2, static_cast<uint32_t>(address));
  PUTBIGENDIAN(packet + 14, 2, static_cast<uint32_t>(size));
  SAVEFILE.write(packet, PACKETBYTES);
  uint8_t* at = SAVEFILE.room(static_cast<size_t>(size));
  std::memset(at, fill, static_cast<size_t>(size));
  for (int32_t part = 1; part <= BUFFERS_INUSE; ++part) {
    const int32_t start = std::max(BUFFERPARTS[part].BUFFERSTART, address);
    const int32_t end = std::min(BUFFERPARTS[part].BUFFEREND, address + size - 1);
    if (start <= end) {
      std::memcpy(at + (start - address), BUFFER.data() + start,
                  static_cast<size_t>(end - start + 1));
    }
  }
  SAVEFILE.filledTo(at + size);
}

// An image no cartridge holds fails the writer before it opens its file.
void SAVECARTRIDGE(const WriterArguments& arguments) {
  SAVED = false;
  TCARTRIDGE cartridge{};
  if (!CHOOSECARTRIDGE(cartridge)) return;
  if (!OPENCHOSENFILE(arguments, "Error writing C64 cartridge " + CHOSENNAME(arguments))) return;
  WRITEHEADER(cartridge, arguments);
  for (const int32_t chip : cartridge.chips) {
    if (chip == 0) continue;
    WRITECHIP(chip, cartridge.chipSize, arguments.fillByte.value_or(0xFF));
    if (!ALLFILLED(chip, chip + cartridge.chipSize - 1)) FILLBYTEWRITTEN = true;
  }
  SAVED = true;
  CLOSESAVEFILE();
}

// The signature marks the file plainly.
Seen DETECTCARTRIDGE(std::span<const uint8_t> bytes, bool) {
  return bytes.size() >= HEADERBYTES && SIGNED(bytes.data()) ? Likeness::Marked : Likeness::No;
}

}  // namespace

extern constinit const Format CRTFORMAT{
    .key = "crt",
    .caption = "C64 cartridge (.crt)",
    .inputButton = "blcrt",
    .outputButton = "bscrt",
    .helpLine = "C64 cartridge image, 8K, 16K or Ultimax",
    .extensions = {".crt"},
    .reader = LOADCARTRIDGE,
    .writer = SAVECARTRIDGE,
    .detector = DETECTCARTRIDGE,
    .longName = "C64 cartridge",
    .contentName = "a C64 cartridge",
    .limitsImages = true,
    .fillNote = "a cartridge's chips hold FF where the image holds no byte"};

}  // namespace zanthery
