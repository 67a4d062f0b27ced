/*
 * Shows modal boxes and the file dialog, and passes a URL to the system's default program. The
 * free functions only build or set up a dialog; the Desktop methods run it with exec() and turn
 * the answer into a result, so a dialog's settings can be looked at without showing it. Data goes
 * both ways in chooseFile: setUpFileDialog reads the chooser, and an accepted name is written back
 * to it.
 */
#include "desktop.h"

#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QTextDocument>

#include "filechooser.h"

namespace zanthery::gui {

namespace {

const QString TITLE = QStringLiteral("Zanthery");

}  // namespace

void Desktop::message(QWidget* parent, const QString& text) {
  messageBox(parent, text, false)->exec();
}

bool Desktop::askYesNo(QWidget* parent, const QString& title, const QString& text) {
  return yesNoQuestion(parent, title, text)->exec() == QMessageBox::Yes;
}

void Desktop::error(QWidget* parent, const QString& text) {
  messageBox(parent, text, true)->exec();
}

bool Desktop::chooseFile(QWidget* parent, FileChooser& chooser) {
  QFileDialog dialog(parent);
  setUpFileDialog(dialog, chooser);
  // The test for an empty list also guards constFirst below, which needs at least one entry.
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
  chooser.setFileName(dialog.selectedFiles().constFirst());
  return true;
}

bool Desktop::openUrl(const QUrl& url) {
  return QDesktopServices::openUrl(url);
}

std::unique_ptr<QMessageBox> yesNoQuestion(QWidget* parent, const QString& title,
                                           const QString& text) {
  auto box = std::make_unique<QMessageBox>(QMessageBox::Question, title, text,
                                           QMessageBox::Yes | QMessageBox::No, parent);
  box->setTextFormat(Qt::PlainText);
  box->setDefaultButton(QMessageBox::No);
  // Escape or closing the box counts as No, so askYesNo gives true for the Yes button alone.
  box->setEscapeButton(QMessageBox::No);
  return box;
}

std::unique_ptr<QMessageBox> messageBox(QWidget* parent, const QString& text, bool error) {
  auto box = std::make_unique<QMessageBox>(error ? QMessageBox::Critical : QMessageBox::Information,
                                           TITLE, text, QMessageBox::Ok, parent);
  box->setTextFormat(Qt::PlainText);
  return box;
}

QString plainTip(const QString& text) {
  // A tooltip takes what looks like markup as markup: such a text goes in escaped.
  return Qt::mightBeRichText(text) ? Qt::convertFromPlainText(text, Qt::WhiteSpaceNormal) : text;
}

void setUpFileDialog(QFileDialog& dialog, const FileChooser& chooser) {
  const bool save = chooser.mode() == FileChooser::Mode::Save;
  dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
  // The conversion asks its own question before it replaces a file.
  dialog.setOption(QFileDialog::DontConfirmOverwrite);
  // The entry's name already shows its masks; the masks in either case stay behind it.
  dialog.setOption(QFileDialog::HideNameFilterDetails);
  dialog.setNameFilters(chooser.dialogFilters());
  // constFirst needs an entry, so the chooser's filter list must not be empty.
  dialog.selectNameFilter(chooser.dialogFilters().constFirst());
  if (save) dialog.setDefaultSuffix(chooser.defaultSuffix());
  if (!chooser.dialogFolder().isEmpty()) dialog.setDirectory(chooser.dialogFolder());
  // Only the bare name is selected: a name with its path would take the dialog out of the folder
  // set above.
  if (!chooser.fileName().isEmpty()) dialog.selectFile(QFileInfo(chooser.fileName()).fileName());
}

}  // namespace zanthery::gui
