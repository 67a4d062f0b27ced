#include "enginetest.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "hextext.h"

namespace zanthery::test {

void resetEngine() {
  if (LOADFILEOPEN) LOADFILE.close();
  if (SAVEFILEOPEN) {
    try {
      SAVEFILE.close();
    } catch (const IoError&) {
    }
  }
  LOADFILE.close();
  RESETCONVERSIONSTATE();
  BUFFER.fill(0);
  EXITREASON.clear();
  ENDADDRESS = 0;
  EXPECTEDSET = TCHARSET{};
  SAVEFILEPATH.clear();
  FULLSAVEFILENAME.clear();
  SAVEFILENAME.clear();
  SAVEFILEEXTENSION.clear();
}

void openInput(std::string_view bytes) {
  LOADFILE.openMemory({reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()}, "input");
  LOADFILEOPEN = true;
}

bool readWith(void (*reader)(), std::string_view bytes) {
  resetEngine();
  openInput(bytes);
  reader();
  return HLOADED;
}

std::vector<TBUFFERPARTS> partsInUse() {
  std::vector<TBUFFERPARTS> parts;
  for (int32_t part = 1; part <= BUFFERS_INUSE; ++part) parts.push_back(BUFFERPARTS[part]);
  return parts;
}

bool operator==(const TBUFFERPARTS& a, const TBUFFERPARTS& b) {
  return a.BUFFERSTART == b.BUFFERSTART && a.BUFFEREND == b.BUFFEREND;
}

void PrintTo(const TBUFFERPARTS& part, std::ostream* out) {
  *out << "{" << INTTOHEX(part.BUFFERSTART, 4) << ", " << INTTOHEX(part.BUFFEREND, 4) << "}";
}

std::string imageBytes(int32_t start, int32_t end) {
  std::string bytes;
  for (int32_t address = start; address <= end; ++address) {
    bytes.push_back(static_cast<char>(BUFFER.at(static_cast<size_t>(address))));
  }
  return bytes;
}

void addPart(int32_t start, std::string_view bytes) {
  for (size_t i = 0; i < bytes.size(); ++i) {
    BUFFER.at(static_cast<size_t>(start) + i) = static_cast<uint8_t>(bytes[i]);
  }
  ++BUFFERS_INUSE;
  BUFFERPARTS[BUFFERS_INUSE] = {start, start + static_cast<int32_t>(bytes.size()) - 1};
}

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

void writeFile(const std::string& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path);
}

bool fileExists(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0;
}

std::string fixture(const std::string& relativePath) {
  return std::string(ZANTHERY_FIXTURES) + "/" + relativePath;
}

TempDir::TempDir() {
  const char* base = std::getenv("TMPDIR");
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/zanthery-test-XXXXXX";
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

std::vector<std::string> TempDir::names() const {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(path_)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

void RecordingHost::chooseSaveName(const std::string& name) {
  saveName = name;
  SPLITSAVEFILENAME(name);
}

std::vector<std::string> headerLines(const std::string& loadName, const std::string& saveName,
                                     const std::string& start) {
  return {"Conversion started",          "File to convert : ", loadName,
          "Start address   : " + start, "Save to         : " + saveName};
}

}  // namespace zanthery::test
