// A host of the run for the engine's tests: the window's boxes and choices to set, and what the
// run shows recorded.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "enginetest.h"
#include "run.h"

namespace zanthery::test {

// A window stand-in: boxes and choices to set, status lines and boxes recorded.
class RecordingHost : public RunHost {
 public:
  std::string loadName;
  std::string saveName;
  std::string startAddress = "0";
  std::string tapeId = "00";
  std::string define = ".byte $";
  std::string_view input = "bin";  // format keys
  std::string_view output = "bin";
  bool answerYes = false;
  bool namesFormat = true;  // as the window's buttons name it
  std::string refusal;      // of every write

  std::vector<std::string> lines;
  std::vector<StatusKind> kinds;  // of each line
  std::vector<std::string> messages;
  std::vector<std::string> questions;  // "title|text"
  std::vector<std::string> detected;   // for each input, the keys of the formats its content marks

  std::string loadFileName() override { return loadName; }
  std::string saveFileName() override { return saveName; }
  std::string startAddressText() override { return startAddress; }
  std::string tapeIdText() override { return tapeId; }
  void setTapeIdText(const std::string& text) override { tapeId = text; }
  std::string defineText() override { return define; }
  bool namesInputFormat() override { return namesFormat; }
  const Format& inputFormat(const Detection& content) override {
    std::string keys;
    for (const Format* format : content.marked())
      keys += (keys.empty() ? "" : " ") + std::string(format->key);
    detected.push_back(keys);
    return FORMAT(input);
  }
  std::string writeRefusal(const Format&, const RunSteps&, const Image&) override {
    return refusal;
  }
  const Format& outputFormat() override { return FORMAT(output); }
  void statusLine(const std::string& line, StatusKind kind) override {
    lines.push_back(line);
    kinds.push_back(kind);
  }
  void message(const std::string& text) override { messages.push_back(text); }
  bool askYesNo(const std::string& title, const std::string& text) override {
    questions.push_back(title + "|" + text);
    return answerYes;
  }

  // Sets the chooser's name and splits it, as closing the save-file chooser does.
  void chooseSaveName(const std::string& name);
};

// A run's three header lines for the given names and start address.
std::vector<std::string> headerLines(const std::string& loadName, const std::string& saveName,
                                     const std::string& start = "0000");

}  // namespace zanthery::test
