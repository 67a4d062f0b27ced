// The state one conversion shares between the run, the readers and the writers: the image and
// its part table, the flags and texts a reader or writer leaves, the files open and the output
// name's pieces.
#pragma once

#include <array>
#include <cassert>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "bytefile.h"
#include "imagesteps.h"

namespace zanthery {

inline constexpr int32_t MAXBUF = 64;

struct TBUFFERPARTS {
  int32_t BUFFERSTART = 0;
  int32_t BUFFEREND = 0;  // inclusive; one below BUFFERSTART for an empty part
  bool operator==(const TBUFFERPARTS&) const = default;
};

// Slots are numbered 1 to MAXBUF, like the part numbers the report shows.
struct TBUFFERPART {
  std::array<TBUFFERPARTS, MAXBUF> entries{};
  TBUFFERPARTS& operator[](int32_t part) {
    assert(part >= 1 && part <= MAXBUF);
    return entries[part - 1];
  }
};

// The address a program starts at, where the input names one: an image holds one or none.
struct TEXECADDRESS {
  bool present = false;
  int32_t address = 0;
  std::string source;  // what named it, as "S9 record" or "--exec"
  bool operator==(const TEXECADDRESS&) const = default;
};

// The bytes of the image in the shared state: what the readers leave there and the writers
// take. They are the buffer's own, or those of an image that the prepare step made, shown here
// rather than copied (a copy of 64 KiB touches 16 pages more); a change through writable(),
// overwritten(), fill() or assign() first takes them into the buffer's own, so that an image
// shown here never changes.
class ImageBuffer {
 public:
  static constexpr size_t SIZE = 65536;

  const uint8_t* data() const { return bytes_; }
  uint8_t operator[](size_t at) const { return bytes_[at]; }
  uint8_t at(size_t at) const {
    if (at >= SIZE) throwOutOfRange();
    return bytes_[at];
  }
  const uint8_t* begin() const { return bytes_; }
  const uint8_t* end() const { return bytes_ + SIZE; }
  static constexpr size_t size() { return SIZE; }

  // The bytes to change, holding what they held.
  uint8_t* writable() {
    if (shown_) own(true);
    return bytes_;
  }
  // The bytes to write over: what was shown is not kept.
  uint8_t* overwritten() {
    if (shown_) own(false);
    return bytes_;
  }
  void fill(uint8_t value);
  void assign(const std::array<uint8_t, SIZE>& bytes);
  // The bytes of `bytes`, which `owner` keeps: shown, or, where `changeable`, the bytes that
  // writable() hands out, as a read into an image that is not yet shared has them.
  void use(std::shared_ptr<const void> owner, const uint8_t* bytes, bool changeable);
  // Whether the bytes are those at `bytes`.
  bool holds(const uint8_t* bytes) const { return bytes_ == bytes; }
  // What is shown, for use() to show again; nothing where the bytes are changeable.
  struct Shown {
    std::shared_ptr<const void> owner;
    const uint8_t* bytes = nullptr;
  };
  Shown shown() const { return shown_ ? Shown{owner_, bytes_} : Shown{}; }

 private:
  void own(bool keep);
  [[noreturn]] static void throwOutOfRange();

  // Page-aligned: written or read whole, the image is copied to and from the system's pages at
  // full speed, wherever the program's other data happen to lie.
  alignas(4096) static inline std::array<uint8_t, SIZE> OWN{};
  uint8_t* bytes_ = OWN.data();
  std::shared_ptr<const void> owner_;
  bool shown_ = false;  // not to be changed: an image's that others share
};
// The state whose type has a destructor is defined once, in state.cpp: declared inline here, it
// had every file that includes this one run code at the start to see whether it was made yet.
extern ImageBuffer BUFFER;
inline TBUFFERPART BUFFERPARTS{};
inline int32_t BUFFERS_INUSE = 0;
inline int32_t BUFFERCNT = 0;

inline bool HLOADED = false;
inline bool SAVED = false;
// A writer of every address of its range (a cartridge's chips, a MIF's memory, the chips of
// --chip) gave the fill byte to an address no part fills, in the write the run made.
inline bool FILLBYTEWRITTEN = false;
extern std::string EXITREASON;
inline int32_t STARTADDRESS = 0;
inline int32_t ENDADDRESS = 0;
inline int32_t TAPEID = 0;

extern TEXECADDRESS EXECADDRESS;

// The addresses of an input that a read keeps, where the run crops or excludes: within
// 0000-FFFF, sorted and apart. A byte outside them is dropped as it is read, before the part
// bookkeeping and the test for FFFF, so that an input of bytes past FFFF, or of more than MAXBUF
// parts, reads where the steps would drop what does not fit.
struct TREADWINDOW {
  bool active = false;
  std::vector<AddressRange> kept;
  bool keeps(int64_t address) const {
    for (const AddressRange& range : kept) {
      if (address < range.start) return false;
      if (address <= range.end) return true;
    }
    return false;
  }
};
extern TREADWINDOW READWINDOW;

extern LoadByteFile LOADFILE;
inline bool LOADFILEOPEN = false;
extern SaveByteFile SAVEFILE;
inline bool SAVEFILEOPEN = false;
// Why OPENSAVEFILE could not create its file: the name, two blanks and the system's reason.
extern std::string SAVEFILEERROR;

extern std::string SAVEFILEPATH;       // directory with its separator
extern std::string FULLSAVEFILENAME;   // name without the directory
extern std::string SAVEFILENAME;       // up to the first dot
extern std::string SAVEFILEEXTENSION;  // from the last dot

// A reader's or writer's failure: its text in EXITREASON, and false for the caller to return.
inline bool FAILWITH(std::string_view text) {
  EXITREASON = text;
  return false;
}

// Empties the part table, drops the execution address and forgets where the last read failed
// or what it left unread; the image keeps its bytes.
void INITBUFFER();
// The state a newly created window starts from.
void RESETCONVERSIONSTATE();
// Closes the input an earlier run or read left open.
void CLOSEINPUT();
void SPLITSAVEFILENAME(const std::string& chosenName);
// The file a writer of one range per file puts part `part` in.
std::string PARTFILENAME(int32_t part);
// The per-part rule for a range that starts at `start`: the chosen name where it is the only one
// written, else the start's four hex digits before the chosen name's extension.
std::string NAMEFORSTART(int32_t start, bool several);
// The same rule for a range under the chosen name `chosen`, directory and all.
std::string NAMEFORSTART(std::string_view chosen, int32_t start, bool several);
}  // namespace zanthery
