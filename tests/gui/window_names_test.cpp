// The files the window converts: the choosers, the name boxes, dropped files, the folders it
// remembers, and the formats that an input's content and an output's name select.
#include "windowtest.h"

#include <QMessageBox>
#include <QTableWidget>
#include <QTextDocumentFragment>

namespace zanthery::gui {

// Drives a real window through its named controls and checks how choosing, typing or dropping a
// file changes the choosers, name boxes, format buttons, status lines and remembered folders. A
// slot ending in _data fills a table, and Qt Test runs the slot of the same name once per row.
// File dialogs are answered from desktop->choices, which has to be filled before the click that
// opens one; desktop->choosers and desktop->folders record the openings until they are cleared or
// a new window is made. Output names are also checked through the global SAVEFILEPATH family of
// strings, which must agree with the save chooser.
class WindowNamesTest : public WindowTest {
  Q_OBJECT

 private Q_SLOTS:
  // The values of a row follow the order of these columns. An empty "chosen" skips the first,
  // accepted opening of the chooser; "shownWith" is both the name the second opening starts from
  // and the name left after it is cancelled.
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
    // The base ends at the first dot and the extension starts at the last one, so a.b.c splits
    // into "a" and ".c" and the middle ".b" is in neither piece. Only the full name keeps it.
    QTest::newRow("chosen, another name typed") << "/d/out.bin"
                                                << "a.b.c"
                                                << "/d/a.b.c"
                                                << "/d/|a.b.c|a|.c";
    // A bare name is joined to the folder chosen before, as in the row above; a name with its own
    // path replaces that folder, so nothing of /d/ remains.
    QTest::newRow("chosen, a path typed") << "/d/out.bin"
                                          << "/e/x.bin"
                                          << "/e/x.bin"
                                          << "/e/|x.bin|x|.bin";
    // An empty box does not clear the choice here: the chooser falls back to the whole name chosen
    // earlier.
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
    // This first opening is accepted and only sets the scene. Its record is cleared so that the
    // comparison below sees a single opening, the one that starts from the typed name.
    if (!chosen.isEmpty()) {
      desktop->choices = {chosen};
      click("bsave");
      desktop->choosers.clear();
    }
    // No Return or Tab follows the typing, so it is the click on the button that has to pick the
    // text up. No answer is queued for that click, which makes it a cancelled one.
    typeInto("ehexsavefile", typed);
    click("bsave");
    QCOMPARE(desktop->choosers, QStringList{"SaveDialog|All Files (*.bin)|" + shownWith});
    QCOMPARE(chooser("SaveDialog")->fileName(), shownWith);
    // Cancelling leaves the box as typed, even where the chooser now holds a longer name: "a.b.c"
    // in the box, "/d/a.b.c" in the chooser.
    QCOMPARE(box("ehexsavefile")->text(), typed);
    QCOMPARE(QString::fromStdString(SAVEFILEPATH + "|" + FULLSAVEFILENAME + "|" + SAVEFILENAME +
                                    "|" + SAVEFILEEXTENSION),
             pieces);
  }

  void loadChooserKeepsItsNameWhenCancelled() {
    // One answer for each of the two clicks, in order: the first accepts a name, std::nullopt
    // cancels. The second opening must start from the accepted name, and cancelling must not lose
    // it.
    desktop->choices = {"/d/in.bin", std::nullopt};
    click("bload");
    click("bload");
    QCOMPARE(desktop->choosers, (QStringList{"Loaddialog|All Files (*.bin)|",
                                             "Loaddialog|All Files (*.bin)|/d/in.bin"}));
    QCOMPARE(chooser("Loaddialog")->fileName(), QString("/d/in.bin"));
    QCOMPARE(box("ehexloadfile")->text(), QString("in.bin"));
  }

  // Only the save box takes a dropped file as the output; a drop on any other receiver listed here
  // names the input. An empty target stands for the window itself.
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
    // A QPlainTextEdit is a scroll area, and Qt delivers drag and drop to its viewport, not to the
    // outer widget. Sending the drop to the edit itself would not exercise the path a real drop
    // takes.
    if (target == "memostatus") {
      receiver = control<QPlainTextEdit>(target)->viewport();
    } else if (!target.isEmpty()) {
      receiver = control<QWidget>(target);
    }
    QVERIFY(dropFile(receiver, "/d/prog.hex"));

    // An output checks its format; an input, which is not there to be read, proposes an output.
    QCOMPARE(chooser(output ? "SaveDialog" : "Loaddialog")->fileName(), QString("/d/prog.hex"));
    QCOMPARE(box(output ? "ehexsavefile" : "ehexloadfile")->text(), QString("prog.hex"));
    // The two directions are not symmetric. An output leaves the input's chooser and box empty,
    // while an input also fills the output: /d/prog.hex gives prog.bin, because Binary is the
    // output format a new window has checked.
    QCOMPARE(chooser("Loaddialog")->fileName(), output ? QString() : QString("/d/prog.hex"));
    QCOMPARE(box("ehexloadfile")->text(), output ? QString() : QString("prog.hex"));
    QCOMPARE(box("ehexsavefile")->text(), output ? QString("prog.hex") : QString("prog.bin"));
    // The row that drops on this box needs the check: a line edit can accept dropped text, and the
    // file's name must not end up in the address.
    QCOMPARE(box("estartaddress")->text(), QString("0"));
    // Only the output row gets a status line. /d/prog.hex does not exist, so for an input there is
    // no content to detect and nothing is said about its format.
    QCOMPARE(status(),
             output ? QString("prog.hex: output format HEX (.hex), by its extension") : QString());
    QCOMPARE(QString::fromStdString(SAVEFILEPATH + "|" + FULLSAVEFILENAME),
             output ? QString("/d/|prog.hex") : QString("/d/|prog.bin"));
  }

  void choosersShowCapitalExtensions_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("given");  // what the dialog is given
    QTest::addColumn<QStringList>("extensions");
    // The button's name doubles as the row's tag, so a failure names the button it came from.
    const auto row = [](const char* button, const char* given, QStringList extensions) {
      QTest::newRow(button) << button << given << extensions;
    };
    // A filter carries two groups in parentheses: the plain pattern for people to read, then the
    // one that matches, with both cases of every letter in brackets. *.bin becomes *.[bB][iI][nN],
    // which accepts bin, BIN and Bin without asking the dialog to ignore case.
    row("blbin", "All Files (*.bin) (*.[bB][iI][nN])", {"bin"});
    row("blPRG", "All Files (*.prg) (*.[pP][rR][gG])", {"prg"});
    row("blhex", "All Files (*.hex) (*.[hH][eE][xX])", {"hex"});
    row("blintelhex", "All Files (*.ihex) (*.[iI][hH][eE][xX])", {"ihex"});
    // A format with two extensions has both patterns in each group, separated by a space, and both
    // must match.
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
    // Checking a format is enough to set its chooser's filters; no dialog is opened here. Buttons
    // of the input group start with "bl", those of the output group with "bs".
    const FileChooser* shownBy = chooser(button.startsWith("bl") ? "Loaddialog" : "SaveDialog");
    QCOMPARE(shownBy->dialogFilters(), (QStringList{given, "Every file (*) (*)"}));
    // For "All Files (*.pap *.ptp) (*.[pP][aA][pP] *.[pP][tT][pP])" the text after the last "(" is
    // taken, its closing ")" is cut off and the rest is split at the space, leaving two masks.
    const QStringList masks =
        given.section('(', -1).chopped(1).split(' ');  // the last group: what a dialog matches
    // fnmatch returns 0 for a match, and with no flags it compares case-sensitively, so capitals
    // pass only through the brackets. One matching mask is enough, as in a dialog.
    const auto matched = [&masks](const QString& name) {
      for (const QString& mask : masks) {
        if (fnmatch(mask.toUtf8().constData(), name.toUtf8().constData(), 0) == 0) return true;
      }
      return false;
    };
    for (const QString& extension : extensions) {
      // Three spellings are tried for an extension: for pap these are game.pap, GAME.PAP and
      // Game.Pap.
      const QString capitalised = extension.left(1).toUpper() + extension.mid(1);
      for (const QString& name :
           {"game." + extension, "GAME." + extension.toUpper(), "Game." + capitalised})
        QVERIFY2(matched(name), qPrintable(name));
    }
    // The masks must not be too wide either. The last name, bin.txt for Binary, has the
    // extension's letters before the dot, where they must not count.
    for (const QString& name : QStringList{"game.txt", "game", extensions[0] + ".txt"})
      QVERIFY2(!matched(name), qPrintable(name));
  }

  // Qt's own dialog, as the window sets it up: the format's entry first and chosen, reading as
  // before and listing capitals; then one for every file.
  void fileDialogListsCapitalExtensionsUnderItsEntry() {
    // The files are empty because the dialog's list depends on their names alone. The two that are
    // not .bin show whether the filter is really applied.
    for (const char* name : {"GAME.BIN", "game.bin", "Game.Bin", "GAME.HEX", "notes.txt"})
      writeAll(file(name), "");
    FileChooser shownBy(FileChooser::Mode::Open, "Loaddialog", nullptr);
    shownBy.setFilter("All Files", {"*.bin"});
    shownBy.setFolder(dir->path());
    QFileDialog dialog;
    // The checks below look up widgets inside the dialog, which exist only in Qt's own one. A
    // native dialog would offer nothing to find.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    setUpFileDialog(dialog, shownBy);
    QCOMPARE(dialog.directory().path(), dir->path());
    // "fileTypeCombo" and "listView" are object names Qt gives the parts of its own dialog. The
    // checks for null end the test before a missing part could be dereferenced.
    auto* entries = dialog.findChild<QComboBox*>("fileTypeCombo");
    QVERIFY(entries);
    QCOMPARE(entries->count(), 2);
    QCOMPARE(entries->currentText(), QString("All Files (*.bin)"));
    QCOMPARE(entries->itemText(1), QString("Every file (*)"));
    auto* view = dialog.findChild<QListView*>("listView");
    QVERIFY(view);
    // Reads the names below the view's root index, which is the folder shown, since the model
    // behind it covers the whole file system. Sorting makes the result independent of the view's
    // order; capitals sort before small letters, hence GAME.BIN, Game.Bin, game.bin.
    const auto listed = [view] {
      QStringList names;
      for (int row = 0; row < view->model()->rowCount(view->rootIndex()); ++row)
        names << view->model()->index(row, 0, view->rootIndex()).data().toString();
      names.sort();
      return names;
    };
    // Qt's file system model reads folders in a separate thread, so the list fills in some time
    // after the dialog is set up. QTRY_COMPARE keeps the event loop running and asks again until
    // the names agree or time runs out.
    QTRY_COMPARE(listed(), (QStringList{"GAME.BIN", "Game.Bin", "game.bin"}));
    // A key press changes the entry the way a person does. QComboBox emits activated only for such
    // a choice, not for setCurrentIndex, and the dialog applies its filter on that signal.
    QTest::keyClick(entries, Qt::Key_Down);
    QCOMPARE(entries->currentIndex(), 1);
    QTRY_COMPARE(listed(),
                 (QStringList{"GAME.BIN", "GAME.HEX", "Game.Bin", "game.bin", "notes.txt"}));
    // An open dialog must not complete a name: a file without an extension could not be opened by
    // typing it.
    QCOMPARE(dialog.defaultSuffix(), QString());
  }

  // A name typed without an extension gets the checked format's.
  void saveDialogAddsTheFormatsExtension() {
    // The format is set by its button alone, and the chooser is then handed to a dialog directly,
    // so the window never opens one. QFileDialog takes the suffix without a dot: "ihex", not
    // ".ihex".
    click("bsintelhex");
    QFileDialog dialog;
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    setUpFileDialog(dialog, *chooser("SaveDialog"));
    QCOMPARE(dialog.defaultSuffix(), QString("ihex"));
    QCOMPARE(dialog.acceptMode(), QFileDialog::AcceptSave);
  }

  // For an input row "name" is the input's, but "pieces" describe the output proposed from it:
  // /d/other.hex gives /d/, other.bin, other and .bin. For an output row both describe the same
  // file.
  void nameBoxNamesTheFileTheRunUses_data() {
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("chosen");  // through the chooser before; empty for none
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("done");  // Return, or Tab to leave the box
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("pieces");  // path|full name|base|extension
    // The key is stored as an int to match the column's type, and the test casts it back to
    // Qt::Key before pressing it.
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
    // Leaving an emptied input box forgets the earlier choice with its folder, and the output
    // pieces are empty as well. The empty text is not joined to /d/.
    row("input, emptied", "ehexloadfile", "/d/in.bin", "", Qt::Key_Tab, "", "|||");
    row("output, a name", "ehexsavefile", "/d/out.bin", "a.b.c", Qt::Key_Return, "/d/a.b.c",
        "/d/|a.b.c|a|.c");
    row("output, a name, left", "ehexsavefile", "/d/out.bin", "a.b.c", Qt::Key_Tab, "/d/a.b.c",
        "/d/|a.b.c|a|.c");
    row("output, a path", "ehexsavefile", "/d/out.bin", "/e/x.hex", Qt::Key_Return, "/e/x.hex",
        "/e/|x.hex|x|.hex");
    // With no folder to join the name to, it is kept bare and the path piece stays empty.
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
    // The row that leaves the box by Tab depends on keyboard focus, which widgets get only in a
    // shown and active window.
    showActiveWindow();
    if (!chosen.isEmpty()) {
      desktop->choices = {chosen};
      click(output ? "bsave" : "bload");
    }
    retype(qPrintable(box), typed);
    // The fetched QString named box hides the fixture's box() here, so the method has to be called
    // through this.
    QTest::keyClick(this->box(qPrintable(box)), Qt::Key(done));
    QCOMPARE(chooser(output ? "SaveDialog" : "Loaddialog")->fileName(), name);
    // The box keeps exactly what was typed, path included: "/e/x.hex" is not shortened to "x.hex",
    // and "other.hex" does not gain its folder.
    QCOMPARE(this->box(qPrintable(box))->text(), typed);
    QCOMPARE(QString::fromStdString(SAVEFILEPATH + "|" + FULLSAVEFILENAME + "|" + SAVEFILENAME +
                                    "|" + SAVEFILEEXTENSION),
             pieces);
    // Naming files that do not exist must not bring up a message; none of the names in these rows
    // are there.
    QCOMPARE(desktop->messages, QStringList{});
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
    // A chosen input moves both choosers to its folder, but only the input's folder is remembered.
    // The save chooser opens in /i because an output was proposed there, while /s stays stored
    // until the person names an output.
    QTest::newRow("output beside a chosen input")
        << QStringList{"/l", "/s"} << QStringList{"choose in /i/a.bin"}
        << QStringList{"Loaddialog|/i", "SaveDialog|/i"} << QStringList{"/i", "/s"};
    QTest::newRow("output beside a dropped input")
        << QStringList{"", ""} << QStringList{"drop in /i/a.bin"}
        << QStringList{"Loaddialog|/i", "SaveDialog|/i"} << QStringList{"/i", ""};
    // The typed x.bin has no folder, so it goes beside the input, in /i. Being a name the person
    // gave, it also replaces the stored /s, unlike the proposal in the row above.
    QTest::newRow("output name typed beside the input")
        << QStringList{"", "/s"} << QStringList{"choose in /i/a.bin", "type out x.bin"}
        << QStringList{"Loaddialog|/i", "SaveDialog|/i"} << QStringList{"/i", "/i"};
    // Once an output has been chosen, a later input does not move it: the save chooser still opens
    // in /o although the input is now in /i.
    QTest::newRow("a chosen output keeps its folder")
        << QStringList{"", ""} << QStringList{"choose out /o/x.bin", "choose in /i/a.bin"}
        << QStringList{"Loaddialog|/i", "SaveDialog|/o"} << QStringList{"/i", "/o"};
    QTest::newRow("input, output, another input")
        << QStringList{"", ""}
        << QStringList{"choose in /i/a.bin", "choose out /o/x.bin", "drop in /j/b.bin"}
        << QStringList{"Loaddialog|/j", "SaveDialog|/o"} << QStringList{"/j", "/o"};
    // Typing a whole path counts as much as choosing: the input's folder becomes /t and is stored,
    // and the output follows it without being stored.
    QTest::newRow("an input typed with its path")
        << QStringList{"/l", "/s"} << QStringList{"type in /t/c.bin"}
        << QStringList{"Loaddialog|/t", "SaveDialog|/t"} << QStringList{"/t", "/s"};
  }

  void choosersOpenInTheirFolders() {
    QFETCH(QStringList, before);
    QFETCH(QStringList, steps);
    QFETCH(QStringList, opened);
    QFETCH(QStringList, after);
    // The settings have to be written before the window is made, so that the new window starts
    // from them and not from what an earlier row left.
    rememberFolders(before);
    newWindow();
    showActiveWindow();
    for (const QString& step : steps) {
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
    // The choosing steps opened choosers too and recorded their folders. Those are dropped so that
    // only the two openings below are compared; with no answers queued, both are cancelled and
    // move nothing.
    desktop->folders.clear();
    click("bload");
    click("bsave");
    QCOMPARE(desktop->folders, opened);
    QCOMPARE(rememberedFolders(), after);
    // A second window knows the stored folders but not the files of the first. In the row with /i
    // and /s the save chooser therefore opens in /s here, where the window before it opened in /i.
    newWindow();
    click("bload");
    click("bsave");
    QCOMPARE(desktop->folders, (QStringList{"Loaddialog|" + after[0], "SaveDialog|" + after[1]}));
  }

  // Boxes, steps and names start as a new window sets them; the folders, the formats and the
  // files converted last carry over: a step remembered from an earlier launch would change what
  // is written unasked, a format shows on its button.
  void remembersFoldersFormatsAndRecentFiles() {
    writeAll(file("in.bin"), "\x01");
    // The answers are used in the order of the clicks below: bload takes in.bin, bsave takes
    // out.prg.
    desktop->choices = {file("in.bin"), file("out.prg")};
    // A new window has Binary checked already, so without the detour over blhex the click on blbin
    // would change nothing.
    click("blhex");
    click("blbin");
    click("bsPRGfile");
    click("bload");
    click("bsave");
    // These values differ from what a new window shows, so a box that carried over would be
    // noticed below.
    box("estartaddress")->setText("C000");
    box("etapeID")->setText("12");
    box("edefinetype")->setText("db $");
    box("eoffset")->setText("+10");
    box("efillbyte")->setText("FF");
    control<QCheckBox>("chkjoin")->setChecked(true);
    click("bconvrt");
    // A PRG file starts with its load address, low byte first. Start C000 plus offset +10, both
    // hexadecimal, is C010, written as 10 C0; the input's single byte 01 follows. This shows that
    // the boxes were in force before the new window resets them.
    QCOMPARE(readAll(file("out.prg")), QByteArray("\x10\xC0\x01", 3));
    newWindow();
    QCOMPARE(checkedIn("RadioGroup1"), QStringList{"blbin"});
    QCOMPARE(checkedIn("RadioGroup2"), QStringList{"bsPRGfile"});
    QCOMPARE(chooser("SaveDialog")->filter(), QString("All Files (*.prg)"));
    for (const char* name : {"ehexloadfile", "ehexsavefile", "eoffset", "efillbyte"})
      QCOMPARE(box(name)->text(), QString());
    QCOMPARE(box("estartaddress")->text(), QString("0"));
    QCOMPARE(box("etapeID")->text(), QString("00"));
    QCOMPARE(box("edefinetype")->text(), QString(".byte $"));
    QVERIFY(!control<QCheckBox>("chkjoin")->isChecked());
    QCOMPARE(rememberedFolders(), (QStringList{dir->path(), dir->path()}));
    // The whole list of keys is compared, not just the expected ones, so a setting that is newly
    // remembered fails here until it is added.
    QCOMPARE(remembered().allKeys(),
             (QStringList{"Loaddialog/folder", "SaveDialog/folder", "formats/input",
                          "formats/output", "recent/files"}));
    // Only the input of the conversion is listed; out.prg is not a recent file.
    QCOMPARE(remembered().value("recent/files").toStringList(), QStringList{file("in.bin")});
    // File > Recent files chooses it again.
    QAction* recent = control<QAction>("MenuRecent1");
    QCOMPARE(recent->text(), QString("&1 in.bin"));
    recent->trigger();
    QCOMPARE(chooser("Loaddialog")->fileName(), file("in.bin"));
    QCOMPARE(box("ehexloadfile")->text(), QString("in.bin"));
    // The settings live below XDG_CONFIG_HOME, so that variable decides which configuration the
    // tests read and clear.
    QCOMPARE(remembered().fileName(),
             qEnvironmentVariable("XDG_CONFIG_HOME") + "/Zanthery/Zanthery.conf");
  }

  // Apart from the last row, "before" differs from "selected", so a window that detected nothing
  // could not pass. Content is asked first, then the extension, and if neither tells, the checked
  // format stays.
  void droppedOrChosenInputSelectsItsFormat_data() {
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<QString>("name");  // the name it is dropped or chosen under
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("selected");
    QTest::addColumn<QString>("line");
    const auto row = [](const char* tag, const char* fixture, const char* name, const char* before,
                        const char* selected, const char* line) {
      QTest::newRow(tag) << fixture << name << before << selected << line;
    };
    // The content wins over the name: .hex alone would select plain HEX, but the records are Intel
    // HEX. The line mentions the extension only where it names another format, so the next row,
    // without an extension, has the shorter text.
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
    // This content is not recognised as one of the record formats, so the extension decides and
    // the line says so.
    row("plain hex by its extension", "plainhex/xxd-upper-case.hex", "dump.hex", "blbin", "blhex",
        "dump.hex: input format HEX (.hex), by its extension");
    row("binary in capitals", "binary/ld65-raw.bin", "GAME.BIN", "blhex", "blbin",
        "GAME.BIN: input format Binary (.bin), by its extension");
    row("PRG by its extension", "binary/ld65-c64.prg", "game.prg", "blbin", "blPRG",
        "game.prg: input format PRG (.prg), by its extension");
    // An extension can stand for a format without being the one shown in brackets: .rom selects
    // Binary, whose line still reads (.bin).
    row("a ROM's name", "binary/ld65-raw.bin", "game.rom", "blPRG", "blbin",
        "game.rom: input format Binary (.bin), by its extension");
    // Raw bytes and an unknown extension say nothing, so the PRG format checked before is kept,
    // and the status line reports that too.
    row("nothing tells", "binary/ld65-raw.bin", "game.dat", "blPRG", "blPRG",
        "game.dat: input format PRG (.prg) kept, neither its content nor its extension names one");
  }

  // Dropped, chosen through the chooser, then typed into its box in a new window: the same
  // choice and the same line each time.
  void droppedOrChosenInputSelectsItsFormat() {
    QFETCH(QString, fixture);
    QFETCH(QString, name);
    QFETCH(QString, before);
    QFETCH(QString, selected);
    QFETCH(QString, line);
    // The fixture is copied to the temporary folder under the row's name, which is how the same
    // content can be tried with different extensions. QFile::copy returns false if the target
    // exists, so a name must be new.
    QVERIFY(QFile::copy(QString(ZANTHERY_FIXTURES "/") + fixture, file(name)));
    click(qPrintable(before));
    QVERIFY(dropFile(window.get(), file(name)));
    QCOMPARE(checkedIn("RadioGroup1"), QStringList{selected});
    QCOMPARE(status(), line);
    // The drop has already selected the right format. Going back to the former one makes the
    // chooser's turn prove itself.
    click(qPrintable(before));
    desktop->choices = {file(name)};
    click("bload");
    QCOMPARE(checkedIn("RadioGroup1"), QStringList{selected});
    // Detection must leave the chooser in the same state as a click on the format's button. The
    // filter is saved first, then the button is clicked, and both have to agree.
    const QString filter = chooser("Loaddialog")->filter();
    click(qPrintable(selected));
    QCOMPARE(filter, chooser("Loaddialog")->filter());
    // The box now has one line for the drop and one for the choice. Clicking format buttons for
    // the input adds none.
    QCOMPARE(status(), lines({line, line}));

    // A new window starts with an empty status box and no chosen file, so the typed name is
    // neither a repeat of the current one nor mixed with the earlier lines.
    newWindow();
    showActiveWindow();
    click(qPrintable(before));
    retype("ehexloadfile", file(name));
    QTest::keyClick(box("ehexloadfile"), Qt::Key_Return);
    QCOMPARE(checkedIn("RadioGroup1"), QStringList{selected});
    QCOMPARE(status(), line);
  }

  // Binary is the output format checked at the start of each row, which is why rows without a
  // click on a format expect .bin for what the window proposes.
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
    // .ptp is the second extension of the format already checked, so there is nothing to change
    // and nothing to say.
    QTest::newRow("the checked format's own extension")
        << QStringList{"click bsmospaper", "type out a.ptp"} << "a.ptp"
        << "a.ptp"
        << "bsmospaper" << QStringList{};
    // An unknown extension is still an extension: a.b.q keeps its name, gets no .hex added, and
    // the checked format stays.
    QTest::newRow("an extension of no format")
        << QStringList{"click bshex", "type out a.b.q"} << "a.b.q"
        << "a.b.q"
        << "bshex" << QStringList{};
    QTest::newRow("a typed name without an extension")
        << QStringList{"click bsintelhex", "type out prog"} << "prog.ihex"
        << "prog.ihex"
        << "bsintelhex" << QStringList{};
    // The window added the extension itself, first .bin and then .srec, so replacing it is not
    // reported as a rename. Compare x.bin below, where the person gave the extension and a line is
    // written.
    QTest::newRow("the added extension follows the format")
        << QStringList{"type out prog", "click bsmotosrec"} << "prog.srec"
        << "prog.srec"
        << "bsmotosrec" << QStringList{};
    QTest::newRow("a chosen name without an extension")
        << QStringList{"choose out prog", "click bsapple1"} << "prog.ahex"
        << "prog.ahex"
        << "bsapple1" << QStringList{};
    // Completing this name would point the output at another file than the one chosen, so a name
    // that already exists on disk stays without an extension.
    QTest::newRow("a file there keeps its name") << QStringList{"choose out existing"} << "existing"
                                                 << "existing"
                                                 << "bsBIN" << QStringList{};
    QTest::newRow("a format clicked renames the person's name")
        << QStringList{"choose out x.bin", "click bsintelhex"} << "x.ihex"
        << "x.ihex"
        << "bsintelhex" << QStringList{"x.bin renamed x.ihex, the extension of Intel HEX (.ihex)"};
    QTest::newRow("a typed name, then another format")
        << QStringList{"type out ov.ihex", "click bsBIN"} << "ov.bin"
        << "ov.bin"
        << "bsBIN"
        << QStringList{"ov.ihex: output format Intel HEX (.ihex), by its extension",
                       "ov.ihex renamed ov.bin, the extension of Binary (.bin)"};
    QTest::newRow("low.srec, then a KIM-1 tape")
        << QStringList{"type out low.srec", "click bsKIMtape"} << "low.tap"
        << "low.tap"
        << "bsKIMtape"
        << QStringList{"low.srec: output format Motorola Srec (.srec), by its extension",
                       "low.srec renamed low.tap, the extension of KIM-1 Tape (.tap)"};
    // A click on a format renames only if the extension is not one of that format's. Both .pap and
    // .ptp belong to this one, so prog.ptp is not turned into prog.pap, and the second name brings
    // no new line either.
    QTest::newRow("another of the format's extensions stays")
        << QStringList{"type out prog.pap", "click bsmospaper", "type out prog.ptp",
                       "click bsmospaper"}
        << "prog.ptp"
        << "prog.ptp"
        << "bsmospaper"
        << QStringList{"prog.pap: output format MOS papertape (.pap, .ptp), by its extension"};
    // .hex belongs to two formats, so the one checked settles it. With Intel HEX checked it stays,
    // and clicking its button again does not turn intel.hex into intel.ihex; in the next row
    // Binary is checked, and .hex selects plain HEX.
    QTest::newRow(".hex keeps Intel HEX")
        << QStringList{"click bsintelhex", "type out intel.hex", "click bsintelhex"} << "intel.hex"
        << "intel.hex"
        << "bsintelhex"
        << QStringList{
               "intel.hex: output format Intel HEX (.ihex) kept: .hex is its usual name "
               "too, and HEX (.hex) also uses it"};
    QTest::newRow(".hex with another format checked is plain hex")
        << QStringList{"type out plain.hex"} << "plain.hex"
        << "plain.hex"
        << "bshex" << QStringList{"plain.hex: output format HEX (.hex), by its extension"};
    QTest::newRow("proposed beside the input")
        << QStringList{"choose in two.hex"} << "two.bin"
        << "two.bin"
        << "bsBIN"
        << QStringList{
               "two.hex holds Intel HEX records: input format Intel HEX (.ihex), not HEX "
               "(.hex) as its extension says"};
    // The proposal goes from two.srec to two.tap with the format, then to b.v2.tap with the new
    // input. Only the last extension is replaced, so ".v2" survives, and none of these changes
    // writes a rename line because the name was the window's own.
    QTest::newRow("a proposal follows the format and the input")
        << QStringList{"click bsmotosrec", "type in two.hex", "click bsKIMtape", "drop in b.v2.prg"}
        << "b.v2.tap"
        << "b.v2.tap"
        << "bsKIMtape"
        << QStringList{
               "two.hex holds Intel HEX records: input format Intel HEX (.ihex), not HEX "
               "(.hex) as its extension says",
               "b.v2.prg: input format PRG (.prg), by its extension"};
    // Two rules meet here: a new input does not replace a name the person gave, but a clicked
    // format still changes its extension, from mine.srec to mine.bin, and reports it.
    QTest::newRow("a name the person gave is not proposed over")
        << QStringList{"type out mine.srec", "choose in two.hex", "click bsBIN"} << "mine.bin"
        << "mine.bin"
        << "bsBIN"
        << QStringList{"mine.srec: output format Motorola Srec (.srec), by its extension",
                       "two.hex holds Intel HEX records: input format Intel HEX (.ihex), not HEX "
                       "(.hex) as its extension says",
                       "mine.srec renamed mine.bin, the extension of Binary (.bin)"};
    // With Binary checked, game.bin would propose game.bin, and the output would overwrite the
    // input. The output is left empty instead.
    QTest::newRow("never the input itself")
        << QStringList{"choose in game.bin"} << ""
        << ""
        << "bsBIN" << QStringList{"game.bin: input format Binary (.bin), by its extension"};
    // PRG makes the proposal game.prg, and going back to Binary would make it the input's own name
    // again. It must be withdrawn, not kept as game.prg.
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
    // This Intel HEX fixture is given the .hex extension on purpose: its content and its name
    // disagree, which yields the longer status line in the rows that use it.
    QVERIFY(QFile::copy(ZANTHERY_FIXTURES "/intelhex/srec_cat-two-parts.ihex", file("two.hex")));
    writeAll(file("game.bin"), "\x01");
    writeAll(file("b.v2.prg"), "\x00\x10\x01");
    // Only the file's presence matters for the row that chooses it, so it has no content.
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
    // An expected empty name is compared as it is, since file("") would put the folder in front of
    // it.
    QCOMPARE(chooser("SaveDialog")->fileName(), name.isEmpty() ? name : file(name));
    // A typed name stays in the box with its path, a chosen or proposed one shows without. Taking
    // the part after the last slash lets one column serve both.
    QCOMPARE(box("ehexsavefile")->text().section('/', -1), shown);
    QCOMPARE(checkedIn("RadioGroup2"), QStringList{format});
    QCOMPARE(status(), lines(said));
    // The strings the writers use must together give the name the chooser holds, also after a
    // rename, a proposal or its withdrawal.
    QCOMPARE(QString::fromStdString(SAVEFILEPATH + FULLSAVEFILENAME),
             chooser("SaveDialog")->fileName());
    // The first extension of a format is the one used to complete names: "pap" for MOS papertape,
    // even when the name ends in .ptp. The table keeps the dot, the chooser does not, hence
    // substr(1).
    QCOMPARE(chooser("SaveDialog")->defaultSuffix(),
             QString::fromUtf8(window->checkedOutputFormat().extensions[0].substr(1)));
  }

  // zanthery FILE, as a file manager's Open With starts it: the file chosen as if through its
  // chooser, a name without a folder in the folder the window was started in, its format
  // detected and its parts in the map.
  void aFileGivenAtStartIsChosen() {
    QVERIFY(QFile::copy(ZANTHERY_FIXTURES "/intelhex/srec_cat-two-parts.ihex", file("two.hex")));
    const QString before = QDir::currentPath();
    // The current folder belongs to the whole process. A failing QCOMPARE returns from the slot at
    // once, so the guard is what puts the folder back for the tests that follow.
    const auto back = qScopeGuard([&before] { QDir::setCurrent(before); });
    QDir::setCurrent(dir->path());
    window->openInput("two.hex");
    // The relative name has been made whole, so it keeps naming the same file after the current
    // folder changes back.
    QCOMPARE(chooser("Loaddialog")->fileName(), file("two.hex"));
    QCOMPARE(box("ehexloadfile")->text(), QString("two.hex"));
    QCOMPARE(checkedIn("RadioGroup1"), QStringList{"blintelhex"});
    QCOMPARE(chooser("SaveDialog")->fileName(), file("two.bin"));
    // The fixture holds two separate parts. QCOMPARE needs the same type on both sides, hence
    // size_t{2}.
    QCOMPARE(control<MemoryMap>("mapimage")->image().parts.size(), size_t{2});
  }

  // The File menu's Open and Save to are the two "..." buttons, with their keys.
  void fileMenuOpensTheChoosers() {
    // Qt triggers shortcuts only in an active window, so the key presses would have no effect
    // without this.
    showActiveWindow();
    QTest::keyClick(window.get(), Qt::Key_O, Qt::ControlModifier);
    QTest::keyClick(window.get(), Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(desktop->choosers,
             (QStringList{"Loaddialog|All Files (*.bin)|", "SaveDialog|All Files (*.bin)|"}));
    // Nothing has been converted in this window and no recent files are stored, so the submenu has
    // nothing to offer.
    QVERIFY(!control<QMenu>("MenuRecent")->isEnabled());
  }

  // Dragged over the window, a file lights the box it would go to; dropped, the light goes.
  void dragLightsTheBoxItWouldGoTo() {
    // The drag events keep only a pointer to this data, so it has to outlive them all.
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(file("out.bin"))});
    // The colour is read before any event, to prove at the end that it is restored and not merely
    // different from the highlight.
    const QColor base = box("ehexsavefile")->palette().color(QPalette::Base);
    const auto lit = [this](const char* name) {
      return box(name)->palette().color(QPalette::Base) ==
             box(name)->palette().color(QPalette::Highlight);
    };
    QDragEnterEvent enter(QPoint(2, 2), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(box("ehexsavefile"), &enter);
    QVERIFY(lit("ehexsavefile") && !lit("ehexloadfile"));
    // The window is entered without a leave event for the box, yet the light has to move. The
    // window itself counts as the input's side, just as a drop there names the input.
    QDragEnterEvent elsewhere(QPoint(2, 2), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window.get(), &elsewhere);
    QVERIFY(lit("ehexloadfile") && !lit("ehexsavefile"));
    QDragLeaveEvent leave;
    QApplication::sendEvent(window.get(), &leave);
    QVERIFY(!lit("ehexloadfile") && !lit("ehexsavefile"));
    QCOMPARE(box("ehexsavefile")->palette().color(QPalette::Base), base);
  }

  // The boxes show names without their folders; a tooltip shows the whole name.
  void nameBoxesShowTheFullNameOnHover() {
    // One answer for bload and one for bsave. Between the clicks the save box already has a
    // tooltip, for the proposed in.bin; choosing out.bin replaces it.
    desktop->choices = {file("in.hex"), file("out.bin")};
    click("bload");
    QCOMPARE(box("ehexloadfile")->toolTip(), file("in.hex"));
    QCOMPARE(box("ehexsavefile")->toolTip(), file("in.bin"));
    click("bsave");
    QCOMPARE(box("ehexsavefile")->toolTip(), file("out.bin"));
    // The folders stored by the first half would give the bare name a place. With them cleared
    // before the new window is made, bare.hex can only be resolved against the current folder, and
    // its proposed output with it.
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

  // A name holding tags is shown as it is, tags and all, in the question, in a message and an
  // error box, as the accessibility tree reads their text, and in the name boxes' tooltips; it
  // never turns bold or loads an image.
  void namesHoldingTagsAreShownAsTheyAre() {
    const QString name = "<b>x<img src=p.png>.hex";
    const QString question = "Overwrite existing file /d/" + name + " ?";
    // show() is used because exec() would wait for an answer. The text is read through the
    // accessibility interface of the label Qt names "qt_msgbox_label"; if the label or its
    // interface is missing, the result is empty and the comparison fails without a crash.
    const auto shownText = [](QMessageBox& box) {
      box.show();
      auto* const label = box.findChild<QLabel*>("qt_msgbox_label");
      QAccessibleInterface* read = label ? QAccessible::queryAccessibleInterface(label) : nullptr;
      const QString text = read ? read->text(QAccessible::Name) : QString();
      box.hide();
      return text;
    };
    QCOMPARE(shownText(*yesNoQuestion(window.get(), "File exists", question)), question);
    QCOMPARE(shownText(*messageBox(window.get(), "Error opening " + name, false)),
             "Error opening " + name);
    QCOMPARE(shownText(*messageBox(window.get(), name + ": No space left on device", true)),
             name + ": No space left on device");
    desktop->choices = {file(name)};
    click("bload");
    // A tooltip may be read as rich text, so the name has to be escaped in it. Turning it from
    // HTML to plain text must give the name back; unescaped tags would vanish on the way.
    QCOMPARE(QTextDocumentFragment::fromHtml(box("ehexloadfile")->toolTip()).toPlainText(),
             file(name));
    // Only .hex is replaced for the proposed output. The dot inside the src=p.png tag is not the
    // last one and stays.
    QCOMPARE(QTextDocumentFragment::fromHtml(box("ehexsavefile")->toolTip()).toPlainText(),
             file("<b>x<img src=p.png>.bin"));
    // The recent file's entry and a file merged in: their tooltips are the whole name.
    QCOMPARE(
        QTextDocumentFragment::fromHtml(control<QAction>("MenuRecent1")->toolTip()).toPlainText(),
        file(name));
    // The merged file is added straight to the group, without a chooser, and becomes row 0 of the
    // table, whose first column carries the name.
    control<EpromGroup>("geprom")->addMerged(file(name), "8000");
    QCOMPARE(QTextDocumentFragment::fromHtml(control<QTableWidget>("tmerge")->item(0, 0)->toolTip())
                 .toPlainText(),
             file(name));
  }

 private:
  // Takes the two folders in the order Loaddialog, SaveDialog. All settings are cleared first,
  // including formats and recent files, and an empty folder leaves its key absent, as on a first
  // launch.
  static void rememberFolders(const QStringList& folders) {
    QSettings settings = remembered();
    settings.clear();
    if (!folders[0].isEmpty()) settings.setValue("Loaddialog/folder", folders[0]);
    if (!folders[1].isEmpty()) settings.setValue("SaveDialog/folder", folders[1]);
  }

  // A missing key reads as an empty string, so "never stored" compares equal to "" in the tables.
  // The order is the same as in rememberFolders.
  static QStringList rememberedFolders() {
    const QSettings settings = remembered();
    return {settings.value("Loaddialog/folder").toString(),
            settings.value("SaveDialog/folder").toString()};
  }
};

// The class is defined in this source only, so the caller gets it as a QObject, which is all
// QTest::qExec needs to run the slots.
std::unique_ptr<QObject> makeWindowNamesTest() {
  return std::make_unique<WindowNamesTest>();
}

}  // namespace zanthery::gui

#include "window_names_test.moc"
