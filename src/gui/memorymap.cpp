#include "memorymap.h"

#include <QFileInfo>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>
#include <QWheelEvent>
#include <algorithm>

#include "desktop.h"
#include "numbertext.h"
#include "steptext.h"

namespace zanthery::gui {

namespace {

constexpr int32_t SPACE = 65536;
constexpr int MARGIN = 1;
// A part of a few bytes can be pointed at this wide; it is drawn as a tick.
constexpr int NARROWEST = 4;
// Ticks closer than this are counted together.
constexpr int TICKGROUP = 6;
// The nearest the strip zooms: this many addresses across it.
constexpr int32_t NEAREST = 64;

// The legend's keys, then the words for a tick, the longest that fits: a map beside the table
// of parts at the window's default size has room for the short ones, which its tooltip explains.
constexpr const char* LEGENDKEYS[] = {"Data", "Filled", "Overlap"};
constexpr const char* TICKWORDS[] = {"a part too narrow to draw (their count)",
                                     "too narrow (count)", "too narrow"};
constexpr const char* LEGENDTIP =
    "Data: addresses a part fills\n"
    "Filled: addresses the fill gives its byte\n"
    "Overlap: addresses where parts overlap\n"
    "A tick: a part too narrow to draw at this zoom; ticks close together carry their count";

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
                          const QString& source, bool shaped,
                          const std::vector<AddressRange>& filled) {
  image_ = image;
  bytes_.assign(bytes.begin(), bytes.end());
  source_ = source;
  shaped_ = shaped;
  filled_ = filled;
  unread_.clear();
  stale_ = false;
  current_ = -1;
  stack();
  describe();
  update();
  emit currentChanged(current_);
}

void MemoryMap::showUnread(const QString& source, const QString& why) {
  showImage({}, {}, source, false);
  unread_ = why;
  describe();
}

void MemoryMap::setView(const AddressRange& view) {
  view_ = view;
  update();
  emit viewChanged(view_);
}

void MemoryMap::zoom(bool in, int32_t around) {
  const int32_t length = std::clamp(in ? view_.length() / 2 : view_.length() * 2, NEAREST, SPACE);
  const int32_t start = std::clamp(around - length / 2, 0, SPACE - length);
  setView({start, start + length - 1});
}

void MemoryMap::setCurrent(int index) {
  if (index == current_ || index >= static_cast<int>(image_.parts.size())) return;
  current_ = index;
  // A part the view does not show is brought into it.
  if (current_ >= 0) {
    const PartInfo& part = image_.parts[static_cast<size_t>(current_)];
    if (part.length > 0 && (part.end < view_.start || part.start > view_.end)) {
      const int32_t start =
          std::clamp((part.start + part.end) / 2 - view_.length() / 2, 0, SPACE - view_.length());
      setView({start, start + view_.length() - 1});
    }
  }
  update();
  emit currentChanged(current_);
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

// A bar that holds a part's number, the addresses beneath it, and the legend.
QSize MemoryMap::sizeHint() const {
  return {256, fontMetrics().height() * 9 / 2 + 10 + 2 * MARGIN};
}

QSize MemoryMap::minimumSizeHint() const {
  return {128, sizeHint().height()};
}

QRect MemoryMap::bar() const {
  const int below = 2 * fontMetrics().height() + 6;
  return rect().adjusted(MARGIN, MARGIN, -MARGIN, -MARGIN - below);
}

int MemoryMap::xOf(int32_t address) const {
  const QRect strip = bar();
  const int64_t from = int64_t{address} - view_.start;
  return strip.left() + static_cast<int>(std::clamp<int64_t>(from * strip.width() / view_.length(),
                                                             -1, strip.width() + 1));
}

int32_t MemoryMap::addressAt(int x) const {
  const QRect strip = bar();
  const int64_t at =
      view_.start + int64_t{x - strip.left()} * view_.length() / std::max(1, strip.width());
  return static_cast<int32_t>(std::clamp<int64_t>(at, view_.start, view_.end));
}

bool MemoryMap::widened(const PartInfo& part) const {
  return xOf(part.end + 1) - xOf(part.start) < NARROWEST;
}

QRect MemoryMap::partRect(const PartInfo& part) const {
  if (part.length <= 0 || part.end < view_.start || part.start > view_.end) return {};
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
  if (widened(part)) tip << "Too narrow to draw at this zoom: drawn as a tick";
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
  if (!unread_.isEmpty()) {
    setAccessibleDescription(QFileInfo(source_).fileName() + ": not read: " + unread_);
    return;
  }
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
                       unread_.isEmpty()
                           ? QString("No image yet: the parts of the file chosen show here")
                           : plainTip(accessibleDescription()),
                       this);
  } else if (legendRect().contains(help->pos())) {
    QToolTip::showText(help->globalPos(), LEGENDTIP, this, legendRect());
  } else if (bar().contains(help->pos())) {
    const int32_t at = addressAt(help->pos().x());
    const bool fill = std::any_of(filled_.begin(), filled_.end(), [at](const AddressRange& r) {
      return r.start <= at && at <= r.end;
    });
    QToolTip::showText(help->globalPos(), (fill ? "Filled at " : "No part at ") + address(at),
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
    const QString said = unread_.isEmpty() ? QString("No image yet") : "Not read: " + unread_;
    painter.drawText(strip.adjusted(4, 0, -4, 0), Qt::AlignCenter,
                     fontMetrics().elidedText(said, Qt::ElideRight, strip.width() - 8));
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
  paintLegend(painter);
}

// An image read from another file than the one now chosen is drawn in the colours of a
// disabled control. A part too narrow to draw is a tick; ticks close together carry their count.
void MemoryMap::paintParts(QPainter& painter, const QRect& strip) {
  const QPalette::ColorGroup group = stale_ ? QPalette::Disabled : QPalette::Active;
  const QColor shade = palette().color(group, QPalette::Highlight);
  painter.save();
  painter.setClipRect(strip);
  std::vector<int> ticks;
  for (const PartInfo& part : image_.parts) {
    const QRect shown = partRect(part);
    if (shown.isEmpty()) continue;
    if (widened(part)) {
      ticks.push_back(xOf(part.start));
      painter.fillRect(QRect(xOf(part.start), shown.top(), 2, shown.height()), shade.darker(130));
      continue;
    }
    // Neighbours in two shades, so that parts that touch stay apart.
    painter.fillRect(shown, part.number % 2 ? shade : shade.darker(150));
    const QString number = QString::number(part.number);
    if (shown.width() > fontMetrics().horizontalAdvance(number) + 4 &&
        shown.height() > fontMetrics().ascent()) {
      painter.setPen(palette().color(group, QPalette::HighlightedText));
      painter.drawText(shown, Qt::AlignCenter, number);
    }
  }
  // What the fill step filled: the base colour crossed, never data's solid shade.
  for (const AddressRange& fill : filled_) {
    if (fill.end < view_.start || fill.start > view_.end) continue;
    const QRect shown(
        QPoint(xOf(fill.start), strip.top() + 1),
        QPoint(std::max(xOf(fill.end + 1), xOf(fill.start) + 1) - 1, strip.bottom() - 1));
    painter.fillRect(shown, palette().color(group, QPalette::Base));
    painter.fillRect(shown, QBrush(shade, Qt::DiagCrossPattern));
  }
  for (const Overlap& overlap : image_.overlaps) {
    const QRect shared(
        QPoint(xOf(overlap.range.start), strip.top()),
        QPoint(std::max(xOf(overlap.range.end + 1), xOf(overlap.range.start) + 2), strip.bottom()));
    painter.fillRect(shared, QBrush(palette().color(group, QPalette::Text), Qt::BDiagPattern));
  }
  painter.setPen(palette().color(group, QPalette::Text));
  for (const auto& [middle, count] : tickGroups(ticks)) {
    if (count < 2) continue;
    // Below the ticks, in the strip's lower half, so that they still show.
    const QString label = QString::number(count);
    const int width = fontMetrics().horizontalAdvance(label) + 4;
    const QRect at(middle - width / 2, strip.bottom() - fontMetrics().height(), width,
                   fontMetrics().height());
    painter.fillRect(at, palette().color(QPalette::Base));
    painter.drawText(at, Qt::AlignCenter, label);
  }
  painter.restore();
}

// Runs of ticks within a few pixels of each other, each with its middle and the number of parts
// it stands for.
std::vector<std::pair<int, int>> MemoryMap::tickGroups(std::vector<int> ticks) {
  std::sort(ticks.begin(), ticks.end());
  std::vector<std::pair<int, int>> groups;
  for (size_t first = 0; first < ticks.size();) {
    size_t last = first;
    while (last + 1 < ticks.size() && ticks[last + 1] - ticks[last] <= TICKGROUP)
      ++last;
    groups.emplace_back((ticks[first] + ticks[last]) / 2, static_cast<int>(last - first + 1));
    first = last + 1;
  }
  return groups;
}

QList<int> MemoryMap::tickCounts() const {
  std::vector<int> ticks;
  for (const PartInfo& part : image_.parts) {
    if (!partRect(part).isEmpty() && widened(part)) ticks.push_back(xOf(part.start));
  }
  QList<int> counts;
  for (const auto& group : tickGroups(ticks))
    counts << group.second;
  return counts;
}

// The view's ends and its quarters.
void MemoryMap::paintAxis(QPainter& painter, const QRect& strip) {
  painter.setPen(palette().text().color());
  const QRect axis(strip.left(), strip.bottom() + 2, strip.width(), fontMetrics().height());
  painter.drawText(axis, Qt::AlignLeft | Qt::AlignVCenter, address(view_.start));
  const int width = fontMetrics().horizontalAdvance(address(0));
  // Where the marks would crowd, only the middle one.
  const bool room = strip.width() > 7 * width;
  for (const int quarter : {1, 2, 3}) {
    if (!room && quarter != 2) continue;
    const int32_t mark = view_.start + view_.length() / 4 * quarter;
    painter.drawText(QRect(xOf(mark) - width / 2, axis.top(), width, axis.height()),
                     Qt::AlignCenter, address(mark));
  }
  painter.drawText(axis, Qt::AlignRight | Qt::AlignVCenter, address(view_.end));
}

// The row of the legend, under the addresses.
QRect MemoryMap::legendRect() const {
  const QRect strip = bar();
  const int line = fontMetrics().height();
  return {strip.left(), strip.bottom() + line + 5, strip.width(), line};
}

// Where the tick's key stands in the legend: after each key's swatch and word.
int MemoryMap::tickKeyAt() const {
  const int line = fontMetrics().height();
  int x = legendRect().left();
  for (const char* text : LEGENDKEYS)
    x += line - 1 + fontMetrics().horizontalAdvance(text) + line;
  return x;
}

QString MemoryMap::legendTickText() const {
  const int room = legendRect().right() - tickKeyAt() - 6;
  for (const char* words : TICKWORDS) {
    if (fontMetrics().horizontalAdvance(words) <= room) return words;
  }
  return fontMetrics().elidedText(std::end(TICKWORDS)[-1], Qt::ElideRight, room);
}

// What each way of drawing means, under the addresses.
void MemoryMap::paintLegend(QPainter& painter) {
  const QRect row = legendRect();
  const int line = row.height();
  int x = row.left();
  const int y = row.top();
  const QColor shade = palette().color(QPalette::Highlight);
  const QBrush brushes[] = {QBrush(shade), QBrush(shade, Qt::DiagCrossPattern),
                            QBrush(palette().color(QPalette::Text), Qt::BDiagPattern)};
  painter.setPen(palette().text().color());
  for (size_t i = 0; i < std::size(LEGENDKEYS); ++i) {
    const QString text = LEGENDKEYS[i];
    const QRect swatch(x, y + 2, line - 4, line - 4);
    painter.fillRect(swatch, palette().color(QPalette::Base));
    painter.fillRect(swatch, brushes[i]);
    painter.drawRect(swatch.adjusted(0, 0, -1, -1));
    x = swatch.right() + 4;
    painter.drawText(QRect(x, y, fontMetrics().horizontalAdvance(text) + 2, line), Qt::AlignVCenter,
                     text);
    x += fontMetrics().horizontalAdvance(text) + line;
  }
  painter.fillRect(QRect(x, y + 2, 2, line - 4), shade.darker(130));
  painter.drawText(QRect(x + 6, y, row.right() - x - 6, line), Qt::AlignVCenter, legendTickText());
}

void MemoryMap::mousePressEvent(QMouseEvent* event) {
  const PartInfo* part =
      event->button() == Qt::LeftButton ? partAt(event->position().toPoint()) : nullptr;
  if (!part) return QWidget::mousePressEvent(event);
  setCurrent(static_cast<int>(part - image_.parts.data()));
  emit partChosen(*part);
}

// The wheel zooms around the address under the pointer.
void MemoryMap::wheelEvent(QWheelEvent* event) {
  const int turned = event->angleDelta().y();
  if (turned == 0 || bytes_.empty()) return QWidget::wheelEvent(event);
  zoom(turned > 0, addressAt(static_cast<int>(event->position().x())));
  event->accept();
}

// Entered, the map frames a part, so that the arrow keys start from one.
void MemoryMap::focusInEvent(QFocusEvent* event) {
  QWidget::focusInEvent(event);
  if (current_ < 0) moveCurrent(1);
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
    // + and - zoom around the part reached, or the middle of the view; 0 shows it all.
    case Qt::Key_Plus:
    case Qt::Key_Equal:
    case Qt::Key_Minus: {
      const PartInfo* part = current_ >= 0 ? &image_.parts[static_cast<size_t>(current_)] : nullptr;
      zoom(event->key() != Qt::Key_Minus,
           part ? (part->start + part->end) / 2 : (view_.start + view_.end) / 2);
      break;
    }
    case Qt::Key_0:
      setView({0, SPACE - 1});
      break;
    default:
      return QWidget::keyPressEvent(event);
  }
}

void MemoryMap::moveCurrent(int step) {
  const int count = static_cast<int>(image_.parts.size());
  for (int next = current_ + step; next >= 0 && next < count; next += step) {
    if (image_.parts[static_cast<size_t>(next)].length > 0) {
      setCurrent(next);
      return;
    }
  }
}

}  // namespace zanthery::gui
