// Names that stand for the process's own descriptors (/dev/stdout, /dev/fd/N, links to them):
// written and read through those descriptors where they stand, never opened anew.
#include "bytefile.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <functional>
#include <thread>

#include "enginetest.h"

namespace zanthery {
namespace {

using test::namesIn;
using test::readAll;
using test::readFile;
using test::TempDir;
using test::writeFile;

// A name of an open descriptor, such as /dev/stdout, is written through it where it stands:
// appended to a file opened for appending, at the position of any other, never cut.
TEST(SaveByteFile, WritesANameOfAnOpenDescriptorThroughIt) {
  TempDir dir;
  const std::string log = dir.file("log");
  writeFile(log, "earlier\n");
  const int appending = ::open(log.c_str(), O_WRONLY | O_APPEND);
  ASSERT_GE(appending, 0);
  const std::string fd = std::to_string(appending);
  ASSERT_EQ(::symlink(("/proc/self/fd/" + fd).c_str(), dir.file("link").c_str()), 0);
  const std::vector<std::string> names = {"/dev/fd/" + fd, "/proc/self/fd/" + fd,
                                          "/proc/" + std::to_string(::getpid()) + "/fd/" + fd,
                                          dir.file("link")};
  std::string expected = "earlier\n";
  for (const std::string& name : names) {
    SaveByteFile file;
    file.create(name);
    file.write(name + "\n");
    file.close();
    expected += name + "\n";
  }
  ::close(appending);
  EXPECT_EQ(readFile(log), expected);
  EXPECT_EQ(dir.names(), (std::vector<std::string>{"link", "log"}));

  writeFile(log, "abcdef");
  const int positioned = ::open(log.c_str(), O_WRONLY);
  ASSERT_GE(positioned, 0);
  ASSERT_EQ(::lseek(positioned, 2, SEEK_SET), 2);
  SaveByteFile file;
  file.create("/dev/fd/" + std::to_string(positioned));
  file.write("XY");
  file.close();
  EXPECT_EQ(::lseek(positioned, 0, SEEK_CUR), 4);
  ::close(positioned);
  EXPECT_EQ(readFile(log), "abXYef");
}

// A name of a descriptor open for reading only stands for that descriptor, never for the file
// it has open: nothing replaces or truncates that file.
TEST(SaveByteFile, RefusesANameOfADescriptorNotOpenForWriting) {
  TempDir dir;
  writeFile(dir.file("victim"), "the user's own");
  const int reading = ::open(dir.file("victim").c_str(), O_RDONLY);
  ASSERT_GE(reading, 0);
  const std::string fd = std::to_string(reading);
  ASSERT_EQ(::symlink(("/proc/self/fd/" + fd).c_str(), dir.file("link").c_str()), 0);
  ASSERT_EQ(::symlink("/dev/fd", dir.file("descriptors").c_str()), 0);
  for (const std::string& name : {"/dev/fd/" + fd, "/proc/self/fd/" + fd, dir.file("link"),
                                  dir.file("descriptors") + "/" + fd}) {
    SCOPED_TRACE(name);
    SaveByteFile file;
    try {
      file.create(name);
      ADD_FAILURE() << "created";
    } catch (const IoError& error) {
      EXPECT_EQ(error.description(), "Descriptor " + fd + " is not open for writing");
    }
    EXPECT_FALSE(file.isOpen());
  }
  ::close(reading);
  EXPECT_EQ(readFile(dir.file("victim")), "the user's own");
  EXPECT_EQ(dir.names(), (std::vector<std::string>{"descriptors", "link", "victim"}));
}

// A name of a descriptor is read through it, from where it stands: what went before is not read
// again, a socket is read as any stream, and the file's position moves on with the reads.
TEST(LoadByteFile, ReadsANameOfAnOpenDescriptorFromWhereItStands) {
  TempDir dir;
  writeFile(dir.file("in"), "header:data");
  const int positioned = ::open(dir.file("in").c_str(), O_RDONLY);
  ASSERT_GE(positioned, 0);
  ASSERT_EQ(::lseek(positioned, 7, SEEK_SET), 7);
  LoadByteFile file;
  file.open("/proc/self/fd/" + std::to_string(positioned));
  EXPECT_EQ(file.size(), 4);
  EXPECT_EQ(readAll(file), "data");
  EXPECT_EQ(::lseek(positioned, 0, SEEK_CUR), 11);
  file.close();
  ::close(positioned);

  int ends[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, ends), 0);
  ASSERT_EQ(::write(ends[1], "through a socket", 16), 16);
  ::close(ends[1]);
  file.open("/dev/fd/" + std::to_string(ends[0]));
  EXPECT_FALSE(file.regular());
  EXPECT_EQ(readAll(file), "through a socket");
  file.close();
  ::close(ends[0]);

  const int writing = ::open(dir.file("in").c_str(), O_WRONLY);
  ASSERT_GE(writing, 0);
  const struct {
    std::string name;
    std::string description;
  } refused[] = {
      {"/dev/fd/" + std::to_string(writing),
       "Descriptor " + std::to_string(writing) + " is not open for reading"},
      {"/dev/fd/987", "Bad file descriptor"},
  };
  for (const auto& c : refused) {
    try {
      file.open(c.name);
      ADD_FAILURE() << c.name << " opened";
    } catch (const IoError& error) {
      EXPECT_EQ(error.fileName(), c.name);
      EXPECT_EQ(error.description(), c.description);
    }
  }
  ::close(writing);
  EXPECT_EQ(readFile(dir.file("in")), "header:data");
}

}  // namespace
}  // namespace zanthery
