// The program's one window: the chosen files and formats, the boxes a conversion reads, the
// Convert and Close buttons and the status box in which every conversion leaves its lines.
#pragma once

#include <QMainWindow>
#include <QString>
#include <memory>
#include <string>

#include "desktop.h"
#include "filechooser.h"
#include "image.h"
#include "mainconvert.h"

class QAction;
class QButtonGroup;
class QDialog;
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
class QShowEvent;

namespace zanthery::gui {

class MemoryMap;
class PressDropper;

class TFConvert : public QMainWindow, public RunHost {
  Q_OBJECT

 public:
  explicit TFConvert(std::unique_ptr<Desktop> desktop = std::make_unique<Desktop>(),
                     QWidget* parent = nullptr);
  ~TFConvert() override;

  std::string loadFileName() override;
  std::string saveFileName() override;
  std::string startAddressText() override;
  std::string tapeIdText() override;
  void setTapeIdText(const std::string& text) override;
  std::string defineText() override;
  const Format& inputFormat() override;
  const Format& outputFormat() override;
  void statusLine(const std::string& line, StatusKind kind) override;
  void message(const std::string& text) override;
  bool askYesNo(const std::string& title, const std::string& text) override;

  void FormCreate();
  void bloadClick();
  void bsaveClick();
  // The input and output format buttons, by their place in their group.
  void RadioGroup1Click(int button);
  void RadioGroup2Click(int button);
  void estartaddressEditingDone();
  // A name typed into a name box becomes its chooser's name.
  void ehexloadfileEditingDone();
  void ehexsavefileEditingDone();
  void bconvrtClick();
  void bcloseClick();
  void MenuExitClick();
  void MenuHelphelpClick();
  void MenuItem1Click();
  void MenuAboutClick();

 protected:
  // Files dropped on the output name box become the output, anywhere else the input.
  bool eventFilter(QObject* watched, QEvent* event) override;
  // The window opens at its default size where the screen has room for it.
  void showEvent(QShowEvent* event) override;

 private:
  void createMenus();
  QGridLayout* createFileRows();
  QHBoxLayout* createFormatRow();
  QLayout* createMiddleColumn();
  void createStatusBox();
  void orderTabs();
  void acceptDroppedFiles();
  void restoreFolders();
  void choose(FileChooser& chooser, const QString& name);
  void chooseInput(const QString& name);
  void chooseOutput(const QString& name);
  void fitToScreen();
  void selectInputFormat(const QString& name);
  void pictureTheRun();
  void warnOfSkippedCharacters();
  void showPartBytes(const PartInfo& part);

  std::unique_ptr<Desktop> desktop_;
  PressDropper* pressDropper_ = nullptr;
  bool outputChosen_ = false;
  bool fitted_ = false;

  QMenuBar* MainMenu1 = nullptr;
  QMenu* MenuFile = nullptr;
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

  QLabel* lstatus = nullptr;
  QPlainTextEdit* memostatus = nullptr;

  MemoryMap* mapimage = nullptr;
  QDialog* FDump = nullptr;
  QPlainTextEdit* memodump = nullptr;

  FileChooser* Loaddialog = nullptr;
  FileChooser* SaveDialog = nullptr;
};

}  // namespace zanthery::gui
