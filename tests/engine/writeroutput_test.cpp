// Every writer's output, byte for byte, against the same files spelt out one field at a time from
// the format's rules: every line shape, line end and execution address, on images of one full
// part, of parts of awkward lengths (an empty one, one that ends at FFFF) and of 64 random ones.
#include <algorithm>
#include <map>
#include <random>

#include "enginetest.h"
#include "fileheaders.h"
#include "image.h"
#include "imagefiles.h"
#include "recordtext.h"
#include "writerfiles.h"

namespace zanthery {
namespace {

using Files = std::map<std::string, std::string>;

// One request for output, handed both to the writer under test and to Reference so that the two
// answer the same question. An absent `exec` is not the same as address 0, which the shape of 15
// bytes a line asks for.
struct Shape {
  int32_t lineBytes;  // 0: the format's own
  bool crlf;
  std::optional<int32_t> exec;
};

// Both digits are masked, so only the low eight bits count: 0x1234 gives "34". hex4 relies on this
// for its second half.
std::string hex2(int32_t byte) {
  constexpr const char* DIGITS = "0123456789ABCDEF";
  return {DIGITS[byte >> 4 & 15], DIGITS[byte & 15]};
}
// Bits above the low sixteen drop out, so 0x10000 gives "0000". apple1 needs that for the address
// after FFFF, and asciiHex for a sum that outgrows four digits.
std::string hex4(int32_t word) {
  return hex2(word >> 8) + hex2(word);
}
// Adds the high and the low byte of a 16-bit word: 0x1234 gives 0x12 + 0x34 = 0x46. The result is
// not cut to a byte.
int32_t byteSum(int32_t word) {
  return (word >> 8 & 0xFF) + (word & 0xFF);
}

// Which addresses the parts in use fill.
std::vector<bool> filledAddresses() {
  // One flag an address, so parts that touch or overlap melt into one range and their order in the
  // table no longer matters. The MIF and cartridge rules are stated on this view instead of on the
  // parts.
  std::vector<bool> filled(0x10000);
  for (int32_t part = 1; part <= BUFFERS_INUSE; ++part) {
    // An empty part has its end one below its start, so the loop body does not run for it.
    for (int32_t at = BUFFERPARTS[part].BUFFERSTART; at <= BUFFERPARTS[part].BUFFEREND; ++at)
      filled[static_cast<size_t>(at)] = true;
  }
  return filled;
}

// Spells out the expected files. It keeps the shape alone and reads BUFFER, BUFFERPARTS and
// BUFFERS_INUSE afresh in each call, so the image must be in place before a method is called.
// `records` cuts one part into lines and `everyRecord` runs it over all the parts; the line
// formats add their spelling in the callback. The static methods belong to formats whose bytes do
// not depend on the shape.
class Reference {
 public:
  // `own` is the format's line length, taken where the shape leaves it at 0. The result must be
  // above 0 for anything that goes through `records`, which steps by it; amsdos is built with 0
  // because it cuts no lines.
  Reference(const Shape& shape, int32_t own)
      : perLine_(shape.lineBytes > 0 ? shape.lineBytes : own),
        eol_(shape.crlf ? "\r\n" : "\n"),
        exec_(shape.exec) {}

  // The records of `perLine_` bytes each part is cut into: their address and their bytes.
  template <class Record>
  void records(int32_t part, Record&& record) const {
    const TBUFFERPARTS& range = BUFFERPARTS[part];
    // The address is wider than 16 bits on purpose: after a part that ends at FFFF it steps to
    // 0x10000 or beyond and the loop ends, where a 16-bit one would wrap to 0 and run on.
    for (int32_t address = range.BUFFERSTART; address <= range.BUFFEREND; address += perLine_) {
      // The last record takes what is left. 0200-0300 holds 257 bytes, so at 16 a line it gives
      // sixteen full records and one of a single byte.
      const int32_t count = std::min(perLine_, range.BUFFEREND - address + 1);
      record(address, test::imageBytes(address, address + count - 1));
    }
  }

  // The records of every part, as `record(address, bytes)` spells one; returns how many.
  template <class Record>
  int32_t everyRecord(Record&& record) const {
    int32_t count = 0;
    for (int32_t part = 1; part <= BUFFERS_INUSE; ++part) {
      // Each part starts a new record, so no record spans two parts even where they touch. The
      // count returned feeds the closing records of the S-record and papertape files.
      records(part, [&](int32_t address, const std::string& bytes) {
        record(address, bytes);
        ++count;
      });
    }
    return count;
  }

  std::string intelHex() const {
    std::string file;
    everyRecord([&](int32_t address, const std::string& bytes) {
      file += test::intelHexRecord(address, 0x00, bytes, 0, eol_);
    });
    if (exec_) {
      // The start address takes four bytes, highest first, and the upper two are zero for a 16-bit
      // address: 0x1234 gives 00 00 12 34. A braced list keeps those zero bytes, at which a C
      // string would end.
      const std::string eip = {0, 0, static_cast<char>(*exec_ >> 8), static_cast<char>(*exec_)};
      file += test::intelHexRecord(0, 0x05, eip, 0, eol_);
    }
    // The end record holds no data and so is the same for any image; its checksum FF is the two's
    // complement of its type, 01.
    return file + ":00000001FF" + eol_;
  }

  std::string sRecord() const {
    std::string file = "S00600004844521B" + eol_;
    const int32_t records = everyRecord([&](int32_t address, const std::string& bytes) {
      file += test::sRecord('1', static_cast<uint32_t>(address), bytes, 0, eol_);
    });
    // The count record has 16 bits in S5 and 24 in S6. The full image at one byte a line makes
    // 65536 records, one more than S5 can hold, and so takes the S6 branch.
    file += records <= 0xFFFF ? test::sRecord('5', static_cast<uint32_t>(records), "", 0, eol_)
                              : test::sRecord('6', static_cast<uint32_t>(records), "", 0, eol_);
    // The termination record is written in any case: without an address asked for it carries
    // STARTADDRESS, which makeImage sets to 0300.
    const int32_t start = exec_.value_or(STARTADDRESS);
    return file + test::sRecord('9', static_cast<uint32_t>(start), "", 0, eol_);
  }

  // A termination record only where an execution address is asked for.
  std::string tektronix() const {
    std::string file;
    everyRecord([&](int32_t address, const std::string& bytes) {
      file += test::tekRecord(address, bytes, 0, eol_);
    });
    return exec_ ? file + test::tekRecord(*exec_, "", 0, eol_) : file;
  }

  std::string extendedTektronix() const {
    std::string file;
    everyRecord([&](int32_t address, const std::string& bytes) {
      // Type 6 is a data block and type 8 the termination block, which carries the execution
      // address and no bytes.
      file += test::xtekRecord('6', static_cast<uint32_t>(address), bytes, 0, eol_);
    });
    return exec_ ? file + test::xtekRecord('8', static_cast<uint32_t>(*exec_), "", 0, eol_) : file;
  }

  // Pieces behind a blank on a line of at most 3 * perLine - 1 characters, else on the next; an
  // address ends its line. The STX first, the ETX and the sum of the bytes last.
  std::string asciiHex() const {
    // Two digits a byte and a blank between bytes: 16 bytes take 47 characters. With one byte a
    // line the width is 2, less than an address piece needs.
    const size_t width = 3 * static_cast<size_t>(perLine_) - 1;
    std::string file;
    size_t column = 0;
    const auto piece = [&](const std::string& text) {
      // The 1 is the blank that would go before the piece. At width 47 the 16th byte finds column
      // 44, and 44 + 1 + 2 just fits; a 17th would need 50 and moves on. Because an empty line
      // takes any piece, one wider than the line still gets written and no empty line comes before
      // it.
      if (column > 0 && column + 1 + text.size() > width) {
        file += eol_;
        column = 0;
      } else if (column > 0) {
        file += ' ';
        ++column;
      }
      file += text;
      column += text.size();
    };
    piece("\x02");
    // Matches no real address, so the first part with bytes gets its $A piece.
    int32_t next = -1;
    int32_t sum = 0;
    for (int32_t part = 1; part <= BUFFERS_INUSE; ++part) {
      const TBUFFERPARTS& range = BUFFERPARTS[part];
      if (range.BUFFEREND < range.BUFFERSTART) continue;
      // A part that starts right after the previous one needs no new address, since its bytes
      // simply run on. Empty parts are passed over above and leave `next` as it was.
      if (range.BUFFERSTART != next) {
        piece("$A" + hex4(range.BUFFERSTART) + ",");
        file += eol_;
        column = 0;
      }
      for (const char byte : test::imageBytes(range.BUFFERSTART, range.BUFFEREND)) {
        piece(hex2(static_cast<uint8_t>(byte)));
        sum += static_cast<uint8_t>(byte);
      }
      next = range.BUFFEREND + 1;
    }
    // The ETX is placed like any other piece, so after a full last line it moves to a line of its
    // own.
    piece("\x03");
    return file + eol_ + "$S" + hex4(sum) + "," + eol_;
  }

  std::string papertape(bool tim) const {
    std::string file;
    const int32_t records = everyRecord([&](int32_t address, const std::string& bytes) {
      file += test::papertapeRecord(address, bytes, 0, eol_);
    });
    // TIM ends with an empty line. MOS ends with a record of the record count and that count's own
    // byte sum, so 0x0123 records give a sum of 0x24. The count has to fit 16 bits, which
    // `refusal` settles before this is called.
    if (tim) return file + eol_;
    return file + test::papertapeFinalRecord(records, byteSum(records), eol_);
  }

  std::string plainHex(int32_t part) const {
    std::string file;
    records(part, [&](int32_t, const std::string& bytes) {
      for (const char byte : bytes)
        file += hex2(static_cast<uint8_t>(byte));
      // Full lines alone get their end here, and the return adds one more. So 0100-011F at 32
      // bytes a line ends with an empty line, a short last line ends once, and an empty part is
      // just a line end.
      file += static_cast<int32_t>(bytes.size()) == perLine_ ? eol_ : "";
    });
    return file + eol_;
  }

  // A full line ends with a blank and CR LF whatever the shape, and the next line's address
  // follows it, past FFFF as 0000.
  std::string apple1(int32_t part, bool last) const {
    const TBUFFERPARTS& range = BUFFERPARTS[part];
    // The first address is written before any byte, so an empty part still gives a line such as
    // "1000:".
    std::string file = hex4(range.BUFFERSTART) + ":";
    int32_t online = 0;
    for (int32_t address = range.BUFFERSTART; address <= range.BUFFEREND; ++address) {
      file += " " + hex2(BUFFER[static_cast<size_t>(address)]);
      if (++online == perLine_) {
        // The next address is written as soon as a line is full, without a look at whether bytes
        // follow: 0100-011F at 16 a line ends with a bare "0120:".
        file += " \r\n" + hex4(address + 1) + ":";
        online = 0;
      }
    }
    file += eol_;
    // The run command goes into the file of the last part alone, so that it comes after all the
    // others have been entered.
    if (exec_ && last) file += hex4(*exec_) + "R" + eol_;
    return file;
  }

  std::string defineBytes(const std::string& define, const std::string& prefix) const {
    std::string file;
    for (int32_t part = 1; part <= BUFFERS_INUSE; ++part) {
      const TBUFFERPARTS& range = BUFFERPARTS[part];
      // The range is written for an empty part too, as 1000-0FFF, with no define line under it.
      file += "; " + hex4(range.BUFFERSTART) + "-" + hex4(range.BUFFEREND) + eol_;
      records(part, [&](int32_t, const std::string& bytes) {
        // `define` already ends with the prefix of the first byte, as DEFINE does with its 0x. The
        // loop below therefore puts `prefix` before the later bytes only.
        file += "        " + define;
        for (size_t i = 0; i < bytes.size(); ++i)
          file += (i > 0 ? "," + prefix : "") + hex2(static_cast<uint8_t>(bytes[i]));
        file += eol_;
      });
    }
    return file;
  }

  static std::string binary(int32_t part, bool prg) {
    const TBUFFERPARTS& range = BUFFERPARTS[part];
    std::string file;
    // The load address comes first, low byte before high: a part at 0x1000 starts with 00 10.
    if (prg)
      file += {static_cast<char>(range.BUFFERSTART), static_cast<char>(range.BUFFERSTART >> 8)};
    return file + test::imageBytes(range.BUFFERSTART, range.BUFFEREND);
  }

  // The parts that hold bytes, in table order.
  static std::vector<int32_t> partsWithBytes() {
    std::vector<int32_t> parts;
    for (int32_t part = 1; part <= BUFFERS_INUSE; ++part) {
      if (BUFFERPARTS[part].BUFFEREND >= BUFFERPARTS[part].BUFFERSTART) parts.push_back(part);
    }
    return parts;
  }

  // The bytes of `bytes` as two digits each, `between` after each but the last.
  static std::string digits(const std::string& bytes, const std::string& between) {
    std::string text;
    for (size_t i = 0; i < bytes.size(); ++i)
      text += (i > 0 ? between : "") + hex2(static_cast<uint8_t>(bytes[i]));
    return text;
  }

  std::string vmem() const {
    std::string file;
    for (const int32_t part : partsWithBytes()) {
      // Each part names its address once; the lines after it follow on without one.
      file += "@" + hex4(BUFFERPARTS[part].BUFFERSTART) + eol_;
      records(part, [&](int32_t, const std::string& bytes) { file += digits(bytes, " ") + eol_; });
    }
    return file;
  }

  // Every address from 0 to the highest filled, rounded up to a power of two, 00 where no part
  // fills it, behind comments of the ranges filled.
  std::string mif() const {
    const std::vector<bool> filled = filledAddresses();
    // Searching down from the top needs at least one filled address, or the index would fall below
    // 0. The test gets here only after `refusal` has turned down an image without bytes.
    int32_t highest = 0xFFFF;
    while (!filled[static_cast<size_t>(highest)])
      --highest;
    int32_t depth = 1;
    // Ends at the first power of two above `highest`: 0x0300, which is 768, gives 1024, and 0
    // gives 1.
    while (depth <= highest)
      depth *= 2;
    std::string file;
    int32_t held = 0;
    for (int32_t at = 0; at < 0x10000; ++at) {
      // A range starts where an address is filled and the one before it is not. Address 0 has none
      // before it and is let through by the first test alone.
      if (!filled[static_cast<size_t>(at)] || (at > 0 && filled[static_cast<size_t>(at) - 1])) {
        continue;
      }
      int32_t end = at;
      while (end < 0xFFFF && filled[static_cast<size_t>(end) + 1])
        ++end;
      file += "-- " + hex4(at) + "-" + hex4(end) + eol_;
      held += end - at + 1;
    }
    // The ranges found do not overlap, so `held` equals `depth` exactly when there is no gap and
    // the remark is left out.
    if (held < depth) file += "-- Addresses no part fills hold 00." + eol_;
    file += "WIDTH=8;" + eol_ + "DEPTH=" + std::to_string(depth) + ";" + eol_ +
            "ADDRESS_RADIX=HEX;" + eol_ + "DATA_RADIX=HEX;" + eol_ + "CONTENT BEGIN" + eol_;
    // Built in place, character by character: every address of 64 KiB for every shape.
    constexpr const char* DIGITS = "0123456789ABCDEF";
    // Rounded up for a short last line: 65536 bytes at 15 a line are 4369 full lines and one more.
    const size_t lines = static_cast<size_t>((depth + perLine_ - 1) / perLine_);
    const size_t header = file.size();
    // A line has 7 fixed characters, which are four address digits, " :" and ";", then its line
    // end; each byte adds a blank and two digits. The size must match exactly what the loop
    // writes, since the pointer is not checked against the end and a surplus would stay in the
    // file as zero bytes.
    file.resize(header + lines * (7 + eol_.size()) + 3 * static_cast<size_t>(depth));
    char* at = file.data() + header;
    for (int32_t address = 0; address < depth; address += perLine_) {
      for (int shift = 12; shift >= 0; shift -= 4)
        *at++ = DIGITS[address >> shift & 15];
      for (const char c : {' ', ':'})
        *at++ = c;
      for (int32_t byte = address; byte < std::min(depth, address + perLine_); ++byte) {
        const uint8_t value = filled[static_cast<size_t>(byte)] ? BUFFER[byte] : 0;
        *at++ = ' ';
        *at++ = DIGITS[value >> 4];
        *at++ = DIGITS[value & 15];
      }
      *at++ = ';';
      for (const char c : eol_)
        *at++ = c;
    }
    return file + "END;" + eol_;
  }

  std::string coe() const {
    // Needs a part with bytes to exist. `refusal` lets a COE file through with exactly one, so the
    // front one is the whole image.
    const int32_t part = partsWithBytes().front();
    const TBUFFERPARTS& range = BUFFERPARTS[part];
    std::string file = "; " + hex4(range.BUFFERSTART) + "-" + hex4(range.BUFFEREND) + eol_ +
                       "memory_initialization_radix=16;" + eol_ +
                       "memory_initialization_vector=" + eol_;
    records(part, [&](int32_t address, const std::string& bytes) {
      // True for the record that reaches the part's end. For 0100-011F at 16 a line the second
      // record gives 0110 + 16 = 0120, past 011F, and closes the vector with a semicolon.
      const bool last = address + static_cast<int32_t>(bytes.size()) > range.BUFFEREND;
      file += digits(bytes, ",") + (last ? ";" : ",") + eol_;
    });
    return file;
  }

  // Arrays named after "image", with their starts where there are several.
  std::string cArray() const {
    const std::vector<int32_t> parts = partsWithBytes();
    std::string file;
    for (const int32_t part : parts) {
      const TBUFFERPARTS& range = BUFFERPARTS[part];
      // One part with bytes gives plain `image`. Several are told apart by their start, such as
      // image_8000, and empty parts do not count towards that choice.
      const std::string name = parts.size() == 1 ? "image" : "image_" + hex4(range.BUFFERSTART);
      const std::string bytes = test::imageBytes(range.BUFFERSTART, range.BUFFEREND);
      if (part != parts.front()) file += eol_;
      const std::string size = "[" + std::to_string(bytes.size()) + "]";
      file += "/* " + hex4(range.BUFFERSTART) + "-" + hex4(range.BUFFEREND) + " */" + eol_ +
              "extern const unsigned char " + name + size + ";" + eol_ +
              "extern const unsigned int " + name + "_start, " + name + "_length;" + eol_ +
              "const unsigned char " + name + size + " = {" + eol_;
      records(part, [&](int32_t address, const std::string& line) {
        const bool last = address + static_cast<int32_t>(line.size()) > range.BUFFEREND;
        // The separator carries the 0x of the later bytes, so the first one is written here.
        file += "    0x" + digits(line, ", 0x") + (last ? "" : ",") + eol_;
      });
      file += "};" + eol_ + "const unsigned int " + name + "_start = 0x" + hex4(range.BUFFERSTART) +
              ";" + eol_ + "const unsigned int " + name +
              "_length = " + std::to_string(bytes.size()) + ";" + eol_;
    }
    return file;
  }

  static std::string dos33(int32_t part) {
    const TBUFFERPARTS& range = BUFFERPARTS[part];
    const std::string data = test::imageBytes(range.BUFFERSTART, range.BUFFEREND);
    // The length goes into 16 bits, so a part of 64 KiB cannot be written; `refusal` expects an
    // error for it.
    return test::dos33Header(range.BUFFERSTART, static_cast<int32_t>(data.size())) + data;
  }

  // Named in capitals after the file's own name, up to its first dot and after its last; the last
  // file takes the execution address asked for, the others start where they load.
  std::string amsdos(int32_t part, const std::string& path) const {
    const TBUFFERPARTS& range = BUFFERPARTS[part];
    std::string name = path.substr(path.rfind('/') + 1);
    for (char& c : name)
      c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // "out/image.x" gives the base IMAGE and the extension X, cut to the 8 and 3 characters the
    // header has room for.
    const std::string base = name.substr(0, name.find('.')).substr(0, 8);
    const std::string extension = name.substr(name.rfind('.') + 1).substr(0, 3);
    const std::string data = test::imageBytes(range.BUFFERSTART, range.BUFFEREND);
    const int32_t exec = exec_ && part == BUFFERS_INUSE ? *exec_ : range.BUFFERSTART;
    return test::amsdosHeader(base, extension, range.BUFFERSTART, static_cast<int32_t>(data.size()),
                              exec) +
           data;
  }

  // An 8K cartridge of the image inside 8000-9FFF, a 16K one inside 8000-BFFF, an Ultimax one of
  // 8000-9FFF, where it holds a byte, and E000-FFFF; each chip holds FF where no part fills it.
  static std::string cartridge(const std::vector<bool>& filled) {
    // Both ends are included, hence the + 1 on the iterator that closes the search.
    const auto any = [&filled](int32_t start, int32_t end) {
      return std::find(filled.begin() + start, filled.begin() + end + 1, true) !=
             filled.begin() + end + 1;
    };
    // A byte in E000-FFFF decides for Ultimax before the other kinds are looked at, so bytes in
    // A000-BFFF make a 16K cartridge only without one.
    const bool ultimax = any(0xE000, 0xFFFF);
    const bool sixteen = !ultimax && any(0xA000, 0xBFFF);
    std::vector<std::pair<int32_t, int32_t>> chips;
    // The chip at 8000 is dropped only from an Ultimax cartridge with nothing there. The other
    // kinds keep it even when all of it is FF.
    if (!ultimax || any(0x8000, 0x9FFF)) chips.push_back({0x8000, sixteen ? 0x4000 : 0x2000});
    if (ultimax) chips.push_back({0xE000, 0x2000});
    // The two flags are the EXROM and GAME lines: 1 and 0 for Ultimax, 0 and 0 for 16K, 0 and 1
    // for 8K.
    std::string file = test::crtHeader(ultimax ? 1 : 0, ultimax || sixteen ? 0 : 1, "IMAGE");
    for (const auto& [address, size] : chips) {
      std::string bytes;
      for (int32_t at = address; at < address + size; ++at)
        bytes.push_back(filled[static_cast<size_t>(at)] ? static_cast<char>(BUFFER[at]) : '\xFF');
      file += test::chipPacket(address, bytes);
    }
    return file;
  }

  static std::string kimTape(int32_t part, int32_t id) {
    const TBUFFERPARTS& range = BUFFERPARTS[part];
    const auto word = [](int32_t value) {
      return std::string{static_cast<char>(value), static_cast<char>(value >> 8)};
    };
    const std::string data = test::imageBytes(range.BUFFERSTART, range.BUFFEREND);
    // The sum covers both addresses and the data, but not the star, the ID or the slash. `word`
    // keeps its low 16 bits, low byte first.
    int32_t sum = byteSum(range.BUFFERSTART) + byteSum(range.BUFFEREND);
    for (const char byte : data)
      sum += static_cast<uint8_t>(byte);
    return "*" + std::string(1, static_cast<char>(id)) + word(range.BUFFERSTART) +
           word(range.BUFFEREND) + data + "/" + word(sum) + "\4\4\4\4";
  }

 private:
  int32_t perLine_;
  std::string eol_;
  std::optional<int32_t> exec_;
};

const std::string DEFINE = "  dc.b  0x";
// Chosen near the top so that the IDs of an image with many parts run past a byte: FE, FF, then 00
// for the third part, as the cast in kimTape cuts it.
const int32_t FIRSTID = 0xFE;

// Why the writer of `format` refuses the image in place, as the format's rules say; empty where
// it writes it.
std::string refusal(const Format& format, int32_t records) {
  if (format.key == "mos" && records > 0xFFFF) {
    return "Too many records for a MOS papertape: " + std::to_string(records) + ", at most 65535";
  }
  // A header's length of 16 bits holds no part of 64 KiB.
  for (int32_t part = 1; part <= BUFFERS_INUSE; ++part) {
    // The full image is one part of 65536 bytes, one over the limit. Where several parts are too
    // long, the first in the table is the one named.
    const int32_t length = BUFFERPARTS[part].BUFFEREND - BUFFERPARTS[part].BUFFERSTART + 1;
    if ((format.key == "dos33" || format.key == "amsdos") && length > 0xFFFF) {
      return std::string(format.key == "dos33" ? "A DOS 3.3" : "An AMSDOS") +
             " file holds at most 65535 bytes: part " + std::to_string(part) + " holds " +
             std::to_string(length);
    }
  }
  int32_t holding = 0;
  for (int32_t part = 1; part <= BUFFERS_INUSE; ++part)
    holding += BUFFERPARTS[part].BUFFEREND >= BUFFERPARTS[part].BUFFERSTART ? 1 : 0;
  if (format.key == "coe" && holding != 1) {
    return holding == 0 ? "A COE file needs a byte for its vector"
                        : "A COE file holds one vector, and the image holds " +
                              std::to_string(holding) + " parts; --fill makes them one";
  }
  if (format.key == "mif" && holding == 0)
    return "A MIF file needs a byte to give its memory a depth";
  if (format.key == "carray" && holding == 0) return "A C array needs a byte";
  if (format.key != "crt") return "";
  const std::vector<bool> filled = filledAddresses();
  const bool ultimax = std::find(filled.begin() + 0xE000, filled.end(), true) != filled.end();
  // What fits depends on the kind: A000-BFFF is held by a 16K cartridge but not by an Ultimax one,
  // so a single byte in E000-FFFF can make bytes there unfit.
  const auto held = [ultimax](int32_t at) {
    return at >= 0x8000 && (at <= (ultimax ? 0x9FFF : 0xBFFF) || (ultimax && at >= 0xE000));
  };
  int32_t first = 0;
  while (first <= 0xFFFF && (!filled[static_cast<size_t>(first)] || held(first)))
    ++first;
  if (first > 0xFFFF) return "";
  int32_t last = first;
  // The range reported stops at a gap or at the next address that does fit. The full image is
  // Ultimax and reports 0000-7FFF, since 8000 is held again.
  while (last < 0xFFFF && filled[static_cast<size_t>(last) + 1] && !held(last + 1))
    ++last;
  return "A C64 cartridge cannot hold " + hex4(first) + "-" + hex4(last) +
         ": an 8K one holds 8000-9FFF, a 16K one 8000-BFFF, an Ultimax one E000-FFFF and "
         "8000-9FFF";
}

// The files `format` writes for the image under the chosen name "out/image.x".
Files expectedFiles(const Format& format, const Shape& shape) {
  // Takes the name and the image from the engine's globals, so both must still be as they were for
  // the write. A format whose key has no line below leaves the map empty and fails the test, so a
  // new format needs its line here. The second argument of Reference is the format's own line
  // length.
  const std::string chosen = SAVEFILEPATH + FULLSAVEFILENAME;
  const std::string key(format.key);
  Files files;
  const auto perPart = [&](auto&& file) {
    for (int32_t part = 1; part <= BUFFERS_INUSE; ++part)
      files[PARTFILENAME(part)] = file(part);
  };
  if (key == "ihex") files[chosen] = Reference(shape, 32).intelHex();
  if (key == "srec") files[chosen] = Reference(shape, 16).sRecord();
  if (key == "mos" || key == "tim") files[chosen] = Reference(shape, 24).papertape(key == "tim");
  if (key == "asm") files[chosen] = Reference(shape, 1).defineBytes(DEFINE, "0x");
  if (key == "tek") files[chosen] = Reference(shape, 32).tektronix();
  if (key == "xtek") files[chosen] = Reference(shape, 32).extendedTektronix();
  if (key == "ascii") files[chosen] = Reference(shape, 16).asciiHex();
  if (key == "hex") perPart([&](int32_t part) { return Reference(shape, 32).plainHex(part); });
  if (key == "apple1") {
    perPart([&](int32_t part) { return Reference(shape, 16).apple1(part, part == BUFFERS_INUSE); });
  }
  if (key == "bin" || key == "prg") {
    perPart([&](int32_t part) { return Reference::binary(part, key == "prg"); });
  }
  if (key == "kim")
    perPart([&](int32_t part) { return Reference::kimTape(part, FIRSTID + part - 1); });
  if (key == "crt") files[chosen] = Reference::cartridge(filledAddresses());
  if (key == "vmem") files[chosen] = Reference(shape, 16).vmem();
  if (key == "mif") files[chosen] = Reference(shape, 16).mif();
  if (key == "coe") files[chosen] = Reference(shape, 16).coe();
  if (key == "carray") files[chosen] = Reference(shape, 12).cArray();
  if (key == "dos33") perPart([&](int32_t part) { return Reference::dos33(part); });
  if (key == "amsdos") {
    perPart([&](int32_t part) { return Reference(shape, 0).amsdos(part, PARTFILENAME(part)); });
  }
  return files;
}

// The image as `parts` give it, over random bytes, or random parts where none are given.
void makeImage(uint32_t seed, const std::vector<TBUFFERPARTS>& parts) {
  test::resetEngine();
  std::mt19937 random(seed);
  // The whole 64 KiB is filled, not just the parts, so a writer that copies bytes from a gap where
  // 00 or FF belongs shows up. The seed makes the bytes the same for each format and shape.
  for (uint8_t& byte : std::span(BUFFER.writable(), BUFFER.size()))
    byte = static_cast<uint8_t>(random());
  // The two empty rows of IMAGES arrive with seeds 3 and 4, so one asks for 64 and 600 and the
  // other for 17 and 3000.
  if (parts.empty()) test::makeRandomImage(seed, seed % 2 ? 64 : 17, seed % 2 ? 600 : 3000);
  // The table counts from 1, so the number in use is raised before it serves as the index.
  for (const TBUFFERPARTS& part : parts)
    BUFFERPARTS[++BUFFERS_INUSE] = part;
  STARTADDRESS = 0x0300;
}

// An end one below its start, as in 1000-0FFF, is an empty part. The order of the rows matters: a
// row's index plus one is its seed, and CARTRIDGEIMAGES counts the rows before the cartridge ones.
const std::vector<TBUFFERPARTS> IMAGES[] = {
    {{0x0000, 0xFFFF}},
    {{0x0000, 0x0000},
     {0x0100, 0x011F},
     {0x0200, 0x0300},
     {0x1000, 0x0FFF},
     {0x8000, 0x80FE},
     {0xFFE0, 0xFFFF}},
    {},
    {},
    // The images of a cartridge's chips, each written in the first two shapes alone.
    {{0x8000, 0x80FF}, {0x9000, 0x9FFF}},
    {{0x8001, 0xBFFE}},
    {{0xE000, 0xE0FF}},
    {{0x8000, 0x8000}, {0xFFFF, 0xFFFF}, {0x9000, 0x8FFF}},
    {{0x8000, 0x9FFF}, {0xA000, 0xA000}, {0xE000, 0xFFFF}},
};

// The index of the first cartridge image; it must change when a row is added or removed before it.
constexpr uint32_t CARTRIDGEIMAGES = 4;

// The records a MOS papertape of the image would take, which its count record holds in 16 bits.
int32_t recordsNeeded(int32_t perLine) {
  int32_t records = 0;
  for (int32_t part = 1; part <= BUFFERS_INUSE; ++part) {
    const int32_t length = BUFFERPARTS[part].BUFFEREND - BUFFERPARTS[part].BUFFERSTART + 1;
    // Rounds up within each part, as a record does not span two: 257 bytes at 24 a line take 11.
    // An empty part counts as 0.
    records += (std::max(length, 0) + perLine - 1) / perLine;
  }
  return records;
}

// Where two files first differ, and what each holds from there on, for a failure to show.
std::string firstDifference(const std::string& got, const std::string& expected) {
  size_t at = 0;
  // Where one file is the beginning of the other, this stops at the shorter one's length and its
  // excerpt comes out empty.
  while (at < got.size() && at < expected.size() && got[at] == expected[at])
    ++at;
  return "first difference at byte " + std::to_string(at) + " of " + std::to_string(got.size()) +
         " written, " + std::to_string(expected.size()) + " expected: \"" + got.substr(at, 40) +
         "\" where \"" + expected.substr(at, 40) + "\" was expected";
}

class Writers : public testing::TestWithParam<const Format*> {};

// One test a format, so that the formats run side by side.
TEST_P(Writers, WriteWhatTheFormatRulesSpellOut) {
  const Format& format = *GetParam();
  // The order matters, as the cartridge images use the first two alone. The lengths include 15, 16
  // and 17 and both sides of 32, to catch lines that just miss or just pass a round length.
  const std::vector<Shape> shapes = {
      {0, false, std::nullopt}, {0, true, 0x1234},    {1, false, 0xFFFF}, {2, true, std::nullopt},
      {15, false, 0},           {16, false, 0x0300},  {17, true, 0x0300}, {31, false, std::nullopt},
      {33, true, std::nullopt}, {252, false, 0xABCD}, {255, true, 0xABCD}};
  Files written;
  for (uint32_t image = 0; image < std::size(IMAGES); ++image) {
    for (const Shape& shape : shapes) {
      // The pointer difference is the shape's index, which works because the loop takes references
      // into the vector and not copies.
      if (image >= CARTRIDGEIMAGES && &shape - shapes.data() > 1) break;
      // For a format without lines this leaves the first shape alone, the one that asks for
      // neither a length nor CR LF.
      if (!format.lines() && (shape.lineBytes > 0 || shape.crlf)) continue;
      if (shape.lineBytes > format.maxLineBytes) continue;
      SCOPED_TRACE(testing::Message() << "image " << image << ", line bytes " << shape.lineBytes
                                      << ", crlf " << shape.crlf);
      // Built anew for each shape, so nothing one write leaves in the engine reaches the next.
      makeImage(image + 1, IMAGES[image]);
      SAVEFILE.captureInMemory(&written);
      written.clear();
      SPLITSAVEFILENAME("out/image.x");
      const bool saved =
          WRITEIMAGE(format, {FIRSTID, DEFINE, shape.exec, shape.lineBytes, shape.crlf});
      SAVEFILE.captureInMemory(nullptr);
      const std::string refused =
          refusal(format, recordsNeeded(shape.lineBytes > 0 ? shape.lineBytes : 24));
      if (!refused.empty()) {
        EXPECT_FALSE(saved);
        EXPECT_EQ(EXITREASON, refused);
        // A refusal must come before the first byte of output: not even an empty file may be left
        // behind.
        EXPECT_TRUE(written.empty());
        continue;
      }
      ASSERT_TRUE(saved) << EXITREASON;
      const Files expected = expectedFiles(format, shape);
      ASSERT_FALSE(expected.empty());
      // Equal counts, with each expected name found below, also rule out any extra file.
      ASSERT_EQ(written.size(), expected.size());
      for (const auto& [name, bytes] : expected) {
        // Checked before the name is looked up with [], which would add an empty entry for a
        // missing file.
        ASSERT_EQ(written.count(name), 1u) << name;
        // Compared inside ASSERT_TRUE so that a failure prints the spot where the files part and
        // not two whole files.
        ASSERT_TRUE(written[name] == bytes)
            << name << ": " << firstDifference(written[name], bytes);
      }
    }
  }
}

// The filter accepts all formats, so one added to the engine's table is tested without a change
// here.
INSTANTIATE_TEST_SUITE_P(EveryFormat, Writers,
                         testing::ValuesIn(test::formatsWhere([](const Format&) { return true; })),
                         test::keyOf);

}  // namespace
}  // namespace zanthery
