/*
 * Opens and closes the single shared output file SAVEFILE, with SAVEFILEOPEN recording whether one
 * is open. Both openers work out a path and pass it to OPENWRITERFILE, which turns a failed create
 * into a failed writer. A writer with one file per part has to open part 1 before the others,
 * since that call alone compares the starts of the parts in use.
 */
#include "writerfiles.h"

#include <bitset>

#include "numbertext.h"
#include "state.h"

namespace zanthery {

void OPENSAVEFILE(const std::string& SAFEFILENAME) {
  if (SAVEFILEOPEN) SAVEFILE.close();
  // Cleared before the create, so an IoError caught below leaves it false, which is how
  // OPENWRITERFILE learns of the failure.
  SAVEFILEOPEN = false;
  SAVEFILEERROR.clear();
  try {
    SAVEFILE.create(SAFEFILENAME);
    SAVEFILEOPEN = true;
  } catch (const IoError& error) {
    SAVEFILEERROR = SAFEFILENAME + "  " + error.description();
  }
}

namespace {

// Two parts that start at the same address would be written to one name, the later file taking
// the place of the earlier: the writer fails before it opens any. Names differ where starts do,
// so the starts are what is compared.
bool CHECKPARTFILENAMES(const WriterArguments& arguments) {
  // One bit per start address 0 to FFFF; test() throws std::out_of_range for a start outside that.
  std::bitset<0x10000> started;
  for (int32_t later = 1; later <= BUFFERS_INUSE; ++later) {
    const int32_t start = BUFFERPARTS[later].BUFFERSTART;
    if (!started.test(static_cast<size_t>(start))) {
      started.set(static_cast<size_t>(start));
      continue;
    }
    // The bit was set by a lower-numbered part, so this search must stop before `later`. With
    // starts 0801, C000, 0801, part 3 finds its bit set and the search stops at part 1.
    int32_t earlier = 1;
    while (BUFFERPARTS[earlier].BUFFERSTART != start)
      ++earlier;
    SAVED = false;
    return FAILWITH("Parts " + std::to_string(earlier) + " and " + std::to_string(later) +
                    " both start at " + INTTOHEX(start, 4) + ", so both would be written to " +
                    PARTPATH(arguments, later));
  }
  return true;
}

bool OPENWRITERFILE(const std::string& name, const std::string& failure) {
  OPENSAVEFILE(name);
  if (SAVEFILEOPEN) return true;
  SAVED = false;
  return FAILWITH(failure);
}

}  // namespace

std::string CHOSENPATH(const WriterArguments& arguments) {
  return arguments.outputName.empty() ? SAVEFILEPATH + FULLSAVEFILENAME
                                      : std::string(arguments.outputName);
}

std::string PARTPATH(const WriterArguments& arguments, int32_t part) {
  return NAMEFORSTART(CHOSENPATH(arguments), BUFFERPARTS[part].BUFFERSTART, BUFFERS_INUSE > 1);
}

std::string CHOSENNAME(const WriterArguments& arguments) {
  return std::string(SPLITPATH(CHOSENPATH(arguments)).name);
}

bool OPENPARTFILE(const WriterArguments& arguments, int32_t part, const std::string& failure) {
  if (part == 1 && !CHECKPARTFILENAMES(arguments)) return false;
  const std::string name = PARTPATH(arguments, part);
  return OPENWRITERFILE(name, failure + name);
}

bool OPENCHOSENFILE(const WriterArguments& arguments, const std::string& failure) {
  return OPENWRITERFILE(CHOSENPATH(arguments), failure);
}

void CLOSESAVEFILE() {
  SAVEFILE.close();
  SAVEFILEOPEN = false;
}

}  // namespace zanthery
