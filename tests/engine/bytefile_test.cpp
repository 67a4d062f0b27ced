/*
 * Exercises the buffered byte reader and writer on real files, a pipe, memory and the device
 * /dev/full, with failures expected as IoError carrying the file's name and the system's text.
 * Reading goes open, then read until eof(); writing goes create, write, close, and one object may
 * be used for several files in turn. Since written bytes are buffered, an error may first show at
 * flush or close, and bytes neither flushed nor closed are lost. The tests need a system with
 * /dev/full and /dev/fd, as Linux has.
 */
#include "bytefile.h"

#include <sys/stat.h>
#include <unistd.h>

#include "enginetest.h"

namespace zanthery {
namespace {

using test::TempDir;
using test::writeFile;

// Every byte of `file`, testing the end before each one.
std::string readAll(LoadByteFile& file) {
  std::string bytes;
  // Reading goes on from the current position, so after an earlier read() the result holds just
  // the rest.
  while (!file.eof())
    bytes.push_back(static_cast<char>(file.read()));
  return bytes;
}

TEST(LoadByteFile, TellsTheEndExactlyAndRefusesToReadPastIt) {
  TempDir dir;
  const std::string name = dir.file("three");
  writeFile(name, "abc");
  LoadByteFile file;
  file.open(name);
  EXPECT_EQ(file.size(), 3);
  EXPECT_EQ(readAll(file), "abc");
  EXPECT_TRUE(file.eof());
  try {
    file.read();
    FAIL() << "read past the end";
  } catch (const IoError& error) {
    EXPECT_EQ(error.fileName(), name);
    EXPECT_EQ(error.description(), "Read past end of file");
    EXPECT_EQ(std::string(error.what()), name + ": Read past end of file");
  }
}

TEST(LoadByteFile, ReadsFilesLargerThanItsBufferWhole) {
  TempDir dir;
  // The 3 odd bytes make the last refill a short one. i * 131 alone repeats every 256 bytes;
  // adding i >> 16 changes the pattern every 64 KiB, so a block read twice or out of place shows
  // up.
  std::string big(20 * 1024 * 1024 + 3, '\0');
  for (size_t i = 0; i < big.size(); ++i)
    big[i] = static_cast<char>(i * 131 + (i >> 16));
  writeFile(dir.file("big"), big);
  LoadByteFile file;
  file.open(dir.file("big"));
  EXPECT_EQ(file.size(), static_cast<int64_t>(big.size()));
  EXPECT_EQ(readAll(file), big);
}

TEST(LoadByteFile, RefusesMissingFilesAndDirectories) {
  TempDir dir;
  LoadByteFile file;
  // A directory can be opened for reading on Linux and fails only when read, yet the error is
  // expected from open() itself. The same object is used again after the first failure.
  const struct {
    std::string name;
    const char* description;
  } cases[] = {{dir.file("missing"), "No such file or directory"}, {dir.path(), "Is a directory"}};
  for (const auto& c : cases) {
    try {
      file.open(c.name);
      FAIL() << c.name;
    } catch (const IoError& error) {
      EXPECT_EQ(error.fileName(), c.name);
      EXPECT_EQ(error.description(), c.description);
    }
  }
}

TEST(LoadByteFile, KnowsTheSizeOfAPipeWithoutLosingABite) {
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  // Five bytes fit into the pipe's own buffer, so this write cannot block although nobody reads
  // yet. Closing the write end afterwards is what lets the reader meet an end of file.
  ASSERT_EQ(::write(ends[1], "\x01\x08xyz", 5), 5);
  ::close(ends[1]);
  LoadByteFile file;
  // Opening the /dev/fd path gives the reader a descriptor of its own, so the test's read end can
  // be closed, but only after this call.
  file.open("/dev/fd/" + std::to_string(ends[0]));
  ::close(ends[0]);
  EXPECT_EQ(file.read(), 0x01);
  // The size is the total, not the rest: one byte already read plus four to come. A pipe has no
  // size to ask the system for, and finding it must not use up the bytes still unread.
  EXPECT_EQ(file.size(), 5);
  EXPECT_EQ(readAll(file), "\x08xyz");
}

TEST(LoadByteFile, ServesMemoryAsAFile) {
  const uint8_t bytes[] = {1, 2};
  LoadByteFile file;
  file.openMemory(bytes, "in memory");
  EXPECT_EQ(file.size(), 2);
  EXPECT_EQ(readAll(file), "\x01\x02");
  EXPECT_THROW(file.read(), IoError);
}

TEST(SaveByteFile, WritesEveryByteInOrder) {
  TempDir dir;
  std::string bytes(3 * 1024 * 1024 + 17, '\0');
  // 251 is prime, so the pattern never falls in step with a buffer whose size is a power of two,
  // and a block dropped or written twice changes the result.
  for (size_t i = 0; i < bytes.size(); ++i)
    bytes[i] = static_cast<char>(i % 251);
  SaveByteFile file;
  file.create(dir.file("out"));
  for (const char c : bytes)
    file.write(static_cast<uint8_t>(c));
  file.close();
  EXPECT_FALSE(file.isOpen());
  EXPECT_EQ(test::readFile(dir.file("out")), bytes);
}

TEST(SaveByteFile, ReportsAFullDeviceNoLaterThanAtClose) {
  SaveByteFile file;
  file.create("/dev/full");
  // Outside the try on purpose: /dev/full opens normally and refuses the actual writing, and three
  // bytes are still in the buffer here.
  file.write("abc");
  try {
    file.close();
    FAIL() << "close of a full device succeeded";
  } catch (const IoError& error) {
    EXPECT_EQ(std::string(error.what()), "/dev/full: No space left on device");
  }
  EXPECT_FALSE(file.isOpen());
  // The failed close has already given up the file, so a second one has nothing to report.
  EXPECT_NO_THROW(file.close());
}

TEST(SaveByteFile, DropsWhatAFailedFlushCouldNotWrite) {
  SaveByteFile file;
  file.create("/dev/full");
  file.write('x');
  EXPECT_THROW(file.flush(), IoError);
  // A failed flush leaves the file open but empties the buffer; otherwise close() would try the
  // same byte again and throw.
  EXPECT_TRUE(file.isOpen());
  EXPECT_NO_THROW(file.close());
}

TEST(SaveByteFile, RefusesAFileInAMissingDirectory) {
  TempDir dir;
  SaveByteFile file;
  try {
    file.create(dir.file("missing/out"));
    FAIL();
  } catch (const IoError& error) {
    EXPECT_EQ(error.description(), "No such file or directory");
  }
  EXPECT_FALSE(file.isOpen());
}

TEST(SaveByteFile, ReplacesAFileKeepingItsPermissions) {
  TempDir dir;
  const std::string name = dir.file("out");
  writeFile(name, "old contents");
  // chmod ignores the umask, so the mode is exactly 0640. The new text is shorter than the old, so
  // leftovers would show as well.
  ASSERT_EQ(::chmod(name.c_str(), 0640), 0);
  SaveByteFile file;
  file.create(name);
  file.write("new");
  file.close();
  EXPECT_EQ(test::readFile(name), "new");
  struct stat info {};
  ASSERT_EQ(::stat(name.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0640u);

  // A file a failed run never closed holds what was written, none of what it held before.
  {
    // Going out of scope without close() must not write the buffer: "ab" was flushed and stays,
    // "lost" is dropped.
    SaveByteFile unclosed;
    unclosed.create(name);
    unclosed.write("ab");
    unclosed.flush();
    unclosed.write("lost");
  }
  EXPECT_EQ(test::readFile(name), "ab");
}

// create() has to empty the existing file in place. Writing a new file and renaming it over the
// name would replace the symbolic link and part the hard link from its target.
TEST(SaveByteFile, WritesThroughLinksToTheFileTheyName) {
  TempDir dir;
  const std::string target = dir.file("target");
  writeFile(target, "old");
  ASSERT_EQ(::symlink(target.c_str(), dir.file("symbolic").c_str()), 0);
  ASSERT_EQ(::link(target.c_str(), dir.file("hard").c_str()), 0);
  SaveByteFile file;
  file.create(dir.file("symbolic"));
  file.write("via symbolic");
  file.close();
  EXPECT_EQ(test::readFile(target), "via symbolic");
  file.create(dir.file("hard"));
  file.write("via hard");
  file.close();
  EXPECT_EQ(test::readFile(target), "via hard");
  struct stat info {};
  // lstat looks at the link itself, where stat would follow it to the target.
  ASSERT_EQ(::lstat(dir.file("symbolic").c_str(), &info), 0);
  EXPECT_TRUE(S_ISLNK(info.st_mode));
}

TEST(SaveByteFile, KeepsFilesInMemoryWhenCapturing) {
  TempDir dir;
  std::map<std::string, std::string> files;
  SaveByteFile file;
  // From here on, create() makes entries in the map, keyed by the full name given, and nothing
  // reaches the disk.
  file.captureInMemory(&files);
  file.create(dir.file("a"));
  file.write("one");
  file.close();
  file.create(dir.file("a"));  // emptied, as on disk
  file.write("two");
  file.close();
  EXPECT_EQ(files, (std::map<std::string, std::string>{{dir.file("a"), "two"}}));
  EXPECT_TRUE(dir.names().empty());
}

}  // namespace
}  // namespace zanthery
