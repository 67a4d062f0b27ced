// What the engine's tests share: fresh state, input served from memory, a scratch directory,
// whole files, and a host that records what a run shows.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "formats.h"
#include "numbertext.h"
#include "state.h"

namespace zanthery {
void PrintTo(const TBUFFERPARTS& part, std::ostream* out);
}

namespace zanthery::test {

// The state of a newly created window, with the image cleared and no file open.
void resetEngine();

// Serves `bytes` as the input file, as the run opens it before a reader.
void openInput(std::string_view bytes);

// What a run that asks for no shape of its own hands a writer.
extern const WriterArguments NOSHAPE;

// The reader and the writer of the format of that key, as its row names them.
void (*reader(std::string_view key))();
void (*writer(std::string_view key))(const WriterArguments&);

// Resets the engine, serves `bytes` and calls `reader` with the start address `start`, as the run
// does; true when it loaded.
bool readWith(void (*reader)(), std::string_view bytes, int32_t start = 0);
// Writes the image in place as `format` under the chosen name `chosenName`, split as closing the
// save-file chooser splits it, and closes what the writer left open; true when it saved.
bool writeWith(const Format& format, const std::string& chosenName, int32_t tapeId = 0,
               const std::string& defineText = ".byte $");

// The image's bytes from `start` to `end` inclusive.
std::string imageBytes(int32_t start, int32_t end);
// Puts `bytes` into the image at `start` and records them as the next part.
void addPart(int32_t start, std::string_view bytes);

std::string readFile(const std::string& path);
// Every byte left in `file`, its end tested before each one, as the readers test it.
std::string readAll(LoadByteFile& file);
void writeFile(const std::string& path, std::string_view bytes);
bool fileExists(const std::string& path);
std::string fixture(const std::string& relativePath);

// The names of the files in a directory, sorted.
std::vector<std::string> namesIn(const std::string& directory);

// A fresh directory under the system's temporary directory, removed with everything in it.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }
  // The names of the files in it, sorted.
  std::vector<std::string> names() const;

 private:
  std::string path_;
};

// The rows of the format table that `holds`, for tests instantiated over them, each named by
// its key (keyOf).
std::vector<const Format*> formatsWhere(bool (*holds)(const Format&));
std::string keyOf(const testing::TestParamInfo<const Format*>& row);

// A part in use with its bytes.
struct Part {
  int32_t start;
  int32_t end;
  std::string bytes;
  bool operator==(const Part&) const = default;
};
using Parts = std::vector<Part>;
// As "0300-0302 A90060".
void PrintTo(const Part& part, std::ostream* out);
// The parts in use with their bytes.
Parts partsLoaded();

// The execution address the image holds, as "0300, S9 record"; "none" where it holds none.
std::string execAddressHeld();

// Replaces the part table by `count` parts of 1 to `maxSize` random bytes at random addresses,
// in random order, no two of them overlapping or touching; the same seed gives the same image.
void makeRandomImage(uint32_t seed, int32_t count, int32_t maxSize);

// While it lives, a write that would take a file past `bytes` fails with "File too large"
// instead of ending the process.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(uint64_t bytes);
  ~FileSizeLimit();
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;
  // The same limit in a child about to start a program.
  static void setInChild(uint64_t bytes);

 private:
  uint64_t before_;
  void (*handler_)(int);
};

// A tmpfs of `kib` KiB with room for `inodes` files and directories, its own root among them,
// mounted on the directory `path` while it lives and seen only by this process and the programs
// it starts. It needs the superuser; where it could not be mounted, why() says why.
class SmallFileSystem {
 public:
  SmallFileSystem(const std::string& path, size_t kib, size_t inodes);
  ~SmallFileSystem();
  SmallFileSystem(const SmallFileSystem&) = delete;
  SmallFileSystem& operator=(const SmallFileSystem&) = delete;
  const std::string& why() const { return why_; }

 private:
  std::string path_;
  std::string why_;
};

// Takes all but `blocks` of the free blocks of the file system that `directory` lies on, by a
// file named "filler" in it: the size of a block, or 0 where fewer are free or the filler did not
// leave exactly that many.
size_t fillAllButBlocks(const std::string& directory, size_t blocks);

// In a child about to start a program: the rights of the user nobody, for whom a directory's
// permission bits count as they do for any user but the superuser.
void becomeNobody();

// A program run without a shell, with its exit status and what it wrote.
struct ProcessResult {
  int status;  // the exit status, or 128 + the signal that ended it
  std::string out;
  std::string err;
  long peakKiB = 0;  // the most memory it held
};
ProcessResult runProcess(const std::vector<std::string>& argv, const std::string& input = "");
// As runProcess, calling `inChild` in the child just before the program starts: to set a limit,
// take another user or point a stream elsewhere.
ProcessResult runProcess(const std::vector<std::string>& argv, const std::string& input,
                         const std::function<void()>& inChild);
// The built zanthery-cli.
std::string cliPath();
// A test copy of zanthery-cli that, with ZANTHERY_TEST_PAUSE naming a file, stops at the first
// buffer of an output written: it writes the name of the file written, a replacement's hidden
// file or a file written in place, into that file and waits for a signal.
std::string pausingCliPath();
// A copy of `program` that the user nobody can start, whatever the modes of the directories
// above the build: a tree cloned into a directory of mode 0700 is closed to that user.
std::string startableByNobody(const std::string& program);

// Where the writer of `format` holds the small images the every-format tests write: `usual`
// itself, or the same address in a cartridge's first chip at 8000, whose writer holds no byte
// elsewhere below E000; and at most how many bytes there.
int32_t heldAddress(const Format& format, int32_t usual);
size_t heldLength(const Format& format, size_t usual);
// How many parts with bytes the writer of `format` holds: one for a single memory vector.
int32_t heldParts(const Format& format);

// The failure text of the writer of format `key` when it cannot create the file it would write
// for a one-part image under the chosen name `chosenName`.
std::string cannotCreateText(std::string_view key, const std::string& chosenName);

}  // namespace zanthery::test
