#include "bytefile.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace zanthery {

namespace {

constexpr size_t MIN_CHUNK = 64 * 1024;
constexpr size_t MAX_CHUNK = 16 * 1024 * 1024;
constexpr size_t SAVE_BUFFER = 64 * 1024;
constexpr size_t MAP_AT_LEAST = 64 * 1024;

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
  readLimit_ = 0;
  ended_ = false;
  next_ = end_ = nullptr;
}

bool LoadByteFile::refill() {
  // Once a read has met the end, the end stays: every later end-of-file test costs no call.
  if (fd_ < 0 || ended_) return false;
  consumed_ += end_ - buffer_.data();
  const size_t most =
      readLimit_ > 0 ? std::min(readLimit_, buffer_.capacity()) : buffer_.capacity();
  const ssize_t got = readRetrying(fd_, buffer_.data(), most);
  next_ = end_ = buffer_.data();
  if (got < 0) throw IoError(name_, systemDescription(errno));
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
  std::vector<uint8_t> rest(next_, end_);
  for (;;) {
    const size_t have = rest.size();
    rest.resize(have + MIN_CHUNK);
    const ssize_t got = readRetrying(fd_, rest.data() + have, MIN_CHUNK);
    if (got < 0) throw IoError(name_, systemDescription(errno));
    rest.resize(have + static_cast<size_t>(got));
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
  if (fd_ >= 0) release();
}

void SaveByteFile::create(const std::string& name) {
  buffer_.reserve(SAVE_BUFFER);
  used_ = 0;
  written_ = 0;
  if (capture_) {
    (*capture_)[name].clear();
    name_ = name;
    open_ = true;
    return;
  }
  // An existing file is written over in place and cut to its new length when it is closed:
  // emptying it first would cost the file system more than a short conversion costs us, and a
  // rerun that writes the same length reuses every page. Links, permissions and owner stay.
  int fd;
  do {
    fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) throw IoError(name, systemDescription(errno));
  struct stat info {};
  cutAtClose_ = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0;
  fd_ = fd;
  name_ = name;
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
  size_t done = 0;
  while (done < used_) {
    const ssize_t put = ::write(fd_, buffer_.data() + done, used_ - done);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) {
      const int error = put < 0 ? errno : EIO;
      // What could not be written is gone; a later close must not try again.
      used_ = 0;
      throw IoError(name_, systemDescription(error));
    }
    done += static_cast<size_t>(put);
    written_ += put;
  }
  used_ = 0;
}

void SaveByteFile::release() {
  // What was written before a failure stays, and nothing of the file's former contents.
  if (cutAtClose_) (void)::ftruncate(fd_, static_cast<off_t>(written_));
  ::close(fd_);
  fd_ = -1;
}

void SaveByteFile::close() {
  if (!open_) return;
  open_ = false;
  try {
    flush();
  } catch (...) {
    if (fd_ >= 0) release();
    throw;
  }
  if (fd_ < 0) return;
  if (cutAtClose_ && ::ftruncate(fd_, static_cast<off_t>(written_)) != 0) {
    const int error = errno;
    release();
    throw IoError(name_, systemDescription(error));
  }
  const int result = ::close(fd_);
  fd_ = -1;
  if (result != 0 && errno != EINTR) throw IoError(name_, systemDescription(errno));
}

}  // namespace zanthery
