// What the window and its groups share: controls named as the tests and the accessibility tools
// find them, boxes sized by their digits, and boxes whose text is checked.
#pragma once

#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QString>
#include <QWidget>
#include <cstdint>
#include <optional>
#include <string>

#include "formats.h"
#include "numbertext.h"

namespace zanthery::gui {

template <typename Widget>
Widget* named(Widget* widget, const char* name) {
  widget->setObjectName(QString::fromLatin1(name));
  return widget;
}

// A box wide enough for `characters` digits, whatever the font.
inline int boxWidth(const QWidget* widget, int characters) {
  return widget->fontMetrics().horizontalAdvance(QString(characters, '0')) + 16;
}

// A box whose text is checked when its editing is done, before a run too.
struct CheckedBox {
  QLineEdit* box;
  bool (*holds)(const QString& text);
  const char* refusal;      // the message that names the box and what it takes
  const char* replacement;  // what the box then holds; nullptr keeps the text
};

inline QString captionOf(const Format& format) {
  return QString::fromUtf8(format.caption.data(), static_cast<qsizetype>(format.caption.size()));
}

// A file's own name, without its folder.
inline QString fileNamePart(const QString& name) {
  return QFileInfo(name).fileName();
}

// A name as the file system takes it.
inline std::string fileSystemName(const QString& name) {
  return QFile::encodeName(name).toStdString();
}

// A byte in hex as the Tape ID and Fill byte boxes take it; null for any other text.
inline std::optional<uint8_t> hexByte(const std::string& text) {
  try {
    const int32_t byte = HEXTEXTTOINT(text);
    if (byte < 0 || byte > 0xFF) return std::nullopt;
    return static_cast<uint8_t>(byte);
  } catch (const ConvertError&) {
    return std::nullopt;
  }
}

}  // namespace zanthery::gui
