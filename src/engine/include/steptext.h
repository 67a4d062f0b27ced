// The image steps as text: read from what the options and the window's boxes give, and the
// lines that say what a step did, as the run's status lines and the description show them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "imagesteps.h"

namespace zanthery {

// A range as the options give it: START-END, both inclusive, or START+LEN, in hex with the
// rules of the start address ("$" and either case). Null where the text is not one, END lies
// below START or past FFFF.
std::optional<AddressRange> PARSERANGE(std::string_view text);
// A range as "E000-FFFF".
std::string RANGETEXT(const AddressRange& range);

// "+HEX", "-HEX" or "=HEX"; null for any other text or a value past FFFF.
std::optional<Offset> PARSEOFFSET(std::string_view text);

// "BYTE" or "BYTE:RANGE"; null for any other text.
std::optional<Fill> PARSEFILL(std::string_view text);

// The size of a chip: a part number as people buy it, 2708 (1 KiB), 2716, 2732, 2764, 27128,
// 27256 or 27512 (64 KiB), the same as 27C16 to 27C512, 2532 (4 KiB), 28C16, 28C64 or 28C256,
// with a letter of its revision or its speed after it ("2764A", "27C256-15"); a size in KiB,
// "1K" to "64K"; or a power of two from 0100 to 10000 in hex. Null for any other text.
std::optional<int32_t> PARSECHIPSIZE(std::string_view text);
// The lines the steps say, as the run's status lines and the description show them.
std::string MERGETEXT(size_t files);
std::string OFFSETTEXT(const Offset& offset, int32_t moved);
std::string CROPTEXT(const std::vector<AddressRange>& ranges);
std::string EXCLUDETEXT(const std::vector<AddressRange>& ranges);
std::string JOINTEXT(size_t before, size_t after);
std::string FILLTEXT(const Fill& fill, const AddressRange& range);

// The line that says how the image was cut.
// `cut` names what was cut, the image or a lane of it.
std::string CHIPSTEXT(const Chips& chips, uint8_t fill, const std::vector<AddressRange>& windows,
                      std::string_view cut = "Image");
}  // namespace zanthery
