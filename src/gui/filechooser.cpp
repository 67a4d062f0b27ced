/*
 * Turns a stored name, folder and list of masks into what a file dialog needs: the folder to open
 * in, and filter entries that match in either case.
 */
#include "filechooser.h"

#include <QFileInfo>

namespace zanthery::gui {

namespace {

QString eitherCase(const QString& mask) {
  QString matched;
  for (const QChar c : mask) {
    // Digits, dots and stars have no case and pass through unchanged, so *.s19 becomes *.[sS]19.
    if (c.isLetter()) {
      matched += QString('[') + c.toLower() + c.toUpper() + ']';
    } else {
      matched += c;
    }
  }
  return matched;
}

}  // namespace

FileChooser::FileChooser(Mode mode, const QString& objectName, QObject* parent)
    : QObject(parent), mode_(mode) {
  setObjectName(objectName);
}

QString FileChooser::dialogFolder() const {
  // A relative name with a slash, such as roms/a.bin, resolves against the working directory, not
  // against folder_.
  if (fileName_.contains('/')) return QFileInfo(fileName_).absolutePath();
  return folder_;
}

void FileChooser::setFilter(const QString& name, const QStringList& masks) {
  filterName_ = name;
  masks_ = masks;
}

QString FileChooser::filter() const {
  return filterName_ + " (" + masks_.join(' ') + ")";
}

// Each entry's name ends in the masks it shows; the masks a dialog matches follow, hidden.
QStringList FileChooser::dialogFilters() const {
  QStringList matched;
  for (const QString& mask : masks_)
    matched.append(eitherCase(mask));
  return {filter() + " (" + matched.join(' ') + ")", "Every file (*) (*)"};
}

}  // namespace zanthery::gui
