#include "cli.h"

#include <new>

#include "convert.h"
#include "describe.h"
#include "options.h"
#include "terminal.h"

namespace zanthery::cli {

namespace {

int runOptions(const std::vector<std::string>& args, Console& console) {
  Options options;
  try {
    options = parseOptions(args);
    if (options.help) {
      console.out(helpText());
      return 0;
    }
    if (options.version) {
      console.out(std::string(VERSIONTEXT) + '\n');
      return 0;
    }
    options.steps = checkUsage(options);
  } catch (const UsageError& error) {
    console.err(diagnostic(error.text()) + "Try '" + std::string(PROGRAM) +
                " --help' for more information.\n");
    return 2;
  }
  if (options.diff) return compare(options, console);
  if (options.info) return describe(options, console);
  if (options.outputDir) {
    // The batch opens its output directory once for all its files.
    const OutputRun batch(SAVEFILE);
    return convertAll(options, console);
  }
  return convert(options, placedInputs(inputFiles(options)), options.files.back(), console) ? 0 : 1;
}

}  // namespace

int run(const std::vector<std::string>& args, Console& console) {
  // Memory that runs out anywhere ends the program with its reason, never with an abort.
  try {
    return runOptions(args, console);
  } catch (const std::bad_alloc&) {
    console.err(OUTOFMEMORYTEXT);
    return 1;
  }
}

}  // namespace zanthery::cli
