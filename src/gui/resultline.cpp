/*
 * Three entry points, showWritten, showNotConverted and clear, set folder_ first and then hand the
 * kind, words and tooltip to show. That order matters: show enables the button by whether folder_
 * is empty, and a click sends whatever folder_ holds then. show stores the kind before paintKind
 * turns it into an icon and a text colour. changeEvent runs paintKind again from the stored kind,
 * so a new theme needs no new result.
 */
#include "resultline.h"

#include <QAccessible>
#include <QEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>

#include "controls.h"
#include "desktop.h"
#include "numbertext.h"

namespace zanthery::gui {

ResultLine::ResultLine(QWidget* parent) : QWidget(parent) {
  setObjectName("presult");
  icon_ = named(new QLabel, "iresult");
  words_ = named(new QLabel, "lresult");
  // Left to detect the format, a label could take a file name or a reason that looks like HTML for
  // markup.
  words_->setTextFormat(Qt::PlainText);
  words_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  // With its width hint ignored, a long list of names is cut at the label's edge instead of
  // widening the window; the tooltip has room for the whole.
  words_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  folderButton_ = named(new QPushButton("Open folder"), "bopenfolder");
  folderButton_->setToolTip("Opens the folder of the files written");
  folderButton_->setAutoDefault(true);
  // Some styles give a button no room beyond its words.
  folderButton_->setMinimumWidth(
      folderButton_->fontMetrics().horizontalAdvance(folderButton_->text()) + 24);
  connect(folderButton_, &QPushButton::clicked, this, [this] { emit openFolder(folder_); });
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->addWidget(icon_);
  row->addWidget(words_, 1);
  row->addWidget(folderButton_);
  // Comes last, as show uses the icon, the label and the button.
  clear();
}

void ResultLine::showWritten(const QStringList& files, int warnings) {
  QStringList names;
  for (const QString& file : files)
    names << fileNamePart(file);
  // The first file decides the folder. An absolute path still leads there if the working directory
  // changes before the click.
  folder_ = files.isEmpty() ? QString() : QFileInfo(files.front()).absolutePath();
  // With warnings, the number shown counts the warnings, not the files. The text holds bare names;
  // the tooltip lists the files as they were passed, one to a line.
  const QString text =
      warnings == 0
          ? QString::fromStdString(COUNTTEXT(static_cast<int32_t>(files.size()), "file", "files")) +
                " written: " + names.join(", ")
          : "Written with " + QString::fromStdString(COUNTTEXT(warnings, "warning", "warnings")) +
                ": " + names.join(", ");
  show(warnings == 0 ? Kind::Written : Kind::Warned, text, plainTip(files.join('\n')));
}

void ResultLine::showNotConverted(const QString& why) {
  folder_.clear();
  show(Kind::NotConverted, "Not converted: " + why, plainTip("Not converted: " + why));
}

void ResultLine::clear() {
  folder_.clear();
  show(Kind::None, "No conversion yet", QString());
}

QString ResultLine::text() const {
  return words_->text();
}

QColor ResultLine::colourOf(Kind kind, const QColor& base) {
  // Lightness runs from 0 to 255: a window of 202020 has 32 and gets the pale colours, one of
  // F0F0F0 has 240 and gets the deep ones.
  const bool dark = base.lightness() < 128;
  switch (kind) {
    case Kind::Written:
      return dark ? QColor(0x8B, 0xD8, 0x8B) : QColor(0x1B, 0x6E, 0x20);
    case Kind::Warned:
      return dark ? QColor(0xFF, 0xC8, 0x57) : QColor(0x8A, 0x4B, 0x00);
    case Kind::NotConverted:
      return dark ? QColor(0xFF, 0x8A, 0x80) : QColor(0xB0, 0x00, 0x20);
    case Kind::None:
      // Falls out to the invalid colour, which paintKind takes as the sign to use the placeholder
      // colour.
      break;
  }
  return {};
}

void ResultLine::show(Kind kind, const QString& text, const QString& tip) {
  kind_ = kind;
  words_->setText(text);
  words_->setToolTip(tip);
  setAccessibleName(text);
  words_->setAccessibleName(text);
  folderButton_->setEnabled(!folder_.isEmpty());
  paintKind();
  // A screen reader reads the new result as it comes.
  if (kind != Kind::None) {
    // Sent after the names are set, so a reader that asks for the name gets the new one. The None
    // state, which the constructor also sets, sends neither event.
    QAccessibleEvent changed(words_, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&changed);
    QAccessibleEvent alert(this, QAccessible::Alert);
    QAccessible::updateAccessibility(&alert);
  }
}

void ResultLine::paintKind() {
  QStyle::StandardPixmap pixmap = QStyle::SP_MessageBoxInformation;
  if (kind_ == Kind::Written) pixmap = QStyle::SP_DialogApplyButton;
  if (kind_ == Kind::Warned) pixmap = QStyle::SP_MessageBoxWarning;
  if (kind_ == Kind::NotConverted) pixmap = QStyle::SP_MessageBoxCritical;
  const int size = fontMetrics().height();
  icon_->setPixmap(style()->standardIcon(pixmap, nullptr, this).pixmap(size, size));
  icon_->setVisible(kind_ != Kind::None);
  QPalette colours = words_->palette();
  const QColor colour = colourOf(kind_, palette().color(QPalette::Window));
  // The colour goes into the label's palette, not this widget's, so changeEvent is not set off
  // again by it.
  colours.setColor(QPalette::WindowText,
                   colour.isValid() ? colour : palette().color(QPalette::PlaceholderText));
  words_->setPalette(colours);
}

// A theme changed while the window is open takes its colours.
void ResultLine::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange) paintKind();
}

}  // namespace zanthery::gui
