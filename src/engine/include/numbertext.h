// Numbers as the boxes and options give them and as the program's texts show them: hex words
// typed by a person, hex digits of either case, and counts of things.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace zanthery {

// A text that is not a hexadecimal number where one is required.
class ConvertError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The value of a hex digit 0-9, A-F or a-f; more than 15 for any other character. Looked up,
// not computed: digits and letters come in random order, and a branch between them would be
// guessed wrong half the time.
inline constexpr auto HEXDIGITVALUES = [] {
  std::array<uint8_t, 256> values{};
  values.fill(0xFF);
  for (int c = 0; c < 10; ++c)
    values['0' + c] = static_cast<uint8_t>(c);
  for (int c = 0; c < 6; ++c) {
    values['A' + c] = static_cast<uint8_t>(10 + c);
    values['a' + c] = static_cast<uint8_t>(10 + c);
  }
  return values;
}();
inline constexpr uint8_t HEXDIGITVALUE(uint8_t c) {
  return HEXDIGITVALUES[c];
}

// Optional leading blanks, an optional "$", hex digits of either case, at most 32 bits.
int32_t HEXTEXTTOINT(const std::string& text);
bool VALIDATEHEXWORD(const std::string& HEXSTRING);
// The value of a hex word VALIDATEHEXWORD takes, 0000 to FFFF, or of a hex byte, 00 to FF, as the
// steps' texts give them; none for any other text.
std::optional<int32_t> PARSEHEXWORD(std::string_view text);
std::optional<uint8_t> PARSEHEXBYTE(std::string_view text);
// Capital hexadecimal of the 32-bit value, at least `digits` wide.
std::string INTTOHEX(int32_t value, int digits);
// A count and what it counts, as "1 part" or "3 parts".
std::string COUNTTEXT(int64_t count, std::string_view one, std::string_view many);

}  // namespace zanthery
