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

// What the characters of the content are, as far as the detectors look: what speaks against
// reading it as plain hex, or as raw binary, where no format's records mark it. Looked at only
// where none does.
struct ContentLook {
  bool empty = true;
  bool binary = false;        // a control byte other than a tab, a line end or a form feed
  bool mostlyOthers = false;  // more than half of it neither hex digits nor blanks
  std::string lineMark;       // the record mark a line begins with: ":", ";", "S1", "/", "%", STX
};

// What the content says of each format.
class Detection {
 public:
  Likeness of(const Format& format) const;
  // What the detector of `format` saw, with the first record that fails, if any.
  const Seen& seen(const Format& format) const;
  // The text formats the content plainly is, in table order: several where one file is valid
  // in each, as a MOS tape is a TIM tape too.
  std::vector<const Format*> marked() const;
  const ContentLook& look() const { return look_; }

 private:
  friend Detection DETECTFORMATS(std::span<const uint8_t> bytes, bool whole);
  std::vector<Seen> seen_;  // in the order of FORMATS
  ContentLook look_;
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
  // Where the extension or the default chose and the content plainly is not that format, why
  // it is not read as it, as "it holds binary bytes, not plain hex digits"; the run then reads
  // nothing. Empty where nothing speaks against the choice.
  std::string against = {};
  const Format* instead = nullptr;  // with `against`, the format the content looks like, if any
};

// The format to read an input of that name as when none is named.
FormatChoice CHOOSEINPUTFORMAT(const Detection& detection, std::string_view fileName);

// What the user is told of the records of a damaged input the choice reads: "Intel HEX records;
// the record at line 5 fails its checksum"; empty where every record seen holds.
std::string DAMAGETEXT(const Detection& detection, const Format& format);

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
