// --info and --diff: the image read and shaped as a conversion would, described or compared,
// as text or as one JSON object; nothing is written.
#pragma once

#include "cli.h"
#include "options.h"

namespace zanthery::cli {

// The input read as a run reads it, and described: 0, or 1 where it cannot be read.
int describe(const Options& options, Console& console);
// The two images, each read and shaped as a conversion would, compared: 0 the same, 1 not,
// 2 where one cannot be read, as cmp has it.
int compare(const Options& options, Console& console);

}  // namespace zanthery::cli
