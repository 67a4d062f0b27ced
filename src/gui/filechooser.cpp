#include "filechooser.h"

namespace zanthery::gui {

FileChooser::FileChooser(Mode mode, const QString& objectName, QObject* parent)
    : QObject(parent), mode_(mode) {
  setObjectName(objectName);
}

void FileChooser::setFilter(const QString& name, const QStringList& masks) {
  filterName_ = name;
  masks_ = masks;
}

QString FileChooser::filter() const {
  return filterName_ + " (" + masks_.join(' ') + ")";
}

}  // namespace zanthery::gui
