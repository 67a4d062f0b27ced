// Everything the window asks of the person at the desktop and of the desktop itself: message
// boxes, the Yes/No question, the error dialog, the file dialogs and opening documents. The
// window reaches them only through this object, so a test can answer them without showing any.
#pragma once

#include <QString>
#include <QUrl>
#include <memory>

class QFileDialog;
class QMessageBox;
class QWidget;

namespace zanthery::gui {

class FileChooser;

class Desktop {
 public:
  virtual ~Desktop() = default;

  virtual void message(QWidget* parent, const QString& text);
  virtual bool askYesNo(QWidget* parent, const QString& title, const QString& text);
  virtual void error(QWidget* parent, const QString& text);
  // Shows a file dialog seeded with the chooser's name and filter. When the person accepts, the
  // chooser takes the chosen file's full name and the result is true; otherwise it keeps its name.
  virtual bool chooseFile(QWidget* parent, FileChooser& chooser);
  // Hands a web page, a folder or a local document to the desktop's default program, never to
  // a shell; false where the desktop has none to take it.
  virtual bool openUrl(const QUrl& url);
};

// The Yes/No question as askYesNo shows it. No is its default: a Return typed by habit keeps
// the file that the question is about. Its text, as every box's, is shown as it is: a file
// name holding tags shows the tags.
std::unique_ptr<QMessageBox> yesNoQuestion(QWidget* parent, const QString& title,
                                           const QString& text);
// The box message() shows, or with `error` the one error() shows.
std::unique_ptr<QMessageBox> messageBox(QWidget* parent, const QString& text, bool error);
// A tooltip that shows `text` as it is, whatever tags it holds, with its line ends.
QString plainTip(const QString& text);
// A file dialog as chooseFile shows it: opened in the chooser's folder on its name, filtered by
// the format's entry, which shows the entry's own masks and matches them in either case, with
// an entry for every file beside it; a save dialog adds the format's extension to a bare name.
void setUpFileDialog(QFileDialog& dialog, const FileChooser& chooser);

}  // namespace zanthery::gui
