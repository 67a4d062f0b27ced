/*
 * Builds file headers as byte strings: small helpers turn a number into bytes of either order or
 * overwrite a field at an offset, and the builders join the results, keeping no state between
 * calls.
 */
#include "fileheaders.h"

namespace zanthery::test {

namespace {

// Higher bits are dropped, so 0x0801 in 2 bytes gives 01 08; `bytes` must not pass 4, the width of
// the value.
std::string littleEndian(int32_t value, int bytes) {
  std::string text;
  for (int byte = 0; byte < bytes; ++byte)
    text.push_back(static_cast<char>(value >> (8 * byte)));
  return text;
}

std::string bigEndian(int32_t value, int bytes) {
  std::string text;
  for (int byte = bytes - 1; byte >= 0; --byte)
    text.push_back(static_cast<char>(value >> (8 * byte)));
  return text;
}

// The header keeps its length as long as the field ends within it.
void put(std::string& header, size_t at, std::string_view field) {
  header.replace(at, field.size(), field);
}

}  // namespace

std::string dos33Header(int32_t address, int32_t length) {
  return littleEndian(address, 2) + littleEndian(length, 2);
}

std::string amsdosHeader(std::string_view name, std::string_view extension, int32_t address,
                         int32_t length, int32_t exec, int32_t wrong) {
  std::string header(128, '\0');
  // Padding before cutting gives exactly 8 characters for short and long names alike.
  put(header, 1, (std::string(name) + "        ").substr(0, 8));
  put(header, 9, (std::string(extension) + "   ").substr(0, 3));
  header[18] = 2;
  put(header, 21, littleEndian(address, 2));
  put(header, 24, littleEndian(length, 2));
  put(header, 26, littleEndian(exec, 2));
  put(header, 64, littleEndian(length, 3));
  int32_t sum = 0;
  // Runs after every field below 67 is set; the cast keeps bytes from 80 up from counting as
  // negative.
  for (size_t at = 0; at < 67; ++at)
    sum += static_cast<uint8_t>(header[at]);
  put(header, 67, littleEndian(sum + wrong, 2));
  return header;
}

std::string crtHeader(int exrom, int game, std::string_view name, int32_t type) {
  std::string header = "C64 CARTRIDGE   " + bigEndian(0x40, 4) + bigEndian(0x0100, 2) +
                       bigEndian(type, 2) + static_cast<char>(exrom) + static_cast<char>(game) +
                       std::string(6, '\0') + std::string(name);
  // The name starts at 0x20, so one longer than 32 bytes is cut.
  header.resize(0x40, '\0');
  return header;
}

std::string chipPacket(int32_t address, std::string_view bytes, int32_t bank, int32_t chip) {
  const auto size = static_cast<int32_t>(bytes.size());
  // The first length counts the packet's own 16 bytes: 0x2000 bytes give 0x2010 here and 0x2000 in
  // the last field.
  return "CHIP" + bigEndian(0x10 + size, 4) + bigEndian(chip, 2) + bigEndian(bank, 2) +
         bigEndian(address, 2) + bigEndian(size, 2) + std::string(bytes);
}

}  // namespace zanthery::test
