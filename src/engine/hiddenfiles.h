// The hidden files an output is made of until it is in place: their names, which tell the run
// that made them, the signals held while they are made and put in place, and the list of them
// that a signal handler removes.
#pragma once

#include <sys/types.h>

#include <csignal>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zanthery {

// Every hidden name starts with this; then the process's id and the commit's, the kind and the
// file's number in the commit, and the name the file belongs to:
// ".zanthery-4242-1a2b3c4d-new1-out.bin". A backup ("old") or the mark of a name that was free
// ("add") holds that name whole, or where it is too long its hash and its beginning; the end of
// a commit's renames is marked by ".zanthery-4242-1a2b3c4d-end".
inline constexpr std::string_view HIDDENPREFIX = ".zanthery-";
inline constexpr std::string_view NEWKIND = "new";  // the new contents, not yet in place
inline constexpr std::string_view OLDKIND = "old";  // the old file, kept until the commit ends
inline constexpr std::string_view ADDKIND = "add";  // a name that was free before the commit
inline constexpr std::string_view ENDKIND = "end";  // every file of the commit is in place

// A commit's id: different for each commit of a process, and from one process to the next.
uint32_t newCommitId();

// The hidden name of file `number` of commit `commit` of this process, of kind `kind`, for the
// name `base`. Where `whole`, the name can be told back from it however long it is.
std::string hiddenName(uint32_t commit, std::string_view kind, int number, const std::string& base,
                       bool whole);
// The mark of a commit whose files are all in place.
std::string endName(uint32_t commit);

struct HiddenFile {
  pid_t process = 0;
  uint32_t commit = 0;
  std::string kind;
  int number = 0;
  std::optional<uint64_t> hash;  // of the name it belongs to, where that is cut
  std::string base;              // the name it belongs to, or its beginning
};
// What a hidden name tells; nothing for a name that is not one.
std::optional<HiddenFile> parseHiddenName(std::string_view name);
// The hash a hidden name holds of a name too long to hold whole.
uint64_t nameHash(std::string_view name);

// While one lives, SIGINT, SIGTERM, SIGHUP and SIGQUIT wait: they are blocked in this thread, and
// one that another thread takes is kept. Once the last ends, a signal that came meanwhile ends
// the program as it would have.
class HeldSignals {
 public:
  HeldSignals();
  ~HeldSignals();
  HeldSignals(const HeldSignals&) = delete;
  HeldSignals& operator=(const HeldSignals&) = delete;

 private:
  sigset_t before_;
};

// How many hidden files can wait at once for removeUnfinishedOutput(): twice the most files a run
// writes together, 256 chips.
inline constexpr size_t PENDINGSLOTS = 512;
// Records a hidden file for removal by removeUnfinishedOutput(): its slot, or -1 where every slot
// is taken.
int claimPending(int directory, const std::string& name);
void releasePending(int slot);

}  // namespace zanthery
