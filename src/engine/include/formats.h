// The formats, one row each: what the run, the window, the command line, the benchmarks, the
// fuzz targets and the tests know of a format comes from here. A new format is a file under
// formats/, its row at the file's end, and the row's line in formats.cpp's table.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zanthery {

// What an input's bytes say of one format, from nothing to its own marks.
enum class Likeness {
  No,        // the content is not this format
  Anything,  // every input reads as this format: binary, PRG
  Possible,  // nothing speaks against it and nothing marks it: plain hex, a tape whose end is
             // unseen
  Fits,      // a binary layout whose lengths and checksum fit: a KIM-1 tape
  Marked,    // text records of this format's shape: the content plainly is this format
};

// What a detector saw: how like its format the input is, and, where the input is made of
// records of the format's shape of which one fails its own checks, the first such record.
struct Seen {
  Likeness likeness = Likeness::No;
  int64_t faultLine = 0;        // the line the record starts on, from 1; 0 where all hold
  std::string_view fault = {};  // what fails, as "fails its checksum"

  // Most detectors see a likeness alone.
  constexpr Seen(Likeness seen = Likeness::No) : likeness(seen) {}
  constexpr Seen(Likeness seen, int64_t line, std::string_view what)
      : likeness(seen), faultLine(line), fault(what) {}
};

// A format's detector looks at an input's beginning, or at all of it when `whole`.
using Detector = Seen (*)(std::span<const uint8_t> bytes, bool whole);

// How define-byte source is laid out: as it always was, or for an assembler to assemble at the
// addresses it came from, with an origin line before each part.
enum class AsmStyle { Plain, Tass64, Acme, Ca65, Z80 };
struct AsmStyleRow {
  AsmStyle style;
  std::string_view name;        // as --asm-style names it; none for the plain layout
  std::string_view defineText;  // the define text it takes where none is given
};
// Every style, the plain layout first.
extern const std::span<const AsmStyleRow> ASMSTYLES;
// The style of that name; null for none.
const AsmStyleRow* FINDASMSTYLE(std::string_view name);

// The forms of records a loader may demand, where a run asks for them; as made, each format of
// records writes its own.
struct RecordForm {
  int32_t addressWidth = 0;           // bits of address, 16, 24 or 32; 0 for the format's own
  bool noHeader = false;              // no S0 before an S-record's data
  bool noCount = false;               // no S5 or S6 after it
  std::optional<std::string> header;  // S0's text in place of HDR
};

// What a writer takes beyond the image and the output name. What follows the define text
// shapes a text format's output where a run asks for it; left as it is made, every format is
// written as it always was.
struct WriterArguments {
  int32_t tapeId;
  const std::string& defineText;
  std::optional<int32_t> execAddress = std::nullopt;  // written where the format has a place
  int32_t lineBytes = 0;  // data bytes a record or line; 0 for the format's own number
  bool crlf = false;      // lines end with CR LF instead of LF
  AsmStyle asmStyle = AsmStyle::Plain;
  // The name written, where the run names the file itself, as a chip's; empty for the chosen
  // output name.
  std::string_view outputName = {};
  // The byte the run fills with, which a writer that fills what the image does not hold (a
  // cartridge's chips, a memory's every address) takes instead of its own; none for its own.
  std::optional<uint8_t> fillByte = std::nullopt;
  // For a format whose layout always holds an execution address (an S-record's S9, an AMSDOS
  // header), where the run asks for none: the one the image holds, moved with it, or none, where
  // the format writes what it writes of its own (the start address); 0000 where it is dropped.
  // A place a format may leave out (an Intel HEX start record) is written for `execAddress`
  // alone.
  std::optional<int32_t> execHeld = std::nullopt;
  bool execDropped = false;
  RecordForm form = {};
  // The name a format carries inside, as a cartridge's header does; empty for its own.
  std::string_view title = {};
};

// A row of the table. What a row leaves out is false, empty or none.
struct Format {
  std::string_view key;      // the command line's name, "ihex"
  std::string_view caption;  // the window's buttons, "Intel HEX (.ihex)"
  // The object names of the window's buttons for it in the input and the output group; none for
  // a group it has no button in.
  std::string_view inputButton = {};
  std::string_view outputButton = {};
  std::string_view helpLine;  // what the command line's help says of it
  // File-name extensions with their dot, the usual one first; an unused slot is empty. The
  // window's chooser offers these.
  std::array<std::string_view, 2> extensions;
  // Other extensions that name the format, as tools name its files, ".s19"; read and written
  // by the name as the usual ones are.
  std::span<const std::string_view> alsoNamed = {};
  void (*reader)() = nullptr;  // none for a format that is only written
  void (*writer)(const WriterArguments&) = nullptr;
  Detector detector = nullptr;  // none for a format that is only written
  std::string_view longName;    // what messages call it, "plain hex"
  // What a file of it holds, "Intel HEX records"; empty where nothing marks it.
  std::string_view contentName = {};
  int32_t maxLineBytes = 0;       // data bytes a record or line may hold; 0 for raw bytes
  bool onePartPerFile = false;    // one file per part, named by the per-part rule
  bool carriesTapeId = false;     // the reader finds a tape ID and the writer takes one
  bool holdsExecAddress = false;  // the writer has a place for the execution address
  bool placedAtStart = false;     // it carries no addresses: read, it goes at the start address
  // Its writer refuses some images before it opens a file: bytes outside a cartridge's chips,
  // a part too long for a header's length, more parts than one memory vector.
  bool limitsImages = false;
  // What the writer fills the addresses with that the image does not hold, where the run gives
  // no byte, as a note tells the person; empty for a writer that fills none.
  std::string_view fillNote = {};

  // A format of lines of text; the others are raw bytes.
  bool lines() const { return maxLineBytes > 0; }

  std::span<const std::string_view> extensionList() const {
    return {extensions.data(), extensions[1].empty() ? size_t{1} : size_t{2}};
  }
  // Every extension that names the format: the usual ones, then the others.
  std::vector<std::string_view> namesKnown() const;
  // The chooser's masks: "*" and an extension, one for each.
  std::vector<std::string> masks() const;
};

// The rows in the order the run's dispatch tests them: each row is defined in its format's file
// and has its line in formats.cpp. Iterated, it gives each Format in that order.
class FormatTable {
 public:
  class iterator {
   public:
    using value_type = Format;
    using difference_type = std::ptrdiff_t;
    using reference = const Format&;
    using pointer = const Format*;
    using iterator_category = std::forward_iterator_tag;
    iterator() = default;
    explicit iterator(const Format* const* at) : at_(at) {}
    const Format& operator*() const { return **at_; }
    const Format* operator->() const { return *at_; }
    iterator& operator++() {
      ++at_;
      return *this;
    }
    iterator operator++(int) {
      iterator before = *this;
      ++at_;
      return before;
    }
    bool operator==(const iterator&) const = default;

   private:
    const Format* const* at_ = nullptr;
  };

  constexpr explicit FormatTable(std::span<const Format* const> rows) : rows_(rows) {}
  iterator begin() const { return iterator(rows_.data()); }
  iterator end() const { return iterator(rows_.data() + rows_.size()); }
  size_t size() const { return rows_.size(); }
  const Format& operator[](size_t index) const { return *rows_[index]; }
  // The row's place in the table.
  size_t indexOf(const Format& format) const;

 private:
  std::span<const Format* const> rows_;
};

extern const FormatTable FORMATS;

// The format of that key; nullptr for none.
const Format* FINDFORMAT(std::string_view key);
// The format of a key the program itself names; an unknown key is a fault of the program.
const Format& FORMAT(std::string_view key);
// The format whose extension the file name ends in, in any case; nullptr for none.
const Format* FORMATFOREXTENSION(std::string_view fileName);

// A name split as the output name's pieces are: the directory through its last separator, "/" or
// "\", and the file's own name after it.
struct PathPieces {
  std::string_view directory;
  std::string_view name;
};
PathPieces SPLITPATH(std::string_view path);
// The extension of a file's own name, from its last dot on: empty where it has no dot, and where
// its only dot is its first character, as a hidden name such as ".hex" has.
std::string_view EXTENSIONOF(std::string_view name);

}  // namespace zanthery
