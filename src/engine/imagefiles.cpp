#include "imagefiles.h"

#include <algorithm>
#include <cstring>

#include "imageranges.h"
#include "readnotes.h"
#include "romsteps.h"
#include "state.h"
#include "writerfiles.h"

namespace zanthery {

std::optional<std::vector<AddressRange>> READWINDOWOF(const ImageSteps& steps) {
  if (steps.crop.empty() && steps.exclude.empty()) return std::nullopt;
  const std::vector<AddressRange> whole{{0, 0xFFFF}};
  if (steps.offset && steps.offset->kind == Offset::Kind::To) return whole;
  std::vector<AddressRange> kept;
  const std::vector<AddressRange> dropped = JOINRANGES(steps.exclude);
  for (const AddressRange& range : steps.crop.empty() ? whole : JOINRANGES(steps.crop)) {
    FOREACHGAP(dropped, range, [&kept, &steps](const AddressRange& piece) {
      const int32_t moved = steps.offset ? steps.offset->amount : 0;
      const AddressRange read{std::max(piece.start - moved, 0),
                              std::min(piece.end - moved, 0xFFFF)};
      if (read.length() > 0) kept.push_back(read);
    });
  }
  // A window that keeps no address of the image keeps nothing to read: the steps then say so
  // of the image read whole.
  if (kept.empty()) return std::nullopt;
  return kept;
}

namespace {

// The parts a reader left cut to READWINDOW, for a reader that does not keep to it as it reads,
// as the KIM-1 tape's does not; each byte cut off counted as dropped. A part the window holds
// whole stays as it is, empty or not.
bool KEEPREADWINDOW() {
  std::vector<AddressRange> kept;
  for (int32_t number = 1; number <= BUFFERS_INUSE; ++number) {
    const AddressRange part{BUFFERPARTS[number].BUFFERSTART, BUFFERPARTS[number].BUFFEREND};
    const auto within = std::find_if(READWINDOW.kept.begin(), READWINDOW.kept.end(),
                                     [&part](const AddressRange& range) {
                                       return part.start >= range.start && part.end <= range.end;
                                     });
    if (within != READWINDOW.kept.end()) {
      kept.push_back(part);
      continue;
    }
    int32_t inside = 0;
    for (const AddressRange& range : READWINDOW.kept) {
      if (const std::optional<AddressRange> piece = intersection(part, range)) {
        kept.push_back(*piece);
        inside += piece->length();
      }
    }
    READDROPPED.bytes += std::max(part.length(), 0) - inside;
  }
  if (kept.size() > static_cast<size_t>(MAXBUF)) {
    READBOUND = TREADBOUND::PARTS;
    return TOOMANYPARTS(kept.size());
  }
  SETPARTS(kept);
  return true;
}

}  // namespace

bool READIMAGE(const Format& format, int32_t start,
               const std::optional<std::vector<AddressRange>>& window) {
  INITBUFFER();
  STARTADDRESS = start;
  HEXSKIPPED = {};
  HLOADED = false;
  RECORDSTART = -1;
  READWINDOW = window ? TREADWINDOW{true, *window} : TREADWINDOW{};
  format.reader();
  // A file cut short while it was read held other bytes than the reader took.
  LOADFILE.checkWhole();
  if (HLOADED && READWINDOW.active) {
    HLOADED = KEEPREADWINDOW();
    // Where the window keeps nothing of what was read, the steps say so, as they did of the
    // image read whole.
    if (HLOADED && BUFFERS_INUSE == 0 && READDROPPED.bytes > 0) SETPARTS({{0, -1}});
  }
  READWINDOW = {};
  if (!HLOADED) {
    READFAILURE = READPLACE(!format.lines());
    if (RECORDSTART >= 0 && LOADFILE.placeKnown(RECORDSTART)) {
      READFAILURE.recordLine = LOADFILE.placeOf(RECORDSTART).line;
    }
  }
  return HLOADED;
}

namespace {

// Runs write(), which runs writers, with every file they write held until the last is complete:
// all are put in place where SAVED says they succeeded, none where it does not or an error
// leaves.
template <class Write>
bool WRITEHELD(Write&& write) {
  EXITREASON.clear();
  SAVEFILEERROR.clear();
  SAVED = false;
  try {
    SAVEFILE.holdUntilCommit();
    write();
    if (SAVED) {
      SAVEFILE.commit();
    } else {
      SAVEFILE.discard();
    }
  } catch (...) {
    // An output the writer did not finish never takes the place of the old file. The flag
    // stays as the error left it; closing the discarded file again does nothing.
    SAVEFILE.discard();
    throw;
  }
  return SAVED;
}

// Runs the writer; the file it left open is finished here, so that a failure to write or close
// it surfaces before any report.
void RUNWRITER(const Format& format, const WriterArguments& arguments) {
  SAVED = false;
  format.writer(arguments);
  if (SAVEFILEOPEN) CLOSESAVEFILE();
}

}  // namespace

bool WRITEIMAGE(const Format& format, const WriterArguments& arguments) {
  return WRITEHELD([&] { RUNWRITER(format, arguments); });
}

std::vector<std::string> CHIPFILENAMES(const std::vector<AddressRange>& windows) {
  std::vector<std::string> names;
  for (const AddressRange& window : windows)
    names.push_back(NAMEFORSTART(window.start, windows.size() > 1));
  return names;
}

namespace {

// Writes the chips of `windows`, each under its name by the per-part rule after `chosen`, the
// name with its directory; false where a writer fails.
bool WRITECHIPFILES(const Format& format, const WriterArguments& arguments, const Image& image,
                    const std::vector<AddressRange>& windows, uint8_t fill, int32_t mirror,
                    const std::string& chosen) {
  for (const AddressRange& window : windows) {
    if (PUTCHIP(image, window, fill, mirror)) FILLBYTEWRITTEN = true;
    const std::string name = NAMEFORSTART(chosen, window.start, windows.size() > 1);
    WriterArguments chip = arguments;
    chip.outputName = name;
    RUNWRITER(format, chip);
    if (!SAVED) return false;
  }
  return true;
}

// Runs write(), which writes files of `image` as WRITEHELD holds them, and puts `image` back:
// shown again where the shared state showed it before, rather than copied.
template <class Write>
bool WRITEPIECES(const Image& image, Write&& write) {
  const ImageBuffer::Shown before = BUFFER.shown();
  const auto putBack = [&image, &before] {
    if (before.bytes == image.bytes.data()) BUFFER.use(before.owner, before.bytes, false);
    PUTIMAGE(image);
  };
  try {
    WRITEHELD(write);
  } catch (...) {
    putBack();
    throw;
  }
  putBack();
  return SAVED;
}

}  // namespace

bool WRITECHIPS(const Format& format, const WriterArguments& arguments, const Image& image,
                const std::vector<AddressRange>& windows, uint8_t fill, int32_t mirror) {
  return WRITEPIECES(image, [&] {
    WRITECHIPFILES(format, arguments, image, windows, fill, mirror,
                   SAVEFILEPATH + FULLSAVEFILENAME);
  });
}

bool PUTCHIP(const Image& image, const AddressRange& window, uint8_t fill, int32_t mirror) {
  const int32_t size = window.length();
  EXECADDRESS = {};
  uint8_t* const chip = BUFFER.overwritten();
  std::memset(chip, fill, static_cast<size_t>(size));
  int32_t held = 0;
  for (const AddressRange& range : FILLEDRANGES(image)) {
    if (const std::optional<AddressRange> inside = intersection(range, window)) {
      std::memcpy(chip + (inside->start - window.start), image.bytes.data() + inside->start,
                  static_cast<size_t>(inside->length()));
      held += inside->length();
    }
  }
  const int32_t length = std::max(size, mirror);
  for (int32_t copy = size; copy < length; copy += size)
    std::memcpy(chip + copy, chip, static_cast<size_t>(size));
  SETPARTS({{0, length - 1}});
  return held < size;
}

namespace {

// Each file of the lane `laned` under `name`, with the chip window or the part it holds: a format
// of one file for every part names the lane's file for each of its parts.
template <class File>
void EACHLANEFILE(const Format& format, const Image& laned, const std::string& name,
                  const Chips& chips, File&& file) {
  if (chips.size > 0) {
    const std::vector<AddressRange> windows = CHIPWINDOWS(laned, chips.size);
    for (const AddressRange& window : windows)
      file(NAMEFORSTART(name, window.start, windows.size() > 1), window);
    return;
  }
  std::vector<AddressRange> parts;
  for (const AddressRange& part : laned.parts) {
    if (part.length() > 0) parts.push_back(part);
  }
  for (const AddressRange& part : parts)
    file(format.onePartPerFile ? NAMEFORSTART(name, part.start, parts.size() > 1) : name, part);
}

// The part rule keeps a name up to its first dot, so the lanes of a name with another dot before
// its extension, rom.v1_0.bin and rom.v1_1.bin, would have their part or chip files share one:
// the run fails before it writes any.
bool LANENAMESAPART(const Format& format, const Image& image, int32_t lanes, const Chips& chips) {
  const std::vector<LaneFile> files = LANEFILES(format, image, lanes, chips);
  for (size_t later = 0; later < files.size(); ++later) {
    for (size_t earlier = 0; earlier < later; ++earlier) {
      if (files[earlier].name != files[later].name || files[earlier].lane == files[later].lane) {
        continue;
      }
      return FAILWITH("--lanes " + std::to_string(lanes) + ": lanes " +
                      std::to_string(files[earlier].lane) + " and " +
                      std::to_string(files[later].lane) + " would both be written to " +
                      files[later].name +
                      ", as a part or chip file keeps OUTPUT's name up to its first dot; give "
                      "OUTPUT no dot before its extension");
    }
  }
  return true;
}

}  // namespace

bool WRITELANES(const Format& format, const WriterArguments& arguments, const Image& image,
                int32_t lanes, const Chips& chips, uint8_t fill) {
  return WRITEPIECES(image, [&] {
    if (!LANENAMESAPART(format, image, lanes, chips)) return;
    for (int32_t lane = 0; lane < lanes; ++lane) {
      const Image laned = LANEIMAGE(image, lanes, lane);
      if (laned.parts.empty()) continue;
      const std::string name = SAVEFILEPATH + LANENAME(FULLSAVEFILENAME, lane);
      if (chips.size > 0) {
        if (!WRITECHIPFILES(format, arguments, laned, CHIPWINDOWS(laned, chips.size), fill,
                            chips.mirror, name)) {
          return;
        }
        continue;
      }
      PUTIMAGE(laned);
      WriterArguments written = arguments;
      written.outputName = name;
      RUNWRITER(format, written);
      if (!SAVED) return;
    }
  });
}

std::vector<LaneFile> LANEFILES(const Format& format, const Image& image, int32_t lanes,
                                const Chips& chips) {
  std::vector<LaneFile> files;
  for (int32_t lane = 0; lane < lanes; ++lane) {
    const Image laned = LANEIMAGE(image, lanes, lane);
    if (laned.parts.empty()) continue;
    EACHLANEFILE(format, laned, SAVEFILEPATH + LANENAME(FULLSAVEFILENAME, lane), chips,
                 [&files, lane](const std::string& name, const AddressRange& range) {
                   files.push_back({name, range, lane});
                 });
  }
  return files;
}

}  // namespace zanthery
