#include "formats.h"

#include <algorithm>
#include <stdexcept>

#include "detectors.h"
#include "loadhexformats.h"
#include "savehexformats.h"

namespace zanthery {

namespace {

// A writer that takes nothing beyond the image.
template <void (*WRITER)()>
void PLAIN(const WriterArguments&) {
  WRITER();
}

constexpr Format TABLE[] = {
    {"bin",
     "Binary (.bin)",
     "raw binary",
     {".bin"},
     LOADBINFILE,
     PLAIN<SAVEBINFILE>,
     true,
     false,
     DETECTANYTHING,
     "raw binary",
     "",
     0,
     false,
     true},
    {"prg",
     "PRG (.prg)",
     "binary behind a 2-byte load address",
     {".prg"},
     LOADPRGFILE,
     PLAIN<SAVEPRGFILE>,
     true,
     false,
     DETECTANYTHING,
     "PRG",
     "",
     0,
     false},
    {"hex",
     "HEX (.hex)",
     "plain hex digits, 32 bytes to a line",
     {".hex"},
     LOADHEXFILE,
     SAVEHEXFILE,
     true,
     false,
     DETECTHEXFILE,
     "plain hex",
     "",
     255,
     false,
     true},
    {"ihex",
     "Intel HEX (.ihex)",
     "Intel HEX records",
     {".ihex"},
     LOADINTELHEXFILE,
     SAVEINTELHEXFILE,
     false,
     false,
     DETECTINTELHEXFILE,
     "Intel HEX",
     "Intel HEX records",
     255,
     true},
    {"mos",
     "MOS papertape (.pap, .ptp)",
     "MOS papertape",
     {".pap", ".ptp"},
     LOADMOSPAPERTAPE,
     SAVEMOSPAPERTAPE,
     false,
     false,
     DETECTMOSPAPERTAPE,
     "MOS papertape",
     "MOS papertape records",
     255,
     false},
    {"tim",
     "TIM papertape (.tim)",
     "TIM papertape",
     {".tim"},
     LOADTIMPAPERTAPE,
     SAVETIMPAPERTAPE,
     false,
     false,
     DETECTTIMPAPERTAPE,
     "TIM papertape",
     "TIM papertape records",
     255,
     false},
    {"srec",
     "Motorola Srec (.srec)",
     "Motorola S-records",
     {".srec"},
     LOADMOTOROLASREC,
     SAVEMOTOROLASREC,
     false,
     false,
     DETECTMOTOROLASREC,
     "Motorola S-records",
     "Motorola S-records",
     252,
     true},
    {"apple1",
     "Apple 1 HEX (.ahex)",
     "Apple 1 monitor hex",
     {".ahex"},
     LOADAPPLE1HEX,
     SAVEAPPLE1HEX,
     true,
     false,
     DETECTAPPLE1HEX,
     "Apple 1 hex",
     "Apple 1 hex lines",
     255,
     true},
    {"kim",
     "KIM-1 Tape (.tap)",
     "KIM-1 tape",
     {".tap"},
     LOADKIMTAPE,
     [](const WriterArguments& arguments) { SAVEKIMTAPE(arguments.tapeId); },
     true,
     true,
     DETECTKIMTAPE,
     "KIM-1 tape",
     "a KIM-1 tape",
     0,
     false},
    {"asm",
     "Define Byte",
     "assembler source, define bytes",
     {".asm"},
     nullptr,
     SAVEDEFINETYPE,
     false,
     false,
     nullptr,
     "Define Byte source",
     "",
     255,
     false},
};

bool isSeparator(char c) {
  return c == '/' || c == '\\';
}

bool sameIgnoringCase(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    return lower(x) == lower(y);
  });
}

}  // namespace

constinit const std::span<const Format> FORMATS{TABLE};

std::vector<std::string> Format::masks() const {
  std::vector<std::string> all;
  for (const std::string_view extension : extensionList()) {
    std::string& mask = all.emplace_back("*");
    mask += extension;
  }
  return all;
}

const Format* FINDFORMAT(std::string_view key) {
  for (const Format& format : FORMATS) {
    if (format.key == key) return &format;
  }
  return nullptr;
}

const Format& FORMAT(std::string_view key) {
  if (const Format* format = FINDFORMAT(key)) return *format;
  throw std::logic_error("no format " + std::string(key));
}

const Format* FORMATFOREXTENSION(std::string_view fileName) {
  size_t nameStart = fileName.size();
  while (nameStart > 0 && !isSeparator(fileName[nameStart - 1]))
    --nameStart;
  const size_t dot = fileName.rfind('.');
  // A name that begins with its only dot is hidden, not given an extension.
  if (dot == std::string_view::npos || dot <= nameStart) return nullptr;
  const std::string_view extension = fileName.substr(dot);
  for (const Format& format : FORMATS) {
    for (const std::string_view known : format.extensionList()) {
      if (sameIgnoringCase(known, extension)) return &format;
    }
  }
  return nullptr;
}

}  // namespace zanthery
