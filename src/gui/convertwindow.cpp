#include "convertwindow.h"

#include <QAction>
#include <QButtonGroup>
#include <QCoreApplication>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QVBoxLayout>
#include <span>

#ifndef ZANTHERY_UPDATE_URL
#error "the build names the update page in ZANTHERY_UPDATE_URL"
#endif

namespace zanthery::gui {

namespace {

const QString ALLFILES = QStringLiteral("All Files");

// A format button: its object name and the key of its format.
struct FormatButton {
  const char* name;
  const char* key;
};

// Top to bottom as the groups show them; the run's dispatch follows its own order.
const FormatButton INPUTBUTTONS[] = {
    {"blbin", "bin"},       {"blPRG", "prg"},      {"blhex", "hex"},
    {"blintelhex", "ihex"}, {"blmospaper", "mos"}, {"blTIMpaper", "tim"},
    {"blmotosrec", "srec"}, {"blkimtape", "kim"},  {"blapple1", "apple1"},
};

const FormatButton OUTPUTBUTTONS[] = {
    {"bsBIN", "bin"},      {"bsPRGfile", "prg"},    {"bshex", "hex"},       {"bsintelhex", "ihex"},
    {"bsmospaper", "mos"}, {"bsTIMpaper", "tim"},   {"bsmotosrec", "srec"}, {"bsapple1", "apple1"},
    {"bsKIMtape", "kim"},  {"bsDefineType", "asm"},
};

// The format of the button with this id, its place in the group's order.
const Format& formatOf(std::span<const FormatButton> rows, int id) {
  return FORMAT(rows[static_cast<size_t>(id)].key);
}

QStringList masksOf(const Format& format) {
  QStringList masks;
  for (const std::string& mask : format.masks())
    masks.append(QString::fromStdString(mask));
  return masks;
}

template <typename Widget>
Widget* named(Widget* widget, const char* name) {
  widget->setObjectName(QString::fromLatin1(name));
  return widget;
}

// A box wide enough for `characters` digits, whatever the font.
int boxWidth(const QWidget* widget, int characters) {
  return widget->fontMetrics().horizontalAdvance(QString(characters, '0')) + 16;
}

QString fileNamePart(const QString& name) {
  return QFileInfo(name).fileName();
}

std::string fileSystemName(const QString& name) {
  return QFile::encodeName(name).toStdString();
}

// The name box shows the chosen file without its directory, so a name typed there stays in
// the directory the chooser already holds; a typed path stands as it is.
QString seededName(const QString& chosen, const QString& typed) {
  const qsizetype separator = chosen.lastIndexOf('/');
  if (separator < 0 || typed.contains('/')) return typed;
  return chosen.left(separator + 1) + typed;
}

void seed(FileChooser& chooser, const QLineEdit& box) {
  if (box.text().isEmpty()) return;
  chooser.setFileName(seededName(chooser.fileName(), box.text()));
}

QString droppedFile(const QMimeData* data) {
  if (!data->hasUrls()) return {};
  for (const QUrl& url : data->urls()) {
    if (url.isLocalFile()) return url.toLocalFile();
  }
  return {};
}

QGroupBox* formatGroup(std::span<const FormatButton> rows, const char* name, const char* title,
                       QButtonGroup*& buttons) {
  auto* group = named(new QGroupBox(QString::fromLatin1(title)), name);
  auto* column = new QVBoxLayout(group);
  buttons = new QButtonGroup(group);
  for (size_t id = 0; id < rows.size(); ++id) {
    const QString caption =
        QString::fromUtf8(FORMAT(rows[id].key).caption.data(),
                          static_cast<qsizetype>(FORMAT(rows[id].key).caption.size()));
    auto* button = named(new QRadioButton(caption), rows[id].name);
    // Equal shares of the group's height, however tall the window is.
    button->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    buttons->addButton(button, static_cast<int>(id));
    column->addWidget(button);
  }
  return group;
}

}  // namespace

TFConvert::TFConvert(std::unique_ptr<Desktop> desktop, QWidget* parent)
    : QMainWindow(parent), desktop_(std::move(desktop)) {
  Loaddialog = new FileChooser(FileChooser::Mode::Open, "Loaddialog", this);
  SaveDialog = new FileChooser(FileChooser::Mode::Save, "SaveDialog", this);
  createMenus();
  auto* central = new QWidget;
  auto* rows = new QVBoxLayout(central);
  rows->addLayout(createFileRows());
  rows->addLayout(createFormatRow(), 3);
  createStatusBox();
  rows->addWidget(lstatus);
  rows->addWidget(memostatus, 4);
  setCentralWidget(central);
  orderTabs();
  acceptDroppedFiles();
  resize(605, 837);
  FormCreate();
}

TFConvert::~TFConvert() = default;

void TFConvert::createMenus() {
  MainMenu1 = named(menuBar(), "MainMenu1");
  MenuFile = named(MainMenu1->addMenu("File"), "MenuFile");
  MenuExit = named(MenuFile->addAction("Exit"), "MenuExit");
  Menuhelp = named(MainMenu1->addMenu("Help"), "Menuhelp");
  MenuHelphelp = named(Menuhelp->addAction("Help"), "MenuHelphelp");
  MenuItem1 = named(Menuhelp->addAction("Check for Update"), "MenuItem1");
  MenuAbout = named(Menuhelp->addAction("About"), "MenuAbout");
  connect(MenuExit, &QAction::triggered, this, &TFConvert::MenuExitClick);
  connect(MenuHelphelp, &QAction::triggered, this, &TFConvert::MenuHelphelpClick);
  connect(MenuItem1, &QAction::triggered, this, &TFConvert::MenuItem1Click);
  connect(MenuAbout, &QAction::triggered, this, &TFConvert::MenuAboutClick);
}

QGridLayout* TFConvert::createFileRows() {
  lloadfile = named(new QLabel("File to convert"), "lloadfile");
  ehexloadfile = named(new QLineEdit, "ehexloadfile");
  bload = named(new QPushButton("..."), "bload");
  lsavefile = named(new QLabel("Save to"), "lsavefile");
  ehexsavefile = named(new QLineEdit, "ehexsavefile");
  bsave = named(new QPushButton("..."), "bsave");
  lstartaddress = named(new QLabel("Start address"), "lstartaddress");
  estartaddress = named(new QLineEdit, "estartaddress");
  lloadfile->setBuddy(ehexloadfile);
  lsavefile->setBuddy(ehexsavefile);
  lstartaddress->setBuddy(estartaddress);
  estartaddress->setFixedWidth(boxWidth(estartaddress, 8));
  for (QPushButton* button : {bload, bsave}) {
    button->setFixedWidth(boxWidth(button, 4));
    button->setAutoDefault(false);
  }
  connect(bload, &QPushButton::clicked, this, &TFConvert::bloadClick);
  connect(bsave, &QPushButton::clicked, this, &TFConvert::bsaveClick);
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
  RadioGroup1 = formatGroup(INPUTBUTTONS, "RadioGroup1", "Type of file to convert", inputButtons_);
  RadioGroup2 =
      formatGroup(OUTPUTBUTTONS, "RadioGroup2", "Type of file to save to", outputButtons_);
  connect(inputButtons_, &QButtonGroup::idClicked, this, &TFConvert::RadioGroup1Click);
  connect(outputButtons_, &QButtonGroup::idClicked, this, &TFConvert::RadioGroup2Click);
  auto* row = new QHBoxLayout;
  row->addWidget(RadioGroup1, 1);
  row->addLayout(createMiddleColumn());
  row->addWidget(RadioGroup2, 1);
  return row;
}

QLayout* TFConvert::createMiddleColumn() {
  bconvrt = named(new QPushButton("Convert"), "bconvrt");
  bclose = named(new QPushButton("Close"), "bclose");
  ltapeID = named(new QLabel("Tape ID"), "ltapeID");
  etapeID = named(new QLineEdit, "etapeID");
  ldefinetext = named(new QLabel("Define text"), "ldefinetext");
  edefinetype = named(new QLineEdit(".byte $"), "edefinetype");
  ltapeID->setBuddy(etapeID);
  ldefinetext->setBuddy(edefinetype);
  const int width = boxWidth(bconvrt, 9);
  for (QPushButton* button : {bconvrt, bclose}) {
    button->setFixedSize(width, 2 * button->sizeHint().height());
    button->setAutoDefault(false);
  }
  etapeID->setFixedWidth(boxWidth(etapeID, 4));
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

void TFConvert::createStatusBox() {
  lstatus = named(new QLabel("Status"), "lstatus");
  memostatus = named(new QPlainTextEdit, "memostatus");
  lstatus->setBuddy(memostatus);
  memostatus->setReadOnly(true);
  memostatus->setTabChangesFocus(true);
  memostatus->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  // The run pads its labels so that the values line up.
  memostatus->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
}

// Top to bottom, and left to right where controls stand side by side.
void TFConvert::orderTabs() {
  QList<QWidget*> order{ehexloadfile, bload, ehexsavefile, bsave, estartaddress};
  for (QAbstractButton* button : inputButtons_->buttons())
    order.append(button);
  order.append({bconvrt, bclose, etapeID, edefinetype});
  for (QAbstractButton* button : outputButtons_->buttons())
    order.append(button);
  order.append(memostatus);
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

bool TFConvert::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  if (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::Drop)
    return QMainWindow::eventFilter(watched, event);
  auto* drop = static_cast<QDropEvent*>(event);
  const QString file = droppedFile(drop->mimeData());
  // Dragged text keeps its ordinary meaning in the boxes.
  if (file.isEmpty()) return false;
  drop->acceptProposedAction();
  if (type != QEvent::Drop) return true;
  if (watched == ehexsavefile) {
    chooseOutput(file);
  } else {
    chooseInput(file);
  }
  return true;
}

void TFConvert::chooseInput(const QString& name) {
  Loaddialog->setFileName(name);
  ehexloadfile->setText(fileNamePart(name));
}

void TFConvert::chooseOutput(const QString& name) {
  SaveDialog->setFileName(name);
  ehexsavefile->setText(fileNamePart(name));
  SPLITSAVEFILENAME(fileSystemName(name));
}

std::string TFConvert::loadFileName() {
  return fileSystemName(Loaddialog->fileName());
}

std::string TFConvert::saveFileName() {
  return fileSystemName(SaveDialog->fileName());
}

std::string TFConvert::startAddressText() {
  return estartaddress->text().toStdString();
}

std::string TFConvert::tapeIdText() {
  return etapeID->text().toStdString();
}

void TFConvert::setTapeIdText(const std::string& text) {
  etapeID->setText(QString::fromStdString(text));
}

std::string TFConvert::defineText() {
  return edefinetype->text().toStdString();
}

const Format& TFConvert::inputFormat() {
  return formatOf(INPUTBUTTONS, inputButtons_->checkedId());
}

const Format& TFConvert::outputFormat() {
  return formatOf(OUTPUTBUTTONS, outputButtons_->checkedId());
}

// Failures show as every other line: the status box is the run's whole story, in its order.
void TFConvert::statusLine(const std::string& line, StatusKind) {
  memostatus->appendPlainText(QString::fromStdString(line));
  QScrollBar* bar = memostatus->verticalScrollBar();
  bar->setValue(bar->maximum());
}

void TFConvert::message(const std::string& text) {
  desktop_->message(this, QString::fromStdString(text));
}

bool TFConvert::askYesNo(const std::string& title, const std::string& text) {
  return desktop_->askYesNo(this, QString::fromStdString(title), QString::fromStdString(text));
}

void TFConvert::FormCreate() {
  ehexloadfile->clear();
  ehexsavefile->clear();
  estartaddress->setText("0");
  RadioGroup1Click(0);
  RadioGroup2Click(0);
  Loaddialog->setFileName({});
  SaveDialog->setFileName({});
  inputButtons_->button(0)->setChecked(true);
  outputButtons_->button(0)->setChecked(true);
  memostatus->clear();
  RESETCONVERSIONSTATE();
  etapeID->setText("00");
  setWindowTitle(VERSIONTEXT);
}

void TFConvert::bloadClick() {
  seed(*Loaddialog, *ehexloadfile);
  if (desktop_->chooseFile(this, *Loaddialog))
    ehexloadfile->setText(fileNamePart(Loaddialog->fileName()));
}

void TFConvert::bsaveClick() {
  seed(*SaveDialog, *ehexsavefile);
  if (desktop_->chooseFile(this, *SaveDialog))
    ehexsavefile->setText(fileNamePart(SaveDialog->fileName()));
  SPLITSAVEFILENAME(fileSystemName(SaveDialog->fileName()));
}

// A format button sets its group's chooser filter and nothing else.
void TFConvert::RadioGroup1Click(int button) {
  Loaddialog->setFilter(ALLFILES, masksOf(formatOf(INPUTBUTTONS, button)));
}

void TFConvert::RadioGroup2Click(int button) {
  SaveDialog->setFilter(ALLFILES, masksOf(formatOf(OUTPUTBUTTONS, button)));
}

void TFConvert::estartaddressEditingDone() {
  if (VALIDATEHEXWORD(estartaddress->text().toStdString())) return;
  message("Not a valid start address, must be hex 0 .. FFFF");
  estartaddress->setText("0000");
}

// An error that leaves the run ends it where it arose; the window shows it and carries on,
// and the next run closes whatever this one left open.
void TFConvert::bconvrtClick() {
  try {
    RUNCONVERSION(*this);
  } catch (const std::exception& error) {
    desktop_->error(this, QString::fromStdString(error.what()));
  }
}

void TFConvert::bcloseClick() {
  close();
}

void TFConvert::MenuExitClick() {
  close();
}

void TFConvert::MenuHelphelpClick() {
  const QString HELPURL = QDir(QCoreApplication::applicationDirPath()).filePath("Zanthery.html");
  if (QFileInfo(HELPURL).isFile()) {
    desktop_->openUrl(QUrl::fromLocalFile(HELPURL));
  } else {
    desktop_->message(this, "Missing help file " + HELPURL);
  }
}

void TFConvert::MenuItem1Click() {
  desktop_->openUrl(QUrl(QStringLiteral(ZANTHERY_UPDATE_URL)));
}

void TFConvert::MenuAboutClick() {
  message(VERSIONTEXT);
}

}  // namespace zanthery::gui
