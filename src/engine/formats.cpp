/*
 * Keeps the one table of formats and answers lookups in it by key, by file extension and by row
 * position. The lookups walk FORMATS from its first row and stop at the first match, so row order
 * decides between formats that share an extension. FORMATFOREXTENSION chains the path helpers:
 * SPLITPATH isolates the name, EXTENSIONOF cuts its ending, and namesKnown supplies what each row
 * answers to.
 */
#include "formats.h"

#include <algorithm>
#include <stdexcept>

namespace zanthery {

// Each format's row is in its file under formats/; the table holds them in the order the run's
// dispatch tests them.
extern const Format BINFORMAT;
extern const Format PRGFORMAT;
extern const Format HEXFORMAT;
extern const Format INTELHEXFORMAT;
extern const Format MOSFORMAT;
extern const Format TIMFORMAT;
extern const Format SRECFORMAT;
extern const Format APPLE1FORMAT;
extern const Format KIMFORMAT;
extern const Format CRTFORMAT;
extern const Format DOS33FORMAT;
extern const Format AMSDOSFORMAT;
extern const Format TEKFORMAT;
extern const Format XTEKFORMAT;
extern const Format ASCIIFORMAT;
extern const Format ASMFORMAT;
extern const Format CARRAYFORMAT;
extern const Format VMEMFORMAT;
extern const Format MIFFORMAT;
extern const Format COEFORMAT;

constexpr const Format* TABLE[] = {
    &BINFORMAT,   &PRGFORMAT,    &HEXFORMAT,    &INTELHEXFORMAT, &MOSFORMAT,
    &TIMFORMAT,   &SRECFORMAT,   &APPLE1FORMAT, &KIMFORMAT,      &CRTFORMAT,
    &DOS33FORMAT, &AMSDOSFORMAT, &TEKFORMAT,    &XTEKFORMAT,     &ASCIIFORMAT,
    &ASMFORMAT,   &CARRAYFORMAT, &VMEMFORMAT,   &MIFFORMAT,      &COEFORMAT,
};

namespace {

bool sameIgnoringCase(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    // Folds only A to Z, whatever the locale: 'A' is 65 and becomes 97, 'a'.
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    return lower(x) == lower(y);
  });
}

}  // namespace

// constinit fixes the table before any dynamic initialisation runs, so start-up code elsewhere can
// already search it.
constinit const FormatTable FORMATS{TABLE};

size_t FormatTable::indexOf(const Format& format) const {
  for (size_t i = 0; i < rows_.size(); ++i) {
    // Compares addresses, not keys: a copy of a row is not found and ends in the throw.
    if (rows_[i] == &format) return i;
  }
  throw std::logic_error("no row for format " + std::string(format.key));
}

std::vector<std::string> Format::masks() const {
  std::vector<std::string> all;
  for (const std::string_view extension : extensionList()) {
    // An empty extension leaves the bare "*", which matches every name; ".ahex" gives "*.ahex".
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

// For keys that must exist; FINDFORMAT returns null instead, for keys that may not.
const Format& FORMAT(std::string_view key) {
  if (const Format* format = FINDFORMAT(key)) return *format;
  throw std::logic_error("no format " + std::string(key));
}

std::vector<std::string_view> Format::namesKnown() const {
  std::vector<std::string_view> names;
  for (const std::string_view extension : extensionList()) {
    // The empty entry serves only masks(); it names no extension.
    if (!extension.empty()) names.push_back(extension);
  }
  names.insert(names.end(), alsoNamed.begin(), alsoNamed.end());
  return names;
}

const Format* FORMATFOREXTENSION(std::string_view fileName) {
  // Splitting first keeps a dot in a directory out of it: "v1.2/game" has no extension.
  const std::string_view extension = EXTENSIONOF(SPLITPATH(fileName).name);
  if (extension.empty()) return nullptr;
  for (const Format& format : FORMATS) {
    for (const std::string_view known : format.namesKnown()) {
      if (sameIgnoringCase(known, extension)) return &format;
    }
  }
  return nullptr;
}

PathPieces SPLITPATH(std::string_view path) {
  const size_t separator = path.find_last_of("/\\");
  // "dir/a.b" has its separator at 3, so the name starts at 4 and the directory keeps its "/".
  const size_t nameStart = separator == std::string_view::npos ? 0 : separator + 1;
  return {path.substr(0, nameStart), path.substr(nameStart)};
}

std::string_view EXTENSIONOF(std::string_view name) {
  const size_t dot = name.rfind('.');
  // "a.tar.gz" gives ".gz"; a leading dot alone, as in ".profile", counts as part of the name.
  return dot == std::string_view::npos || dot == 0 ? std::string_view() : name.substr(dot);
}

}  // namespace zanthery
