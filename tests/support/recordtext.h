// The text of one record of each record format, its count and checksum worked out here from the
// format's rules, apart from the engine: what the tests feed the readers and hold the writers
// to. `wrong` is added to a checksum to spoil it; `end` ends the line.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace zanthery::test {

// The bytes first, first + 1, and so on, `count` of them.
std::string counting(int32_t count, int32_t first = 0);

// ":", the count of the data, the address, the type, the data and the two's complement of the
// 8-bit sum of them all.
std::string intelHexRecord(int32_t address, int32_t type, std::string_view data, int32_t wrong = 0,
                           std::string_view end = "\n");

// "S" and the type, the count of what follows, an address as wide as the type says (S2, S6 and
// S8 three bytes, S3 and S7 four, every other two), the data and the one's complement of the
// 8-bit sum.
std::string sRecord(char type, uint32_t address, std::string_view data, int32_t wrong = 0,
                    std::string_view end = "\n");

// ";", the count of the data, the address, the data and the 16-bit sum of them all.
std::string papertapeRecord(int32_t address, std::string_view data, int32_t wrong = 0,
                            std::string_view end = "\n");
// The final record of a MOS tape: ";00", the number of data records and the checksum given.
std::string papertapeFinalRecord(int32_t records, int32_t checksum, std::string_view end = "\n");

// The address, a colon and the data, a blank before each byte; a line has no checksum.
std::string apple1Line(int32_t address, std::string_view data, std::string_view end = "\n");

// "/", the address, the count of the data, the sum of those six digits' values, and where the
// count is not 0 the data and the sum of its digits' values; `wrong` spoils the data's sum.
std::string tekRecord(int32_t address, std::string_view data, int32_t wrong = 0,
                      std::string_view end = "\n");

// "%", the number of characters after it, the type, the sum of the other characters' digit
// values, "8", an address of eight digits and the data.
std::string xtekRecord(char type, uint32_t address, std::string_view data, int32_t wrong = 0,
                       std::string_view end = "\n");

}  // namespace zanthery::test
