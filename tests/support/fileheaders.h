// The headers of the formats that put one before their bytes, laid out here field by field from
// the formats' rules, apart from the engine: what the tests feed the readers and hold the
// writers to.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace zanthery::test {

// An Apple DOS 3.3 binary's four bytes: the load address and the length, low byte first.
std::string dos33Header(int32_t address, int32_t length);

// An AMSDOS header of a binary (type 2) for user 0: the name and extension blank-padded, the
// load address, the length in 16 and in 24 bits, the execution address, and the sum of bytes 0
// to 66 in 67 and 68; every other byte 0. `wrong` is added to the checksum to spoil it.
std::string amsdosHeader(std::string_view name, std::string_view extension, int32_t address,
                         int32_t length, int32_t exec, int32_t wrong = 0);

// A C64 cartridge's header: the signature, its length 40, version 1.0, hardware type `type`, the
// EXROM and GAME lines and the name padded with 0 to 32 bytes; every field high byte first.
std::string crtHeader(int exrom, int game, std::string_view name, int32_t type = 0);
// A CHIP packet of type `chip` (0 ROM) and bank `bank` loading `bytes` at `address`.
std::string chipPacket(int32_t address, std::string_view bytes, int32_t bank = 0, int32_t chip = 0);

}  // namespace zanthery::test
