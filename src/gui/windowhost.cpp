#include "windowhost.h"

#include <sys/stat.h>

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <optional>

#include "checksums.h"
#include "controls.h"
#include "convertwindow.h"
#include "dumpdialog.h"
#include "epromgroup.h"
#include "image.h"
#include "memorymap.h"
#include "numbertext.h"
#include "prepare.h"
#include "readnotes.h"

namespace zanthery::gui {

std::string WindowHost::loadFileName() {
  return fileSystemName(window_.Loaddialog->fileName());
}

std::string WindowHost::saveFileName() {
  return fileSystemName(window_.SaveDialog->fileName());
}

std::string WindowHost::startAddressText() {
  return window_.estartaddress->text().toStdString();
}

std::string WindowHost::tapeIdText() {
  return window_.etapeID->text().toStdString();
}

void WindowHost::setTapeIdText(const std::string& text) {
  window_.etapeID->setText(QString::fromStdString(text));
}

std::string WindowHost::defineText() {
  return window_.edefinetype->text().toStdString();
}

// The checked button names the format; the content selected it, where it could, as the file
// was chosen.
bool WindowHost::namesInputFormat() {
  return true;
}

std::optional<std::string> WindowHost::mergedName(size_t input) const {
  if (input == 0 || !steps_ || input > steps_->merged.size()) return std::nullopt;
  const std::string& path = steps_->merged[input - 1].name;
  return path.substr(path.rfind('/') + 1);
}

// The file to convert as its button says; a file merged with it as its content and its
// extension say, as the command line reads it.
const Format& WindowHost::inputFormat(const Detection& content) {
  const std::optional<std::string> merged = mergedName(asked_++);
  if (!merged) return window_.checkedInputFormat();
  return *CHOOSEINPUTFORMAT(content, *merged).format;
}

// A button the window checked, by the extension or as the one left checked, is not read where the
// content plainly is another thing; one the person checked is.
// A file merged in, whose format nobody checks, likewise; no button reads it otherwise.
std::string WindowHost::readRefusal(const Format& format, const Detection& content) {
  if (const std::optional<std::string> merged = mergedName(asked_ - 1)) {
    const FormatChoice choice = CHOOSEINPUTFORMAT(content, *merged);
    if (choice.against.empty() || choice.format != &format) return {};
    return *merged + ": not read: " + choice.against;
  }
  if (window_.inputFormatByPerson_ || asked_ > 1) return {};
  const std::string name = fileSystemName(fileNamePart(window_.Loaddialog->fileName()));
  const FormatChoice choice = CHOOSEINPUTFORMAT(content, name);
  if (choice.against.empty() || choice.format != &format) return {};
  const auto click = [](const Format& button) {
    return "click " + std::string(button.caption) + " to read it as " +
           std::string(button.longName);
  };
  std::string text = name + ": not read: " + choice.against + "; ";
  if (choice.instead) text += click(*choice.instead) + ", or ";
  return text + click(format) + " anyway";
}

const Format& WindowHost::outputFormat() {
  return window_.checkedOutputFormat();
}

// The run names an input it cannot open as it was given; a name typed without its folder was
// looked up in one the person may not have in mind.
void WindowHost::message(const std::string& text) {
  QString shown = QString::fromStdString(text);
  if (window_.inputTypedBare_ && text.starts_with("Error opening ")) {
    const QString name = window_.Loaddialog->fileName();
    shown += "\nA name typed without its folder is looked up in " + QFileInfo(name).absolutePath();
    if (!name.contains('/')) shown += ", the folder Zanthery was started in";
  }
  window_.desktop_->message(&window_, shown);
}

bool WindowHost::askYesNo(const std::string& title, const std::string& text) {
  return window_.desktop_->askYesNo(&window_, QString::fromStdString(title),
                                    QString::fromStdString(text));
}

namespace {

// The same file, by its device and inode: a link to the input is the input.
bool sameFile(const std::string& a, const std::string& b) {
  struct stat first {};
  struct stat second {};
  return ::stat(a.c_str(), &first) == 0 && ::stat(b.c_str(), &second) == 0 &&
         first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

}  // namespace

// A file that the run reads and would write over is asked about in words of its own: the
// conversion would replace what it converts.
bool WindowHost::askOverwrite(const std::vector<std::string>& existing) {
  std::vector<std::string> inputs{loadFileName()};
  if (steps_) {
    for (const PlacedInput& merged : steps_->merged)
      inputs.push_back(merged.name);
  }
  const auto input = std::find_if(existing.begin(), existing.end(), [&](const std::string& name) {
    return std::any_of(inputs.begin(), inputs.end(),
                       [&](const std::string& read) { return sameFile(name, read); });
  });
  if (input == existing.end()) return RunHost::askOverwrite(existing);
  std::vector<std::string> others(existing.begin(), existing.end());
  others.erase(others.begin() + (input - existing.begin()));
  QString text = QFile::decodeName(QByteArray::fromStdString(*input)) +
                 " is the file being converted: replace it?";
  if (!others.empty()) text += "\n" + QString::fromStdString(OVERWRITEQUESTION(others));
  return window_.desktop_->askYesNo(&window_, "Replace the file being converted", text);
}

// What the read left to notice stands right after it, before the run reports on it.
void WindowHost::readFinished(const InputRead& read, const Image& image) {
  warnOfSkippedCharacters(read.notes.skipped);
  if (const std::string padding = PADDINGTEXT(read.notes.padding); !padding.empty()) {
    window_.addLine(fileNamePart(QFile::decodeName(QByteArray::fromStdString(read.name))) + ": " +
                        QString::fromStdString(padding),
                    TFConvert::Mark::Progress);
  }
  if (!read.loaded || image.parts.empty()) return;
  const ImageInfo info = DESCRIBEPARTS(image);
  for (const Overlap& overlap : info.overlaps)
    window_.addLine(overlapText(info, overlap), TFConvert::Mark::Warning);
}

void WindowHost::imagePrepared(const Image& image, bool stepsApplied) {
  prepared_ = std::make_shared<const Image>(image);
  stepsApplied_ = stepsApplied;
}

namespace {

// The run's choices of format, and nothing of its telling: a preview writes no status line.
class PreviewHost final : public PrepareHost {
 public:
  explicit PreviewHost(WindowHost& host) : host_(host) {}
  bool namesInputFormat() override { return host_.namesInputFormat(); }
  const Format& inputFormat(const Detection& content) override {
    return host_.inputFormat(content);
  }
  std::string readRefusal(const Format& format, const Detection& content) override {
    return host_.readRefusal(format, content);
  }
  void statusLine(const std::string&, StatusKind) override {}

 private:
  WindowHost& host_;
};

// Of `wanted`, the addresses `image` does not fill.
std::vector<AddressRange> unfilledIn(const std::vector<AddressRange>& wanted, const Image& image) {
  std::vector<AddressRange> left;
  const std::vector<AddressRange> filled = FILLEDRANGES(image);
  for (AddressRange range : wanted) {
    for (const AddressRange& taken : filled) {
      if (taken.end < range.start || taken.start > range.end) continue;
      if (taken.start > range.start) left.push_back({range.start, taken.start - 1});
      range.start = taken.end + 1;
      if (range.start > range.end) break;
    }
    if (range.start <= range.end) left.push_back(range);
  }
  return left;
}

Prepared prepareFrom(PreviewHost& host, const std::string& name, const RunSteps& steps,
                     int32_t start) {
  std::vector<InputToRead> inputs{{name, name, std::nullopt}};
  for (const PlacedInput& merged : steps.merged)
    inputs.push_back({merged.name, merged.name, merged.start});
  Prepared prepared = PREPAREIMAGE(host, inputs, false, steps, start, EmptyImage::Goes);
  CLOSEINPUT();
  return prepared;
}

}  // namespace

Preview WindowHost::preview(const RunSteps& steps, int32_t start) {
  steps_ = &steps;
  asked_ = 0;
  Preview shown;
  PreviewHost host(*this);
  try {
    const Prepared prepared = prepareFrom(host, loadFileName(), steps, start);
    if (prepared.notOpened) {
      shown.reason = QString::fromStdString(prepared.notOpened->description());
    } else if (!prepared.ready() && prepared.stage != RunStage::Read) {
      shown.reason = QString::fromStdString(prepared.reason);
    } else {
      shown.image = prepared.image;
      shown.stepsApplied = prepared.stepsApplied;
      // A step that fails shows the image as read, as the run would have left it.
      if (!prepared.ready()) shown.reason = QString::fromStdString(prepared.reason);
    }
    // What the fill filled: its range where the image before it held nothing, that the
    // steps after it kept.
    if (shown.image && prepared.ready() && !steps.image.fill.empty()) {
      asked_ = 0;
      RunSteps before = steps;
      before.image.fill.clear();
      before.image.rom = {};
      const Prepared unfilled = prepareFrom(host, loadFileName(), before, start);
      std::vector<AddressRange> ranges;
      for (const Fill& fill : steps.image.fill) {
        const std::optional<AddressRange> range =
            unfilled.ready() ? FILLRANGE(*unfilled.image, fill) : std::nullopt;
        if (range) ranges.push_back(*range);
      }
      for (const AddressRange& gap : unfilledIn(ranges, *unfilled.image)) {
        for (const AddressRange& now : FILLEDRANGES(*shown.image)) {
          const AddressRange both{std::max(gap.start, now.start), std::min(gap.end, now.end)};
          if (both.start <= both.end) shown.filled.push_back(both);
        }
      }
    }
  } catch (const std::exception& error) {
    CLOSEINPUT();
    shown = {};
    shown.reason = QString::fromStdString(error.what());
  }
  return shown;
}

// The next run closes whatever this one left open.
void WindowHost::convert(const RunSteps& steps) {
  steps_ = &steps;
  asked_ = 0;
  std::optional<RunOutcome> outcome;
  QString escaped;
  try {
    outcome = RUNCONVERSION(*this, steps);
    const ReadNotes notes = outcome->inputs.empty() ? ReadNotes{} : outcome->inputs.back().notes;
    if (notes.failure.known)
      window_.statusLine("Error " + READFAILURETEXT(notes.failure), StatusKind::Failure);
    // A read that failed at a bound of the image reads in the window of a crop.
    if (notes.bound == TREADBOUND::PASTFFFF) {
      window_.statusLine("Crop to 0000-FFFF reads the bytes at or below FFFF and drops the rest",
                         StatusKind::Progress);
    } else if (notes.bound == TREADBOUND::PARTS) {
      window_.statusLine("Crop to a range reads only the bytes within it, in at most " +
                             std::to_string(MAXBUF) + " parts",
                         StatusKind::Progress);
    }
  } catch (const std::exception& error) {
    escaped = QString::fromStdString(error.what());
  }
  report(outcome ? &*outcome : nullptr, escaped);
  pictureTheRun();
  if (!escaped.isEmpty()) window_.desktop_->error(&window_, escaped);
}

// The last line: every file the run wrote, or why it wrote none.
void WindowHost::report(const RunOutcome* outcome, const QString& escaped) {
  if (!outcome || !outcome->converted()) {
    const QString why = outcome ? whyNotConverted(*outcome) : escaped;
    window_.addLine("Not converted: " + why, TFConvert::Mark::NotConverted);
    window_.showResult({}, why);
    return;
  }
  QStringList written;
  for (const std::string& name : outcome->written)
    written << QFile::decodeName(QByteArray::fromStdString(name));
  if (window_.geprom->hashes()) tellHashes(*outcome);
  // A run that warned says so in its last line, where the eye lands, with the count.
  const int warnings = window_.warnings_;
  QString last = "Written: " + written.join(", ");
  if (warnings > 0)
    last += ", " + QString::fromStdString(COUNTTEXT(warnings, "warning", "warnings"));
  window_.addLine(last, warnings > 0 ? TFConvert::Mark::Warned : TFConvert::Mark::Progress);
  window_.showResult(written, QString());
}

QString WindowHost::whyNotConverted(const RunOutcome& outcome) {
  switch (outcome.stop) {
    case RunStop::Declined:
      return "overwriting was declined, no file was touched";
    case RunStop::NotRead:
      if (!outcome.inputs.empty() && outcome.inputs.back().refused) break;
      return "the file to convert could not be read as " + captionOf(window_.checkedInputFormat()) +
             ": " + QString::fromStdString(outcome.reason);
    case RunStop::Empty:
      return "the file to convert holds no data";
    case RunStop::NotWritten:
    case RunStop::None:
      return "the output could not be written";
    case RunStop::Message:
    case RunStop::NotMerged:
    case RunStop::NotShaped:
    case RunStop::Refused:
      break;
  }
  return QString::fromStdString(outcome.reason);
}

// Each file written, read back, with its hashes as ROM sets list them.
void WindowHost::tellHashes(const RunOutcome& outcome) {
  for (const std::string& name : outcome.written) {
    QFile file(QFile::decodeName(QByteArray::fromStdString(name)));
    if (!file.open(QIODevice::ReadOnly)) continue;
    const QByteArray bytes = file.readAll();
    window_.statusLine(
        HASHESTEXT(name, HASHESOF(std::span(reinterpret_cast<const uint8_t*>(bytes.constData()),
                                            static_cast<size_t>(bytes.size())))),
        StatusKind::Progress);
  }
}

// The image the run prepared, as the steps shaped it where they could.
void WindowHost::pictureTheRun() {
  if (!prepared_) return;
  // A file is shown as its preview shows it, the fill apart; what a pipe gave, as the run left it.
  if (QFileInfo(window_.Loaddialog->fileName()).isFile()) {
    window_.preview();
    return;
  }
  if (window_.FDump) window_.FDump->close();
  window_.mapimage->showImage(DESCRIBEIMAGE(*prepared_), prepared_->bytes,
                              window_.Loaddialog->fileName(), stepsApplied_);
}

// Plain hex takes hex digits only; what else a file held, and was skipped, may have been
// its data.
void WindowHost::warnOfSkippedCharacters(const SkippedCharacters& skipped) {
  const std::string text = SKIPPEDTEXT(skipped);
  if (text.empty()) return;
  window_.addLine(
      fileNamePart(window_.Loaddialog->fileName()) + ": " + QString::fromStdString(text),
      TFConvert::Mark::Warning);
}

void WindowHost::statusLine(const std::string& line, StatusKind kind) {
  window_.statusLine(line, kind);
}

}  // namespace zanthery::gui
