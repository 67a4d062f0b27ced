// A file chooser as the window keeps it: the chosen name, its folder and the filter outlive the
// dialog, so a conversion reads the name whether or not a dialog was ever shown.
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
  // Where a name without a folder lives, and where a dialog opens when the name has none.
  const QString& folder() const { return folder_; }
  void setFolder(const QString& folder) { folder_ = folder; }
  // The name's own folder when it has one, otherwise folder(); empty when neither is known.
  QString dialogFolder() const;
  // A single entry: its name and the masks it shows, with no catch-all entry beside it.
  void setFilter(const QString& name, const QStringList& masks);
  // The entry as a person reads it, "All Files (*.pap *.ptp)".
  QString filter() const;
  // The entry as a dialog takes it: filter() as its name, then the same masks in either case,
  // "All Files (*.pap *.ptp) (*.[pP][aA][pP] *.[pP][tT][pP])". Some desktops' dialogs match
  // masks case-sensitively, and GAME.BIN is a binary file as much as game.bin is.
  QString dialogFilter() const;

 private:
  Mode mode_;
  QString fileName_;
  QString folder_;
  QString filterName_;
  QStringList masks_;
};

}  // namespace zanthery::gui
