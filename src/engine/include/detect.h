// Which formats an input can be, from its bytes, and which of them to read when no format is
// named. The command line and the window choose alike: a text format that the content marks
// wins over the file name's extension; the extension, then binary, decides among the rest.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "formats.h"

namespace zanthery {

// The beginning of a file that a host which reads it itself hands to DETECTFORMATS; a shorter
// file is handed whole.
inline constexpr size_t DETECTFILEHEAD = 64 * 1024;

// What the content says of each format.
class Detection {
 public:
  Likeness of(const Format& format) const;
  // The text formats the content plainly is, in table order: several where one file is valid
  // in each, as a MOS tape is a TIM tape too.
  std::vector<const Format*> marked() const;

 private:
  friend Detection DETECTFORMATS(std::span<const uint8_t> bytes, bool whole);
  std::vector<Likeness> likeness_;  // in the order of FORMATS
};

// Every format's detector on `bytes`, the input's beginning, or all of it when `whole`.
Detection DETECTFORMATS(std::span<const uint8_t> bytes, bool whole);

// The detection of what LOADFILE holds, from the bytes it has buffered: opened by the run,
// the input is read no further than the detectors look, or its first read reads anyway. Where
// the format is named and detection only warns, `readAhead` false looks at the first read alone.
Detection DETECTLOADFILE(bool readAhead = true);

struct FormatChoice {
  const Format* format;     // the format to read
  const Format* overruled;  // the extension's format, where the content overruled it
  bool byDefault = false;   // raw binary, as neither the content nor the extension names one
};

// The format to read an input of that name as when none is named.
FormatChoice CHOOSEINPUTFORMAT(const Detection& detection, std::string_view fileName);

// What a host that selects the input's format as soon as a file is chosen, as the window does,
// selects for a file of that name: the format, null where the one selected before stays, and
// the line that says which and why.
struct FormatSelection {
  const Format* format;
  std::string line;
};
FormatSelection SELECTINPUTFORMAT(const Detection& detection, std::string_view fileName,
                                  const Format& selected);

// With a format named: the text format the content plainly is instead; null where the content
// allows the named format or marks none.
const Format* CONTRADICTEDBY(const Detection& detection, const Format& named);

}  // namespace zanthery
