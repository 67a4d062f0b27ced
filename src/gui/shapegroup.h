// The group Shape the image: the steps that shape the image between the read and the write, in
// the order the run applies them, each box empty where its step is not wanted. They start empty
// at every launch: a step remembered unseen would change what is written.
#pragma once

#include <QGroupBox>
#include <QList>
#include <vector>

#include "controls.h"
#include "imagesteps.h"

class QCheckBox;
class QLabel;
class QLineEdit;

namespace zanthery::gui {

class ShapeGroup : public QGroupBox {
  Q_OBJECT

 public:
  explicit ShapeGroup(QWidget* parent = nullptr);

  // No step asked for.
  void clear();
  // The steps the boxes ask for, once they hold what their checks take.
  ImageSteps steps() const;
  // The boxes and what they take, in Tab order.
  const std::vector<CheckedBox>& checkedBoxes() const { return checkedBoxes_; }
  // The check a run makes beyond each box's own: a fill range asks for a fill, which needs its
  // byte. Null where the boxes hold what it takes.
  const CheckedBox* missingFillByte() const;
  // The controls in Tab order.
  QList<QWidget*> tabOrder() const;

 private:
  // Beside the prefixes of the window's controls, `g` names a group of boxes and `chk` a check
  // box.
  QLabel* loffset = nullptr;
  QLineEdit* eoffset = nullptr;
  QLabel* lcrop = nullptr;
  QLineEdit* ecrop = nullptr;
  QCheckBox* chkjoin = nullptr;
  QLabel* lfillbyte = nullptr;
  QLineEdit* efillbyte = nullptr;
  QLabel* lfillrange = nullptr;
  QLineEdit* efillrange = nullptr;
  std::vector<CheckedBox> checkedBoxes_;
  CheckedBox fillByteMissing_{};
};

}  // namespace zanthery::gui
