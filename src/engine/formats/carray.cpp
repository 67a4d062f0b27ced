// C source: for each part, a comment of its range, the declarations of its objects, a const
// unsigned char array of its bytes and constants of its start and length, named after the output
// as an identifier of C and C++, 12 bytes to a line. Several parts' names end in their start
// addresses. Declared extern first, the objects are seen from other files compiled as C++ too,
// where a const object of its own has internal linkage. Written only.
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

// Words of C (to C23) and C++ (to C++20) that name no object of ours; those that begin with an
// underscore (_Bool) never come out of IDENTIFIER.
// clang-format off
constexpr std::string_view KEYWORDS[] = {
    "alignas", "alignof", "and", "and_eq", "asm", "auto", "bitand", "bitor", "bool", "break",
    "case", "catch", "char", "char8_t", "char16_t", "char32_t", "class", "co_await", "co_return",
    "co_yield", "compl", "concept", "const", "const_cast", "consteval", "constexpr", "constinit",
    "continue", "decltype", "default", "delete", "do", "double", "dynamic_cast", "else", "enum",
    "explicit", "export", "extern", "false", "float", "for", "friend", "goto", "if", "inline",
    "int", "long", "mutable", "namespace", "new", "noexcept", "not", "not_eq", "nullptr",
    "operator", "or", "or_eq", "private", "protected", "public", "register", "reinterpret_cast",
    "requires", "restrict", "return", "short", "signed", "sizeof", "static", "static_assert",
    "static_cast", "struct", "switch", "template", "this", "thread_local", "throw", "true", "try",
    "typedef", "typeid", "typename", "typeof", "typeof_unqual", "union", "unsigned", "using",
    "virtual", "void", "volatile", "wchar_t", "while", "xor", "xor_eq"};
// clang-format on

// The output's base name as an identifier that neither C nor C++ reserves, nor the names made of
// it (NAME_start): every run of characters that cannot be in one a single underscore, none at its
// end (C++ reserves every name with two in a row), behind "image" where it would begin with an
// underscore (reserved at file scope), and behind "image_" where it would begin with a digit or
// be a keyword.
std::string IDENTIFIER(const WriterArguments& arguments) {
  std::string given = CHOSENNAME(arguments);
  given = given.substr(0, given.find('.'));
  std::string name;
  for (const char c : given) {
    const auto byte = static_cast<uint8_t>(c);
    const bool word = (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') ||
                      (byte >= '0' && byte <= '9');
    if (word) {
      name += c;
    } else if (name.empty() || name.back() != '_') {
      name += '_';
    }
  }
  if (!name.empty() && name.back() == '_') name.pop_back();
  if (name.empty()) return "image";
  if (name[0] == '_') name.insert(0, "image");
  const bool keyword =
      std::find(std::begin(KEYWORDS), std::end(KEYWORDS), name) != std::end(KEYWORDS);
  if ((name[0] >= '0' && name[0] <= '9') || keyword) name.insert(0, "image_");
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
  const std::string size = "[" + std::to_string(bytes.size()) + "]";
  WRITELINE("/* " + INTTOHEX(range.BUFFERSTART, 4) + "-" + INTTOHEX(range.BUFFEREND, 4) + " */",
            shape.crlf);
  WRITELINE("extern const unsigned char " + array.name + size + ";", shape.crlf);
  WRITELINE("extern const unsigned int " + array.name + "_start, " + array.name + "_length;",
            shape.crlf);
  WRITELINE("const unsigned char " + array.name + size + " = {", shape.crlf);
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
