#include "desktop.h"

#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>

#include "filechooser.h"

namespace zanthery::gui {

namespace {

const QString TITLE = QStringLiteral("Zanthery");

}  // namespace

void Desktop::message(QWidget* parent, const QString& text) {
  QMessageBox::information(parent, TITLE, text);
}

bool Desktop::askYesNo(QWidget* parent, const QString& title, const QString& text) {
  return QMessageBox::question(parent, title, text, QMessageBox::Yes | QMessageBox::No) ==
         QMessageBox::Yes;
}

void Desktop::error(QWidget* parent, const QString& text) {
  QMessageBox::critical(parent, TITLE, text);
}

bool Desktop::chooseFile(QWidget* parent, FileChooser& chooser) {
  const bool save = chooser.mode() == FileChooser::Mode::Save;
  QFileDialog dialog(parent);
  dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
  // The conversion asks its own question before it replaces a file.
  dialog.setOption(QFileDialog::DontConfirmOverwrite);
  dialog.setNameFilter(chooser.filter());
  if (!chooser.fileName().isEmpty()) {
    const QFileInfo seed(chooser.fileName());
    dialog.setDirectory(seed.absolutePath());
    dialog.selectFile(seed.fileName());
  }
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
  chooser.setFileName(dialog.selectedFiles().constFirst());
  return true;
}

void Desktop::openUrl(const QUrl& url) {
  QDesktopServices::openUrl(url);
}

}  // namespace zanthery::gui
