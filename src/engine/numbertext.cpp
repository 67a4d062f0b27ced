/*
 * Turns hex text into numbers and back, with HEXTEXTTOINT doing the parsing and throwing on bad
 * text, while VALIDATEHEXWORD and the PARSE functions wrap it to answer with false or an empty
 * optional.
 */
#include "numbertext.h"

#include <cstdio>

namespace zanthery {

int32_t HEXTEXTTOINT(const std::string& text) {
  const auto invalid = [&text] {
    return ConvertError("\"" + text + "\" is not a valid hexadecimal number");
  };
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
    ++i;
  if (i < text.size() && text[i] == '$') ++i;
  if (i == text.size()) throw invalid();
  uint64_t value = 0;
  for (; i < text.size(); ++i) {
    // The cast keeps characters above 7F from arriving as negative numbers; a result above 15
    // marks a character that is no hex digit.
    const int digit = HEXDIGITVALUE(static_cast<uint8_t>(text[i]));
    if (digit > 15) throw invalid();
    value = value * 16 + static_cast<uint64_t>(digit);
    if (value > 0xFFFFFFFFu) throw invalid();
  }
  return static_cast<int32_t>(static_cast<uint32_t>(value));
}

bool VALIDATEHEXWORD(const std::string& HEXSTRING) {
  try {
    const int32_t value = HEXTEXTTOINT(HEXSTRING);
    return value >= 0 && value <= 0xFFFF;
  } catch (const ConvertError&) {
    return false;
  }
}

std::optional<int32_t> PARSEHEXWORD(std::string_view text) {
  const std::string word(text);
  // Having passed here, the text cannot make the second parse throw, and the result lies in 0 to
  // FFFF.
  if (!VALIDATEHEXWORD(word)) return std::nullopt;
  return HEXTEXTTOINT(word);
}

std::optional<uint8_t> PARSEHEXBYTE(std::string_view text) {
  const std::optional<int32_t> value = PARSEHEXWORD(text);
  // "$1F" gives 31, while "100" is a valid word but too large for a byte.
  if (!value || *value > 0xFF) return std::nullopt;
  return static_cast<uint8_t>(*value);
}

std::string INTTOHEX(int32_t value, int digits) {
  char text[16];
  std::snprintf(text, sizeof text, "%0*X", digits, static_cast<uint32_t>(value));
  return text;
}

std::string COUNTTEXT(int64_t count, std::string_view one, std::string_view many) {
  return std::to_string(count) + " " + std::string(count == 1 ? one : many);
}

}  // namespace zanthery
