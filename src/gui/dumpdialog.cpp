/*
 * Turns a part of the image into dump text and leads a selection in that text back to addresses.
 * hexDump builds the lines together with a parallel list of their first addresses; DumpView keeps
 * that HexDump beside the text it shows, and the document's block numbers index the list. Copying,
 * searching and going to an address rest on the column arithmetic of hexColumn and
 * characterColumn, which must agree with what dumpLine writes. DumpDialog adds the boxes and
 * buttons, and showPart gives them the bytes they work on.
 */
#include "dumpdialog.h"

#include <QClipboard>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QMimeData>
#include <QPushButton>
#include <QSaveFile>
#include <QTextBlock>
#include <QTextCursor>
#include <QVBoxLayout>
#include <algorithm>
#include <climits>

#include "controls.h"
#include "desktop.h"
#include "filechooser.h"
#include "memorymap.h"
#include "numbertext.h"
#include "steptext.h"

namespace zanthery::gui {

namespace {

// Must stay a power of two, since hexDump rounds addresses down with a mask made from it.
// selectBytes has the same row size written as 0xF, and the column functions count on two groups
// of eight.
constexpr int ROWBYTES = 16;

// Bytes outside printable ASCII become a dot, so that each byte takes exactly one column and
// characterColumn holds.
QChar shownCharacter(uint8_t byte) {
  return byte >= 0x20 && byte < 0x7F ? QChar(byte) : QChar('.');
}

// Where byte `i` of a dump line stands: its two digits, and its character.
int hexColumn(int i) {
  // The address and a blank take columns 0 to 4 and the blank before the first byte column 5, so
  // byte 0 stands at 6. Each byte takes three columns, and the second group is one further on:
  // byte 8 stands at 6 + 24 + 1 = 31, byte 15 at 52.
  return 6 + 3 * i + (i >= 8 ? 1 : 0);
}

int characterColumn(int i) {
  // Byte 15 ends before column 54 and two blanks follow, so the characters start at 56 and end
  // before 72.
  return 56 + i;
}

// "0200" (or blanks) and, for each column, its two digits or blanks, and the characters.
QString dumpLine(const QString& start, const QStringList& cells, const QString& characters) {
  // `cells` must hold 16 entries of two characters each, blanks included, or the columns shift.
  QString line = start.leftJustified(4) + " ";
  for (int i = 0; i < ROWBYTES; ++i)
    line += (i == 8 ? "  " : " ") + cells[i];
  return line + "  " + characters;
}

// The first address that a selection from (line, column) on covers, in the byte or the
// character columns; past the last line for none.
int32_t firstSelected(const HexDump& dump, int line, int column) {
  // A line that yields nothing passes the search on to the start of the next one.
  for (; line < static_cast<int>(dump.lines.size()); ++line, column = 0) {
    const int32_t start = dump.lineAddress[static_cast<size_t>(line)];
    if (start < 0) continue;
    for (int i = 0; i < ROWBYTES; ++i) {
      // A byte counts as soon as one of its digits lies at or after the column: from column 7 byte
      // 0 is still covered, from column 8 the first is byte 1. From 54 on, past the last digits,
      // the character columns decide.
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
  // Going up a line sets the column to INT_MAX, so the whole of the earlier line counts and its
  // last byte is taken.
  for (; line >= 0; --line, column = INT_MAX) {
    const int32_t start = dump.lineAddress[static_cast<size_t>(line)];
    if (start < 0) continue;
    // The characters are tried first because they stand to the right of the digits: an end column
    // above 56 has passed at least one of them. With an end column of 8 no character counts and
    // byte 0 is the last one covered, as byte 1 starts at 9.
    for (int i = ROWBYTES - 1; i >= 0; --i) {
      if (characterColumn(i) < column) return start + i;
    }
    for (int i = ROWBYTES - 1; i >= 0; --i) {
      if (hexColumn(i) < column) return start + i;
    }
  }
  // Lies below any part address, so the loop in selectedHex does not run. A selection that ends
  // within the notes or the header comes out empty this way.
  return -1;
}

}  // namespace

HexDump hexDump(const PartInfo& part, std::span<const uint8_t> image, const QStringList& notes) {
  // part.end is the last address of the part itself, hence the + 1 for the end of the copy.
  // `image` must reach at least that far.
  HexDump dump{notes,
               {},
               {part.start, part.end},
               {image.begin() + part.start, image.begin() + part.end + 1}};
  if (!dump.lines.isEmpty()) dump.lines << QString();
  // lineAddress gets one entry for each line from here on. Each note has to be a single line,
  // because a line end inside one would shift the block numbers against this list.
  dump.lineAddress.assign(dump.lines.size(), -1);
  QStringList columns;
  for (int i = 0; i < ROWBYTES; ++i)
    columns << QString::fromStdString(INTTOHEX(i, 2));
  dump.lines << dumpLine({}, columns, "0123456789ABCDEF");
  dump.lineAddress.push_back(-1);
  // Starts at the multiple of 16 at or below the part's start: a part from 0205 gets its first
  // line at 0200, with five blank cells.
  for (int32_t line = part.start & ~(ROWBYTES - 1); line <= part.end; line += ROWBYTES) {
    QStringList cells;
    QString characters;
    for (int32_t at = line; at < line + ROWBYTES; ++at) {
      const bool inPart = at >= part.start && at <= part.end;
      const uint8_t byte = inPart ? image[static_cast<size_t>(at)] : 0;
      cells << (inPart ? QString::fromStdString(INTTOHEX(byte, 2)) : QString("  "));
      // Blanks stand for addresses before the part to keep the characters in their columns; after
      // its end nothing is added, so the last line has no trailing blanks there.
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
  // The two searches go by columns alone and may name blank cells outside the part. Clamping to
  // the range keeps the index into dump.bytes valid.
  const int32_t first = std::max(firstSelected(dump, firstLine, firstColumn), dump.range.start);
  const int32_t last = std::min(lastSelected(dump, lastLine, endColumn), dump.range.end);
  QStringList lines;
  QStringList bytes;
  for (int32_t at = first; at <= last; ++at) {
    bytes << QString::fromStdString(
        INTTOHEX(dump.bytes[static_cast<size_t>(at - dump.range.start)], 2));
    // Breaks after an address ending in F, as the dump does, or after the last byte: 020E to 0211
    // gives two lines of two bytes each.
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

// Quotes are tested first, so "A900" in quotes looks for four characters, while A900 without them
// looks for the two bytes A9 and 00. An odd number of digits, as in A9 0, is taken as text with
// its blank. A pair of quotes with nothing between gives no bytes, which find() answers with -1.
std::vector<uint8_t> searchedBytes(const QString& text) {
  const QString said = text.trimmed();
  if (said.size() >= 2 && said.startsWith('"') && said.endsWith('"')) {
    const QByteArray quoted = said.mid(1, said.size() - 2).toLatin1();
    return {quoted.begin(), quoted.end()};
  }
  QString digits = said;
  digits.remove(' ');
  const bool hex = !digits.isEmpty() && digits.size() % 2 == 0 &&
                   std::all_of(digits.begin(), digits.end(), [](QChar c) {
                     return HEXDIGITVALUE(static_cast<uint8_t>(c.toLatin1())) <= 15;
                   });
  const QByteArray bytes = hex ? QByteArray::fromHex(digits.toLatin1()) : said.toLatin1();
  return {bytes.begin(), bytes.end()};
}

bool DumpView::selectBytes(int32_t address, int32_t count) {
  // A count below 1 is taken as 1. The whole run has to lie in the part, or the selection stays as
  // it was.
  const int32_t last = address + std::max(count, 1) - 1;
  if (address < dump_.range.start || last > dump_.range.end) return false;
  // Needs an address within the part, which the test above ensures, so its line is always found.
  // For 0203 it takes the line of 0200 and column 15, or 17 for the end behind the digits.
  const auto positionOf = [this](int32_t at, bool end) {
    const auto line = std::find(dump_.lineAddress.begin(), dump_.lineAddress.end(), at & ~0xF);
    const QTextBlock block =
        document()->findBlockByNumber(static_cast<int>(line - dump_.lineAddress.begin()));
    return block.position() + hexColumn(at & 0xF) + (end ? 2 : 0);
  };
  QTextCursor selection(document());
  selection.setPosition(positionOf(address, false));
  // The anchor stays at the first byte, so a later cursorAddress() gives `address` back, which
  // find() relies on to go on from a match.
  selection.setPosition(positionOf(last, true), QTextCursor::KeepAnchor);
  setTextCursor(selection);
  ensureCursorVisible();
  return true;
}

int32_t DumpView::cursorAddress() const {
  const QTextCursor cursor = textCursor();
  QTextCursor start(document());
  start.setPosition(cursor.selectionStart());
  const int32_t at = firstSelected(dump_, start.blockNumber(), start.positionInBlock());
  // A cursor after the last byte's columns finds no address and falls back to the part's start;
  // one in the notes or in the blanks before the first byte is raised to it.
  return at == INT32_MAX ? dump_.range.start : std::max(at, dump_.range.start);
}

int32_t DumpView::find(const std::vector<uint8_t>& bytes) const {
  if (bytes.empty() || bytes.size() > dump_.bytes.size()) return -1;
  const size_t length = dump_.bytes.size();
  // With a selection the search starts one byte further, so repeating it moves on from the match
  // just selected. A bare cursor lets the byte it stands on match.
  const size_t from = static_cast<size_t>(cursorAddress() - dump_.range.start) +
                      (textCursor().hasSelection() ? 1 : 0);
  for (size_t step = 0; step < length; ++step) {
    // Tries each offset once, going round past the end, so the current match is found again if it
    // is the only one. A match itself does not wrap: in 8 bytes from offset 6, a pair is tried at
    // 6, not at 7, then from 0 on.
    const size_t at = (from + step) % length;
    if (at + bytes.size() <= length &&
        std::equal(bytes.begin(), bytes.end(), dump_.bytes.begin() + static_cast<long>(at)))
      return dump_.range.start + static_cast<int32_t>(at);
  }
  return -1;
}

QString DumpView::hexText() const {
  if (textCursor().hasSelection()) {
    QTextCursor first(document());
    first.setPosition(textCursor().selectionStart());
    QTextCursor end(document());
    end.setPosition(textCursor().selectionEnd());
    const QString selected = selectedHex(dump_, first.blockNumber(), first.positionInBlock(),
                                         end.blockNumber(), end.positionInBlock());
    // A selection that covers no byte, such as one within the notes, falls through to the whole
    // part.
    if (!selected.isEmpty()) return selected;
  }
  return selectedHex(dump_, 0, 0, static_cast<int>(dump_.lines.size()) - 1, INT_MAX);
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
  // No bytes covered means note or header text, which the base class copies as it stands.
  if (hex.isEmpty()) return QPlainTextEdit::createMimeDataFromSelection();
  auto* copied = new QMimeData;
  copied->setText(hex);
  return copied;
}

DumpDialog::DumpDialog(QWidget* parent, Desktop& desktop) : QDialog(parent), desktop_(desktop) {
  setObjectName("FDump");
  PartDialog = new FileChooser(FileChooser::Mode::Save, "PartDialog", this);
  PartDialog->setFilter("All Files", {"*.bin"});
  PartDialog->setDefaultSuffix("bin");
  auto* lgoto = new QLabel("&Go to");
  egoto = new QLineEdit;
  egoto->setObjectName("egoto");
  egoto->setFixedWidth(boxWidth(egoto, 6));
  egoto->setToolTip("An address of the part, in hex");
  lgoto->setBuddy(egoto);
  auto* lfind = new QLabel("F&ind");
  efind = new QLineEdit;
  efind->setObjectName("efind");
  efind->setToolTip(
      "Hex bytes, as A9 00, or text; text in quotes is found as it is. Return "
      "finds the next");
  lfind->setBuddy(efind);
  lfound = new QLabel;
  lfound->setObjectName("lfound");
  lfound->setTextFormat(Qt::PlainText);
  connect(egoto, &QLineEdit::returnPressed, this, &DumpDialog::goTo);
  connect(efind, &QLineEdit::returnPressed, this, &DumpDialog::findNext);
  auto* search = new QHBoxLayout;
  search->addWidget(lgoto);
  search->addWidget(egoto);
  search->addWidget(lfind);
  search->addWidget(efind, 1);
  search->addWidget(lfound);
  memodump = new DumpView;
  memodump->setObjectName("memodump");
  memodump->setReadOnly(true);
  memodump->setLineWrapMode(QPlainTextEdit::NoWrap);
  memodump->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close);
  buttons->button(QDialogButtonBox::Close)->setObjectName("bdumpclose");
  QPushButton* copying = buttons->addButton("&Copy as hex", QDialogButtonBox::ActionRole);
  copying->setObjectName("bcopyhex");
  copying->setToolTip("Copies the hex digits of the bytes selected, or of the whole part");
  QPushButton* saving = buttons->addButton("&Save as binary...", QDialogButtonBox::ActionRole);
  saving->setObjectName("bsavepart");
  saving->setToolTip("Writes the part's bytes, as they are, to a file");
  // Push buttons in a dialog are auto-default unless told otherwise, and a Return typed in the Go
  // to or Find box could then press one of these.
  for (QPushButton* button : {copying, saving})
    button->setAutoDefault(false);
  connect(copying, &QPushButton::clicked, this, &DumpDialog::copyHex);
  connect(saving, &QPushButton::clicked, this, &DumpDialog::savePart);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::close);
  auto* column = new QVBoxLayout(this);
  column->addLayout(search);
  column->addWidget(memodump);
  column->addWidget(buttons);
  const QFontMetrics metrics(memodump->font());
  // A full dump line is 72 characters wide, so the width of 76 leaves four to spare.
  resize(metrics.horizontalAdvance(QString(76, '0')) + 48, 24 * metrics.height());
}

void DumpDialog::goTo() {
  const std::string typed = egoto->text().trimmed().toStdString();
  const HexDump& dump = memodump->dump();
  // The text is validated before it is converted, and selectBytes then refuses a valid word that
  // lies outside the part.
  const bool found = VALIDATEHEXWORD(typed) && memodump->selectBytes(HEXTEXTTOINT(typed), 1);
  lfound->setText(found ? QString()
                        : egoto->text().trimmed() + " is not an address of this part, " +
                              QString::fromStdString(RANGETEXT(dump.range)));
  if (found) memodump->setFocus(Qt::OtherFocusReason);
}

void DumpDialog::findNext() {
  const std::vector<uint8_t> bytes = searchedBytes(efind->text());
  const int32_t at = memodump->find(bytes);
  // Covers an empty search too, since find() gives -1 for no bytes. Otherwise `at` and the length
  // are known to fit the part, and selectBytes below cannot refuse them.
  if (at < 0) {
    lfound->setText("Not found");
    return;
  }
  memodump->selectBytes(at, static_cast<int32_t>(bytes.size()));
  lfound->setText("At " + QString::fromStdString(INTTOHEX(at, 4)));
}

void DumpDialog::copyHex() {
  QGuiApplication::clipboard()->setText(memodump->hexText());
}

// The bytes go in whole or not at all: a file that is there is replaced only when they are
// written, and only when the person says so.
void DumpDialog::savePart() {
  // Set afresh for each save, so a name chosen earlier for another part is not offered again: part
  // 3 starts as part3.bin.
  PartDialog->setFileName(QString("part%1.bin").arg(part_.number));
  if (!desktop_.chooseFile(this, *PartDialog)) return;
  const QString name = PartDialog->fileName();
  // setUpFileDialog turns off the dialog's own question about overwriting, so this is the one that
  // is asked.
  if (QFileInfo::exists(name) &&
      !desktop_.askYesNo(this, "File exists", "Overwrite existing file " + name + " ?"))
    return;
  // QSaveFile writes to a temporary file and puts it in place of `name` in commit(). When a step
  // before that fails, the chain stops and the old file stays.
  QSaveFile out(name);
  const std::vector<uint8_t>& bytes = memodump->dump().bytes;
  const bool written =
      out.open(QIODevice::WriteOnly) &&
      out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size())) ==
          static_cast<qint64>(bytes.size()) &&
      out.commit();
  if (!written) desktop_.error(this, name + ": " + out.errorString());
}

// `part` and `dump` must belong together: the title and the suggested file name come from the
// first, the bytes shown and saved from the second. The same dialog is used again for the next
// part, so the message of the last search is cleared, and raise() and activateWindow() bring
// forward one that is already open.
void DumpDialog::showPart(const PartInfo& part, const HexDump& dump) {
  part_ = part;
  lfound->clear();
  setWindowTitle(partText(part));
  memodump->setAccessibleName("Bytes of part " + QString::number(part.number));
  memodump->showDump(dump);
  show();
  raise();
  activateWindow();
  memodump->setFocus(Qt::OtherFocusReason);
}

}  // namespace zanthery::gui
