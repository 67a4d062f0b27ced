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

}  // namespace zanthery
