#include "convertwindow.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScopedValueRollback>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QShortcut>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QStyle>
#include <QTableWidget>
#include <QTextCursor>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>
#include <algorithm>
#include <span>
#include <vector>

#include "detect.h"
#include "dumpdialog.h"
#include "epromgroup.h"
#include "memorymap.h"
#include "numbertext.h"
#include "outputname.h"
#include "readnotes.h"
#include "resultline.h"
#include "run.h"
#include "shapegroup.h"
#include "state.h"
#include "statusbox.h"
#include "steptext.h"
#include "windowhost.h"

#ifndef ZANTHERY_UPDATE_URL
#error "the build names the update page in ZANTHERY_UPDATE_URL"
#endif

namespace zanthery::gui {

namespace {

const QString ALLFILES = QStringLiteral("All Files");
const char* const STARTADDRESSREFUSED = "Not a valid start address, must be hex 0 .. FFFF";
// A tape holds its ID in one byte.
const char* const TAPEIDREFUSED = "Not a valid Tape ID, must be hex 00 .. FF";

// 605 x 837, the menu bar included.
const QSize DEFAULTSIZE(605, 837);
// Typing in a box that shapes the image shows its effect once the keys pause this long, so no
// key waits for a read.
constexpr int PREVIEWPAUSE = 150;
// A file larger than this is read for the preview only when its name or format is chosen, or a
// box's editing is done, never while a box is being typed in.
constexpr qint64 PREVIEWTYPING = 4 << 20;
// The files chosen last, for File > Recent files, and how many.
const QString RECENTKEY = QStringLiteral("recent/files");
constexpr qsizetype RECENTFILES = 8;
// The formats checked last, which the next launch checks again.
const QString INPUTKEY = QStringLiteral("formats/input");
const QString OUTPUTKEY = QStringLiteral("formats/output");
// What About names beside the version.
const char* const LICENCE = "Free software under the MIT licence";
const char* const PROJECTADDRESS = "https://zanthery.org/";
// The size the person left the window at, which the next launch opens at.
const QString SIZEKEY = QStringLiteral("window/size");

// Top to bottom as the groups show them; the run's dispatch follows its own order. A format with
// a button in a group that its order does not name comes after these, in the table's order.
const char* const INPUTORDER[] = {"bin", "prg",  "hex", "ihex",  "mos",
                                  "tim", "srec", "kim", "apple1"};
const char* const OUTPUTORDER[] = {"bin", "prg",  "hex",    "ihex", "mos",
                                   "tim", "srec", "apple1", "kim",  "asm"};

// The formats of a group's buttons, top to bottom; `button` is the row's field that names its
// button in that group.
std::vector<const Format*> groupFormats(std::span<const char* const> order,
                                        std::string_view Format::*button) {
  std::vector<const Format*> formats;
  for (const char* key : order)
    formats.push_back(&FORMAT(key));
  for (const Format& format : FORMATS) {
    if (!(format.*button).empty() &&
        std::find(formats.begin(), formats.end(), &format) == formats.end()) {
      formats.push_back(&format);
    }
  }
  return formats;
}

// A group of format buttons: the formats top to bottom, and the row field that names a button.
struct FormatButtons {
  std::vector<const Format*> formats;
  std::string_view Format::*name;
};

const FormatButtons INPUTBUTTONS{groupFormats(INPUTORDER, &Format::inputButton),
                                 &Format::inputButton};
const FormatButtons OUTPUTBUTTONS{groupFormats(OUTPUTORDER, &Format::outputButton),
                                  &Format::outputButton};

// The format of the button with this id, its place in the group's order.
const Format& formatOf(const FormatButtons& group, int id) {
  return *group.formats[static_cast<size_t>(id)];
}

// ".pap" of MOS papertape's ".pap" and ".ptp".
QString usualExtension(const Format& format) {
  return QString::fromUtf8(format.extensions[0].data(),
                           static_cast<qsizetype>(format.extensions[0].size()));
}

bool holdsStartAddress(const QString& text) {
  return VALIDATEHEXWORD(text.toStdString());
}

bool holdsTapeId(const QString& text) {
  return hexByte(text.toStdString()).has_value();
}

int buttonOf(const FormatButtons& group, const Format& format) {
  const auto found = std::find(group.formats.begin(), group.formats.end(), &format);
  return found == group.formats.end() ? -1 : static_cast<int>(found - group.formats.begin());
}

QStringList masksOf(const Format& format) {
  QStringList masks;
  for (const std::string& mask : format.masks())
    masks.append(QString::fromStdString(mask));
  return masks;
}

// A box the checked formats do not read is disabled, and so out of the Tab order; it keeps its
// value for when a format reads it again. Its tooltip says which formats do.
void showApplies(QLabel& label, QWidget& box, bool applies, const QString& use,
                 const QString& usedWith) {
  label.setForegroundRole(applies ? QPalette::WindowText : QPalette::PlaceholderText);
  label.setEnabled(applies);
  box.setEnabled(applies);
  const QString tip = (applies ? QString() : QString("Not used with the checked formats. ")) + use +
                      ". Used with " + usedWith + ".";
  label.setToolTip(tip);
  box.setToolTip(tip);
}

// "Binary (.bin) or HEX (.hex)": the captions of the formats of a group that `uses` picks.
QString formatsThat(const FormatButtons& group, bool (*uses)(const Format&)) {
  QStringList captions;
  for (const Format* format : group.formats) {
    if (uses(*format)) captions << captionOf(*format);
  }
  if (captions.size() < 2) return captions.join(QString());
  const QString last = captions.takeLast();
  return captions.join(", ") + " or " + last;
}

// The name box shows the chosen file without its folder, so a name typed there lives in the
// chooser's current folder; a typed path stands as it is.
QString nameInFolder(const FileChooser& chooser, const QString& typed) {
  const QString folder = chooser.dialogFolder();
  if (typed.isEmpty() || folder.isEmpty() || typed.contains('/')) return typed;
  return QDir(folder).filePath(typed);
}

void seed(FileChooser& chooser, const QLineEdit& box) {
  if (box.text().isEmpty()) return;
  chooser.setFileName(nameInFolder(chooser, box.text()));
}

// The desktop's usual place, ~/.config/Zanthery/Zanthery.conf. It holds the choosers' last
// folders and the window's size, nothing else: every control starts as FormCreate sets it.
QSettings settings() {
  return QSettings(QStringLiteral("Zanthery"), QStringLiteral("Zanthery"));
}

QString folderKey(const FileChooser& chooser) {
  return chooser.objectName() + "/folder";
}

QString droppedFile(const QMimeData* data) {
  if (!data->hasUrls()) return {};
  for (const QUrl& url : data->urls()) {
    if (url.isLocalFile()) return url.toLocalFile();
  }
  return {};
}

// A group of format buttons that Tab and its letter enter at the checked button, whichever was
// clicked last: only the checked one is in the Tab order, and the arrow keys move from it.
class FormatGroup : public QGroupBox {
 public:
  using QGroupBox::QGroupBox;
  QButtonGroup* buttons = nullptr;

 protected:
  bool event(QEvent* event) override {
    if (event->type() == QEvent::Shortcut && buttons && buttons->checkedButton()) {
      buttons->checkedButton()->setFocus(Qt::ShortcutFocusReason);
      return true;
    }
    return QGroupBox::event(event);
  }
};

QGroupBox* formatGroup(const FormatButtons& rows, const char* name, const char* title,
                       QButtonGroup*& buttons) {
  auto* group = named(new FormatGroup(QString::fromLatin1(title)), name);
  auto* column = new QVBoxLayout(group);
  // Twice the Part's buttons fit where those alone stood: the buttons touch, and share what room
  // the window gives the group beyond that.
  column->setSpacing(0);
  buttons = new QButtonGroup(group);
  for (size_t id = 0; id < rows.formats.size(); ++id) {
    const Format& format = *rows.formats[id];
    auto* button =
        named(new QRadioButton(captionOf(format)), std::string(format.*rows.name).c_str());
    // Equal shares of the group's height, however tall the window is.
    button->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    buttons->addButton(button, static_cast<int>(id));
    column->addWidget(button);
    button->setFocusPolicy(Qt::ClickFocus);
    QObject::connect(button, &QRadioButton::toggled, button, [button](bool checked) {
      button->setFocusPolicy(checked ? Qt::StrongFocus : Qt::ClickFocus);
    });
  }
  group->buttons = buttons;
  return group;
}

}  // namespace

// A press that took the focus from a box whose check then showed a message: its release went to
// the message, so the control under it would stay drawn pressed. The press is dropped whole, and
// the person clicks again once they have read the message.
class PressDropper : public QObject {
 public:
  using QObject::QObject;

  void arm() {
    QCoreApplication::instance()->installEventFilter(this);
    // Only the press on its way now; nothing later.
    QTimer::singleShot(0, this, &PressDropper::disarm);
  }
  void disarm() { QCoreApplication::instance()->removeEventFilter(this); }

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() != QEvent::MouseButtonPress) return false;
    disarm();
    return true;
  }
};

TFConvert::TFConvert(std::unique_ptr<Desktop> desktop, QWidget* parent)
    : QMainWindow(parent), desktop_(std::move(desktop)) {
  Loaddialog = new FileChooser(FileChooser::Mode::Open, "Loaddialog", this);
  SaveDialog = new FileChooser(FileChooser::Mode::Save, "SaveDialog", this);
  pressDropper_ = new PressDropper(this);
  restoreFolders();
  createMenus();
  auto* content = new QWidget;
  auto* rows = new QVBoxLayout(content);
  rows->addLayout(createFileRows());
  rows->addLayout(createFormatRow(), 3);
  gshape = new ShapeGroup;
  rows->addWidget(gshape);
  geprom = new EpromGroup;
  rows->addWidget(geprom);
  MergeDialog = new FileChooser(FileChooser::Mode::Open, "MergeDialog", this);
  MergeDialog->setFilter(ALLFILES, {"*"});
  connect(geprom, &EpromGroup::mergeWanted, this, [this] {
    MergeDialog->setFolder(Loaddialog->dialogFolder());
    if (desktop_->chooseFile(this, *MergeDialog)) geprom->addMerged(MergeDialog->fileName());
  });
  connect(geprom, &EpromGroup::imageChanged, this, &TFConvert::preview);
  createStatusBox();
  rows->addWidget(lstatus);
  rows->addWidget(memostatus, 4);
  presult = new ResultLine;
  connect(presult, &ResultLine::openFolder, this,
          [this](const QString& folder) { openFolder(folder); });
  rows->addWidget(presult);
  QLayout* previewRow = createPreview();
  rows->addLayout(previewRow);
  setCentralWidget(scrolled(content));
  checkedBoxes_ = {
      {estartaddress, holdsStartAddress, STARTADDRESSREFUSED, "0000"},
      {etapeID, holdsTapeId, TAPEIDREFUSED, "00"},
  };
  std::vector<CheckedBox> steps = gshape->checkedBoxes();
  steps.insert(steps.end(), geprom->checkedBoxes().begin(), geprom->checkedBoxes().end());
  checkedBoxes_.insert(checkedBoxes_.end(), steps.begin(), steps.end());
  for (const CheckedBox& step : steps) {
    connect(step.box, &QLineEdit::editingFinished, this, [this, box = step.box] {
      checkEdited(*box);
      preview();
    });
    connect(step.box, &QLineEdit::textEdited, this, &TFConvert::previewSoon);
  }
  connect(estartaddress, &QLineEdit::textEdited, this, &TFConvert::previewSoon);
  connect(gshape->findChild<QCheckBox*>("chkjoin"), &QCheckBox::toggled, this, &TFConvert::preview);
  previewTimer_ = new QTimer(this);
  previewTimer_->setSingleShot(true);
  previewTimer_->setInterval(PREVIEWPAUSE);
  connect(previewTimer_, &QTimer::timeout, this, &TFConvert::preview);
  orderTabs();
  acceptDroppedFiles();
  // What goes below the status box adds its own height; the status box keeps its size.
  resize(DEFAULTSIZE + QSize(0, geprom->sizeHint().height() + presult->sizeHint().height() +
                                    previewRow->sizeHint().height() + 3 * rows->spacing()));
  const QSize remembered = settings().value(SIZEKEY).toSize();
  if (remembered.isValid()) resize(remembered);
  FormCreate();
  restoreFormats();
  connect(inputButtons_, &QButtonGroup::idToggled, this, &TFConvert::rememberFormats);
  connect(outputButtons_, &QButtonGroup::idToggled, this, &TFConvert::rememberFormats);
}

// On a screen too small for every control at once, as at twice the scale on 1280 x 1024, the
// controls scroll; the Tab key scrolls to the control it reaches.
QScrollArea* TFConvert::scrolled(QWidget* content) {
  auto* area = new QScrollArea;
  scroll_ = area;
  // Tab goes from control to control, never to the area around them.
  area->setFocusPolicy(Qt::NoFocus);
  area->setWidget(content);
  area->setWidgetResizable(true);
  area->setFrameShape(QFrame::NoFrame);
  // A control that takes the focus otherwise, by its letter or as a refused box does after its
  // message, scrolls into view too.
  // The focus coming back with the window's activation, as after a click in another window or
  // on the window itself, leaves the view where it is: on the result of a run, say.
  connect(qApp, &QApplication::focusChanged, area, [area](QWidget* old, QWidget* now) {
    if (old && now && area->widget()->isAncestorOf(now)) area->ensureWidgetVisible(now);
  });
  return area;
}

// The boxes lose their focus as they go, and their editing-done handlers must not run on a
// window that is half gone.
TFConvert::~TFConvert() {
  for (QLineEdit* box : {ehexloadfile, ehexsavefile})
    box->disconnect(this);
  for (const CheckedBox& checked : checkedBoxes_)
    checked.box->disconnect(this);
}

// The menus and the window's keys.
void TFConvert::createMenus() {
  MainMenu1 = named(menuBar(), "MainMenu1");
  MainMenu1->setAccessibleName("Main menu");
  MenuFile = named(MainMenu1->addMenu("&File"), "MenuFile");
  MenuOpen = named(MenuFile->addAction("&Open..."), "MenuOpen");
  MenuSaveTo = named(MenuFile->addAction("&Save to..."), "MenuSaveTo");
  MenuRecent = named(MenuFile->addMenu("&Recent files"), "MenuRecent");
  MenuFile->addSeparator();
  MenuExit = named(MenuFile->addAction("E&xit"), "MenuExit");
  MenuOpen->setShortcut(QKeySequence::Open);
  MenuSaveTo->setShortcut(QKeySequence::Save);
  connect(MenuOpen, &QAction::triggered, this, &TFConvert::bloadClick);
  connect(MenuSaveTo, &QAction::triggered, this, &TFConvert::bsaveClick);
  showRecentFiles();
  Menuhelp = named(MainMenu1->addMenu("&Help"), "Menuhelp");
  MenuHelphelp = named(Menuhelp->addAction("&Help"), "MenuHelphelp");
  MenuItem1 = named(Menuhelp->addAction("Check for &Update"), "MenuItem1");
  MenuAbout = named(Menuhelp->addAction("&About"), "MenuAbout");
  MenuExit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
  MenuHelphelp->setShortcut(QKeySequence(Qt::Key_F1));
  // F10 opens the menu bar, as in the desktops' own programs.
  auto* menuKey = named(new QShortcut(QKeySequence(Qt::Key_F10), this), "MenuKey");
  connect(menuKey, &QShortcut::activated, this,
          [this] { MainMenu1->setActiveAction(MenuFile->menuAction()); });
  connect(MenuExit, &QAction::triggered, this, &TFConvert::MenuExitClick);
  connect(MenuHelphelp, &QAction::triggered, this, &TFConvert::MenuHelphelpClick);
  connect(MenuItem1, &QAction::triggered, this, &TFConvert::MenuItem1Click);
  connect(MenuAbout, &QAction::triggered, this, &TFConvert::MenuAboutClick);
  // Return alone finishes the editing of a box; with Ctrl it converts, wherever the focus is.
  auto* convertKey = named(new QShortcut(this), "ConvertKey");
  convertKey->setKeys(
      {QKeySequence(Qt::CTRL | Qt::Key_Return), QKeySequence(Qt::CTRL | Qt::Key_Enter)});
  connect(convertKey, &QShortcut::activated, this, &TFConvert::convertFromKeys);
}

QGridLayout* TFConvert::createFileRows() {
  lloadfile = named(new QLabel("Fi&le to convert"), "lloadfile");
  ehexloadfile = named(new QLineEdit, "ehexloadfile");
  bload = named(new QPushButton("..."), "bload");
  lsavefile = named(new QLabel("&Save to"), "lsavefile");
  ehexsavefile = named(new QLineEdit, "ehexsavefile");
  bsave = named(new QPushButton("..."), "bsave");
  lstartaddress = named(new QLabel("Start &address"), "lstartaddress");
  estartaddress = named(new QLineEdit, "estartaddress");
  lloadfile->setBuddy(ehexloadfile);
  lsavefile->setBuddy(ehexsavefile);
  lstartaddress->setBuddy(estartaddress);
  estartaddress->setFixedWidth(boxWidth(estartaddress, 8));
  // A screen reader reads these for the two "...".
  bload->setAccessibleName("Choose the file to convert");
  bsave->setAccessibleName("Choose the file to save to");
  for (QPushButton* button : {bload, bsave}) {
    button->setToolTip(button->accessibleName());
    button->setFixedWidth(boxWidth(button, 4));
    // Return and Enter press the focused button, as Space does.
    button->setAutoDefault(true);
  }
  connect(bload, &QPushButton::clicked, this, &TFConvert::bloadClick);
  connect(bsave, &QPushButton::clicked, this, &TFConvert::bsaveClick);
  connect(ehexloadfile, &QLineEdit::editingFinished, this, &TFConvert::ehexloadfileEditingDone);
  connect(ehexsavefile, &QLineEdit::editingFinished, this, &TFConvert::ehexsavefileEditingDone);
  connect(estartaddress, &QLineEdit::editingFinished, this, &TFConvert::estartaddressEditingDone);

  auto* grid = new QGridLayout;
  grid->addWidget(lloadfile, 0, 0);
  grid->addWidget(ehexloadfile, 0, 1);
  grid->addWidget(bload, 0, 2);
  grid->addWidget(lsavefile, 1, 0);
  grid->addWidget(ehexsavefile, 1, 1);
  grid->addWidget(bsave, 1, 2);
  grid->addWidget(lstartaddress, 2, 0);
  grid->addWidget(estartaddress, 2, 1, Qt::AlignLeft);
  grid->setColumnStretch(1, 1);
  return grid;
}

QHBoxLayout* TFConvert::createFormatRow() {
  RadioGroup1 = formatGroup(INPUTBUTTONS, "RadioGroup1", "Type of file to c&onvert", inputButtons_);
  RadioGroup2 =
      formatGroup(OUTPUTBUTTONS, "RadioGroup2", "Type of file to sa&ve to", outputButtons_);
  connect(inputButtons_, &QButtonGroup::idClicked, this, &TFConvert::RadioGroup1Click);
  connect(inputButtons_, &QButtonGroup::idClicked, this, [this] { inputFormatByPerson_ = true; });
  connect(inputButtons_, &QButtonGroup::idClicked, this, &TFConvert::preview);
  connect(outputButtons_, &QButtonGroup::idClicked, this, &TFConvert::RadioGroup2Click);
  auto* row = new QHBoxLayout;
  row->addWidget(RadioGroup1, 1);
  row->addLayout(createMiddleColumn());
  row->addWidget(RadioGroup2, 1);
  return row;
}

QLayout* TFConvert::createMiddleColumn() {
  bconvrt = named(new QPushButton("&Convert"), "bconvrt");
  bclose = named(new QPushButton("Clos&e"), "bclose");
  ltapeID = named(new QLabel("&Tape ID"), "ltapeID");
  etapeID = named(new QLineEdit, "etapeID");
  ldefinetext = named(new QLabel("&Define text"), "ldefinetext");
  edefinetype = named(new QLineEdit(".byte $"), "edefinetype");
  ltapeID->setBuddy(etapeID);
  ldefinetext->setBuddy(edefinetype);
  const int width = boxWidth(bconvrt, 9);
  for (QPushButton* button : {bconvrt, bclose}) {
    button->setFixedSize(width, 2 * button->sizeHint().height());
    button->setAutoDefault(true);
  }
  etapeID->setFixedWidth(boxWidth(etapeID, 4));
  connect(etapeID, &QLineEdit::editingFinished, this, &TFConvert::etapeIDEditingDone);
  edefinetype->setFixedWidth(width);
  connect(bconvrt, &QPushButton::clicked, this, &TFConvert::bconvrtClick);
  connect(bclose, &QPushButton::clicked, this, &TFConvert::bcloseClick);

  auto* column = new QVBoxLayout;
  column->addSpacing(column->spacing() + fontMetrics().height() / 2);
  column->addWidget(bconvrt);
  column->addWidget(bclose);
  column->addSpacing(fontMetrics().height());
  column->addWidget(ltapeID);
  column->addWidget(etapeID);
  column->addSpacing(fontMetrics().height() / 2);
  column->addWidget(ldefinetext);
  column->addWidget(edefinetype);
  column->addStretch(1);
  return column;
}

// The image before it is written: the map of its parts, the view it zooms to, and a table of
// the parts beside it.
QLayout* TFConvert::createPreview() {
  mapimage = named(new MemoryMap, "mapimage");
  connect(mapimage, &MemoryMap::partChosen, this, &TFConvert::showPartBytes);
  lview = named(new QLabel("&Zoom to"), "lview");
  eview = named(new QLineEdit, "eview");
  lview->setBuddy(eview);
  eview->setPlaceholderText("0000-FFFF");
  eview->setFixedWidth(boxWidth(eview, 12));
  const QString tip =
      "The addresses the map shows, START-END or START+LEN in hex; empty for all. The wheel, + "
      "and - zoom too, 0 shows all";
  eview->setToolTip(tip);
  lview->setToolTip(tip);
  connect(eview, &QLineEdit::editingFinished, this, [this] {
    const std::optional<AddressRange> range = PARSERANGE(eview->text().trimmed().toStdString());
    if (range || eview->text().trimmed().isEmpty())
      mapimage->setView(range.value_or(AddressRange{0, 0xFFFF}));
  });
  connect(mapimage, &MemoryMap::viewChanged, this, [this](const AddressRange& view) {
    const bool whole = view == AddressRange{0, 0xFFFF};
    eview->setText(whole ? QString() : QString::fromStdString(RANGETEXT(view)));
  });
  tparts = named(new QTableWidget(0, 6), "tparts");
  tparts->setAccessibleName("Parts");
  tparts->setHorizontalHeaderLabels({"Part", "Start", "End", "Length", "CRC-32", "Sum16"});
  tparts->verticalHeader()->hide();
  tparts->setEditTriggers(QAbstractItemView::NoEditTriggers);
  tparts->setSelectionBehavior(QAbstractItemView::SelectRows);
  tparts->setSelectionMode(QAbstractItemView::SingleSelection);
  tparts->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  tparts->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
  tparts->setSizeAdjustPolicy(QAbstractScrollArea::AdjustToContents);
  tparts->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  tparts->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  tparts->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  tparts->setTabKeyNavigation(false);
  tparts->setFixedHeight(tparts->horizontalHeader()->sizeHint().height() +
                         3 * tparts->verticalHeader()->defaultSectionSize() + 4);
  connect(mapimage, &MemoryMap::currentChanged, this, [this](int index) {
    const QSignalBlocker quiet(tparts);
    tparts->selectRow(index);
    if (index < 0) tparts->clearSelection();
  });
  connect(tparts, &QTableWidget::currentCellChanged, this,
          [this](int row) { mapimage->setCurrent(row); });
  connect(tparts, &QTableWidget::cellActivated, this, [this](int row) {
    if (row >= 0 && row < static_cast<int>(mapimage->image().parts.size()))
      showPartBytes(mapimage->image().parts[static_cast<size_t>(row)]);
  });
  auto* viewRow = new QHBoxLayout;
  viewRow->addWidget(lview);
  viewRow->addWidget(eview);
  viewRow->addStretch(1);
  auto* mapColumn = new QVBoxLayout;
  mapColumn->addWidget(mapimage);
  mapColumn->addLayout(viewRow);
  mapColumn->addStretch(1);
  auto* row = new QHBoxLayout;
  row->addLayout(mapColumn, 1);
  row->addWidget(tparts);
  return row;
}

// The parts of the map, one row each: where, how long, and their sums.
void TFConvert::showPartsTable() {
  const std::vector<PartInfo>& parts = mapimage->image().parts;
  const QSignalBlocker quiet(tparts);
  tparts->setRowCount(static_cast<int>(parts.size()));
  for (size_t i = 0; i < parts.size(); ++i) {
    const PartInfo& part = parts[i];
    const bool empty = part.length <= 0;
    const QString cells[] = {
        QString::number(part.number),
        QString::fromStdString(INTTOHEX(part.start, 4)),
        empty ? QString("empty") : QString::fromStdString(INTTOHEX(part.end, 4)),
        QString::number(std::max(part.length, 0)),
        QString::fromStdString(INTTOHEX(static_cast<int32_t>(part.crc32), 8)),
        QString::fromStdString(INTTOHEX(part.sum16, 4))};
    for (int column = 0; column < 6; ++column) {
      auto* item = new QTableWidgetItem(cells[column]);
      item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
      tparts->setItem(static_cast<int>(i), column, item);
    }
  }
}

// The chosen input as Convert would write it, in the map and the table, before anything is
// written. Only a regular file is read: a pipe or a device could wait for ever, and its bytes
// would be gone for the run. A box that does not yet hold what it takes leaves the picture.
void TFConvert::preview() {
  previewTimer_->stop();
  const QString name = Loaddialog->fileName();
  if (name.isEmpty() || !QFileInfo(name).isFile() || firstRefused()) return;
  const int32_t start = HEXTEXTTOINT(estartaddress->text().toStdString());
  const Preview shown = WindowHost(*this).preview(runSteps(), start);
  if (FDump) FDump->close();
  if (!shown.image) {
    mapimage->showUnread(name, shown.reason);
  } else {
    mapimage->showImage(DESCRIBEIMAGE(*shown.image), shown.image->bytes, name, shown.stepsApplied,
                        shown.filled);
  }
  showPartsTable();
}

// Typing waits for a pause; a large file waits for the editing to be done.
void TFConvert::previewSoon() {
  if (QFileInfo(Loaddialog->fileName()).size() > PREVIEWTYPING) return;
  previewTimer_->start();
}

// The first box the run reads that does not hold what it takes, its own check first, then those
// across boxes; null where all hold. A box the checked formats do not use is not read, but the
// run reads the start address.
const CheckedBox* TFConvert::firstRefused() const {
  for (const CheckedBox& checked : checkedBoxes_) {
    const bool read = checked.box->isEnabled() || checked.box == estartaddress;
    if (read && !checked.holds(checked.box->text())) return &checked;
  }
  if (const CheckedBox* missing = gshape->missingFillByte()) return missing;
  return geprom->crossCheck(checkedOutputFormat());
}

RunSteps TFConvert::runSteps() const {
  RunSteps steps;
  steps.image = gshape->steps();
  geprom->addTo(steps);
  return steps;
}

void TFConvert::createStatusBox() {
  lstatus = named(new QLabel("Stat&us"), "lstatus");
  memostatus = named(new StatusBox, "memostatus");
  lstatus->setBuddy(memostatus);
  memostatus->setReadOnly(true);
  memostatus->setTabChangesFocus(true);
  memostatus->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  // The run pads its labels so that the values line up.
  memostatus->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
}

// As the window shows its controls, top to bottom and left to right: the input's format, the
// column between the groups, the output's format, the steps, then what the run tells.
void TFConvert::orderTabs() {
  QList<QWidget*> order{ehexloadfile, bload, ehexsavefile, bsave, estartaddress};
  for (QAbstractButton* button : inputButtons_->buttons())
    order.append(button);
  order.append({bconvrt, bclose, etapeID, edefinetype});
  for (QAbstractButton* button : outputButtons_->buttons())
    order.append(button);
  order.append(gshape->tabOrder());
  order.append(geprom->tabOrder());
  order.append({memostatus, presult->findChild<QWidget*>("bopenfolder"), mapimage, eview, tparts});
  for (qsizetype i = 1; i < order.size(); ++i)
    QWidget::setTabOrder(order[i - 1], order[i]);
}

void TFConvert::acceptDroppedFiles() {
  setAcceptDrops(true);
  installEventFilter(this);
  for (QWidget* box : std::initializer_list<QWidget*>{ehexloadfile, ehexsavefile, estartaddress,
                                                      etapeID, edefinetype, memostatus->viewport()})
    box->installEventFilter(this);
}

// While a file is dragged over the window, the box it would go to is highlighted.
bool TFConvert::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  if (type == QEvent::DragLeave) showDropTarget(nullptr);
  if (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::Drop)
    return QMainWindow::eventFilter(watched, event);
  auto* drop = static_cast<QDropEvent*>(event);
  const QString file = droppedFile(drop->mimeData());
  // Dragged text keeps its ordinary meaning in the boxes.
  if (file.isEmpty()) return false;
  drop->acceptProposedAction();
  showDropTarget(type == QEvent::Drop      ? nullptr
                 : watched == ehexsavefile ? ehexsavefile
                                           : ehexloadfile);
  if (type != QEvent::Drop) return true;
  if (watched == ehexsavefile) {
    chooseOutput(file);
  } else {
    chooseInput(file);
  }
  return true;
}

// The box a dropped file goes to, in the colours of a selection; none once the drag is over.
void TFConvert::showDropTarget(QLineEdit* target) {
  if (target == dropTarget_) return;
  if (dropTarget_) dropTarget_->setPalette(QPalette());
  dropTarget_ = target;
  if (!target) return;
  QPalette lit = target->palette();
  lit.setColor(QPalette::Base, lit.color(QPalette::Highlight));
  lit.setColor(QPalette::Text, lit.color(QPalette::HighlightedText));
  target->setPalette(lit);
}

// The formats checked when the window was last used, by their keys, as if clicked.
void TFConvert::restoreFormats() {
  const QSettings remembered = settings();
  const std::pair<QButtonGroup*, const FormatButtons*> groups[] = {
      {inputButtons_, &INPUTBUTTONS}, {outputButtons_, &OUTPUTBUTTONS}};
  const QString keys[] = {remembered.value(INPUTKEY).toString(),
                          remembered.value(OUTPUTKEY).toString()};
  for (int i = 0; i < 2; ++i) {
    const auto& [buttons, group] = groups[i];
    const Format* format = FINDFORMAT(keys[i].toStdString());
    const int id = format ? buttonOf(*group, *format) : -1;
    if (id <= 0) continue;
    buttons->button(id)->setChecked(true);
    if (i == 0) RadioGroup1Click(id);
    if (i == 1) RadioGroup2Click(id);
  }
}

void TFConvert::rememberFormats(int, bool checked) {
  if (!checked) return;
  QSettings remembered = settings();
  remembered.setValue(INPUTKEY,
                      QString::fromUtf8(checkedInputFormat().key.data(),
                                        static_cast<qsizetype>(checkedInputFormat().key.size())));
  remembered.setValue(OUTPUTKEY,
                      QString::fromUtf8(checkedOutputFormat().key.data(),
                                        static_cast<qsizetype>(checkedOutputFormat().key.size())));
}

void TFConvert::restoreFolders() {
  const QSettings remembered = settings();
  for (FileChooser* chooser : {Loaddialog, SaveDialog})
    chooser->setFolder(remembered.value(folderKey(*chooser)).toString());
}

// A name with a folder moves the chooser there, for this launch and the next.
void TFConvert::choose(FileChooser& chooser, const QString& name) {
  chooser.setFileName(name);
  if (!name.contains('/')) return;
  chooser.setFolder(QFileInfo(name).absolutePath());
  settings().setValue(folderKey(chooser), chooser.folder());
}

void TFConvert::openInput(const QString& name) {
  chooseInput(QFileInfo(name).absoluteFilePath());
}

// The files converted last, newest first, for File > Recent files.
void TFConvert::rememberRecent(const QString& name) {
  QStringList recent = settings().value(RECENTKEY).toStringList();
  recent.removeAll(name);
  recent.prepend(name);
  settings().setValue(RECENTKEY, recent.mid(0, RECENTFILES));
  showRecentFiles();
}

void TFConvert::showRecentFiles() {
  MenuRecent->clear();
  const QStringList recent = settings().value(RECENTKEY).toStringList();
  for (int i = 0; i < recent.size(); ++i) {
    // "&1 prog.ihex", the whole name on hover; a name's own ampersands are shown as they are.
    QString shown = fileNamePart(recent[i]);
    shown.replace('&', "&&");
    QAction* open = MenuRecent->addAction(QString("&%1 ").arg(i + 1) + shown);
    open->setObjectName(QString("MenuRecent%1").arg(i + 1));
    open->setToolTip(plainTip(recent[i]));
    open->setStatusTip(recent[i]);
    connect(open, &QAction::triggered, this, [this, name = recent[i]] { chooseInput(name); });
  }
  MenuRecent->setEnabled(!recent.isEmpty());
}

void TFConvert::chooseInput(const QString& name) {
  choose(*Loaddialog, name);
  if (!name.isEmpty()) rememberRecent(QFileInfo(name).absoluteFilePath());
  inputTypedBare_ = false;
  ehexloadfile->setText(fileNamePart(name));
  takeInput();
}

// An input chosen, dropped or typed selects its format, and the output goes beside it until
// the person names a place of their own.
void TFConvert::takeInput() {
  const QString name = Loaddialog->fileName();
  showFullNames();
  mapimage->setChosenInput(name);
  if (name.isEmpty()) return;
  if (!outputChosen_) SaveDialog->setFolder(Loaddialog->dialogFolder());
  selectInputFormat(name);
  if (outputName_ == OutputNaming::None || outputName_ == OutputNaming::Proposed) proposeOutput();
  preview();
}

// As the command line chooses: a text format that the content marks, over the extension; the
// extension where the content leaves it open. Where neither tells, the person's choice stays.
// Only a regular file is looked into: reading a pipe or a device could wait for ever.
void TFConvert::selectInputFormat(const QString& name) {
  QFile input(name);
  if (!QFileInfo(name).isFile() || !input.open(QIODevice::ReadOnly)) return;
  const QByteArray start = input.read(static_cast<qint64>(DETECTFILEHEAD));
  const Detection detection =
      DETECTFORMATS(std::span(reinterpret_cast<const uint8_t*>(start.constData()),
                              static_cast<size_t>(start.size())),
                    input.atEnd());
  const FormatSelection selection =
      SELECTINPUTFORMAT(detection, fileSystemName(fileNamePart(name)), checkedInputFormat());
  const int id = selection.format ? buttonOf(INPUTBUTTONS, *selection.format) : -1;
  if (id >= 0) {
    inputButtons_->button(id)->setChecked(true);
    RadioGroup1Click(id);
    inputFormatByPerson_ = false;
  }
  statusLine(selection.line, StatusKind::Progress);
}

void TFConvert::chooseOutput(const QString& name) {
  outputChosen_ = true;
  nameOutput(name, fileNamePart(name));
}

// A name the person gives checks the format its extension names; a name without one takes the
// checked format's, and that extension then follows the format as a proposed name does.
void TFConvert::nameOutput(const QString& name, const QString& shown) {
  const OutputNaming how = NAMINGOF(fileSystemName(name));
  addedExtension_ =
      how == OutputNaming::ExtensionAdded ? usualExtension(checkedOutputFormat()) : QString();
  choose(*SaveDialog, name + addedExtension_);
  showOutput(shown + addedExtension_, how);
  if (how == OutputNaming::Person) selectOutputFormat(name);
}

void TFConvert::showOutput(const QString& shown, OutputNaming how) {
  outputName_ = how;
  ehexsavefile->setText(shown);
  SPLITSAVEFILENAME(fileSystemName(SaveDialog->fileName()));
  showFullNames();
}

// The input's folder and name with the output format's extension; never the input itself.
void TFConvert::proposeOutput() {
  const QString input = Loaddialog->fileName();
  if (input.isEmpty() || QFileInfo(input).completeBaseName().isEmpty()) return;
  const QString proposed =
      QFile::decodeName(PROPOSEDOUTPUT(fileSystemName(input), checkedOutputFormat()).c_str());
  if (proposed.isEmpty() && outputName_ != OutputNaming::Proposed) return;
  SaveDialog->setFileName(proposed);
  showOutput(fileNamePart(proposed),
             proposed.isEmpty() ? OutputNaming::None : OutputNaming::Proposed);
}

// As the input's detection does, by the extension alone: an output is not read.
void TFConvert::selectOutputFormat(const QString& name) {
  const std::string file = fileSystemName(fileNamePart(name));
  const Format& checked = checkedOutputFormat();
  if (KEPTFOROUTPUT(file, checked)) {
    const Format* other = FORMATFOREXTENSION(file);
    addLine(fileNamePart(name) + ": output format " + captionOf(checked) + " kept: " + "." +
                QFileInfo(name).suffix() + " is its usual name too" +
                (other ? ", and " + captionOf(*other) + " also uses it" : QString()),
            Mark::Progress);
    return;
  }
  const Format* format = FORMATFOROUTPUT(file, checked);
  if (!format || format->key == checked.key) return;
  const int id = buttonOf(OUTPUTBUTTONS, *format);
  if (id < 0) return;
  outputButtons_->button(id)->setChecked(true);
  setOutputFilter(id);
  addLine(fileNamePart(name) + ": output format " + captionOf(*format) + ", by its extension",
          Mark::Progress);
}

// The full name in each name box's tooltip: the boxes show names without their folders.
void TFConvert::showFullNames() {
  const std::pair<QLineEdit*, FileChooser*> boxes[] = {{ehexloadfile, Loaddialog},
                                                       {ehexsavefile, SaveDialog}};
  for (const auto& [box, chooser] : boxes) {
    const QString name = chooser->fileName();
    box->setToolTip(name.isEmpty() ? QString() : plainTip(QFileInfo(name).absoluteFilePath()));
  }
}

void TFConvert::showEvent(QShowEvent* event) {
  if (!fitted_) {
    wantedSize_ = size();
    fitToScreen(frame());
  }
  fitted_ = true;
  QMainWindow::showEvent(event);
}

// Some window systems tell the frame only once the window is shown: the window is fitted again
// to the frame it really has, from the size it was to open at.
void TFConvert::moveEvent(QMoveEvent* event) {
  QMainWindow::moveEvent(event);
  const QMargins margins = windowHandle() ? windowHandle()->frameMargins() : QMargins();
  if (!fitted_ || frameKnown_ || margins.isNull()) return;
  frameKnown_ = true;
  fitToScreen(margins);
}

// A size the person chose is where the next launch starts; the size the window was fitted to
// keeps the one remembered before.
void TFConvert::closeEvent(QCloseEvent* event) {
  if (fitted_ && size() != fittedSize_ && !isMaximized() && !isFullScreen())
    settings().setValue(SIZEKEY, size());
  QMainWindow::closeEvent(event);
}

// The frame the window system puts around the window; where it is not known before the window
// is shown, one of a title bar and thin edges as the style draws them.
QMargins TFConvert::frame() const {
  const QMargins known = windowHandle() ? windowHandle()->frameMargins() : QMargins();
  if (!known.isNull()) return known;
  const int edge = style()->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth, nullptr, this);
  const int title = style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, this);
  return QMargins(edge, title + edge, edge, edge);
}

// The whole window, frame included, on the screen's free area: no larger than it, and moved
// onto it where it reaches past an edge. The status box gives up height first, then the
// controls scroll.
void TFConvert::fitToScreen(const QMargins& margins) {
  const QRect room = screen()->availableGeometry();
  resize(wantedSize_.boundedTo(room.size().shrunkBy(margins)));
  fittedSize_ = size();
  const QRect framed = geometry().marginsAdded(margins);
  if (room.contains(framed)) return;
  // A window wider or higher than the room, by its least size, keeps its top left corner on it.
  move(std::max(room.left(), std::min(framed.left(), room.right() + 1 - framed.width())),
       std::max(room.top(), std::min(framed.top(), room.bottom() + 1 - framed.height())));
}

const Format& TFConvert::checkedInputFormat() const {
  return formatOf(INPUTBUTTONS, inputButtons_->checkedId());
}

const Format& TFConvert::checkedOutputFormat() const {
  return formatOf(OUTPUTBUTTONS, outputButtons_->checkedId());
}

void TFConvert::statusLine(const std::string& line, StatusKind kind) {
  addLine(QString::fromStdString(line), kind == StatusKind::Failure   ? Mark::Failure
                                        : kind == StatusKind::Warning ? Mark::Warning
                                                                      : Mark::Progress);
}

// A failure or a warning starts with a word, which a screen reader reads and a copy keeps, and
// shows in a colour of its own; the result line's own words mark it.
void TFConvert::addLine(const QString& line, Mark mark) {
  const bool dark = memostatus->palette().base().color().lightness() < 128;
  QTextCharFormat format;
  QString shown = line;
  if (mark == Mark::Failure) shown = "Error: " + line;
  if (mark == Mark::Warning) shown = "Warning: " + line;
  if (mark == Mark::Failure || mark == Mark::NotConverted)
    format.setForeground(dark ? QColor(0xFF, 0x8A, 0x80) : QColor(0xB0, 0x00, 0x20));
  if (mark == Mark::Warning || mark == Mark::Warned)
    format.setForeground(dark ? QColor(0xFF, 0xC8, 0x57) : QColor(0x8A, 0x4B, 0x00));
  if (mark == Mark::Warning) ++warnings_;
  memostatus->addLine(shown, format);
}

// Every run starts below a rule, and its warnings are counted from there.
void TFConvert::beginRun() {
  memostatus->beginRun();
  warnings_ = 0;
}

// How the run ended, where the person looks: the window scrolls to it, at any size.
void TFConvert::showResult(const QStringList& written, const QString& notConverted, bool scroll) {
  if (notConverted.isEmpty()) {
    presult->showWritten(written, warnings_);
  } else {
    presult->showNotConverted(notConverted);
  }
  if (!scroll) return;
  // The line's start, where its words begin, however narrow the window.
  const QPoint at = presult->mapTo(scroll_->widget(), QPoint(0, 0));
  scroll_->ensureVisible(at.x(), at.y() + presult->height() / 2, 0, presult->height() / 2 + 1);
}

// The folder's own window of the desktop; a desktop that cannot open one is said so.
void TFConvert::openFolder(const QString& folder) {
  if (!desktop_->openUrl(QUrl::fromLocalFile(folder)))
    desktop_->message(this,
                      "The desktop could not open the folder " + folder + "; open it by hand");
}

// The buttons are checked before the filters are set: what a filter brings with it, the boxes
// that apply, depends on both formats.
void TFConvert::FormCreate() {
  ehexloadfile->clear();
  ehexsavefile->clear();
  estartaddress->setText("0");
  gshape->clear();
  geprom->clear();
  inputButtons_->button(0)->setChecked(true);
  inputFormatByPerson_ = false;
  outputButtons_->button(0)->setChecked(true);
  RadioGroup1Click(0);
  RadioGroup2Click(0);
  Loaddialog->setFileName({});
  SaveDialog->setFileName({});
  showFullNames();
  memostatus->clear();
  RESETCONVERSIONSTATE();
  etapeID->setText("00");
  setWindowTitle(VERSIONTEXT);
}

void TFConvert::bloadClick() {
  seed(*Loaddialog, *ehexloadfile);
  if (desktop_->chooseFile(this, *Loaddialog)) chooseInput(Loaddialog->fileName());
}

void TFConvert::bsaveClick() {
  seed(*SaveDialog, *ehexsavefile);
  if (desktop_->chooseFile(this, *SaveDialog)) chooseOutput(SaveDialog->fileName());
  SPLITSAVEFILENAME(fileSystemName(SaveDialog->fileName()));
}

void TFConvert::ehexloadfileEditingDone() {
  const QString typed = ehexloadfile->text();
  const QString name = nameInFolder(*Loaddialog, typed);
  if (name == Loaddialog->fileName()) return;
  choose(*Loaddialog, name);
  inputTypedBare_ = !typed.contains('/');
  takeInput();
}

void TFConvert::ehexsavefileEditingDone() {
  const QString typed = ehexsavefile->text();
  const QString name = nameInFolder(*SaveDialog, typed);
  if (name == SaveDialog->fileName()) return;
  outputChosen_ = outputChosen_ || !name.isEmpty();
  nameOutput(name, typed);
}

// A format button sets its group's chooser filter; the chosen files stay as they are.
void TFConvert::RadioGroup1Click(int button) {
  Loaddialog->setFilter(ALLFILES, masksOf(formatOf(INPUTBUTTONS, button)));
  showApplicableBoxes();
}

// A name the window made, or an extension it added, follows the format.
void TFConvert::RadioGroup2Click(int button) {
  setOutputFilter(button);
  if (outputName_ == OutputNaming::ExtensionAdded) {
    const QString extension = usualExtension(checkedOutputFormat());
    SaveDialog->setFileName(SaveDialog->fileName().chopped(addedExtension_.size()) + extension);
    showOutput(ehexsavefile->text().chopped(addedExtension_.size()) + extension,
               OutputNaming::ExtensionAdded);
    addedExtension_ = extension;
  } else if (outputName_ != OutputNaming::Person) {
    proposeOutput();
  } else {
    renameForFormat();
  }
}

// The format clicked last names the output: a name the person gave takes its extension, so
// that the file written is what its name says.
void TFConvert::renameForFormat() {
  const QString name = SaveDialog->fileName();
  const QString renamed =
      QFile::decodeName(RENAMEDFOROUTPUT(fileSystemName(name), checkedOutputFormat()).c_str());
  if (renamed == name) return;
  SaveDialog->setFileName(renamed);
  const QString shown = ehexsavefile->text();
  showOutput(shown.chopped(QFileInfo(name).suffix().size()) + QFileInfo(renamed).suffix(),
             OutputNaming::Person);
  addLine(fileNamePart(name) + " renamed " + fileNamePart(renamed) + ", the extension of " +
              captionOf(checkedOutputFormat()),
          Mark::Progress);
}

void TFConvert::setOutputFilter(int button) {
  const Format& format = formatOf(OUTPUTBUTTONS, button);
  SaveDialog->setFilter(ALLFILES, masksOf(format));
  SaveDialog->setDefaultSuffix(usualExtension(format).mid(1));
  showApplicableBoxes();
}

// Which boxes the checked formats read: binary and plain hex are placed at the start address,
// and an S-record file names it where no PRG load address takes its place; a KIM-1 tape writes
// the Tape ID and a tape read shows its own; the Define text begins Define Byte lines. A box
// that does not apply stays usable, its label dimmed.
void TFConvert::showApplicableBoxes() {
  const Format& in = checkedInputFormat();
  const Format& out = checkedOutputFormat();
  const auto placed = [](const Format& format) {
    return format.key == "bin" || format.key == "hex";
  };
  const auto tape = [](const Format& format) { return format.carriesTapeId; };
  const auto source = [](const Format& format) { return format.key == "asm"; };
  showApplies(
      *lstartaddress, *estartaddress, placed(in) || (out.key == "srec" && in.key != "prg"),
      "Where binary and plain hex input is placed, and the start address an S-record "
      "file names",
      formatsThat(INPUTBUTTONS, placed) + " input, and " + captionOf(FORMAT("srec")) + " output");
  showApplies(*ltapeID, *etapeID, in.carriesTapeId || out.carriesTapeId,
              "The ID of the first KIM-1 tape written, and the ID found on a KIM-1 tape read",
              formatsThat(OUTPUTBUTTONS, tape) + " input or output");
  geprom->showApplicable(out);
  showApplies(*ldefinetext, *edefinetype, out.key == "asm",
              "The text that begins every data line of Define Byte output",
              formatsThat(OUTPUTBUTTONS, source) + " output");
}

void TFConvert::estartaddressEditingDone() {
  checkEdited(*estartaddress);
  preview();
}

void TFConvert::etapeIDEditingDone() {
  checkEdited(*etapeID);
}

void TFConvert::checkEdited(QLineEdit& box) {
  for (const CheckedBox& checked : checkedBoxes_) {
    if (checked.box == &box && !checked.holds(box.text())) refuse(checked);
  }
}

// After the message the box keeps the focus with its text, or the default that replaced it,
// selected, so that the next key replaces it, and no key converts with a value the person has
// not seen.
void TFConvert::refuse(const CheckedBox& checked) {
  // The message box takes the focus from the box, which then reports its editing done again.
  if (refusing_) return;
  const QScopedValueRollback<bool> once(refusing_, true);
  // A mouse button held now is the press that moved the focus away; it reaches its control
  // after the message, without its release.
  const bool pressing = QGuiApplication::mouseButtons() != Qt::NoButton;
  desktop_->message(this, QString::fromUtf8(checked.refusal));
  if (!checked.box) return;
  if (checked.replacement) checked.box->setText(checked.replacement);
  checked.box->setFocus(Qt::OtherFocusReason);
  checked.box->selectAll();
  if (pressing) pressDropper_->arm();
}

// No box the run reads may hold what its check refuses, typed or set without its editing being
// done: the Start address box always, the others where the checked formats use them. A fill range
// asks for a fill, which needs its byte.
bool TFConvert::boxesHoldValues() {
  const CheckedBox* refused = firstRefused();
  if (!refused) return true;
  refuse(*refused);
  addLine(QString("Not converted: ") + refused->refusal, Mark::NotConverted);
  // The refused box keeps the view; the line below says why nothing was converted.
  showResult({}, QString::fromUtf8(refused->refusal), false);
  return false;
}

// Ctrl+Return converts from anywhere in the window; a name being typed counts, as it would if
// the focus left its box for Convert.
void TFConvert::convertFromKeys() {
  if (focusWidget() == ehexloadfile) ehexloadfileEditingDone();
  if (focusWidget() == ehexsavefile) ehexsavefileEditingDone();
  bconvrtClick();
}

void TFConvert::showPartBytes(const PartInfo& part) {
  if (!FDump) FDump = new DumpDialog(this, *desktop_);
  FDump->showPart(part, mapimage->dump(part));
}

// An error that leaves the run ends it where it arose; the window shows it and carries on,
// and the next run closes whatever this one left open.
void TFConvert::bconvrtClick() {
  beginRun();
  if (!boxesHoldValues()) return;
  WindowHost(*this).convert(runSteps());
}

void TFConvert::bcloseClick() {
  close();
}

void TFConvert::MenuExitClick() {
  close();
}

void TFConvert::MenuHelphelpClick() {
  const QDir programDir(QCoreApplication::applicationDirPath());
  const QString HELPURL = programDir.filePath("Zanthery.html");
  // An installed window keeps the document with its shared data; one beside it still wins.
  const QString installed = QDir::cleanPath(programDir.filePath(ZANTHERY_INSTALLED_HELP));
  for (const QString& help : {HELPURL, installed}) {
    if (QFileInfo(help).isFile()) {
      if (!desktop_->openUrl(QUrl::fromLocalFile(help)))
        desktop_->message(this, "The desktop could not open the help document " + help +
                                    "; open it by hand in a web browser");
      return;
    }
  }
  desktop_->message(this, "Missing help file " + HELPURL);
}

void TFConvert::MenuItem1Click() {
  const QString page = QStringLiteral(ZANTHERY_UPDATE_URL);
  if (!desktop_->openUrl(QUrl(page)))
    desktop_->message(this, "The desktop could not open the update page " + page +
                                "; open it by hand in a web browser");
}

void TFConvert::MenuAboutClick() {
  desktop_->message(this, QString::fromUtf8(VERSIONTEXT) + "\n" + LICENCE + "\n" + PROJECTADDRESS);
}

}  // namespace zanthery::gui
