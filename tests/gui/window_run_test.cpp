// Conversions through the window: the question before an overwrite, the status box's lines and
// their marks, the last line's result, errors that escape a run, and the steps that shape the
// image, against the command line's.
#include "windowtest.h"

namespace zanthery::gui {

class WindowRunTest : public WindowTest {
  Q_OBJECT

 private Q_SLOTS:
  void convertsThroughTheWindow() {
    writeAll(file("in.bin"), "\x01\x02\x03");
    desktop->choices = {file("in.bin"), file("out.prg")};
    click("bload");
    click("bsPRGfile");
    click("bsave");
    typeInto("estartaddress", "c000");
    click("bconvrt");
    QCOMPARE(desktop->choosers, (QStringList{"Loaddialog|All Files (*.bin)|",
                                             "SaveDialog|All Files (*.prg)|" + file("in.prg")}));
    QCOMPARE(box("ehexloadfile")->text(), QString("in.bin"));
    QCOMPARE(box("ehexsavefile")->text(), QString("out.prg"));
    QCOMPARE(status(), lines({"in.bin: input format Binary (.bin), by its extension",
                              "Conversion started", "File to convert : ", file("in.bin"),
                              "Start address   : C000", "Save to         : " + file("out.prg"),
                              "Start address read  C000", "Conversion write started",
                              "File part 1 loaded, startaddress = C000 endaddress = C002",
                              "Bytes in part 1 3", "Total bytes 3", "Conversion finished to ",
                              file("out.prg"), "Written: " + file("out.prg")}));
    QCOMPARE(readAll(file("out.prg")), QByteArray("\x00\xC0\x01\x02\x03", 5));
    QCOMPARE(desktop->messages, QStringList{});
    QCOMPARE(desktop->errors, QStringList{});
  }

  void runsReadTheChoosersNotTheNameBoxes() {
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
    if (!yes) {
      QCOMPARE(status(),
               lines({"in.prg: input format PRG (.prg), by its extension", "Conversion started",
                      "Not converted: overwriting was declined, no file was touched"}));
      QCOMPARE(readAll(file("out.bin")), QByteArray("old"));
      return;
    }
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
    writeAll(file("two0200.bin"), "old 0200");
    writeAll(file("two1000.bin"), "old 1000");
    desktop->choices = {file("two.ihex"), file("two.bin")};
    click("bload");
    click("bsave");
    click("bsBIN");
    const QString question = "File exists|Overwrite existing files " + file("two0200.bin") + ", " +
                             file("two1000.bin") + " ?";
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
    QCOMPARE(desktop->questions, (QStringList{question, question}));
    QCOMPARE(readAll(file("two1000.bin")), QByteArray("\xA9\x00\x8D\x20", 4));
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
    const std::unique_ptr<QMessageBox> question =
        yesNoQuestion(nullptr, "File exists", "Overwrite existing file /d/out.bin ?");
    QCOMPARE(question->windowTitle(), QString("File exists"));
    QCOMPARE(question->text(), QString("Overwrite existing file /d/out.bin ?"));
    QCOMPARE(question->icon(), QMessageBox::Question);
    QCOMPARE(question->standardButtons(), QMessageBox::Yes | QMessageBox::No);
    QCOMPARE(question->defaultButton(), question->button(QMessageBox::No));
    question->open();
    QVERIFY(QTest::qWaitForWindowExposed(question.get()));
    QTest::keyClick(question->focusWidget(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QVERIFY(!question->isVisible());
    QCOMPARE(question->result(), int(QMessageBox::No));
  }

  void showsAnErrorThatEscapesTheRunAndCarriesOn_data() {
    QTest::addColumn<QByteArray>("input");  // the bytes of in.tap, a KIM-1 tape or not
    QTest::addColumn<QString>("format");    // the input format's button
    QTest::addColumn<QString>("output");
    QTest::addColumn<QString>("error");
    QTest::addColumn<QStringList>("linesBefore");
    const QStringList header{"Conversion started", "File to convert : ", "<in>",
                             "Start address   : 0000"};
    QTest::newRow("input cut short")
        << QByteArray("*\x01\x00\x02\x02\x02\xA9\x00", 8) << "blkimtape"
        << "<out>"
        << "<in>: Read past end of file" << header + QStringList{"Save to         : <out>"};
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
    desktop->answerYes = true;
    desktop->choices = {in, output.replace("<out>", out)};
    click("bload");
    click("bsave");
    click(qPrintable(format));
    memostatusClear();
    click("bconvrt");
    QCOMPARE(desktop->errors, QStringList{error.replace("<in>", in)});
    linesBefore.replaceInStrings("<in>", in);
    linesBefore.replaceInStrings("<out>", out);
    linesBefore.append("Not converted: " + error);
    QCOMPARE(status(), lines(linesBefore));

    desktop->choices = {file("good.bin"), out};
    click("bload");
    click("bsave");
    click("blbin");
    memostatusClear();
    click("bconvrt");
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

  void convertsTheFilesTheNameBoxesShow() {
    writeAll(file("in.bin"), "\x01");
    writeAll(file("other.bin"), "\x02\x03");
    desktop->choices = {file("in.bin"), file("out.bin")};
    click("bload");
    click("bsave");
    showActiveWindow();
    retype("ehexloadfile", "other.bin");
    QTest::keyClick(box("ehexloadfile"), Qt::Key_Return);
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
    QCOMPARE(readAll(file("out.bin")), QByteArray("<missing>"));
  }

  void ctrlReturnConvertsFromAnywhere_data() {
    QTest::addColumn<QString>("focus");
    QTest::addColumn<int>("key");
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
    writeAll(file("typed.bin"), "\x43");
    desktop->choices = {file("in.bin"), file("out.hex")};
    click("bload");
    click("bsave");
    showActiveWindow();
    QString in = file("in.bin");
    QString out = file("out.hex");
    if (focus == "ehexloadfile") in = file("typed.bin");
    if (focus == "ehexsavefile") out = file("typed.hex");
    if (focus.startsWith("ehex")) {
      retype(qPrintable(focus), QFileInfo(focus == "ehexloadfile" ? in : out).fileName());
    } else {
      control<QWidget>(focus)->setFocus(Qt::TabFocusReason);
    }
    memostatusClear();
    const Qt::KeyboardModifiers keypad = key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier;
    QTest::keyClick(QApplication::focusWidget(), Qt::Key(key), Qt::ControlModifier | keypad);
    const QStringList shown = status().split('\n');
    QCOMPARE(shown.mid(shown.indexOf("Conversion started") + 1, 2),
             (QStringList{"File to convert : ", in}));
    QCOMPARE(status().split('\n').last(), "Written: " + out);
    QCOMPARE(desktop->messages, QStringList{});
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
    QCOMPARE(readAll(file("a2.ihex")), QByteArray(":01000000EA15\n:00000001FF\n"));
  }

  void aBareNameThatCannotBeOpenedSaysWhereItWasLookedFor_data() {
    QTest::addColumn<bool>("folderKnown");
    QTest::newRow("a folder chosen before") << true;
    QTest::newRow("no folder known") << false;
  }

  void aBareNameThatCannotBeOpenedSaysWhereItWasLookedFor() {
    QFETCH(bool, folderKnown);
    if (folderKnown) {
      desktop->choices = {file("first.bin")};
      click("bload");
    }
    showActiveWindow();
    retype("ehexloadfile", "missing.bin");
    QTest::keyClick(box("ehexloadfile"), Qt::Key_Return);
    retype("ehexsavefile", file("out.ihex"));
    QTest::keyClick(box("ehexsavefile"), Qt::Key_Return);
    click("bconvrt");
    const QString looked = folderKnown ? file("missing.bin") : QString("missing.bin");
    const QString folder =
        folderKnown ? dir->path() : QDir::currentPath() + ", the folder Zanthery was started in";
    QCOMPARE(desktop->messages,
             QStringList{"Error opening " + looked +
                         "  No such file or directory\nA name typed without its folder is looked "
                         "up in " +
                         folder});
    QCOMPARE(status().split('\n').last(),
             "Not converted: Error opening " + looked + "  No such file or directory");

    desktop->messages.clear();
    retype("ehexloadfile", file("gone.bin"));
    QTest::keyClick(box("ehexloadfile"), Qt::Key_Return);
    click("bconvrt");
    QCOMPARE(desktop->messages,
             QStringList{"Error opening " + file("gone.bin") + "  No such file or directory"});
  }

  // After the run's own "Error is" line: where the read failed.
  void showsWhereAReadFailed() {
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
               "Not converted: the file to convert could not be read as Intel HEX (.ihex): "
               "Checksum error in data reords"}));
  }

  void lastLineTellsTheResult_data() {
    QTest::addColumn<QString>("fixture");  // copied in as "in" with the input's extension
    QTest::addColumn<QString>("input");    // the input format's button
    QTest::addColumn<QString>("output");   // the output format's button
    QTest::addColumn<QString>("outName");
    QTest::addColumn<QStringList>("after");    // the lines after the header lines, or all of them
    QTest::addColumn<QStringList>("written");  // the files there afterwards
    const QString ihex = "intelhex/srec_cat-two-parts.ihex";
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
                       "Not converted: the file to convert could not be read as KIM-1 Tape (.tap): "
                       "Not the start of a KIM-1 tape file"}
        << QStringList{"in.ihex"};
    QTest::newRow("empty input") << ""
                                 << "blapple1"
                                 << "bsBIN"
                                 << "two.bin"
                                 << QStringList{"Error: Empty input file, nothing to convert to",
                                                "Not converted: the file to convert holds no data"}
                                 << QStringList{"in.ahex"};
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
    const QString in = file(written[0]);
    if (fixture.isEmpty()) {
      writeAll(in, "");
    } else {
      QVERIFY(QFile::copy(QString(ZANTHERY_FIXTURES "/") + fixture, in));
    }
    desktop->choices = {in, file(outName)};
    click("bload");
    click("bsave");
    click(qPrintable(input));
    click(qPrintable(output));
    const int before = static_cast<int>(status().count('\n')) + 1;
    click("bconvrt");
    QStringList shown = status().split('\n').mid(before);
    if (shown.size() > 5 && shown[4].startsWith("Save to")) shown = shown.mid(5);
    after.replaceInStrings("<out>", file(outName));
    after.replaceInStrings("<dir>", dir->path());
    QCOMPARE(shown, after);
    QCOMPARE(QDir(dir->path()).entryList(QDir::Files), written);
    QCOMPARE(desktop->errors, QStringList{});
  }

  void resultLineTellsHowTheRunEnded_data() {
    QTest::addColumn<QString>("fixture");  // copied in under `inName`
    QTest::addColumn<QString>("inName");
    QTest::addColumn<QString>("output");  // the output format's button
    QTest::addColumn<QString>("outName");
    QTest::addColumn<QString>("result");
    QTest::addColumn<int>("kind");
    QTest::newRow("a file a part")
        << "intelhex/srec_cat-two-parts.ihex"
        << "two.ihex"
        << "bsBIN"
        << "two.bin"
        << "2 files written: two0200.bin, two1000.bin" << int(ResultLine::Kind::Written);
    QTest::newRow("one file") << "intelhex/srec_cat-two-parts.ihex"
                              << "two.ihex"
                              << "bsmotosrec"
                              << "two.srec"
                              << "1 file written: two.srec" << int(ResultLine::Kind::Written);
    QTest::newRow("a warning") << "plainhex/xxd-dump-with-offsets.hex"
                               << "dump.hex"
                               << "bsintelhex"
                               << "dump.ihex"
                               << "Written with 1 warning: dump.ihex"
                               << int(ResultLine::Kind::Warned);
    QTest::newRow("damaged Intel HEX named .hex")
        << "intelhex/srec_cat-two-parts.ihex"
        << "bad.hex"
        << "bsBIN"
        << "bad.bin"
        << "Not converted: the file to convert could not be read as Intel HEX (.ihex): Checksum "
           "error in data reords"
        << int(ResultLine::Kind::NotConverted);
    QTest::newRow("nothing to write to") << "intelhex/srec_cat-two-parts.ihex"
                                         << "two.ihex"
                                         << "bsBIN"
                                         << ""
                                         << "Not converted: Missing name for file to save into"
                                         << int(ResultLine::Kind::NotConverted);
  }

  // Below the status box, in words, an icon and a colour of its own for each way a run ends,
  // with the folder of what was written a click away.
  void resultLineTellsHowTheRunEnded() {
    QFETCH(QString, fixture);
    QFETCH(QString, inName);
    QFETCH(QString, output);
    QFETCH(QString, outName);
    QFETCH(QString, result);
    QFETCH(int, kind);
    QVERIFY(QFile::copy(QString(ZANTHERY_FIXTURES "/") + fixture, file(inName)));
    // One record's checksum off by one: the records still say what the file is.
    if (inName == "bad.hex") writeAll(file(inName), readAll(file(inName)).replace("E0\n", "E1\n"));
    desktop->choices = {file(inName)};
    click("bload");
    click(qPrintable(output));
    if (outName.isEmpty()) {
      chooser("SaveDialog")->setFileName({});
    } else {
      desktop->choices = {file(outName)};
      click("bsave");
    }
    auto* line = control<ResultLine>("presult");
    QCOMPARE(line->kind(), ResultLine::Kind::None);
    click("bconvrt");
    QCOMPARE(control<QLabel>("lresult")->text(), result);
    QCOMPARE(int(line->kind()), kind);
    QAccessibleInterface* read = QAccessible::queryAccessibleInterface(line);
    QCOMPARE(read->text(QAccessible::Name), result);
    // The words in the colour of their kind, which the status box's marks share.
    const QColor colour = control<QLabel>("lresult")->palette().color(QPalette::WindowText);
    QCOMPARE(colour, ResultLine::colourOf(line->kind(), window->palette().color(QPalette::Window)));
    QCOMPARE(status().split('\n').last().startsWith("Not converted: "),
             kind == int(ResultLine::Kind::NotConverted));
    auto* folder = control<QPushButton>("bopenfolder");
    QCOMPARE(folder->isEnabled(), kind != int(ResultLine::Kind::NotConverted));
    if (!folder->isEnabled()) return;
    folder->click();
    QCOMPARE(desktop->opened, QList<QUrl>{QUrl::fromLocalFile(dir->path())});
    desktop->openFails = true;
    folder->click();
    QCOMPARE(desktop->messages, QStringList{"The desktop could not open the folder " + dir->path() +
                                            "; open it by hand"});
  }

  // Each run begins below a rule; Clear in the box's menu empties it.
  void runsAreSetApartAndTheBoxClears() {
    writeAll(file("in.bin"), "\x42");
    desktop->choices = {file("in.bin"), file("out.bin")};
    click("bload");
    click("bsave");
    desktop->answerYes = true;
    click("bconvrt");
    click("bconvrt");
    auto* box = control<QPlainTextEdit>("memostatus");
    QStringList ruled;
    for (QTextBlock block = box->document()->begin(); block.isValid(); block = block.next()) {
      if (block.userState() == 1) ruled << block.text();
    }
    QCOMPARE(ruled, (QStringList{"Conversion started", "Conversion started"}));
    const std::unique_ptr<QMenu> menu(control<StatusBox>("memostatus")->createMenu());
    QAction* clearing = menu->findChild<QAction*>("MenuClear");
    QVERIFY(clearing && clearing->isEnabled());
    QCOMPARE(clearing->text(), QString("Clear"));
    clearing->trigger();
    QCOMPARE(status(), QString());
    QCOMPARE(control<QLabel>("lresult")->text(), QString("1 file written: out.bin"));
  }

  void convertingOntoItselfAsksItsOwnQuestion_data() {
    QTest::addColumn<bool>("yes");
    QTest::newRow("no") << false;
    QTest::newRow("yes") << true;
  }

  // The file being converted, chosen as the output too: the question says so, and No touches
  // nothing.
  void convertingOntoItselfAsksItsOwnQuestion() {
    QFETCH(bool, yes);
    writeAll(file("in.bin"), "\x42\x43");
    desktop->choices = {file("in.bin"), file("in.bin")};
    click("bload");
    click("bsave");
    desktop->answerYes = yes;
    click("bconvrt");
    QCOMPARE(desktop->questions, QStringList{"Replace the file being converted|" + file("in.bin") +
                                             " is the file being converted: replace it?"});
    QCOMPARE(readAll(file("in.bin")), QByteArray("\x42\x43"));
    QCOMPARE(control<QLabel>("lresult")->text(),
             yes ? "1 file written: in.bin"
                 : "Not converted: overwriting was declined, no file was touched");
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
    QCOMPARE(shown.mid(5, warnings.size()), warnings);
    QVERIFY(shown[5 + warnings.size()].startsWith("Start address read  "));
    QCOMPARE(shown.last(), "Written: " + file("out.ihex") + ", 1 warning");
    // The last line shows in the warning's colour, without the word that marks a warning.
    const QTextDocument* text = control<QPlainTextEdit>("memostatus")->document();
    const auto colourOf = [text](int line) {
      return text->findBlockByNumber(line).begin().fragment().charFormat().foreground().color();
    };
    QCOMPARE(colourOf(text->blockCount() - 1), colourOf(5));
  }

  // A file whose records fail is read as their shape shows, whatever its name, and fails with
  // its reason; one whose content contradicts the button the window checked is not read until
  // the person checks it. A run that warned ends in the warnings' colour, with their count.
  void aSuspectFileIsNeverConvertedInSilence() {
    writeAll(file("bad.hex"), ":0100000001FF\n:00000001FF\n");
    QByteArray binary;
    for (int c = 0; c < 512; ++c)
      binary += static_cast<char>((c * 37 + 11) & 0xFF);
    writeAll(file("p.hex"), binary);
    desktop->choices = {file("bad.hex"), file("out.bin")};
    click("bload");
    click("bsave");
    QCOMPARE(status().split('\n').first(),
             "bad.hex holds Intel HEX records; the record at line 1 fails its checksum: input "
             "format Intel HEX (.ihex), not HEX (.hex) as its extension says");
    click("bconvrt");
    QCOMPARE(status().split('\n').last(),
             "Not converted: the file to convert could not be read as Intel HEX (.ihex): "
             "Checksum error in data reords");

    memostatusClear();
    desktop->choices = {file("p.hex")};
    click("bload");
    QCOMPARE(status(),
             "p.hex: input format HEX (.hex), by its extension, but it holds binary bytes, not "
             "plain hex digits");
    click("bconvrt");
    const QString refusal =
        "p.hex: not read: it holds binary bytes, not plain hex digits; click Binary (.bin) to "
        "read it as raw binary, or click HEX (.hex) to read it as plain hex anyway";
    QCOMPARE(desktop->messages, QStringList{});
    QCOMPARE(status().split('\n').mid(6),
             (QStringList{"Error: " + refusal, "Not converted: " + refusal}));
    QCOMPARE(QDir(dir->path()).entryList(QDir::Files), (QStringList{"bad.hex", "p.hex"}));

    // Checked by the person, it is read, and the run ends in the warnings' colour.
    click("blhex");
    click("bconvrt");
    QCOMPARE(status().split('\n').last(), "Written: " + file("out.bin") + ", 1 warning");
    QCOMPARE(control<QLabel>("lresult")->text(), QString("Written with 1 warning: out.bin"));
    QCOMPARE(control<ResultLine>("presult")->kind(), ResultLine::Kind::Warned);
  }

  // A word a screen reader reads, and a colour: failures and warnings apart from progress.
  void failuresAndWarningsAreMarked() {
    QVERIFY(QFile::copy(ZANTHERY_FIXTURES "/plainhex/xxd-dump-with-offsets.hex", file("in.hex")));
    desktop->choices = {file("in.hex"), file("missing/out.bin")};
    click("bload");
    click("bsave");
    memostatusClear();
    click("bconvrt");
    QStringList colours;  // each colour by the order it first shows in
    QStringList shown;
    const QTextDocument* text = control<QPlainTextEdit>("memostatus")->document();
    for (QTextBlock block = text->begin(); block.isValid(); block = block.next()) {
      const QBrush brush = block.begin().fragment().charFormat().foreground();
      QString colour = "plain";
      if (brush.style() != Qt::NoBrush) {
        if (!colours.contains(brush.color().name())) colours << brush.color().name();
        colour = QString("colour %1").arg(colours.indexOf(brush.color().name()) + 1);
      }
      shown << colour + "|" + block.text().section(' ', 0, 1);
    }
    QCOMPARE(shown, (QStringList{"plain|Conversion started", "plain|File to",
                                 "plain|" + file("in.hex"), "plain|Start address", "plain|Save to",
                                 "colour 1|Warning: in.hex:", "plain|Start address",
                                 "plain|Conversion write", "colour 2|Error: Conversion",
                                 "colour 2|Error: Error", "colour 2|Not converted:"}));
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
    row("offset up, a file a part", two, "bsBIN", "out.bin", {"+1000", "", "", "", ""},
        {"--offset", "+1000"}, {"Image moved by +1000", "Conversion write started"},
        {"out1200.bin", "out2000.bin"});
    row("offset down", two, "bsintelhex", "out.ihex", {"-$200", "", "", "", ""},
        {"--offset", "-$200"}, {"Image moved by -0200", "Conversion write started"}, {"out.ihex"});
    row("offset to, lower case, blanks around", two, "bsmotosrec", "out.srec",
        {" =e000 ", "", "", "", ""}, {"--offset", "=e000"},
        {"Image moved by +DE00 to start at E000", "Conversion write started"}, {"out.srec"});
    row("crop", two, "bsBIN", "out.bin", {"", "0200-020F", "", "", ""}, {"--crop", "0200-020F"},
        {"Image cropped to 0200-020F", "Conversion write started"}, {"out.bin"});
    row("crop by length", two, "bshex", "out.hex", {"", "1000+2", "", "", ""}, {"--crop", "1000+2"},
        {"Image cropped to 1000-1001", "Conversion write started"}, {"out.hex"});
    row("join", "intelhex/three-parts-gap-overlap.ihex", "bsintelhex", "out.ihex",
        {"", "", "join", "", ""}, {"--join"},
        {"Image joined from 3 parts into 2", "Conversion write started"}, {"out.ihex"});
    row("fill from the lowest to the highest", two, "bsBIN", "out.bin", {"", "", "", "ff", ""},
        {"--fill", "ff"}, {"Image filled with FF from 0200 to 1003", "Conversion write started"},
        {"out.bin"});
    row("fill a range", two, "bsBIN", "out.bin", {"", "", "", "EA", "0000-1FFF"},
        {"--fill", "EA:0000-1FFF"},
        {"Image filled with EA from 0000 to 1FFF", "Conversion write started"}, {"out.bin"});
    row("every step, an EPROM image", two, "bsBIN", "rom.bin",
        {"+E000", "E000-FFFF", "join", "FF", "E000-FFFF"},
        {"--offset", "+E000", "--crop", "E000-FFFF", "--join", "--fill", "FF:E000-FFFF"},
        {"Image moved by +E000", "Image cropped to E000-FFFF", "Image joined from 2 parts into 2",
         "Image filled with FF from E000 to FFFF", "Conversion write started"},
        {"rom.bin"});
    row("a crop that keeps nothing", two, "bsBIN", "out.bin", {"", "8000-8FFF", "", "", ""},
        {"--crop", "8000-8FFF"}, {"Conversion failed Nothing of the image lies in 8000-8FFF"}, {});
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
    const char* const stepBoxes[] = {"eoffset", "ecrop", nullptr, "efillbyte", "efillrange"};
    for (int i = 0; i < 5; ++i) {
      if (stepBoxes[i]) typeInto(stepBoxes[i], boxes[i]);
    }
    if (boxes[2] == "join") click("chkjoin");
    memostatusClear();
    click("bconvrt");
    QStringList shown = status().split('\n');
    const QString result = shown.takeLast();
    const qsizetype read = shown.indexOf("Start address read  0000");
    QVERIFY(read > 0);
    QCOMPARE(shown.mid(read + 1, said.size()).replaceInStrings(QRegularExpression("^Error: "), ""),
             said);
    QStringList names;
    for (const QString& name : written)
      names << file(name);
    const QString failed = "Conversion failed ";
    // Parts that overlap are warned of after the read (the join row), and the last line counts
    // the warnings.
    const qsizetype warnings = shown.filter(QRegularExpression("^Warning: ")).size();
    const QString warned =
        warnings == 0 ? "" : QString(", %1 warning%2").arg(warnings).arg(warnings == 1 ? "" : "s");
    QCOMPARE(result, written.isEmpty() ? "Not converted: " + said.last().sliced(failed.size())
                                       : "Written: " + names.join(", ") + warned);
    QCOMPARE(QDir(dir->path()).entryList(QDir::Files), QStringList{"in.ihex"} + written);

    const QString byWindow = file("window");
    QVERIFY(QDir().mkdir(byWindow));
    for (const QString& name : written)
      QVERIFY(QFile::rename(file(name), byWindow + "/" + name));
    QProcess cli;
    cli.start(ZANTHERY_CLI, QStringList{"--from", "ihex", "--to", QFileInfo(outName).suffix()} +
                                options + QStringList{file("in.ihex"), file(outName)});
    QVERIFY(cli.waitForFinished());
    QCOMPARE(cli.exitCode(), written.isEmpty() ? 1 : 0);
    shown.removeIf([](const QString& line) { return line.startsWith("Warning: "); });
    QCOMPARE(QString::fromUtf8(cli.readAllStandardOutput()),
             shown.replaceInStrings(QRegularExpression("^Error: "), "").join('\n') + '\n');
    QCOMPARE(QDir(dir->path()).entryList(QDir::Files), QStringList{"in.ihex"} + written);
    for (const QString& name : written)
      QCOMPARE(readAll(byWindow + "/" + name), readAll(file(name)));
  }
};

// The EPROM settings write the bytes zanthery-cli writes with the options they stand for, and
// say what the run did in the same lines.
class WindowEpromTest : public WindowTest {
  Q_OBJECT

 private Q_SLOTS:
  void epromSettingsWriteWhatTheCommandLineWrites_data() {
    QTest::addColumn<QString>("output");  // the output format's button
    QTest::addColumn<QString>("outName");
    QTest::addColumn<QStringList>("settings");  // "name=value": a box's text, a combo's text,
                                                // "check" for a check box
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QStringList>("written");
    const auto row = [](const char* tag, const char* output, const char* outName,
                        const QStringList& settings, const QStringList& options,
                        const QStringList& written) {
      QTest::newRow(tag) << output << outName << settings << options << written;
    };
    row("chips of a 2716", "bsBIN", "rom.bin", {"cchipsize=2716"}, {"--chip", "2716"},
        {"rom0000.bin", "rom1000.bin"});
    row("mirrored", "bsBIN", "rom.bin", {"cchipsize=2716", "cmirror=2732"},
        {"--chip", "2716", "--mirror", "2732"}, {"rom0000.bin", "rom1000.bin"});
    row("an execution address", "bsmotosrec", "out.srec", {"eexec=e000"}, {"--exec", "e000"},
        {"out.srec"});
    row("no execution address", "bsmotosrec", "out.srec", {"eexec=none"}, {"--no-exec"},
        {"out.srec"});
    row("lines of 8 bytes, CR LF", "bsintelhex", "out.ihex", {"elinebytes=8", "chkcrlf=check"},
        {"--line-bytes", "8", "--crlf"}, {"out.ihex"});
    row("a checksum", "bsintelhex", "out.ihex",
        {"cchecksum=crc16-xmodem", "echecksumrange=0200-0213", "echecksumat=0300",
         "chkchecksumbe=check"},
        {"--checksum", "crc16-xmodem:0200-0213@0300,be"}, {"out.ihex"});
    row("byte lanes", "bsBIN", "out.bin", {"clanes=2", "efillbyte=ff"},
        {"--lanes", "2", "--fill", "ff"}, {"out_0.bin", "out_1.bin"});
    row("merged at an address", "bsintelhex", "out.ihex", {"merge=more.bin@8000"}, {"-m"},
        {"out.ihex"});
  }

  void epromSettingsWriteWhatTheCommandLineWrites() {
    QFETCH(QString, output);
    QFETCH(QString, outName);
    QFETCH(QStringList, settings);
    QFETCH(QStringList, options);
    QFETCH(QStringList, written);
    QVERIFY(QFile::copy(ZANTHERY_FIXTURES "/intelhex/srec_cat-two-parts.ihex", file("in.ihex")));
    writeAll(file("more.bin"), "\xEA\xEA\x60");
    desktop->choices = {file("in.ihex"), file(outName)};
    click("bload");
    click("bsave");
    click(qPrintable(output));
    QStringList inputs{file("in.ihex")};
    for (const QString& setting : settings) {
      const QString name = setting.section('=', 0, 0);
      const QString value = setting.section('=', 1);
      if (name == "merge") {
        window->findChild<EpromGroup*>("geprom")->addMerged(file(value.section('@', 0, 0)),
                                                            value.section('@', 1));
        inputs << file(value);
      } else if (auto* combo = window->findChild<QComboBox*>(name)) {
        combo->setCurrentText(value);
      } else if (value == "check") {
        control<QCheckBox>(name)->setChecked(true);
      } else {
        box(qPrintable(name))->setText(value);
      }
    }
    memostatusClear();
    click("bconvrt");
    QStringList names;
    for (const QString& name : written)
      names << file(name);
    QStringList shown = status().split('\n');
    QCOMPARE(shown.takeLast(), "Written: " + names.join(", "));
    const QString byWindow = file("window");
    QVERIFY(QDir().mkdir(byWindow));
    for (const QString& name : written)
      QVERIFY(QFile::rename(file(name), byWindow + "/" + name));
    QProcess cli;
    // Each input read as its content says, as the window reads the files merged.
    const QString to = QString::fromUtf8(window->checkedOutputFormat().key);
    cli.start(ZANTHERY_CLI,
              QStringList{"--to", to} + options + inputs + QStringList{file(outName)});
    QVERIFY(cli.waitForFinished());
    QCOMPARE(cli.exitCode(), 0);
    shown.removeIf([](const QString& line) { return line.startsWith("Warning: "); });
    QCOMPARE(QString::fromUtf8(cli.readAllStandardOutput()), shown.join('\n') + '\n');
    for (const QString& name : written)
      QCOMPARE(readAll(byWindow + "/" + name), readAll(file(name)));
  }

  // A file merged in is read as its content and extension say; plain hex that only its name
  // names, holding binary bytes, is not read, as the command line refuses it.
  void aMergedFileIsReadAsItsContentSays() {
    writeAll(file("in.bin"), "\x42");
    writeAll(file("junk.hex"), QByteArray("\x00\x01\x02\xFF\xFE\x80\x90\x11", 8));
    desktop->choices = {file("in.bin"), file("out.bin")};
    click("bload");
    click("bsave");
    window->findChild<EpromGroup*>("geprom")->addMerged(file("junk.hex"), "8000");
    click("bconvrt");
    QVERIFY2(control<QLabel>("lresult")->text().startsWith(
                 "Not converted: junk.hex: not read: it holds binary bytes"),
             qPrintable(control<QLabel>("lresult")->text()));
    QCOMPARE(QDir(dir->path()).entryList(QDir::Files), (QStringList{"in.bin", "junk.hex"}));
  }

  // Merged files that name different execution addresses: the image keeps the first's, and a
  // warning after the merge says so, counted at the end as every warning is.
  void mergedExecutionAddressesThatDifferAreWarnedOf() {
    QVERIFY(QFile::copy(ZANTHERY_FIXTURES "/intelhex/srec_cat-16-bit-end-record-0300.ihex",
                        file("a.ihex")));
    QVERIFY(
        QFile::copy(ZANTHERY_FIXTURES "/srecord/srec_cat-at-1000-start-1000.srec", file("b.srec")));
    desktop->choices = {file("a.ihex"), file("out.srec")};
    click("bload");
    click("bsave");
    click("bsmotosrec");
    window->findChild<EpromGroup*>("geprom")->addMerged(file("b.srec"), "");
    memostatusClear();
    click("bconvrt");
    const QStringList shown = status().split('\n');
    const qsizetype merged = shown.indexOf("Image merged from 2 files");
    QVERIFY2(merged > 0, qPrintable(status()));
    QCOMPARE(shown[merged + 1],
             "Warning: Inputs name different execution addresses: " + file("a.ihex") + " 0300, " +
                 file("b.srec") + " 1000; the image keeps 0300, " + file("a.ihex") +
                 "'s, the first named (--overlap last keeps the last); --exec "
                 "HEX sets one");
    QCOMPARE(shown.last(), "Written: " + file("out.srec") + ", 1 warning");
    QVERIFY(readAll(file("out.srec")).endsWith("S9030300F9\n"));
  }

  // One line a file written, before the result, as --hashes prints them.
  void hashesOfTheFilesWritten() {
    writeAll(file("in.bin"), "abc");
    desktop->choices = {file("in.bin"), file("out.bin")};
    click("bload");
    click("bsave");
    control<QCheckBox>("chkhashes")->setChecked(true);
    click("bconvrt");
    const QStringList shown = status().split('\n');
    QCOMPARE(shown.mid(shown.size() - 2),
             (QStringList{file("out.bin") +
                              " size 3 crc 352441c2 md5 900150983cd24fb0d6963f7d28e17f72 sha1 "
                              "a9993e364706816aba3e25717850c26c9cd0d89d",
                          "Written: " + file("out.bin")}));
  }

  void settingsAreCheckedBeforeARun_data() {
    QTest::addColumn<QStringList>("settings");
    QTest::addColumn<QString>("refusal");
    QTest::newRow("a chip of no size") << QStringList{"cchipsize=2765"}
                                       << "Not a valid chip size, must be an EPROM as 2764 or "
                                          "27C256, a size as 8K, or a power of two in hex";
    QTest::newRow("a mirror smaller than its chip")
        << QStringList{"cchipsize=2764", "cmirror=2716"}
        << "Mirror to needs a chip size, and one no larger than it";
    QTest::newRow("a checksum without its address")
        << QStringList{"cchecksum=crc32"}
        << "A checksum needs the address it is written at, hex 0 .. FFFF";
    QTest::newRow("too many bytes a line for S-records")
        << QStringList{"elinebytes=253"}
        << "Not a valid number of bytes per line for Motorola Srec (.srec), must be 1 .. 252";
    QTest::newRow("an execution address not hex")
        << QStringList{"eexec=start"}
        << "Not a valid execution address, must be keep, none, or hex 0 .. FFFF";
  }

  void settingsAreCheckedBeforeARun() {
    QFETCH(QStringList, settings);
    QFETCH(QString, refusal);
    writeAll(file("in.bin"), "\x42");
    desktop->choices = {file("in.bin"), file("out.srec")};
    click("bload");
    click("bsave");
    for (const QString& setting : settings) {
      const QString name = setting.section('=', 0, 0);
      if (auto* combo = window->findChild<QComboBox*>(name)) {
        combo->setCurrentText(setting.section('=', 1));
      } else {
        box(qPrintable(name))->setText(setting.section('=', 1));
      }
    }
    click("bconvrt");
    QCOMPARE(desktop->messages, QStringList{refusal});
    QCOMPARE(control<QLabel>("lresult")->text(), "Not converted: " + refusal);
    QCOMPARE(QDir(dir->path()).entryList(QDir::Files), QStringList{"in.bin"});
  }
};

std::unique_ptr<QObject> makeWindowEpromTest() {
  return std::make_unique<WindowEpromTest>();
}

std::unique_ptr<QObject> makeWindowRunTest() {
  return std::make_unique<WindowRunTest>();
}

}  // namespace zanthery::gui

#include "window_run_test.moc"
