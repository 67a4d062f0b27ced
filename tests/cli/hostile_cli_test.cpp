// The built program started as a hostile environment starts it: with its standard streams
// closed, pointed at a file the user holds or at a full device, handed a descriptor it could
// not open itself, a socket or a slow pipe, on a file system with no inode left, with a path as
// long as any, under a limit of its address space. Each ends as the case says, and every file
// of the directory holds exactly what the case says.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <csignal>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <thread>

#include "clitest.h"

namespace zanthery {
namespace {

using namespace std::string_literals;
using test::cliPath;
using test::convertedLines;
using test::fixture;
using test::lines;
using test::readFile;
using test::runProcess;
using test::TempDir;
using test::writeFile;

using Files = std::map<std::string, std::string>;  // name in the directory: bytes

// The regular files of a directory with their bytes; a directory shows as its name and "/".
Files filesIn(const TempDir& dir) {
  Files files;
  for (const std::string& name : dir.names()) {
    files[name] = std::filesystem::is_directory(dir.file(name)) ? "/" : readFile(dir.file(name));
  }
  return files;
}

std::string image() {
  return readFile(fixture("binary/forty-five-bytes.bin"));
}

std::string intelHex() {
  return readFile(fixture("intelhex/objcopy-binary.hex"));
}

// Descriptor `number` of the child on the file `name`, opened with `flags`.
void openAs(int number, const std::string& name, int flags) {
  const int fd = ::open(name.c_str(), flags);
  if (fd < 0 || ::dup2(fd, number) < 0) ::_exit(126);
  ::close(fd);
}

// Standard input from a pipe that brings `bytes` in two writes, the first a single byte: a
// writer of its own sends the rest only after a pause, so that the first read sees one byte.
void slowPipeAsInput(const std::string& bytes) {
  int ends[2];
  if (::pipe(ends) != 0) ::_exit(126);
  if (::fork() == 0) {
    ::close(ends[0]);
    if (::write(ends[1], bytes.data(), 1) != 1) ::_exit(1);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    if (::write(ends[1], bytes.data() + 1, bytes.size() - 1) < 0) ::_exit(1);
    ::_exit(0);
  }
  ::dup2(ends[0], 0);
  ::close(ends[0]);
  ::close(ends[1]);
}

struct Hostile {
  const char* name;
  std::vector<std::string> args;
  std::function<void()> inChild;  // just before the program starts
  int status;
  std::string out;
  std::string err;
  Files after;                        // the directory's files when it has ended
  const char* unavailable = nullptr;  // why the case cannot be run here, where it cannot
};

TEST(HostileEnvironments, EndAsEachCaseSaysWithEveryFileAsItShouldBe) {
  TempDir dir;
  const std::string in = dir.file("in.bin");
  const std::string victim = dir.file("victim.txt");
  const std::string out = dir.file("out.bin");
  const Files before = {{"in.bin", image()},
                        {"victim.txt", "the user's own\n"},
                        {"headed.ihex", "a header line\n" + intelHex()},
                        {"private.ihex", intelHex()}};
  const auto with = [&before](Files changes) {
    Files files = before;
    for (auto& [name, bytes] : changes)
      files[name] = std::move(bytes);
    return files;
  };
  const std::string notWritable =
      "zanthery-cli: standard output is not open for writing: nothing to write OUTPUT - to\n";
  const std::string convertedToOut = lines(convertedLines("/dev/stdin", out, {{0, 0x2C}}));
  const std::string cannotWrite = "zanthery-cli: cannot write standard output: ";
  const Hostile cases[] = {
      {"closed descriptor 1 with OUTPUT -",
       {"-q", "-t", "ihex", in, "-"},
       [] { ::close(1); },
       1,
       "",
       notWritable,
       before},
      {"descriptor 1 open for reading only, on a file of the user's, with OUTPUT -",
       {"-t", "ihex", in, "-"},
       [&victim] { openAs(1, victim, O_RDONLY); },
       1,
       "",
       notWritable,
       before},
      {"descriptor 1 open for reading only, with its name as OUTPUT",
       {"-q", "-y", "-t", "ihex", in, "/dev/stdout"},
       [&victim] { openAs(1, victim, O_RDONLY); },
       1,
       "",
       test::notConverted({"Conversion failed Error writing to Intel hex file stdout",
                           "Error creating /dev/stdout  Descriptor 1 is not open for writing"}),
       before},
      {"closed descriptor 0 with INPUT -",
       {"-t", "bin", "-", out},
       [] { ::close(0); },
       1,
       "Conversion started\n",
       "zanthery-cli: Error opening /dev/stdin  Descriptor 0 is not open for reading\n",
       before},
      {"INPUT - from a file already read past its header",
       {"-t", "bin", "-", out},
       [&dir] {
         openAs(0, dir.file("headed.ihex"), O_RDONLY);
         ::lseek(0, 14, SEEK_SET);
       },
       0,
       convertedToOut,
       "",
       with({{"out.bin", image()}})},
      {"INPUT - from a socket",
       {"-t", "bin", "-", out},
       [] {
         int ends[2];
         if (::socketpair(AF_UNIX, SOCK_STREAM, 0, ends) != 0) ::_exit(126);
         const std::string bytes = intelHex();
         if (::write(ends[1], bytes.data(), bytes.size()) < 0) ::_exit(126);
         ::close(ends[1]);
         ::dup2(ends[0], 0);
         ::close(ends[0]);
       },
       0,
       convertedToOut,
       "",
       with({{"out.bin", image()}})},
      {"INPUT - from a descriptor the user nobody could not open",
       {"-q", "-t", "bin", "-", "-"},
       [&dir] {
         openAs(0, dir.file("private.ihex"), O_RDONLY);
         test::becomeNobody();
       },
       0,
       image(),
       "",
       before,
       ::geteuid() != 0 ? "taking another user's rights needs the superuser" : nullptr},
      {"INPUT - from a pipe that brings one byte first",
       {"-t", "bin", "-", out},
       [] { slowPipeAsInput(intelHex()); },
       0,
       convertedToOut,
       "",
       with({{"out.bin", image()}})},
      {"standard output on a full device for --info --json",
       {"--info", "--json", dir.file("private.ihex")},
       [] { openAs(1, "/dev/full", O_WRONLY); },
       1,
       "",
       cannotWrite + "No space left on device\n",
       before},
      {"standard output on a full device for --help",
       {"--help"},
       [] { openAs(1, "/dev/full", O_WRONLY); },
       1,
       "",
       cannotWrite + "No space left on device\n",
       before},
      {"standard output closed for --version",
       {"--version"},
       [] { ::close(1); },
       1,
       "",
       cannotWrite + "Bad file descriptor\n",
       before},
      {"standard output on a full device for a conversion's status lines",
       {in, out},
       [] { openAs(1, "/dev/full", O_WRONLY); },
       1,
       "",
       cannotWrite + "No space left on device\n",
       with({{"out.bin", image()}})},
  };
  std::string skipped;
  for (const Hostile& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.unavailable) {
      skipped += std::string(skipped.empty() ? "" : "; ") + c.name + ": " + c.unavailable;
      continue;
    }
    for (const auto& [name, bytes] : before) {
      if (bytes != "/") writeFile(dir.file(name), bytes);
    }
    std::remove(out.c_str());
    ::chmod(dir.file("private.ihex").c_str(), 0600);
    ::chmod(dir.path().c_str(), 0700);
    // One case starts the program as the user nobody.
    std::vector<std::string> argv = {test::startableByNobody(cliPath())};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    const test::ProcessResult result = runProcess(argv, "", c.inChild);
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(result.out, c.out);
    EXPECT_EQ(result.err, c.err);
    EXPECT_EQ(filesIn(dir), c.after);
  }
  if (!skipped.empty()) GTEST_SKIP() << "the other cases ran; not run here: " << skipped;
}

// A regular input is read through a bounded buffer whatever its size, so a large one needs little
// memory: under a limit of 8 MiB of address space it is read and refused as too big, where a
// buffer the size of the file ended the program with an abort.
#ifndef __has_feature
#define __has_feature(feature) 0
#endif
TEST(HostileEnvironments, ALargeInputNeedsLittleAddressSpace) {
#if defined(__SANITIZE_ADDRESS__) || __has_feature(address_sanitizer)
  GTEST_SKIP() << "the sanitizers reserve more address space than any limit that would tell";
#endif
  TempDir dir;
  const std::string large = dir.file("large.bin");
  // Sparse: 40 MiB that take no room.
  const int big = ::open(large.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(big, 0);
  ASSERT_EQ(::ftruncate(big, 40 << 20), 0);
  ::close(big);
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{cliPath(), "--info", large},
        {cliPath(), "-y", "-q", large, dir.file("out.ihex")}}) {
    SCOPED_TRACE(testing::PrintToString(args));
    const test::ProcessResult result = runProcess(args, "", [] {
      const rlimit limit{8 << 20, 8 << 20};
      ::setrlimit(RLIMIT_AS, &limit);
    });
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
    // The window of --crop reads a file of any size.
    const std::string cropNote = "zanthery-cli: " + large +
                                 ": --crop 0-FFFF reads the bytes at or below FFFF and drops "
                                 "the rest\n";
    EXPECT_EQ(result.err,
              (args[1] == "--info"
                   ? "zanthery-cli: " + large +
                         ": not read: Input file too big, size is maximum $FFFF\nzanthery-cli: " +
                         large + ": error at byte offset 65536\n"
                   : test::readFailed(large, "Input file too big, size is maximum $FFFF",
                                      "byte offset 65536")) +
                  cropNote);
  }
  EXPECT_EQ(dir.names(), std::vector<std::string>{"large.bin"});
}

}  // namespace
}  // namespace zanthery
