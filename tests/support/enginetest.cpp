/*
 * Shared support for the engine's tests, which work on global state: an image in BUFFER, its part
 * list in BUFFERPARTS, and the files LOADFILE and SAVEFILE. A test starts from resetEngine, lays
 * parts into the image with addPart or reads them with readWith, then writes with writeWith or
 * inspects the result through partsLoaded. The rest deals with the world outside the engine:
 * temporary directories, child processes with captured output, and limits on file size, disk space
 * and user rights that make writes fail on demand.
 */
#include "enginetest.h"

#include <sys/stat.h>
#include <unistd.h>

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/statvfs.h>
#include <sys/wait.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <stdexcept>

#include "hextext.h"
#include "image.h"
#include "imagefiles.h"
#include "readnotes.h"
#include "writerfiles.h"

namespace zanthery {

void PrintTo(const TBUFFERPARTS& part, std::ostream* out) {
  *out << "{" << INTTOHEX(part.BUFFERSTART, 4) << ", " << INTTOHEX(part.BUFFEREND, 4) << "}";
}

}  // namespace zanthery

namespace zanthery::test {

namespace {
const std::string DEFINETEXT = ".byte $";
}  // namespace

// Built from DEFINETEXT, so it has to stay below it: constants of one source file are initialised
// in the order they stand.
const WriterArguments NOSHAPE{0, DEFINETEXT};

// Closes whatever an earlier test left open before clearing the globals. An IoError from closing
// the old output is swallowed, because a test that made its write fail on purpose must not stop
// the next one from starting.
void resetEngine() {
  if (LOADFILEOPEN) LOADFILE.close();
  if (SAVEFILEOPEN) {
    try {
      SAVEFILE.close();
    } catch (const IoError&) {
    }
  }
  LOADFILE.close();
  RESETCONVERSIONSTATE();
  // What the last read noted, as a read through READIMAGE starts it: a test that runs a reader
  // by itself counts from nothing.
  PUTREADNOTES({});
  BUFFER.fill(0);
  EXITREASON.clear();
  ENDADDRESS = 0;
  EXPECTEDSET = EMPTYSET;
  SAVEFILEPATH.clear();
  FULLSAVEFILENAME.clear();
  SAVEFILENAME.clear();
  SAVEFILEEXTENSION.clear();
}

// Sets LOADFILEOPEN itself, which is what tells the next resetEngine that there is an input to
// close.
void openInput(std::string_view bytes) {
  LOADFILE.openMemory({reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()}, "input");
  LOADFILEOPEN = true;
}

void (*reader(std::string_view key))() {
  return FORMAT(key).reader;
}

void (*writer(std::string_view key))(const WriterArguments&) {
  return FORMAT(key).writer;
}

// Finds the format by comparing reader pointers, since READIMAGE wants the whole row; where rows
// share a reader, the first in FORMATS is taken. An unlisted reader fails the test and returns
// false. The reset drops parts added before the call.
bool readWith(void (*reader)(), std::string_view bytes, int32_t start) {
  resetEngine();
  openInput(bytes);
  for (const Format& format : FORMATS) {
    if (format.reader == reader) return READIMAGE(format, start);
  }
  ADD_FAILURE() << "no format reads with that reader";
  return false;
}

// Does not reset, so it writes the image that addPart or a read has left. The chosen name goes
// into the engine's globals first, ahead of WRITEIMAGE.
bool writeWith(const Format& format, const std::string& chosenName, int32_t tapeId,
               const std::string& defineText) {
  SPLITSAVEFILENAME(chosenName);
  return WRITEIMAGE(format, {tapeId, defineText});
}

// The end is inclusive: 0200 to 0202 gives three bytes, and an end one below the start gives none.
std::string imageBytes(int32_t start, int32_t end) {
  std::string bytes;
  for (int32_t address = start; address <= end; ++address) {
    bytes.push_back(static_cast<char>(BUFFER.at(static_cast<size_t>(address))));
  }
  return bytes;
}

// Checks the whole range before touching anything, so a part that does not fit leaves the image as
// it was. Parts may overlap; the later bytes then replace the earlier ones in BUFFER, while both
// ranges stay listed.
void addPart(int32_t start, std::string_view bytes) {
  if (static_cast<size_t>(start) + bytes.size() > BUFFER.size()) {
    throw std::out_of_range("addPart past FFFF");
  }
  std::memcpy(BUFFER.writable() + start, bytes.data(), bytes.size());
  // Counted up before it is used as the index, because parts are numbered from 1. The stored end
  // is inclusive: three bytes at 0200 become 0200-0202.
  ++BUFFERS_INUSE;
  BUFFERPARTS[BUFFERS_INUSE] = {start, start + static_cast<int32_t>(bytes.size()) - 1};
}

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

std::string readAll(LoadByteFile& file) {
  std::string bytes;
  while (!file.eof())
    bytes.push_back(static_cast<char>(file.read()));
  return bytes;
}

void writeFile(const std::string& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path);
}

bool fileExists(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0;
}

std::string fixture(const std::string& relativePath) {
  return std::string(ZANTHERY_FIXTURES) + "/" + relativePath;
}

TempDir::TempDir() {
  const char* base = std::getenv("TMPDIR");
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/zanthery-test-XXXXXX";
  // mkdtemp replaces the six X's in place, hence the writable string, which holds the real path
  // afterwards.
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ignored;
  // The overload with an error code does not throw for a failed removal, which in a destructor
  // would end the whole test run.
  std::filesystem::remove_all(path_, ignored);
}

std::vector<const Format*> formatsWhere(bool (*holds)(const Format&)) {
  std::vector<const Format*> rows;
  for (const Format& format : FORMATS) {
    if (holds(format)) rows.push_back(&format);
  }
  return rows;
}

// Serves as the name generator of parameterised tests, so keys must be unique and made of
// characters GoogleTest accepts in a test name.
std::string keyOf(const testing::TestParamInfo<const Format*>& row) {
  return std::string(row.param->key);
}

std::vector<std::string> namesIn(const std::string& directory) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(directory)) {
    names.push_back(entry.path().filename().string());
  }
  // A directory iterator gives no fixed order; sorting lets tests compare the list directly.
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<std::string> TempDir::names() const {
  return namesIn(path_);
}

void PrintTo(const Part& part, std::ostream* out) {
  *out << INTTOHEX(part.start, 4) << "-" << INTTOHEX(part.end, 4) << " ";
  for (const char byte : part.bytes)
    *out << INTTOHEX(static_cast<uint8_t>(byte), 2);
}

Parts partsLoaded() {
  Parts parts;
  for (int32_t part = 1; part <= BUFFERS_INUSE; ++part) {
    const TBUFFERPARTS range = BUFFERPARTS[part];
    parts.push_back(
        {range.BUFFERSTART, range.BUFFEREND, imageBytes(range.BUFFERSTART, range.BUFFEREND)});
  }
  return parts;
}

std::string execAddressHeld() {
  return EXECADDRESS.present ? INTTOHEX(EXECADDRESS.address, 4) + ", " + EXECADDRESS.source
                             : "none";
}

// The same seed repeats the image within one standard library. With a count of 16 a slot is 4096
// addresses and a part at most 4095 bytes, and it ends at offset 4094 or before, so neighbouring
// parts never touch. The count must lie between 1 and 32768, or no slot has room for a byte and
// its gap.
void makeRandomImage(uint32_t seed, int32_t count, int32_t maxSize) {
  std::mt19937 rng(seed);
  const int32_t slot = 65536 / count;  // each part lies inside its own slot, leaving a gap
  if (maxSize > slot - 1) maxSize = slot - 1;
  std::vector<int32_t> order(static_cast<size_t>(count));
  for (int32_t i = 0; i < count; ++i)
    order[static_cast<size_t>(i)] = i;
  // Shuffled so that the parts' numbers do not follow their addresses.
  std::shuffle(order.begin(), order.end(), rng);
  INITBUFFER();
  for (const int32_t i : order) {
    const int32_t size = std::uniform_int_distribution<int32_t>(1, maxSize)(rng);
    const int32_t start =
        i * slot + std::uniform_int_distribution<int32_t>(0, slot - 1 - size)(rng);
    std::string bytes(static_cast<size_t>(size), '\0');
    for (char& byte : bytes)
      byte = static_cast<char>(rng());
    addPart(start, bytes);
  }
}

namespace {

// Appends what the pipe holds; false at its end.
bool drain(int fd, std::string& into) {
  char chunk[4096];
  // A read error gives -1 and so counts as the end too, which keeps the caller's loop from waiting
  // on a broken pipe.
  const ssize_t got = ::read(fd, chunk, sizeof chunk);
  if (got > 0) into.append(chunk, static_cast<size_t>(got));
  return got > 0;
}

}  // namespace

ProcessResult runProcess(const std::vector<std::string>& argv, const std::string& input) {
  return runProcess(argv, input, [] {});
}

// Output and errors are collected together while the child runs, since reading one to its end
// first could leave the child blocked on the other's full pipe. The child is reaped only after
// both have ended.
ProcessResult runProcess(const std::vector<std::string>& argv, const std::string& input,
                         const std::function<void()>& inChild) {
  int in[2], out[2], err[2];
  if (::pipe(in) != 0 || ::pipe(out) != 0 || ::pipe(err) != 0) throw std::runtime_error("pipe");
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(in[0], 0);
    ::dup2(out[1], 1);
    ::dup2(err[1], 2);
    // The child must not keep the write end of its own input, or it would never see the end of
    // that input.
    for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]})
      ::close(fd);
    // Runs after the redirection and before exec, so its changes, such as limits or the user id,
    // touch the child alone and carry over to the program.
    inChild();
    std::vector<char*> args;
    for (const std::string& arg : argv)
      args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    ::execvp(args[0], args.data());
    ::_exit(127);
  }
  ::close(in[0]);
  ::close(out[1]);
  ::close(err[1]);
  ProcessResult result{0, "", ""};
  // The input is small; it fits the pipe, so writing it first cannot block the child's output.
  // A child that has already ended without reading it must not end the test with SIGPIPE.
  const auto pipeHandler = std::signal(SIGPIPE, SIG_IGN);
  const bool written =
      input.empty() || ::write(in[1], input.data(), input.size()) >= 0 || errno == EPIPE;
  std::signal(SIGPIPE, pipeHandler);
  if (!written) throw std::runtime_error("write to child");
  ::close(in[1]);
  pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
  std::string* sinks[2] = {&result.out, &result.err};
  for (int open = 2; open > 0;) {
    ::poll(fds, 2, -1);
    for (int k = 0; k < 2; ++k) {
      // A hang-up also sets revents, so a closed pipe still reaches drain, which empties it before
      // reporting the end. Setting the descriptor to -1 makes poll skip that entry.
      if (fds[k].fd < 0 || fds[k].revents == 0 || drain(fds[k].fd, *sinks[k])) continue;
      ::close(fds[k].fd);
      fds[k].fd = -1;
      --open;
    }
  }
  int status = 0;
  rusage usage{};
  ::wait4(pid, &status, 0, &usage);
  // Death by a signal is reported as a shell does: signal 9 becomes 137. A program that could not
  // be started gives 127.
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  result.peakKiB = usage.ru_maxrss;
  return result;
}

// Lowers only the soft limit, which can be raised again without privileges. With SIGXFSZ ignored,
// a write past the limit fails with an error instead of killing the test.
FileSizeLimit::FileSizeLimit(uint64_t bytes) {
  rlimit limit{};
  ::getrlimit(RLIMIT_FSIZE, &limit);
  before_ = limit.rlim_cur;
  handler_ = std::signal(SIGXFSZ, SIG_IGN);
  limit.rlim_cur = bytes;
  if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) throw std::runtime_error("setrlimit");
}

FileSizeLimit::~FileSizeLimit() {
  rlimit limit{};
  ::getrlimit(RLIMIT_FSIZE, &limit);
  limit.rlim_cur = before_;
  ::setrlimit(RLIMIT_FSIZE, &limit);
  std::signal(SIGXFSZ, handler_);
}

// For a child about to exec: an ignored signal stays ignored in the new program, and the limit is
// inherited. Nothing is restored, and a failure ends the process with 126.
void FileSizeLimit::setInChild(uint64_t bytes) {
  std::signal(SIGXFSZ, SIG_IGN);
  rlimit limit{};
  ::getrlimit(RLIMIT_FSIZE, &limit);
  limit.rlim_cur = bytes;
  if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(126);
}

// Never throws for a refused mount: the reason goes into why_, and an empty why_ means mounted,
// which is also what the destructor goes by.
SmallFileSystem::SmallFileSystem(const std::string& path, size_t kib, size_t inodes) : path_(path) {
  if (::geteuid() != 0) {
    why_ = "mounting a small file system needs the superuser";
    return;
  }
  // Mounts of a namespace of the process's own, which go when it ends, however it ends.
  static std::string ownNamespace = [] {
    if (::unshare(CLONE_NEWNS) != 0) return std::string("unshare: ") + std::strerror(errno);
    // A new namespace keeps the sharing of the mounts it copies, so without this a later mount
    // could spread to the rest of the system.
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
      return std::string("mount --make-rprivate /: ") + std::strerror(errno);
    }
    return std::string();
  }();
  if (!ownNamespace.empty()) {
    why_ = "no mount namespace of its own: " + ownNamespace;
    return;
  }
  const std::string options =
      "size=" + std::to_string(kib) + "k,nr_inodes=" + std::to_string(inodes) + ",mode=0777";
  ::mkdir(path.c_str(), 0777);
  if (::mount("tmpfs", path.c_str(), "tmpfs", 0, options.c_str()) != 0) {
    why_ = "tmpfs not mounted: " + std::string(std::strerror(errno));
  }
}

SmallFileSystem::~SmallFileSystem() {
  // Detaching works even while a file in it is still open.
  if (why_.empty()) ::umount2(path_.c_str(), MNT_DETACH);
}

// With 10 blocks free and 2 to leave, the filler takes 8. The count is taken again afterwards
// because the file system may use blocks for its own records; anything but the exact number gives
// 0, otherwise the block size is returned.
size_t fillAllButBlocks(const std::string& directory, size_t blocks) {
  struct statvfs space {};
  if (::statvfs(directory.c_str(), &space) != 0 || space.f_bavail <= blocks) return 0;
  writeFile(directory + "/filler", std::string((space.f_bavail - blocks) * space.f_frsize, 'f'));
  if (::statvfs(directory.c_str(), &space) != 0 || space.f_bavail != blocks) return 0;
  return space.f_frsize;
}

void becomeNobody() {
  if (::geteuid() != 0) return;
  // Groups go first and the user last, since after setuid the process may no longer change the
  // others.
  if (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(125);
}

std::string cliPath() {
  return ZANTHERY_CLI;
}

int32_t heldAddress(const Format& format, int32_t usual) {
  // Keeps the low 13 bits within the 8 KiB from 8000: E123 becomes 8123.
  return format.key == "crt" ? 0x8000 + (usual & 0x1FFF) : usual;
}

int32_t heldParts(const Format& format) {
  return format.key == "coe" ? 1 : MAXBUF;
}

size_t heldLength(const Format& format, size_t usual) {
  return format.key == "crt" ? std::min<size_t>(usual, 0x2000) : usual;
}

std::string cannotCreateText(std::string_view key, const std::string& chosenName) {
  // Without a slash, find_last_of gives npos, and adding 1 wraps to 0, so the whole name is kept.
  const std::string withoutDirectory = chosenName.substr(chosenName.find_last_of('/') + 1);
  // Some writers name the file with its directory, some without.
  const std::map<std::string_view, std::string> texts = {
      {"bin", "Error writing bin file " + chosenName},
      {"prg", "Error writing bin file " + chosenName},
      {"hex", "Error writing hex file " + chosenName},
      {"ihex", "Error writing to Intel hex file " + withoutDirectory},
      {"mos", "Error writing to MOS papertape file " + withoutDirectory},
      {"tim", "Error writing to TIM papertape file " + withoutDirectory},
      {"srec", "Error writing to S-record file " + withoutDirectory},
      {"apple1", "Error writing hex file " + chosenName},
      {"kim", "Error writing KIM tape file " + chosenName},
      {"asm", "Error writing hex file " + chosenName},
      {"crt", "Error writing C64 cartridge " + withoutDirectory},
      {"dos33", "Error writing DOS 3.3 file " + chosenName},
      {"amsdos", "Error writing AMSDOS file " + chosenName},
      {"carray", "Error writing to C file " + withoutDirectory},
      {"vmem", "Error writing to Verilog memory file " + withoutDirectory},
      {"mif", "Error writing to MIF file " + withoutDirectory},
      {"coe", "Error writing to COE file " + withoutDirectory},
      {"tek", "Error writing to Tektronix file " + withoutDirectory},
      {"xtek", "Error writing to extended Tektronix file " + withoutDirectory},
      {"ascii", "Error writing to ASCII-hex file " + withoutDirectory},
  };
  // Throws for a key not in the table, so a new format needs its message here.
  return texts.at(key);
}

std::string pausingCliPath() {
  return ZANTHERY_PAUSING_CLI;
}

std::string startableByNobody(const std::string& program) {
  // Static, so the copies last until the test process ends and each is made once. They are found
  // by file name alone, so programs passed here need different names. mkdtemp opens its directory
  // to the owner only, hence the wider mode on it as well.
  static const TempDir copies;
  const std::string copy = copies.file(std::filesystem::path(program).filename());
  if (!std::filesystem::exists(copy)) {
    std::filesystem::copy_file(program, copy);
    ::chmod(copy.c_str(), 0755);
    ::chmod(copies.path().c_str(), 0755);
  }
  return copy;
}

}  // namespace zanthery::test
