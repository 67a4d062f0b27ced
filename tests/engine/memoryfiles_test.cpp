// The memory-init writers where their rules leave a choice: the C array's names, the MIF file's
// depth and its note of what fills it, and the images each refuses. Their layouts are held to
// the rules in writeroutput_test and read back by other tools in the interop tests.
#include "enginetest.h"
#include "imagefiles.h"

namespace zanthery {
namespace {

using test::Part;

std::string written(const char* key, const std::vector<Part>& parts, const std::string& name,
                    std::optional<uint8_t> fill = std::nullopt) {
  test::resetEngine();
  for (const Part& part : parts)
    test::addPart(part.start, part.bytes);
  test::TempDir dir;
  SPLITSAVEFILENAME(dir.file(name));
  WriterArguments arguments{0, ".byte $"};
  arguments.fillByte = fill;
  if (!WRITEIMAGE(FORMAT(key), arguments)) return "refused: " + EXITREASON;
  return test::readFile(dir.file(name));
}

// The output's base name, up to its first dot, as an identifier of C and of C++ that neither
// reserves, nor the names made of it: no two underscores in a row, none first, none last, no
// digit first, no keyword. Declared extern first, the objects are seen from other files in C++.
TEST(CArrayWriter, NamesItsArraysAfterTheOutput) {
  const struct {
    const char* file;
    const char* array;
  } cases[] = {
      {"rom.c", "rom"},
      {"kernal.v2.c", "kernal"},
      {"my rom-1.c", "my_rom_1"},
      {"3d-demo.c", "image_3d_demo"},
      {"int.c", "image_int"},
      {"class.c", "image_class"},
      {"char8_t.c", "image_char8_t"},
      {"r\xC3\xB6m.c", "r_m"},
      {"\xC3\xBC"
       "ber.c",
       "image_ber"},
      {"_Rom.c", "image_Rom"},
      {"__init.c", "image_init"},
      {"a__b.c", "a_b"},
      {"rom-.c", "rom"},
      {"my_rom.c", "my_rom"},
      {".c", "image"},
      {"-.c", "image"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string a = c.array;
    EXPECT_EQ(written("carray", {{0x0300, 0x0300, "\x60"}}, c.file),
              "/* 0300-0300 */\nextern const unsigned char " + a +
                  "[1];\nextern const unsigned int " + a + "_start, " + a +
                  "_length;\nconst unsigned char " + a +
                  "[1] = {\n    0x60\n};\nconst unsigned int " + a +
                  "_start = 0x0300;\nconst unsigned int " + a + "_length = 1;\n");
  }
}

TEST(MemoryWriters, RefuseWhatTheyCannotHoldBeforeTheyOpenAFile) {
  const struct {
    const char* key;
    std::vector<Part> parts;
    const char* exitreason;
  } cases[] = {
      {"carray", {{0x0300, 0x02FF, ""}}, "A C array needs a byte"},
      {"carray",
       {{0x0300, 0x0301, "\x01\x02"}, {0x0300, 0x0300, "\x03"}},
       "Parts 1 and 2 both start at 0300, so both would be named out_0300"},
      {"mif", {{0x0300, 0x02FF, ""}}, "A MIF file needs a byte to give its memory a depth"},
      {"coe", {{0x0300, 0x02FF, ""}}, "A COE file needs a byte for its vector"},
      {"coe",
       {{0x0300, 0x0300, "\x01"}, {0x0400, 0x03FF, ""}, {0x0500, 0x0500, "\x02"}},
       "A COE file holds one vector, and the image holds 2 parts; --fill makes them one"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.exitreason);
    EXPECT_EQ(written(c.key, c.parts, "out.x"), std::string("refused: ") + c.exitreason);
  }
}

// The depth is the highest address filled rounded up to a power of two; where the parts fill
// every address of it, no note says what the others hold; the run's fill byte takes 00's place.
TEST(MifWriter, GivesEveryAddressOfItsDepth) {
  EXPECT_EQ(written("mif", {{0x0000, 0x0000, "\x5A"}}, "one.mif"),
            "-- 0000-0000\nWIDTH=8;\nDEPTH=1;\nADDRESS_RADIX=HEX;\nDATA_RADIX=HEX;\nCONTENT "
            "BEGIN\n0000 : 5A;\nEND;\n");
  EXPECT_EQ(written("mif", {{0x0002, 0x0002, "\x5A"}, {0x0000, 0x0000, "\x11"}}, "gap.mif", 0xEA),
            "-- 0000-0000\n-- 0002-0002\n-- Addresses no part fills hold EA.\nWIDTH=8;\nDEPTH=4;\n"
            "ADDRESS_RADIX=HEX;\nDATA_RADIX=HEX;\nCONTENT BEGIN\n0000 : 11 EA 5A EA;\nEND;\n");
  const std::string top = written("mif", {{0xFFFF, 0xFFFF, "\x01"}}, "top.mif");
  EXPECT_NE(top.find("DEPTH=65536;"), std::string::npos);
  EXPECT_NE(top.find("\nFFF0 : 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 01;\nEND;\n"),
            std::string::npos);
}

}  // namespace
}  // namespace zanthery
