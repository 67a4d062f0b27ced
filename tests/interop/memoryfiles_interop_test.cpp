// The memory-init outputs read back: Verilog memory and MIF by srec_cat, byte for byte; the C
// array compiled by gcc as C and by g++ as C++ and run to print its bytes; COE by a parser of its
// rules here.
#include <cctype>

#include "enginetest.h"
#include "peers.h"

namespace zanthery {
namespace {

using test::Args;
using test::operator+;
using test::hex;
using test::hexDump;
using test::randomBytes;
using test::readFile;
using test::runPeer;
using test::Source;
using test::sourceArguments;
using test::TempDir;

const std::vector<Source> SEVERALPARTS = {{0x0000, randomBytes(21, 33)},
                                          {0x0200, randomBytes(22, 300)},
                                          {0x1001, randomBytes(23, 1)},
                                          {0x7FF0, randomBytes(24, 16)}};
const std::vector<Source> ONEPART = {{0xC000, randomBytes(25, 700)}};

// Our file of the sources as `key`, merged from their binaries, in lines of `lineBytes`.
std::string ours(const TempDir& dir, const std::vector<Source>& sources, const std::string& key,
                 int32_t lineBytes = 0) {
  Args args = Args{test::cliPath(), "-q", "-t", key} + test::mergedArguments(dir, sources);
  if (lineBytes > 0) args = args + Args{"--line-bytes", std::to_string(lineBytes)};
  const std::string out = dir.file("ours" + std::string(FORMAT(key).extensions[0]));
  runPeer(args + Args{out});
  return out;
}

TEST(MemoryFiles, VerilogMemoryIsReadBackBySrecCat) {
  for (const auto* sources : {&SEVERALPARTS, &ONEPART}) {
    for (const int32_t lineBytes : {0, 1, 255}) {
      SCOPED_TRACE(testing::Message() << sources->size() << " parts, " << lineBytes);
      TempDir dir;
      EXPECT_EQ(hexDump({ours(dir, *sources, "vmem", lineBytes), "-vmem"}, true),
                hexDump(sourceArguments(dir, *sources), true));
    }
  }
}

// Every address of the memory from 0, 00 where no part fills it: the depth the highest address
// rounded up to a power of two, 8000 for the parts that end at 7FFF and 10000 for C000-C2BB.
TEST(MemoryFiles, MifIsReadBackBySrecCatWithEveryAddressFilled) {
  const struct {
    const std::vector<Source>* sources;
    int32_t depth;
  } cases[] = {{&SEVERALPARTS, 0x8000}, {&ONEPART, 0x10000}};
  for (const auto& c : cases) {
    for (const int32_t lineBytes : {0, 1, 255}) {
      SCOPED_TRACE(testing::Message() << c.sources->size() << " parts, " << lineBytes);
      TempDir dir;
      EXPECT_EQ(hexDump({ours(dir, *c.sources, "mif", lineBytes), "-mif"}, true),
                hexDump(Args{"("} + sourceArguments(dir, *c.sources) +
                            Args{")", "-fill", "0x00", "0x0000", hex(c.depth)},
                        true));
    }
  }
}

// What a C program linked with the file prints of each array: its name, start, length and
// bytes, one line each. It declares them as another file does that uses them.
const char* const PRINTER = R"(#include <stdio.h>
DECLARATIONS
static void print(const char* name, const unsigned char* bytes, unsigned int start,
                  unsigned int length) {
  unsigned int i;
  printf("%s %04X %u ", name, start, length);
  for (i = 0; i < length; ++i) printf("%02X", bytes[i]);
  printf("\n");
}
int main(void) {
  ARRAYS
  return 0;
}
)";

// Compiled as C and as C++ on its own, the file gives its arrays to another file that declares
// them: in C++ a const object has internal linkage unless it is declared extern.
TEST(MemoryFiles, CArrayCompilesAndHoldsEveryPartsBytes) {
  const struct {
    const std::vector<Source>* sources;
    std::vector<std::string> names;  // of the arrays
  } cases[] = {
      {&SEVERALPARTS, {"ours_0000", "ours_0200", "ours_1001", "ours_7FF0"}},
      {&ONEPART, {"ours"}},
  };
  for (const auto& c : cases) {
    std::string declarations;
    std::string arrays;
    for (size_t i = 0; i < c.names.size(); ++i) {
      const std::string& name = c.names[i];
      declarations += "extern const unsigned char " + name + "[];\nextern const unsigned int " +
                      name + "_start, " + name + "_length;\n";
      arrays += "print(\"" + INTTOHEX((*c.sources)[i].start, 4) + "\", " + name + ", " + name +
                "_start, " + name + "_length);";
    }
    std::string expected;
    for (const Source& source : *c.sources) {
      expected += INTTOHEX(source.start, 4) + " " + INTTOHEX(source.start, 4) + " " +
                  std::to_string(source.bytes.size()) + " ";
      for (const char byte : source.bytes)
        expected += INTTOHEX(static_cast<uint8_t>(byte), 2);
      expected += "\n";
    }
    for (const char* compiler : {"gcc", "g++"}) {
      SCOPED_TRACE(testing::Message() << c.sources->size() << " parts, " << compiler);
      TempDir dir;
      ours(dir, *c.sources, "carray", 7);
      std::string program = PRINTER;
      program.replace(program.find("DECLARATIONS"), 12, declarations);
      program.replace(program.find("ARRAYS"), 6, arrays);
      test::writeFile(dir.file("print.c"), program);
      const Args language = std::string(compiler) == "g++" ? Args{"-x", "c++"} : Args{"-std=c99"};
      runPeer(Args{compiler} + language +
              Args{"-Wall", "-Wextra", "-Werror", "-o", dir.file("print"), dir.file("print.c"),
                   dir.file("ours.c")});
      EXPECT_EQ(runPeer({dir.file("print")}), expected);
    }
  }
}

// A COE file as its rules have it: lines of ";" comments, the radix, then the vector's values
// apart by commas, the last ended by ";". The bytes it holds, or a word of what is wrong.
std::string parseCoe(const std::string& text) {
  std::string fields;
  size_t at = 0;
  while (at < text.size()) {
    const size_t end = std::min(text.find('\n', at), text.size());
    const std::string line = text.substr(at, end - at);
    at = end + 1;
    if (!line.empty() && line[0] == ';') continue;
    for (const char c : line) {
      if (!std::isspace(static_cast<unsigned char>(c))) fields += c;
    }
  }
  const std::string radix = "memory_initialization_radix=16;";
  const std::string vector = "memory_initialization_vector=";
  if (fields.rfind(radix + vector, 0) != 0) return "no radix and vector";
  fields = fields.substr(radix.size() + vector.size());
  if (fields.empty() || fields.back() != ';') return "no ; at the end";
  std::string bytes;
  size_t value = 0;
  while (value < fields.size()) {
    const size_t comma = fields.find_first_of(",;", value);
    bytes.push_back(static_cast<char>(std::stoi(fields.substr(value, comma - value), nullptr, 16)));
    if (fields[comma] == ';' && comma + 1 != fields.size()) return "values after the ;";
    value = comma + 1;
  }
  return bytes;
}

TEST(MemoryFiles, CoeHoldsTheVectorOfItsOnePart) {
  for (const int32_t lineBytes : {0, 1, 255}) {
    SCOPED_TRACE(lineBytes);
    TempDir dir;
    EXPECT_TRUE(parseCoe(readFile(ours(dir, ONEPART, "coe", lineBytes))) == ONEPART[0].bytes);
  }
  TempDir dir;
  const Args refused = {
      test::cliPath(),    "-q", "-t", "coe", "-m", dir.file("a.bin@0200"), dir.file("b.bin@0300"),
      dir.file("two.coe")};
  test::writeFile(dir.file("a.bin"), "\x01");
  test::writeFile(dir.file("b.bin"), "\x02");
  const test::ProcessResult result = test::runProcess(refused);
  EXPECT_EQ(result.status, 1);
  EXPECT_FALSE(test::fileExists(dir.file("two.coe")));
  test::ProcessResult filled = test::runProcess(Args{refused.begin(), refused.end() - 1} +
                                                Args{"--fill", "FF", dir.file("one.coe")});
  EXPECT_EQ(filled.status, 0) << filled.err;
  EXPECT_TRUE(parseCoe(readFile(dir.file("one.coe"))) ==
              "\x01" + std::string(255, '\xFF') + "\x02");
}

}  // namespace
}  // namespace zanthery
