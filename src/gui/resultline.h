// How the last conversion ended, in one line below the status box that stays in sight: an icon
// and a colour for written, written with warnings, or not converted, the words a screen reader
// reads, and a button that opens the folder of what was written.
#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>

class QLabel;
class QPushButton;

namespace zanthery::gui {

class ResultLine : public QWidget {
  Q_OBJECT

 public:
  enum class Kind { None, Written, Warned, NotConverted };

  explicit ResultLine(QWidget* parent = nullptr);

  // "2 files written: two0200.bin, two1000.bin", "Written with 1 warning: rom.bin".
  void showWritten(const QStringList& files, int warnings);
  // "Not converted: " and why.
  void showNotConverted(const QString& why);
  void clear();

  Kind kind() const { return kind_; }
  QString text() const;
  // The folder of the files written; empty where none was.
  const QString& folder() const { return folder_; }
  // The text colour of a kind of result, readable on `base`.
  static QColor colourOf(Kind kind, const QColor& base);

 Q_SIGNALS:
  void openFolder(const QString& folder);

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void show(Kind kind, const QString& text, const QString& tip);
  void paintKind();

  Kind kind_ = Kind::None;
  QString folder_;
  QLabel* icon_ = nullptr;
  QLabel* words_ = nullptr;
  QPushButton* folderButton_ = nullptr;
};

}  // namespace zanthery::gui
