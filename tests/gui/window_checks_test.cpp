// The boxes whose text is checked: as their editing is done, and before every run.
#include "windowtest.h"

namespace zanthery::gui {

// Qt Test runs each private slot as a test, once for each row of the slot with the same name and
// _data. The tests put a text into a box, by keys or directly, then look at the message shown, the
// text left and the widget in focus. Between them they cover the moments of a check: Enter, the
// loss of focus and the start of a run.
class WindowChecksTest : public WindowTest {
  Q_OBJECT

 private Q_SLOTS:
  void boxIsCheckedOnEnter_data() {
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("refusal");  // the message, empty where the text stands
    QTest::addColumn<QString>("kept");     // the box's text after the message, selected
    // The messages are written out in full and compared whole, so a change to the wording in the
    // window has to be made here too.
    const QString start = "Not a valid start address, must be hex 0 .. FFFF";
    const QString tape = "Not a valid Tape ID, must be hex 00 .. FF";
    const QString offset = "Not a valid offset, must be +HEX, -HEX or =HEX, HEX 0 .. FFFF";
    const QString crop =
        "Not a valid range to crop to, must be hex START-END or START+LEN, END from START to FFFF";
    const QString fillByte = "Not a valid fill byte, must be hex 00 .. FF";
    const QString fillRange =
        "Not a valid fill range, must be hex START-END or START+LEN, END from START to FFFF";
    const auto row = [](const char* tag, const char* box, const QString& typed,
                        const QString& refusal, const QString& kept) {
      QTest::newRow(tag) << box << typed << refusal << kept;
    };
    // An accepted text must stay exactly as typed: the dollar sign, lower case and blanks around
    // it are not tidied away.
    const auto stands = [&row](const char* tag, const char* box, const QString& typed) {
      row(tag, box, typed, "", typed);
    };
    // The start address and the Tape ID fall back to their default when refused. The other boxes
    // keep the refused text, so that it can be corrected.
    row("too big", "estartaddress", "12345", start, "0000");
    row("one past the image", "estartaddress", "10000", start, "0000");
    row("not hex", "estartaddress", "G1", start, "0000");
    // An empty start address or Tape ID is refused, while the offset, crop and fill boxes may be
    // empty, which the rows named "no ..." check.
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
    // The length counts the start itself: E000+2001 ends at 10000, one past the top, while
    // E000+2000 below ends at FFFF and stands.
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
    // Two bytes from FFFF would end at 10000, so even the shortest overrun is refused.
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
    // The Tape ID box is used, and so can be typed into, with a tape.
    click("bsKIMtape");
    // Qt reports a focus widget only for an active window, so the window has to be active before
    // the focus can be compared.
    showActiveWindow();
    retype(qPrintable(box), typed);
    // `this->` is needed because the fetched string `box` hides the method of the same name.
    QTest::keyClick(this->box(qPrintable(box)), Qt::Key_Return);
    QCOMPARE(desktop->messages, refusal.isEmpty() ? QStringList{} : QStringList{refusal});
    QCOMPARE(this->box(qPrintable(box))->text(), kept);
    QCOMPARE(QApplication::focusWidget(), this->box(qPrintable(box)));
    // An accepted text has no message after it, so there is no selection to check.
    if (refusal.isEmpty()) return;
    QCOMPARE(this->box(qPrintable(box))->selectedText(), kept);
    // Shows that the selection is real: without it the new character would join the old text and
    // not replace it.
    QTest::keyClicks(QApplication::focusWidget(), "1");
    QCOMPARE(this->box(qPrintable(box))->text(), QString("1"));
  }

  // One text, 12345, is wrong for all six boxes: too large for an address, a Tape ID or a fill
  // byte, without a sign for an offset and without an end for a range.
  void boxIsCheckedWhenFocusLeaves_data() {
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("refusal");
    QTest::addColumn<QString>("kept");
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
    click("bsKIMtape");
    showActiveWindow();
    retype(qPrintable(box), "12345");
    // Moves the focus as the Tab key would, with no Enter before it, so the check has to come from
    // leaving the box.
    control<QWidget>("ehexloadfile")->setFocus(Qt::TabFocusReason);
    // Exactly one message: handing the focus back to the refused box must not set off a second.
    QCOMPARE(desktop->messages, QStringList{refusal});
    QCOMPARE(this->box(qPrintable(box))->selectedText(), kept);
    QCOMPARE(QApplication::focusWidget(), this->box(qPrintable(box)));
  }

  void runNeverStartsWithAnUncheckedBox_data() {
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("output");
    QTest::addColumn<QString>("refusal");
    // Differs from `box` in the last row alone.
    QTest::addColumn<QString>("focus");  // the box refused
    const auto row = [](const char* tag, const char* box, const char* text, const char* output,
                        const char* refusal, const char* focus) {
      QTest::newRow(tag) << box << text << output << refusal << focus;
    };
    const char* const start = "Not a valid start address, must be hex 0 .. FFFF";
    const char* const tape = "Not a valid Tape ID, must be hex 00 .. FF";
    row("Start address", "estartaddress", "12345", "bsBIN", start, "estartaddress");
    row("Start address not hex", "estartaddress", "zz", "bsBIN", start, "estartaddress");
    // This row writes a tape, the output that uses the Tape ID; the others write a binary file.
    row("Tape ID of a tape written", "etapeID", "zz", "bsKIMtape", tape, "etapeID");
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
    // The range 0-FF is valid in itself but has no byte to fill with, so the message and the focus
    // go to the fill byte box, which is the one left empty.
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
    writeAll(file("in.bin"), "\x42");
    // The file dialogs are answered from this list in turn, so the load has to be clicked before
    // the save.
    desktop->choices = {file("in.bin"), file("out.bin")};
    click("bload");
    click("bsave");
    click(qPrintable(output));
    showActiveWindow();
    // Empties the status after loading, so that the comparison below sees just the line of the
    // refused run.
    memostatusClear();
    // QLineEdit does not signal the end of editing for setText, so the run's own check is what has
    // to catch this text.
    this->box(qPrintable(box))->setText(text);
    click("bconvrt");
    QCOMPARE(desktop->messages, QStringList{refusal});
    QCOMPARE(status(), "Not converted: " + refusal);
    QCOMPARE(QApplication::focusWidget(), this->box(qPrintable(focus)));
    // The refused run must not have created out.bin, not even as an empty file.
    QCOMPARE(QDir(dir->path()).entryList(QDir::Files), QStringList{"in.bin"});
    QCOMPARE(desktop->errors, QStringList{});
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
    // The point is in window coordinates because the events below go to the window and not to the
    // button. That way Qt itself finds the target and moves the focus, as with a real mouse.
    const QPoint at = convert->mapTo(window.get(), convert->rect().center());
    QTest::mousePress(window->windowHandle(), Qt::LeftButton, {}, at);
    QCOMPARE(desktop->messages, QStringList{"Not a valid start address, must be hex 0 .. FFFF"});
    QCOMPARE(box("estartaddress")->text(), QString("0000"));
    // The message opens in the middle of the press, and a button left down there would look
    // pressed with no release to come.
    QVERIFY(!convert->isDown());
    QTest::mouseRelease(window->windowHandle(), Qt::LeftButton, {}, at);
    QVERIFY(!convert->isDown());
    // The line from loading is still the only one, so the broken click did not start a run.
    QCOMPARE(status(), QString("in.bin: input format Binary (.bin), by its extension"));

    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, at);
    // The second click, at the same point, runs with the default the check put in. The single byte
    // 42 is loaded at 0000, so start and end are both 0000 and the total is 1.
    QCOMPARE(status(), lines({"in.bin: input format Binary (.bin), by its extension",
                              "Conversion started", "File to convert : ", file("in.bin"),
                              "Start address   : 0000", "Save to         : " + file("out.bin"),
                              "Start address read  0000", "Conversion write started",
                              "File part 1 loaded, startaddress = 0000 endaddress = 0000",
                              "Bytes in part 1 1", "Total bytes 1", "Conversion finished to ",
                              file("out.bin"), "Written: " + file("out.bin")}));
    // Still the one message from the first click: the corrected box passes without another.
    QCOMPARE(desktop->messages.size(), 1);
    QVERIFY(!convert->isDown());
  }
};

// The class is local to this source, so callers get it as a plain QObject that they own; Qt Test
// finds the slots through its meta-object.
std::unique_ptr<QObject> makeWindowChecksTest() {
  return std::make_unique<WindowChecksTest>();
}

}  // namespace zanthery::gui

#include "window_checks_test.moc"
