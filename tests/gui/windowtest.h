// What the window's tests share: the window, driven through its controls on the offscreen
// platform, and a scripted desktop that answers every dialog, so that nothing modal is ever
// shown. Each class of tests derives from WindowTest and has a test entry of its own.
#pragma once

#include <fnmatch.h>
#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QToolTip>
#include <QWheelEvent>
#include <deque>
#include <memory>
#include <optional>

#include "convertwindow.h"
#include "epromgroup.h"
#include "memorymap.h"
#include "resultline.h"
#include "statusbox.h"

namespace zanthery::gui {

// Answers every dialog from a script and records what was asked.
class ScriptedDesktop : public Desktop {
 public:
  QStringList messages;
  QStringList questions;  // "title|text"
  QStringList errors;
  QStringList choosers;  // "chooser|filter|name it was shown with"
  QStringList folders;   // "chooser|folder it opened in"
  QList<QUrl> opened;
  bool answerYes = false;
  std::deque<std::optional<QString>> choices;  // a file accepts the dialog, nothing cancels it

  void message(QWidget*, const QString& text) override { messages << text; }
  bool askYesNo(QWidget*, const QString& title, const QString& text) override {
    questions << title + "|" + text;
    return answerYes;
  }
  void error(QWidget*, const QString& text) override { errors << text; }
  bool chooseFile(QWidget*, FileChooser& chooser) override {
    choosers << chooser.objectName() + "|" + chooser.filter() + "|" + chooser.fileName();
    folders << chooser.objectName() + "|" + chooser.dialogFolder();
    if (choices.empty()) return false;
    const std::optional<QString> choice = choices.front();
    choices.pop_front();
    if (!choice) return false;
    chooser.setFileName(*choice);
    return true;
  }
  bool openFails = false;  // the desktop has no program for what is opened
  bool openUrl(const QUrl& url) override {
    opened << url;
    return !openFails;
  }
};

QString lines(const QStringList& all);
QByteArray readAll(const QString& path);
void writeAll(const QString& path, const QByteArray& bytes);
// Where the window keeps what it remembers; the tests' own configuration folder (see
// main).
QSettings remembered();
// Dragged from a file manager and dropped.
bool dropFile(QWidget* receiver, const QString& path);
// A caption as the person reads it: "&File" shows as "File", with the F underlined.
QString shown(QString caption);

class WindowTest : public QObject {
  Q_OBJECT

 protected:
  std::unique_ptr<TFConvert> window;
  ScriptedDesktop* desktop = nullptr;
  std::unique_ptr<QTemporaryDir> dir;

  template <typename T>
  T* control(const QString& name) {
    T* found = window->findChild<T*>(name);
    if (!found) qFatal("no control named %s", qPrintable(name));
    return found;
  }
  QLineEdit* box(const char* name) { return control<QLineEdit>(name); }
  FileChooser* chooser(const char* name) { return control<FileChooser>(name); }
  QString status() { return control<QPlainTextEdit>("memostatus")->toPlainText(); }
  QString file(const QString& name) const { return dir->filePath(name); }
  void click(const char* name) { control<QAbstractButton>(name)->click(); }
  void memostatusClear() { control<QPlainTextEdit>("memostatus")->clear(); }
  void typeInto(const char* name, const QString& text);
  void showWindow();
  void verifyControlsStartAsCreated();
  // 605 x 837 for the controls, the EPROM group, and what stands below the status box: the result
  // line, the map and the table of parts.
  QSize defaultSize();
  void newWindow();
  void showActiveWindow();
  // As a person edits: the focus in the box, its text selected and replaced.
  void retype(const char* name, const QString& text);
  QStringList checkedIn(const char* group);

 protected Q_SLOTS:
  void init();
  void cleanup();
};

// The classes of tests, each of one subject, that window_tests runs.
std::unique_ptr<QObject> makeWindowChecksTest();
std::unique_ptr<QObject> makeWindowControlsTest();
std::unique_ptr<QObject> makeWindowEpromTest();
std::unique_ptr<QObject> makeWindowLayoutTest();
std::unique_ptr<QObject> makeWindowMapTest();
std::unique_ptr<QObject> makeWindowNamesTest();
std::unique_ptr<QObject> makeWindowRunTest();

}  // namespace zanthery::gui
