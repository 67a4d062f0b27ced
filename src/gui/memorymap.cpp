#include "memorymap.h"

#include <QFileInfo>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>
#include <algorithm>

#include "desktop.h"
#include "numbertext.h"
#include "steptext.h"

namespace zanthery::gui {

namespace {

constexpr int32_t SPACE = 65536;
constexpr int MARGIN = 1;
// A part of a few bytes is drawn this wide, so that it still shows and can be pointed at.
constexpr int NARROWEST = 4;

QString address(int32_t value) {
  return QString::fromStdString(INTTOHEX(value, 4));
}

QString range(int32_t start, int32_t end) {
  return QString::fromStdString(RANGETEXT({start, end}));
}

}  // namespace

// An empty part, as a data record of no bytes leaves one, ends nowhere.
QString partText(const PartInfo& part) {
  if (part.length <= 0)
    return QString("Part %1: %2, empty").arg(part.number).arg(address(part.start));
  return QString("Part %1: %2, %3")
      .arg(part.number)
      .arg(range(part.start, part.end))
      .arg(QString::fromStdString(COUNTTEXT(part.length, "byte", "bytes")));
}

QString overlapText(const ImageInfo& image, const Overlap& overlap) {
  return QString::fromStdString(OVERLAPTEXT(image, overlap));
}

MemoryMap::MemoryMap(QWidget* parent) : QWidget(parent) {
  setAccessibleName("Memory map");
  setFocusPolicy(Qt::StrongFocus);
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  describe();
}

void MemoryMap::showImage(const ImageInfo& image, std::span<const uint8_t> bytes,
                          const QString& source, bool shaped) {
  image_ = image;
  bytes_.assign(bytes.begin(), bytes.end());
  source_ = source;
  shaped_ = shaped;
  stale_ = false;
  current_ = -1;
  stack();
  describe();
  update();
}

void MemoryMap::setChosenInput(const QString& name) {
  const bool stale = !bytes_.empty() && name != source_;
  if (stale == stale_) return;
  stale_ = stale;
  describe();
  update();
}

HexDump MemoryMap::dump(const PartInfo& part) const {
  return hexDump(part, bytes_, overlapNotes(part));
}

// A bar that holds a part's number, the addresses beneath it.
QSize MemoryMap::sizeHint() const {
  return {256, fontMetrics().height() * 5 / 2 + 6 + 2 * MARGIN};
}

QSize MemoryMap::minimumSizeHint() const {
  return {128, sizeHint().height()};
}

QRect MemoryMap::bar() const {
  const int axis = fontMetrics().height() + 2;
  return rect().adjusted(MARGIN, MARGIN, -MARGIN, -MARGIN - axis);
}

int MemoryMap::xOf(int32_t address) const {
  const QRect strip = bar();
  return strip.left() + static_cast<int>(int64_t{address} * strip.width() / SPACE);
}

bool MemoryMap::widened(const PartInfo& part) const {
  return xOf(part.end + 1) - xOf(part.start) < NARROWEST;
}

QRect MemoryMap::partRect(const PartInfo& part) const {
  if (part.length <= 0) return {};
  const size_t index = static_cast<size_t>(&part - image_.parts.data());
  const QRect strip = bar();
  const int left = xOf(part.start);
  const int right = std::max(xOf(part.end + 1), left + NARROWEST);
  const int top = strip.top() + strip.height() * lanes_[index] / laneCount_;
  const int bottom = strip.top() + strip.height() * (lanes_[index] + 1) / laneCount_;
  return QRect(QPoint(left, top), QPoint(right - 1, bottom - 1));
}

const PartInfo* MemoryMap::partAt(QPoint point) const {
  // The last read lies on top where narrow parts are widened into each other.
  for (auto part = image_.parts.rbegin(); part != image_.parts.rend(); ++part) {
    if (partRect(*part).contains(point)) return &*part;
  }
  return nullptr;
}

QString MemoryMap::partTip(const PartInfo& part) const {
  QStringList tip{partText(part)};
  tip << overlapNotes(part);
  if (widened(part)) tip << "Drawn wider than its share of the strip, so that it shows";
  if (stale_) tip << sourceText();
  return tip.join('\n');
}

// "Overlaps part 3 at 07F0-07FF: the image holds part 3's bytes there"
QStringList MemoryMap::overlapNotes(const PartInfo& part) const {
  QStringList notes;
  for (const Overlap& overlap : image_.overlaps) {
    if (overlap.first != part.number && overlap.second != part.number) continue;
    const int32_t other = overlap.first == part.number ? overlap.second : overlap.first;
    const int32_t holder = HOLDEROF(image_, overlap.range);
    const QString held = holder == part.number ? QString("this part's bytes")
                         : holder              ? QString("part %1's bytes").arg(holder)
                                               : QString("the bytes read last");
    notes << QString("Overlaps part %1 at %2: the image holds %3 there")
                 .arg(other)
                 .arg(range(overlap.range.start, overlap.range.end))
                 .arg(held);
  }
  return notes;
}

QString MemoryMap::sourceText() const {
  QString text = "Read from " + QFileInfo(source_).fileName();
  if (stale_) text += " by the last conversion, not from the file now chosen";
  return shaped_ ? text + ", then shaped" : text;
}

// A part goes into the first row where it shares no address with a part already there.
void MemoryMap::stack() {
  lanes_.assign(image_.parts.size(), 0);
  std::vector<std::vector<AddressRange>> rows;
  for (size_t i = 0; i < image_.parts.size(); ++i) {
    const PartInfo& part = image_.parts[i];
    if (part.length <= 0) continue;
    size_t row = 0;
    for (; row < rows.size(); ++row) {
      const auto clashes = [&part](const AddressRange& taken) {
        return part.start <= taken.end && taken.start <= part.end;
      };
      if (std::none_of(rows[row].begin(), rows[row].end(), clashes)) break;
    }
    if (row == rows.size()) rows.emplace_back();
    rows[row].push_back({part.start, part.end});
    lanes_[i] = static_cast<int>(row);
  }
  laneCount_ = std::max<int>(1, static_cast<int>(rows.size()));
}

void MemoryMap::describe() {
  if (bytes_.empty()) {
    setAccessibleDescription("No image yet");
    return;
  }
  QStringList described;
  if (image_.filled == 0) described << "no data";
  for (const PartInfo& part : image_.parts)
    described << partText(part);
  for (const Overlap& overlap : image_.overlaps)
    described << overlapText(image_, overlap);
  setAccessibleDescription(sourceText() + ": " + described.join("; "));
}

bool MemoryMap::event(QEvent* event) {
  if (event->type() != QEvent::ToolTip) return QWidget::event(event);
  auto* help = static_cast<QHelpEvent*>(event);
  const PartInfo* part = partAt(help->pos());
  if (part) {
    QToolTip::showText(help->globalPos(), plainTip(partTip(*part)), this, partRect(*part));
  } else if (bar().contains(help->pos()) && bytes_.empty()) {
    QToolTip::showText(help->globalPos(),
                       "No image yet: a conversion shows the parts it reads here", this);
  } else if (bar().contains(help->pos())) {
    const int32_t at = static_cast<int32_t>(int64_t{help->pos().x() - bar().left()} * SPACE /
                                            std::max(1, bar().width()));
    QToolTip::showText(help->globalPos(), "No part at " + address(std::clamp(at, 0, SPACE - 1)),
                       this);
  } else {
    QToolTip::hideText();
  }
  return true;
}

void MemoryMap::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const QRect strip = bar();
  painter.fillRect(strip, palette().base());
  painter.setPen(palette().mid().color());
  painter.drawRect(strip.adjusted(0, 0, -1, -1));
  if (bytes_.empty()) {
    painter.setPen(palette().placeholderText().color());
    painter.drawText(strip, Qt::AlignCenter, "No image yet");
  }
  paintParts(painter, strip);
  if (hasFocus() && current_ >= 0) {
    painter.setPen(QPen(palette().text().color(), 2));
    painter.drawRect(partRect(image_.parts[static_cast<size_t>(current_)]).adjusted(1, 1, -1, -1));
  } else if (hasFocus()) {
    painter.setPen(QPen(palette().highlight().color(), 2));
    painter.drawRect(strip.adjusted(1, 1, -1, -1));
  }
  paintAxis(painter, strip);
}

// An image read from another file than the one now chosen is drawn in the colours of a
// disabled control.
void MemoryMap::paintParts(QPainter& painter, const QRect& strip) {
  const QPalette::ColorGroup group = stale_ ? QPalette::Disabled : QPalette::Active;
  const QColor shade = palette().color(group, QPalette::Highlight);
  for (const PartInfo& part : image_.parts) {
    const QRect shown = partRect(part);
    if (shown.isEmpty()) continue;
    // Neighbours in two shades, so that parts that touch stay apart.
    painter.fillRect(shown, part.number % 2 ? shade : shade.darker(150));
    const QString number = QString::number(part.number);
    if (shown.width() > fontMetrics().horizontalAdvance(number) + 4 &&
        shown.height() > fontMetrics().ascent()) {
      painter.setPen(palette().color(group, QPalette::HighlightedText));
      painter.drawText(shown, Qt::AlignCenter, number);
    }
  }
  for (const Overlap& overlap : image_.overlaps) {
    const QRect shared(
        QPoint(xOf(overlap.range.start), strip.top()),
        QPoint(std::max(xOf(overlap.range.end + 1), xOf(overlap.range.start) + 2), strip.bottom()));
    painter.fillRect(shared, QBrush(palette().color(group, QPalette::Text), Qt::BDiagPattern));
  }
}

void MemoryMap::paintAxis(QPainter& painter, const QRect& strip) {
  painter.setPen(palette().text().color());
  const QRect axis(strip.left(), strip.bottom() + 2, strip.width(), fontMetrics().height());
  painter.drawText(axis, Qt::AlignLeft | Qt::AlignVCenter, address(0));
  for (const int32_t mark : {0x4000, 0x8000, 0xC000}) {
    const int width = fontMetrics().horizontalAdvance(address(mark));
    painter.drawText(QRect(xOf(mark) - width / 2, axis.top(), width, axis.height()),
                     Qt::AlignCenter, address(mark));
  }
  painter.drawText(axis, Qt::AlignRight | Qt::AlignVCenter, address(SPACE - 1));
}

void MemoryMap::mousePressEvent(QMouseEvent* event) {
  const PartInfo* part =
      event->button() == Qt::LeftButton ? partAt(event->position().toPoint()) : nullptr;
  if (!part) return QWidget::mousePressEvent(event);
  current_ = static_cast<int>(part - image_.parts.data());
  update();
  emit partChosen(*part);
}

// Left and Right go from part to part in the order they were read; Return shows the bytes.
void MemoryMap::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Left:
      moveCurrent(-1);
      break;
    case Qt::Key_Right:
      moveCurrent(1);
      break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
      if (current_ < 0) return QWidget::keyPressEvent(event);
      emit partChosen(image_.parts[static_cast<size_t>(current_)]);
      break;
    default:
      return QWidget::keyPressEvent(event);
  }
}

void MemoryMap::moveCurrent(int step) {
  const int count = static_cast<int>(image_.parts.size());
  for (int next = current_ + step; next >= 0 && next < count; next += step) {
    if (image_.parts[static_cast<size_t>(next)].length > 0) {
      current_ = next;
      update();
      return;
    }
  }
}

}  // namespace zanthery::gui
