// Amstrad CPC AMSDOS binary files: a header of 128 bytes (the user number, the name and
// extension, the file type, the load address, the length, the execution address, the length
// again in 24 bits and the 16-bit sum of the bytes before it), then the bytes. One part a file.
#include "binaryfiles.h"
#include "detectlines.h"
#include "numbertext.h"
#include "records.h"
#include "state.h"
#include "writerfiles.h"

namespace zanthery {

namespace {

constexpr size_t HEADERBYTES = 128;
// The places of the header's fields; multi-byte fields low byte first.
constexpr size_t NAMEAT = 1;
constexpr size_t NAMEBYTES = 8;
constexpr size_t EXTENSIONAT = 9;
constexpr size_t EXTENSIONBYTES = 3;
constexpr size_t TYPEAT = 18;
constexpr size_t LOADAT = 21;
constexpr size_t LENGTHAT = 24;
constexpr size_t EXECAT = 26;
constexpr size_t LENGTH24AT = 64;
constexpr size_t CHECKSUMAT = 67;
constexpr uint8_t BINARYTYPE = 2;
constexpr const char* EXECSOURCE = "AMSDOS header";

int32_t WORDAT(const uint8_t* header, size_t at) {
  return header[at] + 256 * header[at + 1];
}

void PUTWORD(uint8_t* header, size_t at, int32_t word) {
  header[at] = static_cast<uint8_t>(word);
  header[at + 1] = static_cast<uint8_t>(word >> 8);
}

int32_t HEADERSUM(const uint8_t* header) {
  int32_t sum = 0;
  for (size_t at = 0; at < CHECKSUMAT; ++at)
    sum += header[at];
  return sum & 0xFFFF;
}

// The checksum holds, and the name and extension are characters to print (the extension's high
// bits are the file's attributes): a header, not bytes of a program that happen to sum alike.
bool ISHEADER(const uint8_t* header) {
  if (HEADERSUM(header) != WORDAT(header, CHECKSUMAT) || header[0] > 15) return false;
  for (size_t at = NAMEAT; at < EXTENSIONAT + EXTENSIONBYTES; ++at) {
    const uint8_t c = at >= EXTENSIONAT ? header[at] & 0x7F : header[at];
    if (c < 0x20 || c > 0x7E) return false;
  }
  return true;
}

int32_t LENGTHOF(const uint8_t* header) {
  return header[LENGTH24AT] + 256 * header[LENGTH24AT + 1] + 65536 * header[LENGTH24AT + 2];
}

constexpr const char* HEADER = "The AMSDOS header";

// The bytes the 24-bit length gives, and what fills the last record of 128 bytes on the disk the
// file came from; more than that is not what the header says. The header's execution address
// goes with the image.
void LOADAMSDOSFILE() {
  HLOADED = false;
  uint8_t header[HEADERBYTES];
  if (LOADFILE.readBlock(header, HEADERBYTES) < HEADERBYTES) {
    EXITREASON = "Error reading the AMSDOS header";
    return;
  }
  if (HEADERSUM(header) != WORDAT(header, CHECKSUMAT)) {
    EXITREASON = "Checksum error in AMSDOS header";
    return;
  }
  const int32_t address = WORDAT(header, LOADAT);
  const int32_t length = LENGTHOF(header);
  RecordParts parts("Too many parts in AMSDOS file", "Data past address FFFF in AMSDOS file",
                    false);
  if (!READHEADERBYTES(parts, HEADER, address, length)) return;
  uint8_t padding[HEADERBYTES];
  if (LOADFILE.readBlock(padding, HEADERBYTES) == HEADERBYTES) {
    EXITREASON = LENGTHNOTHELD(HEADER, length, "more than a record of 128 follow");
    return;
  }
  parts.finish();
  EXECADDRESS = {true, WORDAT(header, EXECAT), EXECSOURCE};
  HLOADED = true;
}

// The name and extension of the file's own name, in capitals and blank-padded: up to its first dot
// and after its last, as 8.3 takes them.
void PUTNAME(uint8_t* header, const std::string& path) {
  const std::string_view name = SPLITPATH(path).name;
  const size_t dot = name.find('.');
  const std::string_view base = name.substr(0, dot);
  const std::string_view extension =
      dot == std::string_view::npos ? std::string_view() : name.substr(name.rfind('.') + 1);
  const auto put = [header](size_t at, size_t size, std::string_view text) {
    for (size_t i = 0; i < size; ++i) {
      const auto c = i < text.size() ? static_cast<uint8_t>(text[i]) : uint8_t{' '};
      header[at + i] = c >= 'a' && c <= 'z'   ? static_cast<uint8_t>(c - 32)
                       : c < 0x20 || c > 0x7E ? uint8_t{'_'}
                                              : c;
    }
  };
  put(NAMEAT, NAMEBYTES, base);
  put(EXTENSIONAT, EXTENSIONBYTES, extension);
}

// A binary's header for part `part`, written to `path`. The execution address asked for goes to
// the last file, whose program the others are loaded for; each other file starts where it loads.
void PUTHEADER(uint8_t* header, int32_t part, const std::string& path,
               const WriterArguments& arguments) {
  const TBUFFERPARTS& range = BUFFERPARTS[part];
  const auto length = static_cast<int32_t>(PARTBYTES(part).size());
  const bool last = part == BUFFERS_INUSE;
  std::fill(header, header + HEADERBYTES, uint8_t{0});
  PUTNAME(header, path);
  header[TYPEAT] = BINARYTYPE;
  PUTWORD(header, LOADAT, range.BUFFERSTART);
  PUTWORD(header, LENGTHAT, length);
  const std::optional<int32_t> exec =
      arguments.execAddress ? arguments.execAddress : arguments.execHeld;
  PUTWORD(header, EXECAT, last && exec ? *exec : range.BUFFERSTART);
  PUTWORD(header, LENGTH24AT, length);
  PUTWORD(header, CHECKSUMAT, HEADERSUM(header));
}

// A part too long for the header's 16-bit length fails the writer before it opens a file.
void SAVEAMSDOSFILE(const WriterArguments& arguments) {
  SAVED = false;
  if (!PARTSFITLENGTH("An AMSDOS file")) return;
  SAVED = true;
  for (int32_t part = 1; part <= BUFFERS_INUSE; ++part) {
    if (!OPENPARTFILE(arguments, part, "Error writing AMSDOS file ")) return;
    uint8_t header[HEADERBYTES];
    PUTHEADER(header, part, PARTPATH(arguments, part), arguments);
    SAVEFILE.write(header, HEADERBYTES);
    const std::span<const uint8_t> bytes = PARTBYTES(part);
    SAVEFILE.write(bytes.data(), bytes.size());
  }
}

// A header whose checksum holds over a name of characters to print marks the file plainly;
// seen whole, it holds the bytes the header gives.
Seen DETECTAMSDOSFILE(std::span<const uint8_t> bytes, bool whole) {
  if (bytes.size() < HEADERBYTES) return Likeness::No;
  if (!ISHEADER(bytes.data())) return Likeness::No;
  const size_t held = bytes.size() - HEADERBYTES;
  const auto length = static_cast<size_t>(LENGTHOF(bytes.data()));
  if (WORDAT(bytes.data(), LOADAT) + length > 0x10000) return Likeness::No;
  return !whole || (held >= length && held < length + HEADERBYTES) ? Likeness::Marked
                                                                   : Likeness::No;
}

}  // namespace

extern constinit const Format AMSDOSFORMAT{.key = "amsdos",
                                           .caption = "AMSDOS binary",
                                           .inputButton = "blamsdos",
                                           .outputButton = "bsamsdos",
                                           .helpLine = "Amstrad CPC binary behind an AMSDOS header",
                                           .extensions = {},
                                           .reader = LOADAMSDOSFILE,
                                           .writer = SAVEAMSDOSFILE,
                                           .detector = DETECTAMSDOSFILE,
                                           .longName = "AMSDOS binary",
                                           .contentName = "an AMSDOS header",
                                           .onePartPerFile = true,
                                           .holdsExecAddress = true,
                                           .limitsImages = true};

}  // namespace zanthery
