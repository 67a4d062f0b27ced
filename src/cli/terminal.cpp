#include "terminal.h"

#include <cstdio>

namespace zanthery::cli {

const std::string STANDARDINPUT = "/dev/stdin";
const std::string STANDARDOUTPUT = "/dev/stdout";

namespace {

std::string octal(uint8_t byte) {
  char text[5];
  std::snprintf(text, sizeof text, "\\%03o", byte);
  return text;
}

std::string codePoint(uint32_t point) {
  char text[7];
  std::snprintf(text, sizeof text, "\\u%04X", static_cast<unsigned>(point));
  return text;
}

// The code point of the UTF-8 sequence of two or three bytes at `at`, and its length; 0 where
// none starts there.
size_t sequenceAt(std::string_view text, size_t at, uint32_t& point) {
  const auto byte = [&text](size_t i) { return static_cast<uint8_t>(text[i]); };
  const auto follows = [&](size_t i) { return i < text.size() && (byte(i) & 0xC0) == 0x80; };
  if ((byte(at) & 0xE0) == 0xC0 && follows(at + 1)) {
    point = ((byte(at) & 0x1Fu) << 6) | (byte(at + 1) & 0x3Fu);
    return 2;
  }
  if ((byte(at) & 0xF0) == 0xE0 && follows(at + 1) && follows(at + 2)) {
    point = ((byte(at) & 0x0Fu) << 12) | ((byte(at + 1) & 0x3Fu) << 6) | (byte(at + 2) & 0x3Fu);
    return 3;
  }
  return 0;
}

bool turnsDirection(uint32_t point) {
  return (point >= 0x202A && point <= 0x202E) || (point >= 0x2066 && point <= 0x2069);
}

}  // namespace

std::string terminalText(std::string_view text, bool keepLines, bool plainText) {
  std::string shown;
  shown.reserve(text.size());
  for (size_t at = 0; at < text.size();) {
    const auto byte = static_cast<uint8_t>(text[at]);
    if (byte == '\n' && keepLines) {
      shown += '\n';
      ++at;
      continue;
    }
    // A backslash starts every escape, so one of the text's own is shown doubled, as ls -b
    // shows it: "x\\033" is the name of those characters, "x\033" the name that holds ESC.
    if (byte == '\\' && plainText) {
      shown += "\\\\";
      ++at;
      continue;
    }
    // A C1 control as a byte of its own, outside UTF-8, is one to a terminal of 8-bit codes.
    if (byte < 0x20 || byte == 0x7F || (byte >= 0x80 && byte <= 0x9F)) {
      shown += plainText ? octal(byte) : codePoint(byte);
      ++at;
      continue;
    }
    uint32_t point = 0;
    if (const size_t length = byte >= 0xC0 ? sequenceAt(text, at, point) : 0; length > 0) {
      if ((point >= 0x80 && point <= 0x9F) || turnsDirection(point)) {
        shown += codePoint(point);
      } else {
        shown.append(text.substr(at, length));
      }
      at += length;
      continue;
    }
    shown += static_cast<char>(byte);
    ++at;
  }
  return shown;
}

}  // namespace zanthery::cli
