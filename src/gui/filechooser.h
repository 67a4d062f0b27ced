// A file chooser as the window keeps it: the chosen name and the filter outlive the dialog, so
// a conversion reads the name whether or not a dialog was ever shown.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

namespace zanthery::gui {

class FileChooser : public QObject {
  Q_OBJECT

 public:
  enum class Mode { Open, Save };

  FileChooser(Mode mode, const QString& objectName, QObject* parent);

  Mode mode() const { return mode_; }
  const QString& fileName() const { return fileName_; }
  void setFileName(const QString& name) { fileName_ = name; }
  // A single entry: its name and the masks it shows, with no catch-all entry beside it.
  void setFilter(const QString& name, const QStringList& masks);
  // The entry as a file dialog takes it, "All Files (*.pap *.ptp)".
  QString filter() const;

 private:
  Mode mode_;
  QString fileName_;
  QString filterName_;
  QStringList masks_;
};

}  // namespace zanthery::gui
