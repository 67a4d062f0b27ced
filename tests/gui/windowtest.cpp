/*
 * Gives each test function a fresh window and runs the chosen classes of tests. main readies the
 * environment, then hands each selected object of SUBJECTS to QTest::qExec, which calls init
 * before and cleanup after every test function. Between those two, the helpers find widgets by
 * object name in the current window, so they need one to exist. Platform and configuration folder
 * are set before QApplication is built, because Qt reads the platform at that point.
 */
#include "windowtest.h"

#include <cstring>

namespace zanthery::gui {

QString lines(const QStringList& all) {
  return all.join('\n');
}

QByteArray readAll(const QString& path) {
  QFile file(path);
  // A file that cannot be opened reads as this text, so a comparison fails and shows why; an empty
  // file gives no bytes instead.
  if (!file.open(QIODevice::ReadOnly)) return "<missing>";
  return file.readAll();
}

void writeAll(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  // On failure QVERIFY leaves only this function: the test is marked failed, but the caller goes
  // on.
  QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  QCOMPARE(file.write(bytes), bytes.size());
}

QSettings remembered() {
  return QSettings("Zanthery", "Zanthery");
}

bool dropFile(QWidget* receiver, const QString& path) {
  QMimeData data;
  data.setUrls({QUrl::fromLocalFile(path)});
  data.setText(QUrl::fromLocalFile(path).toString());
  // Both events hold a bare pointer to data, which works because sendEvent delivers before it
  // returns. The drop is sent even where the enter was refused.
  QDragEnterEvent enter(QPoint(2, 2), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(receiver, &enter);
  QDropEvent drop(QPointF(2, 2), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(receiver, &drop);
  return enter.isAccepted() && drop.isAccepted();
}

QString shown(QString caption) {
  // The character after & is matched too, so a doubled && shows as one: "Save && &Quit" gives
  // "Save & Quit".
  return caption.replace(QRegularExpression("&(.)"), "\\1");
}

void WindowTest::init() {
  // The output name's pieces outlive a window, as they outlive a run.
  SAVEFILEPATH = FULLSAVEFILENAME = SAVEFILENAME = SAVEFILEEXTENSION = "";
  remembered().clear();
  newWindow();
  dir = std::make_unique<QTemporaryDir>();
  QVERIFY(dir->isValid());
}

void WindowTest::cleanup() {
  window.reset();
  dir.reset();
}

void WindowTest::typeInto(const char* name, const QString& text) {
  box(name)->clear();
  QTest::keyClicks(box(name), text);
}

void WindowTest::showWindow() {
  window->show();
  QVERIFY(QTest::qWaitForWindowExposed(window.get()));
}

void WindowTest::verifyControlsStartAsCreated() {
  QCOMPARE(window->windowTitle(), QString("Zanthery 2023 V2.7 Korvald"));
  QCOMPARE(window->size(), defaultSize());
  for (const char* name : {"ehexloadfile", "ehexsavefile"})
    QCOMPARE(box(name)->text(), QString());
  QCOMPARE(box("estartaddress")->text(), QString("0"));
  QCOMPARE(box("etapeID")->text(), QString("00"));
  QCOMPARE(box("edefinetype")->text(), QString(".byte $"));
  for (const char* name : {"eoffset", "ecrop", "efillbyte", "efillrange"})
    QCOMPARE(box(name)->text(), QString());
  QVERIFY(!control<QCheckBox>("chkjoin")->isChecked());
  QCOMPARE(status(), QString());
  for (const char* name : {"Loaddialog", "SaveDialog"}) {
    QCOMPARE(chooser(name)->fileName(), QString());
    QCOMPARE(chooser(name)->filter(), QString("All Files (*.bin)"));
  }
  QCOMPARE(checkedIn("RadioGroup1"), QStringList{"blbin"});
  QCOMPARE(checkedIn("RadioGroup2"), QStringList{"bsBIN"});
  QVERIFY(window->checkedInputFormat().key == "bin");
  QVERIFY(window->checkedOutputFormat().key == "bin");
}

// What stands below the status box keeps its height at any size of the window.
QSize WindowTest::defaultSize() {
  const int spacing = control<QWidget>("memostatus")->parentWidget()->layout()->spacing();
  const int map = control<QWidget>("mapimage")->sizeHint().height() + spacing +
                  control<QWidget>("eview")->sizeHint().height();
  // Only the taller of the map column and the parts table counts. With a spacing of 6, a map of
  // 136, a table of 150 and a result line of 20, this is 20 + 150 + 12 = 182.
  const int below = control<QWidget>("presult")->sizeHint().height() +
                    std::max(map, control<QWidget>("tparts")->maximumHeight()) + 2 * spacing;
  const int eprom = control<QWidget>("geprom")->sizeHint().height() + spacing;
  return {605, 837 + eprom + below};
}

void WindowTest::newWindow() {
  auto scripted = std::make_unique<ScriptedDesktop>();
  // The pointer is taken before the move empties scripted. When a test calls this again, the old
  // window is destroyed only after the new one is built, and desktop already means the new script.
  desktop = scripted.get();
  window = std::make_unique<TFConvert>(std::move(scripted));
}

void WindowTest::showActiveWindow() {
  showWindow();
  window->activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(window.get()));
}

void WindowTest::retype(const char* name, const QString& text) {
  box(name)->setFocus(Qt::TabFocusReason);
  QTest::keyClick(box(name), Qt::Key_A, Qt::ControlModifier);
  QTest::keyClick(box(name), Qt::Key_Backspace);
  QTest::keyClicks(box(name), text);
}

QStringList WindowTest::checkedIn(const char* group) {
  QStringList checked;
  for (QRadioButton* button : control<QGroupBox>(group)->findChildren<QRadioButton*>()) {
    if (button->isChecked()) checked << button->objectName();
  }
  return checked;
}

}  // namespace zanthery::gui

// window_tests SUBJECT [QtTest's options and test functions]: the window's tests of one subject,
// or with no subject every class in turn.
namespace {

const struct {
  const char* subject;
  std::unique_ptr<QObject> (*make)();
} SUBJECTS[] = {
    {"checks", zanthery::gui::makeWindowChecksTest},
    {"controls", zanthery::gui::makeWindowControlsTest},
    {"eprom", zanthery::gui::makeWindowEpromTest},
    {"layout", zanthery::gui::makeWindowLayoutTest},
    {"map", zanthery::gui::makeWindowMapTest},
    {"names", zanthery::gui::makeWindowNamesTest},
    {"run", zanthery::gui::makeWindowRunTest},
};

}  // namespace

int main(int argc, char** argv) {
  // Two screens, one lower than the window's default height.
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" ZANTHERY_SCREENS);
  // What the window remembers goes here, never into the home of whoever runs the tests.
  QTemporaryDir configuration;
  if (!configuration.isValid()) return 1;
  qputenv("XDG_CONFIG_HOME", QFile::encodeName(configuration.path()));
  QApplication application(argc, argv);
  // "map -v2" gives the subject map and leaves -v2 to QtTest; "-v2" alone gives no subject, so
  // every row runs.
  const char* subject = argc > 1 && argv[1][0] != '-' ? argv[1] : nullptr;
  // QtTest sees the program's name and what follows the subject.
  std::vector<char*> rest{argv[0]};
  rest.insert(rest.end(), argv + (subject ? 2 : 1), argv + argc);
  bool failed = false;
  bool known = false;
  for (const auto& row : SUBJECTS) {
    if (subject && std::strcmp(subject, row.subject) != 0) continue;
    known = true;
    const std::unique_ptr<QObject> test = row.make();
    // qExec stands left of || so that it runs even after an earlier class failed; the other way
    // round would skip it.
    failed = QTest::qExec(test.get(), static_cast<int>(rest.size()), rest.data()) != 0 || failed;
  }
  // Without a subject the first row already sets known, so subject is not null here.
  if (!known) {
    qCritical("window_tests: no tests of %s", subject);
    return 2;
  }
  return failed ? 1 : 0;
}
