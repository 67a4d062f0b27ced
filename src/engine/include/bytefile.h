// Files of single bytes: the input the readers take byte by byte and the output the writers fill.
// Both are buffered so that a whole conversion costs a handful of system calls.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

struct stat;

namespace zanthery {

// An input/output failure of the file layer: the operating system's description and the file.
class IoError : public std::runtime_error {
 public:
  IoError(const std::string& fileName, const std::string& description);
  const std::string& fileName() const { return fileName_; }
  const std::string& description() const { return description_; }

 private:
  std::string fileName_;
  std::string description_;
};

// A stream (a pipe, a device, standard input) read past STREAMLIMIT bytes: far more than any
// program image, so it is read no further.
class InputTooLong : public IoError {
 public:
  using IoError::IoError;
};
inline constexpr int64_t STREAMLIMIT = 64 * 1024 * 1024;

// A file that was cut short while it was read: what the read took past its new end is gone.
class InputCutShort : public IoError {
 public:
  using IoError::IoError;
};

// The description the operating system gives for an error number.
std::string systemDescription(int errorNumber);

// Bytes whose contents start undefined, for the file layer to fill.
class RawBuffer {
 public:
  RawBuffer() = default;
  RawBuffer(const RawBuffer&) = delete;
  RawBuffer& operator=(const RawBuffer&) = delete;
  ~RawBuffer() { release(); }

  // Makes room for at least `size` bytes; what the buffer held is lost when it grows. A large
  // buffer to be filled whole is mapped in whole at once, where `whole`: taking its pages in one
  // by one on first touch costs as much. One that may be filled in part takes only the pages
  // that are touched.
  void reserve(size_t size, bool whole = true);
  uint8_t* data() { return data_; }
  size_t capacity() const { return capacity_; }

 private:
  void release();

  uint8_t* data_ = nullptr;
  size_t capacity_ = 0;
  bool mapped_ = false;
};

// Where a byte of a text stands: its line and column, both from 1. Lines end with LF; a column
// counts bytes.
struct TextPlace {
  int64_t line = 1;
  int64_t column = 1;
  bool operator==(const TextPlace&) const = default;
};

class LoadByteFile {
 public:
  LoadByteFile() = default;
  LoadByteFile(const LoadByteFile&) = delete;
  LoadByteFile& operator=(const LoadByteFile&) = delete;
  ~LoadByteFile();

  // Opens a file for reading; a directory, a missing or unreadable file raise IoError. A name
  // of one of the process's own descriptors (/dev/stdin, /dev/fd/0 ...) is read through that
  // descriptor from where it stands, and only where it is open for reading. What is not a
  // regular file is read up to STREAMLIMIT bytes; a read past that raises InputTooLong.
  void open(const std::string& name);
  // Serves the given bytes as if they were a file of that name.
  void openMemory(std::span<const uint8_t> bytes, const std::string& name = "memory");
  // Until the file is closed, each read of it asks for at most `most` bytes, so that tests can
  // put the ends of the buffer anywhere in the input.
  void limitReads(size_t most);
  // A regular file opened by name and not yet read that fits the `capacity` bytes at `bytes`,
  // which `owner` keeps, is read there whole by the first read, in place of being mapped or
  // read into the file's own buffer: a reader that takes its bytes to `bytes` finds them there,
  // and readBlock() copies none. Until unlend(), the bytes are the file's.
  void lend(uint8_t* bytes, size_t capacity, std::shared_ptr<const void> owner);
  // Gives back lent bytes: what was read into them goes to the file's own buffer first.
  void unlend();
  void close();

  // True when no byte is left: exact before every byte.
  bool eof() { return next_ == end_ && !refill(); }
  // True when a read has met the end and every byte is taken: the end as far as it is known
  // without waiting for a stream to say more.
  bool endReached() const { return next_ == end_ && (ended_ || fd_ < 0); }
  // The next byte; reading past the end raises IoError.
  uint8_t read() {
    if (next_ == end_ && !refill()) throwPastEnd();
    return *next_++;
  }
  // Reads up to `most` bytes into `into`, fewer only at the end; returns how many.
  size_t readBlock(uint8_t* into, size_t most);

  // Skips to the next byte that `set` contains among those the buffer holds, and takes it.
  // False when the buffer runs out first; `last` then holds the last byte skipped, if any.
  template <class Set>
  bool acceptBuffered(const Set& set, uint8_t& last) {
    const uint8_t* at = next_;
    const uint8_t* const end = end_;
    while (at != end) {
      const uint8_t c = *at++;
      if (set.contains(c)) {
        next_ = at;
        last = c;
        return true;
      }
    }
    if (at != next_) last = at[-1];
    next_ = at;
    return false;
  }
  // As acceptBuffered, reading on: false only at the end. A failed read raises IoError.
  template <class Set>
  bool nextAccepted(const Set& set, uint8_t& last) {
    while (!acceptBuffered(set, last)) {
      if (!refill()) return false;
    }
    return true;
  }
  // The next `count` bytes where the buffer already holds them, without taking them; else null.
  const uint8_t* peek(size_t count) const {
    return static_cast<size_t>(end_ - next_) >= count ? next_ : nullptr;
  }
  // Takes `count` bytes that peek() or buffered() showed.
  void skip(size_t count) { next_ += count; }
  // The bytes the buffer holds that are not yet taken.
  std::span<const uint8_t> buffered() const { return {next_, static_cast<size_t>(end_ - next_)}; }
  // Reads on until the buffer holds `count` bytes not yet taken, or all that is left where less
  // is, however few bytes each read of a pipe brings; nothing is taken. At most 64 KiB.
  std::span<const uint8_t> lookAhead(size_t count);
  // Nothing is taken yet and the buffer holds all there is: the input is seen whole.
  bool wholeBuffered();
  // A stream tells no size: it is read to its end, up to the limit, keeping what it holds.
  int64_t size();
  // Raises InputCutShort where the file was cut short while it was read, mapped or through the
  // buffer; the bytes read from it up to here are then not what it held. A read that meets such
  // an end raises it at once.
  void checkWhole() const;
  // How many bytes of the file have been taken; 0 when none is open.
  int64_t position() const { return next_ ? consumed_ + (next_ - start_) : 0; }
  // The place of the byte at `offset`: one that the buffer holds, the one before them, or the end
  // of what has been read. The lines of what the buffer drops are counted as it drops them.
  TextPlace placeOf(int64_t offset) const;
  // Whether placeOf(offset) is the place of the byte at `offset` itself, which the buffer still
  // holds or dropped last.
  bool placeKnown(int64_t offset) const { return offset >= 0 && offset + 1 >= consumed_; }
  // A regular file, or bytes served from memory, whose size is known without reading it.
  bool regular() const { return regular_; }

 private:
  bool refill();
  // The first read of a regular file opened by name: into lent bytes where it fits them, else
  // mapped where it may be, else into the file's own buffer.
  void begin();
  // The file's own buffer, as large as a regular file's opened size allows, empty.
  void takeBuffer();
  // Notes the end where a read of `asked` bytes that gave `got` met it.
  void noteRead(size_t got, size_t asked);
  // Maps the regular file open on `fd`, `size` bytes long, for reading from `origin_` on; false
  // where it is not mapped and is to be read.
  bool map(int fd, int64_t size);
  void unmap();
  // Reads up to `most` bytes, counting them against the stream limit.
  size_t take(uint8_t* into, size_t most);
  [[noreturn]] void throwPastEnd() const;
  // Counts the lines of the bytes from the buffer's start to `end`, which it is about to drop.
  void countLines(const uint8_t* end);

  std::string name_;
  int fd_ = -1;
  bool regular_ = false;
  bool ended_ = false;     // a read met the end of the file
  bool cut_ = false;       // and that was before the size it had when it was opened
  int64_t origin_ = 0;     // where a regular file stood when it was opened
  int64_t consumed_ = 0;   // bytes before the buffer's start
  size_t readLimit_ = 0;   // none when 0
  int64_t taken_ = 0;      // bytes read from the file
  int64_t knownEnd_ = -1;  // a regular file's size when it was opened
  RawBuffer buffer_;
  const uint8_t* mapped_ = nullptr;  // a regular file mapped whole, and its length
  size_t mappedLength_ = 0;
  bool unbegun_ = false;     // a regular file opened by name, not yet read
  uint8_t* lent_ = nullptr;  // the bytes lent to read it into, and how many
  size_t lentCapacity_ = 0;
  std::shared_ptr<const void> lentOwner_;
  const uint8_t* start_ = nullptr;  // of the bytes at hand: the buffer's start, or the file's
  const uint8_t* next_ = nullptr;
  const uint8_t* end_ = nullptr;
  int64_t lines_ = 0;        // line ends before the buffer's start
  int64_t lineStart_ = 0;    // where the line that the buffer's start is in begins
  TextPlace lastDropped_{};  // of the byte before the buffer's start
};

// The directories a run writes into, each opened once: every file of the run is made and put in
// place through that descriptor, so a directory renamed or swapped for a link meanwhile cannot
// split the run's files. Opening one first puts back what a run that ended unfinished left there.
class OutputDirectories {
 public:
  OutputDirectories() = default;
  OutputDirectories(const OutputDirectories&) = delete;
  OutputDirectories& operator=(const OutputDirectories&) = delete;
  ~OutputDirectories() { closeAll(); }
  // The descriptor of the directory `name` (with its separator; empty for the current one),
  // opened the first time it is asked for; -1, with errno, where it cannot be opened.
  int open(const std::string& name);
  void closeAll() noexcept;
  // What opening the directories put back or removed, one note a commit of a run that was gone;
  // each note is handed over once.
  std::vector<std::string> takeNotes();

 private:
  void restoreDeadRuns(int fd, const std::string& name);

  struct Entry {
    std::string name;
    int fd;
  };
  std::vector<Entry> entries_;
  std::vector<std::string> notes_;
};

// An output file. A regular file is written to a hidden file in the same directory and put in
// place under its name by a rename only when it is complete, so the file it replaces stays
// whole until then. Devices, FIFOs and sockets are written directly; a name of one of the
// process's own descriptors (/dev/stdout, /dev/fd/1 ...) is written through that descriptor at
// its position, and only where it is open for writing. Where the directory refuses a new file
// for permission, a writable old file is written in place, from new contents held whole in
// memory until then, and only where its file system has room for them.
class SaveByteFile {
 public:
  SaveByteFile() = default;
  SaveByteFile(const SaveByteFile&) = delete;
  SaveByteFile& operator=(const SaveByteFile&) = delete;
  // Discards what was never put in place: an unfinished output never takes the place of one.
  ~SaveByteFile();

  // Opens `name` for writing: a new file, or the replacement of an existing one, which takes
  // the old file's permission bits, extended attributes and ACL (and owner and group), where the
  // process may set them. A symbolic link is followed to the file it names and stays a link; a
  // link to nothing, a directory and a read-only file are refused, and so is a name given to
  // expectAbsent() that is taken now. Failures raise IoError. An output still open is discarded
  // first; files held complete stay held.
  void create(const std::string& name);
  // With a capture set, files are kept there under their names instead of being created;
  // benchmarks and fuzzing run the writers without touching the disk.
  void captureInMemory(std::map<std::string, std::string>* files) { capture_ = files; }
  // With sync, every file is flushed to its disk before it is put in place, and its directory
  // after, so that a removable medium taken out once the run has reported holds what it
  // reported.
  void syncToDisk(bool sync) { sync_ = sync; }
  // The names, as create() will be given them, that were free when the run looked: until the
  // commit or discard that follows, none of them takes the place of a file that appeared since.
  void expectAbsent(std::vector<std::string> names) { absent_ = std::move(names); }
  // Whether `name` holds a file that is no directory, a symbolic link followed, as a question
  // about overwriting it asks. A name found free, or holding a file that is no link, is not
  // looked at again by the create() of it that follows: what its directory holds then decides.
  bool look(const std::string& name);
  // From now until commit() or discard(), a closed file is held complete under its hidden name
  // instead of being put in place: the files of a run that writes several go in all together,
  // or none of them does.
  void holdUntilCommit() { holding_ = true; }
  // Between beginRun() and the endRun() that matches it, each directory is opened once for all
  // the commits, as a batch has it; outside, once for each commit.
  void beginRun() { ++runs_; }
  void endRun();
  // What opening an output directory put back of a run that ended unfinished, for the host to
  // tell; each note is handed over once.
  std::vector<std::string> takeNotes() { return directories_.takeNotes(); }
  void write(uint8_t byte) {
    if (used_ == buffer_.capacity()) makeRoom(1);
    buffer_.data()[used_++] = byte;
  }
  void write2(uint8_t first, uint8_t second) {
    if (buffer_.capacity() - used_ < 2) makeRoom(2);
    uint8_t* at = buffer_.data() + used_;
    at[0] = first;
    at[1] = second;
    used_ += 2;
  }
  // A block of at least the buffer's size goes to the file as it stands, uncopied.
  void write(const uint8_t* bytes, size_t count);
  // Room for `count` bytes, at most 64 KiB, behind what is buffered, for the caller to fill and
  // hand over with filledTo().
  uint8_t* room(size_t count) {
    if (buffer_.capacity() - used_ < count) makeRoom(count);
    return buffer_.data() + used_;
  }
  // Hands over what the caller put into room() up to `end`.
  void filledTo(const uint8_t* end) { used_ = static_cast<size_t>(end - buffer_.data()); }
  void write(std::string_view bytes) {
    write(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  }
  // Hands what is buffered on: to the operating system, or to the memory that holds a file to
  // be written in place. A failed write raises IoError, and the file is then one that close()
  // discards.
  void flush();
  // Completes the file and puts it in place under its name, or holds it where holdUntilCommit()
  // asked for that. A failure raises IoError and discards the file; either way it counts as
  // closed. A file whose write failed earlier is discarded without a further error.
  void close();
  // Puts every file held in place: those written in place first, then the renames, with the
  // ending signals held. Where several are renamed, each old file is kept under a hidden name
  // until all are in place, and a rename that fails puts every file back as it was. A name that
  // was free when its file was created is taken only where it still is. Holding ends. A failure
  // raises IoError, naming the file and saying what became of the others; where those to be
  // written in place would not fit, that is before any file is touched.
  void commit();
  // Drops the open file and every held one: no replacement takes the place of an old file and
  // no new name is left; a file to be written in place keeps its old contents; a direct output
  // is closed. Holding ends.
  void discard() noexcept;
  bool isOpen() const { return open_; }

 private:
  enum class Mode { Replace, InPlace, Direct };

  // A file complete and waiting to be put in place.
  struct Finished {
    std::string name;           // as the caller named it, for messages
    int directory = -1;         // a replacement's directory, where its names are made
    std::string hidden;         // its hidden name there
    std::string base;           // the name it takes there
    int number = 0;             // its number in the commit
    bool replacesOld = false;   // its name held a file when it was created
    int slot = -1;              // its place among the files a signal handler removes
    int fd = -1;                // a file written in place: the old file, open for writing
    std::string contents;       // and what it is to hold
    std::string directoryName;  // the directory as named, with its separator
    std::string kept;           // while a commit of several runs: the old file's hidden name,
                                // or the mark that the name was free
    bool keptByRename = false;  // the old file is to be moved to its hidden name, not linked
    bool movedAway = false;     // and has been
    bool placed = false;        // the new file is under its name
  };

  // Makes room for `count` bytes: hands on what is buffered up to a multiple of 64 KiB into the
  // file, or of a page, keeping the rest, or makes the buffer where none is yet (a file written
  // in blocks needs none).
  void makeRoom(size_t count);
  // Writes `count` bytes to the file, or raises IoError, the file being then one to discard.
  void put(const uint8_t* bytes, size_t count);
  // Takes `fd` as the output, written as it stands.
  void openDirect(int fd);
  void openReplacement(const std::string& target);
  void openInPlace(int directory, const std::string& base);
  // The open file, flushed, given what it takes of the old one and closed.
  Finished finish();
  // Raises IoError with the description of ENOSPC, before any file is cut, where the held files
  // to be written in place would not all fit on their file systems, counting what their cuts
  // free.
  void checkRoomInPlace() const;
  void writeInPlace(Finished& file);
  // Renames the held replacements into place: all of them, or none.
  void placeAll();
  void placeOne(Finished& file);
  // Keeps the old file of each, or marks that its name was free; undone where one cannot be.
  void keepOldFiles(std::vector<Finished*>& files);
  // Puts back what the renames so far did; the files that could not be put back.
  std::vector<std::string> putBack(std::vector<Finished*>& files) noexcept;
  // Where `complete`, marks the end of the renames in each directory; then drops what was kept,
  // and the marks.
  void dropKept(std::vector<Finished*>& files, bool complete = true) noexcept;
  // The directories of the held replacements, open for reading, each once, for the flush that
  // follows the renames: into `directories`; those opened here are in `opened`, which the caller
  // closes.
  void directoriesToSync(std::vector<int>& directories, std::vector<int>& opened);
  // Closes the directories where nothing is open or held and no run spans commits.
  void releaseDirectories() noexcept;
  void dropOpen() noexcept;
  void dropHeld() noexcept;
  // Closes what `file` holds and removes its hidden name, if any: it takes no place.
  static void dropFinished(Finished& file) noexcept;

  std::string name_;
  std::string target_;  // the file replaced or written in place, links followed
  Finished pending_;    // a replacement's directory and names while it is written
  Mode mode_ = Mode::Direct;
  int fd_ = -1;
  bool open_ = false;
  bool failed_ = false;       // a write failed: the file is discarded, never put in place
  bool replacesOld_ = false;  // a replacement of a file that was there when it was created
  uint32_t oldOwner_ = 0;     // and what it takes of that file
  uint32_t oldGroup_ = 0;
  uint32_t oldMode_ = 0;
  bool sync_ = false;
  bool holding_ = false;
  int runs_ = 0;
  uint32_t commit_ = 0;  // the id of the commit the hidden files belong to; 0 before the first
  int files_ = 0;        // and how many it has made
  std::vector<std::string> absent_;
  // The names look() found free (false) or holding a file that is no link (true), until
  // create() takes them.
  std::vector<std::pair<std::string, bool>> looked_;
  std::vector<Finished> held_;
  std::string contents_;  // a file to be written in place
  std::map<std::string, std::string>* capture_ = nullptr;
  OutputDirectories directories_;
  RawBuffer buffer_;
  size_t used_ = 0;
  uint64_t written_ = 0;  // handed to the system since the file was created
};

// While one lives, `file` opens each output directory once for all its commits.
class OutputRun {
 public:
  explicit OutputRun(SaveByteFile& file) : file_(file) { file_.beginRun(); }
  ~OutputRun() { file_.endRun(); }
  OutputRun(const OutputRun&) = delete;
  OutputRun& operator=(const OutputRun&) = delete;

 private:
  SaveByteFile& file_;
};

// Removes the hidden files of the replacements not yet put in place, so that a host ending on a
// signal leaves nothing behind. Safe to call from a signal handler.
void removeUnfinishedOutput() noexcept;

// For a host's process: SIGINT, SIGTERM, SIGHUP and SIGQUIT remove the unfinished output before
// their own default action ends the program, so its exit status still tells the signal; while
// hidden files are made and while a commit puts files in place they wait until that is done.
// Past a file-size limit a write fails and the run reports it, instead of SIGXFSZ ending the
// program.
void removeUnfinishedOutputOnSignals();

// For a host's process, before it opens any file: each of descriptors 0, 1 and 2 that is closed
// is opened on /dev/null the other way round (0 for writing, 1 and 2 for reading), so that no
// file the process opens takes its number, and using it still fails as using a closed one does.
void openClosedStandardDescriptors();

// The descriptor of ours that `name` stands for, by its spelling or through symbolic links such
// as /dev/stdout, in whatever directory they lie; -1 for a name that stands for none. Such a
// name is read and written through that descriptor, from where it stands.
int descriptorNamed(const std::string& name);

}  // namespace zanthery
