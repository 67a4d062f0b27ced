// The status box: the lines every conversion leaves, each run's first line below a rule that
// sets it apart from what came before, and Clear in its context menu.
#pragma once

#include <QPlainTextEdit>

class QContextMenuEvent;
class QMenu;
class QPaintEvent;

namespace zanthery::gui {

class StatusBox : public QPlainTextEdit {
  Q_OBJECT

 public:
  explicit StatusBox(QWidget* parent = nullptr);

  // The next line added starts a run: a rule is drawn above it.
  void beginRun() { runStarts_ = true; }
  // Appends `line` in `format`, and shows it.
  void addLine(const QString& line, const QTextCharFormat& format);
  // The menu the context menu shows: the standard one and Clear.
  QMenu* createMenu();

 protected:
  void contextMenuEvent(QContextMenuEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  bool runStarts_ = false;
};

}  // namespace zanthery::gui
