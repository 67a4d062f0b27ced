// The window, driven through its controls on the offscreen platform. Every dialog is answered
// by a scripted desktop, so nothing modal is ever shown.
#include <fnmatch.h>
#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QToolTip>
#include <deque>
#include <memory>
#include <optional>

#include "convertwindow.h"
#include "mainconvert.h"
#include "memorymap.h"

namespace zanthery::gui {
namespace {

// Answers every dialog from a script and records what was asked.
class ScriptedDesktop : public Desktop {
 public:
  // Texts are kept in the order shown, and the tests compare the whole list. A dialog nobody
  // expected therefore fails a test just as a missing one does; an empty list means that no
  // message was shown since the window was made or the list was last cleared.
  QStringList messages;
  // Title and text are joined into one string so that a single comparison covers both. A repeated
  // question is recorded again, which is how asksAboutEveryPartFileThere sees that a second run
  // asks anew.
  QStringList questions;  // "title|text"
  QStringList errors;
  QStringList choosers;  // "chooser|filter|name it was shown with"
  QStringList folders;   // "chooser|folder it opened in"
  QList<QUrl> opened;
  // The same answer is given to each question until a test changes it. It starts as no, so a test
  // that writes over a file already there has to say yes before it clicks Convert.
  bool answerYes = false;
  // Used up from the front, one entry for each chooser shown. Once the queue is empty a chooser
  // counts as cancelled, so a test that only wants to see how a chooser opens leaves this empty.
  std::deque<std::optional<QString>> choices;  // a file accepts the dialog, nothing cancels it

  void message(QWidget*, const QString& text) override { messages << text; }
  bool askYesNo(QWidget*, const QString& title, const QString& text) override {
    questions << title + "|" + text;
    return answerYes;
  }
  void error(QWidget*, const QString& text) override { errors << text; }
  // The filter, name and folder are recorded before the script is consulted, so the records show
  // the state the person would have met, not the state after the choice. For a first click on the
  // input's button that is "Loaddialog|All Files (*.bin)|". A cancelled chooser returns false with
  // its name left as it was.
  bool chooseFile(QWidget*, FileChooser& chooser) override {
    choosers << chooser.objectName() + "|" + chooser.filter() + "|" + chooser.fileName();
    folders << chooser.objectName() + "|" + chooser.dialogFolder();
    if (choices.empty()) return false;
    // Copied, not referenced: pop_front destroys the front entry, and a reference to it would
    // dangle in the lines below.
    const std::optional<QString> choice = choices.front();
    choices.pop_front();
    if (!choice) return false;
    // The choice goes into the chooser itself and only success is returned; the window has to read
    // the name back from the chooser.
    chooser.setFileName(*choice);
    return true;
  }
  void openUrl(const QUrl& url) override { opened << url; }
};

QString lines(const QStringList& all) {
  return all.join('\n');
}

// A file that cannot be opened gives the text "<missing>", not an empty array, so a comparison can
// tell an absent file from an empty one. convertsTheFilesTheNameBoxesShow relies on this to prove
// that an output was never written.
QByteArray readAll(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return "<missing>";
  return file.readAll();
}

// The file is closed, and so flushed, when the local QFile goes out of scope, which puts the bytes
// on disk before the window reads them. A failing check here returns from this helper only: the
// test is marked as failed, but the caller runs on.
void writeAll(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  QCOMPARE(file.write(bytes), bytes.size());
}

// Where the window keeps what it remembers; the tests' own configuration folder (see main).
QSettings remembered() {
  // A new object on each call, returned without a copy since a QSettings cannot be copied. What it
  // changed is written out when it is destroyed, so remembered().clear() has taken effect by the
  // end of that statement, and a later call sees the file as it then is.
  return QSettings("Zanthery", "Zanthery");
}

// Dragged from a file manager and dropped.
bool dropFile(QWidget* receiver, const QString& path) {
  // The events only point at the mime data, so it has to live until both have been handled;
  // sendEvent returns after the handling, which makes a local enough. The enter comes before the
  // drop, as in a real drag, and both have to be accepted for the file to count as taken.
  QMimeData data;
  data.setUrls({QUrl::fromLocalFile(path)});
  // The address is offered as text too. A line edit that treated the drop as ordinary text would
  // insert it, and the tests that compare the box's text afterwards would notice.
  data.setText(QUrl::fromLocalFile(path).toString());
  QDragEnterEvent enter(QPoint(2, 2), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(receiver, &enter);
  QDropEvent drop(QPointF(2, 2), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(receiver, &drop);
  return enter.isAccepted() && drop.isAccepted();
}

// A caption as the person reads it: "&File" shows as "File", with the F underlined.
QString shown(QString caption) {
  // The pattern takes the ampersand together with the character after it and keeps the second one.
  // "&File" becomes "File", and a doubled "A&&B" becomes "A&B", because the pair is consumed as
  // one match.
  return caption.replace(QRegularExpression("&(.)"), "\\1");
}

}  // namespace

// Qt Test runs the private slots as tests and calls the slot with the same name plus _data first
// to get the rows. init and cleanup surround every row, so a row starts with a new window, empty
// settings and an empty folder, whatever the row before it did. Helpers stand in the plain private
// sections, where they are not taken for tests.
class WindowTest : public QObject {
  Q_OBJECT

 private:
  // Replaced by newWindow, also in the middle of a test that imitates a second launch. Pointers to
  // controls fetched from the earlier window are dead after that and have to be looked up again.
  std::unique_ptr<TFConvert> window;
  // The script belongs to the window; this is only a view of it. A new window brings a new script,
  // so recorded messages, choosers and the yes answer all start over, and between cleanup and the
  // next newWindow the pointer must not be used.
  ScriptedDesktop* desktop = nullptr;
  // A folder of its own for each row, deleted with its contents in cleanup. It does not exist
  // while a _data slot runs, because that happens before init; rows that need paths carry
  // placeholders such as <in>, <out> or <dir>, which the test fills in.
  std::unique_ptr<QTemporaryDir> dir;

  // Looks up a control by object name and type anywhere below the window. A name that exists with
  // another type counts as missing as well. A miss ends the whole run through qFatal, which is why
  // the callers use the result without a null check.
  template <typename T>
  T* control(const QString& name) {
    T* found = window->findChild<T*>(name);
    if (!found) qFatal("no control named %s", qPrintable(name));
    return found;
  }
  QLineEdit* box(const char* name) { return control<QLineEdit>(name); }
  FileChooser* chooser(const char* name) { return control<FileChooser>(name); }
  // The whole text, with one status line on each line of it. Tests that want only the lines of one
  // run clear the box first or count the lines there before the run.
  QString status() { return control<QPlainTextEdit>("memostatus")->toPlainText(); }
  // Only builds the path; nothing is created, so it also serves for files that are meant to be
  // missing.
  QString file(const QString& name) const { return dir->filePath(name); }
  // Works for push buttons, format buttons and the check box alike. click() needs no visible
  // window and does not move the focus, so a box being edited is not left by it; tests about
  // leaving a box set the focus or use the mouse. The handlers have run when it returns.
  void click(const char* name) { control<QAbstractButton>(name)->click(); }
  // The keys go straight to the box, focused or not, so this works while the window is hidden, and
  // the text is not finished by Return or by leaving the box. With an empty text only clear()
  // remains, which counts as a change by program, not as an edit. retype is the variant that edits
  // as a person does.
  void typeInto(const char* name, const QString& text) {
    box(name)->clear();
    QTest::keyClicks(box(name), text);
  }
  void memostatusClear() { control<QPlainTextEdit>("memostatus")->clear(); }
  // Waits until the window is really exposed, since geometry and visibility are only settled then.
  // As in the other helpers, a failed check returns from here and leaves the calling test running.
  void showWindow() {
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
  }

 private Q_SLOTS:
  void init() {
    // The output name's pieces outlive a window, as they outlive a run.
    SAVEFILEPATH = FULLSAVEFILENAME = SAVEFILENAME = SAVEFILEEXTENSION = "";
    // The settings are emptied before the window is built, so that it cannot start from folders or
    // a size that the preceding test left behind.
    remembered().clear();
    newWindow();
    dir = std::make_unique<QTemporaryDir>();
    QVERIFY(dir->isValid());
  }

  // The window goes before the folder, the reverse of the order in which init made them.
  void cleanup() {
    window.reset();
    dir.reset();
  }

  void startsWithItsDefaults() {
    // Values that no fresh start has are put into the program's globals, and then init is called
    // by hand. init itself resets only the pieces of the output name, so the zeros and lowered
    // flags checked below have to come from building the window.
    STARTADDRESS = 0x1234;
    TAPEID = 7;
    HLOADED = SAVED = LOADFILEOPEN = true;
    BUFFERPARTS[1] = {5, 6};
    BUFFERS_INUSE = 1;
    init();
    verifyControlsStartAsCreated();
    QCOMPARE(STARTADDRESS, 0);
    QCOMPARE(TAPEID, 0);
    QVERIFY(!HLOADED && !SAVED && !LOADFILEOPEN && !SAVEFILEOPEN);
    QCOMPARE(BUFFERS_INUSE, 0);
    QCOMPARE(BUFFERPARTS[1].BUFFERSTART, 0);
    QCOMPARE(BUFFERPARTS[1].BUFFEREND, 0);
  }

  void controlsCarryTheirCaptions_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("property");
    QTest::addColumn<QString>("caption");
    // The object name doubles as the row's tag, so a failure names the control. The property is
    // part of the row because labels, buttons and actions carry a text while groups and menus
    // carry a title.
    const auto row = [](const char* name, const char* property, const char* caption) {
      QTest::newRow(name) << name << property << caption;
    };
    row("lloadfile", "text", "File to convert");
    row("bload", "text", "...");
    row("lsavefile", "text", "Save to");
    row("bsave", "text", "...");
    row("lstartaddress", "text", "Start address");
    row("RadioGroup1", "title", "Type of file to convert");
    row("RadioGroup2", "title", "Type of file to save to");
    row("bconvrt", "text", "Convert");
    row("bclose", "text", "Close");
    row("ltapeID", "text", "Tape ID");
    row("ldefinetext", "text", "Define text");
    row("lstatus", "text", "Status");
    row("gshape", "title", "Shape the image");
    row("loffset", "text", "Offset");
    row("lcrop", "text", "Crop to");
    row("chkjoin", "text", "Join parts");
    row("lfillbyte", "text", "Fill byte");
    row("lfillrange", "text", "Fill range");
    row("MenuFile", "title", "File");
    row("MenuExit", "text", "Exit");
    row("Menuhelp", "title", "Help");
    row("MenuHelphelp", "text", "Help");
    row("MenuItem1", "text", "Check for Update");
    row("MenuAbout", "text", "About");
  }

  // As shown: the letter that Alt reaches is underlined, not written.
  void controlsCarryTheirCaptions() {
    QFETCH(QString, name);
    QFETCH(QString, property);
    QFETCH(QString, caption);
    // Asking for a plain QObject finds widgets, menus and actions alike, and the caption is then
    // read by property name. A property the object lacks yields an empty string, which fails the
    // comparison.
    QCOMPARE(shown(control<QObject>(name)->property(property.toLatin1()).toString()), caption);
  }

  void formatButtonsStandInOrderSpreadEvenly_data() {
    QTest::addColumn<QString>("group");
    QTest::addColumn<QStringList>("buttons");
    QTest::addColumn<QStringList>("captions");
    // The order of the names is the order expected from top to bottom, and the two lists run in
    // parallel: entry i of the captions belongs to entry i of the buttons. The input and output
    // groups differ in where the Apple 1 and KIM-1 buttons stand.
    QTest::newRow("input") << "RadioGroup1" << QStringList{"blbin",      "blPRG",      "blhex",
                                                           "blintelhex", "blmospaper", "blTIMpaper",
                                                           "blmotosrec", "blkimtape",  "blapple1"}
                           << QStringList{"Binary (.bin)",
                                          "PRG (.prg)",
                                          "HEX (.hex)",
                                          "Intel HEX (.ihex)",
                                          "MOS papertape (.pap, .ptp)",
                                          "TIM papertape (.tim)",
                                          "Motorola Srec (.srec)",
                                          "KIM-1 Tape (.tap)",
                                          "Apple 1 HEX (.ahex)"};
    QTest::newRow("output") << "RadioGroup2"
                            << QStringList{"bsBIN",      "bsPRGfile",   "bshex",      "bsintelhex",
                                           "bsmospaper", "bsTIMpaper",  "bsmotosrec", "bsapple1",
                                           "bsKIMtape",  "bsDefineType"}
                            << QStringList{"Binary (.bin)",
                                           "PRG (.prg)",
                                           "HEX (.hex)",
                                           "Intel HEX (.ihex)",
                                           "MOS papertape (.pap, .ptp)",
                                           "TIM papertape (.tim)",
                                           "Motorola Srec (.srec)",
                                           "Apple 1 HEX (.ahex)",
                                           "KIM-1 Tape (.tap)",
                                           "Define Byte"};
  }

  void formatButtonsStandInOrderSpreadEvenly() {
    QFETCH(QString, group);
    QFETCH(QStringList, buttons);
    QFETCH(QStringList, captions);
    showWindow();
    const QList<QRadioButton*> shown = control<QGroupBox>(group)->findChildren<QRadioButton*>();
    // Comparing the counts first catches a button that was added to the group without being listed
    // here; the loop below looks only at the names it knows.
    QCOMPARE(shown.size(), buttons.size());
    QList<int> centres;
    for (qsizetype i = 0; i < buttons.size(); ++i) {
      auto* button = control<QRadioButton>(buttons[i]);
      QCOMPARE(button->parentWidget(), control<QGroupBox>(group));
      QCOMPARE(button->text(), captions[i]);
      // Centres are compared, not tops, so that buttons of slightly different heights still count
      // as evenly spread.
      centres << button->geometry().center().y();
    }
    // The distance between the first two buttons is the measure for the others, hence the start at
    // 2. One pixel of difference is allowed, because a layout has to round when the height does
    // not divide evenly.
    for (qsizetype i = 2; i < centres.size(); ++i)
      QVERIFY(qAbs((centres[i] - centres[i - 1]) - (centres[1] - centres[0])) <= 1);
    // Without this, buttons lying on top of one another would pass: their distances would all be
    // zero and so equal.
    QVERIFY(centres[1] > centres[0]);
  }

  void formatButtonSetsOnlyItsChoosersFilter_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("input");
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("filter");
    // Two helpers that differ only in the flag saying which group the button belongs to; the test
    // derives the chooser, the group and the format getter from it.
    const auto in = [](const char* name, const char* format, const char* filter) {
      QTest::newRow(name) << name << true << format << filter;
    };
    const auto out = [](const char* name, const char* format, const char* filter) {
      QTest::newRow(name) << name << false << format << filter;
    };
    in("blbin", "bin", "All Files (*.bin)");
    in("blPRG", "prg", "All Files (*.prg)");
    in("blhex", "hex", "All Files (*.hex)");
    in("blintelhex", "ihex", "All Files (*.ihex)");
    in("blmospaper", "mos", "All Files (*.pap *.ptp)");
    in("blTIMpaper", "tim", "All Files (*.tim)");
    in("blmotosrec", "srec", "All Files (*.srec)");
    in("blkimtape", "kim", "All Files (*.tap)");
    in("blapple1", "apple1", "All Files (*.ahex)");
    out("bsBIN", "bin", "All Files (*.bin)");
    out("bsPRGfile", "prg", "All Files (*.prg)");
    out("bshex", "hex", "All Files (*.hex)");
    out("bsintelhex", "ihex", "All Files (*.ihex)");
    out("bsmospaper", "mos", "All Files (*.pap *.ptp)");
    out("bsTIMpaper", "tim", "All Files (*.tim)");
    out("bsmotosrec", "srec", "All Files (*.srec)");
    out("bsapple1", "apple1", "All Files (*.ahex)");
    out("bsKIMtape", "kim", "All Files (*.tap)");
    out("bsDefineType", "asm", "All Files (*.asm)");
  }

  // The chosen names and the output name's pieces stay as they are: a format only filters.
  void formatButtonSetsOnlyItsChoosersFilter() {
    QFETCH(QString, button);
    QFETCH(bool, input);
    QFETCH(QString, format);
    QFETCH(QString, filter);
    // Both names are chosen first, then each group is put on a format that is not its default, hex
    // for the output and PRG for the input. The button under test is clicked last, so a change
    // that leaked to the other chooser would show as a filter other than the one just set.
    desktop->choices = {"/d/in.bin", "/d/out.bin"};
    click("bload");
    click("bsave");
    click("bshex");
    click("blPRG");
    click(qPrintable(button));
    QCOMPARE(chooser(input ? "Loaddialog" : "SaveDialog")->filter(), filter);
    // The chooser on the other side has to keep what the two preparing clicks gave it: for an
    // input button the save chooser stays at *.hex, for an output button the load chooser stays at
    // *.prg.
    QCOMPARE(chooser(input ? "SaveDialog" : "Loaddialog")->filter(),
             QString(input ? "All Files (*.hex)" : "All Files (*.prg)"));
    QCOMPARE(checkedIn(input ? "RadioGroup1" : "RadioGroup2"), QStringList{button});
    if (input) {
      QCOMPARE(QString::fromUtf8(window->checkedInputFormat().key), format);
    } else {
      QCOMPARE(QString::fromUtf8(window->checkedOutputFormat().key), format);
    }
    QCOMPARE(chooser("Loaddialog")->fileName(), QString("/d/in.bin"));
    QCOMPARE(chooser("SaveDialog")->fileName(), QString("/d/out.bin"));
    QCOMPARE(box("ehexsavefile")->text(), QString("out.bin"));
    // How the name is split: the path keeps its closing slash and the extension keeps its dot, so
    // path, name and extension put together give "/d/out.bin" again.
    QCOMPARE(QString::fromStdString(SAVEFILEPATH + "|" + SAVEFILENAME + "|" + SAVEFILEEXTENSION),
             QString("/d/|out|.bin"));
  }

  void checkedButtonStaysChecked() {
    // Binary is already checked in a new window, so this clicks a button that is on. A button that
    // toggled would go off here and leave the group without a format.
    auto* binary = control<QRadioButton>("bsBIN");
    binary->click();
    QVERIFY(binary->isChecked());
    QCOMPARE(checkedIn("RadioGroup2"), QStringList{"bsBIN"});
  }

  void boxIsCheckedOnEnter_data() {
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("refusal");  // the message, empty where the text stands
    QTest::addColumn<QString>("kept");     // the box's text after the message, selected
    const QString start = "Not a valid start address, must be hex 0 .. FFFF";
    const QString tape = "Not a valid Tape ID, must be hex 00 .. FF";
    const QString offset = "Not a valid offset, must be +HEX, -HEX or =HEX, HEX 0 .. FFFF";
    const QString crop =
        "Not a valid range to crop to, must be hex START-END or START+LEN, END from START to FFFF";
    const QString fillByte = "Not a valid fill byte, must be hex 00 .. FF";
    const QString fillRange =
        "Not a valid fill range, must be hex START-END or START+LEN, END from START to FFFF";
    // refusal and kept go together: start address and tape ID fall back to their defaults 0000 and
    // 00 after a refusal, while offset, crop, fill byte and fill range keep the refused text so
    // that it can be corrected.
    const auto row = [](const char* tag, const char* box, const QString& typed,
                        const QString& refusal, const QString& kept) {
      QTest::newRow(tag) << box << typed << refusal << kept;
    };
    // For texts that are accepted: no message is expected and the box keeps exactly what was
    // typed, including blanks, a dollar sign and lower case. Checking does not rewrite the text.
    const auto stands = [&row](const char* tag, const char* box, const QString& typed) {
      row(tag, box, typed, "", typed);
    };
    row("too big", "estartaddress", "12345", start, "0000");
    row("one past the image", "estartaddress", "10000", start, "0000");
    row("not hex", "estartaddress", "G1", start, "0000");
    row("empty", "estartaddress", "", start, "0000");
    stands("lower case", "estartaddress", "c000");
    stands("dollar", "estartaddress", "$C000");
    stands("top", "estartaddress", "FFFF");
    row("tape, not hex", "etapeID", "zz", tape, "00");
    row("tape, past a byte", "etapeID", "100", tape, "00");
    row("tape, empty", "etapeID", "", tape, "00");
    stands("tape, lower case", "etapeID", "ff");
    stands("tape, dollar", "etapeID", "$1");
    row("offset without its sign", "eoffset", "1000", offset, "1000");
    row("offset past FFFF", "eoffset", "+10000", offset, "+10000");
    row("offset not hex", "eoffset", "+G", offset, "+G");
    row("offset, a sign alone", "eoffset", "-", offset, "-");
    stands("offset up", "eoffset", "+1000");
    stands("offset down, dollar", "eoffset", "-$10");
    stands("offset to, lower case", "eoffset", "=e000");
    stands("offset, blanks around", "eoffset", " +FFFF ");
    stands("no offset", "eoffset", "");
    row("crop, end below start", "ecrop", "E000-DFFF", crop, "E000-DFFF");
    // A length counts the start address itself, so the last address is start + length - 1.
    // E000+2001 ends at 10000, one past the top, while E000+2000 in the accepted rows ends at
    // FFFF.
    row("crop, length past FFFF", "ecrop", "E000+2001", crop, "E000+2001");
    row("crop, end past FFFF", "ecrop", "E000-10000", crop, "E000-10000");
    row("crop, no end", "ecrop", "E000", crop, "E000");
    row("crop, two ends", "ecrop", "E000-F000-FFFF", crop, "E000-F000-FFFF");
    stands("crop to the top", "ecrop", "E000-FFFF");
    stands("crop by length, lower case", "ecrop", "e000+2000");
    stands("crop, one byte", "ecrop", "$1234-$1234");
    stands("no crop", "ecrop", "");
    row("fill byte past a byte", "efillbyte", "100", fillByte, "100");
    row("fill byte not hex", "efillbyte", "EG", fillByte, "EG");
    row("fill byte with a range", "efillbyte", "FF:E000-FFFF", fillByte, "FF:E000-FFFF");
    stands("fill byte, lower case", "efillbyte", "ea");
    stands("no fill byte", "efillbyte", "");
    row("fill range, end below start", "efillrange", "1-0", fillRange, "1-0");
    // The smallest length that runs over from the top address: FFFF + 2 - 1 is 10000.
    row("fill range past FFFF", "efillrange", "FFFF+2", fillRange, "FFFF+2");
    stands("fill range, the whole image", "efillrange", "0-FFFF");
    stands("no fill range", "efillrange", "");
  }

  // After the message the box keeps the focus with its text, or its default, selected: the next
  // key typed replaces it.
  void boxIsCheckedOnEnter() {
    QFETCH(QString, box);
    QFETCH(QString, typed);
    QFETCH(QString, refusal);
    QFETCH(QString, kept);
    // An active window is needed, since otherwise no widget has the focus and neither the check on
    // Return nor the comparison of focusWidget would mean anything.
    showActiveWindow();
    retype(qPrintable(box), typed);
    // The local box is the name from the row and hides the member function, so the function is
    // reached through this-> here and in the other tests with such a column.
    QTest::keyClick(this->box(qPrintable(box)), Qt::Key_Return);
    QCOMPARE(desktop->messages, refusal.isEmpty() ? QStringList{} : QStringList{refusal});
    QCOMPARE(this->box(qPrintable(box))->text(), kept);
    QCOMPARE(QApplication::focusWidget(), this->box(qPrintable(box)));
    // The rest is about refused texts. An accepted text leaves nothing selected that has to be
    // replaced.
    if (refusal.isEmpty()) return;
    QCOMPARE(this->box(qPrintable(box))->selectedText(), kept);
    // Sent to whichever widget has the focus, as a real key would be. After a refused start
    // address the result is "1" and not "00001", which proves both the focus and the selection.
    QTest::keyClicks(QApplication::focusWidget(), "1");
    QCOMPARE(this->box(qPrintable(box))->text(), QString("1"));
  }

  void boxIsCheckedWhenFocusLeaves_data() {
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("refusal");
    QTest::addColumn<QString>("kept");
    // One text serves for all the rows because 12345 is wrong in each box: too large for an
    // address and for a tape ID, without a sign for an offset, without an end for a range, and
    // more than a byte for the fill byte.
    QTest::newRow("Start address") << "estartaddress"
                                   << "Not a valid start address, must be hex 0 .. FFFF"
                                   << "0000";
    QTest::newRow("Tape ID") << "etapeID"
                             << "Not a valid Tape ID, must be hex 00 .. FF"
                             << "00";
    QTest::newRow("Offset") << "eoffset"
                            << "Not a valid offset, must be +HEX, -HEX or =HEX, HEX 0 .. FFFF"
                            << "12345";
    QTest::newRow("Crop to") << "ecrop"
                             << "Not a valid range to crop to, must be hex START-END or START+LEN, "
                                "END from START to FFFF"
                             << "12345";
    QTest::newRow("Fill byte") << "efillbyte"
                               << "Not a valid fill byte, must be hex 00 .. FF"
                               << "12345";
    QTest::newRow("Fill range")
        << "efillrange"
        << "Not a valid fill range, must be hex START-END or START+LEN, END from START to FFFF"
        << "12345";
  }

  void boxIsCheckedWhenFocusLeaves() {
    QFETCH(QString, box);
    QFETCH(QString, refusal);
    QFETCH(QString, kept);
    showActiveWindow();
    retype(qPrintable(box), "12345");
    // Moves to a box that has no check of its own, so a message can only come from the one being
    // left. The focus has to come back to that box, and the list with a single entry shows that
    // sending it back does not raise the message a second time.
    control<QWidget>("edefinetype")->setFocus(Qt::TabFocusReason);
    QCOMPARE(desktop->messages, QStringList{refusal});
    QCOMPARE(this->box(qPrintable(box))->selectedText(), kept);
    QCOMPARE(QApplication::focusWidget(), this->box(qPrintable(box)));
  }

  void runNeverStartsWithAnUncheckedBox_data() {
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("output");
    QTest::addColumn<QString>("refusal");
    QTest::addColumn<QString>("focus");  // the box refused
    // The box given the text and the box that ends up with the focus are separate columns, because
    // they need not be the same one.
    const auto row = [](const char* tag, const char* box, const char* text, const char* output,
                        const char* refusal, const char* focus) {
      QTest::newRow(tag) << box << text << output << refusal << focus;
    };
    const char* const start = "Not a valid start address, must be hex 0 .. FFFF";
    const char* const tape = "Not a valid Tape ID, must be hex 00 .. FF";
    row("Start address", "estartaddress", "12345", "bsBIN", start, "estartaddress");
    row("Start address not hex", "estartaddress", "zz", "bsBIN", start, "estartaddress");
    row("Tape ID of a tape written", "etapeID", "zz", "bsKIMtape", tape, "etapeID");
    // A wrong tape ID stops the run even when neither format reads it, so what the box shows never
    // depends on whether it happened to be used.
    row("Tape ID unused", "etapeID", "zz", "bsBIN", tape, "etapeID");
    row("Offset", "eoffset", "1000", "bsBIN",
        "Not a valid offset, must be +HEX, -HEX or =HEX, HEX 0 .. FFFF", "eoffset");
    row("Crop to", "ecrop", "2-1", "bsBIN",
        "Not a valid range to crop to, must be hex START-END or START+LEN, END from START to FFFF",
        "ecrop");
    row("Fill byte", "efillbyte", "1FF", "bsBIN", "Not a valid fill byte, must be hex 00 .. FF",
        "efillbyte");
    row("Fill range", "efillrange", "x", "bsBIN",
        "Not a valid fill range, must be hex START-END or START+LEN, END from START to FFFF",
        "efillrange");
    // The range itself is valid here and the fault is the empty fill byte, so the message points
    // to that box and the focus goes there, not to the range that was set.
    row("Fill range without its byte", "efillrange", "0-FF", "bsBIN",
        "A fill range needs a fill byte, hex 00 .. FF", "efillbyte");
  }

  // A text set while nobody edits the box, as a failed paste or a script may leave it: the run
  // does not start, and the box is as its check leaves it.
  void runNeverStartsWithAnUncheckedBox() {
    QFETCH(QString, box);
    QFETCH(QString, text);
    QFETCH(QString, output);
    QFETCH(QString, refusal);
    QFETCH(QString, focus);
    // Input and output are both usable, which leaves the box as the only thing that can stop the
    // run.
    writeAll(file("in.bin"), "\x42");
    desktop->choices = {file("in.bin"), file("out.bin")};
    click("bload");
    click("bsave");
    click(qPrintable(output));
    showActiveWindow();
    memostatusClear();
    // setText counts as a change by program and the box does not have the focus, so neither Return
    // nor leaving it has checked the text. Only the click on Convert can find it.
    this->box(qPrintable(box))->setText(text);
    click("bconvrt");
    QCOMPARE(desktop->messages, QStringList{refusal});
    // The refusal is the only line: the boxes are checked before the run writes its "Conversion
    // started".
    QCOMPARE(status(), "Not converted: " + refusal);
    QCOMPARE(QApplication::focusWidget(), this->box(qPrintable(focus)));
    // The folder is listed to show that no output was created, not even an empty one.
    QCOMPARE(QDir(dir->path()).entryList(QDir::Files), QStringList{"in.bin"});
    QCOMPARE(desktop->errors, QStringList{});
  }

  void convertsThroughTheWindow() {
    writeAll(file("in.bin"), "\x01\x02\x03");
    desktop->choices = {file("in.bin"), file("out.prg")};
    click("bload");
    // The output format is checked between the two choosers. That way the save chooser opens with
    // a name proposed from the input and the checked format, in.prg, and the second chooser record
    // below can see it.
    click("bsPRGfile");
    click("bsave");
    typeInto("estartaddress", "c000");
    click("bconvrt");
    QCOMPARE(desktop->choosers, (QStringList{"Loaddialog|All Files (*.bin)|",
                                             "SaveDialog|All Files (*.prg)|" + file("in.prg")}));
    QCOMPARE(box("ehexloadfile")->text(), QString("in.bin"));
    QCOMPARE(box("ehexsavefile")->text(), QString("out.prg"));
    // Typed as c000, the address is reported in capitals. The three bytes from C000 end at C002,
    // since the end address is the last byte's own address and not the one after it.
    QCOMPARE(status(), lines({"in.bin: input format Binary (.bin), by its extension",
                              "Conversion started", "File to convert : ", file("in.bin"),
                              "Start address   : C000", "Save to         : " + file("out.prg"),
                              "Start address read  C000", "Conversion write started",
                              "File part 1 loaded, startaddress = C000 endaddress = C002",
                              "Bytes in part 1 3", "Total bytes 3", "Conversion finished to ",
                              file("out.prg"), "Written: " + file("out.prg")}));
    // A PRG file starts with its load address, low byte first, so C000 appears as 00 C0 before the
    // data. The length is given because the literal starts with a zero byte and would otherwise be
    // taken as empty.
    QCOMPARE(readAll(file("out.prg")), QByteArray("\x00\xC0\x01\x02\x03", 5));
    QCOMPARE(desktop->messages, QStringList{});
    QCOMPARE(desktop->errors, QStringList{});
  }

  void runsReadTheChoosersNotTheNameBoxes() {
    // The name is typed without Return and without the box ever having had the focus, so it has
    // not been handed to the chooser. The run asks the chooser, finds no name and stops, although
    // the box shows one.
    typeInto("ehexloadfile", file("in.bin"));
    click("bconvrt");
    QCOMPARE(desktop->messages, QStringList{"Missing name for file to load from"});
    QCOMPARE(status(),
             lines({"Conversion started", "Not converted: Missing name for file to load from"}));
  }

  void asksBeforeOverwriting_data() {
    QTest::addColumn<bool>("yes");
    QTest::newRow("no") << false;
    QTest::newRow("yes") << true;
  }

  void asksBeforeOverwriting() {
    QFETCH(bool, yes);
    // The first two bytes are the load address 0801, low byte first, and one data byte follows.
    // The image is thus a single byte whose start and end are both 0801, as the status lines below
    // report.
    writeAll(file("in.prg"), QByteArray("\x01\x08\xEA", 3));
    writeAll(file("out.bin"), "old");
    desktop->answerYes = yes;
    desktop->choices = {file("in.prg"), file("out.bin")};
    click("blPRG");
    click("bload");
    click("bsave");
    click("bconvrt");
    QCOMPARE(desktop->questions,
             QStringList{"File exists|Overwrite existing file " + file("out.bin") + " ?"});
    // After a no, the lines with names and addresses are missing as well: a declined run says only
    // that it started and why it ended, and the old bytes are still there.
    if (!yes) {
      QCOMPARE(status(),
               lines({"in.prg: input format PRG (.prg), by its extension", "Conversion started",
                      "Not converted: overwriting was declined, no file was touched"}));
      QCOMPARE(readAll(file("out.bin")), QByteArray("old"));
      return;
    }
    // Two addresses are reported: 0000 is what the box holds, 0801 is what the PRG file brought
    // along, and the second is the one the image gets.
    QCOMPARE(status(), lines({"in.prg: input format PRG (.prg), by its extension",
                              "Conversion started", "File to convert : ", file("in.prg"),
                              "Start address   : 0000", "Save to         : " + file("out.bin"),
                              "Start address read  0801", "Conversion write started",
                              "File part 1 loaded, startaddress = 0801 endaddress = 0801",
                              "Bytes in part 1 1", "Total bytes 1", "Conversion finished to ",
                              file("out.bin"), "Written: " + file("out.bin")}));
    QCOMPARE(readAll(file("out.bin")), QByteArray("\xEA"));
  }

  // A writer of one file a part writes the part files, not the chosen name: those that are there
  // are asked about, all in one question, and nothing is written unless the answer is yes.
  void asksAboutEveryPartFileThere() {
    QVERIFY(QFile::copy(QString(ZANTHERY_FIXTURES "/intelhex/srec_cat-two-parts.ihex"),
                        file("two.ihex")));
    // The names come from the chosen one with each part's start address put before the extension:
    // two.bin and parts at 0200 and 1000 give two0200.bin and two1000.bin. two.bin itself does not
    // appear in the question.
    writeAll(file("two0200.bin"), "old 0200");
    writeAll(file("two1000.bin"), "old 1000");
    desktop->choices = {file("two.ihex"), file("two.bin")};
    click("bload");
    click("bsave");
    click("bsBIN");
    const QString question = "File exists|Overwrite existing files " + file("two0200.bin") + ", " +
                             file("two1000.bin") + " ?";
    // The number of lines already in the status box, which is one more than its line ends. Taking
    // the lines from this index on leaves those of the run alone, without the ones that choosing
    // the files wrote.
    const int before = static_cast<int>(status().count('\n')) + 1;
    click("bconvrt");
    QCOMPARE(desktop->questions, QStringList{question});
    QCOMPARE(status().split('\n').mid(before),
             (QStringList{"Conversion started",
                          "Not converted: overwriting was declined, no file was touched"}));
    QCOMPARE(readAll(file("two0200.bin")), QByteArray("old 0200"));
    QCOMPARE(readAll(file("two1000.bin")), QByteArray("old 1000"));
    desktop->answerYes = true;
    click("bconvrt");
    // The answer to the first question is not remembered for the second run: it asks again with
    // the same text, and only then are the bytes replaced.
    QCOMPARE(desktop->questions, (QStringList{question, question}));
    QCOMPARE(readAll(file("two1000.bin")), QByteArray("\xA9\x00\x8D\x20", 4));
  }

  void showsAnErrorThatEscapesTheRunAndCarriesOn_data() {
    QTest::addColumn<QByteArray>("input");  // the bytes of in.tap, a KIM-1 tape or not
    QTest::addColumn<QString>("format");    // the input format's button
    QTest::addColumn<QString>("output");
    QTest::addColumn<QString>("error");
    QTest::addColumn<QStringList>("linesBefore");
    // The paths are placeholders because the temporary folder is made in init, after this slot has
    // run. The lines common to the rows stop at the start address, since the line with the
    // output's name differs.
    const QStringList header{"Conversion started", "File to convert : ", "<in>",
                             "Start address   : 0000"};
    // The explicit length keeps the zero bytes inside the data; without it the array would end at
    // the first one.
    QTest::newRow("input cut short")
        << QByteArray("*\x01\x00\x02\x02\x02\xA9\x00", 8) << "blkimtape"
        << "<out>"
        << "<in>: Read past end of file" << header + QStringList{"Save to         : <out>"};
    // /dev/full is a Linux device that can be opened but refuses writes with "No space left on
    // device". It gives a write error after a good read without a disk having to be filled.
    QTest::newRow("write fails") << QByteArray("\x42") << "blbin"
                                 << "/dev/full"
                                 << "/dev/full: No space left on device"
                                 << header + QStringList{"Save to         : /dev/full",
                                                         "Start address read  0000",
                                                         "Conversion write started"};
  }

  // The failed run leaves the input (and an output) open; the next run closes them and works.
  void showsAnErrorThatEscapesTheRunAndCarriesOn() {
    QFETCH(QByteArray, input);
    QFETCH(QString, format);
    QFETCH(QString, output);
    QFETCH(QString, error);
    QFETCH(QStringList, linesBefore);
    const QString in = file("in.tap");
    const QString out = file("out.bin");
    writeAll(in, input);
    writeAll(file("good.bin"), "\x42");
    // Both runs may meet an output that is already there, and the device file always is, so the
    // overwrite question has to be answered with yes.
    desktop->answerYes = true;
    desktop->choices = {in, output.replace("<out>", out)};
    click("bload");
    click("bsave");
    // The format is clicked after the files are chosen, because choosing an input may check a
    // format by content or extension. The write row keeps plain binary bytes in a file called
    // in.tap and needs Binary all the same.
    click(qPrintable(format));
    memostatusClear();
    click("bconvrt");
    // replace changes error in place, so the comparisons further down use the text with the real
    // path.
    QCOMPARE(desktop->errors, QStringList{error.replace("<in>", in)});
    linesBefore.replaceInStrings("<in>", in);
    linesBefore.replaceInStrings("<out>", out);
    linesBefore.append("Not converted: " + error);
    QCOMPARE(status(), lines(linesBefore));

    // The second run in the same window uses good files. It passes only if whatever the failed run
    // left open or half set does not disturb it.
    desktop->choices = {file("good.bin"), out};
    click("bload");
    click("bsave");
    click("blbin");
    memostatusClear();
    click("bconvrt");
    // Still the one error of the first run: the second one has added none.
    QCOMPARE(desktop->errors, QStringList{error});
    QCOMPARE(desktop->messages, QStringList{});
    QCOMPARE(status(), lines({"Conversion started", "File to convert : ", file("good.bin"),
                              "Start address   : 0000", "Save to         : " + out,
                              "Start address read  0000", "Conversion write started",
                              "File part 1 loaded, startaddress = 0000 endaddress = 0000",
                              "Bytes in part 1 1", "Total bytes 1", "Conversion finished to ", out,
                              "Written: " + out}));
    QCOMPARE(readAll(out), QByteArray("\x42"));
    QVERIFY(!LOADFILEOPEN && !SAVEFILEOPEN);
  }

  void saveChooserStartsFromTheNameBox_data() {
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shownWith");
    QTest::addColumn<QString>("pieces");  // path|full name|base|extension
    QTest::newRow("nothing chosen, a name typed") << ""
                                                  << "prog.hex"
                                                  << "prog.hex"
                                                  << "|prog.hex|prog|.hex";
    QTest::newRow("chosen, box untouched") << "/d/out.bin"
                                           << "out.bin"
                                           << "/d/out.bin"
                                           << "/d/|out.bin|out|.bin";
    // Two rules meet here. A name typed without a folder is put into the folder of the file chosen
    // before, and a name with several dots is split at its first and its last: a.b.c gives the
    // base a and the extension .c, and the middle part is in neither piece.
    QTest::newRow("chosen, another name typed") << "/d/out.bin"
                                                << "a.b.c"
                                                << "/d/a.b.c"
                                                << "/d/|a.b.c|a|.c";
    QTest::newRow("chosen, a path typed") << "/d/out.bin"
                                          << "/e/x.bin"
                                          << "/e/x.bin"
                                          << "/e/|x.bin|x|.bin";
    // An emptied box does not empty the chooser here, since the text was cleared without being
    // confirmed; the chooser opens with the file chosen before.
    QTest::newRow("chosen, box emptied") << "/d/out.bin"
                                         << ""
                                         << "/d/out.bin"
                                         << "/d/|out.bin|out|.bin";
  }

  // Cancelling still splits the chooser's name into the pieces the writers name files by.
  void saveChooserStartsFromTheNameBox() {
    QFETCH(QString, chosen);
    QFETCH(QString, typed);
    QFETCH(QString, shownWith);
    QFETCH(QString, pieces);
    // The earlier choice has to go through the chooser as well, so its record is dropped
    // afterwards and only the click under test is compared.
    if (!chosen.isEmpty()) {
      desktop->choices = {chosen};
      click("bsave");
      desktop->choosers.clear();
    }
    typeInto("ehexsavefile", typed);
    // The script has no entry left at this point, so this chooser is cancelled. The name it was
    // shown with and the pieces derived from it stay all the same, while the box keeps what was
    // typed.
    click("bsave");
    QCOMPARE(desktop->choosers, QStringList{"SaveDialog|All Files (*.bin)|" + shownWith});
    QCOMPARE(chooser("SaveDialog")->fileName(), shownWith);
    QCOMPARE(box("ehexsavefile")->text(), typed);
    QCOMPARE(QString::fromStdString(SAVEFILEPATH + "|" + FULLSAVEFILENAME + "|" + SAVEFILENAME +
                                    "|" + SAVEFILEEXTENSION),
             pieces);
  }

  void loadChooserKeepsItsNameWhenCancelled() {
    // The second entry is an explicit cancel. The second record ends in /d/in.bin, which shows
    // that the chooser opened on the earlier file, and the checks after it show that cancelling
    // did not lose that file.
    desktop->choices = {"/d/in.bin", std::nullopt};
    click("bload");
    click("bload");
    QCOMPARE(desktop->choosers, (QStringList{"Loaddialog|All Files (*.bin)|",
                                             "Loaddialog|All Files (*.bin)|/d/in.bin"}));
    QCOMPARE(chooser("Loaddialog")->fileName(), QString("/d/in.bin"));
    QCOMPARE(box("ehexloadfile")->text(), QString("in.bin"));
  }

  void droppedFileChoosesInputOrOutput_data() {
    QTest::addColumn<QString>("target");
    QTest::addColumn<bool>("output");
    QTest::newRow("output name box") << "ehexsavefile" << true;
    QTest::newRow("input name box") << "ehexloadfile" << false;
    QTest::newRow("start address box") << "estartaddress" << false;
    QTest::newRow("status box") << "memostatus" << false;
    QTest::newRow("rest of the window") << "" << false;
  }

  void droppedFileChoosesInputOrOutput() {
    QFETCH(QString, target);
    QFETCH(bool, output);
    QWidget* receiver = window.get();
    if (target == "memostatus") {
      // A text box is a scroll area, and drops on it arrive at its viewport and not at the frame
      // around it, so the events have to be sent there.
      receiver = control<QPlainTextEdit>(target)->viewport();
    } else if (!target.isEmpty()) {
      receiver = control<QWidget>(target);
    }
    QVERIFY(dropFile(receiver, "/d/prog.hex"));

    // An output checks its format; an input, which is not there to be read, proposes an output.
    QCOMPARE(chooser(output ? "SaveDialog" : "Loaddialog")->fileName(), QString("/d/prog.hex"));
    QCOMPARE(box(output ? "ehexsavefile" : "ehexloadfile")->text(), QString("prog.hex"));
    QCOMPARE(chooser("Loaddialog")->fileName(), output ? QString() : QString("/d/prog.hex"));
    QCOMPARE(box("ehexloadfile")->text(), output ? QString() : QString("prog.hex"));
    QCOMPARE(box("ehexsavefile")->text(), output ? QString("prog.hex") : QString("prog.bin"));
    // The start address box is one of the places dropped on. Its text has to stay 0: the drop
    // chooses a file and must not insert its address into the box.
    QCOMPARE(box("estartaddress")->text(), QString("0"));
    QCOMPARE(status(),
             output ? QString("prog.hex: output format HEX (.hex), by its extension") : QString());
    // For an input the pieces already describe the proposed output, prog.bin in the input's
    // folder, so a run could start without the save chooser ever being opened.
    QCOMPARE(QString::fromStdString(SAVEFILEPATH + "|" + FULLSAVEFILENAME),
             output ? QString("/d/|prog.hex") : QString("/d/|prog.bin"));
  }

  void helpOpensTheDocumentBesideTheProgram() {
    const QString help = QDir(QCoreApplication::applicationDirPath()).filePath("Zanthery.html");
    // The test is meaningful only if no document lies beside the test program yet; a leftover from
    // an aborted run would be found here.
    QVERIFY(!QFile::exists(help));
    control<QAction>("MenuHelphelp")->trigger();
    QCOMPARE(desktop->messages, QStringList{"Missing help file " + help});
    QCOMPARE(desktop->opened, QList<QUrl>{});

    writeAll(help, "<html></html>");
    // Removes the document however the test ends. A failing comparison returns at once, and a file
    // left behind would break the check above in the next run.
    const auto removeHelp = qScopeGuard([&help] { QFile::remove(help); });
    control<QAction>("MenuHelphelp")->trigger();
    QCOMPARE(desktop->opened, QList<QUrl>{QUrl::fromLocalFile(help)});
    QCOMPARE(desktop->messages.size(), 1);
  }

  void helpFallsBackToTheInstalledDocument() {
    const QDir programDir(QCoreApplication::applicationDirPath());
    const QString beside = programDir.filePath("Zanthery.html");
    // The installed place is given relative to the program's folder; cleanPath removes the steps
    // upward so that the result can be compared with the address the window opens.
    const QString installed = QDir::cleanPath(programDir.filePath(ZANTHERY_INSTALLED_HELP));
    QVERIFY(!QFile::exists(beside) && !QFile::exists(installed));
    const QString shareDir = QFileInfo(installed).path();
    QVERIFY(QDir().mkpath(shareDir));
    // Undone in the reverse order of making: the file, then its folder, then the one above. rmdir
    // only removes empty folders, so one that held other things stays. The guard captures by
    // reference, which is fine because the paths were declared before it and are destroyed after
    // it.
    const auto removeInstalled = qScopeGuard([&] {
      QFile::remove(installed);
      QDir().rmdir(shareDir);
      QDir().rmdir(QFileInfo(shareDir).path());
    });
    writeAll(installed, "<html></html>");
    control<QAction>("MenuHelphelp")->trigger();
    QCOMPARE(desktop->opened, QList<QUrl>{QUrl::fromLocalFile(installed)});

    // With both documents there, the one beside the program is opened, so the installed copy is
    // only used when the first place has none.
    writeAll(beside, "<html></html>");
    const auto removeBeside = qScopeGuard([&beside] { QFile::remove(beside); });
    control<QAction>("MenuHelphelp")->trigger();
    QCOMPARE(desktop->opened,
             (QList<QUrl>{QUrl::fromLocalFile(installed), QUrl::fromLocalFile(beside)}));
    QCOMPARE(desktop->messages, QStringList{});
  }

  void checkForUpdateOpensTheUpdatePage() {
    control<QAction>("MenuItem1")->trigger();
    const QUrl page(QStringLiteral(ZANTHERY_UPDATE_URL));
    // Checked on the constant itself, because an address that does not parse would compare equal
    // to itself below. The prefix test lets both http and https through.
    QVERIFY(page.isValid() && page.scheme().startsWith("http"));
    QCOMPARE(desktop->opened, QList<QUrl>{page});
    QCOMPARE(desktop->messages, QStringList{});
  }

  void aboutShowsTheVersion() {
    control<QAction>("MenuAbout")->trigger();
    QCOMPARE(desktop->messages, QStringList{"Zanthery 2023 V2.7 Korvald"});
  }

  void exitAndCloseEndTheWindow_data() {
    QTest::addColumn<bool>("menu");
    QTest::newRow("File > Exit") << true;
    QTest::newRow("Close") << false;
  }

  void exitAndCloseEndTheWindow() {
    QFETCH(bool, menu);
    showWindow();
    if (menu) {
      control<QAction>("MenuExit")->trigger();
    } else {
      click("bclose");
    }
    QVERIFY(!window->isVisible());
    QCOMPARE(desktop->messages + desktop->questions, QStringList{});
  }

  void labelsNameTheirBoxes_data() {
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("box");
    // The row's tag is more than a label for failures: the test compares it with the name that
    // assistive software is given for the box.
    QTest::newRow("File to convert") << "lloadfile"
                                     << "ehexloadfile";
    QTest::newRow("Save to") << "lsavefile"
                             << "ehexsavefile";
    QTest::newRow("Start address") << "lstartaddress"
                                   << "estartaddress";
    QTest::newRow("Tape ID") << "ltapeID"
                             << "etapeID";
    QTest::newRow("Define text") << "ldefinetext"
                                 << "edefinetype";
    QTest::newRow("Status") << "lstatus"
                            << "memostatus";
    QTest::newRow("Offset") << "loffset"
                            << "eoffset";
    QTest::newRow("Crop to") << "lcrop"
                             << "ecrop";
    QTest::newRow("Fill byte") << "lfillbyte"
                               << "efillbyte";
    QTest::newRow("Fill range") << "lfillrange"
                                << "efillrange";
  }

  void labelsNameTheirBoxes() {
    QFETCH(QString, label);
    QFETCH(QString, box);
    auto* widget = control<QWidget>(box);
    // The buddy is the box that gets the focus when the label's letter is pressed, and the
    // accessible name checked below has to be the label's text without an ampersand.
    QCOMPARE(control<QLabel>(label)->buddy(), widget);
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
    QVERIFY(accessible);
    QCOMPARE(accessible->text(QAccessible::Name), QString(QTest::currentDataTag()));
  }

  // Convert right after the output group: everything a conversion reads comes first, the steps
  // between the read and the write before the output's format.
  void tabOrderFollowsTheLayout() {
    const QStringList expected{
        "ehexloadfile", "bload",      "ehexsavefile", "bsave",       "estartaddress", "blbin",
        "blPRG",        "blhex",      "blintelhex",   "blmospaper",  "blTIMpaper",    "blmotosrec",
        "blkimtape",    "blapple1",   "etapeID",      "edefinetype", "eoffset",       "ecrop",
        "chkjoin",      "efillbyte",  "efillrange",   "bsBIN",       "bsPRGfile",     "bshex",
        "bsintelhex",   "bsmospaper", "bsTIMpaper",   "bsmotosrec",  "bsapple1",      "bsKIMtape",
        "bsDefineType", "bconvrt",    "bclose",       "memostatus",  "mapimage"};
    // Walks the focus chain that Tab follows. The chain is a ring, so the loop ends on coming back
    // to the first widget, and as a do-while it visits that widget before comparing. Unnamed
    // widgets and those that Tab does not stop at are passed over, since they are helpers inside
    // other controls.
    QStringList order;
    QWidget* first = box("ehexloadfile");
    QWidget* widget = first;
    do {
      if ((widget->focusPolicy() & Qt::TabFocus) && !widget->objectName().isEmpty())
        order << widget->objectName();
      widget = widget->nextInFocusChain();
    } while (widget != first);
    QCOMPARE(order, expected);
  }

  void layoutShowsEveryCaptionWhole_data() {
    QTest::addColumn<QSize>("size");
    QTest::addColumn<bool>("fits");
    QTest::newRow("default") << QSize(605, 837) << true;
    QTest::newRow("large") << QSize(1200, 1000) << true;
  }

  // The status box takes the full width and whatever height is left; nothing is cut off.
  void layoutShowsEveryCaptionWhole() {
    QFETCH(QSize, size);
    QFETCH(bool, fits);
    showWindow();
    window->resize(size);
    // Lets the resize and the layout that follows it take effect before anything is measured.
    QCoreApplication::processEvents();
    // A window refuses to get smaller than its minimum, so a size that came out unchanged shows
    // that the controls do not force a larger window.
    QCOMPARE(window->size() == size, fits);
    verifyEveryControlShowsWhole();
  }

  // Smaller than its controls need, the window scrolls them, and none is squeezed.
  void everyControlCanBeScrolledTo() {
    showWindow();
    window->resize(320, 240);
    QCoreApplication::processEvents();
    // The window has to accept this small size. If the controls' own needs became its minimum, it
    // would stay larger and there would be nothing to scroll.
    QCOMPARE(window->size(), QSize(320, 240));
    verifyEveryControlCanBeReached();
  }

  // The focus moved by a letter or by a refusal, not by Tab, scrolls its control into view, as
  // far as its text cursor.
  void focusedControlScrollsIntoView_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("a letter") << "Alt+N";
    QTest::newRow("a refused box") << "refused";
  }

  void focusedControlScrollsIntoView() {
    QFETCH(QString, how);
    showActiveWindow();
    window->resize(320, 240);
    QCoreApplication::processEvents();
    auto* area = window->findChild<QScrollArea*>();
    // Scrolled to the top, so that the fill range box lies below the visible part. The check
    // before the key is pressed makes sure of it; otherwise the test would pass without any
    // scrolling.
    area->verticalScrollBar()->setValue(0);
    auto* range = box("efillrange");
    // Where what is typed goes.
    const auto seen = [area, range] {
      const QRect cursor = range->inputMethodQuery(Qt::ImCursorRectangle).toRect();
      return QRect(QPoint(0, 0), area->viewport()->size())
          .contains(QRect(range->mapTo(area->viewport(), cursor.topLeft()), cursor.size()));
    };
    QVERIFY(!seen());
    if (how == "refused") {
      // An x is no range, so Convert refuses and puts the focus on the box. In the other case the
      // letter moves it, and both ways have to end with the box in view.
      range->setText("x");
      click("bconvrt");
    } else {
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_N, Qt::AltModifier);
    }
    QCOMPARE(QApplication::focusWidget(), range);
    QVERIFY(seen());
  }

  // Also after the person scrolled back to read older lines.
  void statusBoxShowsTheNewestLine() {
    showWindow();
    for (int line = 1; line <= 200; ++line)
      window->statusLine("line " + std::to_string(line), StatusKind::Progress);
    QScrollBar* bar = control<QPlainTextEdit>("memostatus")->verticalScrollBar();
    // If 200 lines fitted into the box there would be no range to scroll, and value and maximum
    // would be equal without proving anything.
    QVERIFY(bar->maximum() > 0);
    QCOMPARE(bar->value(), bar->maximum());
    // Back to the oldest line, as a reader would scroll; the next line has to bring the view to
    // the end again.
    bar->setValue(0);
    window->statusLine("newest", StatusKind::Progress);
    QCOMPARE(bar->value(), bar->maximum());
  }

  void keysReachTheirControls_data() {
    QTest::addColumn<QKeySequence>("keys");
    // "focus:", "check:", "menu:", "action:" or "press:" and an object name
    QTest::addColumn<QString>("reached");
    // The part before the colon says what to check after the key, the part behind it names the
    // control. Two letters can lead to the same box, as P and E do, because a group's letter goes
    // to a control inside the group.
    const auto row = [](const char* keys, const char* reached) {
      QTest::newRow(keys) << QKeySequence(QString::fromLatin1(keys)) << reached;
    };
    row("Alt+F", "menu:MenuFile");
    row("Alt+H", "menu:Menuhelp");
    row("F10", "menu:MenuFile");
    row("F1", "action:MenuHelphelp");
    row("Ctrl+Q", "action:MenuExit");
    row("Alt+L", "focus:ehexloadfile");
    row("Alt+S", "focus:ehexsavefile");
    row("Alt+A", "focus:estartaddress");
    row("Alt+O", "focus:blhex");
    row("Alt+V", "focus:bsKIMtape");
    row("Alt+T", "focus:etapeID");
    row("Alt+D", "focus:edefinetype");
    row("Alt+U", "focus:memostatus");
    row("Alt+P", "focus:eoffset");
    row("Alt+E", "focus:eoffset");
    row("Alt+R", "focus:ecrop");
    row("Alt+J", "check:chkjoin");
    row("Alt+I", "focus:efillbyte");
    row("Alt+N", "focus:efillrange");
    row("Alt+C", "press:bconvrt");
  }

  // Typed with the focus on Close; a format group's letter reaches its checked button.
  void keysReachTheirControls() {
    QFETCH(QKeySequence, keys);
    QFETCH(QString, reached);
    showActiveWindow();
    // Formats other than the defaults are checked first. A group's letter that simply went to its
    // first button would then be told apart from one that finds the checked button.
    click("blhex");
    click("bsKIMtape");
    control<QWidget>("bclose")->setFocus(Qt::OtherFocusReason);
    const QString kind = reached.section(':', 0, 0);
    const QString name = reached.section(':', 1);
    // Optional, because a spy has to be attached to a signal when it is made and only some of the
    // rows have one. It is made before the key is sent, or the signal would be missed.
    std::optional<QSignalSpy> triggered;
    if (kind == "action") triggered.emplace(control<QAction>(name), &QAction::triggered);
    // The pressed signal is counted and not clicked, because a button reached by its letter shows
    // itself pressed at once and reports the click only a moment later.
    if (kind == "press") triggered.emplace(control<QPushButton>(name), &QPushButton::pressed);
    QTest::keyClick(QApplication::focusWidget(), keys[0].key(), keys[0].keyboardModifiers());
    if (kind == "focus") QCOMPARE(QApplication::focusWidget(), control<QWidget>(name));
    if (kind == "check") {
      QCOMPARE(QApplication::focusWidget(), control<QWidget>(name));
      // A check box's letter clicks it as a mouse would, once it has shown itself pressed.
      QTRY_VERIFY(control<QCheckBox>(name)->isChecked());
    }
    if (kind == "menu") {
      QWidget* popup = QApplication::activePopupWidget();
      // If no menu opened, popup is null and the comparison returns, so the call to close below it
      // is never reached with a null pointer.
      QCOMPARE(popup, control<QMenu>(name));
      // An open menu takes the keyboard for itself, so it is put away before the row ends.
      popup->close();
    }
    if (kind == "action" || kind == "press") QCOMPARE(triggered->count(), 1);
  }

  void ctrlReturnConvertsFromAnywhere_data() {
    QTest::addColumn<QString>("focus");
    QTest::addColumn<int>("key");
    // The key is stored as an int to match the column's type, and turned back into a Qt::Key in
    // the test.
    QTest::newRow("the input's name box, a name typed") << "ehexloadfile" << int(Qt::Key_Return);
    QTest::newRow("the output's name box, a name typed") << "ehexsavefile" << int(Qt::Key_Return);
    QTest::newRow("Start address") << "estartaddress" << int(Qt::Key_Return);
    QTest::newRow("Tape ID, keypad Enter") << "etapeID" << int(Qt::Key_Enter);
    QTest::newRow("Define text") << "edefinetype" << int(Qt::Key_Return);
    QTest::newRow("Offset") << "eoffset" << int(Qt::Key_Return);
    QTest::newRow("Join") << "chkjoin" << int(Qt::Key_Return);
    QTest::newRow("a format button") << "bshex" << int(Qt::Key_Return);
    QTest::newRow("Close") << "bclose" << int(Qt::Key_Return);
    QTest::newRow("the status box") << "memostatus" << int(Qt::Key_Return);
    QTest::newRow("the memory map") << "mapimage" << int(Qt::Key_Return);
  }

  // A name still being typed is the one converted, as if the focus had left its box.
  void ctrlReturnConvertsFromAnywhere() {
    QFETCH(QString, focus);
    QFETCH(int, key);
    writeAll(file("in.bin"), "\x42");
    // Both candidates exist with different bytes, so a run that ignored the name still being typed
    // would succeed with the wrong file and be caught by the name it reports.
    writeAll(file("typed.bin"), "\x43");
    desktop->choices = {file("in.bin"), file("out.hex")};
    click("bload");
    click("bsave");
    showActiveWindow();
    QString in = file("in.bin");
    QString out = file("out.hex");
    // What is expected follows from the box with the focus: there the name typed replaces the
    // chosen one, everywhere else the files chosen at the beginning are converted.
    if (focus == "ehexloadfile") in = file("typed.bin");
    if (focus == "ehexsavefile") out = file("typed.hex");
    if (focus.startsWith("ehex")) {
      // Only the bare name is typed; the folder has to come from the file chosen before.
      retype(qPrintable(focus), QFileInfo(focus == "ehexloadfile" ? in : out).fileName());
    } else {
      control<QWidget>(focus)->setFocus(Qt::TabFocusReason);
    }
    memostatusClear();
    // The Enter key on the keypad arrives with its own modifier in addition to Ctrl. It is sent
    // that way here, so that a comparison with Ctrl alone in the window would show up.
    const Qt::KeyboardModifiers keypad = key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier;
    QTest::keyClick(QApplication::focusWidget(), Qt::Key(key), Qt::ControlModifier | keypad);
    const QStringList shown = status().split('\n');
    // The position of "Conversion started" is looked up, because a name taken over from its box
    // may have written a line about its format before the run began.
    QCOMPARE(shown.mid(shown.indexOf("Conversion started") + 1, 2),
             (QStringList{"File to convert : ", in}));
    QCOMPARE(status().split('\n').last(), "Written: " + out);
    QCOMPARE(desktop->messages, QStringList{});
  }

  // Alt and a letter reach one thing in the window, and one item in each menu.
  void altLettersAreDistinct() {
    // Collects what competes for a letter in the window itself: Convert, the menus, the labels
    // that lead to a box, the group titles and the check box. Labels without a buddy are left out,
    // since a letter in them would lead nowhere.
    QStringList captions{control<QPushButton>("bconvrt")->text()};
    for (QAction* menu : control<QMenuBar>("MainMenu1")->actions())
      captions << menu->text();
    for (QLabel* label : window->findChildren<QLabel*>()) {
      if (label->buddy()) captions << label->text();
    }
    for (QGroupBox* group : window->findChildren<QGroupBox*>())
      captions << group->title();
    for (QCheckBox* box : window->findChildren<QCheckBox*>())
      captions << box->text();
    QList<QMenu*> menus{control<QMenu>("MenuFile"), control<QMenu>("Menuhelp")};
    // Three separate scopes, because items of a menu only listen while it is open. A letter may
    // therefore be used in both menus and in the window, but only once within each of them.
    for (const QStringList& scope :
         {captions, captionsOf(menus[0]->actions()), captionsOf(menus[1]->actions())}) {
      QList<QKeySequence> letters;
      for (const QString& caption : scope) {
        const QKeySequence letter = QKeySequence::mnemonic(caption);
        // A caption without any letter fails as well; otherwise a dropped ampersand would go
        // unnoticed, since an empty sequence collides with nothing of interest.
        QVERIFY2(!letter.isEmpty(), qPrintable(caption));
        QVERIFY2(!letters.contains(letter), qPrintable(caption));
        letters << letter;
      }
    }
    // One button, two menus, ten labels, three groups and one check box. The count guards against
    // a search that finds too little and so has no collision to report.
    QCOMPARE(captions.size(), 17);
    // Convert's letter is underlined, not said.
    QCOMPARE(
        QAccessible::queryAccessibleInterface(control<QWidget>("bconvrt"))->text(QAccessible::Name),
        QString("Convert"));
  }

  void returnPressesTheFocusedButton_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("key");
    QTest::addColumn<QStringList>("effect");  // choosers shown, messages, a closed window
    // Each entry pairs a button with what pressing it leaves behind. Nothing has been chosen in
    // the new window, so Convert can only report the missing name, and both chooser buttons open a
    // chooser without one.
    const std::pair<const char*, QStringList> effects[] = {
        {"bload", {"Loaddialog|All Files (*.bin)|"}},
        {"bsave", {"SaveDialog|All Files (*.bin)|"}},
        {"bconvrt", {"Missing name for file to load from"}},
        {"bclose", {"closed"}},
    };
    for (const auto& [button, effect] : effects) {
      // Each button gets two rows, one for Return and one for the keypad's Enter, with the key's
      // name in the tag to keep the tags distinct.
      QTest::addRow("%s Return", button) << button << int(Qt::Key_Return) << effect;
      QTest::addRow("%s Enter", button) << button << int(Qt::Key_Enter) << effect;
    }
  }

  void returnPressesTheFocusedButton() {
    QFETCH(QString, button);
    QFETCH(int, key);
    QFETCH(QStringList, effect);
    showActiveWindow();
    control<QWidget>(button)->setFocus(Qt::TabFocusReason);
    const Qt::KeyboardModifiers keypad = key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier;
    QTest::keyClick(control<QWidget>(button), Qt::Key(key), keypad);
    // Whatever happened is gathered into one list and compared whole, so a key that pressed two
    // buttons, or the wrong one, fails as clearly as one that did nothing.
    QStringList happened = desktop->choosers + desktop->messages;
    if (!window->isVisible()) happened << "closed";
    QCOMPARE(happened, effect);
  }

  // Typing 12345 and clicking Convert: the press moves the focus, the check shows its message,
  // and the press's release goes to the message's OK. The click is dropped whole; the next one
  // converts with the corrected box.
  void refusedStartAddressLeavesNoButtonPressed() {
    writeAll(file("in.bin"), "\x42");
    desktop->choices = {file("in.bin"), file("out.bin")};
    click("bload");
    click("bsave");
    showActiveWindow();
    box("estartaddress")->setFocus(Qt::TabFocusReason);
    typeInto("estartaddress", "12345");
    auto* convert = control<QPushButton>("bconvrt");
    // The position is worked out in window coordinates because the mouse events below go to the
    // native window and not to the button. Only that way does the press pass through the normal
    // delivery that moves the focus before the button sees it.
    const QPoint at = convert->mapTo(window.get(), convert->rect().center());
    QTest::mousePress(window->windowHandle(), Qt::LeftButton, {}, at);
    QCOMPARE(desktop->messages, QStringList{"Not a valid start address, must be hex 0 .. FFFF"});
    QCOMPARE(box("estartaddress")->text(), QString("0000"));
    // The button has to be up again before the release comes, since in real use the release never
    // reaches it.
    QVERIFY(!convert->isDown());
    QTest::mouseRelease(window->windowHandle(), Qt::LeftButton, {}, at);
    QVERIFY(!convert->isDown());
    // Only the line from choosing the input is there, so the first click started no run at all.
    QCOMPARE(status(), QString("in.bin: input format Binary (.bin), by its extension"));

    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, at);
    QCOMPARE(status(), lines({"in.bin: input format Binary (.bin), by its extension",
                              "Conversion started", "File to convert : ", file("in.bin"),
                              "Start address   : 0000", "Save to         : " + file("out.bin"),
                              "Start address read  0000", "Conversion write started",
                              "File part 1 loaded, startaddress = 0000 endaddress = 0000",
                              "Bytes in part 1 1", "Total bytes 1", "Conversion finished to ",
                              file("out.bin"), "Written: " + file("out.bin")}));
    // The corrected 0000 passes the check, and the message from the first click stays the only
    // one.
    QCOMPARE(desktop->messages.size(), 1);
    QVERIFY(!convert->isDown());
  }

  void boxesShowWhetherTheyApply_data() {
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("output");
    QTest::addColumn<QStringList>("dimmed");  // the labels of boxes the conversion does not read
    const auto row = [](const char* tag, const char* input, const char* output,
                        QStringList dimmed) { QTest::newRow(tag) << input << output << dimmed; };
    row("binary to binary", "blbin", "bsBIN", {"ltapeID", "ldefinetext"});
    row("plain hex to Define Byte", "blhex", "bsDefineType", {"ltapeID"});
    // Intel HEX carries its own addresses and a plain binary output stores none, so the start
    // address is of no use and is dimmed. With S-records as the output, one row further, the start
    // address is read and stays normal.
    row("Intel HEX to binary", "blintelhex", "bsBIN", {"lstartaddress", "ltapeID", "ldefinetext"});
    row("Intel HEX to S-records", "blintelhex", "bsmotosrec", {"ltapeID", "ldefinetext"});
    row("PRG to S-records", "blPRG", "bsmotosrec", {"lstartaddress", "ltapeID", "ldefinetext"});
    row("KIM-1 tape to binary", "blkimtape", "bsBIN", {"lstartaddress", "ldefinetext"});
    row("Apple 1 to KIM-1 tape", "blapple1", "bsKIMtape", {"lstartaddress", "ldefinetext"});
  }

  // Dimmed labels and a tooltip say so; the boxes stay usable.
  void boxesShowWhetherTheyApply() {
    QFETCH(QString, input);
    QFETCH(QString, output);
    QFETCH(QStringList, dimmed);
    click(qPrintable(input));
    click(qPrintable(output));
    // The order of this table decides the order in which dimmed labels are collected, and the rows
    // above list them in the same order: start address, tape ID, define text.
    const std::pair<const char*, const char*> boxes[] = {
        {"lstartaddress", "estartaddress"}, {"ltapeID", "etapeID"}, {"ldefinetext", "edefinetype"}};
    QStringList shownDimmed;
    for (const auto& [label, box] : boxes) {
      // Dimming is recognised by the palette role the label draws with and not by a colour, so the
      // test holds for any theme.
      const bool dim = control<QLabel>(label)->foregroundRole() == QPalette::PlaceholderText;
      if (dim) shownDimmed << label;
      QVERIFY(control<QLabel>(label)->isEnabled() && this->box(box)->isEnabled());
      const QString tip = this->box(box)->toolTip();
      QCOMPARE(control<QLabel>(label)->toolTip(), tip);
      // Both directions at once: the sentence has to stand at the front of the tooltip when the
      // label is dimmed and must be absent when it is not.
      QCOMPARE(tip.startsWith("Not used with the checked formats. "), dim);
      QCOMPARE(
          QAccessible::queryAccessibleInterface(this->box(box))->text(QAccessible::Description),
          tip);
    }
    QCOMPARE(shownDimmed, dimmed);
    // The last sentence of the tooltip, whatever comes before it, says what the box is for; it has
    // to be there in both states.
    QCOMPARE(control<QLabel>("ltapeID")->toolTip().section(". ", -1),
             QString("The ID of the first KIM-1 tape written, and the ID found on a KIM-1 tape "
                     "read."));
  }

  void chooserButtonsSayWhatTheyChoose_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("said");
    QTest::newRow("bload") << "bload"
                           << "Choose the file to convert";
    QTest::newRow("bsave") << "bsave"
                           << "Choose the file to save to";
  }

  void chooserButtonsSayWhatTheyChoose() {
    QFETCH(QString, button);
    QFETCH(QString, said);
    QAccessibleInterface* accessible =
        QAccessible::queryAccessibleInterface(control<QWidget>(button));
    // Three dots tell a listener nothing, so name and description both carry the words, while the
    // button goes on showing the dots.
    QCOMPARE(accessible->text(QAccessible::Name), said);
    QCOMPARE(accessible->text(QAccessible::Description), said);
    QCOMPARE(control<QPushButton>(button)->text(), QString("..."));
  }

  void everyControlHasANameToRead() {
    showWindow();
    // The offenders are collected and compared at the end, so one failure lists them all instead
    // of stopping at the first.
    QStringList unnamed;
    for (QWidget* widget : window->findChildren<QWidget*>()) {
      // Passes over widgets that Qt makes inside its own controls, which have no name or one that
      // begins with qt_, and those that are not visible at the moment.
      if (widget->objectName().isEmpty() || widget->objectName().startsWith("qt_") ||
          !widget->isVisible())
        continue;
      const QString name = QAccessible::queryAccessibleInterface(widget)->text(QAccessible::Name);
      if (name.isEmpty() || name.contains('&') || name == "...") unnamed << widget->objectName();
    }
    QCOMPARE(unnamed.join(","), QString());
  }

  void choosersShowCapitalExtensions_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("given");  // what the dialog is given
    QTest::addColumn<QStringList>("extensions");
    // The first pair of brackets is the part meant for reading, the second the patterns a dialog
    // matches: each letter is written as a set of its small and capital forms, because some
    // dialogs compare file names with regard to case.
    const auto row = [](const char* button, const char* given, QStringList extensions) {
      QTest::newRow(button) << button << given << extensions;
    };
    row("blbin", "All Files (*.bin) (*.[bB][iI][nN])", {"bin"});
    row("blPRG", "All Files (*.prg) (*.[pP][rR][gG])", {"prg"});
    row("blhex", "All Files (*.hex) (*.[hH][eE][xX])", {"hex"});
    row("blintelhex", "All Files (*.ihex) (*.[iI][hH][eE][xX])", {"ihex"});
    row("blmospaper", "All Files (*.pap *.ptp) (*.[pP][aA][pP] *.[pP][tT][pP])", {"pap", "ptp"});
    row("blTIMpaper", "All Files (*.tim) (*.[tT][iI][mM])", {"tim"});
    row("blmotosrec", "All Files (*.srec) (*.[sS][rR][eE][cC])", {"srec"});
    row("blkimtape", "All Files (*.tap) (*.[tT][aA][pP])", {"tap"});
    row("blapple1", "All Files (*.ahex) (*.[aA][hH][eE][xX])", {"ahex"});
    row("bsBIN", "All Files (*.bin) (*.[bB][iI][nN])", {"bin"});
    row("bsPRGfile", "All Files (*.prg) (*.[pP][rR][gG])", {"prg"});
    row("bshex", "All Files (*.hex) (*.[hH][eE][xX])", {"hex"});
    row("bsintelhex", "All Files (*.ihex) (*.[iI][hH][eE][xX])", {"ihex"});
    row("bsmospaper", "All Files (*.pap *.ptp) (*.[pP][aA][pP] *.[pP][tT][pP])", {"pap", "ptp"});
    row("bsTIMpaper", "All Files (*.tim) (*.[tT][iI][mM])", {"tim"});
    row("bsmotosrec", "All Files (*.srec) (*.[sS][rR][eE][cC])", {"srec"});
    row("bsapple1", "All Files (*.ahex) (*.[aA][hH][eE][xX])", {"ahex"});
    row("bsKIMtape", "All Files (*.tap) (*.[tT][aA][pP])", {"tap"});
    row("bsDefineType", "All Files (*.asm) (*.[aA][sS][mM])", {"asm"});
  }

  // Matched case-sensitively, as the GTK dialog matches them.
  void choosersShowCapitalExtensions() {
    QFETCH(QString, button);
    QFETCH(QString, given);
    QFETCH(QStringList, extensions);
    click(qPrintable(button));
    const FileChooser* shownBy = chooser(button.startsWith("bl") ? "Loaddialog" : "SaveDialog");
    QCOMPARE(shownBy->dialogFilters(), (QStringList{given, "Every file (*) (*)"}));
    // Cuts the patterns out of the entry. For "All Files (*.pap *.ptp) (*.[pP][aA][pP]
    // *.[pP][tT][pP])" the last bracket is taken, its closing bracket chopped off and the rest
    // split at the blank, which leaves two patterns.
    const QStringList masks =
        given.section('(', -1).chopped(1).split(' ');  // the last group: what a dialog matches
    const auto matched = [&masks](const QString& name) {
      for (const QString& mask : masks) {
        // fnmatch returns 0 for a match, and with no flags it distinguishes capitals. The small
        // and capital names therefore both have to be covered by the pattern itself.
        if (fnmatch(mask.toUtf8().constData(), name.toUtf8().constData(), 0) == 0) return true;
      }
      return false;
    };
    for (const QString& extension : extensions) {
      // Makes the mixed form, Bin from bin, next to the all-small and all-capital ones.
      const QString capitalised = extension.left(1).toUpper() + extension.mid(1);
      for (const QString& name :
           {"game." + extension, "GAME." + extension.toUpper(), "Game." + capitalised})
        QVERIFY2(matched(name), qPrintable(name));
    }
    // Names that must stay hidden: another extension, none at all, and the right one in the middle
    // of the name, as in game.bin.txt, which a pattern open at its end would let through.
    for (const QString& name : QStringList{"game.txt", "game", extensions[0] + ".txt"})
      QVERIFY2(!matched(name), qPrintable(name));
  }

  // Qt's own dialog, as the window sets it up: the format's entry first and chosen, reading as
  // before and listing capitals; then one for every file.
  void fileDialogListsCapitalExtensionsUnderItsEntry() {
    // Empty files are enough, since only the names are listed. They cover three spellings of one
    // extension and two files that the format's entry has to hide.
    for (const char* name : {"GAME.BIN", "game.bin", "Game.Bin", "GAME.HEX", "notes.txt"})
      writeAll(file(name), "");
    FileChooser shownBy(FileChooser::Mode::Open, "Loaddialog", nullptr);
    shownBy.setFilter("All Files", {"*.bin"});
    shownBy.setFolder(dir->path());
    QFileDialog dialog;
    // The platform's own dialog has no Qt widgets inside, so the lookups of the type box and the
    // list below only work with Qt's version.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    setUpFileDialog(dialog, shownBy);
    QCOMPARE(dialog.directory().path(), dir->path());
    auto* entries = dialog.findChild<QComboBox*>("fileTypeCombo");
    QVERIFY(entries);
    QCOMPARE(entries->count(), 2);
    QCOMPARE(entries->currentText(), QString("All Files (*.bin)"));
    QCOMPARE(entries->itemText(1), QString("Every file (*)"));
    auto* view = dialog.findChild<QListView*>("listView");
    QVERIFY(view);
    // Reads the names out of the list through its model, below the folder the view shows. They are
    // sorted here, with capitals before small letters, so that the comparison does not depend on
    // the dialog's own order.
    const auto listed = [view] {
      QStringList names;
      for (int row = 0; row < view->model()->rowCount(view->rootIndex()); ++row)
        names << view->model()->index(row, 0, view->rootIndex()).data().toString();
      names.sort();
      return names;
    };
    // The dialog reads the folder in the background, so the list fills only after a while. The
    // comparison is repeated until it holds or the time runs out.
    QTRY_COMPARE(listed(), (QStringList{"GAME.BIN", "Game.Bin", "game.bin"}));
    QTest::keyClick(entries, Qt::Key_Down);
    QCOMPARE(entries->currentIndex(), 1);
    QTRY_COMPARE(listed(),
                 (QStringList{"GAME.BIN", "GAME.HEX", "Game.Bin", "game.bin", "notes.txt"}));
    QCOMPARE(dialog.defaultSuffix(), QString());
  }

  // A name typed without an extension gets the checked format's.
  void saveDialogAddsTheFormatsExtension() {
    click("bsintelhex");
    QFileDialog dialog;
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    setUpFileDialog(dialog, *chooser("SaveDialog"));
    QCOMPARE(dialog.defaultSuffix(), QString("ihex"));
    QCOMPARE(dialog.acceptMode(), QFileDialog::AcceptSave);
  }

  void overwriteQuestionKeepsTheFileOnReturn_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::newRow("Return") << int(Qt::Key_Return) << int(Qt::NoModifier);
    QTest::newRow("Enter") << int(Qt::Key_Enter) << int(Qt::KeypadModifier);
    QTest::newRow("Escape") << int(Qt::Key_Escape) << int(Qt::NoModifier);
  }

  void overwriteQuestionKeepsTheFileOnReturn() {
    QFETCH(int, key);
    QFETCH(int, modifiers);
    // The box is built but not run, so the test can look at its parts and show it itself.
    const std::unique_ptr<QMessageBox> question =
        yesNoQuestion(nullptr, "File exists", "Overwrite existing file /d/out.bin ?");
    QCOMPARE(question->windowTitle(), QString("File exists"));
    QCOMPARE(question->text(), QString("Overwrite existing file /d/out.bin ?"));
    QCOMPARE(question->icon(), QMessageBox::Question);
    QCOMPARE(question->standardButtons(), QMessageBox::Yes | QMessageBox::No);
    // The default button is the one Return presses. With No there, a key struck without reading
    // leaves the file alone.
    QCOMPARE(question->defaultButton(), question->button(QMessageBox::No));
    // open() returns at once, where exec() would wait in a loop of its own and the key below could
    // never be sent.
    question->open();
    QVERIFY(QTest::qWaitForWindowExposed(question.get()));
    // Sent to the child that has the focus, as the keyboard would deliver it. Escape has to end in
    // the same answer as Return, though it takes another way there.
    QTest::keyClick(question->focusWidget(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QVERIFY(!question->isVisible());
    QCOMPARE(question->result(), int(QMessageBox::No));
  }

  void nameBoxNamesTheFileTheRunUses_data() {
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("chosen");  // through the chooser before; empty for none
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("done");  // Return, or Tab to leave the box
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("pieces");  // path|full name|base|extension
    // Return confirms a name without leaving the box and Tab does so by leaving it; both forms are
    // covered because either one has to hand the name to the chooser.
    const auto row = [](const char* tag, const char* box, const char* chosen, const char* typed,
                        Qt::Key done, const char* name, const char* pieces) {
      QTest::newRow(tag) << box << chosen << typed << int(done) << name << pieces;
    };
    // An input proposes the output beside it.
    row("input, a name", "ehexloadfile", "/d/in.bin", "other.hex", Qt::Key_Return, "/d/other.hex",
        "/d/|other.bin|other|.bin");
    row("input, a name, left", "ehexloadfile", "/d/in.bin", "other.hex", Qt::Key_Tab,
        "/d/other.hex", "/d/|other.bin|other|.bin");
    row("input, a path", "ehexloadfile", "/d/in.bin", "/e/x.hex", Qt::Key_Tab, "/e/x.hex",
        "/e/|x.bin|x|.bin");
    // Emptying the input withdraws the output that was proposed from it as well, so the four
    // pieces are empty and only the separators are left.
    row("input, emptied", "ehexloadfile", "/d/in.bin", "", Qt::Key_Tab, "", "|||");
    row("output, a name", "ehexsavefile", "/d/out.bin", "a.b.c", Qt::Key_Return, "/d/a.b.c",
        "/d/|a.b.c|a|.c");
    row("output, a name, left", "ehexsavefile", "/d/out.bin", "a.b.c", Qt::Key_Tab, "/d/a.b.c",
        "/d/|a.b.c|a|.c");
    row("output, a path", "ehexsavefile", "/d/out.bin", "/e/x.hex", Qt::Key_Return, "/e/x.hex",
        "/e/|x.hex|x|.hex");
    row("output, nothing chosen", "ehexsavefile", "", "prog.hex", Qt::Key_Return, "prog.hex",
        "|prog.hex|prog|.hex");
    row("output, emptied", "ehexsavefile", "/d/out.bin", "", Qt::Key_Tab, "", "|||");
  }

  void nameBoxNamesTheFileTheRunUses() {
    QFETCH(QString, box);
    QFETCH(QString, chosen);
    QFETCH(QString, typed);
    QFETCH(int, done);
    QFETCH(QString, name);
    QFETCH(QString, pieces);
    const bool output = box == "ehexsavefile";
    showActiveWindow();
    if (!chosen.isEmpty()) {
      // The starting file goes in through the chooser, so that there is a folder for a bare name
      // to be put into. Rows without one begin with no folder known.
      desktop->choices = {chosen};
      click(output ? "bsave" : "bload");
    }
    retype(qPrintable(box), typed);
    QTest::keyClick(this->box(qPrintable(box)), Qt::Key(done));
    QCOMPARE(chooser(output ? "SaveDialog" : "Loaddialog")->fileName(), name);
    // The chooser holds the whole path while the box keeps the short form that was typed; the two
    // are not expected to be equal.
    QCOMPARE(this->box(qPrintable(box))->text(), typed);
    QCOMPARE(QString::fromStdString(SAVEFILEPATH + "|" + FULLSAVEFILENAME + "|" + SAVEFILENAME +
                                    "|" + SAVEFILEEXTENSION),
             pieces);
    QCOMPARE(desktop->messages, QStringList{});
  }

  void convertsTheFilesTheNameBoxesShow() {
    writeAll(file("in.bin"), "\x01");
    writeAll(file("other.bin"), "\x02\x03");
    desktop->choices = {file("in.bin"), file("out.bin")};
    click("bload");
    click("bsave");
    showActiveWindow();
    retype("ehexloadfile", "other.bin");
    QTest::keyClick(box("ehexloadfile"), Qt::Key_Return);
    // The two names are confirmed in different ways, the input with Return and the output with
    // Tab, before the click that converts. click() by itself would not make a box hand over its
    // text.
    retype("ehexsavefile", "typed.bin");
    QTest::keyClick(box("ehexsavefile"), Qt::Key_Tab);
    click("bconvrt");
    QCOMPARE(status(), lines({"in.bin: input format Binary (.bin), by its extension",
                              "other.bin: input format Binary (.bin), by its extension",
                              "Conversion started", "File to convert : ", file("other.bin"),
                              "Start address   : 0000", "Save to         : " + file("typed.bin"),
                              "Start address read  0000", "Conversion write started",
                              "File part 1 loaded, startaddress = 0000 endaddress = 0001",
                              "Bytes in part 1 2", "Total bytes 2", "Conversion finished to ",
                              file("typed.bin"), "Written: " + file("typed.bin")}));
    QCOMPARE(readAll(file("typed.bin")), QByteArray("\x02\x03"));
    // The name chosen at first must not be written in addition to the typed one.
    QCOMPARE(readAll(file("out.bin")), QByteArray("<missing>"));
  }

  void choosersOpenInTheirFolders_data() {
    QTest::addColumn<QStringList>("before");  // remembered folders: Loaddialog, SaveDialog
    QTest::addColumn<QStringList>("steps");   // "choose", "drop" or "type", "in" or "out", a name
    QTest::addColumn<QStringList>("opened");  // the folders the two "..." open in afterwards
    QTest::addColumn<QStringList>("after");
    QTest::newRow("nothing known")
        << QStringList{"", ""} << QStringList{} << QStringList{"Loaddialog|", "SaveDialog|"}
        << QStringList{"", ""};
    QTest::newRow("remembered") << QStringList{"/l", "/s"} << QStringList{}
                                << QStringList{"Loaddialog|/l", "SaveDialog|/s"}
                                << QStringList{"/l", "/s"};
    // A distinction that matters below: the save chooser opens beside the input, in /i, but what
    // is remembered for it stays /s. A folder that was merely proposed is not stored as the
    // person's own.
    QTest::newRow("output beside a chosen input")
        << QStringList{"/l", "/s"} << QStringList{"choose in /i/a.bin"}
        << QStringList{"Loaddialog|/i", "SaveDialog|/i"} << QStringList{"/i", "/s"};
    QTest::newRow("output beside a dropped input")
        << QStringList{"", ""} << QStringList{"drop in /i/a.bin"}
        << QStringList{"Loaddialog|/i", "SaveDialog|/i"} << QStringList{"/i", ""};
    // Here the output's name was typed and confirmed, so its folder counts as chosen although it
    // came from the input, and it is remembered.
    QTest::newRow("output name typed beside the input")
        << QStringList{"", "/s"} << QStringList{"choose in /i/a.bin", "type out x.bin"}
        << QStringList{"Loaddialog|/i", "SaveDialog|/i"} << QStringList{"/i", "/i"};
    // The reverse case: once an output was chosen in /o, an input from elsewhere no longer moves
    // the save chooser.
    QTest::newRow("a chosen output keeps its folder")
        << QStringList{"", ""} << QStringList{"choose out /o/x.bin", "choose in /i/a.bin"}
        << QStringList{"Loaddialog|/i", "SaveDialog|/o"} << QStringList{"/i", "/o"};
    QTest::newRow("input, output, another input")
        << QStringList{"", ""}
        << QStringList{"choose in /i/a.bin", "choose out /o/x.bin", "drop in /j/b.bin"}
        << QStringList{"Loaddialog|/j", "SaveDialog|/o"} << QStringList{"/j", "/o"};
    QTest::newRow("an input typed with its path")
        << QStringList{"/l", "/s"} << QStringList{"type in /t/c.bin"}
        << QStringList{"Loaddialog|/t", "SaveDialog|/t"} << QStringList{"/t", "/s"};
  }

  void choosersOpenInTheirFolders() {
    QFETCH(QStringList, before);
    QFETCH(QStringList, steps);
    QFETCH(QStringList, opened);
    QFETCH(QStringList, after);
    rememberFolders(before);
    // The window that init made was built with empty settings, so one that starts from the folders
    // of this row has to be made after they are stored.
    newWindow();
    showActiveWindow();
    for (const QString& step : steps) {
      // A step is three words: what is done, which side it concerns, and the path. Paths in the
      // rows must therefore not contain a blank.
      const QStringList words = step.split(' ');
      const bool output = words[1] == "out";
      if (words[0] == "choose") {
        desktop->choices = {words[2]};
        click(output ? "bsave" : "bload");
      } else if (words[0] == "drop") {
        QVERIFY(dropFile(box(output ? "ehexsavefile" : "ehexloadfile"), words[2]));
      } else {
        retype(output ? "ehexsavefile" : "ehexloadfile", words[2]);
        QTest::keyClick(box(output ? "ehexsavefile" : "ehexloadfile"), Qt::Key_Return);
      }
    }
    // Drops what the choosers of the steps recorded. The script is used up too, so the two clicks
    // that follow only show where the choosers open and then cancel.
    desktop->folders.clear();
    click("bload");
    click("bsave");
    QCOMPARE(desktop->folders, opened);
    QCOMPARE(rememberedFolders(), after);
    // A second launch knows only what was stored. Its save chooser therefore opens in the
    // remembered folder and not beside the input of the first window.
    newWindow();
    click("bload");
    click("bsave");
    QCOMPARE(desktop->folders, (QStringList{"Loaddialog|" + after[0], "SaveDialog|" + after[1]}));
  }

  // Formats, boxes, steps and names start as a new window sets them, only the folders carry
  // over: a step remembered from an earlier launch would change what is written unasked.
  void remembersTheFoldersAndNothingElse() {
    writeAll(file("in.bin"), "\x01");
    desktop->choices = {file("in.bin"), file("out.prg")};
    // Clicked away from Binary and back, so the input format has been changed by hand although it
    // ends at the default; the output format is left changed.
    click("blhex");
    click("blbin");
    click("bsPRGfile");
    click("bload");
    click("bsave");
    box("estartaddress")->setText("C000");
    box("etapeID")->setText("12");
    box("edefinetype")->setText("db $");
    box("eoffset")->setText("+10");
    box("efillbyte")->setText("FF");
    control<QCheckBox>("chkjoin")->setChecked(true);
    click("bconvrt");
    // Start address C000 moved by +10 gives C010, which the PRG file carries low byte first as 10
    // C0, followed by the one byte. This proves that the settings were in force before the next
    // window starts without them.
    QCOMPARE(readAll(file("out.prg")), QByteArray("\x10\xC0\x01", 3));
    newWindow();
    verifyControlsStartAsCreated();
    QCOMPARE(rememberedFolders(), (QStringList{dir->path(), dir->path()}));
    // The complete list of keys, so anything else that were stored would fail here, even if the
    // new window did not use it.
    QCOMPARE(remembered().allKeys(), (QStringList{"Loaddialog/folder", "SaveDialog/folder"}));
    QCOMPARE(remembered().fileName(),
             qEnvironmentVariable("XDG_CONFIG_HOME") + "/Zanthery/Zanthery.conf");
  }

  void fitsTheScreenItOpensOn_data() {
    QTest::addColumn<QString>("screen");
    QTest::newRow("1280 x 1024") << "large";
    QTest::newRow("1024 x 768") << "small";
  }

  // Frame and all: at its default size where that fits, else as large as the screen's free
  // area, every control within reach. Run at the platform's scale and at twice that.
  void fitsTheScreenItOpensOn() {
    QFETCH(QString, screen);
    showOn(screen);
    const QRect room = window->screen()->availableGeometry();
    const QRect framed = window->frameGeometry();
    // Makes sure that the platform puts a frame around the window. Without one, the check that the
    // frame stays on the screen would say nothing about it.
    QVERIFY(framed.size() != window->size());
    QVERIFY(room.contains(framed));
    const QSize frame = framed.size() - window->size();
    const QSize wanted = defaultSize();
    // Width and height are limited separately: each is the default where that fits and otherwise
    // what the screen leaves after the frame. On a screen 768 high the default height is cut while
    // the width may stay.
    QCOMPARE(window->size(), wanted.boundedTo(room.size() - frame));
    verifyEveryControlCanBeReached();
    // Only at the full default size can everything be visible at once; in a fitted window some
    // controls need scrolling, which the check above covers.
    if (window->size() == wanted) verifyEveryControlShowsWhole();
  }

  // The size the person left the window at is where the next launch opens; a window closed at
  // the size it was fitted to keeps what was remembered.
  void remembersTheSizeItWasLeftAt() {
    showOn("large");
    // A size that differs from the default in both directions and still fits the large screen, so
    // it can only come back from what was stored.
    window->resize(700, 900);
    window->close();
    QCOMPARE(remembered().value("window/size").toSize(), QSize(700, 900));
    newWindow();
    showOn("small");
    QCOMPARE(window->width(), 700);
    // The stored 900 does not fit a screen 768 high, so the window is lowered while its width is
    // kept. Closing it in this state must not replace 900 by the lower height, or the larger
    // screen would never get it back.
    QVERIFY(window->height() < 768);
    window->close();
    QCOMPARE(remembered().value("window/size").toSize(), QSize(700, 900));
    newWindow();
    showOn("large");
    QCOMPARE(window->size(), QSize(700, 900));
  }

  void droppedOrChosenInputSelectsItsFormat_data() {
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<QString>("name");  // the name it is dropped or chosen under
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("selected");
    QTest::addColumn<QString>("line");
    // Content is judged before the extension, and the line says which of the two decided. When the
    // two disagree the line names both; when neither tells, the format checked before stays.
    const auto row = [](const char* tag, const char* fixture, const char* name, const char* before,
                        const char* selected, const char* line) {
      QTest::newRow(tag) << fixture << name << before << selected << line;
    };
    row("Intel HEX named .hex", "intelhex/objcopy-binary.hex", "prog.hex", "blbin", "blintelhex",
        "prog.hex holds Intel HEX records: input format Intel HEX (.ihex), not HEX (.hex) as its "
        "extension says");
    row("Intel HEX without an extension", "intelhex/srec_cat-two-parts.ihex", "prog", "blbin",
        "blintelhex", "prog holds Intel HEX records: input format Intel HEX (.ihex)");
    row("S-records named .txt", "srecord/objcopy-binary.srec", "prog.txt", "blhex", "blmotosrec",
        "prog.txt holds Motorola S-records: input format Motorola Srec (.srec)");
    row("MOS papertape", "papertape/srec_cat-mos.pap", "tape.ptp", "blbin", "blmospaper",
        "tape.ptp holds MOS papertape records: input format MOS papertape (.pap, .ptp)");
    row("TIM papertape", "papertape/three-bytes.tim", "tape.tim", "blbin", "blTIMpaper",
        "tape.tim holds TIM papertape records: input format TIM papertape (.tim)");
    row("Apple 1 hex", "apple1/eighteen-bytes.ahex", "monitor.txt", "blbin", "blapple1",
        "monitor.txt holds Apple 1 hex lines: input format Apple 1 HEX (.ahex)");
    row("KIM-1 tape", "kimtape/three-bytes.tap", "tape", "blbin", "blkimtape",
        "tape holds a KIM-1 tape: input format KIM-1 Tape (.tap)");
    row("plain hex by its extension", "plainhex/xxd-upper-case.hex", "dump.hex", "blbin", "blhex",
        "dump.hex: input format HEX (.hex), by its extension");
    row("binary in capitals", "binary/ld65-raw.bin", "GAME.BIN", "blhex", "blbin",
        "GAME.BIN: input format Binary (.bin), by its extension");
    row("PRG by its extension", "binary/ld65-c64.prg", "game.prg", "blbin", "blPRG",
        "game.prg: input format PRG (.prg), by its extension");
    // The same bytes as in the binary row, under an extension that belongs to no format: nothing
    // decides, so PRG, which was checked before, is expected again.
    row("nothing tells", "binary/ld65-raw.bin", "game.rom", "blPRG", "blPRG",
        "game.rom: input format PRG (.prg) kept, neither its content nor its extension names one");
  }

  // Dropped, chosen through the chooser, then typed into its box in a new window: the same
  // choice and the same line each time.
  void droppedOrChosenInputSelectsItsFormat() {
    QFETCH(QString, fixture);
    QFETCH(QString, name);
    QFETCH(QString, before);
    QFETCH(QString, selected);
    QFETCH(QString, line);
    QVERIFY(QFile::copy(QString(ZANTHERY_FIXTURES "/") + fixture, file(name)));
    // Sets a format that differs from the expected one, except in the row where nothing can be
    // told, so that the check shows a real change.
    click(qPrintable(before));
    QVERIFY(dropFile(window.get(), file(name)));
    QCOMPARE(checkedIn("RadioGroup1"), QStringList{selected});
    QCOMPARE(status(), line);
    click(qPrintable(before));
    desktop->choices = {file(name)};
    click("bload");
    QCOMPARE(checkedIn("RadioGroup1"), QStringList{selected});
    // The filter the detection left is kept, then the detected button is clicked by hand. Equal
    // filters show that the detection did everything a click does and not merely move the mark.
    const QString filter = chooser("Loaddialog")->filter();
    click(qPrintable(selected));
    QCOMPARE(filter, chooser("Loaddialog")->filter());
    // Two lines, one for the drop and one for the chooser; checking a format by hand in between
    // writes none.
    QCOMPARE(status(), lines({line, line}));

    // A new window has an empty status box and no file chosen, so the third way of giving the name
    // starts from nothing, like the first.
    newWindow();
    showActiveWindow();
    click(qPrintable(before));
    retype("ehexloadfile", file(name));
    QTest::keyClick(box("ehexloadfile"), Qt::Key_Return);
    QCOMPARE(checkedIn("RadioGroup1"), QStringList{selected});
    QCOMPARE(status(), line);
  }

  // After the run's own "Error is" line: where the read failed.
  void showsWhereAReadFailed() {
    // The first record is correct: its bytes add up to 0B and the checksum F5 completes them to
    // 00. The second adds up to 0E and would need F2 but has F6. Its line is a colon and 16 digits
    // long, so column 17 is the last digit of the checksum, where the error shows.
    writeAll(file("bad.ihex"), ":03020000010203F5\n:03020300010203F6\n");
    desktop->choices = {file("bad.ihex"), file("out.bin")};
    click("bload");
    click("bsave");
    click("bconvrt");
    QCOMPARE(
        status(),
        lines({"bad.ihex: input format Intel HEX (.ihex), by its extension", "Conversion started",
               "File to convert : ", file("bad.ihex"), "Start address   : 0000",
               "Save to         : " + file("out.bin"),
               "Error: File is not a valid hex file, not loaded",
               "Error: Error is Checksum error in data reords", "Error: Error at line 2, column 17",
               "Not converted: the file to convert could not be read as Intel HEX (.ihex)"}));
  }

  void outputNameAndFormatFollowEachOther_data() {
    QTest::addColumn<QStringList>("steps");  // "choose", "type" or "drop", "in" or "out", a name;
                                             // or "click" and a button
    QTest::addColumn<QString>("name");       // the save chooser's name afterwards, in the folder
    QTest::addColumn<QString>("shown");      // the Save to box
    QTest::addColumn<QString>("format");     // the checked output button
    QTest::addColumn<QStringList>("said");   // the status box's lines
    QTest::newRow("a typed name checks its format")
        << QStringList{"type out a2.ihex"} << "a2.ihex"
        << "a2.ihex"
        << "bsintelhex"
        << QStringList{"a2.ihex: output format Intel HEX (.ihex), by its extension"};
    QTest::newRow("so does a chosen name")
        << QStringList{"choose out prog.ptp"} << "prog.ptp"
        << "prog.ptp"
        << "bsmospaper"
        << QStringList{"prog.ptp: output format MOS papertape (.pap, .ptp), by its extension"};
    QTest::newRow("and a dropped one")
        << QStringList{"click bsintelhex", "drop out PROG.BIN"} << "PROG.BIN"
        << "PROG.BIN"
        << "bsBIN" << QStringList{"PROG.BIN: output format Binary (.bin), by its extension"};
    QTest::newRow("the checked format's own extension")
        << QStringList{"click bsmospaper", "type out a.ptp"} << "a.ptp"
        << "a.ptp"
        << "bsmospaper" << QStringList{};
    QTest::newRow("an extension of no format")
        << QStringList{"click bshex", "type out a.b.c"} << "a.b.c"
        << "a.b.c"
        << "bshex" << QStringList{};
    // A typed name that has no extension gets the one of the checked format, both in the chooser
    // and in the box.
    QTest::newRow("a typed name without an extension")
        << QStringList{"click bsintelhex", "type out prog"} << "prog.ihex"
        << "prog.ihex"
        << "bsintelhex" << QStringList{};
    // An extension added by the window remains the window's: a later click on another format
    // exchanges it, .bin for .srec here. One that the person typed would stay, as a later row
    // shows.
    QTest::newRow("the added extension follows the format")
        << QStringList{"type out prog", "click bsmotosrec"} << "prog.srec"
        << "prog.srec"
        << "bsmotosrec" << QStringList{};
    QTest::newRow("a chosen name without an extension")
        << QStringList{"choose out prog", "click bsapple1"} << "prog.ahex"
        << "prog.ahex"
        << "bsapple1" << QStringList{};
    // The file exists without an extension, and the person picked exactly that one. Adding .bin
    // would point to a different file.
    QTest::newRow("a file there keeps its name") << QStringList{"choose out existing"} << "existing"
                                                 << "existing"
                                                 << "bsBIN" << QStringList{};
    QTest::newRow("the person's own extension stays")
        << QStringList{"choose out x.bin", "click bsintelhex"} << "x.bin"
        << "x.bin"
        << "bsintelhex" << QStringList{};
    QTest::newRow("proposed beside the input")
        << QStringList{"choose in two.hex"} << "two.bin"
        << "two.bin"
        << "bsBIN"
        << QStringList{
               "two.hex holds Intel HEX records: input format Intel HEX (.ihex), not HEX "
               "(.hex) as its extension says"};
    // Only the last extension is exchanged: b.v2.prg becomes b.v2.tap. The proposal is made anew
    // for the second input because it was never the person's own name.
    QTest::newRow("a proposal follows the format and the input")
        << QStringList{"click bsmotosrec", "type in two.hex", "click bsKIMtape", "drop in b.v2.prg"}
        << "b.v2.tap"
        << "b.v2.tap"
        << "bsKIMtape"
        << QStringList{
               "two.hex holds Intel HEX records: input format Intel HEX (.ihex), not HEX "
               "(.hex) as its extension says",
               "b.v2.prg: input format PRG (.prg), by its extension"};
    QTest::newRow("a name the person gave is not proposed over")
        << QStringList{"type out mine.srec", "choose in two.hex", "click bsBIN"} << "mine.srec"
        << "mine.srec"
        << "bsBIN"
        << QStringList{"mine.srec: output format Motorola Srec (.srec), by its extension",
                       "two.hex holds Intel HEX records: input format Intel HEX (.ihex), not HEX "
                       "(.hex) as its extension says"};
    // With a binary input and Binary as the output, the proposal would be game.bin, the input
    // itself. No name is proposed, so that a run cannot overwrite what it reads.
    QTest::newRow("never the input itself")
        << QStringList{"choose in game.bin"} << ""
        << ""
        << "bsBIN" << QStringList{"game.bin: input format Binary (.bin), by its extension"};
    // The proposal goes away again as well: PRG gives game.prg, and going back to Binary would
    // name the input, so the box has to be empty at the end.
    QTest::newRow("nor once the format names it")
        << QStringList{"choose in game.bin", "click bsPRGfile", "click bsBIN"} << ""
        << ""
        << "bsBIN" << QStringList{"game.bin: input format Binary (.bin), by its extension"};
    QTest::newRow("proposed once the format differs")
        << QStringList{"choose in game.bin", "click bsPRGfile"} << "game.prg"
        << "game.prg"
        << "bsPRGfile" << QStringList{"game.bin: input format Binary (.bin), by its extension"};
  }

  // The output's extension names its format, and a name the window made or completed takes the
  // extension of the format checked.
  void outputNameAndFormatFollowEachOther() {
    QFETCH(QStringList, steps);
    QFETCH(QString, name);
    QFETCH(QString, shown);
    QFETCH(QString, format);
    QFETCH(QStringList, said);
    // The file holds Intel HEX under the extension .hex, which is what makes the status lines
    // above speak of content and extension disagreeing.
    QVERIFY(QFile::copy(ZANTHERY_FIXTURES "/intelhex/srec_cat-two-parts.ihex", file("two.hex")));
    writeAll(file("game.bin"), "\x01");
    writeAll(file("b.v2.prg"), "\x00\x10\x01");
    writeAll(file("existing"), "");
    showActiveWindow();
    for (const QString& step : steps) {
      const QStringList words = step.split(' ');
      const bool output = words[1] == "out";
      if (words[0] == "click") {
        click(qPrintable(words[1]));
      } else if (words[0] == "choose") {
        desktop->choices = {file(words[2])};
        click(output ? "bsave" : "bload");
      } else if (words[0] == "drop") {
        QVERIFY(dropFile(box(output ? "ehexsavefile" : "ehexloadfile"), file(words[2])));
      } else {
        retype(output ? "ehexsavefile" : "ehexloadfile", file(words[2]));
        QTest::keyClick(box(output ? "ehexsavefile" : "ehexloadfile"), Qt::Key_Return);
      }
    }
    // An empty name in a row means that nothing was proposed; it is compared as it is, since
    // file("") would give the folder.
    QCOMPARE(chooser("SaveDialog")->fileName(), name.isEmpty() ? name : file(name));
    // The steps type full paths, and a box keeps the text typed into it, so only the part after
    // the last slash is compared.
    QCOMPARE(box("ehexsavefile")->text().section('/', -1), shown);
    QCOMPARE(checkedIn("RadioGroup2"), QStringList{format});
    QCOMPARE(status(), lines(said));
    // The path ends in a slash, so the two pieces joined without anything between them have to be
    // the chooser's name. With no name both are empty.
    QCOMPARE(QString::fromStdString(SAVEFILEPATH + FULLSAVEFILENAME),
             chooser("SaveDialog")->fileName());
    // Extensions are stored with their dot, while the suffix a dialog adds is given without it,
    // hence the cut of one character.
    QCOMPARE(chooser("SaveDialog")->defaultSuffix(),
             QString::fromUtf8(window->checkedOutputFormat().extensions[0].substr(1)));
  }

  // The example of a name and a format that had nothing to do with each other.
  void aTypedNameWritesItsFormat() {
    writeAll(file("in.bin"), "\xEA");
    desktop->choices = {file("in.bin")};
    click("bload");
    showActiveWindow();
    retype("ehexsavefile", "a2.ihex");
    QTest::keyClick(box("ehexsavefile"), Qt::Key_Return);
    click("bconvrt");
    // One data record for the byte EA at address 0000 and the end record. The checksum 15
    // completes 01 + EA = EB to 100. The output format was never clicked, so this text comes from
    // the name alone.
    QCOMPARE(readAll(file("a2.ihex")), QByteArray(":01000000EA15\n:00000001FF\n"));
  }

  // The boxes show names without their folders; a tooltip shows the whole name.
  void nameBoxesShowTheFullNameOnHover() {
    desktop->choices = {file("in.hex"), file("out.bin")};
    click("bload");
    QCOMPARE(box("ehexloadfile")->toolTip(), file("in.hex"));
    // The output has not been chosen yet; the tooltip shows the name proposed beside the input,
    // with its folder.
    QCOMPARE(box("ehexsavefile")->toolTip(), file("in.bin"));
    click("bsave");
    QCOMPARE(box("ehexsavefile")->toolTip(), file("out.bin"));
    // Without stored folders and without a chosen file, a bare name can only be taken relative to
    // the folder the program runs in, and the tooltip has to say that folder.
    remembered().clear();
    newWindow();
    showActiveWindow();
    retype("ehexloadfile", "bare.hex");
    QTest::keyClick(box("ehexloadfile"), Qt::Key_Return);
    QCOMPARE(box("ehexloadfile")->toolTip(), QDir::current().filePath("bare.hex"));
    QCOMPARE(box("ehexsavefile")->toolTip(), QDir::current().filePath("bare.bin"));
    retype("ehexloadfile", "");
    QTest::keyClick(box("ehexloadfile"), Qt::Key_Return);
    QCOMPARE(box("ehexloadfile")->toolTip(), QString());
  }

  void aBareNameThatCannotBeOpenedSaysWhereItWasLookedFor_data() {
    QTest::addColumn<bool>("folderKnown");
    QTest::newRow("a folder chosen before") << true;
    QTest::newRow("no folder known") << false;
  }

  void aBareNameThatCannotBeOpenedSaysWhereItWasLookedFor() {
    QFETCH(bool, folderKnown);
    // Choosing any file makes its folder known, even one that is not there. Without this the only
    // folder left is the one the program was started in.
    if (folderKnown) {
      desktop->choices = {file("first.bin")};
      click("bload");
    }
    showActiveWindow();
    retype("ehexloadfile", "missing.bin");
    QTest::keyClick(box("ehexloadfile"), Qt::Key_Return);
    // The output is typed with its folder, so the case under test depends on the input alone.
    retype("ehexsavefile", file("out.ihex"));
    QTest::keyClick(box("ehexsavefile"), Qt::Key_Return);
    click("bconvrt");
    // With a known folder the name is completed before opening and the error shows the full path;
    // otherwise it is opened, and reported, just as typed.
    const QString looked = folderKnown ? file("missing.bin") : QString("missing.bin");
    const QString folder =
        folderKnown ? dir->path() : QDir::currentPath() + ", the folder Zanthery was started in";
    QCOMPARE(desktop->messages,
             QStringList{"Error opening " + looked +
                         "  No such file or directory\nA name typed without its folder is looked "
                         "up in " +
                         folder});
    // The status line carries the error alone; the explanation of where the name was looked for
    // appears in the message only.
    QCOMPARE(status().split('\n').last(),
             "Not converted: Error opening " + looked + "  No such file or directory");

    desktop->messages.clear();
    // A name that brought its folder along needs no explanation, so its message consists of the
    // error and nothing else.
    retype("ehexloadfile", file("gone.bin"));
    QTest::keyClick(box("ehexloadfile"), Qt::Key_Return);
    click("bconvrt");
    QCOMPARE(desktop->messages,
             QStringList{"Error opening " + file("gone.bin") + "  No such file or directory"});
  }

  void lastLineTellsTheResult_data() {
    QTest::addColumn<QString>("fixture");  // copied in as "in" with the input's extension
    QTest::addColumn<QString>("input");    // the input format's button
    QTest::addColumn<QString>("output");   // the output format's button
    QTest::addColumn<QString>("outName");
    QTest::addColumn<QStringList>("after");    // the lines after the header lines, or all of them
    QTest::addColumn<QStringList>("written");  // the files there afterwards
    const QString ihex = "intelhex/srec_cat-two-parts.ihex";
    // Shared by the rows that write both parts. The sizes include both ends: 0200 to 0213 are 20
    // bytes, 1000 to 1003 are 4, together 24.
    const QStringList twoParts{"File part 1 loaded, startaddress = 0200 endaddress = 0213",
                               "Bytes in part 1 20",
                               "File part 2 loaded, startaddress = 1000 endaddress = 1003",
                               "Bytes in part 2 4",
                               "Total bytes 24",
                               "Conversion finished to "};
    QTest::newRow("a file a part")
        << ihex << "blintelhex"
        << "bsBIN"
        << "two.bin"
        << QStringList{"Start address read  0000", "Conversion write started"} + twoParts +
               QStringList{"<out>", "Written: <dir>/two0200.bin, <dir>/two1000.bin"}
        << QStringList{"in.ihex", "two0200.bin", "two1000.bin"};
    QTest::newRow("one file for every part")
        << ihex << "blintelhex"
        << "bsmotosrec"
        << "two.srec"
        << QStringList{"Start address read  0000", "Conversion write started"} + twoParts +
               QStringList{"<out>", "Written: <dir>/two.srec"}
        << QStringList{"in.ihex", "two.srec"};
    // The output chosen is the input itself, which exists, so the question comes up. The script's
    // default answer is no, and the input has to be left untouched.
    QTest::newRow("overwrite declined")
        << ihex << "blintelhex"
        << "bsintelhex"
        << "in.ihex"
        << QStringList{"Conversion started",
                       "Not converted: overwriting was declined, no file was touched"}
        << QStringList{"in.ihex"};
    QTest::newRow("failed read")
        << ihex << "blkimtape"
        << "bsBIN"
        << "two.bin"
        << QStringList{"Error: File is not a valid hex file, not loaded",
                       "Error: Error is Not the start of a KIM-1 tape file",
                       "Error: Error at byte offset 0",
                       "Not converted: the file to convert could not be read as KIM-1 Tape (.tap)"}
        << QStringList{"in.ihex"};
    // An empty fixture name tells the test to make a file without any bytes instead of copying
    // one.
    QTest::newRow("empty input") << ""
                                 << "blapple1"
                                 << "bsBIN"
                                 << "two.bin"
                                 << QStringList{"Error: Empty input file, nothing to convert to",
                                                "Not converted: the file to convert holds no data"}
                                 << QStringList{"in.ahex"};
    // The folder in the output's name does not exist, so the read succeeds and creating the first
    // part's file fails. The error therefore names the file of the part at 0200.
    QTest::newRow("failed write")
        << ihex << "blintelhex"
        << "bsBIN"
        << "missing/two.bin"
        << QStringList{"Start address read  0000", "Conversion write started",
                       "Error: Conversion failed Error writing bin file <dir>/missing/two0200.bin",
                       "Error: Error creating <dir>/missing/two0200.bin  No such file or directory",
                       "Not converted: the output could not be written"}
        << QStringList{"in.ihex"};
  }

  // After the run's own lines, one line names every file written, or says why none was.
  void lastLineTellsTheResult() {
    QFETCH(QString, fixture);
    QFETCH(QString, input);
    QFETCH(QString, output);
    QFETCH(QString, outName);
    QFETCH(QStringList, after);
    QFETCH(QStringList, written);
    // The first entry of each row's file list is the input's own name. It serves both as the name
    // to copy the fixture to and as part of the listing expected at the end.
    const QString in = file(written[0]);
    if (fixture.isEmpty()) {
      writeAll(in, "");
    } else {
      QVERIFY(QFile::copy(QString(ZANTHERY_FIXTURES "/") + fixture, in));
    }
    desktop->choices = {in, file(outName)};
    click("bload");
    click("bsave");
    // Both formats are clicked after the names are chosen, since a choice can check a format by
    // itself. The failed read depends on it: an Intel HEX file is to be read as a tape.
    click(qPrintable(input));
    click(qPrintable(output));
    const int before = static_cast<int>(status().count('\n')) + 1;
    click("bconvrt");
    QStringList shown = status().split('\n').mid(before);
    // Removes the five opening lines, from "Conversion started" to "Save to", when they are there.
    // A declined run has only its two lines, and the size test keeps the index from running past
    // them.
    if (shown.size() > 5 && shown[4].startsWith("Save to")) shown = shown.mid(5);
    after.replaceInStrings("<out>", file(outName));
    after.replaceInStrings("<dir>", dir->path());
    QCOMPARE(shown, after);
    QCOMPARE(QDir(dir->path()).entryList(QDir::Files), written);
    QCOMPARE(desktop->errors, QStringList{});
  }

  // Each where its cause is: right after the read, before the run reports on it.
  void warningsStandAfterTheRead_data() {
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<QString>("input");
    QTest::addColumn<QStringList>("warnings");
    QTest::newRow("skipped characters")
        << "plainhex/xxd-dump-with-offsets.hex"
        << "blhex"
        << QStringList{"Warning: in: 6 other characters skipped: plain hex reads hex digits only"};
    QTest::newRow("overlapping parts")
        << "intelhex/three-parts-gap-overlap.ihex"
        << "blintelhex"
        << QStringList{
               "Warning: Parts 1 and 3 overlap at 07F0-07FF: the image holds part 3's "
               "bytes there"};
  }

  void warningsStandAfterTheRead() {
    QFETCH(QString, fixture);
    QFETCH(QString, input);
    QFETCH(QStringList, warnings);
    QVERIFY(QFile::copy(QString(ZANTHERY_FIXTURES "/") + fixture, file("in")));
    // The input is called plainly "in", so that its name gives no extension to judge by, and the
    // formats are then set by hand.
    desktop->choices = {file("in"), file("out.ihex")};
    click("bload");
    click("bsave");
    click(qPrintable(input));
    click("bsintelhex");
    memostatusClear();
    click("bconvrt");
    const QStringList shown = status().split('\n');
    QCOMPARE(shown.mid(0, 5),
             (QStringList{"Conversion started", "File to convert : ", file("in"),
                          "Start address   : 0000", "Save to         : " + file("out.ihex")}));
    // Compared at a fixed place, right behind the five opening lines. The line that follows has to
    // be the run's report on the address, so a warning that came later or came twice would fail.
    QCOMPARE(shown.mid(5, warnings.size()), warnings);
    QVERIFY(shown[5 + warnings.size()].startsWith("Start address read  "));
    QCOMPARE(shown.last(), "Written: " + file("out.ihex"));
  }

  // A word a screen reader reads, and a colour: failures and warnings apart from progress.
  void failuresAndWarningsAreMarked() {
    QVERIFY(QFile::copy(ZANTHERY_FIXTURES "/plainhex/xxd-dump-with-offsets.hex", file("in.hex")));
    // A dump with characters that plain hex skips, together with an output in a folder that does
    // not exist, gives a warning and an error within one run.
    desktop->choices = {file("in.hex"), file("missing/out.bin")};
    click("bload");
    click("bsave");
    memostatusClear();
    click("bconvrt");
    QStringList colours;  // each colour by the order it first shows in
    QStringList shown;
    const QTextDocument* text = control<QPlainTextEdit>("memostatus")->document();
    for (QTextBlock block = text->begin(); block.isValid(); block = block.next()) {
      // The format of the first piece of text in the line stands for the whole line.
      const QBrush brush = block.begin().fragment().charFormat().foreground();
      QString colour = "plain";
      if (brush.style() != Qt::NoBrush) {
        // Colours are numbered in the order they turn up, so the test states which lines share one
        // and which differ without fixing the colours themselves.
        if (!colours.contains(brush.color().name())) colours << brush.color().name();
        colour = QString("colour %1").arg(colours.indexOf(brush.color().name()) + 1);
      }
      // The first two words are enough to tell the lines apart and leave out addresses and paths
      // that the other tests compare.
      shown << colour + "|" + block.text().section(' ', 0, 1);
    }
    QCOMPARE(shown, (QStringList{"plain|Conversion started", "plain|File to",
                                 "plain|" + file("in.hex"), "plain|Start address", "plain|Save to",
                                 "colour 1|Warning: in.hex:", "plain|Start address",
                                 "plain|Conversion write", "colour 2|Error: Conversion",
                                 "colour 2|Error: Error", "colour 2|Not converted:"}));
  }

  void memoryMapPicturesTheImageRead_data() {
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<QStringList>("parts");  // each part's tooltip, and its row
    QTest::addColumn<QString>("description");
    // The strip stands for 65536 addresses. Twenty bytes would be a fraction of a pixel on it, so
    // such a part is drawn at a minimum width and its tooltip says so; the part of 1024 bytes is
    // wide enough and has no such line.
    const QString widened = "\nDrawn wider than its share of the strip, so that it shows";
    QTest::newRow("two parts and a gap")
        << "intelhex/srec_cat-two-parts.ihex"
        << QStringList{"Part 1: 0200-0213, 20 bytes" + widened + "|0",
                       "Part 2: 1000-1003, 4 bytes" + widened + "|0"}
        << "Part 1: 0200-0213, 20 bytes; Part 2: 1000-1003, 4 bytes";
    QTest::newRow("overlapping parts")
        << "intelhex/three-parts-gap-overlap.ihex"
        << QStringList{"Part 1: 0400-07FF, 1024 bytes\nOverlaps part 3 at 07F0-07FF: the image "
                       "holds part 3's bytes there|0",
                       "Part 2: 0C00-0C1F, 32 bytes" + widened + "|0",
                       "Part 3: 07F0-080F, 32 bytes\nOverlaps part 1 at 07F0-07FF: the image "
                       "holds this part's bytes there" +
                           widened + "|1"}
        << "Part 1: 0400-07FF, 1024 bytes; Part 2: 0C00-0C1F, 32 bytes; Part 3: 07F0-080F, 32 "
           "bytes; Parts 1 and 3 overlap at 07F0-07FF: the image holds part 3's bytes there";
  }

  // Each part where its addresses lie along the strip, in a row of its own where it shares
  // addresses with another; its text on hover; nothing drawn over a gap. The picture stays
  // until a run reads another image, dimmed once another input is chosen.
  void memoryMapPicturesTheImageRead() {
    QFETCH(QString, fixture);
    QFETCH(QStringList, parts);
    QFETCH(QString, description);
    auto* map = control<MemoryMap>("mapimage");
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(map);
    QCOMPARE(accessible->text(QAccessible::Name), QString("Memory map"));
    QCOMPARE(accessible->text(QAccessible::Description), QString("No image yet"));
    convertFixture(fixture);
    showWindow();
    QCOMPARE(accessible->text(QAccessible::Description), "Read from in.ihex: " + description);
    QStringList drawn;
    const QRect strip = map->rect();
    for (const PartInfo& part : map->image().parts) {
      const QRect shown = map->partRect(part);
      // The row is told from the top edge: a rectangle that starts below the first quarter of the
      // strip counts as the second row.
      const int row = shown.top() > strip.top() + strip.height() / 4 ? 1 : 0;
      // Where the middle of the part should lie, as a fraction of the strip. For 1000-1003 that is
      // (4096 + 4099 + 1) / 2 = 4098, or 0.0625 of 65536. The few pixels allowed cover rounding
      // and parts drawn wider than their share.
      const double middle = (part.start + part.end + 1) / 2.0 / 65536.0;
      QVERIFY(qAbs(shown.center().x() - middle * strip.width()) <= 3);
      QVERIFY(shown.width() >= 4);
      // Compares addresses: the map has to return this very entry of its image, which works
      // because the loop runs over references and not copies.
      QCOMPARE(map->partAt(shown.center()), &part);
      // Sent as an event in place of a resting mouse. It is handled before sendEvent returns, so
      // the tooltip's text can be read right after it.
      QHelpEvent hover(QEvent::ToolTip, shown.center(), map->mapToGlobal(shown.center()));
      QApplication::sendEvent(map, &hover);
      drawn << QToolTip::text() + "|" + QString::number(row);
    }
    QCOMPARE(drawn, parts);
    // Address 8000 lies in the middle of the strip, far from every part of both fixtures, at the
    // height where the first part is drawn.
    const QPoint gap(strip.width() * 0x8000 / 0x10000,
                     map->partRect(map->image().parts[0]).center().y());
    QCOMPARE(map->partAt(gap), nullptr);

    // The file chosen now is not there, so the run below fails before it reads anything. The
    // picture has to survive both the choice and the failed run, but it is described as belonging
    // to the earlier conversion.
    desktop->choices = {file("missing.ihex")};
    click("bload");
    QCOMPARE(
        accessible->text(QAccessible::Description),
        "Read from in.ihex by the last conversion, not from the file now chosen: " + description);
    click("bconvrt");
    QCOMPARE(status().split('\n').last(), "Not converted: Error opening " + file("missing.ihex") +
                                              "  No such file or directory");
    QCOMPARE(
        accessible->text(QAccessible::Description),
        "Read from in.ihex by the last conversion, not from the file now chosen: " + description);
    // Choosing the file that was read makes the picture current again without another run.
    desktop->choices = {file("in.ihex")};
    click("bload");
    QCOMPARE(accessible->text(QAccessible::Description), "Read from in.ihex: " + description);
  }

  void stepsWriteWhatTheCommandLineWrites_data() {
    QTest::addColumn<QString>("fixture");  // Intel HEX, copied in as in.ihex
    QTest::addColumn<QString>("output");   // the output format's button
    QTest::addColumn<QString>("outName");
    QTest::addColumn<QStringList>("boxes");    // Offset, Crop to, Join ("join" or ""), Fill byte,
                                               // Fill range, as typed
    QTest::addColumn<QStringList>("options");  // the same steps for zanthery-cli
    QTest::addColumn<QStringList>("said");     // the steps' lines after "Start address read"
    QTest::addColumn<QStringList>("written");  // the files written
    const QString two = "intelhex/srec_cat-two-parts.ihex";
    const auto row = [](const char* tag, const QString& fixture, const char* output,
                        const char* outName, const QStringList& boxes, const QStringList& options,
                        const QStringList& said, const QStringList& written) {
      QTest::newRow(tag) << fixture << output << outName << boxes << options << said << written;
    };
    // The options are the boxes' texts in the form the command line takes them. Here 0200 and 1000
    // move to 1200 and 2000, and since a binary output makes a file for each part, the names carry
    // the new addresses.
    row("offset up, a file a part", two, "bsBIN", "out.bin", {"+1000", "", "", "", ""},
        {"--offset", "+1000"}, {"Image moved by +1000", "Conversion write started"},
        {"out1200.bin", "out2000.bin"});
    row("offset down", two, "bsintelhex", "out.ihex", {"-$200", "", "", "", ""},
        {"--offset", "-$200"}, {"Image moved by -0200", "Conversion write started"}, {"out.ihex"});
    // With = the lowest address is moved to the one given and the distance is worked out: E000 -
    // 0200 = DE00. Blanks and lower case are accepted in the box, while the report is in capitals.
    row("offset to, lower case, blanks around", two, "bsmotosrec", "out.srec",
        {" =e000 ", "", "", "", ""}, {"--offset", "=e000"},
        {"Image moved by +DE00 to start at E000", "Conversion write started"}, {"out.srec"});
    row("crop", two, "bsBIN", "out.bin", {"", "0200-020F", "", "", ""}, {"--crop", "0200-020F"},
        {"Image cropped to 0200-020F", "Conversion write started"}, {"out.bin"});
    row("crop by length", two, "bshex", "out.hex", {"", "1000+2", "", "", ""}, {"--crop", "1000+2"},
        {"Image cropped to 1000-1001", "Conversion write started"}, {"out.hex"});
    // Parts 1 and 3 overlap and become one, part 2 lies apart and stays, so three parts turn into
    // two.
    row("join", "intelhex/three-parts-gap-overlap.ihex", "bsintelhex", "out.ihex",
        {"", "", "join", "", ""}, {"--join"},
        {"Image joined from 3 parts into 2", "Conversion write started"}, {"out.ihex"});
    row("fill from the lowest to the highest", two, "bsBIN", "out.bin", {"", "", "", "ff", ""},
        {"--fill", "ff"}, {"Image filled with FF from 0200 to 1003", "Conversion write started"},
        {"out.bin"});
    row("fill a range", two, "bsBIN", "out.bin", {"", "", "", "EA", "0000-1FFF"},
        {"--fill", "EA:0000-1FFF"},
        {"Image filled with EA from 0000 to 1FFF", "Conversion write started"}, {"out.bin"});
    // The steps run in a fixed order, and the addresses given to crop and fill are those after the
    // move: 0200 and 1000 have become E200 and F000. Joining changes nothing, as a gap lies
    // between them, and the fill then makes one file of E000 to FFFF.
    row("every step, an EPROM image", two, "bsBIN", "rom.bin",
        {"+E000", "E000-FFFF", "join", "FF", "E000-FFFF"},
        {"--offset", "+E000", "--crop", "E000-FFFF", "--join", "--fill", "FF:E000-FFFF"},
        {"Image moved by +E000", "Image cropped to E000-FFFF", "Image joined from 2 parts into 2",
         "Image filled with FF from E000 to FFFF", "Conversion write started"},
        {"rom.bin"});
    row("a crop that keeps nothing", two, "bsBIN", "out.bin", {"", "8000-8FFF", "", "", ""},
        {"--crop", "8000-8FFF"}, {"Conversion failed Nothing of the image lies in 8000-8FFF"}, {});
    // Moved by F000, the second part would start at 1000 + F000 = 10000, one past the top, so
    // nothing is written at all, not even the first part, which would fit.
    row("an offset past FFFF", two, "bsintelhex", "out.ihex", {"+F000", "", "", "", ""},
        {"--offset", "+F000"}, {"Conversion failed Part 2 (1000-1003) would move past FFFF"}, {});
  }

  // Typed into the window's boxes, the steps write the bytes that zanthery-cli writes with the
  // same options from the same file, and report them in the same lines. The last line names
  // the files, or says why there are none.
  void stepsWriteWhatTheCommandLineWrites() {
    QFETCH(QString, fixture);
    QFETCH(QString, output);
    QFETCH(QString, outName);
    QFETCH(QStringList, boxes);
    QFETCH(QStringList, options);
    QFETCH(QStringList, said);
    QFETCH(QStringList, written);
    QVERIFY(QFile::copy(QString(ZANTHERY_FIXTURES "/") + fixture, file("in.ihex")));
    desktop->choices = {file("in.ihex"), file(outName)};
    click("bload");
    click("bsave");
    click("blintelhex");
    click(qPrintable(output));
    // The null entry stands for Join, a check box that cannot be typed into; it is clicked
    // separately below.
    const char* const stepBoxes[] = {"eoffset", "ecrop", nullptr, "efillbyte", "efillrange"};
    for (int i = 0; i < 5; ++i) {
      if (stepBoxes[i]) typeInto(stepBoxes[i], boxes[i]);
    }
    if (boxes[2] == "join") click("chkjoin");
    memostatusClear();
    click("bconvrt");
    QStringList shown = status().split('\n');
    // The final line is taken off because the command line does not print one; what remains can be
    // compared with its output as a whole.
    const QString result = shown.takeLast();
    const qsizetype read = shown.indexOf("Start address read  0000");
    QVERIFY(read > 0);
    // The window marks a failure with "Error: " in front, which the command line does not have, so
    // the mark is removed before comparing here and again further down.
    QCOMPARE(shown.mid(read + 1, said.size()).replaceInStrings(QRegularExpression("^Error: "), ""),
             said);
    QStringList names;
    for (const QString& name : written)
      names << file(name);
    const QString failed = "Conversion failed ";
    // When a step fails, the final line repeats its reason without the words "Conversion failed ",
    // which are cut off by their length.
    QCOMPARE(result, written.isEmpty() ? "Not converted: " + said.last().sliced(failed.size())
                                       : "Written: " + names.join(", "));
    QCOMPARE(QDir(dir->path()).entryList(QDir::Files), QStringList{"in.ihex"} + written);

    const QString byWindow = file("window");
    // The window's files are moved into a subfolder, so the command line can write under the same
    // names in the same place. With other names the printed lines would differ, and files already
    // there would get in its way.
    QVERIFY(QDir().mkdir(byWindow));
    for (const QString& name : written)
      QVERIFY(QFile::rename(file(name), byWindow + "/" + name));
    QProcess cli;
    // The output's extension is passed on as the name of the format. That holds for the rows here,
    // bin, hex, ihex and srec; a row with a format whose name differs from its extension, such as
    // kim with .tap, would need a column for it.
    cli.start(ZANTHERY_CLI, QStringList{"--from", "ihex", "--to", QFileInfo(outName).suffix()} +
                                options + QStringList{file("in.ihex"), file(outName)});
    QVERIFY(cli.waitForFinished());
    QCOMPARE(cli.exitCode(), written.isEmpty() ? 1 : 0);
    // Warnings are left out, since the text compared with them is the command line's standard
    // output only.
    shown.removeIf([](const QString& line) { return line.startsWith("Warning: "); });
    QCOMPARE(QString::fromUtf8(cli.readAllStandardOutput()),
             shown.replaceInStrings(QRegularExpression("^Error: "), "").join('\n') + '\n');
    // Listing files only leaves out the subfolder with the window's results, so both runs are held
    // to the same list.
    QCOMPARE(QDir(dir->path()).entryList(QDir::Files), QStringList{"in.ihex"} + written);
    for (const QString& name : written)
      QCOMPARE(readAll(byWindow + "/" + name), readAll(file(name)));
  }

  // The strip and the bytes shown are those written, after the steps; where a step fails, those
  // read.
  void memoryMapShowsTheImageTheStepsMade() {
    QVERIFY(QFile::copy(ZANTHERY_FIXTURES "/intelhex/srec_cat-two-parts.ihex", file("in.ihex")));
    desktop->choices = {file("in.ihex"), file("rom.bin")};
    click("bload");
    click("bsave");
    typeInto("eoffset", "+E000");
    typeInto("efillbyte", "FF");
    click("bconvrt");
    auto* map = control<MemoryMap>("mapimage");
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(map);
    // 0200 and 1003 moved by E000 are E200 and F003. The fill closes the gap between them, which
    // leaves one part of F003 - E200 + 1 = E04, or 3588 bytes.
    QCOMPARE(accessible->text(QAccessible::Description),
             QString("Read from in.ihex, then shaped: Part 1: E200-F003, 3588 bytes"));
    const QStringList dump = map->dump(map->image().parts[0]).lines;
    // Entry 0 of the dump is the heading with the column numbers, so the data starts at 1. The
    // fill begins right after the 20 bytes of the first part, in the middle of the line for E210.
    QCOMPARE(
        dump.mid(1, 3),
        (QStringList{"E200  48 65 6C 6C 6F 2C 20 77  6F 72 6C 64 21 0D 0A 00  Hello, world!...",
                     "E210  01 02 03 04 FF FF FF FF  FF FF FF FF FF FF FF FF  ................",
                     "E220  FF FF FF FF FF FF FF FF  FF FF FF FF FF FF FF FF  ................"}));
    QCOMPARE(dump.last(), QString("F000  A9 00 8D 20                                       ... "));

    // Kept before the second run, to show afterwards that a run whose step fails leaves the
    // earlier output as it was.
    const QByteArray rom = readAll(file("rom.bin"));
    // The crop applies to the moved image, which starts at E200, so nothing is left below 1000 and
    // the step fails.
    typeInto("ecrop", "0000-0FFF");
    click("bconvrt");
    QCOMPARE(status().split('\n').last(),
             QString("Not converted: Nothing of the image lies in 0000-0FFF"));
    QCOMPARE(accessible->text(QAccessible::Description),
             QString("Read from in.ihex: Part 1: 0200-0213, 20 bytes; Part 2: 1000-1003, 4 bytes"));
    QCOMPARE(QDir(dir->path()).entryList(QDir::Files), (QStringList{"in.ihex", "rom.bin"}));
    QCOMPARE(readAll(file("rom.bin")), rom);
  }

  // A click on a part shows its bytes; Close puts them away. The arrow keys and Return reach
  // the same view.
  void partBytesShowAsAHexDump() {
    convertFixture("intelhex/srec_cat-two-parts.ihex");
    showActiveWindow();
    auto* map = control<MemoryMap>("mapimage");
    // Clicks the middle of the rectangle the map itself reports, so the test does not depend on
    // the window's size.
    QTest::mouseClick(map, Qt::LeftButton, {}, map->partRect(map->image().parts[0]).center());
    auto* view = control<QDialog>("FDump");
    auto* dump = control<QPlainTextEdit>("memodump");
    QVERIFY(view->isVisible());
    QCOMPARE(view->windowTitle(), QString("Part 1: 0200-0213, 20 bytes"));
    QCOMPARE(dump->toPlainText(),
             QString("      00 01 02 03 04 05 06 07  08 09 0A 0B 0C 0D 0E 0F  0123456789ABCDEF\n"
                     "0200  48 65 6C 6C 6F 2C 20 77  6F 72 6C 64 21 0D 0A 00  Hello, world!...\n"
                     "0210  01 02 03 04                                       ...."));
    QVERIFY(dump->isReadOnly());
    QCOMPARE(QAccessible::queryAccessibleInterface(dump)->text(QAccessible::Name),
             QString("Bytes of part 1"));
    control<QPushButton>("bdumpclose")->click();
    QVERIFY(!view->isVisible());

    map->setFocus(Qt::TabFocusReason);
    // The first press of the arrow goes to part 1 and the second to part 2, whose bytes Return
    // then shows.
    QTest::keyClick(map, Qt::Key_Right);
    QTest::keyClick(map, Qt::Key_Right);
    QTest::keyClick(map, Qt::Key_Return);
    QVERIFY(view->isVisible());
    // The same dialog is filled anew: title, text and the accessible name all have to follow the
    // part, with nothing left from part 1.
    QCOMPARE(view->windowTitle(), QString("Part 2: 1000-1003, 4 bytes"));
    QCOMPARE(dump->toPlainText(),
             QString("      00 01 02 03 04 05 06 07  08 09 0A 0B 0C 0D 0E 0F  0123456789ABCDEF\n"
                     "1000  A9 00 8D 20                                       ... "));
    QCOMPARE(QAccessible::queryAccessibleInterface(dump)->text(QAccessible::Name),
             QString("Bytes of part 2"));
    QTest::keyClick(dump, Qt::Key_Escape);
    QVERIFY(!view->isVisible());
  }

  // A part that starts between multiples of 16 keeps its bytes under their columns; a part
  // whose addresses a later part filled says so and shows the bytes the image holds there. The
  // bytes stay those read, whatever a later run puts into the image.
  void dumpShowsOverlapsAndColumns() {
    // The first record puts 01 to 04 at 07F3 to 07F6, the second overwrites 07F5 and 07F6 with AA
    // and BB. The first part therefore shows 01 02 AA BB, although its record said 03 04 for the
    // last two.
    writeAll(file("in.ihex"),
             ":0407F30001020304F8\n"
             ":0207F500AABB9D\n"
             ":00000001FF\n");
    desktop->choices = {file("in.ihex"), file("out.ihex")};
    click("bload");
    click("bsave");
    click("bconvrt");
    auto* map = control<MemoryMap>("mapimage");
    QCOMPARE(map->image().parts.size(), size_t{2});
    // The line begins at 07F0, a multiple of 16, so the columns for 07F0 to 07F2 stay blank and
    // the first byte stands under 03.
    QCOMPARE(
        map->dump(map->image().parts[0]).lines,
        (QStringList{"Overlaps part 2 at 07F5-07F6: the image holds part 2's bytes there", "",
                     "      00 01 02 03 04 05 06 07  08 09 0A 0B 0C 0D 0E 0F  0123456789ABCDEF",
                     "07F0           01 02 AA BB                                 ...."}));
    QCOMPARE(
        map->dump(map->image().parts[1]).lines,
        (QStringList{"Overlaps part 1 at 07F5-07F6: the image holds this part's bytes there", "",
                     "      00 01 02 03 04 05 06 07  08 09 0A 0B 0C 0D 0E 0F  0123456789ABCDEF",
                     "07F0                 AA BB                                   .."}));
    // A record read into the image, then a bad checksum: the read fails, the picture stays.
    writeAll(file("bad.ihex"), ":0407F300FFFFFFFF06\n:0100000001FF\n");
    desktop->choices = {file("bad.ihex")};
    desktop->answerYes = true;
    click("bload");
    click("bconvrt");
    // Shows that the failed read did change the program's image before it stopped. Without this,
    // the dump staying the same would not prove that the map holds bytes of its own.
    QCOMPARE(BUFFER[0x07F5], 0xFF);
    QCOMPARE(status().split('\n').last(),
             QString("Not converted: the file to convert could not be read as Intel HEX (.ihex)"));
    QCOMPARE(map->dump(map->image().parts[0]).lines.last(),
             QString("07F0           01 02 AA BB                                 ...."));
  }

  void copyingADumpSelectionCopiesItsBytes_data() {
    QTest::addColumn<int>("from");  // positions in the dump's text
    QTest::addColumn<int>("to");
    QTest::addColumn<QString>("copied");
    // A full line is 4 digits of address, 2 blanks, 23 characters for eight bytes, 2 blanks, 23
    // more and 2 blanks, then 16 characters: 72, and 73 with its line end. The first byte thus
    // starts at column 6, the ninth at 31 and the characters at 56.
    const int line = 73;     // a dump line and its line end
    const int first = line;  // the first data line
    QTest::newRow("everything") << 0 << 3 * line
                                << "48 65 6C 6C 6F 2C 20 77 6F 72 6C 64 21 0D 0A 00\n01 02 03 04";
    QTest::newRow("two bytes") << first + 6 << first + 11 << "48 65";
    // The selection begins at the second digit of 48 and ends after the first digit of 65; both
    // bytes are copied whole.
    QTest::newRow("part of a byte's digits") << first + 7 << first + 10 << "48 65";
    QTest::newRow("across the groups") << first + 27 << first + 33 << "77 6F";
    // Columns 56 to 61 cover the five characters of Hello on the right, and the copy holds their
    // hex values.
    QTest::newRow("characters") << first + 56 << first + 61 << "48 65 6C 6C 6F";
    // Column 49 is the fifteenth byte of the first data line, and the end lies after the first
    // byte of the second. Each line's bytes go on a line of their own in the copy.
    QTest::newRow("across lines") << first + 49 << 2 * line + 8 << "0A 00\n01";
    QTest::newRow("the header only") << 0 << 20 << "      00 01 02 03 04";
  }

  // The bytes' hex digits, whether the selection is of digits or characters; other text as is.
  void copyingADumpSelectionCopiesItsBytes() {
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(QString, copied);
    convertFixture("intelhex/srec_cat-two-parts.ihex");
    auto* map = control<MemoryMap>("mapimage");
    QCOMPARE(map->image().parts.size(), size_t{2});
    // The signal is sent directly, as if the part had been clicked, so the window need not be
    // shown for this test.
    emit map->partChosen(map->image().parts[0]);
    auto* dump = control<QPlainTextEdit>("memodump");
    QTextCursor selection(dump->document());
    // The first call sets both ends of the selection, the second moves only the cursor and leaves
    // the anchor where it was.
    selection.setPosition(from);
    // Three full lines would be 219 characters, but the last line stops after its four, which
    // makes 206. A position past the end would be refused and leave nothing selected, so it is
    // limited to the text's size.
    selection.setPosition(std::min(to, static_cast<int>(dump->toPlainText().size())),
                          QTextCursor::KeepAnchor);
    dump->setTextCursor(selection);
    dump->copy();
    QCOMPARE(QGuiApplication::clipboard()->text(), copied);
  }

 private:
  // Puts the window on the screen with this name before it is shown, so that the fitting it does
  // on opening sees that screen. Moving it to the corner of the free area as well keeps its
  // position and its screen in agreement. The names come from the platform's screen configuration.
  void showOn(const QString& screen) {
    QScreen* shownOn = nullptr;
    for (QScreen* candidate : QGuiApplication::screens()) {
      if (candidate->name() == screen) shownOn = candidate;
    }
    QVERIFY2(shownOn, qPrintable(screen));
    window->setScreen(shownOn);
    window->move(shownOn->availableGeometry().topLeft());
    showWindow();
  }

  // Each control scrolled into view shows whole where the view is large enough for it, and its
  // caption is not cut.
  void verifyEveryControlCanBeReached() {
    auto* area = window->findChild<QScrollArea*>();
    QVERIFY(area);
    // The visible part of the scroll area in window coordinates, the same ones the controls are
    // mapped to below, so that the two can be compared.
    const QRect seen(area->viewport()->mapTo(window.get(), QPoint(0, 0)), area->viewport()->size());
    QVERIFY(window->rect().contains(seen));
    for (QWidget* widget : area->widget()->findChildren<QWidget*>()) {
      if (widget->objectName().isEmpty() || !widget->isVisible()) continue;
      const QRect inContent(widget->mapTo(area->widget(), QPoint(0, 0)), widget->size());
      // ensureVisible takes a point and a margin around it. The middle with half the size plus a
      // pixel asks for the whole control to be brought into view.
      area->ensureVisible(inContent.center().x(), inContent.center().y(), inContent.width() / 2 + 1,
                          inContent.height() / 2 + 1);
      const QRect shown(widget->mapTo(window.get(), QPoint(0, 0)), widget->size());
      // A control larger than the view can never show whole; for such a one it is enough that a
      // part of it appears.
      const bool fits = widget->width() <= seen.width() && widget->height() <= seen.height();
      QVERIFY2(fits ? seen.contains(shown) : seen.intersects(shown),
               qPrintable(widget->objectName()));
      // A label or format button narrower than its size hint would have its caption cut. Other
      // controls may be narrower and scroll their text.
      if (qobject_cast<QLabel*>(widget) || qobject_cast<QRadioButton*>(widget))
        QVERIFY2(widget->width() >= widget->sizeHint().width(), qPrintable(widget->objectName()));
    }
    QVERIFY(control<QWidget>("mapimage")->height() >=
            control<QWidget>("mapimage")->sizeHint().height());
  }

  // The status box takes the full width and whatever height is left; nothing is cut off.
  void verifyEveryControlShowsWhole() {
    const QRect inside = window->rect();
    for (QWidget* widget : window->findChildren<QWidget*>()) {
      if (widget->objectName().isEmpty() || !widget->isVisible()) continue;
      const QRect shown(widget->mapTo(window.get(), QPoint(0, 0)), widget->size());
      QVERIFY2(inside.contains(shown), qPrintable(widget->objectName()));
      QVERIFY2(!widget->size().isEmpty(), qPrintable(widget->objectName()));
      if (qobject_cast<QLabel*>(widget) || qobject_cast<QRadioButton*>(widget))
        QVERIFY2(widget->width() >= widget->sizeHint().width(), qPrintable(widget->objectName()));
      // Some pixels more than the text alone, since the text would otherwise touch the button's
      // edges.
      if (auto* button = qobject_cast<QPushButton*>(widget))
        QVERIFY2(button->width() > button->fontMetrics().horizontalAdvance(button->text()) + 8,
                 qPrintable(widget->objectName()));
    }
    auto* statusBox = control<QPlainTextEdit>("memostatus");
    // The 40 pixels leave room for the margins on both sides.
    QVERIFY(statusBox->width() >= window->width() - 40);
    QVERIFY(statusBox->height() >= 3 * statusBox->fontMetrics().height());
  }

  // Shared by the test of a first start and the one of a later launch, so both have to arrive at
  // the same state. It reads the controls without showing the window.
  void verifyControlsStartAsCreated() {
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

  // 605 x 837 for the controls, and the strip below the status box.
  QSize defaultSize() {
    // The map's own height and one layout gap are added to the fixed 837. They are asked from the
    // widgets, because the map's hint may depend on the font or the scale.
    return {605, 837 + control<QWidget>("mapimage")->sizeHint().height() +
                     control<QWidget>("mapimage")->parentWidget()->layout()->spacing()};
  }

  // Read as Intel HEX and written as Intel HEX, whatever the detection made of it.
  void convertFixture(const QString& fixture) {
    // Used by the map and dump tests as a quick way to an image. The format buttons are clicked
    // after the input is chosen, since choosing may check another one, and the final comparison
    // reports a run that met a message or an error. It does not stop the calling test.
    QVERIFY(QFile::copy(QString(ZANTHERY_FIXTURES "/") + fixture, file("in.ihex")));
    desktop->choices = {file("in.ihex"), file("out.ihex")};
    click("bload");
    click("blintelhex");
    click("bsintelhex");
    click("bsave");
    click("bconvrt");
    QCOMPARE(desktop->messages + desktop->errors, QStringList{});
  }

  void newWindow() {
    auto scripted = std::make_unique<ScriptedDesktop>();
    // The plain pointer is taken before the ownership moves to the window; afterwards scripted is
    // empty. The new window is complete before the assignment destroys the old one, so anything a
    // test wants the new one to find has to be stored before this call.
    desktop = scripted.get();
    window = std::make_unique<TFConvert>(std::move(scripted));
  }

  // Tests about focus and keys need this instead of showWindow alone: only an active window has a
  // focus widget, and without one QApplication::focusWidget() is null.
  void showActiveWindow() {
    showWindow();
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
  }

  // As a person edits: the focus in the box, its text selected and replaced.
  void retype(const char* name, const QString& text) {
    // Each change arrives as a key, so the box treats it as an edit by the person, which setText
    // and clear do not cause. The text is not confirmed yet: the caller follows with Return or
    // Tab, or leaves it pending on purpose.
    box(name)->setFocus(Qt::TabFocusReason);
    QTest::keyClick(box(name), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(box(name), Qt::Key_Backspace);
    QTest::keyClicks(box(name), text);
  }

  static void rememberFolders(const QStringList& folders) {
    // Written to disk when the object is destroyed at the end of this function, before the caller
    // makes a window. An empty name leaves the key out instead of storing an empty folder, as on a
    // first launch.
    QSettings settings = remembered();
    settings.clear();
    if (!folders[0].isEmpty()) settings.setValue("Loaddialog/folder", folders[0]);
    if (!folders[1].isEmpty()) settings.setValue("SaveDialog/folder", folders[1]);
  }

  static QStringList rememberedFolders() {
    // A key that is not there reads as an empty string, so "never remembered" appears as "" in the
    // expected lists.
    const QSettings settings = remembered();
    return {settings.value("Loaddialog/folder").toString(),
            settings.value("SaveDialog/folder").toString()};
  }

  static QStringList captionsOf(const QList<QAction*>& actions) {
    QStringList captions;
    for (const QAction* action : actions)
      captions << action->text();
    return captions;
  }

  // Returns the names of all checked buttons, not just the first. Comparing with a list of one
  // name thus also proves that no other button of the group is on.
  QStringList checkedIn(const char* group) {
    QStringList checked;
    for (QRadioButton* button : control<QGroupBox>(group)->findChildren<QRadioButton*>()) {
      if (button->isChecked()) checked << button->objectName();
    }
    return checked;
  }
};

}  // namespace zanthery::gui

int main(int argc, char** argv) {
  // Two screens, one lower than the window's default height.
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" ZANTHERY_SCREENS);
  // What the window remembers goes here, never into the home of whoever runs the tests.
  QTemporaryDir configuration;
  // Without the folder there would be nowhere to keep the settings apart, so the tests do not run
  // at all.
  if (!configuration.isValid()) return 1;
  // Set before the application is made and before the first QSettings is opened, since the place
  // is looked up from this variable. The same holds for the platform name above, which is read
  // when the application is constructed; one set by the caller is kept.
  qputenv("XDG_CONFIG_HOME", QFile::encodeName(configuration.path()));
  QApplication application(argc, argv);
  zanthery::gui::WindowTest test;
  // The result is the number of failed tests, so the process ends with 0 only when there was none.
  // The application is destroyed before the temporary folder, because it was made after it.
  return QTest::qExec(&test, argc, argv);
}

#include "window_test.moc"
