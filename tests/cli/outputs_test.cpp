// What the built program does to the files it writes over: stopped by a signal or a full file
// system in the middle of a write, every writer leaves the old file whole; a stream it is
// pointed at, a FIFO, a device or a link gets the bytes without being cut or replaced; an
// endless input ends soon, with a reason.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <thread>

#include "clitest.h"
#include "recordinghost.h"
#include "textmatch.h"
#include "writerfiles.h"

namespace zanthery {
namespace {

using test::cliPath;
using test::readFile;
using test::runProcess;
using test::TempDir;
using test::writeFile;

using Names = std::vector<std::string>;

std::string outputName(const Format& format) {
  return "out" + std::string(format.extensions[0]);
}

// An input of one part, long enough to take more than one buffer as text, or as long as the
// writer of `format` holds.
std::string inputBytes(const Format& format = FORMAT("bin")) {
  std::string bytes(test::heldLength(format, 30000), '\0');
  for (size_t i = 0; i < bytes.size(); ++i)
    bytes[i] = static_cast<char>(i * 13 + (i >> 8));
  return bytes;
}

// The arguments that convert in.bin of `dir` into `out` as `format`, placed where its writer
// holds it.
Names conversion(const TempDir& dir, const Format& format, const std::string& out) {
  return {"-f",
          "bin",
          "-t",
          std::string(format.key),
          "-s",
          INTTOHEX(test::heldAddress(format, 0), 4),
          dir.file("in.bin"),
          out};
}

// What the program writes for `format` from in.bin in `dir`, converted into a directory of its own.
std::string cleanOutput(const TempDir& dir, const Format& format) {
  TempDir clean;
  const std::string out = clean.file(outputName(format));
  Names args = {cliPath(), "-q"};
  for (const std::string& arg : conversion(dir, format, out))
    args.push_back(arg);
  const test::ProcessResult result = runProcess(args);
  EXPECT_EQ(result.status, 0) << result.err;
  return readFile(out);
}

// Waits up to ten seconds for a file to appear; its contents, or nothing.
std::string awaitFile(const std::string& name) {
  for (int tries = 0; tries < 1000; ++tries) {
    if (test::fileExists(name)) return readFile(name);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return "";
}

// zanthery-cli's pausing copy run on `args`, its streams on /dev/null, to stop at the first
// buffer of its output with the name of the file written in `marker`; with `asNobody`, with the
// rights of the user nobody. Whatever fails in a test, the run does not outlive it.
class PausedRun {
 public:
  PausedRun(const std::string& marker, const std::vector<std::string>& args, bool asNobody) {
    const std::string program =
        asNobody ? test::startableByNobody(test::pausingCliPath()) : test::pausingCliPath();
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& arg : args)
      argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    child_ = ::fork();
    if (child_ != 0) return;
    ::setenv("ZANTHERY_TEST_PAUSE", marker.c_str(), 1);
    const int null = ::open("/dev/null", O_RDWR);
    for (const int fd : {0, 1, 2})
      ::dup2(null, fd);
    // The superuser writes into any directory: the program takes the rights of the user nobody.
    if (asNobody) test::becomeNobody();
    ::execv(program.c_str(), argv.data());
    ::_exit(127);
  }
  ~PausedRun() {
    if (child_ > 0 && ::kill(child_, SIGKILL) == 0) ::waitpid(child_, nullptr, 0);
  }
  PausedRun(const PausedRun&) = delete;
  PausedRun& operator=(const PausedRun&) = delete;
  // Sends `signal` and waits for the run to end: the signal that ended it; 0 where none did.
  int stop(int signal) {
    int status = 0;
    const bool ended = ::kill(child_, signal) == 0 && ::waitpid(child_, &status, 0) == child_;
    child_ = -1;
    return ended && WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  }

 private:
  pid_t child_;
};

// Every writer, stopped by each ending signal while its first buffer is written and the old file
// not yet replaced: the old file is whole, and the temporary file is gone where the program
// could handle the signal. SIGKILL leaves at most that one hidden file beside the old one.
// A test entry a signal, so that a run spreads them.
class StoppedWritesBySignal : public testing::TestWithParam<int> {};

TEST_P(StoppedWritesBySignal, LeaveTheOldFileWhole) {
  const int signal = GetParam();
  for (const Format& format : FORMATS) {
    SCOPED_TRACE(std::string(format.key) + ", " + strsignal(signal));
    TempDir dir;
    writeFile(dir.file("in.bin"), inputBytes(format));
    TempDir markers;
    const std::string marker = markers.file("paused");
    const std::string out = dir.file(outputName(format));
    writeFile(out, "old file");
    Names args = {"-y"};
    for (const std::string& arg : conversion(dir, format, out))
      args.push_back(arg);
    PausedRun run(marker, args, false);
    const std::string temporary = awaitFile(marker);
    ASSERT_FALSE(temporary.empty());
    const std::string hidden = std::filesystem::path(temporary).filename();
    EXPECT_EQ(std::filesystem::path(temporary).parent_path(), dir.path());
    EXPECT_EQ(dir.names(), (Names{hidden, "in.bin", outputName(format)}));
    EXPECT_EQ(readFile(out), "old file");
    EXPECT_EQ(run.stop(signal), signal);
    EXPECT_EQ(readFile(out), "old file");
    if (signal == SIGKILL) {
      EXPECT_EQ(dir.names(), (Names{hidden, "in.bin", outputName(format)}));
      std::remove(temporary.c_str());
    }
    EXPECT_EQ(dir.names(), (Names{"in.bin", outputName(format)}));
  }
}

INSTANTIATE_TEST_SUITE_P(EverySignal, StoppedWritesBySignal,
                         testing::Values(SIGTERM, SIGINT, SIGHUP, SIGKILL),
                         [](const testing::TestParamInfo<int>& row) {
                           return std::string(sigabbrev_np(row.param));
                         });

// A SIGTERM while a file of a run is written, sent by the test copy as its first buffer of that
// file goes out: in a run of one file, of a batch whose first file is in place by then, and of
// chips whose earlier chips wait complete under their hidden names. The files in place stay new,
// the others old, and no hidden file is left.
TEST(StoppedRuns, LeaveNoHiddenFileInOneFileBatchOrChipRuns) {
  const struct {
    const char* name;
    std::vector<std::string> args;  // after the program's name, with the directory as "D/"
    std::string stoppedAt;          // the name of the file being written
    Names newFiles;                 // in place before the signal
  } cases[] = {
      {"one file", {"-q", "-y", "-t", "ihex", "D/a.bin", "D/o/a.ihex"}, "a.ihex", {}},
      {"a batch",
       {"-q", "-y", "-t", "ihex", "-o", "D/o", "D/a.bin", "D/b.bin", "D/c.bin"},
       "b.ihex",
       {"a.ihex"}},
      {"chips", {"-q", "-y", "-t", "bin", "--chip", "2716", "D/a.bin", "D/o/c.bin"}, "c1000", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    for (const char* input : {"a.bin", "b.bin", "c.bin"})
      writeFile(dir.file(input), inputBytes().substr(0, 8192));
    const std::string out = dir.file("o");
    ASSERT_EQ(::mkdir(out.c_str(), 0755), 0);
    const Names old = {"a.ihex",    "b.ihex",    "c.ihex",   "c0000.bin",
                       "c0800.bin", "c1000.bin", "c1800.bin"};
    for (const std::string& name : old)
      writeFile(out + "/" + name, "old " + name);
    std::vector<std::string> args = {test::pausingCliPath()};
    for (const std::string& arg : c.args)
      args.push_back(arg.starts_with("D/") ? dir.file(arg.substr(2)) : arg);
    const pid_t child = ::fork();
    if (child == 0) {
      ::setenv("ZANTHERY_TEST_ON_WRITE_TO", c.stoppedAt.c_str(), 1);
      ::setenv("ZANTHERY_TEST_ON_WRITE", "kill -TERM $PPID; sleep 10", 1);
      const int null = ::open("/dev/null", O_RDWR);
      for (const int fd : {0, 1, 2})
        ::dup2(null, fd);
      std::vector<char*> argv;
      for (std::string& arg : args)
        argv.push_back(arg.data());
      argv.push_back(nullptr);
      ::execv(argv[0], argv.data());
      ::_exit(127);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "exit status " << WEXITSTATUS(status);
    EXPECT_EQ(WTERMSIG(status), SIGTERM);
    EXPECT_EQ(test::namesIn(out), old);
    for (const std::string& name : old) {
      const bool isNew = std::find(c.newFiles.begin(), c.newFiles.end(), name) != c.newFiles.end();
      EXPECT_EQ(readFile(out + "/" + name) == "old " + name, !isNew) << name;
    }
  }
}

// Where the directory refuses a new file to the user, the old file is written in place only once
// its new contents are whole: stopped by a signal while it is written, it holds the beginning of
// its new contents and nothing of the old ones.
TEST(StoppedWrites, LeaveAFileWrittenInPlaceCutAtWhatWasWritten) {
  TempDir dir;
  ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
  writeFile(dir.file("in.bin"), inputBytes());
  const std::string converted = cleanOutput(dir, FORMAT("ihex"));
  const std::string out = dir.file("out.ihex");
  writeFile(out, std::string(converted.size() * 2, 'o'));
  ASSERT_EQ(::chmod(out.c_str(), 0666), 0);
  ASSERT_EQ(::chmod(dir.path().c_str(), 0555), 0);
  TempDir markers;
  ASSERT_EQ(::chmod(markers.path().c_str(), 0777), 0);
  const std::string marker = markers.file("paused");
  PausedRun run(marker, {"-y", "-t", "ihex", dir.file("in.bin"), out}, true);
  EXPECT_EQ(awaitFile(marker), out);
  const int stoppedBy = run.stop(SIGTERM);
  ::chmod(dir.path().c_str(), 0755);
  ASSERT_EQ(stoppedBy, SIGTERM);
  const std::string cut = readFile(out);
  EXPECT_LT(cut.size(), converted.size());
  EXPECT_EQ(cut, converted.substr(0, cut.size()));
  EXPECT_EQ(dir.names(), (Names{"in.bin", "out.ihex"}));
}

// A file system with no inode left takes no hidden file: the old file is left whole with the
// reason, not written over in place.
TEST(FullFileSystems, WithNoInodeLeftLeaveTheOldFileWhole) {
  TempDir dir;
  const std::string mounted = dir.file("small");
  const test::SmallFileSystem noInodeLeft(mounted, 64, 2);
  if (!noInodeLeft.why().empty()) GTEST_SKIP() << noInodeLeft.why();
  const std::string in = dir.file("in.bin");
  writeFile(in, inputBytes());
  const std::string out = mounted + "/out.bin";
  const std::string old = inputBytes().substr(0, 9512);
  writeFile(out, old);
  const test::ProcessResult result = runProcess({cliPath(), "-y", in, out});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.out, test::lines(test::headerLines(in, out)) +
                            "Start address read  0000\nConversion write started\n"
                            "Conversion failed Error writing bin file " +
                            out + "\nError creating " + out + "  No space left on device\n");
  EXPECT_EQ(result.err,
            test::notConverted({"Conversion failed Error writing bin file " + out,
                                "Error creating " + out + "  No space left on device"}));
  EXPECT_EQ(readFile(out), old);
  EXPECT_EQ(test::namesIn(mounted), Names{"out.bin"});
}

// Where the directory refuses a new file and the file system has no room for the new contents
// of the old file, even once its old contents are cut, it is not written over in place: the run
// fails with the reason and leaves the old file whole.
TEST(FullFileSystems, LeaveAFileThatWouldBeWrittenInPlaceWhole) {
  TempDir dir;
  ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
  const std::string mounted = dir.file("small");
  const test::SmallFileSystem small(mounted, 64, 16);
  if (!small.why().empty()) GTEST_SKIP() << small.why();
  const std::string in = dir.file("in.bin");
  writeFile(in, inputBytes());
  const std::string closed = mounted + "/closed";
  ASSERT_EQ(::mkdir(closed.c_str(), 0755), 0);
  const std::string out = closed + "/out.bin";
  const std::string old(8192, 'o');
  writeFile(out, old);
  ASSERT_EQ(::chmod(out.c_str(), 0666), 0);
  ASSERT_EQ(::chmod(closed.c_str(), 0555), 0);
  // Two blocks left, and the old file's own: the new contents need more.
  ASSERT_GT(test::fillAllButBlocks(mounted, 2), 0u);
  const test::ProcessResult result =
      runProcess({test::startableByNobody(cliPath()), "-q", "-y", in, out}, "", test::becomeNobody);
  ::chmod(closed.c_str(), 0755);
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, "zanthery-cli: " + out + ": No space left on device\n");
  EXPECT_EQ(readFile(out), old);
  EXPECT_EQ(test::namesIn(closed), Names{"out.bin"});
}

// A writer of one file a part whose second part finds the disk full: every old file as it was,
// the first part's too, and no new name, the third part's included.
TEST(FullFileSystems, AtALaterPartLeaveEveryOldFileAndNoNewOne) {
  TempDir dir;
  const std::string mounted = dir.file("small");
  const test::SmallFileSystem small(mounted, 32, 16);
  if (!small.why().empty()) GTEST_SKIP() << small.why();
  test::resetEngine();
  test::addPart(0x0200, std::string(8192, '\x11'));
  test::addPart(0x1000, std::string(40960, '\x22'));
  test::addPart(0xE000, std::string(16, '\x33'));
  ASSERT_TRUE(test::writeWith(FORMAT("ihex"), dir.file("in.ihex")));
  writeFile(mounted + "/out0200.bin", "old first part");
  writeFile(mounted + "/out1000.bin", "old second part");
  const test::ProcessResult result =
      runProcess({cliPath(), "-q", "-y", dir.file("in.ihex"), mounted + "/out.bin"});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, "zanthery-cli: " + mounted + "/out1000.bin: No space left on device\n");
  EXPECT_EQ(test::namesIn(mounted), (Names{"out0200.bin", "out1000.bin"}));
  EXPECT_EQ(readFile(mounted + "/out0200.bin"), "old first part");
  EXPECT_EQ(readFile(mounted + "/out1000.bin"), "old second part");
}

// The hidden file is made by a short name in the directory, so an output whose path is as long
// as any that open takes is replaced, not written over.
TEST(LongPaths, AreReplacedAsAnyOther) {
  TempDir dir;
  const std::string in = dir.file("in.bin");
  writeFile(in, inputBytes());
  constexpr size_t LENGTH = 4090;
  std::string path = dir.path();
  const auto left = [&path] { return LENGTH - path.size() - 1; };
  while (left() > 200) {
    path += "/" + std::string(left() >= 301 ? 200 : left() - 101, 'd');
    ASSERT_EQ(::mkdir(path.c_str(), 0755), 0);
  }
  const std::string out = path + "/" + std::string(left() - 4, 'f') + ".bin";
  ASSERT_EQ(out.size(), LENGTH);
  writeFile(out, "old");
  struct stat before {};
  ASSERT_EQ(::stat(out.c_str(), &before), 0);
  const test::ProcessResult result = runProcess({cliPath(), "-q", "-y", in, out});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(readFile(out), inputBytes());
  struct stat after {};
  ASSERT_EQ(::stat(out.c_str(), &after), 0);
  EXPECT_NE(after.st_ino, before.st_ino);
  EXPECT_EQ(test::namesIn(path), Names{out.substr(path.size() + 1)});
}

// The system calls that put outputs in place, as strace shows them: the descriptors as N, the
// hidden names' numbers as HIDDEN and the directory as DIR.
std::string placingCalls(const std::vector<std::string>& args, const TempDir& dir) {
  const std::string log = dir.file("strace.log");
  std::vector<std::string> argv = {
      "strace",
      "-f",
      "-y",
      "-o",
      log,
      "-e",
      "trace=rename,renameat,renameat2,link,linkat,mknodat,fdatasync,fsync,unlink,unlinkat",
      cliPath()};
  argv.insert(argv.end(), args.begin(), args.end());
  // A sanitizer build's leak check cannot run under ptrace.
  const test::ProcessResult traced = runProcess(argv, "", [] {
    const char* const options = std::getenv("ASAN_OPTIONS");
    ::setenv("ASAN_OPTIONS", (std::string(options ? options : "") + ":detect_leaks=0").c_str(), 1);
  });
  EXPECT_EQ(traced.status, 0) << traced.err;
  std::string calls = readFile(log);
  std::remove(log.c_str());
  calls = test::replaceText(calls, "(^|\n)[0-9]+ +", "$1");
  calls = test::replaceText(calls, "\\+\\+\\+ exited with 0 \\+\\+\\+\n", "");
  calls = test::replaceText(calls, " +", " ");
  calls = test::replaceText(calls, "[0-9]+<", "N<");
  calls = test::replaceText(calls, "\\.zanthery-[0-9]+-[0-9a-f]{8}-", ".zanthery-RUN-");
  for (size_t at; (at = calls.find(dir.path())) != std::string::npos;)
    calls.replace(at, dir.path().size(), "DIR");
  return calls;
}

// A replacement goes in by a plain rename over the old name, with no trade of names and nothing
// unlinked; with --sync, each file's data is flushed before its rename, and its directory after.
// A new name is taken only where it is still free. Files of one file a part go in together: each
// old file is first linked to a hidden backup, or a free name marked as such, then all are
// renamed, the end of the renames is marked, and the backups and marks go.
TEST(Durability, AReplacementGoesInByARenameAndSyncFlushesFileAndDirectory) {
  if (runProcess({"strace", "-V"}).status != 0) GTEST_SKIP() << "strace is not installed";
  TempDir dir;
  const std::string in = dir.file("in.bin");
  writeFile(in, inputBytes());
  writeFile(dir.file("out.ihex"), "old");
  EXPECT_EQ(placingCalls({"-q", "-y", in, dir.file("out.ihex")}, dir),
            "renameat(N<DIR>, \".zanthery-RUN-new1-out.ihex\", N<DIR>, \"out.ihex\") = 0\n");
  EXPECT_EQ(placingCalls({"-q", "-y", "--sync", in, dir.file("out.ihex")}, dir),
            "fdatasync(N<DIR/.zanthery-RUN-new1-out.ihex>) = 0\n"
            "renameat(N<DIR>, \".zanthery-RUN-new1-out.ihex\", N<DIR>, \"out.ihex\") = 0\n"
            "fsync(N<DIR>) = 0\n");
  EXPECT_EQ(readFile(dir.file("out.ihex")), cleanOutput(dir, FORMAT("ihex")));
  EXPECT_EQ(placingCalls({"-q", "-y", in, dir.file("new.ihex")}, dir),
            "renameat2(N<DIR>, \".zanthery-RUN-new1-new.ihex\", N<DIR>, \"new.ihex\", "
            "RENAME_NOREPLACE) = 0\n");

  const std::string parts = test::fixture("intelhex/three-parts-gap-overlap.ihex");
  const std::string renamedToFreeNames =
      "renameat2(N<DIR>, \".zanthery-RUN-new1-out0400.bin\", N<DIR>, \"out0400.bin\", "
      "RENAME_NOREPLACE) = 0\n"
      "renameat2(N<DIR>, \".zanthery-RUN-new2-out0C00.bin\", N<DIR>, \"out0C00.bin\", "
      "RENAME_NOREPLACE) = 0\n"
      "renameat2(N<DIR>, \".zanthery-RUN-new3-out07F0.bin\", N<DIR>, \"out07F0.bin\", "
      "RENAME_NOREPLACE) = 0\n";
  EXPECT_EQ(placingCalls({"-q", "-y", "--sync", parts, dir.file("out.bin")}, dir),
            "fdatasync(N<DIR/.zanthery-RUN-new1-out0400.bin>) = 0\n"
            "fdatasync(N<DIR/.zanthery-RUN-new2-out0C00.bin>) = 0\n"
            "fdatasync(N<DIR/.zanthery-RUN-new3-out07F0.bin>) = 0\n"
            "mknodat(N<DIR>, \".zanthery-RUN-add1-out0400.bin\", S_IFREG|0600) = 0\n"
            "mknodat(N<DIR>, \".zanthery-RUN-add2-out0C00.bin\", S_IFREG|0600) = 0\n"
            "mknodat(N<DIR>, \".zanthery-RUN-add3-out07F0.bin\", S_IFREG|0600) = 0\n" +
                renamedToFreeNames +
                "mknodat(N<DIR>, \".zanthery-RUN-end\", S_IFREG|0600) = 0\n"
                "unlinkat(N<DIR>, \".zanthery-RUN-add1-out0400.bin\", 0) = 0\n"
                "unlinkat(N<DIR>, \".zanthery-RUN-add2-out0C00.bin\", 0) = 0\n"
                "unlinkat(N<DIR>, \".zanthery-RUN-add3-out07F0.bin\", 0) = 0\n"
                "unlinkat(N<DIR>, \".zanthery-RUN-end\", 0) = 0\n"
                "fsync(N<DIR>) = 0\n");
  EXPECT_EQ(placingCalls({"-q", "-y", parts, dir.file("out.bin")}, dir),
            "linkat(N<DIR>, \"out0400.bin\", N<DIR>, \".zanthery-RUN-old1-out0400.bin\", 0) = 0\n"
            "linkat(N<DIR>, \"out0C00.bin\", N<DIR>, \".zanthery-RUN-old2-out0C00.bin\", 0) = 0\n"
            "linkat(N<DIR>, \"out07F0.bin\", N<DIR>, \".zanthery-RUN-old3-out07F0.bin\", 0) = 0\n"
            "renameat(N<DIR>, \".zanthery-RUN-new1-out0400.bin\", N<DIR>, \"out0400.bin\") = 0\n"
            "renameat(N<DIR>, \".zanthery-RUN-new2-out0C00.bin\", N<DIR>, \"out0C00.bin\") = 0\n"
            "renameat(N<DIR>, \".zanthery-RUN-new3-out07F0.bin\", N<DIR>, \"out07F0.bin\") = 0\n"
            "mknodat(N<DIR>, \".zanthery-RUN-end\", S_IFREG|0600) = 0\n"
            "unlinkat(N<DIR>, \".zanthery-RUN-old1-out0400.bin\", 0) = 0\n"
            "unlinkat(N<DIR>, \".zanthery-RUN-old2-out0C00.bin\", 0) = 0\n"
            "unlinkat(N<DIR>, \".zanthery-RUN-old3-out07F0.bin\", 0) = 0\n"
            "unlinkat(N<DIR>, \".zanthery-RUN-end\", 0) = 0\n");
  EXPECT_EQ(dir.names(),
            (Names{"in.bin", "new.ihex", "out.ihex", "out0400.bin", "out07F0.bin", "out0C00.bin"}));
}

// Every writer with the file system full at its first write and at its last: exit status 1,
// the reason, the old file whole and nothing else left.
TEST(FullFileSystems, LeaveTheOldFileWholeForEveryWriter) {
  for (const Format& format : FORMATS) {
    TempDir dir;
    writeFile(dir.file("in.bin"), inputBytes(format));
    const std::string converted = cleanOutput(dir, format);
    for (const uint64_t limit : {uint64_t{100}, converted.size() - 1}) {
      SCOPED_TRACE(std::string(format.key) + ", " + std::to_string(limit) + " bytes");
      const std::string out = dir.file(outputName(format));
      writeFile(out, "old file");
      Names args = {cliPath(), "-q", "-y"};
      for (const std::string& arg : conversion(dir, format, out))
        args.push_back(arg);
      const test::ProcessResult result =
          runProcess(args, "", [limit] { test::FileSizeLimit::setInChild(limit); });
      EXPECT_EQ(result.status, 1);
      EXPECT_EQ(result.err, "zanthery-cli: " + out + ": File too large\n");
      EXPECT_EQ(readFile(out), "old file");
      EXPECT_EQ(dir.names(), (Names{"in.bin", outputName(format)}));
    }
  }
}

// The output may be the input itself: it is read whole before it is replaced, and a write that
// fails keeps the only copy.
TEST(FullFileSystems, KeepTheOnlyCopyWhereTheOutputIsTheInput) {
  TempDir dir;
  const std::string file = dir.file("x.srec");
  writeFile(file, "S00600004844521B\nS1060200010203F1\nS9030000FC\n");
  const test::ProcessResult failed = runProcess({cliPath(), "-q", "-y", file, file}, "",
                                                [] { test::FileSizeLimit::setInChild(10); });
  EXPECT_EQ(failed.status, 1);
  EXPECT_EQ(failed.err, "zanthery-cli: " + file + ": File too large\n");
  EXPECT_EQ(readFile(file), "S00600004844521B\nS1060200010203F1\nS9030000FC\n");
  EXPECT_EQ(dir.names(), Names{"x.srec"});

  const test::ProcessResult converted = runProcess({cliPath(), "-q", "-y", file, file});
  EXPECT_EQ(converted.status, 0) << converted.err;
  EXPECT_EQ(readFile(file), "S00600004844521B\nS1060200010203F1\nS5030001FB\nS9030000FC\n");
}

TEST(StandardStreams, AnOutputAppendedToKeepsWhatItHeld) {
  TempDir dir;
  writeFile(dir.file("in.bin"), inputBytes());
  const std::string converted = cleanOutput(dir, FORMAT("ihex"));
  const std::string log = dir.file("log.txt");
  writeFile(log, "earlier\n");
  // As `zanthery-cli ... /dev/stdout >> log.txt`.
  const test::ProcessResult result = runProcess(
      {cliPath(), "-q", "-y", "-t", "ihex", dir.file("in.bin"), "/dev/stdout"}, "", [&log] {
        const int fd = ::open(log.c_str(), O_WRONLY | O_APPEND);
        ::dup2(fd, 1);
        ::close(fd);
      });
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(readFile(log), "earlier\n" + converted);
  EXPECT_EQ(dir.names(), (Names{"in.bin", "log.txt"}));
}

TEST(Devices, TakeTheBytesAsTheyAre) {
  TempDir dir;
  const std::string in = dir.file("in.bin");
  writeFile(in, inputBytes());
  const test::ProcessResult toNull = runProcess({cliPath(), "-y", "-t", "srec", in, "/dev/null"});
  EXPECT_EQ(toNull.status, 0) << toNull.err;
  EXPECT_EQ(toNull.out, test::lines(test::convertedLines(in, "/dev/null", {{0, 30000 - 1}})));

  const std::string converted = cleanOutput(dir, FORMAT("srec"));
  const std::string fifo = dir.file("fifo");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  std::string received;
  std::thread reader([&] { received = readFile(fifo); });
  const test::ProcessResult toFifo = runProcess({cliPath(), "-q", "-y", "-t", "srec", in, fifo});
  reader.join();
  EXPECT_EQ(toFifo.status, 0) << toFifo.err;
  EXPECT_EQ(received, converted);
  struct stat info {};
  ASSERT_EQ(::lstat(fifo.c_str(), &info), 0);
  EXPECT_TRUE(S_ISFIFO(info.st_mode));
  EXPECT_EQ(dir.names(), (Names{"fifo", "in.bin"}));
}

TEST(Links, ToAFileStayLinksAndToNothingAreRefused) {
  TempDir dir;
  const std::string in = dir.file("in.bin");
  writeFile(in, inputBytes());
  const std::string converted = cleanOutput(dir, FORMAT("ihex"));
  ASSERT_EQ(::symlink("target.ihex", dir.file("link.ihex").c_str()), 0);
  writeFile(dir.file("target.ihex"), "old");
  ASSERT_EQ(::chmod(dir.file("target.ihex").c_str(), 0640), 0);
  const test::ProcessResult linked = runProcess({cliPath(), "-q", "-y", in, dir.file("link.ihex")});
  EXPECT_EQ(linked.status, 0) << linked.err;
  EXPECT_EQ(readFile(dir.file("target.ihex")), converted);
  EXPECT_EQ(std::filesystem::read_symlink(dir.file("link.ihex")), "target.ihex");
  struct stat info {};
  ASSERT_EQ(::stat(dir.file("target.ihex").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0640u);

  ASSERT_EQ(::symlink("elsewhere/nothing.ihex", dir.file("dangling.ihex").c_str()), 0);
  const std::string out = dir.file("dangling.ihex");
  const test::ProcessResult refused = runProcess({cliPath(), in, out});
  EXPECT_EQ(refused.status, 1);
  const std::vector<std::string> failures = {
      "Conversion failed Error writing to Intel hex file dangling.ihex",
      "Error creating " + out + "  Symbolic link to a missing file, not followed"};
  EXPECT_EQ(refused.err, test::notConverted(failures));
  EXPECT_EQ(refused.out, test::lines(test::headerLines(in, out)) +
                             "Start address read  0000\nConversion write started\n" +
                             test::lines(failures));
  EXPECT_EQ(dir.names(), (Names{"dangling.ihex", "in.bin", "link.ihex", "target.ihex"}));
}

TEST(CollidingPartNames, EndTheRunWithNothingWritten) {
  TempDir dir;
  const std::string in = test::fixture("intelhex/same-start-twice.ihex");
  const std::string out = dir.file("out.bin");
  const test::ProcessResult result = runProcess({cliPath(), "-t", "bin", in, out});
  EXPECT_EQ(result.status, 1);
  const std::string failure =
      "Conversion failed Parts 1 and 2 both start at 0200, so both would "
      "be written to " +
      dir.file("out0200.bin");
  EXPECT_EQ(result.err, test::notConverted({failure}) + "zanthery-cli: " + in +
                            ": Parts 1 and 2 overlap at 0200-020F: the image holds part 2's "
                            "bytes there\n"
                            "zanthery-cli: --join makes one part of parts that touch or overlap, "
                            "and --fill one part of a range\n");
  EXPECT_EQ(result.out, test::lines(test::headerLines(in, out)) +
                            "Start address read  0000\nConversion write started\n" + failure +
                            "\n");
  EXPECT_EQ(dir.names(), Names{});
}

// An endless input read as any format ends soon, holding little memory; a limit on processor
// time guards against a hang.
TEST(EndlessInputs, EndEveryReaderSoonWithAReason) {
  TempDir dir;
  const std::string out = dir.file("out.bin");
  const std::string read = test::lines(test::headerLines("/dev/zero", out));
  const std::string endless =
      "zanthery-cli: /dev/zero: Input longer than 64 MiB, read no further\n";
  const struct {
    const char* format;
    std::string out;
    std::string err;
  } cases[] = {
      {"bin",
       read + "File is not a valid hex file, not loaded\nError is Input file too big, size is "
              "maximum $FFFF\n",
       test::readFailed("/dev/zero", "Input file too big, size is maximum $FFFF",
                        "byte offset 65536")},
      {"prg",
       read + "File is not a valid hex file, not loaded\nError is Input file too big, size is "
              "maximum $FFFF\n",
       test::readFailed("/dev/zero", "Input file too big, size is maximum $FFFF",
                        "byte offset 65538")},
      {"hex", read, endless},
      {"ihex", read, endless},
      {"mos", read, endless},
      {"tim", read, endless},
      {"srec", read, endless},
      {"apple1", read, endless},
      {"kim",
       read + "File is not a valid hex file, not loaded\nError is Not the start of a KIM-1 tape "
              "file\n",
       test::readFailed("/dev/zero", "Not the start of a KIM-1 tape file", "byte offset 0")},
  };
  // What the program holds before it reads anything, which grows with the program itself and
  // in a sanitizer build by a megabyte in every few thousand lines.
  const long idle = runProcess({cliPath(), "--version"}).peakKiB;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.format);
    const test::ProcessResult result =
        runProcess({cliPath(), "-y", "-f", c.format, "/dev/zero", out}, "", [] {
          const rlimit seconds{20, 20};
          ::setrlimit(RLIMIT_CPU, &seconds);
        });
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, c.out);
    EXPECT_EQ(result.err, c.err);
    // Far below the 64 MiB it reads, also in a sanitizer build.
    EXPECT_LT(result.peakKiB - idle, 16 * 1024);
    EXPECT_EQ(dir.names(), Names{});
  }
}

}  // namespace
}  // namespace zanthery
