// What a run that was killed leaves in a directory, and what the next run that writes there makes
// of it: where the killed run had not put all its files in place, its old set comes back whole and
// the names it added go; where it had, its new set stays. Its hidden files go either way, and a
// note says what was done. The hidden files of a run still at work are left alone.
#include "hiddenfiles.h"

#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <filesystem>
#include <map>

#include "bytefile.h"
#include "enginetest.h"

namespace zanthery {
namespace {

using test::readFile;
using test::TempDir;
using test::writeFile;

using Files = std::map<std::string, std::string>;

Files filesIn(const std::string& directory) {
  Files files;
  for (const auto& entry : std::filesystem::directory_iterator(directory))
    files[entry.path().filename()] = readFile(entry.path());
  return files;
}

// The id of a process that has ended.
pid_t endedProcess() {
  const pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  ::waitpid(child, nullptr, 0);
  return child;
}

// The hidden name that process `process` would give, as this one gives it.
std::string nameOf(pid_t process, std::string_view kind, int number, const std::string& base) {
  const std::string own = "-" + std::to_string(::getpid()) + "-";
  std::string name = kind == ENDKIND ? endName(0xABCD1234)
                                     : hiddenName(0xABCD1234, kind, number, base, kind != NEWKIND);
  return name.replace(name.find(own), own.size(), "-" + std::to_string(process) + "-");
}

struct Left {
  const char* name;
  bool ofAnEndedRun;
  // Their kinds, numbers, names and bytes, or "=" and the name of a file they are a link of.
  std::vector<std::tuple<std::string_view, int, std::string, std::string>> hidden;
  Files files;       // the other files of the directory
  Files after;       // with x.bin, which the next run writes
  std::string note;  // %P the process, %D the directory
};

TEST(HiddenFiles, OfAnEndedRunArePutBackOrRemovedByTheNextRunInTheirDirectory) {
  const std::string longName = std::string(240, 'l') + ".bin";
  const Left cases[] = {
      {"ended in its renames",
       true,
       {{OLDKIND, 1, "a.bin", "old a"},
        {OLDKIND, 2, "b.bin", "=b.bin"},
        {NEWKIND, 2, "b.bin", "new b"},
        {ADDKIND, 3, "c.bin", ""}},
       {{"a.bin", "new a"}, {"b.bin", "old b"}, {"c.bin", "new c"}},
       {{"a.bin", "old a"}, {"b.bin", "old b"}},
       "an earlier run (process %P) ended before its files were all in place; put back as they "
       "were: %Da.bin; removed the new %Dc.bin; its 4 hidden files in %D are gone"},
      {"ended once its renames were done",
       true,
       {{OLDKIND, 1, "a.bin", "old a"}, {ENDKIND, 0, "", ""}},
       {{"a.bin", "new a"}},
       {{"a.bin", "new a"}},
       "an earlier run (process %P) ended once its files were all in place, which stay; its 2 "
       "hidden files in %D are gone"},
      {"ended while it wrote",
       true,
       {{NEWKIND, 1, "a.bin", "new"}},
       {{"a.bin", "old a"}},
       {{"a.bin", "old a"}},
       "an earlier run (process %P) ended before its files were all in place; its hidden file in "
       "%D is gone"},
      {"ended before a name it marked as free was taken by another",
       true,
       {{ADDKIND, 1, "c.bin", ""}, {NEWKIND, 1, "c.bin", "new c"}},
       {{"c.bin", "the user's own"}},
       {{"c.bin", "the user's own"}},
       "an earlier run (process %P) ended before its files were all in place; its 2 hidden files "
       "in %D are gone"},
      {"ended with a name too long for a hidden name to hold whole",
       true,
       {{OLDKIND, 1, longName, "old long"}, {NEWKIND, 2, "b.bin", "new b"}},
       {{longName, "new long"}},
       {{longName, "old long"}},
       "an earlier run (process %P) ended before its files were all in place; put back as they "
       "were: %D" +
           longName + "; its 2 hidden files in %D are gone"},
      {"still at work",
       false,
       {{OLDKIND, 1, "a.bin", "old a"}, {NEWKIND, 1, "a.bin", "new a"}},
       {{"a.bin", "old a"}},
       {{"a.bin", "old a"}},
       ""},
  };
  for (const Left& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string shown = dir.path() + "/";
    const pid_t process = c.ofAnEndedRun ? endedProcess() : ::getppid();
    Files after = c.after;
    writeFile(dir.file("x.bin"), "old x");
    for (const auto& [name, bytes] : c.files)
      writeFile(dir.file(name), bytes);
    for (const auto& [kind, number, base, bytes] : c.hidden) {
      const std::string name = nameOf(process, kind, number, base);
      if (bytes.starts_with("=")) {
        ASSERT_EQ(::link(dir.file(bytes.substr(1)).c_str(), dir.file(name).c_str()), 0);
      } else {
        writeFile(dir.file(name), bytes);
      }
      if (!c.ofAnEndedRun) after[name] = bytes;
    }
    after["x.bin"] = "x";
    SaveByteFile file;
    file.create(shown + "x.bin");
    file.write("x");
    file.close();
    EXPECT_EQ(filesIn(dir.path()), after);
    std::string note = c.note;
    for (size_t at; (at = note.find("%P")) != std::string::npos;)
      note.replace(at, 2, std::to_string(process));
    for (size_t at; (at = note.find("%D")) != std::string::npos;)
      note.replace(at, 2, shown);
    EXPECT_EQ(file.takeNotes(),
              note.empty() ? std::vector<std::string>{} : std::vector<std::string>{note});
  }
}

// While another run holds the directory, the hidden files of a run that ended are left for a
// later run: the one at work may be the one that made them, in a namespace of its own.
TEST(HiddenFiles, AreLeftWhileAnotherRunHoldsTheirDirectory) {
  TempDir dir;
  const std::string backup = nameOf(endedProcess(), OLDKIND, 1, "a.bin");
  writeFile(dir.file("a.bin"), "new a");
  writeFile(dir.file(backup), "old a");
  const int held = ::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_EQ(::flock(held, LOCK_SH), 0);
  SaveByteFile file;
  file.create(dir.file("x.bin"));
  file.write("x");
  file.close();
  ::close(held);
  EXPECT_EQ(filesIn(dir.path()), (Files{{"a.bin", "new a"}, {backup, "old a"}, {"x.bin", "x"}}));
  EXPECT_EQ(file.takeNotes(), std::vector<std::string>{});
}

// The table of the hidden files that a signal's clean-up removes holds PENDINGSLOTS at once:
// files held for a commit fill it, the clean-up removes every one of them, and one file more is
// refused before a byte of it is written, leaving no hidden file of its own.
TEST(PendingFiles, FillTheTableAndOneMoreIsRefused) {
  TempDir dir;
  SaveByteFile file;
  file.holdUntilCommit();
  for (size_t k = 0; k < PENDINGSLOTS; ++k) {
    file.create(dir.file("f" + std::to_string(k)));
    file.write('x');
    file.close();
  }
  ASSERT_EQ(dir.names().size(), PENDINGSLOTS);
  try {
    file.create(dir.file("one more"));
    FAIL() << "a hidden file past the table was made";
  } catch (const IoError& error) {
    EXPECT_EQ(error.what(), dir.file("one more") + ": Too many open files");
  }
  EXPECT_EQ(dir.names().size(), PENDINGSLOTS);
  removeUnfinishedOutput();
  EXPECT_EQ(dir.names(), std::vector<std::string>{});
  file.discard();
  // Given back, the slots take the next run's files.
  file.create(dir.file("next"));
  file.write('y');
  file.close();
  EXPECT_EQ(readFile(dir.file("next")), "y");
}

}  // namespace
}  // namespace zanthery
