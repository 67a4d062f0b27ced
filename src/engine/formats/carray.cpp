// C source: for each part, a comment of its range, a const unsigned char array of its bytes and
// constants of its start and length, named after the output as an identifier of C, 12 bytes to a
// line. Several parts' names end in their start addresses. Written only.
#include <algorithm>
#include <array>
#include <bitset>
#include <cstring>
#include <string_view>

#include "binaryfiles.h"
#include "hextext.h"
#include "numbertext.h"
#include "state.h"
#include "writerfiles.h"

namespace zanthery {

namespace {

constexpr int32_t NRDATABYTESONLINE = 12;
constexpr std::string_view INDENT = "    ";

// Words of C and C++ that name no object of ours.
constexpr std::string_view KEYWORDS[] = {
    "alignas",   "alignof",   "and",      "asm",      "auto",      "bool",     "break",   "case",
    "catch",     "char",      "class",    "const",    "constexpr", "continue", "default", "delete",
    "do",        "double",    "else",     "enum",     "explicit",  "export",   "extern",  "false",
    "float",     "for",       "friend",   "goto",     "if",        "inline",   "int",     "long",
    "mutable",   "namespace", "new",      "not",      "nullptr",   "operator", "or",      "private",
    "protected", "public",    "register", "restrict", "return",    "short",    "signed",  "sizeof",
    "static",    "struct",    "switch",   "template", "this",      "throw",    "true",    "try",
    "typedef",   "typeid",    "typename", "union",    "unsigned",  "using",    "virtual", "void",
    "volatile",  "while",     "xor"};

// The output's base name as an identifier: every character that cannot be in one an underscore,
// behind "image_" where it would begin with a digit, and with an underscore after a keyword.
std::string IDENTIFIER(const WriterArguments& arguments) {
  std::string name = CHOSENNAME(arguments);
  name = name.substr(0, name.find('.'));
  for (char& c : name) {
    const auto byte = static_cast<uint8_t>(c);
    const bool word = (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') ||
                      (byte >= '0' && byte <= '9') || byte == '_';
    if (!word) c = '_';
  }
  if (name.empty()) return "image";
  if (name[0] >= '0' && name[0] <= '9') name.insert(0, "image_");
  if (std::find(std::begin(KEYWORDS), std::end(KEYWORDS), name) != std::end(KEYWORDS)) name += '_';
  return name;
}

// The parts that hold bytes, each named: the base name alone for one, with its start for several.
// An empty part makes no array, as C has none of no element.
struct TARRAY {
  int32_t part;
  std::string name;
};

std::vector<TARRAY> ARRAYS(const std::string& base) {
  std::vector<TARRAY> arrays;
  for (int32_t part = 1; part <= BUFFERS_INUSE; ++part) {
    if (!PARTBYTES(part).empty()) arrays.push_back({part, base});
  }
  if (arrays.size() > 1) {
    for (TARRAY& array : arrays)
      array.name.append("_").append(INTTOHEX(BUFFERPARTS[array.part].BUFFERSTART, 4));
  }
  return arrays;
}

// Two parts that start at one address would give two objects one name; none gives no array.
bool CHECKARRAYS(const std::vector<TARRAY>& arrays) {
  if (arrays.empty()) return FAILWITH("A C array needs a byte");
  std::bitset<0x10000> started;
  for (const TARRAY& array : arrays) {
    const auto start = static_cast<size_t>(BUFFERPARTS[array.part].BUFFERSTART);
    if (started.test(start)) {
      const auto earlier = std::find_if(arrays.begin(), arrays.end(), [&](const TARRAY& other) {
        return static_cast<size_t>(BUFFERPARTS[other.part].BUFFERSTART) == start;
      });
      return FAILWITH("Parts " + std::to_string(earlier->part) + " and " +
                      std::to_string(array.part) + " both start at " +
                      INTTOHEX(static_cast<int32_t>(start), 4) + ", so both would be named " +
                      array.name);
    }
    started.set(start);
  }
  return true;
}

// "0x", the two digits, a comma and a blank, stored eight at a time: the last two are the next
// one's.
constexpr auto CBYTES = [] {
  std::array<std::array<uint8_t, 8>, 256> bytes{};
  for (int byte = 0; byte < 256; ++byte)
    bytes[byte] = {'0', 'x', HEXPAIRS[byte][0], HEXPAIRS[byte][1], ',', ' ', 0, 0};
  return bytes;
}();

void WRITEARRAY(const TARRAY& array, const TLINESHAPE& shape) {
  const TBUFFERPARTS& range = BUFFERPARTS[array.part];
  const std::span<const uint8_t> bytes = PARTBYTES(array.part);
  WRITELINE("/* " + INTTOHEX(range.BUFFERSTART, 4) + "-" + INTTOHEX(range.BUFFEREND, 4) + " */",
            shape.crlf);
  WRITELINE("const unsigned char " + array.name + "[" + std::to_string(bytes.size()) + "] = {",
            shape.crlf);
  const auto perLine = static_cast<size_t>(shape.perLine);
  for (size_t first = 0; first < bytes.size(); first += perLine) {
    const size_t count = std::min(perLine, bytes.size() - first);
    uint8_t* at = PUTTEXT(SAVEFILE.room(INDENT.size() + 6 * count + 4), INDENT);
    for (size_t i = 0; i < count; ++i)
      std::memcpy(at + 6 * i, CBYTES[bytes[first + i]].data(), 8);
    at += 6 * count;
    // A line ends after its comma; the last byte has none.
    at -= first + count == bytes.size() ? 2 : 1;
    SAVEFILE.filledTo(PUTLINEEND(at, shape.crlf));
  }
  WRITELINE("};", shape.crlf);
  WRITELINE(
      "const unsigned int " + array.name + "_start = 0x" + INTTOHEX(range.BUFFERSTART, 4) + ";",
      shape.crlf);
  WRITELINE("const unsigned int " + array.name + "_length = " + std::to_string(bytes.size()) + ";",
            shape.crlf);
}

// An image whose arrays would share a name, or that holds no byte, fails the writer before it
// opens its file.
void SAVECARRAY(const WriterArguments& arguments) {
  SAVED = false;
  const std::vector<TARRAY> arrays = ARRAYS(IDENTIFIER(arguments));
  if (!CHECKARRAYS(arrays)) return;
  if (!OPENCHOSENFILE(arguments, "Error writing to C file " + CHOSENNAME(arguments))) return;
  const TLINESHAPE shape = LINESHAPE(arguments, NRDATABYTESONLINE);
  for (size_t i = 0; i < arrays.size(); ++i) {
    if (i > 0) WRITELINE("", shape.crlf);
    WRITEARRAY(arrays[i], shape);
  }
  SAVED = true;
  CLOSESAVEFILE();
}

}  // namespace

extern constinit const Format CARRAYFORMAT{.key = "carray",
                                           .caption = "C array (.c)",
                                           .outputButton = "bscarray",
                                           .helpLine = "C source, an array and constants a part",
                                           .extensions = {".c"},
                                           .writer = SAVECARRAY,
                                           .longName = "C array",
                                           .maxLineBytes = 255,
                                           .limitsImages = true};

}  // namespace zanthery
