// A picture of the image a run has read: the 64 KiB address space as a strip, each part drawn
// where it lies, the gaps empty, parts that share addresses stacked one above the other. A
// part's number, range and length show on hover and in the strip's accessible description; a
// click on a part, or Return on the one the arrow keys have reached, asks for its bytes.
#pragma once

#include <QString>
#include <QWidget>
#include <cstdint>
#include <vector>

#include "image.h"

namespace zanthery::gui {

// "Part 1: 0200-02FF, 256 bytes"
QString partText(const PartInfo& part);
// The image's bytes of a part, 16 to a line: the address, the bytes, their characters.
// "0200  A9 00 8D 00 02 20 D0 FF 4C 00 02 EA EA EA EA EA  .... ..L........"
QString hexDump(const PartInfo& part);

class MemoryMap : public QWidget {
  Q_OBJECT

 public:
  explicit MemoryMap(QWidget* parent = nullptr);

  // The parts of the image a run has just read.
  void showImage(const ImageInfo& image);
  // A run that read nothing leaves nothing to picture.
  void clear();
  const ImageInfo& image() const { return image_; }
  // The part drawn at that point; nullptr for a gap.
  const PartInfo* partAt(QPoint point) const;
  // Where a part is drawn; empty for an empty part.
  QRect partRect(const PartInfo& part) const;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 Q_SIGNALS:
  void partChosen(const zanthery::PartInfo& part);

 protected:
  bool event(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  QRect bar() const;
  int xOf(int32_t address) const;
  void stack();
  void describe();
  void moveCurrent(int step);

  ImageInfo image_;
  std::vector<int> lanes_;  // each part's row in the strip, from the top
  int laneCount_ = 1;
  int current_ = -1;  // the part the arrow keys have reached, an index into image_.parts
};

}  // namespace zanthery::gui
