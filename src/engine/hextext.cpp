#include "hextext.h"

namespace zanthery {

bool GETBYTEREADINGON(uint8_t& DATABYTE) {
  try {
    if (LOADFILE.nextAccepted(EXPECTEDSET.set(), DATABYTE)) return true;
  } catch (const InputTooLong&) {
    // A stream that goes on and on has not ended, nor has a file cut short while it was read:
    // their reasons go to the host.
    throw;
  } catch (const InputCutShort&) {
    throw;
  } catch (const IoError&) {
  }
  EXITREASON = PASTEOFTEXT;
  return false;
}

bool GETHEXBYTENUMBERBYCHARACTER(uint8_t& DATABYTE) {
  if (!GETHEXBYTE(DATABYTE)) return false;
  const uint8_t high = DATABYTE;
  if (!GETHEXBYTE(DATABYTE)) return false;
  DATABYTE = PACKHEX(high, DATABYTE);
  return true;
}

}  // namespace zanthery
