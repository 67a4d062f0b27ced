#include "dumpdialog.h"

#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QMimeData>
#include <QPushButton>
#include <QTextCursor>
#include <QVBoxLayout>
#include <algorithm>
#include <climits>

#include "memorymap.h"
#include "numbertext.h"

namespace zanthery::gui {

namespace {

constexpr int ROWBYTES = 16;

QChar shownCharacter(uint8_t byte) {
  return byte >= 0x20 && byte < 0x7F ? QChar(byte) : QChar('.');
}

// Where byte `i` of a dump line stands: its two digits, and its character.
int hexColumn(int i) {
  return 6 + 3 * i + (i >= 8 ? 1 : 0);
}

int characterColumn(int i) {
  return 56 + i;
}

// "0200" (or blanks) and, for each column, its two digits or blanks, and the characters.
QString dumpLine(const QString& start, const QStringList& cells, const QString& characters) {
  QString line = start.leftJustified(4) + " ";
  for (int i = 0; i < ROWBYTES; ++i)
    line += (i == 8 ? "  " : " ") + cells[i];
  return line + "  " + characters;
}

// The first address that a selection from (line, column) on covers, in the byte or the
// character columns; past the last line for none.
int32_t firstSelected(const HexDump& dump, int line, int column) {
  for (; line < static_cast<int>(dump.lines.size()); ++line, column = 0) {
    const int32_t start = dump.lineAddress[static_cast<size_t>(line)];
    if (start < 0) continue;
    for (int i = 0; i < ROWBYTES; ++i) {
      if (hexColumn(i) + 2 > column) return start + i;
    }
    for (int i = 0; i < ROWBYTES; ++i) {
      if (characterColumn(i) + 1 > column) return start + i;
    }
  }
  return INT32_MAX;
}

// The last address that a selection up to (line, column), that column excluded, covers.
int32_t lastSelected(const HexDump& dump, int line, int column) {
  for (; line >= 0; --line, column = INT_MAX) {
    const int32_t start = dump.lineAddress[static_cast<size_t>(line)];
    if (start < 0) continue;
    for (int i = ROWBYTES - 1; i >= 0; --i) {
      if (characterColumn(i) < column) return start + i;
    }
    for (int i = ROWBYTES - 1; i >= 0; --i) {
      if (hexColumn(i) < column) return start + i;
    }
  }
  return -1;
}

}  // namespace

HexDump hexDump(const PartInfo& part, std::span<const uint8_t> image, const QStringList& notes) {
  HexDump dump{notes,
               {},
               {part.start, part.end},
               {image.begin() + part.start, image.begin() + part.end + 1}};
  if (!dump.lines.isEmpty()) dump.lines << QString();
  dump.lineAddress.assign(dump.lines.size(), -1);
  QStringList columns;
  for (int i = 0; i < ROWBYTES; ++i)
    columns << QString::fromStdString(INTTOHEX(i, 2));
  dump.lines << dumpLine({}, columns, "0123456789ABCDEF");
  dump.lineAddress.push_back(-1);
  for (int32_t line = part.start & ~(ROWBYTES - 1); line <= part.end; line += ROWBYTES) {
    QStringList cells;
    QString characters;
    for (int32_t at = line; at < line + ROWBYTES; ++at) {
      const bool inPart = at >= part.start && at <= part.end;
      const uint8_t byte = inPart ? image[static_cast<size_t>(at)] : 0;
      cells << (inPart ? QString::fromStdString(INTTOHEX(byte, 2)) : QString("  "));
      if (at <= part.end) characters += inPart ? shownCharacter(byte) : QChar(' ');
    }
    dump.lines << dumpLine(QString::fromStdString(INTTOHEX(line, 4)), cells, characters);
    dump.lineAddress.push_back(line);
  }
  return dump;
}

// The selection is read as the run of bytes from where it starts to where it ends, whichever
// columns those lie in.
QString selectedHex(const HexDump& dump, int firstLine, int firstColumn, int lastLine,
                    int endColumn) {
  const int32_t first = std::max(firstSelected(dump, firstLine, firstColumn), dump.range.start);
  const int32_t last = std::min(lastSelected(dump, lastLine, endColumn), dump.range.end);
  QStringList lines;
  QStringList bytes;
  for (int32_t at = first; at <= last; ++at) {
    bytes << QString::fromStdString(
        INTTOHEX(dump.bytes[static_cast<size_t>(at - dump.range.start)], 2));
    if ((at + 1) % ROWBYTES == 0 || at == last) {
      lines << bytes.join(' ');
      bytes.clear();
    }
  }
  return lines.join('\n');
}

void DumpView::showDump(const HexDump& dump) {
  dump_ = dump;
  setPlainText(dump.lines.join('\n'));
}

// A selection of bytes or characters copies the bytes' hex digits; one of other text copies it.
QMimeData* DumpView::createMimeDataFromSelection() const {
  const QTextCursor selection = textCursor();
  QTextCursor first(document());
  first.setPosition(selection.selectionStart());
  QTextCursor end(document());
  end.setPosition(selection.selectionEnd());
  const QString hex = selectedHex(dump_, first.blockNumber(), first.positionInBlock(),
                                  end.blockNumber(), end.positionInBlock());
  if (hex.isEmpty()) return QPlainTextEdit::createMimeDataFromSelection();
  auto* copied = new QMimeData;
  copied->setText(hex);
  return copied;
}

DumpDialog::DumpDialog(QWidget* parent) : QDialog(parent) {
  setObjectName("FDump");
  memodump = new DumpView;
  memodump->setObjectName("memodump");
  memodump->setReadOnly(true);
  memodump->setLineWrapMode(QPlainTextEdit::NoWrap);
  memodump->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close);
  buttons->button(QDialogButtonBox::Close)->setObjectName("bdumpclose");
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::close);
  auto* column = new QVBoxLayout(this);
  column->addWidget(memodump);
  column->addWidget(buttons);
  const QFontMetrics metrics(memodump->font());
  resize(metrics.horizontalAdvance(QString(76, '0')) + 48, 24 * metrics.height());
}

void DumpDialog::showPart(const PartInfo& part, const HexDump& dump) {
  setWindowTitle(partText(part));
  memodump->setAccessibleName("Bytes of part " + QString::number(part.number));
  memodump->showDump(dump);
  show();
  raise();
  activateWindow();
  memodump->setFocus(Qt::OtherFocusReason);
}

}  // namespace zanthery::gui
