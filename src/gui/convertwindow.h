// The program's one window: the chosen files and formats, the boxes a conversion reads, the
// steps that shape the image between the read and the write, the Convert and Close buttons and
// the status box in which every conversion leaves its lines.
#pragma once

#include <QMainWindow>
#include <QString>
#include <QStringList>
#include <memory>
#include <string>
#include <vector>

#include "controls.h"
#include "desktop.h"
#include "filechooser.h"
#include "imagesteps.h"
#include "outputname.h"
#include "run.h"

class QAction;
class QButtonGroup;
class QGridLayout;
class QGroupBox;
class QHBoxLayout;
class QLabel;
class QLayout;
class QLineEdit;
class QMenu;
class QMenuBar;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class QShowEvent;
class QTableWidget;
class QTimer;

namespace zanthery {
struct PartInfo;
}

namespace zanthery::gui {

class DumpDialog;
class EpromGroup;
class MemoryMap;
class PressDropper;
class ResultLine;
class StatusBox;
class ShapeGroup;

class TFConvert : public QMainWindow {
  Q_OBJECT

 public:
  explicit TFConvert(std::unique_ptr<Desktop> desktop = std::make_unique<Desktop>(),
                     QWidget* parent = nullptr);
  ~TFConvert() override;

  // A line in the status box, marked as a failure where it is one.
  void statusLine(const std::string& line, StatusKind kind);

  // The formats of the checked buttons.
  const Format& checkedInputFormat() const;
  const Format& checkedOutputFormat() const;

  // The file to convert, as if chosen through its chooser.
  void openInput(const QString& name);

  void FormCreate();
  void bloadClick();
  void bsaveClick();
  // The input and output format buttons, by their place in their group.
  void RadioGroup1Click(int button);
  void RadioGroup2Click(int button);
  void estartaddressEditingDone();
  void etapeIDEditingDone();
  // A name typed into a name box becomes its chooser's name.
  void ehexloadfileEditingDone();
  void ehexsavefileEditingDone();
  void bconvrtClick();
  void convertFromKeys();
  void bcloseClick();
  void MenuExitClick();
  void MenuHelphelpClick();
  void MenuItem1Click();
  void MenuAboutClick();

 protected:
  // Files dropped on the output name box become the output, anywhere else the input.
  bool eventFilter(QObject* watched, QEvent* event) override;
  // The window opens at its default size, or the size it was last left at, where the screen has
  // room for it, frame and all.
  void showEvent(QShowEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void createMenus();
  QGridLayout* createFileRows();
  QHBoxLayout* createFormatRow();
  QLayout* createMiddleColumn();
  void createStatusBox();
  QLayout* createPreview();
  void showPartsTable();
  void preview();
  void previewSoon();
  const CheckedBox* firstRefused() const;
  RunSteps runSteps() const;
  void orderTabs();
  void acceptDroppedFiles();
  void restoreFolders();
  void restoreFormats();
  void rememberFormats(int button, bool checked);
  void rememberRecent(const QString& name);
  void showRecentFiles();
  void showDropTarget(QLineEdit* target);
  void choose(FileChooser& chooser, const QString& name);
  void chooseInput(const QString& name);
  void takeInput();
  void selectInputFormat(const QString& name);
  void chooseOutput(const QString& name);
  void nameOutput(const QString& name, const QString& shown);
  void showOutput(const QString& shown, OutputNaming how);
  void proposeOutput();
  void selectOutputFormat(const QString& name);
  void renameForFormat();
  void setOutputFilter(int button);
  void showFullNames();
  void showApplicableBoxes();
  void checkEdited(QLineEdit& box);
  void refuse(const CheckedBox& checked);
  bool boxesHoldValues();
  QScrollArea* scrolled(QWidget* content);
  QMargins frame() const;
  void fitToScreen(const QMargins& margins);
  // How a line of the status box is marked.
  // Warned: the last line of a run that warned, in the warning colour, its count in its words.
  enum class Mark { Progress, Warning, Warned, Failure, NotConverted };
  void addLine(const QString& line, Mark mark);
  void beginRun();
  // The result line: the files written, or why none was where `notConverted` says.
  void showResult(const QStringList& written, const QString& notConverted, bool scroll = true);
  void openFolder(const QString& folder);
  void showPartBytes(const PartInfo& part);
  // The run's host: what it reads of the window and what it tells there.
  friend class WindowHost;

  std::unique_ptr<Desktop> desktop_;
  std::vector<CheckedBox> checkedBoxes_;  // in Tab order
  PressDropper* pressDropper_ = nullptr;
  bool outputChosen_ = false;
  OutputNaming outputName_ = OutputNaming::None;
  QString addedExtension_;
  bool inputTypedBare_ = false;
  bool inputFormatByPerson_ = false;  // the person checked the input format's button
  bool refusing_ = false;
  QLineEdit* dropTarget_ = nullptr;  // highlighted while a file is dragged over the window
  bool fitted_ = false;
  bool frameKnown_ = false;
  QSize wantedSize_;  // the default or the remembered size, before it was fitted to a screen
  QSize fittedSize_;

  QMenuBar* MainMenu1 = nullptr;
  QMenu* MenuFile = nullptr;
  QAction* MenuOpen = nullptr;
  QAction* MenuSaveTo = nullptr;
  QMenu* MenuRecent = nullptr;
  QAction* MenuExit = nullptr;
  QMenu* Menuhelp = nullptr;
  QAction* MenuHelphelp = nullptr;
  QAction* MenuItem1 = nullptr;
  QAction* MenuAbout = nullptr;

  QLabel* lloadfile = nullptr;
  QLineEdit* ehexloadfile = nullptr;
  QPushButton* bload = nullptr;
  QLabel* lsavefile = nullptr;
  QLineEdit* ehexsavefile = nullptr;
  QPushButton* bsave = nullptr;
  QLabel* lstartaddress = nullptr;
  QLineEdit* estartaddress = nullptr;

  QGroupBox* RadioGroup1 = nullptr;
  QButtonGroup* inputButtons_ = nullptr;
  QGroupBox* RadioGroup2 = nullptr;
  QButtonGroup* outputButtons_ = nullptr;

  QPushButton* bconvrt = nullptr;
  QPushButton* bclose = nullptr;
  QLabel* ltapeID = nullptr;
  QLineEdit* etapeID = nullptr;
  QLabel* ldefinetext = nullptr;
  QLineEdit* edefinetype = nullptr;

  ShapeGroup* gshape = nullptr;
  EpromGroup* geprom = nullptr;
  FileChooser* MergeDialog = nullptr;

  QLabel* lstatus = nullptr;
  StatusBox* memostatus = nullptr;
  ResultLine* presult = nullptr;
  QScrollArea* scroll_ = nullptr;
  int warnings_ = 0;  // of the run under way, or the last

  MemoryMap* mapimage = nullptr;
  QLabel* lview = nullptr;
  QLineEdit* eview = nullptr;
  QTableWidget* tparts = nullptr;
  QTimer* previewTimer_ = nullptr;
  DumpDialog* FDump = nullptr;

  FileChooser* Loaddialog = nullptr;
  FileChooser* SaveDialog = nullptr;
};

}  // namespace zanthery::gui
