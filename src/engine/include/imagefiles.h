// The image read from a file and written to files: the one step that reads an input as a format
// and the one that runs a writer, for the whole image or for each chip it is cut into.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "formats.h"
#include "imagesteps.h"

namespace zanthery {

struct Image;

// Reads LOADFILE, open at its first byte, as `format` into the shared image, placing an input
// that carries no addresses at `start`: the one way the run, the description, the tests, the
// benchmarks and the fuzz target read. Where a `window` is given, only the bytes at its
// addresses are read into the image, the others counted in READDROPPED. True when it loaded;
// otherwise EXITREASON says why.
bool READIMAGE(const Format& format, int32_t start,
               const std::optional<std::vector<AddressRange>>& window = std::nullopt);
// The addresses of an input whose bytes the crop and the exclusion of `steps` keep, before the
// offset moves them, as READIMAGE takes a window: the bytes outside are dropped as they are
// read. Null where the steps crop and exclude nothing, or keep no address at all. An offset to a
// lowest address moves the image by what it holds, which is known only once it is read: such a
// window keeps 0000-FFFF.
std::optional<std::vector<AddressRange>> READWINDOWOF(const ImageSteps& steps);
// Writes the shared image as `format` under the split output name and closes what the writer
// left open, which puts every file in place: the one way to run a writer. True when it saved;
// otherwise EXITREASON says why. An IoError discards the unfinished file and passes on.
bool WRITEIMAGE(const Format& format, const WriterArguments& arguments);

// Puts the chip of `window` into the shared state as the writers take it: one part from 0000
// holding the window's bytes, `fill` where the image holds none, repeated up to `mirror` bytes
// where that is more than the window. No execution address goes with it. True where the chip
// holds `fill` at an address the image does not fill.
bool PUTCHIP(const Image& image, const AddressRange& window, uint8_t fill, int32_t mirror);
// The files the chips of `windows` go to, by the per-part rule after each window's start.
std::vector<std::string> CHIPFILENAMES(const std::vector<AddressRange>& windows);
// Writes each chip of `windows` as `format`, as WRITEIMAGE writes an image: every file goes in
// once the last is complete, or none does. FILLBYTEWRITTEN is set where a chip holds `fill` at
// an address the image does not fill. The shared image is `image` again afterwards.
bool WRITECHIPS(const Format& format, const WriterArguments& arguments, const Image& image,
                const std::vector<AddressRange>& windows, uint8_t fill, int32_t mirror);

// Writes lane k of the `lanes` (2 or 4) byte lanes of `image` under the chosen name with `_k`
// before its extension, each cut into chips where `chips` asks for them, as WRITECHIPS writes
// them: every file goes in once the last is complete, or none does. Two lanes whose files the
// part rule would give one name fail it before any file is begun. The shared image is `image`
// again afterwards.
bool WRITELANES(const Format& format, const WriterArguments& arguments, const Image& image,
                int32_t lanes, const Chips& chips, uint8_t fill);
// The files WRITELANES writes, in order, with each range written: a chip's window, or a part of
// the lane, named by its file.
struct LaneFile {
  std::string name;
  AddressRange range;
  int32_t lane;
};
std::vector<LaneFile> LANEFILES(const Format& format, const Image& image, int32_t lanes,
                                const Chips& chips);

}  // namespace zanthery
