/*
 * Marks where runs begin in the text blocks themselves and paints the rules from those marks, so
 * the rules scroll with the text, go when it is cleared and are not copied with it. beginRun
 * raises a flag, the next addLine uses it up by marking its block, and paintEvent draws a line
 * above each marked block in view.
 */
#include "statusbox.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>
#include <QTextBlock>
#include <memory>

namespace zanthery::gui {

namespace {

// A block's user state that marks a run's first line.
constexpr int RUNSTART = 1;

}  // namespace

StatusBox::StatusBox(QWidget* parent) : QPlainTextEdit(parent) {}

void StatusBox::addLine(const QString& line, const QTextCharFormat& format) {
  QTextCursor end(document());
  end.movePosition(QTextCursor::End);
  // Read before the insert: an empty document already has one block, and a new one would leave a
  // blank line on top.
  const bool first = document()->isEmpty();
  if (!first) end.insertBlock();
  end.insertText(line, format);
  // The first line of the box needs no rule to stand apart.
  if (runStarts_ && !first) end.block().setUserState(RUNSTART);
  runStarts_ = false;
  QScrollBar* bar = verticalScrollBar();
  bar->setValue(bar->maximum());
  // Setting a block's state does not itself ask for a repaint.
  viewport()->update();
}

// The caller owns the menu; contextMenuEvent deletes it once exec returns.
QMenu* StatusBox::createMenu() {
  QMenu* menu = createStandardContextMenu();
  menu->setObjectName("MenuStatus");
  menu->addSeparator();
  QAction* clearing = menu->addAction("Clear");
  clearing->setObjectName("MenuClear");
  clearing->setEnabled(!document()->isEmpty());
  connect(clearing, &QAction::triggered, this, &QPlainTextEdit::clear);
  return menu;
}

void StatusBox::contextMenuEvent(QContextMenuEvent* event) {
  const std::unique_ptr<QMenu> menu(createMenu());
  menu->exec(event->globalPos());
}

void StatusBox::paintEvent(QPaintEvent* event) {
  QPlainTextEdit::paintEvent(event);
  QPainter painter(viewport());
  painter.setPen(QPen(palette().color(QPalette::Mid), 1));
  const QRect shown = viewport()->rect();
  for (QTextBlock block = firstVisibleBlock(); block.isValid(); block = block.next()) {
    // Block geometry is in document coordinates; the offset moves it to the viewport's, where the
    // painter draws.
    const QRectF at = blockBoundingGeometry(block).translated(contentOffset());
    if (at.top() > shown.bottom()) break;
    if (block.userState() != RUNSTART) continue;
    const int y = static_cast<int>(at.top());
    painter.drawLine(shown.left() + 2, y, shown.right() - 2, y);
  }
}

}  // namespace zanthery::gui
