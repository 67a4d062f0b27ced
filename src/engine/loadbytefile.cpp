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
#include <cstdlib>
#include <cstring>
#include <new>

#include "filenames.h"

// A test build of the command line defines this to act between two reads of a regular input
// read through the buffer, as another program may. The program itself leaves it undefined.
extern "C" void zanthery_input_read(const char* file) __attribute__((weak));

namespace zanthery {

namespace {

constexpr size_t MIN_CHUNK = 64 * 1024;
// A regular input is read through a buffer as large as it is, and no smaller than this.
constexpr size_t MIN_REGULAR_CHUNK = 4 * 1024;
// A regular input is read through a buffer of at most this much, whatever its size: several
// times the largest file an image of 64 KiB is written as, so that such a file is read whole.
constexpr size_t MAX_CHUNK = 1024 * 1024;
constexpr size_t MAP_AT_LEAST = 64 * 1024;
constexpr size_t PAGEBYTES = 4096;
// A regular input at least this long, and no longer than the largest chunk, is mapped rather
// than read: its pages are the file system's own, neither cleared nor copied. Shorter ones are
// read into a buffer kept from one file to the next, as a batch of small files has it, where a
// mapping of each costs more; longer ones through a buffer of the largest chunk, as before.
constexpr int64_t MAP_INPUT_AT_LEAST = 64 * 1024;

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

// The input mapped, for the handler of SIGBUS. A read of a mapped file past the end it was cut
// to since it was mapped faults; the handler puts zeros in place of all of it, notes the cut and
// lets the read go on, to where the file layer checks and raises InputCutShort.
std::atomic<const uint8_t*> MAPPEDSTART{nullptr};
std::atomic<size_t> MAPPEDLENGTH{0};
volatile sig_atomic_t MAPPEDCUT = 0;
struct sigaction OTHERBUSERROR {};

void onBusError(int number, siginfo_t* info, void*) {
  const uint8_t* const start = MAPPEDSTART.load();
  const size_t length = MAPPEDLENGTH.load();
  const auto* const address = static_cast<const uint8_t*>(info->si_addr);
  if (info->si_code > 0 && start && address >= start && address < start + length &&
      ::mmap(const_cast<uint8_t*>(start), length, PROT_READ,
             MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0) != MAP_FAILED) {
    MAPPEDCUT = 1;
    return;
  }
  // Any other bus error is handled as if this handler were not there: the fault comes again on
  // return, and a signal that was sent comes again once this handler has returned.
  ::sigaction(SIGBUS, &OTHERBUSERROR, nullptr);
  if (info->si_code <= 0) ::raise(number);
}

// Once, before the first file is mapped.
bool guardMappedInput() {
  static const bool guarded = [] {
    struct sigaction action {};
    action.sa_sigaction = onBusError;
    action.sa_flags = SA_SIGINFO;
    sigemptyset(&action.sa_mask);
    return ::sigaction(SIGBUS, &action, &OTHERBUSERROR) == 0;
  }();
  return guarded;
}

}  // namespace

// How names are read, for the output as well (filenames.h), and the file layer's errors.

std::string directoryOf(const std::string& name) {
  const size_t slash = name.rfind('/');
  return slash == std::string::npos ? std::string() : name.substr(0, slash + 1);
}

int descriptorOfPath(std::string_view path) {
  const std::string_view streams[] = {"/dev/stdin", "/dev/stdout", "/dev/stderr"};
  for (int fd = 0; fd < 3; ++fd) {
    if (path == streams[fd]) return fd;
  }
  // The process's own number is asked for only where a name can hold it.
  const std::string own = path.starts_with("/proc/")
                              ? "/proc/" + std::to_string(::getpid()) + "/fd/"
                              : std::string("/dev/fd/");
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

IoError::IoError(const std::string& fileName, const std::string& description)
    : std::runtime_error(fileName + ": " + description),
      fileName_(fileName),
      description_(description) {}

std::string systemDescription(int errorNumber) {
  return std::strerror(errorNumber);
}

void RawBuffer::reserve(size_t size, bool whole) {
  if (size <= capacity_) return;
  release();
  if (whole && size >= MAP_AT_LEAST) {
    void* mapped = ::mmap(nullptr, size, PROT_READ | PROT_WRITE,
                          MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
    if (mapped != MAP_FAILED) {
      data_ = static_cast<uint8_t*>(mapped);
      capacity_ = size;
      mapped_ = true;
      return;
    }
  }
  // Page-aligned, as the system's own pages are: a copy between them runs at full speed.
  data_ = static_cast<uint8_t*>(::operator new[](size, std::align_val_t{PAGEBYTES}));
  capacity_ = size;
}

void RawBuffer::release() {
  if (mapped_) {
    ::munmap(data_, capacity_);
  } else if (data_) {
    ::operator delete[](data_, std::align_val_t{PAGEBYTES});
  }
  data_ = nullptr;
  capacity_ = 0;
  mapped_ = false;
}

LoadByteFile::~LoadByteFile() {
  close();
}

void LoadByteFile::open(const std::string& name) {
  close();
  // A name that is no link is opened at once; only a link, which may lead to one of the
  // process's own descriptors, is looked at before it is opened.
  int descriptor = descriptorOfPath(name);
  int fd = descriptor < 0 ? openRetrying(name, O_RDONLY | O_CLOEXEC | O_NOFOLLOW) : -1;
  if (descriptor < 0 && fd < 0 && errno == ELOOP) {
    descriptor = descriptorNamed(name);
    if (descriptor < 0) fd = openRetrying(name, O_RDONLY | O_CLOEXEC);
  }
  if (descriptor >= 0) {
    fd = duplicateFor(name, descriptor, O_RDONLY);
  } else if (fd < 0) {
    throw IoError(name, systemDescription(errno));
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
  // A regular file handed over as a descriptor is read from where it stands; one opened here
  // stands at its start.
  origin_ = regular_ && descriptor >= 0 ? std::max<off_t>(::lseek(fd, 0, SEEK_CUR), 0) : 0;
  if (regular_) knownEnd_ = info.st_size;
  // A regular file opened here is read, mapped or lent bytes to go to, once something asks for
  // its bytes. A descriptor handed over is read, so that it stands after what was taken, as a
  // script that reads on from it expects.
  if (regular_ && descriptor < 0) {
    unbegun_ = true;
    return;
  }
  takeBuffer();
}

void LoadByteFile::takeBuffer() {
  // A regular file is taken in one read when it fits the largest chunk.
  const size_t whole =
      regular_ ? static_cast<size_t>(std::max<int64_t>(knownEnd_ - origin_, 0)) + 1 : MIN_CHUNK;
  buffer_.reserve(std::clamp(whole, MIN_REGULAR_CHUNK, MAX_CHUNK));
  start_ = next_ = end_ = buffer_.data();
}

void LoadByteFile::lend(uint8_t* bytes, size_t capacity, std::shared_ptr<const void> owner) {
  if (!unbegun_) return;
  lent_ = bytes;
  lentCapacity_ = capacity;
  lentOwner_ = std::move(owner);
}

void LoadByteFile::begin() {
  unbegun_ = false;
  const auto size = static_cast<size_t>(knownEnd_ - origin_);
  if (lent_ && size <= lentCapacity_) {
    // Read whole at once, as a mapped file is at hand whole: reaching the size it had when it was
    // opened is its end, and a read that ends before was cut short.
    start_ = next_ = end_ = lent_;
    for (size_t got = 1; got > 0 && static_cast<size_t>(end_ - start_) < size;) {
      got = take(lent_ + (end_ - start_), size - static_cast<size_t>(end_ - start_));
      end_ += got;
    }
    ended_ = true;
    cut_ = static_cast<size_t>(end_ - start_) < size;
    checkWhole();
    return;
  }
  unlend();
  if (map(fd_, knownEnd_)) return;
  takeBuffer();
}

void LoadByteFile::unlend() {
  if (!lent_) return;
  if (start_ == lent_) {
    // What was read moves to the file's own buffer, where the reading goes on.
    const size_t held = static_cast<size_t>(end_ - start_);
    const size_t next = static_cast<size_t>(next_ - start_);
    buffer_.reserve(std::max(held + 1, MIN_REGULAR_CHUNK));
    std::memcpy(buffer_.data(), lent_, held);
    start_ = buffer_.data();
    next_ = start_ + next;
    end_ = start_ + held;
  }
  lent_ = nullptr;
  lentCapacity_ = 0;
  lentOwner_.reset();
}

void LoadByteFile::limitReads(size_t most) {
  readLimit_ = most;
  if (unbegun_) {
    // Read, and in pieces: neither mapped nor lent bytes.
    unbegun_ = false;
    unlend();
    if (knownEnd_ < MAP_INPUT_AT_LEAST) {
      takeBuffer();
      return;
    }
    buffer_.reserve(MIN_CHUNK);
    start_ = next_ = end_ = buffer_.data();
    return;
  }
  if (!mapped_ || position() != 0) return;
  // Read after all, from where the mapping stands, so that the buffer's ends fall where asked.
  unmap();
  ended_ = false;
  buffer_.reserve(MIN_CHUNK);
  start_ = next_ = end_ = buffer_.data();
}

bool LoadByteFile::map(int fd, int64_t size) {
  if (size - origin_ < MAP_INPUT_AT_LEAST || size > static_cast<int64_t>(MAX_CHUNK) ||
      MAPPEDSTART.load() || !guardMappedInput())
    return false;
  void* const mapped =
      ::mmap(nullptr, static_cast<size_t>(size), PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
  if (mapped == MAP_FAILED) return false;
  mapped_ = static_cast<const uint8_t*>(mapped);
  mappedLength_ = static_cast<size_t>(size);
  MAPPEDCUT = 0;
  MAPPEDLENGTH.store(mappedLength_);
  MAPPEDSTART.store(mapped_);
  // Every byte is at hand: no read is made, and none finds the end.
  start_ = next_ = mapped_ + origin_;
  end_ = mapped_ + mappedLength_;
  ended_ = true;
  return true;
}

void LoadByteFile::unmap() {
  if (!mapped_) return;
  MAPPEDSTART.store(nullptr);
  ::munmap(const_cast<uint8_t*>(mapped_), mappedLength_);
  mapped_ = nullptr;
  mappedLength_ = 0;
}

void LoadByteFile::checkWhole() const {
  if ((mapped_ && MAPPEDCUT) || cut_)
    throw InputCutShort(name_, "File cut short while it was read");
}

void LoadByteFile::openMemory(std::span<const uint8_t> bytes, const std::string& name) {
  close();
  name_ = name;
  regular_ = true;
  buffer_.reserve(bytes.size());
  if (!bytes.empty()) std::memcpy(buffer_.data(), bytes.data(), bytes.size());
  start_ = next_ = buffer_.data();
  end_ = next_ + bytes.size();
}

void LoadByteFile::close() {
  unmap();
  unbegun_ = false;
  lent_ = nullptr;
  lentCapacity_ = 0;
  lentOwner_.reset();
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  knownEnd_ = -1;
  origin_ = 0;
  consumed_ = 0;
  lines_ = 0;
  lineStart_ = 0;
  lastDropped_ = {};
  readLimit_ = 0;
  taken_ = 0;
  ended_ = false;
  cut_ = false;
  start_ = next_ = end_ = nullptr;
}

size_t LoadByteFile::take(uint8_t* into, size_t most) {
  // A stream is asked for one byte past the limit at most: that byte is the proof it goes on.
  if (!regular_) most = std::min(most, static_cast<size_t>(STREAMLIMIT + 1 - taken_));
  if (readLimit_ > 0) most = std::min(most, readLimit_);
  if (regular_ && taken_ > 0 && zanthery_input_read) zanthery_input_read(name_.c_str());
  const ssize_t got = retryingInterrupted([&] { return ::read(fd_, into, most); });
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
  // An input with no byte may have no buffer either, and memrchr takes no null pointer.
  if (size == 0) return;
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
  const uint8_t* const start = start_;
  if (end == start) return;
  COUNTLINEENDS(start, end - 1, consumed_, lines_, lineStart_);
  lastDropped_ = {lines_ + 1, consumed_ + (end - 1 - start) - lineStart_ + 1};
  COUNTLINEENDS(end - 1, end, consumed_ + (end - 1 - start), lines_, lineStart_);
}

TextPlace LoadByteFile::placeOf(int64_t offset) const {
  if (offset < consumed_) return lastDropped_;
  const uint8_t* const start = start_;
  int64_t lines = lines_;
  int64_t lineStart = lineStart_;
  COUNTLINEENDS(start, start + (offset - consumed_), consumed_, lines, lineStart);
  return {lines + 1, offset - lineStart + 1};
}

bool LoadByteFile::refill() {
  if (unbegun_) {
    begin();
    return next_ != end_ || refill();
  }
  // Once a read has met the end, the end stays: every later end-of-file test costs no call.
  if (fd_ < 0 || ended_) {
    checkWhole();
    return false;
  }
  countLines(end_);
  consumed_ += end_ - start_;
  next_ = end_ = buffer_.data();
  const size_t got = take(buffer_.data(), buffer_.capacity());
  end_ += got;
  noteRead(got, buffer_.capacity());
  return got > 0;
}

std::span<const uint8_t> LoadByteFile::lookAhead(size_t count) {
  if (unbegun_) begin();
  count = std::min(count, MIN_CHUNK);
  while (static_cast<size_t>(end_ - next_) < count && fd_ >= 0 && !ended_) {
    // What is not taken moves to the buffer's start, and the next read goes behind it; the
    // lines of what is dropped count, as a refill counts them.
    const size_t kept = static_cast<size_t>(end_ - next_);
    countLines(next_);
    consumed_ += next_ - start_;
    std::memmove(buffer_.data(), next_, kept);
    next_ = buffer_.data();
    end_ = next_ + kept;
    const size_t got = take(buffer_.data() + kept, buffer_.capacity() - kept);
    end_ += got;
    noteRead(got, buffer_.capacity() - kept);
  }
  return buffered();
}

void LoadByteFile::noteRead(size_t got, size_t asked) {
  // A regular file read to the size it had when it was opened has ended, as a mapped one has:
  // no read is made only to find that. One whose end comes before that size was cut short.
  const int64_t reached = origin_ + consumed_ + (end_ - start_);
  ended_ = got == 0 || (regular_ && got < asked && reached == knownEnd_);
  if (regular_ && ended_ && reached < knownEnd_) cut_ = true;
  checkWhole();
}

bool LoadByteFile::wholeBuffered() {
  if (position() != 0) return false;
  return ended_ || (regular_ && static_cast<int64_t>(buffered().size()) == size());
}

size_t LoadByteFile::readBlock(uint8_t* into, size_t most) {
  size_t done = 0;
  while (done < most && (next_ != end_ || refill())) {
    const size_t count = std::min(most - done, static_cast<size_t>(end_ - next_));
    // Lent bytes that the caller reads into are where they go already.
    if (into + done != next_) std::memcpy(into + done, next_, count);
    next_ += count;
    done += count;
  }
  return done;
}

void LoadByteFile::throwPastEnd() const {
  throw IoError(name_, "Read past end of file");
}

int64_t LoadByteFile::size() {
  if (fd_ < 0 || mapped_ || (lent_ && start_ == lent_)) return consumed_ + (end_ - start_);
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
  start_ = next_ = buffer_.data();
  end_ = next_ + rest.size();
  return at + static_cast<int64_t>(rest.size());
}

}  // namespace zanthery
