#include "bytefile.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/xattr.h>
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

// A test build of the command line defines this to hold a run after a buffer of an output is
// written: to a replacement's hidden file, the old file not yet replaced, or to a file written
// in place. The program itself leaves it undefined.
extern "C" void zanthery_output_written(const char* file) __attribute__((weak));

namespace zanthery {

namespace {

constexpr size_t MIN_CHUNK = 64 * 1024;
// A regular input is read through a buffer of at most this much, whatever its size: several
// times the largest file an image of 64 KiB is written as, so that such a file is read whole.
constexpr size_t MAX_CHUNK = 1024 * 1024;
constexpr size_t SAVE_BUFFER = 64 * 1024;
constexpr size_t MAP_AT_LEAST = 64 * 1024;

constexpr const char* DANGLINGLINKTEXT = "Symbolic link to a missing file, not followed";
constexpr int CREATEATTEMPTS = 100;
// Room for the base name in a hidden name, whose dot, number and ending make it longer.
constexpr size_t TEMPORARYBASE = 200;

// The hidden files not yet put in place, for a signal handler to remove: a slot names its
// directory's descriptor only once the name beside it is whole. A run of one file a part holds
// at most 64 at a time.
struct PendingSlot {
  std::atomic<int> directory{-1};
  char name[NAME_MAX + 1];
};
constexpr size_t PENDINGSLOTS = 256;
PendingSlot PENDING[PENDINGSLOTS];
static_assert(std::atomic<int>::is_always_lock_free);

int claimPending(int directory, const std::string& name) {
  if (name.size() > NAME_MAX) return -1;
  for (size_t slot = 0; slot < PENDINGSLOTS; ++slot) {
    if (PENDING[slot].directory.load() >= 0) continue;
    std::memcpy(PENDING[slot].name, name.c_str(), name.size() + 1);
    PENDING[slot].directory.store(directory);
    return static_cast<int>(slot);
  }
  return -1;
}

void releasePending(int slot) {
  if (slot >= 0) PENDING[slot].directory.store(-1);
}

int openRetrying(const std::string& name, int flags, mode_t mode) {
  int fd;
  do {
    fd = ::open(name.c_str(), flags, mode);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

int openatRetrying(int directory, const std::string& name, int flags, mode_t mode) {
  int fd;
  do {
    fd = ::openat(directory, name.c_str(), flags, mode);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

// The directory part of a name, with its separator; empty for a name in the current directory.
std::string directoryOf(const std::string& name) {
  const size_t slash = name.rfind('/');
  return slash == std::string::npos ? std::string() : name.substr(0, slash + 1);
}

// A hidden name for a file that is to take the name `base`, which no other file is likely to
// have; creating it exclusively settles the rest. Short whatever the directory's path.
std::string hiddenNameFor(const std::string& base) {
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
  std::string hidden = ".";
  hidden.append(base, 0, TEMPORARYBASE).append(".").append(number).append(".tmp");
  return hidden;
}

// The descriptor number that a name such as /dev/stdout, /dev/fd/1 or /proc/self/fd/1 spells;
// -1 for others.
int descriptorOfPath(std::string_view path) {
  const std::string_view streams[] = {"/dev/stdin", "/dev/stdout", "/dev/stderr"};
  for (int fd = 0; fd < 3; ++fd) {
    if (path == streams[fd]) return fd;
  }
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

// The directory in which the kernel shows this process's descriptors, by its real path: that
// of the process, or of one of its threads.
bool isOwnDescriptorDirectory(std::string_view directory) {
  const std::string own = "/proc/" + std::to_string(::getpid());
  if (directory == own + "/fd") return true;
  const std::string tasks = own + "/task/";
  if (!directory.starts_with(tasks) || !directory.ends_with("/fd")) return false;
  const std::string_view thread =
      directory.substr(tasks.size(), directory.size() - tasks.size() - 3);
  return !thread.empty() && thread.find_first_not_of("0123456789") == std::string_view::npos;
}

// The descriptor of ours that `name` stands for, by its spelling or through symbolic links such
// as /dev/stdout, in whatever directory they lie; -1 for a name that stands for none.
int descriptorNamed(const std::string& name) {
  std::string path = name;
  for (int hop = 0; hop < 40; ++hop) {
    if (const int fd = descriptorOfPath(path); fd >= 0) return fd;
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return -1;
    const std::string directory = directoryOf(path);
    if (char* const real = ::realpath(directory.empty() ? "." : directory.c_str(), nullptr)) {
      const bool own = isOwnDescriptorDirectory(real);
      std::free(real);
      if (own) return descriptorOfPath("/dev/fd/" + path.substr(directory.size()));
    }
    char link[PATH_MAX];
    const ssize_t length = ::readlink(path.c_str(), link, sizeof link);
    if (length <= 0 || static_cast<size_t>(length) == sizeof link) return -1;
    const std::string next(link, static_cast<size_t>(length));
    path = next[0] == '/' ? next : directory + next;
  }
  return -1;
}

// A descriptor of our own on what descriptor `number` has open, sharing its position, where it
// is open for `access` (O_RDONLY or O_WRONLY); a name of it is never opened anew, which would
// truncate or replace the file it leads to.
int duplicateFor(const std::string& name, int number, int access) {
  const int flags = ::fcntl(number, F_GETFL);
  if (flags < 0) throw IoError(name, systemDescription(EBADF));
  if ((flags & O_ACCMODE) != O_RDWR && (flags & O_ACCMODE) != access) {
    throw IoError(name, "Descriptor " + std::to_string(number) + " is not open for " +
                            (access == O_RDONLY ? "reading" : "writing"));
  }
  const int fd = ::fcntl(number, F_DUPFD_CLOEXEC, 0);
  if (fd < 0) throw IoError(name, systemDescription(errno));
  return fd;
}

ssize_t readRetrying(int fd, uint8_t* into, size_t most) {
  ssize_t got;
  do {
    got = ::read(fd, into, most);
  } while (got < 0 && errno == EINTR);
  return got;
}

// Writes all `count` bytes, calling `written` after each buffer; 0, or the error that stopped it.
template <class Written>
int writeAll(int fd, const uint8_t* bytes, size_t count, Written&& written) {
  while (count > 0) {
    const ssize_t put = ::write(fd, bytes, std::min(count, SAVE_BUFFER));
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return put < 0 ? errno : EIO;
    bytes += put;
    count -= static_cast<size_t>(put);
    written(static_cast<size_t>(put));
  }
  return 0;
}

void reportWritten(const std::string& file) {
  if (zanthery_output_written) zanthery_output_written(file.c_str());
}

// Flushes a file's data to its disk. A pipe, a socket or a terminal holds nothing to flush.
int syncData(int fd) {
  if (::fdatasync(fd) == 0 || errno == EINVAL || errno == EROFS) return 0;
  return errno;
}

// The extended attributes of the file `from`, the POSIX ACL among them, set on `to` where the
// process may set them; one it may not is left out, as the owner is.
void copyExtendedAttributes(const std::string& from, int to) {
  const ssize_t listed = ::llistxattr(from.c_str(), nullptr, 0);
  if (listed <= 0) return;
  std::vector<char> names(static_cast<size_t>(listed));
  const ssize_t size = ::llistxattr(from.c_str(), names.data(), names.size());
  std::vector<char> value;
  for (ssize_t at = 0; at < size; at += static_cast<ssize_t>(std::strlen(&names[at])) + 1) {
    const char* const attribute = &names[static_cast<size_t>(at)];
    const ssize_t length = ::lgetxattr(from.c_str(), attribute, nullptr, 0);
    if (length < 0) continue;
    value.resize(static_cast<size_t>(length));
    const ssize_t got = ::lgetxattr(from.c_str(), attribute, value.data(), value.size());
    if (got >= 0) (void)::fsetxattr(to, attribute, value.data(), static_cast<size_t>(got), 0);
  }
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
  if (const int descriptor = descriptorNamed(name); descriptor >= 0) {
    fd = duplicateFor(name, descriptor, O_RDONLY);
  } else {
    fd = openRetrying(name, O_RDONLY | O_CLOEXEC, 0);
    if (fd < 0) throw IoError(name, systemDescription(errno));
  }
  struct stat info {};
  if (::fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) {
    const int error = S_ISDIR(info.st_mode) ? EISDIR : errno;
    ::close(fd);
    throw IoError(name, systemDescription(error));
  }
  fd_ = fd;
  name_ = name;
  regular_ = S_ISREG(info.st_mode);
  // A regular file handed over as a descriptor is read from where it stands.
  origin_ = regular_ ? std::max<off_t>(::lseek(fd, 0, SEEK_CUR), 0) : 0;
  // A regular file is taken in one read when it fits the largest chunk.
  const size_t whole =
      regular_ ? static_cast<size_t>(std::max<off_t>(info.st_size - origin_, 0)) + 1 : 0;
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
  origin_ = 0;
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
  if (readLimit_ > 0) most = std::min(most, readLimit_);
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
  next_ = end_ = buffer_.data();
  const size_t got = take(buffer_.data(), buffer_.capacity());
  end_ += got;
  ended_ = got == 0;
  return got > 0;
}

std::span<const uint8_t> LoadByteFile::lookAhead(size_t count) {
  count = std::min(count, MIN_CHUNK);
  while (static_cast<size_t>(end_ - next_) < count && fd_ >= 0 && !ended_) {
    // What is not taken moves to the buffer's start, and the next read goes behind it.
    const size_t kept = static_cast<size_t>(end_ - next_);
    consumed_ += next_ - buffer_.data();
    std::memmove(buffer_.data(), next_, kept);
    next_ = buffer_.data();
    end_ = next_ + kept;
    const size_t got = take(buffer_.data() + kept, buffer_.capacity() - kept);
    end_ += got;
    ended_ = got == 0;
  }
  return buffered();
}

bool LoadByteFile::wholeBuffered() {
  if (position() != 0) return false;
  return ended_ || (regular_ && static_cast<int64_t>(buffered().size()) == size());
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
    return std::max<int64_t>(info.st_size - origin_, 0);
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
  dropOpen();
  buffer_.reserve(SAVE_BUFFER);
  used_ = 0;
  failed_ = false;
  replacesOld_ = false;
  name_ = name;
  if (capture_) {
    (*capture_)[name].clear();
    open_ = true;
    return;
  }
  if (name.ends_with('/')) throw IoError(name, systemDescription(EISDIR));
  if (const int descriptor = descriptorNamed(name); descriptor >= 0) {
    // Written through the descriptor, at its position and with its flags: an output appended
    // to keeps what it holds.
    openDirect(duplicateFor(name, descriptor, O_WRONLY));
    return;
  }
  struct stat info {};
  if (::lstat(name.c_str(), &info) != 0) {
    if (errno != ENOENT) throw IoError(name, systemDescription(errno));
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
  // The hidden file is made in the directory by a short name, however long the path to it.
  Finished file;
  file.name = name_;
  file.directoryName = directoryOf(target);
  file.base = target.substr(file.directoryName.size());
  file.directory = openRetrying(file.directoryName.empty() ? "." : file.directoryName,
                                O_PATH | O_DIRECTORY | O_CLOEXEC, 0);
  if (file.directory < 0) throw IoError(name_, systemDescription(errno));
  // A replacement starts private and takes the old file's bits once it is complete; a new file
  // gets what creating it under its own name would give.
  int error = EEXIST;
  for (int attempt = 0; attempt < CREATEATTEMPTS && error == EEXIST; ++attempt) {
    file.hidden = hiddenNameFor(file.base);
    const int fd = openatRetrying(file.directory, file.hidden,
                                  O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, old ? 0600 : 0666);
    if (fd < 0) {
      error = errno;
      continue;
    }
    file.slot = claimPending(file.directory, file.hidden);
    pending_ = std::move(file);
    fd_ = fd;
    mode_ = Mode::Replace;
    target_ = target;
    replacesOld_ = old != nullptr;
    if (old) {
      oldOwner_ = old->st_uid;
      oldGroup_ = old->st_gid;
      oldMode_ = old->st_mode & 07777;
    }
    open_ = true;
    return;
  }
  ::close(file.directory);
  // Only a directory that refuses new files to this user leaves the old file to be written
  // over; a full disk, a lack of descriptors or anything else leaves it alone.
  if (old && (error == EACCES || error == EPERM)) {
    openInPlace(target);
    return;
  }
  throw IoError(name_, systemDescription(error));
}

void SaveByteFile::openInPlace(const std::string& target) {
  const int fd = openRetrying(target, O_WRONLY | O_CLOEXEC, 0);
  if (fd < 0) throw IoError(name_, systemDescription(errno));
  fd_ = fd;
  mode_ = Mode::InPlace;
  target_ = target;
  contents_.clear();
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
  if (used_ == 0) return;
  if (capture_ || mode_ == Mode::InPlace) {
    // The old file is not touched before its new contents are whole.
    std::string& into = capture_ ? (*capture_)[name_] : contents_;
    into.append(reinterpret_cast<const char*>(buffer_.data()), used_);
    used_ = 0;
    return;
  }
  const int error = writeAll(fd_, buffer_.data(), used_, [](size_t) {});
  // What could not be written is gone, and so is the file: it is never put in place.
  used_ = 0;
  if (error != 0) {
    failed_ = true;
    throw IoError(name_, systemDescription(error));
  }
  if (mode_ == Mode::Replace) reportWritten(pending_.directoryName + pending_.hidden);
}

void SaveByteFile::close() {
  if (!open_) return;
  if (failed_ || capture_) {
    if (!failed_) flush();
    dropOpen();
    return;
  }
  try {
    flush();
    Finished file = finish();
    if (mode_ != Mode::Direct) held_.push_back(std::move(file));
  } catch (...) {
    dropOpen();
    throw;
  }
  if (!holding_) commit();
}

SaveByteFile::Finished SaveByteFile::finish() {
  Finished file;
  if (mode_ == Mode::InPlace) {
    file.name = name_;
    file.fd = fd_;
    file.contents = std::move(contents_);
  } else {
    if (mode_ == Mode::Replace && replacesOld_) {
      // Owner first: changing it clears set-user-ID bits, and setting the ACL sets the group
      // bits; the mode, last, is the old file's whole.
      if ((oldOwner_ != ::geteuid() || oldGroup_ != ::getegid()) &&
          ::fchown(fd_, oldOwner_, oldGroup_) != 0) {
        (void)::fchown(fd_, static_cast<uid_t>(-1), oldGroup_);
      }
      copyExtendedAttributes(target_, fd_);
      (void)::fchmod(fd_, oldMode_);
    }
    if (sync_) {
      if (const int error = syncData(fd_); error != 0)
        throw IoError(name_, systemDescription(error));
    }
    const int result = ::close(fd_);
    fd_ = -1;
    if (result != 0 && errno != EINTR) throw IoError(name_, systemDescription(errno));
    if (mode_ == Mode::Replace) std::swap(file, pending_);
  }
  fd_ = -1;
  open_ = false;
  return file;
}

void SaveByteFile::commit() {
  holding_ = false;
  try {
    const std::vector<int> directories = sync_ ? openDirectoriesToSync() : std::vector<int>{};
    // A file written in place is the one that a full disk can still stop: it goes first, so
    // that nothing is replaced when it fails.
    for (Finished& file : held_) {
      if (file.fd >= 0) writeInPlace(file);
    }
    for (Finished& file : held_) {
      if (file.directory >= 0) putInPlace(file);
    }
    int error = 0;
    for (const int directory : directories) {
      if (error == 0 && ::fsync(directory) != 0) error = errno;
      ::close(directory);
    }
    if (error != 0) throw IoError(held_.front().name, systemDescription(error));
  } catch (...) {
    dropHeld();
    throw;
  }
  dropHeld();
}

std::vector<int> SaveByteFile::openDirectoriesToSync() {
  std::vector<int> directories;
  std::vector<std::string> names;
  for (const Finished& file : held_) {
    if (file.directory < 0 ||
        std::find(names.begin(), names.end(), file.directoryName) != names.end()) {
      continue;
    }
    const int fd = openatRetrying(file.directory, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
    if (fd < 0) {
      const int error = errno;
      for (const int opened : directories)
        ::close(opened);
      throw IoError(file.name, systemDescription(error));
    }
    directories.push_back(fd);
    names.push_back(file.directoryName);
  }
  return directories;
}

void SaveByteFile::writeInPlace(Finished& file) {
  // Cut first, then written from the start: stopped anywhere, the file holds the beginning of
  // its new contents, and nothing of its old ones.
  int error = ::ftruncate(file.fd, 0) == 0 ? 0 : errno;
  if (error == 0) {
    error = writeAll(file.fd, reinterpret_cast<const uint8_t*>(file.contents.data()),
                     file.contents.size(), [&file](size_t) { reportWritten(file.name); });
  }
  if (error == 0 && sync_) error = syncData(file.fd);
  const int result = ::close(file.fd);
  file.fd = -1;
  if (error == 0 && result != 0 && errno != EINTR) error = errno;
  if (error != 0) throw IoError(file.name, systemDescription(error));
}

void SaveByteFile::putInPlace(Finished& file) {
  // A plain rename over the old name: ext4 and btrfs write the new file's data out before such
  // a rename takes effect, so that after a power cut the name holds the old contents or the
  // new, never an empty file.
  if (::renameat(file.directory, file.hidden.c_str(), file.directory, file.base.c_str()) != 0) {
    throw IoError(file.name, systemDescription(errno));
  }
  file.hidden.clear();
  releasePending(file.slot);
  file.slot = -1;
}

void SaveByteFile::discard() noexcept {
  dropOpen();
  dropHeld();
  holding_ = false;
}

void SaveByteFile::dropOpen() noexcept {
  open_ = false;
  used_ = 0;
  contents_.clear();
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (pending_.directory >= 0) {
    ::unlinkat(pending_.directory, pending_.hidden.c_str(), 0);
    releasePending(pending_.slot);
    ::close(pending_.directory);
  }
  pending_ = Finished{};
}

void SaveByteFile::dropHeld() noexcept {
  for (Finished& file : held_) {
    // A file to be written in place that was not is closed untouched.
    if (file.fd >= 0) ::close(file.fd);
    if (!file.hidden.empty()) ::unlinkat(file.directory, file.hidden.c_str(), 0);
    releasePending(file.slot);
    if (file.directory >= 0) ::close(file.directory);
  }
  held_.clear();
}

void removeUnfinishedOutput() noexcept {
  for (PendingSlot& slot : PENDING) {
    if (const int directory = slot.directory.load(); directory >= 0) {
      ::unlinkat(directory, slot.name, 0);
    }
  }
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

void openClosedStandardDescriptors() {
  for (int number = 0; number <= 2; ++number) {
    if (::fcntl(number, F_GETFD) >= 0 || errno != EBADF) continue;
    // The lowest free number: this one, since those below it are open by now.
    const int fd = ::open("/dev/null", (number == 0 ? O_WRONLY : O_RDONLY) | O_CLOEXEC);
    if (fd >= 0 && fd != number) {
      ::dup3(fd, number, O_CLOEXEC);
      ::close(fd);
    }
  }
}

}  // namespace zanthery
