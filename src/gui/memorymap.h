// A picture of the image a run has read, as its steps shaped it: the 64 KiB address space as a
// strip, each part drawn where it lies, the gaps empty, parts that share addresses stacked one
// above the other. A part's number, range, length and overlaps show on hover and in the strip's
// accessible description; a click on a part, or Return on the one the arrow keys have reached,
// asks for its bytes. The strip keeps the last image read until a run reads another.
#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>
#include <cstdint>
#include <span>
#include <vector>

#include "dumpdialog.h"
#include "image.h"

namespace zanthery::gui {

// "Part 1: 0200-02FF, 256 bytes"
QString partText(const PartInfo& part);
// "Parts 1 and 3 overlap at 07F0-07FF: the image holds part 3's bytes there"
QString overlapText(const ImageInfo& image, const Overlap& overlap);

class MemoryMap : public QWidget {
  Q_OBJECT

 public:
  explicit MemoryMap(QWidget* parent = nullptr);

  // The parts of the image a run has just read from the file `source`, and shaped by its steps
  // where `shaped` says so, and the image's bytes.
  void showImage(const ImageInfo& image, std::span<const uint8_t> bytes, const QString& source,
                 bool shaped, const std::vector<AddressRange>& filled = {});
  // Nothing to show of `source`, and why: "in.ihex: not read: ...".
  void showUnread(const QString& source, const QString& why);
  // The addresses the strip spans: the whole space, or a range zoomed in on.
  const AddressRange& view() const { return view_; }
  void setView(const AddressRange& view);
  // Twice as near or as far, around `around`; the whole space at the widest.
  void zoom(bool in, int32_t around);
  // The part the arrow keys have reached, an index into image().parts; -1 for none.
  int current() const { return current_; }
  void setCurrent(int index);
  // How many parts each tick drawn stands for, left to right: parts too narrow to draw.
  QList<int> tickCounts() const;
  // The addresses the fill step filled, drawn apart from the data.
  const std::vector<AddressRange>& filled() const { return filled_; }
  // The file to convert now: an image read from another one is shown dimmed.
  void setChosenInput(const QString& name);
  const ImageInfo& image() const { return image_; }
  // The part's bytes as the image held them when it was read, below its overlaps.
  HexDump dump(const PartInfo& part) const;
  // The part drawn at that point; nullptr for a gap.
  const PartInfo* partAt(QPoint point) const;
  // Where a part is drawn; empty for an empty part.
  QRect partRect(const PartInfo& part) const;
  // What hovering over a part shows.
  QString partTip(const PartInfo& part) const;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;
  // The legend's words for a tick as drawn at the map's width: the whole, or short ones that the
  // legend's tooltip explains.
  QString legendTickText() const;

 Q_SIGNALS:
  void partChosen(const zanthery::PartInfo& part);
  void currentChanged(int index);
  void viewChanged(const zanthery::AddressRange& view);

 protected:
  bool event(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;

 private:
  QRect bar() const;
  QRect legendRect() const;
  int tickKeyAt() const;
  int xOf(int32_t address) const;
  int32_t addressAt(int x) const;
  bool widened(const PartInfo& part) const;
  QStringList overlapNotes(const PartInfo& part) const;
  QString sourceText() const;
  void stack();
  void describe();
  void paintParts(QPainter& painter, const QRect& strip);
  void paintAxis(QPainter& painter, const QRect& strip);
  void paintLegend(QPainter& painter);
  static std::vector<std::pair<int, int>> tickGroups(std::vector<int> ticks);
  void moveCurrent(int step);

  ImageInfo image_;
  std::vector<uint8_t> bytes_;  // the image when it was read; empty before the first
  QString source_;
  bool shaped_ = false;
  bool stale_ = false;
  std::vector<int> lanes_;  // each part's row in the strip, from the top
  int laneCount_ = 1;
  int current_ = -1;  // the part the arrow keys have reached, an index into image_.parts
  std::vector<AddressRange> filled_;
  AddressRange view_{0, 0xFFFF};
  QString unread_;  // why the file chosen gave no image
};

}  // namespace zanthery::gui
