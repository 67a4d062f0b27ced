#include "savehexformats.h"

#include "mainconvert.h"

namespace zanthery {

void OPENSAVEFILE(const std::string& SAFEFILENAME) {
  if (SAVEFILEOPEN) SAVEFILE.close();
  SAVEFILEOPEN = false;
  try {
    SAVEFILE.create(SAFEFILENAME);
    SAVEFILEOPEN = true;
  } catch (const IoError&) {
  }
}

bool OPENPARTFILE(int32_t part, const std::string& failure) {
  const std::string name = PARTFILENAME(part);
  OPENSAVEFILE(name);
  if (SAVEFILEOPEN) return true;
  SAVED = false;
  EXITREASON = failure + name;
  return false;
}

}  // namespace zanthery
