/*
 * Sets a save name as the chooser would, and builds the header lines a test expects.
 */
#include "recordinghost.h"

namespace zanthery::test {

void RecordingHost::chooseSaveName(const std::string& name) {
  saveName = name;
  SPLITSAVEFILENAME(name);
}

std::vector<std::string> headerLines(const std::string& loadName, const std::string& saveName,
                                     const std::string& start) {
  // The load name is an element of its own; the other values share one with their labels.
  return {"Conversion started", "File to convert : ", loadName, "Start address   : " + start,
          "Save to         : " + saveName};
}

}  // namespace zanthery::test
