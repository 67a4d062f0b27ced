// The state one conversion shares between the run, the readers and the writers, and the run.
#pragma once

#include <array>
#include <cassert>
#include <cstdint>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "bytefile.h"
#include "detect.h"
#include "formats.h"
#include "image.h"

namespace zanthery {

#ifndef ZANTHERY_VERSION
#error "the build names the version in ZANTHERY_VERSION"
#endif
inline constexpr const char* VERSIONTEXT = "Zanthery 2023 V" ZANTHERY_VERSION " Korvald";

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

inline std::array<uint8_t, 65536> BUFFER{};
inline TBUFFERPART BUFFERPARTS{};
inline int32_t BUFFERS_INUSE = 0;
inline int32_t BUFFERCNT = 0;

inline bool HLOADED = false;
inline bool SAVED = false;
inline std::string EXITREASON;
inline int32_t STARTADDRESS = 0;
inline int32_t ENDADDRESS = 0;
inline int32_t TAPEID = 0;

inline TEXECADDRESS EXECADDRESS;

// Where a read stopped: the last byte it took, by its line and column in a text format or its
// offset from 0 in a binary one; a read that took none stopped at the first. `atEnd` where the
// input held nothing more.
struct TREADPLACE {
  bool known = false;
  bool binary = false;
  bool atEnd = false;
  int64_t offset = 0;
  TextPlace text{};
  bool operator==(const TREADPLACE&) const = default;
};
// Where the last read of a run failed; unknown after one that did not.
inline TREADPLACE READFAILURE;

// Text after a format's end record, which its reader leaves unread: where it begins and the
// record it follows, as "end-of-file record"; unknown where nothing but blanks follows.
struct TUNREADTEXT {
  TREADPLACE place;
  std::string after;
  bool operator==(const TUNREADTEXT&) const = default;
};
inline TUNREADTEXT UNREADAFTEREND;

inline LoadByteFile LOADFILE;
inline bool LOADFILEOPEN = false;
inline SaveByteFile SAVEFILE;
inline bool SAVEFILEOPEN = false;
// Why OPENSAVEFILE could not create its file: the name, two blanks and the system's reason.
inline std::string SAVEFILEERROR;

inline std::string SAVEFILEPATH;       // directory with its separator
inline std::string FULLSAVEFILENAME;   // name without the directory
inline std::string SAVEFILENAME;       // up to the first dot
inline std::string SAVEFILEEXTENSION;  // from the last dot

// A reader's or writer's failure: its text in EXITREASON, and false for the caller to return.
inline bool FAILWITH(std::string_view text) {
  EXITREASON = text;
  return false;
}

// A text that is not a hexadecimal number where one is required.
class ConvertError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Memory that ran out during a run, with a text a host can show as it is.
class OutOfMemory : public std::bad_alloc {
 public:
  const char* what() const noexcept override { return "Out of memory"; }
};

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
// Every file a writer of `format` writes for the parts in use under the split output name, in
// the order it writes them.
std::vector<std::string> OUTPUTFILENAMES(const Format& format);

// Where the reader has stopped in LOADFILE, which is still open, as a place in lines of text or,
// where `binary`, in raw bytes.
TREADPLACE READPLACE(bool binary);
// How hosts tell a place: "line 3, column 12" or "byte offset 9", followed by ", at the end of the
// input" where the input ended there.
std::string READPLACETEXT(const TREADPLACE& place);

// Optional leading blanks, an optional "$", hex digits of either case, at most 32 bits.
int32_t HEXTEXTTOINT(const std::string& text);
bool VALIDATEHEXWORD(const std::string& HEXSTRING);
// Capital hexadecimal of the 32-bit value, at least `digits` wide.
std::string INTTOHEX(int32_t value, int digits);
// A count and what it counts, as "1 part" or "3 parts".
std::string COUNTTEXT(int64_t count, std::string_view one, std::string_view many);

// A status line reports progress, or a failure of the run (a failed read or write, an empty
// input), which a host may show apart.
enum class StatusKind { Progress, Failure };

struct RunSteps;

// What a conversion run reads from and does to the window that starts it.
class RunHost {
 public:
  virtual ~RunHost() = default;
  virtual std::string loadFileName() = 0;  // the open-file chooser's name
  virtual std::string saveFileName() = 0;  // the save-file chooser's name
  virtual std::string startAddressText() = 0;
  virtual std::string tapeIdText() = 0;
  virtual void setTapeIdText(const std::string& text) = 0;
  virtual std::string defineText() = 0;
  // Whether the host names the input's format whatever the content, as the window's buttons
  // and --from do: the content it is shown is then what the first read brings, so that a stream
  // that stays open, as a serial line does, is not waited for.
  virtual bool namesInputFormat() = 0;
  // The format to read the input as that the run has just opened, told what its content shows.
  virtual const Format& inputFormat(const Detection& content) = 0;
  virtual const Format& outputFormat() = 0;
  // Why the host cannot take what the writer of `output` writes of the image the run has
  // prepared, as a stream takes one file and no more; empty where it can. The run tells a
  // refusal as a message and ends before the write.
  virtual std::string writeRefusal(const Format&, const RunSteps&) { return {}; }
  virtual void statusLine(const std::string& line, StatusKind kind) = 0;
  virtual void message(const std::string& text) = 0;
  virtual bool askYesNo(const std::string& title, const std::string& text) = 0;
  // Right after the reader, whether it succeeded or not: a host that tells what it noticed of
  // the read (characters skipped, parts that overlap) tells it here, beside its cause.
  virtual void readFinished() {}
};

// An input read after the first, placed at `start` where it carries no addresses, or else at
// the Start address box's address.
struct PlacedInput {
  std::string name;
  std::optional<int32_t> start;
};

// What a host asks of a run beyond the window's boxes: the steps between reading and writing
// and the shape of what is written. Left as it is made, a run is the Convert button's.
struct RunSteps {
  std::vector<PlacedInput> merged;  // read after the first input, into the same image
  OverlapRule overlap = OverlapRule::Fail;
  ImageSteps image;
  Chips chips;
  // What becomes of the execution address: without a word it is read and not written; kept and
  // written, set to `execAddress` and written, or dropped.
  enum class Exec { AsRead, Keep, Address, Drop };
  Exec exec = Exec::AsRead;
  TEXECADDRESS execAddress;  // for Exec::Address, with the host's name for where it came from
  int32_t lineBytes = 0;     // data bytes a record or line; 0 for each format's own number
  bool crlf = false;         // lines end with CR LF
};

// Sets or drops an image's execution address as `steps` ask.
void APPLYEXECSTEP(const RunSteps& steps, TEXECADDRESS& exec);

// Every file a run of `steps` writes as `format` under the split output name, from the image in
// the shared state as the steps leave it: the chips, the part files of a format of one file a
// part, or the chosen name. The overwrite question and a batch's check of its names ask this.
std::vector<std::string> WRITTENFILENAMES(const Format& format, const RunSteps& steps);

// The conversion run of the Convert button. True when it reported a written conversion.
// IoError, ConvertError and OutOfMemory leave it at the point where they arise.
bool RUNCONVERSION(RunHost& host, const RunSteps& steps = {});

}  // namespace zanthery
