// The steps a ROM builder asks for after the shaping steps of image.h, in this order: a BASIC
// stub in front of the code, patches, unfill, byte swap and checksums written into the image;
// then, at the write, the byte lanes. Like the shaping steps, each takes an image and leaves the
// shaped image, or fails with its text in EXITREASON, a text that names the option that asked
// for the step, its range and its address.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "checksums.h"
#include "image.h"
#include "imagesteps.h"

namespace zanthery {

extern const std::span<const BasicMachine> BASICMACHINES;
const BasicMachine* FINDBASICMACHINE(std::string_view name);
// The program at `start` that calls `entry`: the link to the address after its line, the line
// number 10, the SYS token, the digits, the line's end and the program's.
std::vector<uint8_t> BASICSTUBBYTES(int32_t start, int32_t entry);
// The stub and the 00 bytes between it and the code become the start of the code's part.
bool BASICSTUBIMAGE(Image& image, const BasicStub& stub);
// Whether SYS calls the execution address `image` names, as --exec keep asks.
bool STUBCALLSEXEC(const Image& image, const BasicStub& stub);
// The address SYS calls in the stub for `image`: the stub's entry; else, where kept, the
// image's execution address; else the lowest filled address.
int32_t STUBENTRY(const Image& image, const BasicStub& stub);
std::string BASICSTUBTEXT(const BasicStub& stub, int32_t entry, bool callsExec = false);

// "ADDR=BYTES", hex pairs with commas or blanks between them at will, or ADDR="TEXT", the text's
// bytes; null for any other text, or for bytes that would run past FFFF.
std::optional<Patch> PARSEPATCH(std::string_view text);
// False, naming both, where two of the patches share an address.
bool PATCHESAPART(const std::vector<Patch>& patches);
// The bytes written; the addresses no part filled become parts of their own, in address order.
bool PATCHIMAGE(Image& image, const Patch& patch);
// What PATCHIMAGE does to `image`, said before it does it.
std::string PATCHTEXT(const Image& image, const Patch& patch);

// "BYTE" or "BYTE:MIN", BYTE in hex, MIN in decimal from 1; null for any other text.
std::optional<Unfill> PARSEUNFILL(std::string_view text);
// The runs UNFILLIMAGE takes out, in address order.
std::vector<AddressRange> UNFILLRUNS(const Image& image, const Unfill& unfill);
bool UNFILLIMAGE(Image& image, const Unfill& unfill);
std::string UNFILLTEXT(const Unfill& unfill, const std::vector<AddressRange>& runs);

// The bytes of each aligned group of `group` (2 or 4) addresses reversed.
bool SWAPIMAGE(Image& image, int32_t group);
std::string SWAPTEXT(int32_t group);

// "KIND[=HH][:RANGE]@ADDR[,le|be]"; null for any other text, a target on a kind that takes
// none, or bytes that would run past FFFF.
std::optional<Checksum> PARSECHECKSUM(std::string_view text);
// The checksum as the option gives it, "crc32:E000-FFFB@FFFC,be".
std::string CHECKSUMSPEC(const Checksum& checksum);
// The value CHECKSUMIMAGE writes; null, with EXITREASON set, where it cannot be computed.
std::optional<uint32_t> CHECKSUMVALUE(const Image& image, const Checksum& checksum);
bool CHECKSUMIMAGE(Image& image, const Checksum& checksum, uint32_t& value);
std::string CHECKSUMTEXT(const Checksum& checksum, uint32_t value);

// Lane `lane` of `lanes` (2 or 4): the bytes at the addresses that leave `lane` divided by
// `lanes`, each at its address divided by `lanes`, in parts that follow the image's.
Image LANEIMAGE(const Image& image, int32_t lanes, int32_t lane);
// The name lane `lane` is written under: `_lane` before the extension of the chosen name.
std::string LANENAME(std::string_view name, int32_t lane);
std::string LANESTEXT(int32_t lanes);
// The lanes, in order, interleaved into one image: byte a of lane k at address a * lanes + k.
// Lanes that fill other addresses than lane 0 fail, naming the short one of `names`.
bool JOINLANES(const std::vector<Image>& lanes, const std::vector<std::string>& names,
               Image& joined);
std::string JOINLANESTEXT(size_t lanes);

// Every step of `steps`, in the fixed order, each saying what it did to `stepLine`. False, with
// EXITREASON set, where one fails; the image is then what the steps before it left.
bool APPLYROMSTEPS(Image& image, const RomSteps& steps,
                   const std::function<void(const std::string&)>& stepLine);

}  // namespace zanthery
