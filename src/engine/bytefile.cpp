#include "bytefile.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

// A test build of the command line defines this to hold a replacement after a buffer of it is
// written, with the old file not yet replaced; the program itself leaves it undefined.
extern "C" void zanthery_replacement_flushed(const char* temporary) __attribute__((weak));

namespace zanthery {

namespace {

constexpr size_t MIN_CHUNK = 64 * 1024;
constexpr size_t MAX_CHUNK = 16 * 1024 * 1024;
constexpr size_t SAVE_BUFFER = 64 * 1024;
constexpr size_t MAP_AT_LEAST = 64 * 1024;

constexpr const char* DANGLINGLINKTEXT = "Symbolic link to a missing file, not followed";
constexpr int CREATEATTEMPTS = 100;
// Room for the base name in a temporary name, whose dot, number and ending make it longer.
constexpr size_t TEMPORARYBASE = 200;

// The temporary file of the replacement being written, for a signal handler to remove: the
// pointer is set only once the name is whole in its buffer.
char PENDINGNAME[PATH_MAX];
std::atomic<const char*> PENDINGTEMPORARY{nullptr};
static_assert(std::atomic<const char*>::is_always_lock_free);

bool claimPending(const std::string& temporary) {
  if (PENDINGTEMPORARY.load() || temporary.size() >= sizeof PENDINGNAME) return false;
  std::memcpy(PENDINGNAME, temporary.c_str(), temporary.size() + 1);
  PENDINGTEMPORARY.store(PENDINGNAME);
  return true;
}

void releasePending() {
  PENDINGTEMPORARY.store(nullptr);
}

int openRetrying(const std::string& name, int flags, mode_t mode) {
  int fd;
  do {
    fd = ::open(name.c_str(), flags, mode);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

// The directory part of a name, with its separator; empty for a name in the current directory.
std::string directoryOf(const std::string& name) {
  const size_t slash = name.rfind('/');
  return slash == std::string::npos ? std::string() : name.substr(0, slash + 1);
}

// A hidden name in the directory of `target` that no other file is likely to have; creating it
// exclusively settles the rest.
std::string temporaryNameBeside(const std::string& target) {
  static uint64_t counter = 0;
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  uint64_t mixed = (static_cast<uint64_t>(::getpid()) << 32) ^ static_cast<uint64_t>(now.tv_nsec) ^
                   (static_cast<uint64_t>(now.tv_sec) << 20) ^ (++counter * 0x9E3779B97F4A7C15u);
  mixed ^= mixed >> 31;
  mixed *= 0xBF58476D1CE4E5B9u;
  mixed ^= mixed >> 29;
  char number[17];
  std::snprintf(number, sizeof number, "%016llx", static_cast<unsigned long long>(mixed));
  const std::string directory = directoryOf(target);
  const std::string base = target.substr(directory.size(), TEMPORARYBASE);
  return directory + "." + base + "." + number + ".tmp";
}

// The descriptor number that a name such as /dev/fd/1 or /proc/self/fd/1 spells; -1 for others.
int descriptorOfPath(std::string_view path) {
  const std::string own = "/proc/" + std::to_string(::getpid()) + "/fd/";
  for (const std::string_view prefix :
       {std::string_view("/dev/fd/"), std::string_view("/proc/self/fd/"),
        std::string_view("/proc/thread-self/fd/"), std::string_view(own)}) {
    if (!path.starts_with(prefix)) continue;
    const std::string_view number = path.substr(prefix.size());
    if (number.empty() || number.size() > 9) return -1;
    int fd = 0;
    for (const char c : number) {
      if (c < '0' || c > '9') return -1;
      fd = fd * 10 + (c - '0');
    }
    return fd;
  }
  return -1;
}

// The open descriptor of ours that `name` stands for, following symbolic links such as
// /dev/stdout; -1 for a name that stands for none, or for one only open for reading, which
// is then opened anew by its name. A name of a descriptor that is not open is refused.
int descriptorNamed(const std::string& name) {
  std::string path = name;
  for (int hop = 0; hop < 40; ++hop) {
    if (const int fd = descriptorOfPath(path); fd >= 0) {
      const int flags = ::fcntl(fd, F_GETFL);
      if (flags < 0) throw IoError(name, systemDescription(EBADF));
      return (flags & O_ACCMODE) == O_RDONLY ? -1 : fd;
    }
    char link[PATH_MAX];
    const ssize_t length = ::readlink(path.c_str(), link, sizeof link);
    if (length <= 0 || static_cast<size_t>(length) == sizeof link) return -1;
    const std::string next(link, static_cast<size_t>(length));
    path = next[0] == '/' ? next : directoryOf(path) + next;
  }
  return -1;
}

ssize_t readRetrying(int fd, uint8_t* into, size_t most) {
  ssize_t got;
  do {
    got = ::read(fd, into, most);
  } while (got < 0 && errno == EINTR);
  return got;
}

}  // namespace

IoError::IoError(const std::string& fileName, const std::string& description)
    : std::runtime_error(fileName + ": " + description),
      fileName_(fileName),
      description_(description) {}

std::string systemDescription(int errorNumber) {
  return std::strerror(errorNumber);
}

void RawBuffer::reserve(size_t size) {
  if (size <= capacity_) return;
  release();
  if (size >= MAP_AT_LEAST) {
    void* mapped = ::mmap(nullptr, size, PROT_READ | PROT_WRITE,
                          MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
    if (mapped != MAP_FAILED) {
      data_ = static_cast<uint8_t*>(mapped);
      capacity_ = size;
      mapped_ = true;
      return;
    }
  }
  data_ = new uint8_t[size];
  capacity_ = size;
}

void RawBuffer::release() {
  if (mapped_) {
    ::munmap(data_, capacity_);
  } else {
    delete[] data_;
  }
  data_ = nullptr;
  capacity_ = 0;
  mapped_ = false;
}

LoadByteFile::~LoadByteFile() {
  if (fd_ >= 0) ::close(fd_);
}

void LoadByteFile::open(const std::string& name) {
  close();
  int fd;
  do {
    fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) throw IoError(name, systemDescription(errno));
  struct stat info {};
  if (::fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) {
    const int error = S_ISDIR(info.st_mode) ? EISDIR : errno;
    ::close(fd);
    throw IoError(name, systemDescription(error));
  }
  fd_ = fd;
  name_ = name;
  regular_ = S_ISREG(info.st_mode);
  // A regular file is taken in one read when it fits the largest chunk.
  const size_t whole = regular_ ? static_cast<size_t>(std::max<off_t>(info.st_size, 0)) + 1 : 0;
  buffer_.reserve(std::clamp(whole, MIN_CHUNK, MAX_CHUNK));
  next_ = end_ = buffer_.data();
}

void LoadByteFile::openMemory(std::span<const uint8_t> bytes, const std::string& name) {
  close();
  name_ = name;
  regular_ = true;
  buffer_.reserve(bytes.size());
  if (!bytes.empty()) std::memcpy(buffer_.data(), bytes.data(), bytes.size());
  next_ = buffer_.data();
  end_ = next_ + bytes.size();
}

void LoadByteFile::close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  consumed_ = 0;
  lines_ = 0;
  lineStart_ = 0;
  lastDropped_ = {};
  readLimit_ = 0;
  taken_ = 0;
  ended_ = false;
  next_ = end_ = nullptr;
}

size_t LoadByteFile::take(uint8_t* into, size_t most) {
  // A stream is asked for one byte past the limit at most: that byte is the proof it goes on.
  if (!regular_) most = std::min(most, static_cast<size_t>(STREAMLIMIT + 1 - taken_));
  const ssize_t got = readRetrying(fd_, into, most);
  if (got < 0) throw IoError(name_, systemDescription(errno));
  taken_ += got;
  if (!regular_ && taken_ > STREAMLIMIT) {
    throw InputTooLong(name_, "Input longer than 64 MiB, read no further");
  }
  return static_cast<size_t>(got);
}

namespace {

// The line ends among the bytes from `from` to `to`, and where the line after the last of them
// begins, or `to`'s own line start where there is none.
void COUNTLINEENDS(const uint8_t* from, const uint8_t* to, int64_t fromOffset, int64_t& lines,
                   int64_t& lineStart) {
  const size_t size = static_cast<size_t>(to - from);
  // Counted in blocks whose count fits a byte, so that the compiler adds the compares of many
  // bytes at once.
  constexpr size_t BLOCK = 240;
  for (size_t at = 0; at < size; at += BLOCK) {
    const size_t end = std::min(size, at + BLOCK);
    uint8_t ends = 0;
    for (size_t i = at; i < end; ++i)
      ends += from[i] == '\n';
    lines += ends;
  }
  if (const void* last = ::memrchr(from, '\n', size)) {
    lineStart = fromOffset + (static_cast<const uint8_t*>(last) + 1 - from);
  }
}

}  // namespace

void LoadByteFile::countLines(const uint8_t* end) {
  const uint8_t* const start = buffer_.data();
  if (end == start) return;
  COUNTLINEENDS(start, end - 1, consumed_, lines_, lineStart_);
  lastDropped_ = {lines_ + 1, consumed_ + (end - 1 - start) - lineStart_ + 1};
  COUNTLINEENDS(end - 1, end, consumed_ + (end - 1 - start), lines_, lineStart_);
}

TextPlace LoadByteFile::placeOf(int64_t offset) const {
  if (offset < consumed_) return lastDropped_;
  const uint8_t* const start = buffer_.data();
  int64_t lines = lines_;
  int64_t lineStart = lineStart_;
  COUNTLINEENDS(start, start + (offset - consumed_), consumed_, lines, lineStart);
  return {lines + 1, offset - lineStart + 1};
}

bool LoadByteFile::refill() {
  // Once a read has met the end, the end stays: every later end-of-file test costs no call.
  if (fd_ < 0 || ended_) return false;
  countLines(end_);
  consumed_ += end_ - buffer_.data();
  const size_t most =
      readLimit_ > 0 ? std::min(readLimit_, buffer_.capacity()) : buffer_.capacity();
  next_ = end_ = buffer_.data();
  const size_t got = take(buffer_.data(), most);
  end_ += got;
  ended_ = got == 0;
  return got > 0;
}

size_t LoadByteFile::readBlock(uint8_t* into, size_t most) {
  size_t done = 0;
  while (done < most && (next_ != end_ || refill())) {
    const size_t count = std::min(most - done, static_cast<size_t>(end_ - next_));
    std::memcpy(into + done, next_, count);
    next_ += count;
    done += count;
  }
  return done;
}

void LoadByteFile::throwPastEnd() const {
  throw IoError(name_, "Read past end of file");
}

int64_t LoadByteFile::size() {
  if (fd_ < 0) return end_ - buffer_.data();
  if (regular_) {
    struct stat info {};
    if (::fstat(fd_, &info) != 0) throw IoError(name_, systemDescription(errno));
    return info.st_size;
  }
  // A pipe or device tells no size: take in all that is left, keeping what is unread.
  const int64_t at = position();
  countLines(next_);
  std::vector<uint8_t> rest(next_, end_);
  for (;;) {
    const size_t have = rest.size();
    rest.resize(have + MIN_CHUNK);
    const size_t got = take(rest.data() + have, MIN_CHUNK);
    rest.resize(have + got);
    if (got == 0) break;
  }
  ended_ = true;
  buffer_.reserve(rest.size());
  if (!rest.empty()) std::memcpy(buffer_.data(), rest.data(), rest.size());
  consumed_ = at;
  next_ = buffer_.data();
  end_ = next_ + rest.size();
  return at + static_cast<int64_t>(rest.size());
}

SaveByteFile::~SaveByteFile() {
  discard();
}

void SaveByteFile::create(const std::string& name) {
  discard();
  buffer_.reserve(SAVE_BUFFER);
  used_ = 0;
  written_ = 0;
  failed_ = false;
  cutAtClose_ = false;
  name_ = name;
  if (capture_) {
    (*capture_)[name].clear();
    open_ = true;
    return;
  }
  if (name.ends_with('/')) throw IoError(name, systemDescription(EISDIR));
  struct stat info {};
  const bool found = ::lstat(name.c_str(), &info) == 0;
  const int lookupError = errno;
  // Only a link, or a name such as /dev/fd/1, can stand for a descriptor.
  if (descriptorOfPath(name) >= 0 || (found && S_ISLNK(info.st_mode))) {
    if (const int descriptor = descriptorNamed(name); descriptor >= 0) {
      // Written through the descriptor, at its position and with its flags: an output appended
      // to keeps what it holds.
      const int fd = ::fcntl(descriptor, F_DUPFD_CLOEXEC, 0);
      if (fd < 0) throw IoError(name, systemDescription(errno));
      openDirect(fd);
      return;
    }
  }
  if (!found) {
    if (lookupError != ENOENT) throw IoError(name, systemDescription(lookupError));
    openReplacement(name, nullptr);
    return;
  }
  std::string target = name;
  if (S_ISLNK(info.st_mode)) {
    // The link stays a link: the file it names is the one replaced.
    if (::stat(name.c_str(), &info) != 0) {
      throw IoError(name, errno == ENOENT ? DANGLINGLINKTEXT : systemDescription(errno));
    }
    char* const resolved = ::realpath(name.c_str(), nullptr);
    if (!resolved) throw IoError(name, systemDescription(errno));
    target = resolved;
    std::free(resolved);
  }
  if (S_ISDIR(info.st_mode)) throw IoError(name, systemDescription(EISDIR));
  if (!S_ISREG(info.st_mode)) {
    // A device, a FIFO or a socket takes the bytes as they come; it is never cut or replaced.
    const int fd = openRetrying(name, O_WRONLY | O_CLOEXEC, 0);
    if (fd < 0) throw IoError(name, systemDescription(errno));
    openDirect(fd);
    return;
  }
  // A file the user could not write stays protected, although its directory may take a new one.
  if (::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0) {
    throw IoError(name, systemDescription(errno));
  }
  openReplacement(target, &info);
}

void SaveByteFile::openDirect(int fd) {
  fd_ = fd;
  mode_ = Mode::Direct;
  open_ = true;
}

void SaveByteFile::openReplacement(const std::string& target, const struct stat* old) {
  // A replacement starts private and takes the old file's bits once it is ours; a new file gets
  // what creating it under its own name would give.
  int error = 0;
  for (int attempt = 0; attempt < CREATEATTEMPTS; ++attempt) {
    std::string temporary = temporaryNameBeside(target);
    const int fd =
        openRetrying(temporary, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, old ? 0600 : 0666);
    if (fd < 0) {
      error = errno;
      if (error == EEXIST) continue;
      break;
    }
    if (old) {
      // Owner first: changing it clears set-user-ID bits that the mode then restores.
      if ((old->st_uid != ::geteuid() || old->st_gid != ::getegid()) &&
          ::fchown(fd, old->st_uid, old->st_gid) != 0) {
        (void)::fchown(fd, -1, old->st_gid);
      }
      (void)::fchmod(fd, old->st_mode & 07777);
    }
    fd_ = fd;
    mode_ = Mode::Replace;
    target_ = target;
    temporary_ = std::move(temporary);
    replacesOld_ = old != nullptr;
    pending_ = claimPending(temporary_);
    open_ = true;
    return;
  }
  if (!old) throw IoError(name_, systemDescription(error));
  openInPlace(target, *old);
}

void SaveByteFile::openInPlace(const std::string& target, const struct stat& old) {
  // The directory takes no new file: the old one is written over and cut to its new length.
  const int fd = openRetrying(target, O_WRONLY | O_CLOEXEC, 0);
  if (fd < 0) throw IoError(name_, systemDescription(errno));
  fd_ = fd;
  mode_ = Mode::InPlace;
  target_ = target;
  cutAtClose_ = old.st_size > 0;
  open_ = true;
}

void SaveByteFile::write(const uint8_t* bytes, size_t count) {
  while (count > 0) {
    if (used_ == buffer_.capacity()) flush();
    const size_t part = std::min(count, buffer_.capacity() - used_);
    std::memcpy(buffer_.data() + used_, bytes, part);
    used_ += part;
    bytes += part;
    count -= part;
  }
}

void SaveByteFile::flush() {
  if (capture_) {
    (*capture_)[name_].append(reinterpret_cast<const char*>(buffer_.data()), used_);
    used_ = 0;
    return;
  }
  if (used_ == 0) return;
  size_t done = 0;
  while (done < used_) {
    const ssize_t put = ::write(fd_, buffer_.data() + done, used_ - done);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) {
      const int error = put < 0 ? errno : EIO;
      // What could not be written is gone, and so is the file: it is never put in place.
      used_ = 0;
      failed_ = true;
      throw IoError(name_, systemDescription(error));
    }
    done += static_cast<size_t>(put);
    written_ += put;
  }
  used_ = 0;
  if (mode_ == Mode::Replace && zanthery_replacement_flushed) {
    zanthery_replacement_flushed(temporary_.c_str());
  }
}

void SaveByteFile::close() {
  if (!open_) return;
  if (failed_ || capture_) {
    if (!failed_) flush();
    discard();
    return;
  }
  try {
    flush();
    commit();
  } catch (...) {
    discard();
    throw;
  }
}

void SaveByteFile::commit() {
  if (mode_ == Mode::InPlace && cutAtClose_ &&
      ::ftruncate(fd_, static_cast<off_t>(written_)) != 0) {
    throw IoError(name_, systemDescription(errno));
  }
  const int result = ::close(fd_);
  fd_ = -1;
  if (result != 0 && errno != EINTR) throw IoError(name_, systemDescription(errno));
  if (mode_ == Mode::Replace) putInPlace();
  // Only now: a signal before this removes the temporary file, whichever file it then holds.
  if (pending_) releasePending();
  pending_ = false;
  cutAtClose_ = false;
  open_ = false;
}

void SaveByteFile::putInPlace() {
  // The new file and the old one trade names in one step, and the old one, now under the
  // temporary name, is removed. Renamed over the old file instead, ext4 would write the new one
  // out to the disk first, which costs a short conversion a third of its time. A file system
  // that cannot trade names gets the rename.
  if (replacesOld_ &&
      ::renameat2(AT_FDCWD, temporary_.c_str(), AT_FDCWD, target_.c_str(), RENAME_EXCHANGE) == 0) {
    ::unlink(temporary_.c_str());
  } else if (::rename(temporary_.c_str(), target_.c_str()) != 0) {
    throw IoError(name_, systemDescription(errno));
  }
  temporary_.clear();
}

void SaveByteFile::discard() noexcept {
  open_ = false;
  used_ = 0;
  if (fd_ >= 0) {
    // What was written in place stays, and nothing of the file's former contents.
    if (mode_ == Mode::InPlace && cutAtClose_) (void)::ftruncate(fd_, static_cast<off_t>(written_));
    ::close(fd_);
    fd_ = -1;
  }
  if (!temporary_.empty()) {
    ::unlink(temporary_.c_str());
    temporary_.clear();
  }
  if (pending_) releasePending();
  pending_ = false;
  cutAtClose_ = false;
}

void removeUnfinishedOutput() noexcept {
  if (const char* temporary = PENDINGTEMPORARY.load()) ::unlink(temporary);
}

namespace {

constexpr int ENDINGSIGNALS[] = {SIGINT, SIGTERM, SIGHUP};

void endOnSignal(int number) {
  removeUnfinishedOutput();
  ::raise(number);
}

}  // namespace

void removeUnfinishedOutputOnSignals() {
  struct sigaction action {};
  action.sa_handler = endOnSignal;
  action.sa_flags = SA_RESETHAND;
  sigemptyset(&action.sa_mask);
  for (const int number : ENDINGSIGNALS)
    sigaddset(&action.sa_mask, number);
  for (const int number : ENDINGSIGNALS)
    ::sigaction(number, &action, nullptr);
  ::signal(SIGXFSZ, SIG_IGN);
}

}  // namespace zanthery
