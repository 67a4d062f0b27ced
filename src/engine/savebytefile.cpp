#include "bytefile.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/auxv.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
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

#include "filenames.h"
#include "hiddenfiles.h"

// A test build of the command line defines this to hold a run after a buffer of an output is
// written: to a replacement's hidden file, the old file not yet replaced, or to a file written
// in place. The program itself leaves it undefined.
extern "C" void zanthery_output_written(const char* file) __attribute__((weak));

namespace zanthery {

namespace {

constexpr size_t SAVE_BUFFER = 64 * 1024;
constexpr size_t PAGE = 4096;
// The room past the buffer's 64 KiB that the line or record ending a block may take: the 64 KiB
// then go to the file whole.
constexpr size_t SPILL = 4096;

constexpr const char* DANGLINGLINKTEXT = "Symbolic link to a missing file, not followed";
constexpr const char* APPEAREDTEXT =
    "A file appeared under this name after the run looked; it is left as it is";
constexpr const char* NOFILECHANGEDTEXT = "; no file was changed";
constexpr const char* PUTBACKTEXT = "; every file put back as it was";
constexpr int CREATEATTEMPTS = 100;

// Who the process is, as the kernel told it at its start: it never changes that.
const uid_t EFFECTIVEUSER = static_cast<uid_t>(::getauxval(AT_EUID));
const gid_t EFFECTIVEGROUP = static_cast<gid_t>(::getauxval(AT_EGID));

// Writes all `count` bytes, calling `written` after each buffer; 0, or the error that stopped it.
template <class Written>
int writeAll(int fd, const uint8_t* bytes, size_t count, Written&& written) {
  while (count > 0) {
    const ssize_t put =
        retryingInterrupted([&] { return ::write(fd, bytes, std::min(count, SAVE_BUFFER)); });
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

SaveByteFile::~SaveByteFile() {
  discard();
}

void SaveByteFile::create(const std::string& name) {
  dropOpen();
  used_ = 0;
  written_ = 0;
  failed_ = false;
  replacesOld_ = false;
  name_ = name;
  if (capture_) {
    (*capture_)[name].clear();
    open_ = true;
    return;
  }
  if (name.ends_with('/')) throw IoError(name, systemDescription(EISDIR));
  // The name is looked at once: a name of one of our descriptors is one by its spelling, or a
  // symbolic link that leads to one.
  int descriptor = descriptorOfPath(name);
  struct stat info {};
  bool found = false;
  int lookError = ENOENT;
  const auto looked = std::find_if(looked_.begin(), looked_.end(),
                                   [&name](const auto& entry) { return entry.first == name; });
  if (descriptor < 0 && looked != looked_.end()) {
    // Looked at just before: free, or a file that is no link.
    found = looked->second;
    info.st_mode = S_IFREG;
    looked_.erase(looked);
  } else if (descriptor < 0) {
    found = ::lstat(name.c_str(), &info) == 0;
    lookError = errno;
  }
  if (found && S_ISLNK(info.st_mode)) descriptor = descriptorNamed(name);
  if (descriptor >= 0) {
    // Written through the descriptor, at its position and with its flags: an output appended
    // to keeps what it holds.
    openDirect(duplicateFor(name, descriptor, O_WRONLY));
    return;
  }
  if (!found) {
    if (lookError != ENOENT) throw IoError(name, systemDescription(lookError));
    openReplacement(name);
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
    const int fd = openRetrying(name, O_WRONLY | O_CLOEXEC);
    if (fd < 0) throw IoError(name, systemDescription(errno));
    openDirect(fd);
    return;
  }
  openReplacement(target);
}

bool SaveByteFile::look(const std::string& name) {
  struct stat info {};
  if (::lstat(name.c_str(), &info) != 0) {
    if (errno == ENOENT) looked_.emplace_back(name, false);
    return false;
  }
  if (S_ISREG(info.st_mode)) {
    looked_.emplace_back(name, true);
    return true;
  }
  if (S_ISLNK(info.st_mode) && ::stat(name.c_str(), &info) != 0) return false;
  return !S_ISDIR(info.st_mode);
}

void SaveByteFile::openDirect(int fd) {
  fd_ = fd;
  mode_ = Mode::Direct;
  open_ = true;
}

void SaveByteFile::openReplacement(const std::string& target) {
  // The hidden file is made in the directory by a short name, however long the path to it, and
  // through the run's one descriptor of that directory.
  Finished file;
  file.name = name_;
  file.directoryName = directoryOf(target);
  file.base = target.substr(file.directoryName.size());
  file.directory = directories_.open(file.directoryName);
  if (file.directory < 0) throw IoError(name_, systemDescription(errno));
  // What the directory holds under the name now decides, wherever its path leads meanwhile.
  struct stat info {};
  const bool old = ::fstatat(file.directory, file.base.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0;
  if (!old && errno != ENOENT) throw IoError(name_, systemDescription(errno));
  if (old) {
    if (std::find(absent_.begin(), absent_.end(), name_) != absent_.end()) {
      throw IoError(name_, APPEAREDTEXT);
    }
    if (S_ISDIR(info.st_mode)) throw IoError(name_, systemDescription(EISDIR));
    if (!S_ISREG(info.st_mode)) throw IoError(name_, APPEAREDTEXT);
    // A file the user could not write stays protected, although its directory may take a new
    // one. The user's own file with its owner's write bit is one that the system would let the
    // user write (an immutable one fails its rename, which changes nothing); any other is asked
    // about.
    const bool ownWritable = info.st_uid == EFFECTIVEUSER && (info.st_mode & S_IWUSR) != 0;
    if (!ownWritable && ::faccessat(file.directory, file.base.c_str(), W_OK,
                                    AT_EACCESS | AT_SYMLINK_NOFOLLOW) != 0) {
      throw IoError(name_, systemDescription(errno));
    }
  }
  if (commit_ == 0) {
    commit_ = newCommitId();
    files_ = 0;
  }
  // A replacement starts private and takes the old file's bits once it is complete; a new file
  // gets what creating it under its own name would give.
  int error = EEXIST;
  for (int attempt = 0; attempt < CREATEATTEMPTS && error == EEXIST; ++attempt) {
    file.number = ++files_;
    file.hidden = hiddenName(commit_, NEWKIND, file.number, file.base, false);
    int fd;
    {
      // Its name is recorded for a signal's clean-up before a signal can end the program.
      const HeldSignals held;
      fd = openRetrying(file.hidden, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, old ? 0600 : 0666,
                        file.directory);
      error = errno;
      if (fd >= 0) file.slot = claimPending(file.directory, file.hidden);
    }
    if (fd < 0) continue;
    pending_ = std::move(file);
    fd_ = fd;
    mode_ = Mode::Replace;
    target_ = target;
    replacesOld_ = old;
    pending_.replacesOld = old;
    if (old) {
      oldOwner_ = info.st_uid;
      oldGroup_ = info.st_gid;
      oldMode_ = info.st_mode & 07777;
    }
    open_ = true;
    if (pending_.slot < 0) {
      dropOpen();
      throw IoError(name_, systemDescription(EMFILE));
    }
    return;
  }
  // Only a directory that refuses new files to this user leaves the old file to be written
  // over; a full disk, a lack of descriptors or anything else leaves it alone.
  if (old && (error == EACCES || error == EPERM)) {
    openInPlace(file.directory, file.base);
    return;
  }
  throw IoError(name_, systemDescription(error));
}

void SaveByteFile::openInPlace(int directory, const std::string& base) {
  const int fd = openRetrying(base, O_WRONLY | O_CLOEXEC, 0, directory);
  if (fd < 0) throw IoError(name_, systemDescription(errno));
  fd_ = fd;
  mode_ = Mode::InPlace;
  contents_.clear();
  open_ = true;
}

void SaveByteFile::write(const uint8_t* bytes, size_t count) {
  if (count >= SAVE_BUFFER && !capture_ && mode_ != Mode::InPlace) {
    flush();
    put(bytes, count);
    return;
  }
  while (count > 0) {
    if (used_ == buffer_.capacity()) makeRoom(1);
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
  // What could not be written is gone, and so is the file: it is never put in place.
  const size_t count = used_;
  used_ = 0;
  put(buffer_.data(), count);
}

void SaveByteFile::makeRoom(size_t count) {
  // A short file, such as a chip or a file of a batch, touches a page or two of the buffer.
  if (buffer_.capacity() == 0) {
    buffer_.reserve(SAVE_BUFFER + SPILL, false);
    return;
  }
  // Each write to a file ends at a multiple of 64 KiB into it, where the system's page cache
  // takes the file in blocks of that size (a file written in writes that ended elsewhere took
  // 12 % longer), or, where the room asked would not fit behind the bytes past it, at a page's
  // end. The bytes past the end move to the buffer's start and go with the next write.
  const auto upTo = [this](size_t unit) -> size_t {
    const uint64_t end = (written_ + used_) / unit * unit;
    return end > written_ ? static_cast<size_t>(end - written_) : 0;
  };
  size_t whole = upTo(SAVE_BUFFER);
  if (whole == 0 || buffer_.capacity() - (used_ - whole) < count) whole = upTo(PAGE);
  if (capture_ || mode_ == Mode::InPlace || whole == 0 ||
      buffer_.capacity() - (used_ - whole) < count) {
    flush();
    return;
  }
  const size_t kept = used_ - whole;
  used_ = 0;
  put(buffer_.data(), whole);
  std::memmove(buffer_.data(), buffer_.data() + whole, kept);
  used_ = kept;
}

void SaveByteFile::put(const uint8_t* bytes, size_t count) {
  if (const int error = writeAll(fd_, bytes, count, [](size_t) {}); error != 0) {
    failed_ = true;
    throw IoError(name_, systemDescription(error));
  }
  written_ += count;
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
      if ((oldOwner_ != EFFECTIVEUSER || oldGroup_ != EFFECTIVEGROUP) &&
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
  // Closed however the commit ends: a batch commits once for each file it writes.
  std::vector<int> directories;
  std::vector<int> opened;
  const auto closeOpened = [&opened]() noexcept {
    for (const int directory : opened)
      ::close(directory);
    opened.clear();
  };
  try {
    if (sync_) directoriesToSync(directories, opened);
    // A file written in place is the one that a full disk can still stop: it goes first, so
    // that nothing is replaced when it fails, and is cut only once all of them are known to fit.
    checkRoomInPlace();
    for (Finished& file : held_) {
      if (file.fd >= 0) writeInPlace(file);
    }
    placeAll();
    int error = 0;
    for (const int directory : directories) {
      if (error == 0 && ::fsync(directory) != 0) error = errno;
    }
    closeOpened();
    if (error != 0) throw IoError(held_.front().name, systemDescription(error));
  } catch (...) {
    closeOpened();
    discard();
    throw;
  }
  discard();
}

void SaveByteFile::directoriesToSync(std::vector<int>& directories, std::vector<int>& opened) {
  // Room for all first: a descriptor once open is never lost to a failed push.
  directories.reserve(held_.size());
  opened.reserve(held_.size());
  for (const Finished& file : held_) {
    if (file.directory < 0 ||
        std::find(directories.begin(), directories.end(), file.directory) != directories.end()) {
      continue;
    }
    // One that may not be listed was opened only to make names in: flushing needs it open for
    // reading.
    const int flags = ::fcntl(file.directory, F_GETFL);
    if (flags >= 0 && (flags & O_PATH) == 0) {
      directories.push_back(file.directory);
      continue;
    }
    const int fd = openRetrying(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0, file.directory);
    if (fd < 0) throw IoError(file.name, systemDescription(errno));
    opened.push_back(fd);
    directories.push_back(fd);
  }
}

void SaveByteFile::checkRoomInPlace() const {
  // The blocks left on each file system that files are written in place on, as an unprivileged
  // writer may take them, less what the files so far take after their cuts free their old
  // blocks. Quotas are not covered: a user's quota may run out where the file system has room,
  // and the write then fails part of the way, as it does for any other failure of a write.
  struct Room {
    dev_t device;
    uint64_t left;
  };
  std::vector<Room> rooms;
  for (const Finished& file : held_) {
    if (file.fd < 0) continue;
    struct stat info {};
    struct statvfs space {};
    // A file system that tells no room is written as before.
    if (::fstat(file.fd, &info) != 0 || ::fstatvfs(file.fd, &space) != 0 || space.f_frsize == 0 ||
        space.f_blocks == 0) {
      continue;
    }
    auto room = std::find_if(rooms.begin(), rooms.end(),
                             [&info](const Room& r) { return r.device == info.st_dev; });
    if (room == rooms.end()) room = rooms.insert(rooms.end(), Room{info.st_dev, space.f_bavail});
    // st_blocks counts units of 512 bytes, whatever the file system's block.
    room->left += static_cast<uint64_t>(info.st_blocks) * 512 / space.f_frsize;
    const uint64_t takes = (file.contents.size() + space.f_frsize - 1) / space.f_frsize;
    if (takes > room->left) throw IoError(file.name, systemDescription(ENOSPC));
    room->left -= takes;
  }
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

namespace {

// Renames `from` to `to` in `directory` only where `to` is free, and fails with EEXIST where it
// is taken. A file system that cannot rename so is asked for a link, which fails alike; one that
// has no links either is looked at just before a plain rename.
int renameToFreeName(int directory, const std::string& from, const std::string& to) {
  if (::renameat2(directory, from.c_str(), directory, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return -1;
  if (::linkat(directory, from.c_str(), directory, to.c_str(), 0) == 0) {
    ::unlinkat(directory, from.c_str(), 0);
    return 0;
  }
  if (errno != EPERM && errno != EOPNOTSUPP) return -1;
  struct stat info {};
  if (::fstatat(directory, to.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0) {
    errno = EEXIST;
    return -1;
  }
  return ::renameat(directory, from.c_str(), directory, to.c_str());
}

// Makes an empty file that no one else has made.
int makeMark(int directory, const std::string& name) {
  if (::mknodat(directory, name.c_str(), S_IFREG | 0600, 0) == 0) return 0;
  if (errno != EPERM && errno != EINVAL) return -1;
  const int fd = openRetrying(name, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600, directory);
  if (fd < 0) return -1;
  ::close(fd);
  return 0;
}

bool keepsOld(int error) {
  // No hard links on this file system: the old file is moved to its hidden name instead.
  return error == EPERM || error == EOPNOTSUPP || error == EMLINK;
}

}  // namespace

void SaveByteFile::placeAll() {
  std::vector<Finished*> files;
  for (Finished& file : held_) {
    if (file.directory >= 0 && !file.hidden.empty()) files.push_back(&file);
  }
  if (files.empty()) return;
  // A signal that comes now is acted on once every file is in place, or every one put back.
  const HeldSignals held;
  // One rename is all or nothing of itself.
  if (files.size() == 1) {
    placeOne(*files.front());
    return;
  }
  keepOldFiles(files);
  for (Finished* file : files) {
    try {
      placeOne(*file);
    } catch (const IoError& error) {
      const std::vector<std::string> left = putBack(files);
      std::string text = error.description() + PUTBACKTEXT;
      if (!left.empty()) {
        text += " but ";
        for (size_t i = 0; i < left.size(); ++i)
          text += (i == 0 ? "" : ", ") + left[i];
      }
      throw IoError(error.fileName(), text);
    }
  }
  dropKept(files);
}

void SaveByteFile::placeOne(Finished& file) {
  const int directory = file.directory;
  if (file.keptByRename) {
    if (::renameat(directory, file.base.c_str(), directory, file.kept.c_str()) != 0) {
      throw IoError(file.name, systemDescription(errno));
    }
    file.movedAway = true;
  }
  // A plain rename over the old name: ext4 and btrfs write the new file's data out before such
  // a rename takes effect, so that after a power cut the name holds the old contents or the
  // new, never an empty file. A name that was free must still be.
  const int result = file.replacesOld && !file.keptByRename
                         ? ::renameat(directory, file.hidden.c_str(), directory, file.base.c_str())
                         : renameToFreeName(directory, file.hidden, file.base);
  if (result != 0) {
    throw IoError(file.name, errno == EEXIST ? APPEAREDTEXT : systemDescription(errno));
  }
  file.placed = true;
  file.hidden.clear();
  releasePending(file.slot);
  file.slot = -1;
}

void SaveByteFile::keepOldFiles(std::vector<Finished*>& files) {
  for (Finished* file : files) {
    const int directory = file->directory;
    if (file->replacesOld) {
      file->kept = hiddenName(commit_, OLDKIND, file->number, file->base, true);
      if (::linkat(directory, file->base.c_str(), directory, file->kept.c_str(), 0) == 0) continue;
      int error = errno;
      struct stat info {};
      if (keepsOld(error)) {
        // Only a file is moved aside: what took the place of one since is left where it is.
        if (::fstatat(directory, file->base.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISREG(info.st_mode)) {
          file->keptByRename = true;
          continue;
        }
        error = errno == ENOENT ? ENOENT : EEXIST;
      }
      if (error != ENOENT) {
        file->kept.clear();
        dropKept(files, false);
        throw IoError(file->name, systemDescription(error) + NOFILECHANGEDTEXT);
      }
      // Gone since the run looked: the name is free, and must stay so until the new file takes it.
      file->replacesOld = false;
    }
    file->kept = hiddenName(commit_, ADDKIND, file->number, file->base, true);
    if (makeMark(directory, file->kept) != 0) {
      const int error = errno;
      file->kept.clear();
      dropKept(files, false);
      throw IoError(file->name, systemDescription(error) + NOFILECHANGEDTEXT);
    }
  }
}

std::vector<std::string> SaveByteFile::putBack(std::vector<Finished*>& files) noexcept {
  std::vector<std::string> left;
  for (auto at = files.rbegin(); at != files.rend(); ++at) {
    Finished& file = **at;
    const int directory = file.directory;
    if (file.replacesOld) {
      if (!(file.keptByRename ? file.movedAway : file.placed)) continue;
      // The old file takes its name again, and the new one, if there, goes.
      if (::renameat(directory, file.kept.c_str(), directory, file.base.c_str()) != 0) {
        left.push_back(file.name + ", whose old contents are in " + file.directoryName + file.kept +
                       " (" + systemDescription(errno) + ")");
      }
      file.kept.clear();
    } else if (file.placed && ::unlinkat(directory, file.base.c_str(), 0) != 0 && errno != ENOENT) {
      left.push_back(file.name + ", which is new (" + systemDescription(errno) + ")");
    }
  }
  dropKept(files, false);
  return left;
}

void SaveByteFile::dropKept(std::vector<Finished*>& files, bool complete) noexcept {
  // Every file is in place: the end is marked in each directory first, so that a run stopped
  // from now on keeps its new set.
  std::vector<int> marked;
  for (const Finished* file : files) {
    if (!complete || std::find(marked.begin(), marked.end(), file->directory) != marked.end()) {
      continue;
    }
    if (makeMark(file->directory, endName(commit_)) == 0) marked.push_back(file->directory);
  }
  for (Finished* file : files) {
    if (!file->kept.empty()) ::unlinkat(file->directory, file->kept.c_str(), 0);
    file->kept.clear();
  }
  for (const int directory : marked)
    ::unlinkat(directory, endName(commit_).c_str(), 0);
}

void SaveByteFile::discard() noexcept {
  dropOpen();
  dropHeld();
  holding_ = false;
  commit_ = 0;
  absent_.clear();
  looked_.clear();
  releaseDirectories();
}

void SaveByteFile::endRun() {
  if (runs_ > 0) --runs_;
  releaseDirectories();
}

void SaveByteFile::releaseDirectories() noexcept {
  if (runs_ == 0 && !open_ && held_.empty()) directories_.closeAll();
}

void SaveByteFile::dropOpen() noexcept {
  open_ = false;
  used_ = 0;
  contents_.clear();
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  dropFinished(pending_);
}

void SaveByteFile::dropHeld() noexcept {
  for (Finished& file : held_)
    dropFinished(file);
  held_.clear();
}

void SaveByteFile::dropFinished(Finished& file) noexcept {
  // A file to be written in place that was not is closed untouched. The directory is the run's.
  if (file.fd >= 0) ::close(file.fd);
  if (!file.hidden.empty()) ::unlinkat(file.directory, file.hidden.c_str(), 0);
  releasePending(file.slot);
  file = Finished{};
}

void openClosedStandardDescriptors() {
  // One call tells of all three: a descriptor that is not open comes back as POLLNVAL, and a
  // timeout of 0 waits for nothing.
  pollfd standard[3] = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}};
  const bool told = retryingInterrupted([&] { return ::poll(standard, 3, 0); }) >= 0;
  for (int number = 0; number <= 2; ++number) {
    const bool closed = told ? (standard[number].revents & POLLNVAL) != 0
                             : ::fcntl(number, F_GETFD) < 0 && errno == EBADF;
    if (!closed) continue;
    // The lowest free number: this one, since those below it are open by now.
    const int fd = ::open("/dev/null", (number == 0 ? O_WRONLY : O_RDONLY) | O_CLOEXEC);
    if (fd >= 0 && fd != number) {
      ::dup3(fd, number, O_CLOEXEC);
      ::close(fd);
    }
  }
}

}  // namespace zanthery
