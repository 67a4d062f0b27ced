#include "outputname.h"

#include <sys/stat.h>

#include <filesystem>
#include <string_view>
#include <utility>

namespace zanthery {

namespace {

// The same file by its name: both made absolute and cleaned of "." and "..", as the window shows
// a name in full.
bool sameName(const std::string& a, const std::string& b) {
  std::error_code error;
  const std::filesystem::path first = std::filesystem::absolute(a, error).lexically_normal();
  const std::filesystem::path second = std::filesystem::absolute(b, error).lexically_normal();
  return first == second;
}

// The folder, through its last "/", and the file's own name: a path of this system.
std::pair<std::string_view, std::string_view> folderAndName(std::string_view path) {
  const size_t slash = path.rfind('/');
  const size_t name = slash == std::string_view::npos ? 0 : slash + 1;
  return {path.substr(0, name), path.substr(name)};
}

}  // namespace

std::string PROPOSEDOUTPUT(const std::string& input, const Format& format) {
  const auto [folder, name] = folderAndName(input);
  const std::string_view base = name.substr(0, name.rfind('.'));
  if (base.empty()) return {};
  const std::string proposed =
      std::string(folder) + std::string(base) + std::string(format.extensions[0]);
  return sameName(proposed, input) ? std::string() : proposed;
}

bool TAKESEXTENSION(const std::string& name) {
  struct stat info {};
  return !name.empty() && EXTENSIONOF(folderAndName(name).second).empty() &&
         ::stat(name.c_str(), &info) != 0;
}

OutputNaming NAMINGOF(const std::string& name) {
  if (name.empty()) return OutputNaming::None;
  return TAKESEXTENSION(name) ? OutputNaming::ExtensionAdded : OutputNaming::Person;
}

}  // namespace zanthery
