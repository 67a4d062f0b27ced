// The formats, one row each: what the run, the window, the command line, the benchmarks, the
// fuzz targets and the tests know of a format comes from here. A new format is a file under
// formats/ and a row in formats.cpp.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zanthery {

// What a writer takes beyond the image and the output name.
struct WriterArguments {
  int32_t tapeId;
  const std::string& defineText;
};

struct Format {
  std::string_view key;          // the command line's name, "ihex"
  std::string_view caption;      // the window's buttons, "Intel HEX (.ihex)"
  std::string_view description;  // the command line's help
  // File-name extensions with their dot, the usual one first; an unused slot is empty.
  std::array<std::string_view, 2> extensions;
  void (*reader)();  // none for a format that is only written
  void (*writer)(const WriterArguments&);
  bool onePartPerFile;  // one file per part, named by the per-part rule
  bool tapeId;          // the reader finds a tape ID and the writer takes one

  std::span<const std::string_view> extensionList() const {
    return {extensions.data(), extensions[1].empty() ? size_t{1} : size_t{2}};
  }
  // The chooser's masks: "*" and an extension, one for each.
  std::vector<std::string> masks() const;
};

// Every format, in the order the run's dispatch tests them.
extern const std::span<const Format> FORMATS;

// The format of that key; nullptr for none.
const Format* FINDFORMAT(std::string_view key);
// The format of a key the program itself names; an unknown key is a fault of the program.
const Format& FORMAT(std::string_view key);
// The format whose extension the file name ends in, in any case; nullptr for none.
const Format* FORMATFOREXTENSION(std::string_view fileName);

}  // namespace zanthery
