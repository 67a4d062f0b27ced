/*
 * Opens and closes SAVEFILE, the single output file the writers share. SAVEFILEOPEN carries the
 * outcome of an attempt: OPENSAVEFILE catches IoError and leaves the flag false, and the openers
 * built on it turn that into a false return, with SAVED cleared and the failure handed to
 * FAILWITH. Names come from a part's start address or from the chosen path.
 */
#include "savehexformats.h"

#include <algorithm>
#include <vector>

#include "mainconvert.h"

namespace zanthery {

void OPENSAVEFILE(const std::string& SAFEFILENAME) {
  if (SAVEFILEOPEN) SAVEFILE.close();
  SAVEFILEOPEN = false;
  SAVEFILEERROR.clear();
  try {
    // The flag is set only after create returns, so a throw leaves it false.
    SAVEFILE.create(SAFEFILENAME);
    SAVEFILEOPEN = true;
  } catch (const IoError& error) {
    SAVEFILEERROR = SAFEFILENAME + "  " + error.description();
  }
}

namespace {

// Two parts that start at the same address would be written to one name, the later file taking
// the place of the earlier: the writer fails before it opens any.
bool CHECKPARTFILENAMES() {
  std::vector<std::string> names;
  names.reserve(static_cast<size_t>(BUFFERS_INUSE));
  for (int32_t later = 1; later <= BUFFERS_INUSE; ++later) {
    const std::string& name = names.emplace_back(PARTFILENAME(later));
    // The search stops before the name just added, which would otherwise match itself.
    const auto earlier = std::find(names.begin(), names.end() - 1, name);
    if (earlier == names.end() - 1) continue;
    SAVED = false;
    return FAILWITH("Parts " + std::to_string(earlier - names.begin() + 1) + " and " +
                    std::to_string(later) + " both start at " +
                    INTTOHEX(BUFFERPARTS[later].BUFFERSTART, 4) + ", so both would be written to " +
                    name);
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

bool OPENPARTFILE(int32_t part, const std::string& failure) {
  // The names of all parts are compared once, at part 1, so part 1 must be opened before the
  // others.
  if (part == 1 && !CHECKPARTFILENAMES()) return false;
  const std::string name = PARTFILENAME(part);
  return OPENWRITERFILE(name, failure + name);
}

bool OPENCHOSENFILE(const std::string& failure) {
  return OPENWRITERFILE(SAVEFILEPATH + FULLSAVEFILENAME, failure);
}

void CLOSESAVEFILE() {
  SAVEFILE.close();
  SAVEFILEOPEN = false;
}

}  // namespace zanthery
