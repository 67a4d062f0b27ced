#include "hiddenfiles.h"

#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <sys/auxv.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include "bytefile.h"
#include "filenames.h"

namespace zanthery {

namespace {

constexpr int ENDINGSIGNALS[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

sigset_t endingSignals() {
  sigset_t set;
  sigemptyset(&set);
  for (const int number : ENDINGSIGNALS)
    sigaddset(&set, number);
  return set;
}

// Random bytes the kernel hands every process at its start, different in each.
uint64_t processRandom() {
  uint64_t random = 0;
  if (const auto* bytes = reinterpret_cast<const uint8_t*>(::getauxval(AT_RANDOM))) {
    std::memcpy(&random, bytes, sizeof random);
  }
  return random;
}

std::string hexText(uint64_t value, int digits) {
  char text[17];
  std::snprintf(text, sizeof text, "%0*llx", digits, static_cast<unsigned long long>(value));
  return text;
}

// The process's id, asked of the system once; a child of a fork asks again.
std::atomic<pid_t> PROCESS{0};

pid_t ownProcess() {
  static const bool forgotInChild =
      ::pthread_atfork(nullptr, nullptr, [] { PROCESS.store(0); }) == 0;
  pid_t process = PROCESS.load();
  if (process == 0 || !forgotInChild) PROCESS.store(process = ::getpid());
  return process;
}

std::string stemOf(uint32_t commit) {
  return std::string(HIDDENPREFIX) + std::to_string(ownProcess()) + "-" + hexText(commit, 8) + "-";
}

// The digits at the start of `text`, taken from it; nothing where it starts with none or with
// more than `most`.
std::optional<uint64_t> takeNumber(std::string_view& text, int base, size_t most) {
  size_t length = 0;
  uint64_t value = 0;
  while (length < text.size() && length < most + 1) {
    const char c = text[length];
    const int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : 99;
    if (digit >= base) break;
    value = value * static_cast<uint64_t>(base) + static_cast<uint64_t>(digit);
    ++length;
  }
  if (length == 0 || length > most) return std::nullopt;
  text.remove_prefix(length);
  return value;
}

bool takeText(std::string_view& text, std::string_view expected) {
  if (!text.starts_with(expected)) return false;
  text.remove_prefix(expected.size());
  return true;
}

}  // namespace

uint32_t newCommitId() {
  static const uint64_t process = processRandom();
  static uint64_t counter = 0;
  uint64_t mixed = process ^ (++counter * 0x9E3779B97F4A7C15u);
  mixed ^= mixed >> 31;
  mixed *= 0xBF58476D1CE4E5B9u;
  mixed ^= mixed >> 29;
  return static_cast<uint32_t>(mixed);
}

uint64_t nameHash(std::string_view name) {
  uint64_t hash = 0xCBF29CE484222325u;
  for (const char c : name) {
    hash ^= static_cast<uint8_t>(c);
    hash *= 0x100000001B3u;
  }
  return hash;
}

std::string hiddenName(uint32_t commit, std::string_view kind, int number, const std::string& base,
                       bool whole) {
  std::string name = stemOf(commit);
  name.append(kind).append(std::to_string(number));
  const size_t room = NAME_MAX - name.size() - 1;
  if (base.size() <= room) return name + "-" + base;
  if (!whole) return name + "-" + base.substr(0, room);
  // "#", sixteen digits and the beginning: the name is found again among the directory's.
  return name + "#" + hexText(nameHash(base), 16) + "-" + base.substr(0, room - 17);
}

std::string endName(uint32_t commit) {
  return stemOf(commit) + std::string(ENDKIND);
}

std::optional<HiddenFile> parseHiddenName(std::string_view name) {
  HiddenFile file;
  if (!takeText(name, HIDDENPREFIX)) return std::nullopt;
  const std::optional<uint64_t> process = takeNumber(name, 10, 9);
  if (!process || !takeText(name, "-")) return std::nullopt;
  const std::optional<uint64_t> commit = takeNumber(name, 16, 8);
  if (!commit || !takeText(name, "-")) return std::nullopt;
  file.process = static_cast<pid_t>(*process);
  file.commit = static_cast<uint32_t>(*commit);
  if (name == ENDKIND) {
    file.kind = ENDKIND;
    return file;
  }
  for (const std::string_view kind : {NEWKIND, OLDKIND, ADDKIND}) {
    if (takeText(name, kind)) file.kind = kind;
  }
  const std::optional<uint64_t> number = takeNumber(name, 10, 9);
  if (file.kind.empty() || !number) return std::nullopt;
  file.number = static_cast<int>(*number);
  if (takeText(name, "#")) {
    file.hash = takeNumber(name, 16, 16);
    if (!file.hash) return std::nullopt;
  }
  if (!takeText(name, "-") || name.empty()) return std::nullopt;
  file.base = name;
  return file;
}

// The hidden files not yet put in place, for a signal handler to remove: a slot names its
// directory's descriptor only once the name beside it is whole.
namespace {

// A slot holds its directory's descriptor plus one, 0 where it is free. Constant-initialized to
// zeros, the slots take no memory until they are used: initialized at the start, they took 132
// KiB of every run, --version too.
struct PendingSlot {
  std::atomic<int> directory{0};
  char name[NAME_MAX + 1]{};
};
constinit PendingSlot PENDING[PENDINGSLOTS];
static_assert(std::atomic<int>::is_always_lock_free);

// How many HeldSignals live, and a signal that came while one did.
std::atomic<int> HOLDING{0};
std::atomic<int> DEFERRED{0};

void endOnSignal(int number) {
  if (HOLDING.load() > 0) {
    DEFERRED.store(number);
    return;
  }
  removeUnfinishedOutput();
  // The signal's own action ends the program once this handler returns, so that its exit status
  // still tells the signal.
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  ::sigaction(number, &action, nullptr);
  ::raise(number);
}

}  // namespace

int claimPending(int directory, const std::string& name) {
  if (name.size() > NAME_MAX) return -1;
  for (size_t slot = 0; slot < PENDINGSLOTS; ++slot) {
    if (PENDING[slot].directory.load() != 0) continue;
    std::memcpy(PENDING[slot].name, name.c_str(), name.size() + 1);
    PENDING[slot].directory.store(directory + 1);
    return static_cast<int>(slot);
  }
  return -1;
}

void releasePending(int slot) {
  if (slot >= 0) PENDING[slot].directory.store(0);
}

void removeUnfinishedOutput() noexcept {
  for (PendingSlot& slot : PENDING) {
    if (const int directory = slot.directory.load(); directory > 0) {
      ::unlinkat(directory - 1, slot.name, 0);
    }
  }
}

HeldSignals::HeldSignals() {
  const sigset_t ending = endingSignals();
  ::pthread_sigmask(SIG_BLOCK, &ending, &before_);
  HOLDING.fetch_add(1);
}

HeldSignals::~HeldSignals() {
  if (HOLDING.fetch_sub(1) > 1) {
    ::pthread_sigmask(SIG_SETMASK, &before_, nullptr);
    return;
  }
  // One blocked here is taken as soon as it is unblocked; one another thread kept is sent again.
  ::pthread_sigmask(SIG_SETMASK, &before_, nullptr);
  if (const int number = DEFERRED.exchange(0); number != 0) ::raise(number);
}

void removeUnfinishedOutputOnSignals() {
  struct sigaction action {};
  action.sa_handler = endOnSignal;
  action.sa_mask = endingSignals();
  for (const int number : ENDINGSIGNALS)
    ::sigaction(number, &action, nullptr);
  ::signal(SIGXFSZ, SIG_IGN);
}

// Opening an output directory, and what a run that ended unfinished left there.

namespace {

// A run is gone when no process has its id; one of another user's is there.
bool processGone(pid_t process) {
  return ::kill(process, 0) != 0 && errno == ESRCH;
}

// While a run has a directory open, it holds a shared lock of it: one that takes the lock
// exclusively knows that no run that made hidden files there is still at work. A file system
// that has no such locks is left to the process ids alone.
enum class Lock { Exclusive, Taken, None };

Lock lockToRestore(int directory) {
  if (::flock(directory, LOCK_EX | LOCK_NB) == 0) return Lock::Exclusive;
  return errno == EWOULDBLOCK ? Lock::Taken : Lock::None;
}

void lockShared(int directory) {
  // Another run holds the lock exclusively only while it puts back what a dead run left, a
  // moment; past two seconds this run goes on without it.
  for (int attempt = 0; attempt < 2000; ++attempt) {
    if (::flock(directory, LOCK_SH | LOCK_NB) == 0 || errno != EWOULDBLOCK) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

struct Found {
  std::string name;  // in the directory
  HiddenFile file;
};
using Runs = std::map<std::pair<pid_t, uint32_t>, std::vector<Found>>;

// The hidden files of other processes in the directory open on `directory`, by run and commit;
// with `named`, the directory's other names too. It is listed from where its descriptor stands:
// from its start, on one just opened.
Runs hiddenFilesIn(int directory, std::vector<std::string>* named) {
  Runs runs;
  // The directory's own descriptor is listed, in place of a copy of it that a directory stream
  // would take: a small directory is one call, and one more that finds the end.
  constexpr size_t LISTED = 32 * 1024;
  const std::unique_ptr<char[]> listed(new char[LISTED]);
  const pid_t self = ownProcess();
  for (;;) {
    const ssize_t got =
        retryingInterrupted([&] { return ::getdents64(directory, listed.get(), LISTED); });
    if (got <= 0) break;
    for (ssize_t at = 0; at < got;) {
      const auto* const entry = reinterpret_cast<const dirent64*>(listed.get() + at);
      at += entry->d_reclen;
      const std::string_view name = entry->d_name;
      if (name == "." || name == "..") continue;
      if (!name.starts_with(HIDDENPREFIX)) {
        if (named) named->emplace_back(name);
        continue;
      }
      std::optional<HiddenFile> file = parseHiddenName(name);
      if (file && file->process != self) {
        runs[{file->process, file->commit}].push_back({std::string(name), std::move(*file)});
      }
    }
  }
  return runs;
}

bool sameFile(int directory, const std::string& one, const std::string& other) {
  struct stat a {};
  struct stat b {};
  return ::fstatat(directory, one.c_str(), &a, AT_SYMLINK_NOFOLLOW) == 0 &&
         ::fstatat(directory, other.c_str(), &b, AT_SYMLINK_NOFOLLOW) == 0 &&
         a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

bool exists(int directory, const std::string& name) {
  struct stat info {};
  return ::fstatat(directory, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0;
}

std::string listText(const std::vector<std::string>& names) {
  std::string text;
  for (const std::string& name : names)
    text += (text.empty() ? "" : ", ") + name;
  return text;
}

// Puts back what one commit of a run that is gone left in the directory: where it had not marked
// its end, every old file it kept returns and every name it added goes, so its old set is whole
// again; where it had, its new set stays. Its hidden files go either way; a note tells what was
// done.
class DeadCommit {
 public:
  DeadCommit(int directory, const std::string& shown, std::vector<Found> files)
      : directory_(directory), shown_(shown), files_(std::move(files)) {}

  std::string restore(const std::vector<std::string>& names) {
    // In the order the commit made them, which a note follows.
    std::sort(files_.begin(), files_.end(), [](const Found& a, const Found& b) {
      return std::tie(a.file.number, a.file.kind) < std::tie(b.file.number, b.file.kind);
    });
    bool ended = false;
    for (const Found& found : files_)
      ended = ended || found.file.kind == ENDKIND;
    if (!ended) {
      for (Found& found : files_)
        resolve(found, names);
      for (Found& found : files_) {
        if (found.file.kind == OLDKIND) putBack(found);
      }
      for (Found& found : files_) {
        if (found.file.kind == ADDKIND) removeAdded(found);
      }
    }
    size_t gone = files_.size() - left_.size();
    for (Found& found : files_) {
      if (found.name.empty() || ::unlinkat(directory_, found.name.c_str(), 0) == 0 ||
          errno == ENOENT) {
        continue;
      }
      left_.push_back(shown_ + found.name + " (" + systemDescription(errno) + ")");
      --gone;
    }
    return note(ended, gone);
  }

 private:
  // The whole name a cut one belongs to, found by its hash; empty where none has it.
  static void resolve(Found& found, const std::vector<std::string>& names) {
    if (!found.file.hash) return;
    const std::string beginning = found.file.base;
    found.file.base.clear();
    for (const std::string& name : names) {
      if (name.starts_with(beginning) && nameHash(name) == *found.file.hash) found.file.base = name;
    }
  }

  void putBack(Found& backup) {
    const std::string& base = backup.file.base;
    if (base.empty()) {
      // Its name is not found: the old file stays where it is, for the user.
      left_.push_back(shown_ + backup.name + ", whose name is not found");
      backup.name.clear();
      return;
    }
    // A backup that is still the file under its name was never replaced.
    if (sameFile(directory_, backup.name, base)) return;
    if (::renameat(directory_, backup.name.c_str(), directory_, base.c_str()) == 0) {
      putBack_.push_back(shown_ + base);
      backup.name.clear();
      return;
    }
    left_.push_back(shown_ + backup.name + ", the old " + base + " (" + systemDescription(errno) +
                    ")");
    backup.name.clear();
  }

  void removeAdded(const Found& mark) {
    const std::string& base = mark.file.base;
    if (base.empty() || !exists(directory_, base)) return;
    // A new file not yet renamed means the name holds another's file.
    for (const Found& found : files_) {
      if (found.file.kind == NEWKIND && found.file.number == mark.file.number) return;
    }
    if (::unlinkat(directory_, base.c_str(), 0) == 0) removedAdded_.push_back(shown_ + base);
  }

  std::string note(bool ended, size_t gone) const {
    std::string text = "an earlier run (process " + std::to_string(files_.front().file.process) +
                       ") ended " +
                       (ended ? "once its files were all in place, which stay"
                              : "before its files were all in place");
    if (!putBack_.empty()) text += "; put back as they were: " + listText(putBack_);
    if (!removedAdded_.empty()) text += "; removed the new " + listText(removedAdded_);
    text += "; " +
            std::string(gone == 1 ? "its hidden file in "
                                  : "its " + std::to_string(gone) + " hidden files in ") +
            (shown_.empty() ? std::string("./") : shown_) + (gone == 1 ? " is gone" : " are gone");
    if (!left_.empty()) text += "; left as they are: " + listText(left_);
    return text;
  }

  int directory_;
  const std::string& shown_;
  std::vector<Found> files_;
  std::vector<std::string> putBack_;
  std::vector<std::string> removedAdded_;
  std::vector<std::string> left_;
};

}  // namespace

int OutputDirectories::open(const std::string& name) {
  for (const Entry& entry : entries_) {
    if (entry.name == name) return entry.fd;
  }
  const std::string path = name.empty() ? "." : name;
  int fd = openRetrying(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  const bool readable = fd >= 0;
  // A directory the user may write into but not list still takes the files.
  if (!readable && errno == EACCES) fd = openRetrying(path, O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return -1;
  entries_.push_back({name, fd});
  if (readable) restoreDeadRuns(fd, name);
  return fd;
}

void OutputDirectories::restoreDeadRuns(int fd, const std::string& name) {
  Runs runs = hiddenFilesIn(fd, nullptr);
  if (runs.empty()) {
    lockShared(fd);
    return;
  }
  const Lock lock = lockToRestore(fd);
  if (lock != Lock::Taken) {
    std::vector<std::string> names;
    bool cut = false;
    for (const auto& [run, files] : runs) {
      for (const Found& found : files)
        cut = cut || found.file.hash.has_value();
    }
    if (cut && ::lseek(fd, 0, SEEK_SET) == 0) runs = hiddenFilesIn(fd, &names);
    for (auto& [run, files] : runs) {
      if (!processGone(run.first)) continue;
      notes_.push_back(DeadCommit(fd, name, std::move(files)).restore(names));
    }
  }
  lockShared(fd);
}

void OutputDirectories::closeAll() noexcept {
  for (const Entry& entry : entries_)
    ::close(entry.fd);
  entries_.clear();
}

std::vector<std::string> OutputDirectories::takeNotes() {
  return std::exchange(notes_, {});
}

}  // namespace zanthery
