// The group Build the EPROM: what the command line's ROM options ask, as settings beside the
// steps that shape the image, each off while it is empty: the chips the image is cut into and
// the size they are mirrored to, the execution address, the lines of a text format, inputs
// merged into the image at their addresses, a checksum written into it, byte lanes, and the
// hashes of the files written. Like the steps, they start empty at every launch.
#pragma once

#include <QGroupBox>
#include <QList>
#include <QStringList>
#include <vector>

#include "controls.h"
#include "formats.h"
#include "run.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace zanthery::gui {

class EpromGroup : public QGroupBox {
  Q_OBJECT

 public:
  explicit EpromGroup(QWidget* parent = nullptr);

  void clear();
  // What the settings ask of a run, once they hold what their checks take.
  void addTo(RunSteps& steps) const;
  // Whether the hashes of the files written are asked for.
  bool hashes() const;
  // The boxes and what they take, in Tab order.
  const std::vector<CheckedBox>& checkedBoxes() const { return checkedBoxes_; }
  // The checks beyond each box's own, for the output format checked: null where all hold.
  const CheckedBox* crossCheck(const Format& output) const;
  // Settings the output format does not use are disabled; their tooltips say which formats do.
  void showApplicable(const Format& output);
  // An input to merge, placed at the Start address where `at` is empty.
  void addMerged(const QString& name, const QString& at = {});
  // The inputs merged, "NAME" or "NAME@HEX", in order.
  QStringList merged() const;
  QList<QWidget*> tabOrder() const;

 Q_SIGNALS:
  // Add was clicked: the window asks the person for a file.
  void mergeWanted();
  // A setting changed that changes the image.
  void imageChanged();

 private:
  QString checksumText() const;

  QComboBox* cchipsize = nullptr;
  QComboBox* cmirror = nullptr;
  QLabel* lexec = nullptr;
  QLineEdit* eexec = nullptr;
  QComboBox* clanes = nullptr;
  QLabel* llinebytes = nullptr;
  QLineEdit* elinebytes = nullptr;
  QCheckBox* chkcrlf = nullptr;
  QComboBox* cchecksum = nullptr;
  QLineEdit* echecksumrange = nullptr;
  QLineEdit* echecksumat = nullptr;
  QCheckBox* chkchecksumbe = nullptr;
  QTableWidget* tmerge = nullptr;
  QPushButton* bmergeadd = nullptr;
  QPushButton* bmergeremove = nullptr;
  QCheckBox* chkhashes = nullptr;
  std::vector<CheckedBox> checkedBoxes_;
  mutable CheckedBox crossRefusal_{};
  mutable QByteArray crossText_;
};

}  // namespace zanthery::gui
