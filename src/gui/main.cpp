#include <QApplication>
#include <QIcon>

#include "bytefile.h"
#include "convertwindow.h"

int main(int argc, char** argv) {
  // A conversion that a signal ends leaves the file it replaces as it was, and nothing beside it.
  zanthery::removeUnfinishedOutputOnSignals();
  QApplication application(argc, argv);
  // Only the name: a display name would be appended to every window title.
  QApplication::setApplicationName("Zanthery");
  QApplication::setDesktopFileName("zanthery");
  QApplication::setWindowIcon(QIcon(":/zanthery.png"));
  zanthery::gui::TFConvert FConvert;
  // zanthery FILE, as a file manager's Open With starts it: FILE chosen, its format detected.
  const QStringList arguments = QApplication::arguments();
  if (arguments.size() > 1) FConvert.openInput(arguments.at(1));
  FConvert.show();
  return application.exec();
}
