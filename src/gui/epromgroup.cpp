/*
 * Holds the settings for how the image is written and turns them into RunSteps. The constructor
 * builds the boxes and lists in checkedBoxes_ a test for each box that can be judged by itself;
 * crossCheck covers what depends on several boxes or on the output format. addTo reports no errors
 * and skips or defaults what does not parse, so the checks belong before it. showApplicable must
 * have seen the output format first, because both crossCheck and addTo read whether a box is
 * enabled. Changes that bear on the image are announced through imageChanged.
 */
#include "epromgroup.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <optional>
#include <string>

#include "checksums.h"
#include "desktop.h"
#include "numbertext.h"
#include "romsteps.h"
#include "steptext.h"

namespace zanthery::gui {

namespace {

const char* const CHIPREFUSED =
    "Not a valid chip size, must be an EPROM as 2764 or 27C256, a size as 8K, or a power of two "
    "in hex";
const char* const MIRRORREFUSED =
    "Not a valid size to mirror to, must be an EPROM as 27256, a size as 32K, or a power of two "
    "in hex";
const char* const EXECREFUSED =
    "Not a valid execution address, must be keep, none, or hex 0 .. FFFF";
const char* const LINEBYTESREFUSED = "Not a valid number of bytes per line, must be 1 .. 255";
const char* const CHECKSUMRANGEREFUSED =
    "Not a valid checksum range, must be hex START-END or START+LEN, END from START to FFFF";
const char* const CHECKSUMATREFUSED = "Not a valid checksum address, must be hex 0 .. FFFF";
const char* const MERGEATREFUSED = "Not a valid address to merge at, must be hex 0 .. FFFF";

// Blanks around an entry are dropped here, so the tests and addTo see the same text.
std::string text(const QString& box) {
  return box.trimmed().toStdString();
}

// An empty box passes in these tests, as it means that the setting is not used.
bool holdsChip(const QString& box) {
  return text(box).empty() || PARSECHIPSIZE(text(box));
}

bool holdsExec(const QString& box) {
  const QString said = box.trimmed().toLower();
  return said.isEmpty() || said == "keep" || said == "none" || VALIDATEHEXWORD(text(box));
}

// Gives 0 both for an empty box and for one outside 1 to 255; addTo hands that 0 on where no
// number of its own is set. Only decimal is read, so 0x10 gives 0 and not 16.
int lineBytesOf(const QString& box) {
  bool number = false;
  const int value = box.trimmed().toInt(&number, 10);
  return number && value >= 1 && value <= 255 ? value : 0;
}

// Tells the empty box, which is fine, from a wrong number, as lineBytesOf gives 0 for both.
bool holdsLineBytes(const QString& box) {
  return box.trimmed().isEmpty() || lineBytesOf(box) > 0;
}

bool holdsRange(const QString& box) {
  return text(box).empty() || PARSERANGE(text(box));
}

bool holdsWord(const QString& box) {
  return text(box).empty() || VALIDATEHEXWORD(text(box));
}

// The list only suggests sizes and others can be typed. Its first entry is empty, so the box
// starts with no chip chosen, and NoInsert keeps a typed size from joining the list on Return.
QComboBox* chipBox(const char* name) {
  auto* box = named(new QComboBox, name);
  box->setEditable(true);
  box->addItems({"", "2716", "2732", "2764", "27128", "27256", "27512"});
  box->lineEdit()->setPlaceholderText("none");
  box->setInsertPolicy(QComboBox::NoInsert);
  return box;
}

}  // namespace

EpromGroup::EpromGroup(QWidget* parent) : QGroupBox("&Build the EPROM", parent) {
  setObjectName("geprom");
  setToolTip("How the image is written: applied after the steps above");
  auto* lchipsize = named(new QLabel("Chip size"), "lchipsize");
  cchipsize = chipBox("cchipsize");
  auto* lmirror = named(new QLabel("&Mirror to"), "lmirror");
  cmirror = chipBox("cmirror");
  lexec = named(new QLabel("E&xecution address"), "lexec");
  eexec = named(new QLineEdit, "eexec");
  auto* llanes = named(new QLabel("Byte lanes"), "llanes");
  clanes = named(new QComboBox, "clanes");
  clanes->addItems({"none", "2", "4"});
  llinebytes = named(new QLabel("B&ytes per line"), "llinebytes");
  elinebytes = named(new QLineEdit, "elinebytes");
  chkcrlf = named(new QCheckBox("&Windows line ends (CR LF)"), "chkcrlf");
  auto* lchecksum = named(new QLabel("Chec&ksum"), "lchecksum");
  cchecksum = named(new QComboBox, "cchecksum");
  // Has to stay at index 0: checksumText and crossCheck take an index above 0 as a checksum
  // chosen.
  cchecksum->addItem("none");
  for (const ChecksumKindRow& row : CHECKSUMKINDS)
    cchecksum->addItem(QString::fromUtf8(row.name.data(), static_cast<qsizetype>(row.name.size())));
  auto* lchecksumrange = named(new QLabel("over"), "lchecksumrange");
  echecksumrange = named(new QLineEdit, "echecksumrange");
  auto* lchecksumat = named(new QLabel("at"), "lchecksumat");
  echecksumat = named(new QLineEdit, "echecksumat");
  chkchecksumbe = named(new QCheckBox("high byte first"), "chkchecksumbe");
  auto* lmerge = named(new QLabel("Mer&ge with"), "lmerge");
  tmerge = named(new QTableWidget(0, 2), "tmerge");
  bmergeadd = named(new QPushButton("Add..."), "bmergeadd");
  bmergeremove = named(new QPushButton("Remove"), "bmergeremove");
  chkhashes = named(new QCheckBox("Hashes of the files written"), "chkhashes");

  const std::tuple<QLabel*, QWidget*, const char*> tips[] = {
      {lchipsize, cchipsize,
       "Writes each window of this size that holds a byte as an EPROM file of its own, from "
       "0000, the fill byte (or FF) where the image holds none: 2764, 27C256, 8K or a power of "
       "two in hex. Empty: the image is written whole"},
      {lmirror, cmirror,
       "Repeats each chip up to this size, for a smaller chip in a larger socket. Empty: no "
       "mirror"},
      {lexec, eexec,
       "Writes HEX, or with keep the execution address the input names, where the output "
       "format has a place for it; none drops it. Empty: as the format writes it"},
      {llanes, clanes,
       "Writes 2 or 4 byte lanes, lane k the bytes at addresses k modulo N, each a file of its "
       "own with _k before the extension"},
      {llinebytes, elinebytes,
       "Data bytes in each record or line of a text format, 1 to 255 (252 for S-records). "
       "Empty: the format's own"},
      {lchecksum, cchecksum,
       "Computes this checksum over the range (empty: every filled address but those written) "
       "and writes it at the address, low byte first unless high byte first is checked"},
      {lmerge, tmerge,
       "Files read into the same image after the file to convert, each at its address where it "
       "carries none (empty: the Start address); bytes they hold in common must agree"},
  };
  // The buddy makes a label's shortcut key lead to its box, and both show the same tip.
  // showApplicable later builds on these tips.
  for (const auto& [label, box, tip] : tips) {
    label->setBuddy(box);
    label->setToolTip(tip);
    box->setToolTip(tip);
  }
  chkcrlf->setToolTip("Ends the lines of a text format with CR LF instead of LF");
  chkhashes->setToolTip(
      "After a run, one line a file written in the status box: its name, size, CRC-32, MD5 and "
      "SHA-1, as ROM sets list them");
  for (QComboBox* chip : {cchipsize, cmirror})
    chip->setFixedWidth(boxWidth(chip, 12));
  eexec->setFixedWidth(boxWidth(eexec, 8));
  eexec->setPlaceholderText("as read");
  elinebytes->setFixedWidth(boxWidth(elinebytes, 5));
  elinebytes->setPlaceholderText("own");
  echecksumrange->setFixedWidth(boxWidth(echecksumrange, 12));
  echecksumrange->setPlaceholderText("filled");
  echecksumat->setFixedWidth(boxWidth(echecksumat, 6));
  tmerge->setHorizontalHeaderLabels({"File", "At"});
  tmerge->setAccessibleName("Files to merge with");
  tmerge->verticalHeader()->hide();
  tmerge->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
  tmerge->horizontalHeader()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
  tmerge->setSelectionBehavior(QAbstractItemView::SelectRows);
  // With it on, Tab would step from cell to cell inside the table instead of on to the next box of
  // tabOrder().
  tmerge->setTabKeyNavigation(false);
  // Room for the header and two rows; further files scroll.
  tmerge->setFixedHeight(tmerge->horizontalHeader()->sizeHint().height() +
                         2 * tmerge->verticalHeader()->defaultSectionSize() + 4);
  // The group opens no file dialog itself. It passes the wish on, and a file enters the table
  // through addMerged.
  connect(bmergeadd, &QPushButton::clicked, this, &EpromGroup::mergeWanted);
  connect(bmergeremove, &QPushButton::clicked, this, [this] {
    // currentRow() is -1 when no row is current. Removing a row changes no cell, so cellChanged
    // stays silent and the signal is sent by hand.
    const int row = tmerge->currentRow();
    if (row >= 0) tmerge->removeRow(row);
    emit imageChanged();
  });
  connect(tmerge, &QTableWidget::cellChanged, this, &EpromGroup::imageChanged);
  connect(cchecksum, &QComboBox::currentIndexChanged, this, &EpromGroup::imageChanged);
  connect(chkchecksumbe, &QCheckBox::toggled, this, &EpromGroup::imageChanged);
  // editingFinished comes on Return or when the box loses the focus, so a half-typed address does
  // not set off a change with each key.
  for (QLineEdit* box : {eexec, echecksumrange, echecksumat})
    connect(box, &QLineEdit::editingFinished, this, &EpromGroup::imageChanged);

  // Each entry joins a box, the test for its text and the message for when that test fails. The
  // mirror box shares the chip size's test but has its own message.
  checkedBoxes_ = {
      {cchipsize->lineEdit(), holdsChip, CHIPREFUSED, nullptr},
      {cmirror->lineEdit(), holdsChip, MIRRORREFUSED, nullptr},
      {eexec, holdsExec, EXECREFUSED, nullptr},
      {elinebytes, holdsLineBytes, LINEBYTESREFUSED, nullptr},
      {echecksumrange, holdsRange, CHECKSUMRANGEREFUSED, nullptr},
      {echecksumat, holdsWord, CHECKSUMATREFUSED, nullptr},
  };

  auto* grid = new QGridLayout(this);
  grid->addWidget(lchipsize, 0, 0);
  grid->addWidget(cchipsize, 0, 1, Qt::AlignLeft);
  grid->addWidget(lmirror, 0, 3);
  grid->addWidget(cmirror, 0, 4, Qt::AlignLeft);
  grid->addWidget(lexec, 1, 0);
  grid->addWidget(eexec, 1, 1, Qt::AlignLeft);
  grid->addWidget(llanes, 1, 3);
  grid->addWidget(clanes, 1, 4, Qt::AlignLeft);
  grid->addWidget(llinebytes, 2, 0);
  grid->addWidget(elinebytes, 2, 1, Qt::AlignLeft);
  grid->addWidget(chkcrlf, 2, 3, 1, 3);
  grid->addWidget(lchecksum, 3, 0);
  grid->addWidget(cchecksum, 3, 1, Qt::AlignLeft);
  grid->addWidget(lchecksumrange, 3, 3);
  grid->addWidget(echecksumrange, 3, 4, Qt::AlignLeft);
  grid->addWidget(chkchecksumbe, 4, 1);
  grid->addWidget(lchecksumat, 4, 3);
  grid->addWidget(echecksumat, 4, 4, Qt::AlignLeft);
  auto* mergeButtons = new QVBoxLayout;
  mergeButtons->addWidget(bmergeadd);
  mergeButtons->addWidget(bmergeremove);
  mergeButtons->addStretch(1);
  grid->addWidget(lmerge, 5, 0, Qt::AlignTop);
  grid->addWidget(tmerge, 5, 1, 1, 5);
  grid->addLayout(mergeButtons, 5, 6);
  grid->addWidget(chkhashes, 6, 0, 1, 4);
  // Column 2 holds no box of its own and parts the two halves of the grid; column 5 takes up the
  // spare width, so the boxes keep their places at the left.
  grid->setColumnMinimumWidth(2, fontMetrics().height());
  grid->setColumnStretch(5, 1);
}

// The line edits send no editingFinished when cleared by code, so imageChanged does not tell of
// their change here.
void EpromGroup::clear() {
  for (QComboBox* chip : {cchipsize, cmirror})
    chip->setCurrentText({});
  for (QLineEdit* box : {eexec, elinebytes, echecksumrange, echecksumat})
    box->clear();
  clanes->setCurrentIndex(0);
  cchecksum->setCurrentIndex(0);
  for (QCheckBox* check : {chkcrlf, chkchecksumbe, chkhashes})
    check->setChecked(false);
  tmerge->setRowCount(0);
}

// "crc32:E000-FFFD@FFFE,be", as --checksum takes it; empty for none.
QString EpromGroup::checksumText() const {
  // Covers "none" at 0 and also -1, which a combo box gives when nothing is selected.
  if (cchecksum->currentIndex() <= 0) return {};
  QString said = cchecksum->currentText();
  if (!echecksumrange->text().trimmed().isEmpty()) said += ":" + echecksumrange->text().trimmed();
  // The address is added even when empty, which leaves the text ending in "@". crossCheck asks for
  // the address before it parses this text.
  said += "@" + echecksumat->text().trimmed();
  if (chkchecksumbe->isChecked()) said += ",be";
  // Hex digits are lowered along with the name, so an entry in either case gives the same text.
  return said.toLower();
}

// A mirror is read only with a valid chip size and is 0 when its box is empty. Merged files and
// the checksum are appended to what `steps` already holds, so calling this twice on the same
// object would add them twice.
void EpromGroup::addTo(RunSteps& steps) const {
  if (const auto size = PARSECHIPSIZE(text(cchipsize->currentText()))) {
    steps.chips.size = *size;
    steps.chips.mirror = PARSECHIPSIZE(text(cmirror->currentText())).value_or(0);
  }
  const QString exec = eexec->text().trimmed().toLower();
  if (exec == "keep") steps.exec = RunSteps::Exec::Keep;
  if (exec == "none") steps.exec = RunSteps::Exec::Drop;
  // `exec` is already in lower case, so Keep or KEEP was caught above; what is left is converted
  // only when it is a valid hex word.
  if (eexec->isEnabled() && VALIDATEHEXWORD(exec.toStdString())) {
    steps.exec = RunSteps::Exec::Address;
    steps.execAddress = {true, HEXTEXTTOINT(exec.toStdString()), "Execution address"};
  }
  // Comes last on purpose: a keep or none still standing in the disabled box was taken above and
  // is undone here.
  if (!eexec->isEnabled()) steps.exec = RunSteps::Exec::AsRead;
  steps.lanes = clanes->currentIndex() == 0 ? 0 : clanes->currentText().toInt();
  // A disabled box keeps its text, so it is the enabled state that decides whether the number
  // counts.
  if (elinebytes->isEnabled()) steps.lineBytes = lineBytesOf(elinebytes->text());
  steps.crlf = chkcrlf->isEnabled() && chkcrlf->isChecked();
  // Parsed from the same text that crossCheck tests, so a checksum accepted there is the one added
  // here.
  if (const auto checksum = PARSECHECKSUM(checksumText().toStdString()))
    steps.image.rom.checksums.push_back(*checksum);
  for (int row = 0; row < tmerge->rowCount(); ++row) {
    // The address cell may have no item, so it is tested first. The file cell is used without a
    // test, as addMerged always sets it.
    const QString at = tmerge->item(row, 1) ? tmerge->item(row, 1)->text().trimmed() : QString();
    // The cell shows only the file's name; the full one is kept under UserRole.
    const std::string name = fileSystemName(tmerge->item(row, 0)->data(Qt::UserRole).toString());
    // An address that is not a hex word ends up as none given, just like an empty one, so
    // crossCheck has to catch it beforehand.
    steps.merged.push_back({name, at.isEmpty() || !VALIDATEHEXWORD(at.toStdString())
                                      ? std::nullopt
                                      : std::optional<int32_t>(HEXTEXTTOINT(at.toStdString()))});
  }
}

// addTo does not put this into the steps, so a caller has to ask for it separately.
bool EpromGroup::hashes() const {
  return chkhashes->isChecked();
}

// A mirror needs its chip, and a size no smaller; a checksum its address, and a place the
// engine takes; bytes per line no more than the format's records hold; an address to merge at
// that is one.
const CheckedBox* EpromGroup::crossCheck(const Format& output) const {
  // The result points into this object: crossRefusal_ holds the entry and crossText_ the bytes
  // that it points to. Both are overwritten by the next refusal, so the pointer should not be kept
  // beyond the next call.
  const auto refuse = [this](QLineEdit* box, const QByteArray& why) {
    crossText_ = why;
    crossRefusal_ = {box, nullptr, crossText_.constData(), nullptr};
    return &crossRefusal_;
  };
  const auto chip = PARSECHIPSIZE(text(cchipsize->currentText()));
  const auto mirror = PARSECHIPSIZE(text(cmirror->currentText()));
  // Equal sizes pass: a chip of 8K may be mirrored to 8K or 32K, while a chip of 32K with a mirror
  // of 8K is refused, as is a mirror without a chip.
  if (mirror && (!chip || *mirror < *chip))
    return refuse(cmirror->lineEdit(), "Mirror to needs a chip size, and one no larger than it");
  // Tested before the parse below, so that a missing address gets its own message and not the
  // general one.
  if (cchecksum->currentIndex() > 0 && echecksumat->text().trimmed().isEmpty())
    return refuse(echecksumat, "A checksum needs the address it is written at, hex 0 .. FFFF");
  if (cchecksum->currentIndex() > 0 && !PARSECHECKSUM(checksumText().toStdString()))
    return refuse(echecksumat,
                  "Not a valid checksum: its bytes must lie at FFFF or below, and a "
                  "checksum that makes a sum come out within its range");
  const int lineBytes = lineBytesOf(elinebytes->text());
  // The box's own test allows up to 255, but a format may hold fewer: 255 passes there and is
  // refused here when maxLineBytes is 252. An empty box counts as 0 and passes.
  if (elinebytes->isEnabled() && lineBytes > output.maxLineBytes)
    return refuse(elinebytes, QByteArray("Not a valid number of bytes per line for ") +
                                  captionOf(output).toUtf8() + ", must be 1 .. " +
                                  QByteArray::number(output.maxLineBytes));
  for (int row = 0; row < tmerge->rowCount(); ++row) {
    const QTableWidgetItem* at = tmerge->item(row, 1);
    // A table cell is no line edit, so the refusal names no box.
    if (at && !holdsWord(at->text())) return refuse(nullptr, MERGEATREFUSED);
  }
  return nullptr;
}

// Call this when the output format changes. Disabled boxes keep what was typed in them, and it
// comes back into use with a format that takes it.
void EpromGroup::showApplicable(const Format& output) {
  const bool exec = output.holdsExecAddress;
  const bool lines = output.lines();
  lexec->setEnabled(exec);
  eexec->setEnabled(exec);
  for (QWidget* box : std::initializer_list<QWidget*>{llinebytes, elinebytes, chkcrlf})
    box->setEnabled(lines);
  const QString notUsed = "Not used with the checked formats. ";
  // The mark is taken off before it is put on again, and section() cuts the old ending, so
  // repeated calls do not make the tip longer. Where the ending is not there yet, section() gives
  // the whole tip. A tip's own text must therefore not contain ". Used with".
  const QString execTip = eexec->toolTip().remove(notUsed);
  eexec->setToolTip((exec ? QString() : notUsed) + execTip.section(". Used with", 0, 0) +
                    ". Used with output formats that hold an execution address.");
  // Copied after the box's tip is complete, so the label says the same.
  lexec->setToolTip(eexec->toolTip());
  for (QWidget* box : std::initializer_list<QWidget*>{llinebytes, elinebytes, chkcrlf}) {
    const QString tip = box->toolTip().remove(notUsed).section(". Used with", 0, 0);
    box->setToolTip((lines ? QString() : notUsed) + tip + ". Used with text output formats.");
  }
}

void EpromGroup::addMerged(const QString& name, const QString& at) {
  const int row = tmerge->rowCount();
  tmerge->insertRow(row);
  // Only the last part of the path is shown, to keep the column short; addTo and merged() read the
  // full name from UserRole, and the tip shows it.
  auto* file = new QTableWidgetItem(QFileInfo(name).fileName());
  file->setData(Qt::UserRole, name);
  file->setToolTip(plainTip(name));
  // The name cannot be edited, since a change would alter the text shown but not the name under
  // UserRole. The address cell stays editable.
  file->setFlags(file->flags() & ~Qt::ItemIsEditable);
  tmerge->setItem(row, 0, file);
  tmerge->setItem(row, 1, new QTableWidgetItem(at));
  emit imageChanged();
}

QStringList EpromGroup::merged() const {
  QStringList names;
  for (int row = 0; row < tmerge->rowCount(); ++row) {
    const QString at = tmerge->item(row, 1) ? tmerge->item(row, 1)->text().trimmed() : QString();
    // Gives "b.bin@8000", or "b.bin" where the address is empty. Unlike addTo, it passes on an
    // address as typed, valid or not.
    names << tmerge->item(row, 0)->data(Qt::UserRole).toString() + (at.isEmpty() ? "" : "@" + at);
  }
  return names;
}

// Follows the grid row by row, so a box moved in the layout should move here too. The constructor
// sets no tab order itself.
QList<QWidget*> EpromGroup::tabOrder() const {
  return {cchipsize,      cmirror,       eexec,       clanes, elinebytes, chkcrlf,      cchecksum,
          echecksumrange, chkchecksumbe, echecksumat, tmerge, bmergeadd,  bmergeremove, chkhashes};
}

}  // namespace zanthery::gui
