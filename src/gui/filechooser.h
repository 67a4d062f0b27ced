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
  // The format's entry: its name and the masks it shows.
  void setFilter(const QString& name, const QStringList& masks);
  // The format's entry as a person reads it, "All Files (*.pap *.ptp)".
  QString filter() const;
  // The entries as a dialog takes them, the format's first and chosen: filter() as its name,
  // then the same masks in either case, "All Files (*.pap *.ptp) (*.[pP][aA][pP] *.[pP][tT][pP])"
  // (some desktops' dialogs match masks case-sensitively, and GAME.BIN is a binary file as much
  // as game.bin is); then "Every file (*)", for an input whose content names its format
  // whatever its extension.
  QStringList dialogFilters() const;
  // The extension, without its dot, that a save dialog adds to a name typed without one.
  const QString& defaultSuffix() const { return defaultSuffix_; }
  void setDefaultSuffix(const QString& suffix) { defaultSuffix_ = suffix; }

 private:
  Mode mode_;
  QString fileName_;
  QString folder_;
  QString filterName_;
  QStringList masks_;
  QString defaultSuffix_;
};

}  // namespace zanthery::gui
