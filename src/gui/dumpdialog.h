// The bytes of one part of the image, in a dialog beside the window: a line for each 16
// addresses from a multiple of 16, in two groups of eight, and the same bytes as characters.
// A copy of a selection holds the hex digits of the bytes selected.
#pragma once

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStringList>
#include <cstdint>
#include <span>
#include <vector>

#include "image.h"

namespace zanthery::gui {

// A part's bytes as the dump shows them: a line for each note on the part and a blank line, a
// column header, then the lines of bytes.
// "0200  A9 00 8D 00 02 20 D0 FF  4C 00 02 EA EA EA EA EA  .... ..L........"
struct HexDump {
  QStringList lines;
  std::vector<int32_t> lineAddress;  // each line's first address; -1 for a line of no bytes
  AddressRange range;                // the part's addresses
  std::vector<uint8_t> bytes;        // the image's, from the part's first address
};
// The dump of `part` of the 64 KiB `image`, below `notes`.
HexDump hexDump(const PartInfo& part, std::span<const uint8_t> image, const QStringList& notes);
// The hex digits of the bytes that a selection from (line, column) to (line, column), the end
// excluded, covers in the byte or the character columns: apart by blanks, the bytes of each
// line of the dump on a line of their own. Empty where it covers no byte.
QString selectedHex(const HexDump& dump, int firstLine, int firstColumn, int lastLine,
                    int endColumn);

// The bytes `text` asks to find: "text" in quotes, or hex pairs ("A9 00", "a900") as bytes,
// any other text as its characters.
std::vector<uint8_t> searchedBytes(const QString& text);

// A part's bytes, read-only.
class DumpView : public QPlainTextEdit {
  Q_OBJECT

 public:
  using QPlainTextEdit::QPlainTextEdit;
  void showDump(const HexDump& dump);
  const HexDump& dump() const { return dump_; }
  // Selects the digits of the bytes from `address` on, `count` of them; false where the part
  // holds no such address.
  bool selectBytes(int32_t address, int32_t count);
  // The first address after the selection's start where `bytes` stand, from the part's start
  // again past its end; -1 where they stand nowhere.
  int32_t find(const std::vector<uint8_t>& bytes) const;
  // The address of the first byte the selection or the cursor covers.
  int32_t cursorAddress() const;
  // The hex digits of the selection, or of the whole part where nothing is selected.
  QString hexText() const;

 protected:
  QMimeData* createMimeDataFromSelection() const override;

 private:
  HexDump dump_;
};

// One view of a part's bytes at a time; Close or Escape puts it away.
class Desktop;
class FileChooser;

class DumpDialog : public QDialog {
  Q_OBJECT

 public:
  DumpDialog(QWidget* parent, Desktop& desktop);
  // The dump of `part` in front, with the focus on it.
  void showPart(const PartInfo& part, const HexDump& dump);

 private:
  void goTo();
  void findNext();
  void copyHex();
  void savePart();

  Desktop& desktop_;
  DumpView* memodump = nullptr;
  QLineEdit* egoto = nullptr;
  QLineEdit* efind = nullptr;
  QLabel* lfound = nullptr;
  FileChooser* PartDialog = nullptr;
  PartInfo part_{};
};

}  // namespace zanthery::gui
