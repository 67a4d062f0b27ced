/*
 * Works out output file names and formats from each other: a name proposed from the input, a
 * format picked by a name's extension, and a name changed to suit a newly picked format.
 * SHAREDEXTENSIONS holds the exceptions, where a format keeps an extension that would otherwise
 * point elsewhere; FORMATFOROUTPUT and RENAMEDFOROUTPUT both consult it through KEPTFOROUTPUT, so
 * the two agree.
 */
#include "outputname.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <string_view>
#include <utility>
#include <vector>

namespace zanthery {

namespace {

// The same file by its name: both made absolute and cleaned of "." and "..", as the window shows
// a name in full.
bool sameName(const std::string& a, const std::string& b) {
  // With an error code given, absolute reports failure there instead of throwing. The comparison
  // is of text alone, so links are not resolved and neither file has to exist.
  std::error_code error;
  const std::filesystem::path first = std::filesystem::absolute(a, error).lexically_normal();
  const std::filesystem::path second = std::filesystem::absolute(b, error).lexically_normal();
  return first == second;
}

// The folder, through its last "/", and the file's own name: a path of this system.
std::pair<std::string_view, std::string_view> folderAndName(std::string_view path) {
  const size_t slash = path.rfind('/');
  const size_t name = slash == std::string_view::npos ? 0 : slash + 1;
  // Both views point into path, so the string behind it must outlive them.
  return {path.substr(0, name), path.substr(name)};
}

// The formats that commonly go by an extension that names another, with that extension.
struct SharedExtension {
  std::string_view format;
  std::string_view extension;
};
constexpr SharedExtension SHAREDEXTENSIONS[] = {{"ihex", ".hex"}};

bool sameIgnoringCase(std::string_view a, std::string_view b) {
  // The size test comes first because equal reads as many characters from b as a has. tolower
  // needs the unsigned cast, being undefined for most negative values.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

bool namesFormat(std::string_view extension, const Format& format) {
  const std::vector<std::string_view> known = format.namesKnown();
  return std::any_of(known.begin(), known.end(),
                     [&](std::string_view name) { return sameIgnoringCase(name, extension); });
}

}  // namespace

std::string PROPOSEDOUTPUT(const std::string& input, const Format& format) {
  const auto [folder, name] = folderAndName(input);
  const std::string_view base = name.substr(0, name.rfind('.'));
  // A name such as ".prg" has nothing before its dot, so no name is proposed.
  if (base.empty()) return {};
  const std::string proposed =
      std::string(folder) + std::string(base) + std::string(format.extensions[0]);
  // No proposal is made where it would be the input itself, as when "game.hex" is to become a
  // format whose first extension is ".hex".
  return sameName(proposed, input) ? std::string() : proposed;
}

bool TAKESEXTENSION(const std::string& name) {
  struct stat info {};
  // Something already there under the bare name, even a directory, keeps the name as typed.
  return !name.empty() && EXTENSIONOF(folderAndName(name).second).empty() &&
         ::stat(name.c_str(), &info) != 0;
}

OutputNaming NAMINGOF(const std::string& name) {
  if (name.empty()) return OutputNaming::None;
  return TAKESEXTENSION(name) ? OutputNaming::ExtensionAdded : OutputNaming::Person;
}

bool KEPTFOROUTPUT(const std::string& name, const Format& checked) {
  const std::string_view extension = EXTENSIONOF(folderAndName(name).second);
  return std::any_of(
      std::begin(SHAREDEXTENSIONS), std::end(SHAREDEXTENSIONS), [&](const SharedExtension& shared) {
        return shared.format == checked.key && sameIgnoringCase(shared.extension, extension);
      });
}

const Format* FORMATFOROUTPUT(const std::string& name, const Format& checked) {
  // Asked first, so that "game.hex" stays with a checked "ihex" rather than going by its
  // extension. The pointer is then to the caller's own object.
  if (KEPTFOROUTPUT(name, checked)) return &checked;
  return FORMATFOREXTENSION(folderAndName(name).second);
}

std::string RENAMEDFOROUTPUT(const std::string& name, const Format& format) {
  const auto [folder, file] = folderAndName(name);
  const std::string_view extension = EXTENSIONOF(file);
  // Left alone are names without an extension, formats without one to give, and extensions the
  // format already knows in either case.
  if (extension.empty() || format.extensions[0].empty() || namesFormat(extension, format) ||
      KEPTFOROUTPUT(name, format))
    return name;
  return std::string(folder) + std::string(file.substr(0, file.size() - extension.size())) +
         std::string(format.extensions[0]);
}

}  // namespace zanthery
