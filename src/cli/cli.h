// zanthery-cli: the conversion run of the window, driven from a terminal.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace zanthery::cli {

// Runs the command line `args` (without the program name). Status lines go to `out`, messages,
// questions and errors to `err`; the overwrite question is read from `in` when `interactive`.
// Returns the exit status: 0 converted, 1 not converted, 2 usage error.
int run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
        std::istream& in, bool interactive);

}  // namespace zanthery::cli
