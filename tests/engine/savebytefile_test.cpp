// The output of the file layer: each file written to a hidden file and put in place only once it
// is complete, files held until one commit puts them all in place, in place where the directory
// takes no new file, and what each takes of the file it replaces.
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
#include "imagefiles.h"
#include "textmatch.h"

namespace zanthery {
namespace {

using test::namesIn;
using test::readFile;
using test::TempDir;
using test::writeFile;

// How many descriptors the process has open.
size_t openDescriptors() {
  size_t count = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd"))
    ++count;
  return count;
}

TEST(SaveByteFile, WritesEveryByteInOrder) {
  TempDir dir;
  std::string bytes(3 * 1024 * 1024 + 17, '\0');
  for (size_t i = 0; i < bytes.size(); ++i)
    bytes[i] = static_cast<char>(i % 251);
  SaveByteFile file;
  file.create(dir.file("out"));
  for (const char c : bytes)
    file.write(static_cast<uint8_t>(c));
  file.close();
  EXPECT_FALSE(file.isOpen());
  EXPECT_EQ(readFile(dir.file("out")), bytes);
}

TEST(SaveByteFile, ReportsAFullDeviceNoLaterThanAtClose) {
  SaveByteFile file;
  file.create("/dev/full");
  file.write("abc");
  try {
    file.close();
    FAIL() << "close of a full device succeeded";
  } catch (const IoError& error) {
    EXPECT_EQ(std::string(error.what()), "/dev/full: No space left on device");
  }
  EXPECT_FALSE(file.isOpen());
  EXPECT_NO_THROW(file.close());
}

TEST(SaveByteFile, DropsWhatAFailedFlushCouldNotWrite) {
  SaveByteFile file;
  file.create("/dev/full");
  file.write('x');
  EXPECT_THROW(file.flush(), IoError);
  EXPECT_TRUE(file.isOpen());
  EXPECT_NO_THROW(file.close());
}

// ".zanthery-", this process's id, eight hex digits of the commit, "new", the file's number, "-"
// and the name the file takes.
bool isTemporaryName(const std::string& name) {
  return test::searchText(name,
                          "^\\.zanthery-" + std::to_string(::getpid()) + "-[0-9a-f]{8}-new[0-9]+-.")
      .has_value();
}

// The names of a directory's files, with every temporary file of ours shown as "temporary".
std::vector<std::string> namesShowingTemporaries(const std::string& directory) {
  std::vector<std::string> names;
  for (const std::string& name : namesIn(directory)) {
    names.push_back(isTemporaryName(name) ? "temporary" : name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

mode_t modeOf(const std::string& name) {
  struct stat info {};
  if (::lstat(name.c_str(), &info) != 0) throw std::runtime_error("lstat " + name);
  return info.st_mode;
}

TEST(SaveByteFile, RefusesWhatItCannotWriteAndCreatesNothing) {
  TempDir dir;
  ASSERT_EQ(::mkdir(dir.file("sub").c_str(), 0755), 0);
  ASSERT_EQ(::symlink("nowhere", dir.file("dangling").c_str()), 0);
  ASSERT_EQ(::symlink("dangling", dir.file("to-dangling").c_str()), 0);
  ASSERT_EQ(::symlink("missing/out", dir.file("into-missing").c_str()), 0);
  writeFile(dir.file("read-only"), "kept");
  ASSERT_EQ(::chmod(dir.file("read-only").c_str(), 0444), 0);
  const std::vector<std::string> before = dir.names();
  struct Case {
    std::string name;
    const char* description;
  };
  std::vector<Case> cases = {
      {dir.file("missing/out"), "No such file or directory"},
      {dir.file("sub"), "Is a directory"},
      {dir.file("sub/"), "Is a directory"},
      {dir.file("dangling"), "Symbolic link to a missing file, not followed"},
      {dir.file("to-dangling"), "Symbolic link to a missing file, not followed"},
      {dir.file("into-missing"), "Symbolic link to a missing file, not followed"},
      {"/dev/fd/987", "Bad file descriptor"},
  };
  // The superuser may write any file, as writing it in place always let it.
  if (::geteuid() != 0) cases.push_back({dir.file("read-only"), "Permission denied"});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SaveByteFile file;
    try {
      file.create(c.name);
      FAIL() << "created";
    } catch (const IoError& error) {
      EXPECT_EQ(error.fileName(), c.name);
      EXPECT_EQ(error.description(), c.description);
    }
    EXPECT_FALSE(file.isOpen());
    EXPECT_EQ(dir.names(), before);
    EXPECT_TRUE(std::filesystem::is_empty(dir.file("sub")));
    EXPECT_EQ(readFile(dir.file("read-only")), "kept");
  }
}

TEST(SaveByteFile, ReplacesAnOldFileOnlyWhenTheNewOneIsClosed) {
  TempDir dir;
  const std::string name = dir.file("out.bin");
  writeFile(name, "old contents");
  SaveByteFile file;
  file.create(name);
  file.write("new");
  file.flush();
  EXPECT_EQ(readFile(name), "old contents");
  EXPECT_EQ(namesShowingTemporaries(dir.path()),
            (std::vector<std::string>{"out.bin", "temporary"}));
  file.close();
  EXPECT_EQ(readFile(name), "new");
  EXPECT_EQ(dir.names(), std::vector<std::string>{"out.bin"});

  // A name too long to take more characters still gets a temporary file beside it.
  const std::string longName(250, 'n');
  file.create(dir.file(longName));
  file.write("long");
  file.close();
  EXPECT_EQ(readFile(dir.file(longName)), "long");
  EXPECT_EQ(dir.names(), (std::vector<std::string>{longName, "out.bin"}));
}

// Every way a replacement can end short of a clean close leaves the old file as it was and no
// temporary file behind, for a file that existed and for a new name alike.
TEST(SaveByteFile, LeavesTheOldFileWhereTheNewOneIsNotFinished) {
  const struct {
    const char* name;
    void (*end)(SaveByteFile& file);
    const char* closeError;  // what close() then raises, if anything
  } endings[] = {
      {"never closed",
       [](SaveByteFile& file) {
         file.~SaveByteFile();
         new (&file) SaveByteFile;
       },
       nullptr},
      {"discarded", [](SaveByteFile& file) { file.discard(); }, nullptr},
      {"full file system",
       [](SaveByteFile& file) {
         test::FileSizeLimit limit(4096);
         file.write(std::string(100000, 'x'));
         ADD_FAILURE() << "wrote past the limit";
       },
       nullptr},
      {"full file system at close",
       [](SaveByteFile& file) {
         test::FileSizeLimit limit(2);
         try {
           file.close();
           ADD_FAILURE() << "closed";
         } catch (const IoError& error) {
           EXPECT_EQ(error.description(), "File too large");
         }
       },
       nullptr},
      {"temporary file removed by a signal handler",
       [](SaveByteFile&) { removeUnfinishedOutput(); }, "No such file or directory"},
  };
  for (const bool existed : {true, false}) {
    for (const auto& ending : endings) {
      SCOPED_TRACE(std::string(ending.name) + (existed ? ", over an old file" : ", new name"));
      TempDir dir;
      const std::string name = dir.file("out.hex");
      if (existed) writeFile(name, "old contents");
      SaveByteFile file;
      file.create(name);
      file.write("new");
      try {
        ending.end(file);
      } catch (const IoError& error) {
        EXPECT_EQ(error.fileName(), name);
        EXPECT_EQ(error.description(), "File too large");
      }
      if (ending.closeError) {
        try {
          file.close();
          ADD_FAILURE() << "closed";
        } catch (const IoError& error) {
          EXPECT_EQ(error.fileName(), name);
          EXPECT_EQ(error.description(), ending.closeError);
        }
      } else {
        EXPECT_NO_THROW(file.close());
      }
      EXPECT_FALSE(file.isOpen());
      EXPECT_EQ(dir.names(),
                existed ? std::vector<std::string>{"out.hex"} : std::vector<std::string>{});
      if (existed) {
        EXPECT_EQ(readFile(name), "old contents");
      }
    }
  }
}

TEST(SaveByteFile, GivesAReplacementTheOldPermissionsAndANewNameTheUsualOnes) {
  TempDir dir;
  const std::string name = dir.file("out");
  const bool superuser = ::geteuid() == 0;
  for (const mode_t mode : {0640, 0604, 0600, 0755, 02750}) {
    SCOPED_TRACE(mode);
    writeFile(name, "old");
    // Where the process may give files away, the owner and group stay too.
    if (superuser) {
      ASSERT_EQ(::chown(name.c_str(), 4321, 8765), 0);
    }
    ASSERT_EQ(::chmod(name.c_str(), mode), 0);
    SaveByteFile file;
    file.create(name);
    file.write("new");
    file.close();
    EXPECT_EQ(readFile(name), "new");
    struct stat info {};
    ASSERT_EQ(::stat(name.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, mode);
    if (superuser) {
      EXPECT_EQ(info.st_uid, 4321u);
      EXPECT_EQ(info.st_gid, 8765u);
    }
    std::remove(name.c_str());
  }
  for (const auto& [mask, mode] : {std::pair<mode_t, mode_t>{022, 0644}, {077, 0600}, {0, 0666}}) {
    SCOPED_TRACE(mask);
    const mode_t before = ::umask(mask);
    SaveByteFile file;
    file.create(name);
    file.write("new");
    file.close();
    ::umask(before);
    EXPECT_EQ(modeOf(name) & 07777, mode);
    std::remove(name.c_str());
  }
}

// A symbolic link stays a link and its file is replaced; the other names of a hard-linked file
// keep what it held.
TEST(SaveByteFile, ReplacesTheFileALinkNamesAndKeepsTheLink) {
  TempDir dir;
  ASSERT_EQ(::mkdir(dir.file("sub").c_str(), 0755), 0);
  const std::string target = dir.file("sub/target");
  const struct {
    const char* link;
    std::string to;
  } links[] = {
      {"relative", "sub/target"},
      {"absolute", target},
      {"chained", "relative"},
  };
  for (const auto& link : links) {
    ASSERT_EQ(::symlink(link.to.c_str(), dir.file(link.link).c_str()), 0);
  }
  for (const auto& link : links) {
    SCOPED_TRACE(link.link);
    writeFile(target, "old");
    SaveByteFile file;
    file.create(dir.file(link.link));
    file.write(link.link);
    file.close();
    EXPECT_EQ(readFile(target), link.link);
    EXPECT_TRUE(S_ISLNK(modeOf(dir.file(link.link))));
    EXPECT_EQ(std::filesystem::read_symlink(dir.file(link.link)), link.to);
    EXPECT_EQ(dir.names(), (std::vector<std::string>{"absolute", "chained", "relative", "sub"}));
    EXPECT_EQ(namesIn(dir.file("sub")), std::vector<std::string>{"target"});
  }

  ASSERT_EQ(::link(target.c_str(), dir.file("hard").c_str()), 0);
  SaveByteFile file;
  file.create(dir.file("hard"));
  file.write("via hard");
  file.close();
  EXPECT_EQ(readFile(dir.file("hard")), "via hard");
  EXPECT_EQ(readFile(target), "chained");
}

TEST(SaveByteFile, WritesFifosAndDevicesAsTheyAre) {
  TempDir dir;
  const std::string fifo = dir.file("fifo");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  std::string received;
  std::thread reader([&] { received = readFile(fifo); });
  std::string bytes(200000, '\0');
  for (size_t i = 0; i < bytes.size(); ++i)
    bytes[i] = static_cast<char>(i * 7);
  SaveByteFile file;
  file.create(fifo);
  file.write(bytes);
  file.close();
  reader.join();
  EXPECT_EQ(received, bytes);
  EXPECT_TRUE(S_ISFIFO(modeOf(fifo)));
  EXPECT_EQ(dir.names(), std::vector<std::string>{"fifo"});

  file.create("/dev/null");
  file.write(bytes);
  file.close();
  EXPECT_TRUE(S_ISCHR(modeOf("/dev/null")));
}

// Where the directory refuses a new file for permission, a writable old file is written over in
// place, once its new contents are whole: until the close, the old file is as it was, and a
// write that fails there leaves it cut at what was written, with nothing of its old contents.
TEST(SaveByteFile, WritesInPlaceWhereTheDirectoryTakesNoNewFile) {
  TempDir dir;
  const std::string closed = dir.file("closed");
  ASSERT_EQ(::mkdir(closed.c_str(), 0755), 0);
  const std::string name = closed + "/out";
  const std::string old(300000, 'o');
  writeFile(name, old);
  writeFile(closed + "/read-only", "kept");
  ASSERT_EQ(::chmod(name.c_str(), 0666), 0);
  ASSERT_EQ(::chmod((closed + "/read-only").c_str(), 0444), 0);
  ASSERT_EQ(::chmod(closed.c_str(), 0555), 0);
  ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
  struct stat before {};
  ASSERT_EQ(::stat(name.c_str(), &before), 0);
  std::string first(200000, '\0');
  for (size_t i = 0; i < first.size(); ++i)
    first[i] = static_cast<char>('a' + i % 26);
  const std::string second(200000, 's');
  // The superuser writes into any directory: the child takes the rights of the user nobody, and
  // tells by its exit status where it found what it should not.
  const pid_t child = ::fork();
  if (child == 0) {
    test::becomeNobody();
    SaveByteFile file;
    try {
      file.create(name);
      file.write(first);
      file.flush();
      if (readFile(name) != old) ::_exit(10);
      file.close();
      if (readFile(name) != first) ::_exit(11);
    } catch (const IoError&) {
      ::_exit(12);
    }
    for (const char* refused : {"/read-only", "/new"}) {
      try {
        file.create(closed + refused);
        ::_exit(13);
      } catch (const IoError& error) {
        if (error.description() != "Permission denied") ::_exit(14);
      }
    }
    try {
      file.create(name);
      file.write(second);
      test::FileSizeLimit limit(100000);
      file.close();
      ::_exit(15);
    } catch (const IoError& error) {
      if (error.description() != "File too large") ::_exit(16);
    }
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ::chmod(closed.c_str(), 0755);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(readFile(name), second.substr(0, 100000));
  struct stat after {};
  ASSERT_EQ(::stat(name.c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(readFile(closed + "/read-only"), "kept");
  EXPECT_EQ(namesIn(closed), (std::vector<std::string>{"out", "read-only"}));
}

// Bytes as the runs of equal bytes they are made of, as "16384 o, 1 a": short, however long.
std::string runsOf(const std::string& bytes) {
  std::string runs;
  for (size_t at = 0; at < bytes.size();) {
    const size_t end = std::min(bytes.find_first_not_of(bytes[at], at), bytes.size());
    runs += (runs.empty() ? "" : ", ") + std::to_string(end - at) + " " + bytes[at];
    at = end;
  }
  return runs;
}

// A file written in place is cut only where its file system has room for the new contents, the
// blocks that the cut frees counted: where the files to be written in place would not all fit,
// each is left whole, with the reason, and so is a replacement held with them. No descriptor of
// a commit that fails is left open.
TEST(SaveByteFile, WritesInPlaceOnlyWhereTheNewContentsFit) {
  TempDir dir;
  ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
  const std::string mounted = dir.file("small");
  const test::SmallFileSystem small(mounted, 64, 16);
  if (!small.why().empty()) GTEST_SKIP() << small.why();
  const std::string closed = mounted + "/closed";
  ASSERT_EQ(::mkdir(closed.c_str(), 0755), 0);
  const std::string inPlace[] = {closed + "/out", closed + "/out2"};
  const std::string old(16384, 'o');
  for (const std::string& name : inPlace) {
    writeFile(name, old);
    ASSERT_EQ(::chmod(name.c_str(), 0666), 0);
  }
  ASSERT_EQ(::chmod(closed.c_str(), 0555), 0);
  // All of the file system but two blocks taken: a new file fits where it needs no more than
  // those and the old file's own.
  const size_t block = test::fillAllButBlocks(mounted, 2);
  ASSERT_GT(block, 0u);
  const size_t fits = old.size() + 2 * block;
  // A replacement in a directory that takes new files, to be held with them.
  const std::string open = dir.file("open");
  ASSERT_EQ(::mkdir(open.c_str(), 0777), 0);
  ASSERT_EQ(::chmod(open.c_str(), 0777), 0);
  const std::string replaced = open + "/other";
  writeFile(replaced, "old other");
  ASSERT_EQ(::chmod(replaced.c_str(), 0666), 0);
  const struct {
    const char* name;
    std::vector<size_t> sizes;  // of the new contents of each file written in place
    bool withReplacement;       // held with a replacement, all flushed to the disk
    int failing;                // the file that does not fit, or -1
  } cases[] = {
      {"as much as fits", {fits}, false, -1},
      {"a byte more", {fits + 1}, false, 0},
      {"a byte more, with a replacement", {fits + 1}, true, 0},
      {"two that fit one at a time, not together", {fits, old.size() + 1}, false, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> contents;
    for (size_t k = 0; k < c.sizes.size(); ++k)
      contents.push_back(std::string(c.sizes[k], static_cast<char>('a' + k)));
    // The superuser writes into any directory: the child takes the rights of the user nobody, and
    // tells by its exit status what it found that it should not.
    const pid_t child = ::fork();
    if (child == 0) {
      test::becomeNobody();
      const size_t descriptors = openDescriptors();
      int status = 0;
      {
        SaveByteFile file;
        file.syncToDisk(c.withReplacement);
        if (c.withReplacement || contents.size() > 1) file.holdUntilCommit();
        try {
          if (c.withReplacement) {
            file.create(replaced);
            file.write("new other");
            file.close();
          }
          for (size_t k = 0; k < contents.size(); ++k) {
            file.create(inPlace[k]);
            file.write(contents[k]);
            file.close();
          }
          file.commit();
          if (c.failing >= 0) status = 10;
        } catch (const IoError& error) {
          if (c.failing < 0 || error.fileName() != inPlace[c.failing]) status = 11;
          if (error.description() != "No space left on device") status = 12;
        }
      }
      if (openDescriptors() != descriptors) status = 13;
      ::_exit(status);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    for (size_t k = 0; k < contents.size(); ++k) {
      EXPECT_EQ(runsOf(readFile(inPlace[k])), runsOf(c.failing < 0 ? contents[k] : old))
          << inPlace[k];
      writeFile(inPlace[k], old);
    }
    EXPECT_EQ(readFile(replaced), "old other");
    EXPECT_EQ(namesIn(closed), (std::vector<std::string>{"out", "out2"}));
    EXPECT_EQ(namesIn(open), std::vector<std::string>{"other"});
  }
  ::chmod(closed.c_str(), 0755);
}

// Where the hidden file cannot be made for any other reason than the directory's permission, the
// old file is left as it was, with the reason: nothing is written in place.
TEST(SaveByteFile, LeavesTheOldFileWhereNoHiddenFileCanBeMade) {
  TempDir dir;
  const std::string mounted = dir.file("small");
  const test::SmallFileSystem noInodeLeft(mounted, 64, 2);
  if (!noInodeLeft.why().empty()) GTEST_SKIP() << noInodeLeft.why();
  std::string old(9512, '\0');
  for (size_t i = 0; i < old.size(); ++i)
    old[i] = static_cast<char>(i * 7);
  writeFile(mounted + "/out.bin", old);
  writeFile(dir.file("out.bin"), old);
  const struct {
    const char* name;
    std::string file;
    std::function<void()> limit;  // while the file is created
    const char* reason;
  } cases[] = {
      {"no free inode", mounted + "/out.bin", [] {}, "No space left on device"},
      {"no free descriptor", dir.file("out.bin"),
       [] {
         // The lowest free number is taken by the directory, the next is past the limit.
         int free = 0;
         while (::fcntl(free, F_GETFD) >= 0)
           ++free;
         int next = free + 1;
         while (::fcntl(next, F_GETFD) >= 0)
           ++next;
         rlimit limit{};
         ::getrlimit(RLIMIT_NOFILE, &limit);
         limit.rlim_cur = static_cast<rlim_t>(next);
         ::setrlimit(RLIMIT_NOFILE, &limit);
       },
       "Too many open files"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    rlimit before{};
    ::getrlimit(RLIMIT_NOFILE, &before);
    SaveByteFile file;
    try {
      c.limit();
      file.create(c.file);
      ADD_FAILURE() << "created";
    } catch (const IoError& error) {
      EXPECT_EQ(error.fileName(), c.file);
      EXPECT_EQ(error.description(), c.reason);
    }
    ::setrlimit(RLIMIT_NOFILE, &before);
    EXPECT_FALSE(file.isOpen());
    EXPECT_EQ(readFile(c.file), old);
  }
  EXPECT_EQ(namesIn(mounted), std::vector<std::string>{"out.bin"});
  EXPECT_EQ(dir.names(), (std::vector<std::string>{"out.bin", "small"}));
}

// The hidden file is made in the directory by a short name, so a file whose path is as long as
// open takes is replaced as any other.
TEST(SaveByteFile, ReplacesAFileWhosePathIsAsLongAsAnyOpenTakes) {
  TempDir dir;
  // Directories of 250 characters and a shorter one, then a file name of what is left, for 4094
  // characters in all.
  constexpr size_t LENGTH = PATH_MAX - 2;
  std::string path = dir.path();
  const auto left = [&path] { return LENGTH - path.size() - 1; };
  while (left() > 255) {
    path += "/" + std::string(left() >= 351 ? 250 : left() - 201, 'd');
    ASSERT_EQ(::mkdir(path.c_str(), 0755), 0) << path.size();
  }
  const std::string name = path + "/" + std::string(LENGTH - path.size() - 1, 'f');
  ASSERT_EQ(name.size(), LENGTH);
  writeFile(name, "old");
  struct stat before {};
  ASSERT_EQ(::stat(name.c_str(), &before), 0);
  SaveByteFile file;
  file.create(name);
  file.write("new");
  file.close();
  EXPECT_EQ(readFile(name), "new");
  struct stat after {};
  ASSERT_EQ(::stat(name.c_str(), &after), 0);
  EXPECT_NE(after.st_ino, before.st_ino);
  EXPECT_EQ(namesIn(path), std::vector<std::string>{name.substr(path.size() + 1)});
}

// Files held until a commit: none replaces its old file or takes its new name before the commit
// puts them all in place; a discard, or a signal's removal, leaves every file as it was. However
// it ends, flushed to the disk or not, no descriptor of it is left open.
TEST(SaveByteFile, HoldsClosedFilesUntilACommitPutsThemAllInPlace) {
  const struct {
    const char* name;
    void (*end)(SaveByteFile& file);
    bool committed;
  } endings[] = {
      {"committed", [](SaveByteFile& file) { file.commit(); }, true},
      {"discarded", [](SaveByteFile& file) { file.discard(); }, false},
      {"never committed",
       [](SaveByteFile& file) {
         file.~SaveByteFile();
         new (&file) SaveByteFile;
       },
       false},
      {"removed by a signal handler",
       [](SaveByteFile& file) {
         removeUnfinishedOutput();
         EXPECT_THROW(file.commit(), IoError);
       },
       false},
  };
  for (const bool sync : {false, true}) {
    for (const auto& ending : endings) {
      SCOPED_TRACE(std::string(ending.name) + (sync ? ", synced" : ""));
      TempDir dir;
      writeFile(dir.file("a"), "old a");
      writeFile(dir.file("b"), "old b");
      const size_t descriptors = openDescriptors();
      SaveByteFile file;
      file.syncToDisk(sync);
      file.holdUntilCommit();
      for (const char* name : {"a", "b", "c"}) {
        file.create(dir.file(name));
        file.write(std::string("new ") + name);
        file.close();
      }
      EXPECT_EQ(namesShowingTemporaries(dir.path()),
                (std::vector<std::string>{"a", "b", "temporary", "temporary", "temporary"}));
      EXPECT_EQ(readFile(dir.file("a")), "old a");
      ending.end(file);
      if (ending.committed) {
        EXPECT_EQ(dir.names(), (std::vector<std::string>{"a", "b", "c"}));
        EXPECT_EQ(readFile(dir.file("c")), "new c");
      } else {
        EXPECT_EQ(dir.names(), (std::vector<std::string>{"a", "b"}));
        EXPECT_EQ(readFile(dir.file("b")), "old b");
      }
      EXPECT_EQ(readFile(dir.file("a")), ending.committed ? "new a" : "old a");
      EXPECT_EQ(openDescriptors(), descriptors);
    }
  }
}

// Where a rename of a commit fails, every file already renamed is put back from its backup and
// every new name taken goes again; the message names the file and says so. No hidden file is
// left, and no descriptor.
TEST(SaveByteFile, PutsEveryFileBackWhereARenameOfACommitFails) {
  TempDir dir;
  writeFile(dir.file("a"), "old a");
  writeFile(dir.file("b"), "old b");
  const size_t descriptors = openDescriptors();
  SaveByteFile file;
  file.holdUntilCommit();
  for (const char* name : {"a", "new", "b", "c"}) {
    file.create(dir.file(name));
    file.write(std::string("new ") + name);
    file.close();
  }
  // The name c was free when its file was made; a directory takes it before the commit.
  ASSERT_EQ(::mkdir(dir.file("c").c_str(), 0755), 0);
  try {
    file.commit();
    ADD_FAILURE() << "committed";
  } catch (const IoError& error) {
    EXPECT_EQ(error.fileName(), dir.file("c"));
    EXPECT_EQ(error.description(),
              "A file appeared under this name after the run looked; it is left as it is; every "
              "file put back as it was");
  }
  EXPECT_EQ(dir.names(), (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(readFile(dir.file("a")), "old a");
  EXPECT_EQ(readFile(dir.file("b")), "old b");
  EXPECT_TRUE(std::filesystem::is_empty(dir.file("c")));
  EXPECT_EQ(openDescriptors(), descriptors);
}

// A replacement takes the old file's extended attributes and its POSIX ACL, as it takes its
// permission bits.
TEST(SaveByteFile, GivesAReplacementTheOldExtendedAttributesAndAcl) {
  TempDir dir;
  const std::string name = dir.file("out");
  writeFile(name, "old");
  const std::string value = "a value of the user's own";
  if (::setxattr(name.c_str(), "user.zanthery.note", value.data(), value.size(), 0) != 0) {
    GTEST_SKIP() << dir.path() << " takes no extended attributes: " << std::strerror(errno);
  }
  const test::ProcessResult set =
      test::runProcess({"setfacl", "-m", "u:65534:rw-,g:65534:r--", name});
  ASSERT_EQ(set.status, 0) << set.err;
  ASSERT_EQ(::chmod(name.c_str(), 0640), 0);
  const test::ProcessResult acl = test::runProcess({"getfacl", "-n", name});
  ASSERT_EQ(acl.status, 0) << acl.err;
  SaveByteFile file;
  file.create(name);
  file.write("new");
  file.close();
  EXPECT_EQ(readFile(name), "new");
  char got[64] = {};
  EXPECT_EQ(::getxattr(name.c_str(), "user.zanthery.note", got, sizeof got),
            static_cast<ssize_t>(value.size()));
  EXPECT_EQ(std::string(got), value);
  EXPECT_EQ(test::runProcess({"getfacl", "-n", name}).out, acl.out);
  EXPECT_EQ(modeOf(name) & 07777, 0640u);
  EXPECT_EQ(dir.names(), std::vector<std::string>{"out"});
}

TEST(SaveByteFile, KeepsFilesInMemoryWhenCapturing) {
  TempDir dir;
  std::map<std::string, std::string> files;
  SaveByteFile file;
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
