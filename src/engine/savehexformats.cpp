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

namespace {

bool OPENWRITERFILE(const std::string& name, const std::string& failure) {
  OPENSAVEFILE(name);
  if (SAVEFILEOPEN) return true;
  SAVED = false;
  return FAILWITH(failure);
}

}  // namespace

bool OPENPARTFILE(int32_t part, const std::string& failure) {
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
