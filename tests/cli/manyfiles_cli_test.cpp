// The built program writing many files at once, 256 chips, while the environment works against
// it: a name bind-mounted over, a rename that fails or is held while a signal comes, a kill in
// the middle of the renames, the directory swapped for a link, a name taken meanwhile, an input
// cut short. Each run ends as its case says, with every file of the directory byte for byte as
// the case says and no hidden file left.
#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <thread>

#include "clitest.h"
#include "textmatch.h"

namespace zanthery {
namespace {

using test::cliPath;
using test::readFile;
using test::runProcess;
using test::TempDir;
using test::writeFile;

using Files = std::map<std::string, std::string>;  // name in the directory: bytes

// Every entry of a directory, hidden ones too, with its bytes; a directory shows as "/", a link
// as "-> " and where it leads.
Files filesIn(const std::string& directory) {
  Files files;
  for (const auto& entry : std::filesystem::directory_iterator(directory)) {
    const std::string name = entry.path().filename();
    if (entry.is_symlink()) {
      files[name] = "-> " + std::filesystem::read_symlink(entry.path()).string();
    } else {
      files[name] = entry.is_directory() ? "/" : readFile(entry.path());
    }
  }
  return files;
}

// A 64 KiB image whose bytes follow from `seed`, and the 256 chips of 256 bytes it is cut into,
// named as --chip 100 names them for the output c.bin.
std::string imageOf(int seed) {
  std::string bytes(65536, '\0');
  for (size_t i = 0; i < bytes.size(); ++i)
    bytes[i] = static_cast<char>(i * 7 + (i >> 8) * 13 + static_cast<size_t>(seed) * 101);
  return bytes;
}

Files chipsOf(const std::string& image) {
  Files chips;
  for (int chip = 0; chip < 256; ++chip)
    chips["c" + INTTOHEX(chip * 256, 4) + ".bin"] = image.substr(chip * 256, 256);
  return chips;
}

// The files with each chip shown as "old" or "new" where it holds the old or the new set's bytes
// for its name, so that a difference shows short.
Files shown(Files files, const Files& oldSet, const Files& newSet) {
  for (auto& [name, bytes] : files) {
    if (oldSet.contains(name) && bytes == oldSet.at(name)) bytes = "old";
    if (newSet.contains(name) && bytes == newSet.at(name)) bytes = "new";
  }
  return files;
}

void writeAll(const std::string& directory, const Files& files) {
  for (const auto& [name, bytes] : files)
    writeFile(directory + "/" + name, bytes);
}

// The environment of a run of the program under test: a sanitizer build's leak check cannot
// run under ptrace, and the test copy of the program acts as the variables say.
void setEnvironment(const std::map<std::string, std::string>& variables) {
  const char* const options = std::getenv("ASAN_OPTIONS");
  ::setenv("ASAN_OPTIONS", (std::string(options ? options : "") + ":detect_leaks=0").c_str(), 1);
  for (const auto& [name, value] : variables)
    ::setenv(name.c_str(), value.c_str(), 1);
}

bool straceRuns() {
  static const bool runs = runProcess({"strace", "-V"}).status == 0;
  return runs;
}

// strace running `program` on `args`, injecting `inject` into the calls of `calls` that touch
// `directory`, counted among those alone. Where `stopsAtThoseOnly`, the program stops for the
// tracer at those calls alone, which is quicker; strace then injects errors, but no signals.
std::vector<std::string> injected(const std::string& directory, const std::string& calls,
                                  const std::string& inject, const std::vector<std::string>& run,
                                  bool stopsAtThoseOnly = false) {
  std::vector<std::string> argv = {"strace"};
  if (stopsAtThoseOnly) argv.insert(argv.end(), {"-f", "--seccomp-bpf"});
  argv.insert(argv.end(), {"-o", "/dev/null", "-P", directory, "-e", "trace=" + calls, "-e",
                           "inject=" + inject});
  argv.insert(argv.end(), run.begin(), run.end());
  return argv;
}

struct Case {
  const char* name;
  std::function<std::vector<std::string>()> argv;
  std::map<std::string, std::string> environment;
  std::function<void()> inChild;
  int status;
  std::string err;
  std::map<std::string, std::string> after;  // the output directory's files when it has ended
  const char* needs = nullptr;               // "strace" or "root", where the case needs it
};

// A directory on the file system in memory, where there is one; else none.
struct InMemory {
  std::string path;
  InMemory() {
    std::string pattern = "/dev/shm/zanthery-test-XXXXXX";
    if (::mkdtemp(pattern.data())) path = pattern;
  }
  ~InMemory() {
    std::error_code ignored;
    if (!path.empty()) std::filesystem::remove_all(path, ignored);
  }
  InMemory(const InMemory&) = delete;
  InMemory& operator=(const InMemory&) = delete;
};

class ManyFiles : public testing::Test {
 protected:
  TempDir dir;
  const std::string out = dir.file("o");
  const std::string in = dir.file("in.bin");
  const Files oldChips = chipsOf(imageOf(1));
  const Files newChips = chipsOf(imageOf(2));

  void SetUp() override {
    ASSERT_EQ(::mkdir(out.c_str(), 0755), 0);
    writeFile(in, imageOf(2));
  }
  std::vector<std::string> chipRun() const {
    return {"-q", "-y", "--chip", "100", in, out + "/c.bin"};
  }
  // `program` cutting the input into 256 chips in the output directory.
  std::vector<std::string> chipsBy(const std::string& program) const {
    std::vector<std::string> argv = {program};
    for (const std::string& arg : chipRun())
      argv.push_back(arg);
    return argv;
  }
  // The old chips and one more old file.
  Files before() const {
    Files files = oldChips;
    files["one.bin"] = "old one";
    return files;
  }
  Files with(Files files, const Files& changes) const {
    for (const auto& [name, bytes] : changes)
      files[name] = bytes;
    return files;
  }
  // Runs each case on the old files, or on those of `start` where it names them; `moved` where
  // the case moves the directory there.
  void runCases(const std::vector<Case>& cases, const std::map<std::string, Files>& start = {},
                const std::set<std::string>& moved = {}) {
    std::string skipped;
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      const std::string needs = c.needs ? c.needs : "";
      if ((needs == "strace" && !straceRuns()) || (needs == "root" && ::geteuid() != 0)) {
        skipped += std::string(skipped.empty() ? "" : "; ") + c.name + " needs " + c.needs;
        continue;
      }
      for (const std::string& name : {out, out + ".moved", out + ".elsewhere"})
        std::filesystem::remove_all(name);
      ASSERT_EQ(::mkdir(out.c_str(), 0755), 0);
      writeAll(out, start.contains(c.name) ? start.at(c.name) : before());
      const test::ProcessResult result = runProcess(c.argv(), "", [&c] {
        setEnvironment(c.environment);
        if (c.inChild) c.inChild();
      });
      EXPECT_EQ(result.status, c.status) << result.err;
      EXPECT_EQ(result.err, c.err);
      EXPECT_EQ(result.out, "");
      if (moved.contains(c.name)) {
        EXPECT_EQ(shown(filesIn(out + ".moved"), oldChips, newChips),
                  shown(c.after, oldChips, newChips));
        EXPECT_EQ(filesIn(out + ".elsewhere"), Files{});
        EXPECT_EQ(std::filesystem::read_symlink(out), out + ".elsewhere");
        continue;
      }
      EXPECT_EQ(shown(filesIn(out), oldChips, newChips), shown(c.after, oldChips, newChips));
    }
    if (!skipped.empty()) GTEST_SKIP() << "the other cases ran; not run here: " << skipped;
  }
};

TEST_F(ManyFiles, EndAsEachCaseSaysWithEveryFileAsItShouldBe) {
  const std::string chip129 = out + "/c8000.bin";
  const std::string mounted = dir.file("mounted.bin");
  writeFile(mounted, "a file mounted over a chip");
  Files oldButLast = before();
  oldButLast.erase("cFF00.bin");
  const std::string own = "the user's own\n";
  const std::string pausing = test::pausingCliPath();
  // 2.6 MB of plain hex, its digits far apart: its first read takes 1 MiB.
  const auto writeBigHex = [&] {
    std::string text;
    for (const char c : imageOf(3))
      text += INTTOHEX(static_cast<uint8_t>(c), 2) + std::string(38, ' ');
    writeFile(dir.file("big.hex"), text);
  };
  const std::string swap = "mv " + out + " " + out + ".moved && mkdir " + out +
                           ".elsewhere && ln -s " + out + ".elsewhere " + out;
  const std::string appeared =
      ": A file appeared under this name after the run looked; it is left as it is";
  const std::vector<Case> cases = {
      {"a bind mount on the 129th of 256 chips",
       [&] { return chipsBy(cliPath()); },
       {},
       [&] {
         // In a mount namespace of the run's own, gone with it.
         if (::unshare(CLONE_NEWNS) != 0 ||
             ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
             ::mount(mounted.c_str(), chip129.c_str(), nullptr, MS_BIND, nullptr) != 0) {
           ::_exit(125);
         }
       },
       1,
       "zanthery-cli: " + chip129 + ": Invalid cross-device link; no file was changed\n",
       before(),
       "root"},
      {"the 129th rename fails",
       [&] {
         return injected(out, "renameat", "renameat:error=EIO:when=129", chipsBy(cliPath()), true);
       },
       {},
       {},
       1,
       "zanthery-cli: " + chip129 + ": Input/output error; every file put back as it was\n",
       before(),
       "strace"},
      {"the directory swapped for a link after the first chip",
       [&] { return chipsBy(pausing); },
       {{"ZANTHERY_TEST_ON_WRITE", swap}},
       {},
       0,
       "",
       with(before(), newChips)},
      {"a batch's directory swapped for a link after its first file",
       [&] {
         writeFile(dir.file("a.bin"), "input a");
         writeFile(dir.file("b.bin"), "input b");
         return std::vector<std::string>{
             pausing, "-q", "-t", "bin", "-o", out, in, dir.file("a.bin"), dir.file("b.bin")};
       },
       {{"ZANTHERY_TEST_ON_WRITE", swap}},
       {},
       0,
       "",
       with(before(), {{"in.bin", imageOf(2)}, {"a.bin", "input a"}, {"b.bin", "input b"}})},
      {"the last chip's name taken after it was created",
       [&] { return chipsBy(pausing); },
       {{"ZANTHERY_TEST_ON_WRITE_TO", "cFF00"},
        {"ZANTHERY_TEST_ON_WRITE", "printf \"the user's own\\n\" > " + out + "/cFF00.bin"}},
       {},
       1,
       "zanthery-cli: " + out + "/cFF00.bin" + appeared + "; every file put back as it was\n",
       with(oldButLast, {{"cFF00.bin", own}})},
      {"a new name taken while its one file was written",
       [&] {
         return std::vector<std::string>{pausing, "-q", "-y", in, out + "/new.bin"};
       },
       {{"ZANTHERY_TEST_ON_WRITE", "printf \"the user's own\\n\" > " + out + "/new.bin"}},
       {},
       1,
       "zanthery-cli: " + out + "/new.bin" + appeared + "\n",
       with(before(), {{"new.bin", own}})},
      {"an input over 1 MiB cut short while it is read",
       [&] {
         writeBigHex();
         return std::vector<std::string>{
             pausing, "-q", "-y", "-f", "hex", dir.file("big.hex"), out + "/big.bin"};
       },
       {{"ZANTHERY_TEST_ON_READ", "truncate -s 1048576 " + dir.file("big.hex")}},
       {},
       1,
       "zanthery-cli: " + dir.file("big.hex") + ": File cut short while it was read\n",
       before()},
      {"standard input over 1 MiB cut short while it is read, named as every message names it",
       [&] {
         writeBigHex();
         return std::vector<std::string>{pausing, "-q", "-y", "-f", "hex", "-", out + "/big.bin"};
       },
       {{"ZANTHERY_TEST_ON_READ", "truncate -s 1048576 " + dir.file("big.hex")}},
       [&] {
         const int fd = ::open(dir.file("big.hex").c_str(), O_RDONLY);
         ::dup2(fd, 0);
       },
       1,
       "zanthery-cli: standard input: File cut short while it was read\n",
       before()},
      {"256 chips with 20 descriptors",
       [&] { return chipsBy(cliPath()); },
       {},
       [] {
         const rlimit limit{20, 20};
         ::setrlimit(RLIMIT_NOFILE, &limit);
       },
       0,
       "",
       with(before(), newChips)},
  };
  runCases(cases, {{"the last chip's name taken after it was created", oldButLast}},
           {"the directory swapped for a link after the first chip",
            "a batch's directory swapped for a link after its first file"});
}

// The ending signals wait while a hidden file is made and while the renames run: a SIGTERM then
// ends the run once every new file is in place, or before the hidden file is left behind.
TEST_F(ManyFiles, WaitForTheRenamesAndTheHiddenFilesToEnd) {
  const std::vector<Case> cases = {
      {"SIGTERM while the 100th rename is held",
       [&] {
         return injected(out, "renameat", "renameat:signal=TERM:delay_exit=20000:when=100",
                         chipsBy(cliPath()));
       },
       {},
       {},
       128 + SIGTERM,
       "",
       with(before(), newChips),
       "strace"},
      {"SIGTERM as the hidden file of one output is created",
       [&] {
         return injected(out, "openat", "openat:signal=TERM:when=1",
                         {cliPath(), "-q", "-y", in, out + "/one.bin"});
       },
       {},
       {},
       128 + SIGTERM,
       "",
       before(),
       "strace"},
  };
  runCases(cases);
}

// A run killed in the middle of its renames leaves its hidden files: a backup of every old chip
// and the new chips not yet renamed. The next run into the directory, of another file, puts the
// old set back whole, removes the rest and says so.
TEST_F(ManyFiles, KilledMidCommitAreRestoredByTheNextRunIntoTheirDirectory) {
  if (!straceRuns()) GTEST_SKIP() << "strace is not installed";
  writeAll(out, oldChips);
  const test::ProcessResult killed =
      runProcess(injected(out, "renameat", "renameat:signal=KILL:when=100", chipsBy(cliPath())), "",
                 [] { setEnvironment({}); });
  ASSERT_EQ(killed.status, 128 + SIGKILL) << killed.err;
  Files left = filesIn(out);
  std::string process;
  size_t hidden = 0;
  for (const auto& [name, bytes] : left) {
    const std::optional<test::Groups> match =
        test::matchText(name, "\\.zanthery-([0-9]+)-[0-9a-f]{8}-.*");
    if (!match) continue;
    process = *(*match)[1];
    ++hidden;
  }
  // 256 backups, and the 157 chips from the 100th on.
  ASSERT_EQ(hidden, 413u);
  EXPECT_EQ(left["c6200.bin"], newChips.at("c6200.bin"));
  EXPECT_EQ(left["c6300.bin"], oldChips.at("c6300.bin"));

  std::string putBack;
  for (int chip = 0; chip < 99; ++chip)
    putBack += std::string(chip ? ", " : "") + out + "/c" + INTTOHEX(chip * 256, 4) + ".bin";
  const test::ProcessResult next = runProcess({cliPath(), "-q", in, out + "/other.bin"});
  EXPECT_EQ(next.status, 0) << next.err;
  EXPECT_EQ(next.err, "zanthery-cli: an earlier run (process " + process +
                          ") ended before its files were all in place; put back as they were: " +
                          putBack + "; its 413 hidden files in " + out + "/ are gone\n");
  Files expected = oldChips;
  expected["other.bin"] = imageOf(2);
  EXPECT_EQ(shown(filesIn(out), oldChips, newChips), shown(expected, oldChips, newChips));
}

// Forty SIGTERMs at random moments of a run of 256 chips over 256 others: each leaves every old
// chip or every new one, and no hidden file. Each run writes the set the directory does not hold.
TEST_F(ManyFiles, StoppedAtRandomMomentsLeaveTheOldSetOrTheNew) {
  const std::string other = dir.file("other.bin");
  writeFile(other, imageOf(1));
  // In memory where the machine has a file system there: the forty runs then cost what their
  // signals do, not what a disk takes to write out each file renamed over another.
  const InMemory memory;
  const std::string chips = memory.path.empty() ? out : memory.path;
  const auto start = [&chips](const std::string& input) {
    const pid_t child = ::fork();
    if (child == 0) {
      const int null = ::open("/dev/null", O_RDWR);
      for (const int fd : {0, 1, 2})
        ::dup2(null, fd);
      const std::string program = cliPath();
      const std::string output = chips + "/c.bin";
      ::execl(program.c_str(), program.c_str(), "-q", "-y", "--chip", "100", input.c_str(),
              output.c_str(), nullptr);
      ::_exit(127);
    }
    return child;
  };
  // How long a whole run takes here; the signals fall anywhere in that time and a little past.
  writeAll(chips, oldChips);
  const auto before = std::chrono::steady_clock::now();
  int status = 0;
  ::waitpid(start(in), &status, 0);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  const auto whole = std::chrono::duration_cast<std::chrono::microseconds>(
      std::chrono::steady_clock::now() - before);
  std::mt19937 random(27);
  std::uniform_int_distribution<int64_t> moment(0, whole.count() * 5 / 4);
  bool holdsNew = true;
  for (int run = 0; run < 40; ++run) {
    SCOPED_TRACE("run " + std::to_string(run));
    const pid_t child = start(holdsNew ? other : in);
    std::this_thread::sleep_for(std::chrono::microseconds(moment(random)));
    ::kill(child, SIGTERM);
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFSIGNALED(status) ? WTERMSIG(status) == SIGTERM : WEXITSTATUS(status) == 0);
    const Files after = filesIn(chips);
    if (after != (holdsNew ? newChips : oldChips)) {
      ASSERT_EQ(shown(after, oldChips, newChips),
                shown(holdsNew ? oldChips : newChips, oldChips, newChips));
      holdsNew = !holdsNew;
    }
  }
}

}  // namespace
}  // namespace zanthery
