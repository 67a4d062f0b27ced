// The window as the host of a conversion run: what the run reads of the window's boxes and
// choices, what it tells as it goes, and the outcome it hands back, shown in the status box and
// the memory map.
#pragma once

#include <QString>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "image.h"
#include "run.h"

namespace zanthery::gui {

class TFConvert;

// The image the window shows of the chosen input before anything is written: made by the one
// prepare step the run takes, so the two never disagree, and told nowhere but in the map.
struct Preview {
  std::shared_ptr<const Image> image;  // null where none was made
  bool stepsApplied = false;
  QString reason;  // why none was made
  // The addresses the fill step filled, which hold no byte of the input.
  std::vector<AddressRange> filled;
};

class WindowHost final : public RunHost {
 public:
  explicit WindowHost(TFConvert& window) : window_(window) {}

  // The chosen input read as the checked format, placed at `start` where it carries no
  // addresses, and shaped by `steps`, as Convert would; the input is closed again.
  Preview preview(const RunSteps& steps, int32_t start);

  // The run of the Convert button, told in the window. An error that leaves the run ends it
  // where it arose; the window shows it and carries on.
  void convert(const RunSteps& steps);

  std::string loadFileName() override;
  std::string saveFileName() override;
  std::string startAddressText() override;
  std::string tapeIdText() override;
  void setTapeIdText(const std::string& text) override;
  std::string defineText() override;
  bool namesInputFormat() override;
  const Format& inputFormat(const Detection& content) override;
  std::string readRefusal(const Format& format, const Detection& content) override;
  const Format& outputFormat() override;
  void statusLine(const std::string& line, StatusKind kind) override;
  void message(const std::string& text) override;
  bool askYesNo(const std::string& title, const std::string& text) override;
  bool askOverwrite(const std::vector<std::string>& existing) override;
  void readFinished(const InputRead& read, const Image& image) override;
  void imagePrepared(const Image& image, bool stepsApplied) override;

 private:
  void report(const RunOutcome* outcome, const QString& escaped);
  QString whyNotConverted(const RunOutcome& outcome);
  void pictureTheRun();
  void tellHashes(const RunOutcome& outcome);
  void warnOfSkippedCharacters(const SkippedCharacters& skipped);
  // The file merged in as the run's input `input`, the file to convert being 0, without its
  // folder, as its format is chosen by; none for the file to convert, whose button names it.
  std::optional<std::string> mergedName(size_t input) const;

  TFConvert& window_;
  const RunSteps* steps_ = nullptr;
  size_t asked_ = 0;  // inputs whose format the run has asked for
  // The image the run prepared to write, as it told it; null before then.
  std::shared_ptr<const Image> prepared_;
  bool stepsApplied_ = false;
};

}  // namespace zanthery::gui
