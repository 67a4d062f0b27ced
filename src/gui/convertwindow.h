// The program's one window: the chosen files and formats, the boxes a conversion reads, the
// Convert and Close buttons and the status box in which every conversion leaves its lines.
#pragma once

#include <QMainWindow>
#include <QString>
#include <memory>
#include <string>

#include "desktop.h"
#include "filechooser.h"
#include "mainconvert.h"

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

namespace zanthery::gui {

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
  InputFormat inputFormat() override;
  OutputFormat outputFormat() override;
  void statusLine(const std::string& line) override;
  void message(const std::string& text) override;
  bool askYesNo(const std::string& title, const std::string& text) override;

  void FormCreate();
  void bloadClick();
  void bsaveClick();
  void blbinClick();
  void blPRGClick();
  void blhexClick();
  void blintelhexClick();
  void blmospaperClick();
  void blTIMpaperClick();
  void blmotosrecClick();
  void blkimtapeClick();
  void blapple1Click();
  void bsBINClick();
  void bsPRGfileClick();
  void bshexClick();
  void bsintelhexClick();
  void bsmospaperClick();
  void bsTIMpaperClick();
  void bsmotosrecClick();
  void bsapple1Click();
  void bsKIMtapeClick();
  void bsDefineTypeClick();
  void estartaddressEditingDone();
  void bconvrtClick();
  void bcloseClick();
  void MenuExitClick();
  void MenuHelphelpClick();
  void MenuItem1Click();
  void MenuAboutClick();

 protected:
  // Files dropped on the output name box become the output, anywhere else the input.
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void createMenus();
  QGridLayout* createFileRows();
  QHBoxLayout* createFormatRow();
  QLayout* createMiddleColumn();
  void createStatusBox();
  void orderTabs();
  void acceptDroppedFiles();
  void chooseInput(const QString& name);
  void chooseOutput(const QString& name);
  void setLoadFilter(const QStringList& masks);
  void setSaveFilter(const QStringList& masks);

  std::unique_ptr<Desktop> desktop_;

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

  FileChooser* Loaddialog = nullptr;
  FileChooser* SaveDialog = nullptr;
};

}  // namespace zanthery::gui
