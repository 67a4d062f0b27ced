// C64 cartridges: headers and CHIP packets read and written field by field as the layout has
// them, for 8K, 16K and Ultimax cartridges, and what the image cannot hold refused. The fixtures
// were made by ca65 and ld65 from the source and configurations beside them:
//   ca65 -D EXROM=0 -D GAME=1 ld65-cartridge.s -o crt.o
//   ld65 -C ld65-cartridge.cfg crt.o -o ld65-8k.crt
//   ca65 -D EXROM=0 -D GAME=0 ld65-cartridge.s -o crt.o
//   ld65 -C ld65-cartridge.cfg -D ROMSIZE=0x4000 crt.o -o ld65-16k.crt
//   ca65 -D EXROM=1 -D GAME=0 -D ULTIMAX ld65-cartridge.s -o crt.o
//   ld65 -C ld65-cartridge.cfg -D ROMSTART=0xE000 crt.o -o ld65-ultimax-e000.crt
//   ca65 -D EXROM=0 -D GAME=1 -D BANK2 ld65-cartridge.s -o crt.o
//   ld65 -C ld65-cartridge-two-chips.cfg crt.o -o ld65-banks-0-and-1.crt
//   ca65 -D EXROM=0 -D GAME=1 -D TYPE=19 ld65-cartridge.s -o crt.o
//   ld65 -C ld65-cartridge.cfg crt.o -o ld65-magic-desk-type-19.crt
#include "enginetest.h"
#include "fileheaders.h"
#include "imagefiles.h"

namespace zanthery {
namespace {

using namespace std::string_literals;
using test::chipPacket;
using test::crtHeader;
using test::Part;
using test::partsLoaded;

std::string fixture(const char* name) {
  return test::readFile(test::fixture(std::string("cartridge/") + name));
}

bool readCartridge(const std::string& bytes) {
  return test::readWith(test::reader("crt"), bytes, 0x1234);
}

// The code of the fixtures: INC $D020, JMP to it.
const std::string CODE8000 = "\xEE\x20\xD0\x4C\x00\x80"s;
const std::string CODEE000 = "\xEE\x20\xD0\x4C\x00\xE0"s;

// The ROM of `size` bytes that holds `code` first and, where given, `vectors` at its end, FF
// elsewhere.
std::string rom(const std::string& code, size_t size, const std::string& vectors = "") {
  std::string bytes = code + std::string(size - code.size(), '\xFF');
  return bytes.replace(size - vectors.size(), vectors.size(), vectors);
}

TEST(CartridgeReader, TakesHeaderAndPacketsFieldByField) {
  const std::string ultimax = rom(CODEE000, 0x2000, "\x00\xE0\x00\xE0\x00\xE0"s);
  // The fixtures' header and packets, as the layout spells them out.
  EXPECT_EQ(fixture("ld65-8k.crt"),
            crtHeader(0, 1, "BORDER") + chipPacket(0x8000, rom(CODE8000, 0x2000)));
  EXPECT_EQ(fixture("ld65-16k.crt"),
            crtHeader(0, 0, "BORDER") + chipPacket(0x8000, rom(CODE8000, 0x4000)));
  EXPECT_EQ(fixture("ld65-ultimax-e000.crt"),
            crtHeader(1, 0, "BORDER") + chipPacket(0xE000, ultimax));
  const struct {
    const char* name;
    std::string bytes;
    std::vector<Part> parts;
  } cases[] = {
      {"8K", fixture("ld65-8k.crt"), {{0x8000, 0x9FFF, rom(CODE8000, 0x2000)}}},
      {"16K", fixture("ld65-16k.crt"), {{0x8000, 0xBFFF, rom(CODE8000, 0x4000)}}},
      {"Ultimax", fixture("ld65-ultimax-e000.crt"), {{0xE000, 0xFFFF, ultimax}}},
      {"two chips of 8 KiB that continue each other, and one apart",
       crtHeader(0, 0, "") + chipPacket(0x8000, "\x01") + chipPacket(0x8001, "\x02") +
           chipPacket(0xE000, "\x03"),
       {{0x8000, 0x8001, "\x01\x02"}, {0xE000, 0xE000, "\x03"}}},
      {"a RAM chip holds no bytes",
       crtHeader(0, 1, "") + chipPacket(0x8000, "\x01") + chipPacket(0xA000, "", 0, 1),
       {{0x8000, 0x8000, "\x01"}}},
      {"a longer header and a longer packet are passed over",
       [] {
         std::string header = crtHeader(0, 1, "");
         header.replace(0x10, 4, "\x00\x00\x00\x44"s);
         std::string packet = chipPacket(0x8000, "\x01");
         packet.replace(4, 4, "\x00\x00\x00\x13"s);
         return header + "\x01\x02\x03\x04"s + packet + "\x05\x06" + chipPacket(0x8001, "\x07");
       }(),
       {{0x8000, 0x8001, "\x01\x07"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(readCartridge(c.bytes)) << EXITREASON;
    EXPECT_EQ(partsLoaded(), c.parts);
    EXPECT_EQ(test::execAddressHeld(), "none");
  }
}

TEST(CartridgeReader, RefusesWhatNeedsMoreThanTheImage) {
  const std::string header = crtHeader(0, 1, "");
  const struct {
    const char* name;
    std::string bytes;
    const char* exitreason;
  } cases[] = {
      {"a banked cartridge", fixture("ld65-banks-0-and-1.crt"),
       "bank 1: banked cartridges need more than 64 KiB"},
      {"hardware type 19", fixture("ld65-magic-desk-type-19.crt"),
       "Hardware type 19: banked and special cartridges need more than 64 KiB"},
      {"a flash chip", header + chipPacket(0x8000, "\x01", 0, 2),
       "Flash chip: flash cartridges need more than 64 KiB"},
      {"a chip of type 3", header + chipPacket(0x8000, "\x01", 0, 3),
       "Chip type 3 unknown in C64 cartridge"},
      {"empty", "", "Error reading the C64 cartridge header"},
      {"another signature", "C128 CARTRIDGE  " + header.substr(16),
       "Not a C64 cartridge: no C64 CARTRIDGE signature"},
      {"no packet", header, "No ROM in C64 cartridge"},
      {"a packet without its mark", header + "CHOP" + chipPacket(0x8000, "\x01").substr(4),
       "CHIP packet expected in C64 cartridge"},
      {"a packet cut in its header", header + chipPacket(0x8000, "\x01").substr(0, 15),
       "CHIP packet expected in C64 cartridge"},
      {"a packet shorter than its ROM",
       header + chipPacket(0x8000, "\x01\x02").replace(4, 4, "\x00\x00\x00\x11"s),
       "CHIP packet shorter than its ROM"},
      {"a ROM cut short", header + chipPacket(0x8000, "\x01\x02\x03").substr(0, 17),
       "The CHIP packet gives a length of 3 bytes, and 1 follow it"},
      {"a ROM past FFFF", header + chipPacket(0xFFFF, "\x01\x02"),
       "Data past address FFFF in C64 cartridge"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(readCartridge(c.bytes));
    EXPECT_EQ(EXITREASON, c.exitreason);
  }
}

// The image's bytes where the parts fill them, the fill byte elsewhere.
std::string filled(const std::vector<Part>& parts, int32_t start, int32_t size, char fill) {
  std::string bytes(static_cast<size_t>(size), fill);
  for (const Part& part : parts) {
    for (int32_t at = part.start; at <= part.end; ++at) {
      if (at >= start && at < start + size) {
        bytes[static_cast<size_t>(at - start)] = part.bytes[static_cast<size_t>(at - part.start)];
      }
    }
  }
  return bytes;
}

TEST(CartridgeWriter, WritesTheCartridgeWhoseChipsHoldTheImage) {
  const std::vector<Part> low = {{0x8000, 0x8005, CODE8000}, {0x9FFE, 0x9FFF, "\x12\x34"}};
  const std::vector<Part> sixteen = {{0x8000, 0x8005, CODE8000}, {0xA000, 0xA000, "\x56"}};
  const std::vector<Part> top = {{0xFFFA, 0xFFFF, "\x00\xE0\x00\xE0\x00\xE0"s}};
  const std::vector<Part> both = {{0x8000, 0x8005, CODE8000}, {0xE000, 0xE005, CODEE000}};
  const std::string low8000 = filled(low, 0x8000, 0x2000, '\xFF');
  const std::string sixteen8000 = filled(sixteen, 0x8000, 0x4000, '\xFF');
  const std::string topE000 = filled(top, 0xE000, 0x2000, '\xFF');
  const std::string both8000 = filled(both, 0x8000, 0x2000, '\xFF');
  const std::string bothE000 = filled(both, 0xE000, 0x2000, '\xFF');
  const struct {
    const char* name;
    std::vector<Part> parts;
    std::string file;
    std::vector<Part> readBack;  // the chips whole
  } cases[] = {
      {"8K",
       low,
       crtHeader(0, 1, "GAME") + chipPacket(0x8000, low8000),
       {{0x8000, 0x9FFF, low8000}}},
      {"16K in one chip",
       sixteen,
       crtHeader(0, 0, "GAME") + chipPacket(0x8000, sixteen8000),
       {{0x8000, 0xBFFF, sixteen8000}}},
      {"Ultimax at E000 alone",
       top,
       crtHeader(1, 0, "GAME") + chipPacket(0xE000, topE000),
       {{0xE000, 0xFFFF, topE000}}},
      {"Ultimax with a chip at 8000",
       both,
       crtHeader(1, 0, "GAME") + chipPacket(0x8000, both8000) + chipPacket(0xE000, bothE000),
       {{0x8000, 0x9FFF, both8000}, {0xE000, 0xFFFF, bothE000}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::resetEngine();
    for (const Part& part : c.parts)
      test::addPart(part.start, part.bytes);
    test::TempDir dir;
    ASSERT_TRUE(test::writeWith(FORMAT("crt"), dir.file("game.crt"))) << EXITREASON;
    EXPECT_EQ(test::readFile(dir.file("game.crt")), c.file);
    ASSERT_TRUE(readCartridge(c.file)) << EXITREASON;
    EXPECT_EQ(partsLoaded(), c.readBack);
  }
}

// The name is the output's base name in capitals, cut to 32; chips take the run's fill byte.
TEST(CartridgeWriter, NamesTheCartridgeAfterItsFileAndFillsWithTheRunsByte) {
  test::resetEngine();
  test::addPart(0x8000, CODE8000);
  test::TempDir dir;
  SPLITSAVEFILENAME(dir.file("The quick brown fox jumps over the lazy dog.v2.crt"));
  WriterArguments arguments{0, ".byte $"};
  arguments.fillByte = 0x00;
  ASSERT_TRUE(WRITEIMAGE(FORMAT("crt"), arguments)) << EXITREASON;
  EXPECT_EQ(test::readFile(dir.file("The quick brown fox jumps over the lazy dog.v2.crt")),
            crtHeader(0, 1, "THE QUICK BROWN FOX JUMPS OVER T") +
                chipPacket(0x8000, CODE8000 + std::string(0x2000 - 6, '\0')));
}

TEST(CartridgeWriter, RefusesAnImageNoCartridgeHoldsBeforeItWritesAFile) {
  const struct {
    const char* name;
    std::vector<Part> parts;
    std::string exitreason;
  } cases[] = {
      {"below 8000", {{0x0801, 0x0802, "\x01\x02"}, {0x8000, 0x8000, "\x01"}}, "0801-0802"},
      {"between the chips",
       {{0x8000, 0x8000, "\x01"}, {0xC000, 0xC0FF, std::string(256, 'x')}},
       "C000-C0FF"},
      {"A000-BFFF beside E000-FFFF",
       {{0x9FFF, 0xA001, "\x01\x02\x03"}, {0xE000, 0xE000, "\x04"}},
       "A000-A001"},
      {"nothing but an empty part", {{0x8000, 0x7FFF, ""}}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::resetEngine();
    for (const Part& part : c.parts)
      test::addPart(part.start, part.bytes);
    test::TempDir dir;
    EXPECT_FALSE(test::writeWith(FORMAT("crt"), dir.file("game.crt")));
    EXPECT_EQ(EXITREASON,
              c.exitreason.empty()
                  ? "A C64 cartridge needs a byte in 8000-BFFF or E000-FFFF"
                  : "A C64 cartridge cannot hold " + c.exitreason +
                        ": an 8K one holds 8000-9FFF, a 16K one 8000-BFFF, an Ultimax one "
                        "E000-FFFF and 8000-9FFF");
    EXPECT_TRUE(dir.names().empty());
  }
}

}  // namespace
}  // namespace zanthery
