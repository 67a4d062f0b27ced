#include "imagefiles.h"

#include <algorithm>
#include <cstring>

#include "imageranges.h"
#include "readnotes.h"
#include "state.h"
#include "writerfiles.h"

namespace zanthery {

bool READIMAGE(const Format& format, int32_t start) {
  INITBUFFER();
  STARTADDRESS = start;
  HEXSKIPPED = {};
  HLOADED = false;
  format.reader();
  // A file cut short while it was read held other bytes than the reader took.
  LOADFILE.checkWhole();
  if (!HLOADED) READFAILURE = READPLACE(!format.lines());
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

bool WRITECHIPS(const Format& format, const WriterArguments& arguments, const Image& image,
                const std::vector<AddressRange>& windows, uint8_t fill, int32_t mirror) {
  const std::vector<std::string> names = CHIPFILENAMES(windows);
  try {
    WRITEHELD([&] {
      for (size_t i = 0; i < windows.size(); ++i) {
        PUTCHIP(image, windows[i], fill, mirror);
        WriterArguments chip = arguments;
        chip.outputName = names[i];
        RUNWRITER(format, chip);
        if (!SAVED) return;
      }
    });
  } catch (...) {
    PUTIMAGE(image);
    throw;
  }
  PUTIMAGE(image);
  return SAVED;
}

void PUTCHIP(const Image& image, const AddressRange& window, uint8_t fill, int32_t mirror) {
  const int32_t size = lengthOf(window);
  EXECADDRESS = {};
  std::memset(BUFFER.data(), fill, static_cast<size_t>(size));
  for (const AddressRange& range : FILLEDRANGES(image)) {
    if (const std::optional<AddressRange> inside = intersection(range, window)) {
      std::memcpy(BUFFER.data() + (inside->start - window.start),
                  image.bytes.data() + inside->start, static_cast<size_t>(lengthOf(*inside)));
    }
  }
  const int32_t length = std::max(size, mirror);
  for (int32_t copy = size; copy < length; copy += size)
    std::memcpy(BUFFER.data() + copy, BUFFER.data(), static_cast<size_t>(size));
  BUFFERPARTS = TBUFFERPART{};
  BUFFERS_INUSE = 1;
  BUFFERPARTS[1] = {0, length - 1};
}

}  // namespace zanthery
