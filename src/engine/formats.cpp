#include "formats.h"

#include <algorithm>
#include <stdexcept>

#include "detectors.h"
#include "loadhexformats.h"
#include "savehexformats.h"

namespace zanthery {

namespace {

// A writer that takes nothing beyond the image, as the table's writers are called.
template <void (*WRITER)()>
void IMAGEONLYWRITER(const WriterArguments&) {
  WRITER();
}

void KIMTAPEWRITER(const WriterArguments& arguments) {
  SAVEKIMTAPE(arguments.tapeId);
}

constexpr Format TABLE[] = {
    {.key = "bin",
     .caption = "Binary (.bin)",
     .helpLine = "raw binary",
     .extensions = {".bin"},
     .reader = LOADBINFILE,
     .writer = IMAGEONLYWRITER<SAVEBINFILE>,
     .detector = DETECTANYTHING,
     .longName = "raw binary",
     .onePartPerFile = true,
     .placedAtStart = true},
    {.key = "prg",
     .caption = "PRG (.prg)",
     .helpLine = "binary behind a 2-byte load address",
     .extensions = {".prg"},
     .reader = LOADPRGFILE,
     .writer = IMAGEONLYWRITER<SAVEPRGFILE>,
     .detector = DETECTANYTHING,
     .longName = "PRG",
     .onePartPerFile = true},
    {.key = "hex",
     .caption = "HEX (.hex)",
     .helpLine = "plain hex digits, 32 bytes to a line",
     .extensions = {".hex"},
     .reader = LOADHEXFILE,
     .writer = SAVEHEXFILE,
     .detector = DETECTHEXFILE,
     .longName = "plain hex",
     .maxLineBytes = 255,
     .onePartPerFile = true,
     .placedAtStart = true},
    {.key = "ihex",
     .caption = "Intel HEX (.ihex)",
     .helpLine = "Intel HEX records",
     .extensions = {".ihex"},
     .reader = LOADINTELHEXFILE,
     .writer = SAVEINTELHEXFILE,
     .detector = DETECTINTELHEXFILE,
     .longName = "Intel HEX",
     .contentName = "Intel HEX records",
     .maxLineBytes = 255,
     .holdsExecAddress = true},
    {.key = "mos",
     .caption = "MOS papertape (.pap, .ptp)",
     .helpLine = "MOS papertape",
     .extensions = {".pap", ".ptp"},
     .reader = LOADMOSPAPERTAPE,
     .writer = SAVEMOSPAPERTAPE,
     .detector = DETECTMOSPAPERTAPE,
     .longName = "MOS papertape",
     .contentName = "MOS papertape records",
     .maxLineBytes = 255},
    {.key = "tim",
     .caption = "TIM papertape (.tim)",
     .helpLine = "TIM papertape",
     .extensions = {".tim"},
     .reader = LOADTIMPAPERTAPE,
     .writer = SAVETIMPAPERTAPE,
     .detector = DETECTTIMPAPERTAPE,
     .longName = "TIM papertape",
     .contentName = "TIM papertape records",
     .maxLineBytes = 255},
    {.key = "srec",
     .caption = "Motorola Srec (.srec)",
     .helpLine = "Motorola S-records",
     .extensions = {".srec"},
     .reader = LOADMOTOROLASREC,
     .writer = SAVEMOTOROLASREC,
     .detector = DETECTMOTOROLASREC,
     .longName = "Motorola S-records",
     .contentName = "Motorola S-records",
     .maxLineBytes = 252,
     .holdsExecAddress = true},
    {.key = "apple1",
     .caption = "Apple 1 HEX (.ahex)",
     .helpLine = "Apple 1 monitor hex",
     .extensions = {".ahex"},
     .reader = LOADAPPLE1HEX,
     .writer = SAVEAPPLE1HEX,
     .detector = DETECTAPPLE1HEX,
     .longName = "Apple 1 hex",
     .contentName = "Apple 1 hex lines",
     .maxLineBytes = 255,
     .onePartPerFile = true,
     .holdsExecAddress = true},
    {.key = "kim",
     .caption = "KIM-1 Tape (.tap)",
     .helpLine = "KIM-1 tape",
     .extensions = {".tap"},
     .reader = LOADKIMTAPE,
     .writer = KIMTAPEWRITER,
     .detector = DETECTKIMTAPE,
     .longName = "KIM-1 tape",
     .contentName = "a KIM-1 tape",
     .onePartPerFile = true,
     .carriesTapeId = true},
    {.key = "asm",
     .caption = "Define Byte",
     .helpLine = "assembler source, define bytes",
     .extensions = {".asm"},
     .writer = SAVEDEFINETYPE,
     .longName = "Define Byte source",
     .maxLineBytes = 255},
};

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
  const std::string_view extension = EXTENSIONOF(SPLITPATH(fileName).name);
  if (extension.empty()) return nullptr;
  for (const Format& format : FORMATS) {
    for (const std::string_view known : format.extensionList()) {
      if (sameIgnoringCase(known, extension)) return &format;
    }
  }
  return nullptr;
}

PathPieces SPLITPATH(std::string_view path) {
  const size_t separator = path.find_last_of("/\\");
  const size_t nameStart = separator == std::string_view::npos ? 0 : separator + 1;
  return {path.substr(0, nameStart), path.substr(nameStart)};
}

std::string_view EXTENSIONOF(std::string_view name) {
  const size_t dot = name.rfind('.');
  return dot == std::string_view::npos || dot == 0 ? std::string_view() : name.substr(dot);
}

}  // namespace zanthery
