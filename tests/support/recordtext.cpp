/*
 * Builds single records as text from their fields. The byte-summing formats pass count, address
 * and data through digitsOf, which yields the hex digits and the sum of the bytes together, and
 * then derive the checksum from those sums. The two formats that sum digit values use digitValues
 * on the finished text instead. No field is range-checked: a value too wide for its field loses
 * its high digits.
 */
#include "recordtext.h"

namespace zanthery::test {

namespace {

// Keeps the lowest `digits` digits, highest first: 0x1234 in 2 digits gives "34".
std::string hex(uint32_t value, int digits) {
  constexpr const char* DIGITS = "0123456789ABCDEF";
  std::string text;
  for (int digit = digits - 1; digit >= 0; --digit)
    text += DIGITS[value >> (4 * digit) & 15];
  return text;
}

// The bytes' digits and their sum.
struct Digits {
  std::string text;
  int32_t sum = 0;
};

Digits digitsOf(uint32_t value, int bytes) {
  Digits digits{hex(value, 2 * bytes)};
  // Sums byte by byte, not the value: 0x0300 in two bytes gives "0300" and the sum 3.
  for (int byte = 0; byte < bytes; ++byte)
    digits.sum += value >> (8 * byte) & 0xFF;
  return digits;
}

Digits digitsOf(std::string_view data) {
  Digits digits;
  for (const char c : data) {
    // Where char is signed, 0xFF would otherwise add -1 to the sum instead of 255.
    const auto byte = static_cast<uint8_t>(c);
    digits.text += hex(byte, 2);
    digits.sum += byte;
  }
  return digits;
}

// The sum of the values of the hex digits of a text.
int32_t digitValues(std::string_view text) {
  int32_t sum = 0;
  // Letters must be upper case, as hex writes them.
  for (const char c : text)
    sum += c <= '9' ? c - '0' : c - 'A' + 10;
  return sum;
}

}  // namespace

std::string counting(int32_t count, int32_t first) {
  std::string bytes;
  // The cast wraps the values past 255 round to 0.
  for (int32_t i = 0; i < count; ++i)
    bytes.push_back(static_cast<char>(first + i));
  return bytes;
}

std::string intelHexRecord(int32_t address, int32_t type, std::string_view data, int32_t wrong,
                           std::string_view end) {
  const Digits count = digitsOf(static_cast<uint32_t>(data.size()), 1);
  const Digits at = digitsOf(static_cast<uint32_t>(address), 2);
  const Digits kind = digitsOf(static_cast<uint32_t>(type), 1);
  const Digits bytes = digitsOf(data);
  const int32_t sum = count.sum + at.sum + kind.sum + bytes.sum;
  // The mask turns 256 into 00 when the sum is a multiple of 256. Data 01 02 at 0x0300, type 0: 2
  // + 3 + 0 + 3 = 8, and 256 - 8 gives F8.
  return ":" + count.text + at.text + kind.text + bytes.text +
         hex(static_cast<uint32_t>(256 - sum % 256 + wrong) & 0xFF, 2) + std::string(end);
}

std::string sRecord(char type, uint32_t address, std::string_view data, int32_t wrong,
                    std::string_view end) {
  const int addressBytes = type == '2' || type == '6' || type == '8' ? 3
                           : type == '3' || type == '7'              ? 4
                                                                     : 2;
  // The count covers the address, the data and the checksum byte: two data bytes in an S1 record
  // give 2 + 2 + 1 = 5.
  const Digits count = digitsOf(static_cast<uint32_t>(addressBytes + data.size() + 1), 1);
  const Digits at = digitsOf(address, addressBytes);
  const Digits bytes = digitsOf(data);
  const int32_t sum = count.sum + at.sum + bytes.sum;
  return std::string("S") + type + count.text + at.text + bytes.text +
         hex(static_cast<uint32_t>(255 - sum % 256 + wrong) & 0xFF, 2) + std::string(end);
}

std::string papertapeRecord(int32_t address, std::string_view data, int32_t wrong,
                            std::string_view end) {
  const Digits count = digitsOf(static_cast<uint32_t>(data.size()), 1);
  const Digits at = digitsOf(static_cast<uint32_t>(address), 2);
  const Digits bytes = digitsOf(data);
  const int32_t sum = count.sum + at.sum + bytes.sum + wrong;
  // Four digits here, as the sum is kept to 16 bits: data 01 02 at 0x0300 gives 0008.
  return ";" + count.text + at.text + bytes.text + hex(static_cast<uint32_t>(sum) & 0xFFFF, 4) +
         std::string(end);
}

std::string papertapeFinalRecord(int32_t records, int32_t checksum, std::string_view end) {
  return ";00" + hex(static_cast<uint32_t>(records), 4) + hex(static_cast<uint32_t>(checksum), 4) +
         std::string(end);
}

std::string apple1Line(int32_t address, std::string_view data, std::string_view end) {
  std::string text = hex(static_cast<uint32_t>(address), 4) + ":";
  for (const char byte : data)
    text += " " + hex(static_cast<uint8_t>(byte), 2);
  return text + std::string(end);
}

std::string tekRecord(int32_t address, std::string_view data, int32_t wrong, std::string_view end) {
  const std::string header =
      hex(static_cast<uint32_t>(address), 4) + hex(static_cast<uint32_t>(data.size()), 2);
  std::string text = "/" + header + hex(static_cast<uint32_t>(digitValues(header)) & 0xFF, 2);
  // Without data the record ends after the header's sum, so `wrong` has no effect. Data 01 02 at
  // 0x0300 gives "/030002", 05, "0102", 03.
  if (!data.empty()) {
    const std::string digits = digitsOf(data).text;
    text += digits + hex(static_cast<uint32_t>(digitValues(digits) + wrong) & 0xFF, 2);
  }
  return text + std::string(end);
}

std::string xtekRecord(char type, uint32_t address, std::string_view data, int32_t wrong,
                       std::string_view end) {
  const std::string rest = "8" + hex(address, 8) + digitsOf(data).text;
  // The 5 stands for the two length digits, the type and the two checksum digits. With n data
  // bytes the length is 14 + 2n, so two digits hold 120 bytes at most.
  const std::string length = hex(static_cast<uint32_t>(5 + rest.size()), 2);
  // The checksum's own digits stay out of the sum, though the length counts them.
  const int32_t sum = digitValues(length) + digitValues(std::string(1, type)) + digitValues(rest);
  return "%" + length + type + hex(static_cast<uint32_t>(sum + wrong) & 0xFF, 2) + rest +
         std::string(end);
}

}  // namespace zanthery::test
