/*
 * Turns the text of four boxes and one check box into the ImageSteps a run applies. The
 * constructor pairs each text box with a check and a refusal text in checkedBoxes_, and
 * missingFillByte adds the one rule that spans two boxes. steps reads the boxes with the same
 * parsers as the checks but reports nothing: text that does not parse is dropped as if the box
 * were empty. The checks therefore have to pass before steps is called.
 */
#include "shapegroup.h"
#include "steptext.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <optional>
#include <string>
#include <tuple>

namespace zanthery::gui {

namespace {

const char* const OFFSETREFUSED = "Not a valid offset, must be +HEX, -HEX or =HEX, HEX 0 .. FFFF";
const char* const CROPREFUSED =
    "Not a valid range to crop to, must be hex START-END or START+LEN, END from START to FFFF";
const char* const FILLBYTEREFUSED = "Not a valid fill byte, must be hex 00 .. FF";
const char* const FILLRANGEREFUSED =
    "Not a valid fill range, must be hex START-END or START+LEN, END from START to FFFF";
const char* const FILLBYTEMISSING = "A fill range needs a fill byte, hex 00 .. FF";

// A step's box as the step reads it: blanks around the text, as a paste leaves them, do not
// count, and an empty box asks for no step.
std::string stepText(const QString& text) {
  // Blanks inside the text stay: " 0200-02FF " becomes "0200-02FF", but "0200 - 02FF" reaches the
  // parser unchanged.
  return text.trimmed().toStdString();
}

bool holdsOffset(const QString& text) {
  return stepText(text).empty() || PARSEOFFSET(stepText(text));
}

bool holdsRange(const QString& text) {
  return stepText(text).empty() || PARSERANGE(stepText(text));
}

bool holdsFillByte(const QString& text) {
  // The optional is tested for holding a value, not for the value itself, so a byte of 00 counts
  // as valid.
  return stepText(text).empty() || hexByte(stepText(text));
}

}  // namespace

ShapeGroup::ShapeGroup(QWidget* parent) : QGroupBox("Sha&pe the image", parent) {
  setObjectName("gshape");
  setToolTip(
      "Applied to the image read before it is written, in this order: Offset, Crop to, Join, "
      "Fill");
  // The group's letter reaches the Offset box, its first; E is Close's.
  loffset = named(new QLabel("Offset"), "loffset");
  eoffset = named(new QLineEdit, "eoffset");
  lcrop = named(new QLabel("C&rop to"), "lcrop");
  ecrop = named(new QLineEdit, "ecrop");
  chkjoin = named(new QCheckBox("&Join parts"), "chkjoin");
  lfillbyte = named(new QLabel("F&ill byte"), "lfillbyte");
  efillbyte = named(new QLineEdit, "efillbyte");
  lfillrange = named(new QLabel("Fill ra&nge"), "lfillrange");
  efillrange = named(new QLineEdit, "efillrange");
  // Label, box, width in digits, the word shown while the box is empty, and the tooltip that label
  // and box share.
  const std::tuple<QLabel*, QLineEdit*, int, const char*, const char*> boxes[] = {
      {loffset, eoffset, 8, "none",
       "Moves every part: +HEX up, -HEX down, or =HEX so that the lowest filled address "
       "becomes HEX. Empty: nothing moves"},
      {lcrop, ecrop, 12, "none",
       "Keeps only the bytes inside the range, START-END or START+LEN in hex. Empty: every "
       "byte is kept"},
      {lfillbyte, efillbyte, 4, "none",
       "Every address of the fill range that no part fills gets this byte, hex 00 .. FF, and "
       "the range becomes one part. Empty: nothing is filled"},
      {lfillrange, efillrange, 12, "lowest-highest",
       "The range the fill byte fills, START-END or START+LEN in hex. Empty: from the lowest "
       "to the highest filled address"},
  };
  for (const auto& [label, box, digits, unused, tip] : boxes) {
    // The buddy makes the label's marked letter work: the R of "C&rop to" moves the focus to
    // ecrop.
    label->setBuddy(box);
    box->setFixedWidth(boxWidth(box, digits));
    box->setPlaceholderText(unused);
    box->setToolTip(tip);
    label->setToolTip(tip);
  }
  chkjoin->setToolTip("Makes one part of each run of parts that touch or overlap");
  // Filled in once the boxes exist, since the entries keep their pointers. Join is absent, as a
  // check box can hold no wrong text.
  checkedBoxes_ = {
      {eoffset, holdsOffset, OFFSETREFUSED, nullptr},
      {ecrop, holdsRange, CROPREFUSED, nullptr},
      {efillbyte, holdsFillByte, FILLBYTEREFUSED, nullptr},
      {efillrange, holdsRange, FILLRANGEREFUSED, nullptr},
  };
  // Kept as a member because missingFillByte returns its address, which stays valid as long as the
  // group lives.
  fillByteMissing_ = {efillbyte, holdsFillByte, FILLBYTEMISSING, nullptr};

  // The layout makes each control added to it a child of this group, which then deletes it.
  auto* grid = new QGridLayout(this);
  grid->addWidget(loffset, 0, 0);
  grid->addWidget(eoffset, 0, 1, Qt::AlignLeft);
  grid->addWidget(lcrop, 0, 3);
  grid->addWidget(ecrop, 0, 4, Qt::AlignLeft);
  grid->addWidget(chkjoin, 0, 6);
  grid->addWidget(lfillbyte, 1, 0);
  grid->addWidget(efillbyte, 1, 1, Qt::AlignLeft);
  grid->addWidget(lfillrange, 1, 3);
  grid->addWidget(efillrange, 1, 4, Qt::AlignLeft);
  for (const int gap : {2, 5})
    grid->setColumnMinimumWidth(gap, fontMetrics().height());
  // Column 7 is empty and takes the spare width, so the boxes stay together at the left.
  grid->setColumnStretch(7, 1);
}

void ShapeGroup::clear() {
  for (QLineEdit* step : {eoffset, ecrop, efillbyte, efillrange})
    step->clear();
  chkjoin->setChecked(false);
}

// With "0200-02FF" to crop to, fill byte "FF" and the rest empty, the result has no offset, one
// crop, no join and one fill without a range. A fill range alone adds no step, since the fill is
// made only where there is a byte.
ImageSteps ShapeGroup::steps() const {
  ImageSteps steps;
  steps.offset = PARSEOFFSET(stepText(eoffset->text()));
  if (const std::optional<AddressRange> crop = PARSERANGE(stepText(ecrop->text())))
    steps.crop.push_back(*crop);
  steps.join = chkjoin->isChecked();
  // A range that does not parse gives the same empty optional as an empty box, and so would widen
  // the fill to the lowest-highest default.
  if (const std::optional<uint8_t> byte = hexByte(stepText(efillbyte->text())))
    steps.fill.push_back(Fill{*byte, PARSERANGE(stepText(efillrange->text()))});
  return steps;
}

const CheckedBox* ShapeGroup::missingFillByte() const {
  // Looks only at whether text is there: a wrong byte such as "G" is left to holdsFillByte.
  const bool missing = stepText(efillbyte->text()).empty() && !stepText(efillrange->text()).empty();
  return missing ? &fillByteMissing_ : nullptr;
}

QList<QWidget*> ShapeGroup::tabOrder() const {
  return {eoffset, ecrop, chkjoin, efillbyte, efillrange};
}

}  // namespace zanthery::gui
