#include <QApplication>
#include <QIcon>

#include "convertwindow.h"

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  // Only the name: a display name would be appended to every window title.
  QApplication::setApplicationName("Zanthery");
  QApplication::setDesktopFileName("zanthery");
  QApplication::setWindowIcon(QIcon(":/zanthery.png"));
  zanthery::gui::TFConvert FConvert;
  FConvert.show();
  return application.exec();
}
