// The window's controls: their captions, names, order and keys, the format buttons, the boxes
// that apply, and the menus.
#include "windowtest.h"

namespace zanthery::gui {

// Qt Test runs the private slots as tests; a slot ending in _data fills a table first, and the
// slot of the same name runs once per row, reading its cells by column name with QFETCH. The tests
// find controls by object name, drive them with clicks and keys, then compare the widgets, the
// conversion's globals and what desktop recorded: choosers shown, messages, questions and
// addresses opened. A failed QVERIFY or QCOMPARE returns from its function at once, so cleanup
// that has to happen sits in scope guards.
class WindowControlsTest : public WindowTest {
  Q_OBJECT

 private Q_SLOTS:
  // The globals are given non-zero values first, so the zeroes checked afterwards show that init()
  // resets state left by an earlier window, not that the state happened to be zero already.
  void startsWithItsDefaults() {
    STARTADDRESS = 0x1234;
    TAPEID = 7;
    HLOADED = SAVED = LOADFILEOPEN = true;
    BUFFERPARTS[1] = {5, 6};
    BUFFERS_INUSE = 1;
    init();
    // Checked straight after init(), before anything is clicked, so the controls are still as the
    // window created them.
    verifyControlsStartAsCreated();
    QCOMPARE(STARTADDRESS, 0);
    QCOMPARE(TAPEID, 0);
    QVERIFY(!HLOADED && !SAVED && !LOADFILEOPEN && !SAVEFILEOPEN);
    QCOMPARE(BUFFERS_INUSE, 0);
    QCOMPARE(BUFFERPARTS[1].BUFFERSTART, 0);
    QCOMPARE(BUFFERPARTS[1].BUFFEREND, 0);
  }

  // The property column is there because group boxes and menus keep their caption in "title",
  // while labels, buttons and actions keep it in "text". Captions are written without the
  // ampersand that marks an Alt letter.
  void controlsCarryTheirCaptions_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("property");
    QTest::addColumn<QString>("caption");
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
    // QObject is the one base that labels, buttons, menus and actions share, so the caption is
    // read by property name. A misspelt property yields an invalid QVariant, hence an empty
    // string, and the row fails.
    QCOMPARE(shown(control<QObject>(name)->property(property.toLatin1()).toString()), caption);
  }

  // The two lists of a row run in parallel, from the top button down: buttons[i] has to carry
  // captions[i]. Inserting a format means adding to both at the same position.
  void formatButtonsStandInOrderSpreadEvenly_data() {
    QTest::addColumn<QString>("group");
    QTest::addColumn<QStringList>("buttons");
    QTest::addColumn<QStringList>("captions");
    QTest::newRow("input") << "RadioGroup1"
                           << QStringList{"blbin",      "blPRG",      "blhex",      "blintelhex",
                                          "blmospaper", "blTIMpaper", "blmotosrec", "blkimtape",
                                          "blapple1",   "blcrt",      "bldos33",    "blamsdos",
                                          "bltek",      "blxtek",     "blascii"}
                           << QStringList{"Binary (.bin)",
                                          "PRG (.prg)",
                                          "HEX (.hex)",
                                          "Intel HEX (.ihex)",
                                          "MOS papertape (.pap, .ptp)",
                                          "TIM papertape (.tim)",
                                          "Motorola Srec (.srec)",
                                          "KIM-1 Tape (.tap)",
                                          "Apple 1 HEX (.ahex)",
                                          "C64 cartridge (.crt)",
                                          "Apple DOS 3.3 binary",
                                          "AMSDOS binary",
                                          "Tektronix hex (.tek)",
                                          "Extended Tektronix (.xtek)",
                                          "ASCII-hex (.asc)"};
    QTest::newRow("output") << "RadioGroup2"
                            << QStringList{"bsBIN",      "bsPRGfile",    "bshex",      "bsintelhex",
                                           "bsmospaper", "bsTIMpaper",   "bsmotosrec", "bsapple1",
                                           "bsKIMtape",  "bsDefineType", "bscrt",      "bsdos33",
                                           "bsamsdos",   "bstek",        "bsxtek",     "bsascii",
                                           "bscarray",   "bsvmem",       "bsmif",      "bscoe"}
                            << QStringList{"Binary (.bin)",
                                           "PRG (.prg)",
                                           "HEX (.hex)",
                                           "Intel HEX (.ihex)",
                                           "MOS papertape (.pap, .ptp)",
                                           "TIM papertape (.tim)",
                                           "Motorola Srec (.srec)",
                                           "Apple 1 HEX (.ahex)",
                                           "KIM-1 Tape (.tap)",
                                           "Define Byte",
                                           "C64 cartridge (.crt)",
                                           "Apple DOS 3.3 binary",
                                           "AMSDOS binary",
                                           "Tektronix hex (.tek)",
                                           "Extended Tektronix (.xtek)",
                                           "ASCII-hex (.asc)",
                                           "C array (.c)",
                                           "Verilog memory (.vmem)",
                                           "MIF memory (.mif)",
                                           "COE vector (.coe)"};
  }

  void formatButtonsStandInOrderSpreadEvenly() {
    QFETCH(QString, group);
    QFETCH(QStringList, buttons);
    QFETCH(QStringList, captions);
    // Geometry is meaningful once the layout has run, which showing the window brings about.
    showWindow();
    const QList<QRadioButton*> shown = control<QGroupBox>(group)->findChildren<QRadioButton*>();
    // The list of names alone would not notice a button added to the group, so the number of radio
    // buttons found is compared as well. This local hides the shown() helper used for captions.
    QCOMPARE(shown.size(), buttons.size());
    QList<int> centres;
    for (qsizetype i = 0; i < buttons.size(); ++i) {
      auto* button = control<QRadioButton>(buttons[i]);
      // geometry() is relative to the parent, so the centres can be compared with one another
      // because the buttons share this parent.
      QCOMPARE(button->parentWidget(), control<QGroupBox>(group));
      QCOMPARE(button->text(), captions[i]);
      centres << button->geometry().center().y();
    }
    // Gaps are held against the first one, with one pixel allowed for rounding. Centres 20, 43, 67
    // give gaps 23 and 24, which pass; 20, 43, 68 give 23 and 25, which fail.
    for (qsizetype i = 2; i < centres.size(); ++i)
      QVERIFY(qAbs((centres[i] - centres[i - 1]) - (centres[1] - centres[0])) <= 1);
    // The loop would also accept buttons stacked at one height, where the gaps are 0, or running
    // upwards, so the first gap has to be positive.
    QVERIFY(centres[1] > centres[0]);
  }

  // Format is the key that checkedInputFormat() or checkedOutputFormat() has to report after the
  // click; input says which of the two, and which chooser, the button belongs to. Two helper
  // lambdas set that flag, so the rows stay short.
  void formatButtonSetsOnlyItsChoosersFilter_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("input");
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("filter");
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
    in("blcrt", "crt", "All Files (*.crt)");
    in("bldos33", "dos33", "All Files (*)");
    in("blamsdos", "amsdos", "All Files (*)");
    in("bltek", "tek", "All Files (*.tek)");
    in("blxtek", "xtek", "All Files (*.xtek)");
    in("blascii", "ascii", "All Files (*.asc)");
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
    out("bscrt", "crt", "All Files (*.crt)");
    out("bsdos33", "dos33", "All Files (*)");
    out("bsamsdos", "amsdos", "All Files (*)");
    out("bstek", "tek", "All Files (*.tek)");
    out("bsxtek", "xtek", "All Files (*.xtek)");
    out("bsascii", "ascii", "All Files (*.asc)");
    out("bscarray", "carray", "All Files (*.c)");
    out("bsvmem", "vmem", "All Files (*.vmem)");
    out("bsmif", "mif", "All Files (*.mif)");
    out("bscoe", "coe", "All Files (*.coe)");
  }

  // The chosen names and the output name's pieces stay as they are: a format only filters.
  void formatButtonSetsOnlyItsChoosersFilter() {
    QFETCH(QString, button);
    QFETCH(bool, input);
    QFETCH(QString, format);
    QFETCH(QString, filter);
    // The names are handed out in order: bload takes /d/in.bin and bsave takes /d/out.bin, so the
    // two clicks below must stay in this order.
    desktop->choices = {"/d/in.bin", "/d/out.bin"};
    click("bload");
    click("bsave");
    // These clicks give both choosers a known filter, *.hex for saving and *.prg for loading. The
    // button under test then replaces one of them, and the other must still hold its value from
    // here.
    click("bshex");
    click("blPRG");
    click(qPrintable(button));
    QCOMPARE(chooser(input ? "Loaddialog" : "SaveDialog")->filter(), filter);
    QCOMPARE(chooser(input ? "SaveDialog" : "Loaddialog")->filter(),
             QString(input ? "All Files (*.hex)" : "All Files (*.prg)"));
    // checkedIn() gives a list, so comparing it with a single name also shows that the group's
    // former button was unchecked.
    QCOMPARE(checkedIn(input ? "RadioGroup1" : "RadioGroup2"), QStringList{button});
    if (input) {
      QCOMPARE(QString::fromUtf8(window->checkedInputFormat().key), format);
    } else {
      QCOMPARE(QString::fromUtf8(window->checkedOutputFormat().key), format);
    }
    // An output format clicked gives the name its extension; an input format leaves it.
    const QString suffix = chooser("SaveDialog")->defaultSuffix();
    // .hex is Intel HEX's usual name too.
    const QString extension =
        input || suffix.isEmpty() || button == "bsintelhex" ? ".hex" : "." + suffix;
    // For bsPRGfile the suffix is prg, so /d/out.bin is expected to have become /d/out.prg. An
    // input button, or an output format with no default suffix, leaves the .hex that the earlier
    // click on bshex gave. The name to load stays /d/in.bin throughout.
    QCOMPARE(chooser("Loaddialog")->fileName(), QString("/d/in.bin"));
    QCOMPARE(chooser("SaveDialog")->fileName(), "/d/out" + extension);
    QCOMPARE(box("ehexsavefile")->text(), "out" + extension);
    // Joining the three globals lets one comparison cover them and shows where the name is cut:
    // the path keeps its closing slash and the extension its dot, as in "/d/|out|.prg".
    QCOMPARE(QString::fromStdString(SAVEFILEPATH + "|" + SAVEFILENAME + "|" + SAVEFILEEXTENSION),
             "/d/|out|" + extension);
  }

  // Binary is the output format at the start, as the *.bin filter in
  // returnPressesTheFocusedButton_data shows, so this click lands on a button that is already
  // checked and must not uncheck it.
  void checkedButtonStaysChecked() {
    auto* binary = control<QRadioButton>("bsBIN");
    binary->click();
    QVERIFY(binary->isChecked());
    QCOMPARE(checkedIn("RadioGroup2"), QStringList{"bsBIN"});
  }

  // The row's tag is more than a title here: the test compares it with the box's accessible name,
  // so it has to match the label's caption letter for letter.
  void labelsNameTheirBoxes_data() {
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("box");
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
    // The buddy link does two jobs: the label's Alt letter moves the focus to the box, and Qt
    // takes the box's accessible name from the label.
    QCOMPARE(control<QLabel>(label)->buddy(), widget);
    // Qt keeps and owns the interface it returns, so the test does not delete it.
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
    QVERIFY(accessible);
    QCOMPARE(accessible->text(QAccessible::Name), QString(QTest::currentDataTag()));
  }

  // A row's list depends on its formats. Intel HEX to a KIM-1 tape has no estartaddress but gains
  // etapeID; Define Byte gains edefinetype, elinebytes and chkcrlf. A format group counts as one
  // stop, its checked button.
  void tabOrderFollowsTheLayout_data() {
    QTest::addColumn<QString>("input");  // the format buttons clicked
    QTest::addColumn<QString>("output");
    QTest::addColumn<QStringList>("reached");  // what Tab reaches from the input's name box
    const QStringList files{"ehexloadfile", "bload", "ehexsavefile", "bsave"};
    const QStringList shape{"eoffset", "ecrop", "chkjoin", "efillbyte", "efillrange"};
    const QStringList eprom{"cchipsize", "cmirror", "clanes"};
    const QStringList checksum{"cchecksum", "echecksumrange", "chkchecksumbe", "echecksumat",
                               "tmerge",    "bmergeadd",      "bmergeremove",  "chkhashes"};
    // The list ends with the box it began with, so a row also shows that Tab wraps round after the
    // last control.
    const QStringList end =
        QStringList{"memostatus", "mapimage", "eview", "tparts", "ehexloadfile"};
    QTest::newRow("binary to binary")
        << "blbin"
        << "bsBIN"
        << files + QStringList{"estartaddress", "blbin", "bconvrt", "bclose", "bsBIN"} + shape +
               eprom + checksum + end;
    QTest::newRow("Intel HEX to a KIM-1 tape")
        << "blintelhex"
        << "bsKIMtape"
        << files + QStringList{"blintelhex", "bconvrt", "bclose", "etapeID", "bsKIMtape"} + shape +
               eprom + checksum + end;
    QTest::newRow("plain hex to Define Byte")
        << "blhex"
        << "bsDefineType"
        << files + QStringList{"estartaddress", "blhex",       "bconvrt",
                               "bclose",        "edefinetype", "bsDefineType"} +
               shape + eprom + QStringList{"elinebytes", "chkcrlf"} + checksum + end;
  }

  // Left to right and top to bottom as the window shows them: a group is entered at its checked
  // button, and a box the formats do not use is passed by.
  void tabOrderFollowsTheLayout() {
    QFETCH(QString, input);
    QFETCH(QString, output);
    QFETCH(QStringList, reached);
    click(qPrintable(input));
    click(qPrintable(output));
    // Keyboard focus exists in the active window; without one, focusWidget() would be null and the
    // lines below would dereference it.
    showActiveWindow();
    box("ehexloadfile")->setFocus(Qt::TabFocusReason);
    QStringList order{QApplication::focusWidget()->objectName()};
    // The loop is bounded by the expected length, so a focus that sticks or strays ends in a
    // failed comparison instead of an endless loop. The starting box is already in the list, so n
    // names take n - 1 presses of Tab.
    while (order.size() < reached.size()) {
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
      order << QApplication::focusWidget()->objectName();
    }
    QCOMPARE(order, reached);
  }

  // After a detection checks another button than the one clicked last, Tab, Shift+Tab and the
  // group's letter all land on the checked one, where Space changes nothing.
  void formatGroupIsEnteredAtItsCheckedButton() {
    // QFile::copy() does not overwrite, so this also fails if the target name is already taken.
    QVERIFY(QFile::copy(ZANTHERY_FIXTURES "/intelhex/srec_cat-two-parts.ihex", file("two.hex")));
    showActiveWindow();
    click("blhex");
    // The focus is left on blhex on purpose: it makes the button last focused in the group differ
    // from the one that loading the file is about to check.
    control<QWidget>("blhex")->setFocus(Qt::MouseFocusReason);
    desktop->choices = {file("two.hex")};
    click("bload");
    // Shows that the detection did change the button; without that the focus checks below would
    // prove nothing.
    QCOMPARE(checkedIn("RadioGroup1"), QStringList{"blintelhex"});
    // Two presses are enough: the first reaches bsave, the second the group. The start address box
    // between them is disabled, since Intel HEX to binary does not use it.
    box("ehexsavefile")->setFocus(Qt::TabFocusReason);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), control<QWidget>("blintelhex"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    QCOMPARE(checkedIn("RadioGroup1"), QStringList{"blintelhex"});
    // The same group is now approached from the other side, going backwards from the control after
    // it.
    control<QWidget>("bconvrt")->setFocus(Qt::TabFocusReason);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ShiftModifier);
    QCOMPARE(QApplication::focusWidget(), control<QWidget>("blintelhex"));
    control<QWidget>("bclose")->setFocus(Qt::TabFocusReason);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_O, Qt::AltModifier);
    QCOMPARE(QApplication::focusWidget(), control<QWidget>("blintelhex"));
    // The arrow keys still go from button to button, checking each.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    // blmospaper follows blintelhex in the group's order, so one press of Down both moves the
    // focus there and checks it.
    QCOMPARE(checkedIn("RadioGroup1"), QStringList{"blmospaper"});
    QCOMPARE(QApplication::focusWidget(), control<QWidget>("blmospaper"));
  }

  // These rows hold for the state the test sets up, plain hex input and a KIM-1 tape as output.
  // Alt+O and Alt+V expect those two buttons, Alt+A and Alt+T the boxes the two formats use;
  // clicking other formats there would change the answers here. Alt+D expects bclose because the
  // focus starts on it and should not move.
  void keysReachTheirControls_data() {
    QTest::addColumn<QKeySequence>("keys");
    // "focus:", "check:", "menu:", "action:" or "press:" and an object name
    QTest::addColumn<QString>("reached");
    // The key text serves twice, as the row's tag and as the sequence that QKeySequence parses.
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
    row("Alt+D", "focus:bclose");  // Define text is not used with a tape
    row("Alt+U", "focus:memostatus");
    row("Alt+P", "focus:eoffset");
    row("Alt+E", "press:bclose");
    row("Alt+R", "focus:ecrop");
    row("Alt+J", "check:chkjoin");
    row("Alt+I", "focus:efillbyte");
    row("Alt+N", "focus:efillrange");
    row("Alt+C", "press:bconvrt");
  }

  // Typed with the focus on Close; a format group's letter reaches its checked button, and a box
  // the checked formats do not use is not reached.
  void keysReachTheirControls() {
    QFETCH(QKeySequence, keys);
    QFETCH(QString, reached);
    showActiveWindow();
    click("blhex");
    click("bsKIMtape");
    // Starting on a plain button keeps the keys from being typed into a text box, and gives the
    // unreachable Alt+D a known place to stay.
    control<QWidget>("bclose")->setFocus(Qt::OtherFocusReason);
    const QString kind = reached.section(':', 0, 0);
    const QString name = reached.section(':', 1);
    // QSignalSpy has no default constructor and just two of the kinds need one, so it is held in
    // an optional and built on the signal that fits. It has to be in place before the key is sent.
    std::optional<QSignalSpy> triggered;
    if (kind == "action") triggered.emplace(control<QAction>(name), &QAction::triggered);
    // A button reached by its letter is pressed at once but clicked after a short delay, so the
    // test counts pressed, which has already been emitted when keyClick() returns.
    if (kind == "press") triggered.emplace(control<QPushButton>(name), &QPushButton::pressed);
    QTest::keyClick(QApplication::focusWidget(), keys[0].key(), keys[0].keyboardModifiers());
    if (kind == "focus") QCOMPARE(QApplication::focusWidget(), control<QWidget>(name));
    if (kind == "check") {
      QCOMPARE(QApplication::focusWidget(), control<QWidget>(name));
      // A check box's letter clicks it as a mouse would, once it has shown itself pressed.
      QTRY_VERIFY(control<QCheckBox>(name)->isChecked());
    }
    // An open menu is a popup that takes the keyboard, so it is closed here before later keys
    // could go to it.
    if (kind == "menu") {
      QWidget* popup = QApplication::activePopupWidget();
      QCOMPARE(popup, control<QMenu>(name));
      popup->close();
    }
    if (kind == "action" || kind == "press") QCOMPARE(triggered->count(), 1);
  }

  // Alt and a letter reach one thing in the window, and one item in each menu.
  void altLettersAreDistinct() {
    // Captions that share one scope are collected first: the two buttons, the menu titles, the
    // labels with a buddy, the group titles and the check boxes that have a letter.
    QStringList captions{control<QPushButton>("bconvrt")->text(),
                         control<QPushButton>("bclose")->text()};
    for (QAction* menu : control<QMenuBar>("MainMenu1")->actions())
      captions << menu->text();
    // A box that is its group's first, which the group's letter reaches, and a few of the
    // EPROM settings, which the letters do not stretch to, go without.
    const QStringList unlettered{"loffset", "lchipsize", "llanes"};
    for (QLabel* label : window->findChildren<QLabel*>()) {
      if (label->buddy() && !unlettered.contains(label->objectName())) captions << label->text();
    }
    for (QGroupBox* group : window->findChildren<QGroupBox*>())
      captions << group->title();
    // A check box with no ampersand is left out, whereas a label with a buddy, a group title or a
    // menu title without a letter stays in the list and fails below.
    for (QCheckBox* box : window->findChildren<QCheckBox*>()) {
      if (box->text().contains('&')) captions << box->text();
    }
    QList<QMenu*> menus{control<QMenu>("MenuFile"), control<QMenu>("Menuhelp")};
    // The window and the two menus are checked apart, because an item's letter works while its
    // menu is open. Help in the menu bar and Help inside that menu may therefore use the same
    // letter.
    for (const QStringList& scope :
         {captions, captionsOf(menus[0]->actions()), captionsOf(menus[1]->actions())}) {
      QList<QKeySequence> letters;
      for (const QString& caption : scope) {
        // mnemonic() turns "&File" into Alt+F and returns an empty sequence when the caption marks
        // no letter, so the two checks below catch a lost letter and a repeated one.
        const QKeySequence letter = QKeySequence::mnemonic(caption);
        QVERIFY2(!letter.isEmpty(), qPrintable(caption));
        QVERIFY2(!letters.contains(letter), qPrintable(caption));
        letters << letter;
      }
    }
    // A label that lost its buddy, or a check box that lost its ampersand, would drop out of the
    // list unnoticed; the fixed total catches that. Adding a lettered control to the window means
    // raising it.
    QCOMPARE(captions.size(), 25);
    // Convert's letter is underlined, not said.
    QCOMPARE(
        QAccessible::queryAccessibleInterface(control<QWidget>("bconvrt"))->text(QAccessible::Name),
        QString("Convert"));
  }

  // The four buttons are crossed with the two keys, giving eight rows. A chooser is recorded as
  // its name, its filter and the name it was opened with, empty here. The filters are binary
  // because no format has been clicked.
  void returnPressesTheFocusedButton_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("key");
    QTest::addColumn<QStringList>("effect");  // choosers shown, messages, a closed window
    const std::pair<const char*, QStringList> effects[] = {
        {"bload", {"Loaddialog|All Files (*.bin)|"}},
        {"bsave", {"SaveDialog|All Files (*.bin)|"}},
        {"bconvrt", {"Missing name for file to load from"}},
        {"bclose", {"closed"}},
    };
    for (const auto& [button, effect] : effects) {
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
    // Enter on the number pad arrives with the keypad modifier on a real keyboard, so the event
    // sent here carries it too.
    const Qt::KeyboardModifiers keypad = key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier;
    QTest::keyClick(control<QWidget>(button), Qt::Key(key), keypad);
    // The different effects are put into one list, so a row also fails if the key does something
    // besides what is expected, such as opening a chooser and closing the window.
    QStringList happened = desktop->choosers + desktop->messages;
    if (!window->isVisible()) happened << "closed";
    QCOMPARE(happened, effect);
  }

  // The dimmed labels are listed in the order the test walks its boxes: start address, tape ID,
  // define text. A row in another order would fail. S-record output makes the start address apply
  // to Intel HEX input, but not to PRG input.
  void boxesShowWhetherTheyApply_data() {
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("output");
    QTest::addColumn<QStringList>("dimmed");  // the labels of boxes the conversion does not read
    const auto row = [](const char* tag, const char* input, const char* output,
                        QStringList dimmed) { QTest::newRow(tag) << input << output << dimmed; };
    row("binary to binary", "blbin", "bsBIN", {"ltapeID", "ldefinetext"});
    row("plain hex to Define Byte", "blhex", "bsDefineType", {"ltapeID"});
    row("Intel HEX to binary", "blintelhex", "bsBIN", {"lstartaddress", "ltapeID", "ldefinetext"});
    row("Intel HEX to S-records", "blintelhex", "bsmotosrec", {"ltapeID", "ldefinetext"});
    row("PRG to S-records", "blPRG", "bsmotosrec", {"lstartaddress", "ltapeID", "ldefinetext"});
    row("KIM-1 tape to binary", "blkimtape", "bsBIN", {"lstartaddress", "ldefinetext"});
    row("Apple 1 to KIM-1 tape", "blapple1", "bsKIMtape", {"lstartaddress", "ldefinetext"});
  }

  // Disabled with their labels, which a tooltip explains, naming the formats that use them; the
  // value stays for when a format uses it again.
  void boxesShowWhetherTheyApply() {
    QFETCH(QString, input);
    QFETCH(QString, output);
    QFETCH(QStringList, dimmed);
    click(qPrintable(input));
    click(qPrintable(output));
    const std::pair<const char*, const char*> boxes[] = {
        {"lstartaddress", "estartaddress"}, {"ltapeID", "etapeID"}, {"ldefinetext", "edefinetype"}};
    QStringList shownDimmed;
    for (const auto& [label, box] : boxes) {
      // The label's colour role decides what counts as dimmed, and the enabled state of label and
      // box is then compared with it, so look and behaviour cannot drift apart.
      const bool dim = control<QLabel>(label)->foregroundRole() == QPalette::PlaceholderText;
      if (dim) shownDimmed << label;
      QCOMPARE(control<QLabel>(label)->isEnabled(), !dim);
      // The loop's own box hides the box() helper, hence this->.
      QCOMPARE(this->box(box)->isEnabled(), !dim);
      const QString tip = this->box(box)->toolTip();
      QCOMPARE(control<QLabel>(label)->toolTip(), tip);
      // The equality works both ways: the sentence has to open the tooltip of a box that does not
      // apply, and must be absent from one that does.
      QCOMPARE(tip.startsWith("Not used with the checked formats. "), dim);
      QCOMPARE(
          QAccessible::queryAccessibleInterface(this->box(box))->text(QAccessible::Description),
          tip);
    }
    QCOMPARE(shownDimmed, dimmed);
    // section(". ", -2) takes the last two sentences, which drops the "Not used" opening where
    // there is one. The dot in "(.tap)" does not split the text, as no space follows it.
    QCOMPARE(control<QLabel>("ltapeID")->toolTip().section(". ", -2),
             QString("The ID of the first KIM-1 tape written, and the ID found on a KIM-1 tape "
                     "read. Used with KIM-1 Tape (.tap) input or output."));
    QCOMPARE(control<QLabel>("lstartaddress")->toolTip().section(". ", -1),
             QString("Used with Binary (.bin) or HEX (.hex) input, and Motorola Srec (.srec) "
                     "output."));
    QCOMPARE(control<QLabel>("ldefinetext")->toolTip().section(". ", -1),
             QString("Used with Define Byte output."));
    // What a disabled box holds is there when a format uses it again.
    click("blbin");
    // The tape box has to be in use before it is filled; binary output then disables it, and going
    // back to the tape must bring 2A back unchanged.
    click("bsKIMtape");
    box("etapeID")->setText("2A");
    click("bsBIN");
    QVERIFY(!box("etapeID")->isEnabled());
    click("bsKIMtape");
    QCOMPARE(box("etapeID")->text(), QString("2A"));
  }

  void chooserButtonsSayWhatTheyChoose_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("said");
    QTest::newRow("bload") << "bload"
                           << "Choose the file to convert";
    QTest::newRow("bsave") << "bsave"
                           << "Choose the file to save to";
  }

  // The caption "..." tells a screen reader nothing, so these buttons need a name of their own,
  // while the caption on screen stays as it is.
  void chooserButtonsSayWhatTheyChoose() {
    QFETCH(QString, button);
    QFETCH(QString, said);
    QAccessibleInterface* accessible =
        QAccessible::queryAccessibleInterface(control<QWidget>(button));
    QCOMPARE(accessible->text(QAccessible::Name), said);
    QCOMPARE(accessible->text(QAccessible::Description), said);
    QCOMPARE(control<QPushButton>(button)->text(), QString("..."));
  }

  void everyControlHasANameToRead() {
    // isVisible() is false for the children of a window that has not been shown, so without this
    // the loop would skip them and the test would pass without checking anything.
    showWindow();
    QStringList unnamed;
    for (QWidget* widget : window->findChildren<QWidget*>()) {
      // Widgets with no object name, and those Qt creates for itself under names beginning with
      // "qt_", are passed over.
      if (widget->objectName().isEmpty() || widget->objectName().startsWith("qt_") ||
          !widget->isVisible())
        continue;
      const QString name = QAccessible::queryAccessibleInterface(widget)->text(QAccessible::Name);
      if (name.isEmpty() || name.contains('&') || name == "...") unnamed << widget->objectName();
    }
    // Joining the names makes a failure print which controls are at fault, instead of a mere
    // count.
    QCOMPARE(unnamed.join(","), QString());
  }

  void helpOpensTheDocumentBesideTheProgram() {
    const QString help = QDir(QCoreApplication::applicationDirPath()).filePath("Zanthery.html");
    // A document left beside the program by an earlier run would spoil the first step, so its
    // absence is checked before anything is triggered.
    QVERIFY(!QFile::exists(help));
    control<QAction>("MenuHelphelp")->trigger();
    QCOMPARE(desktop->messages, QStringList{"Missing help file " + help});
    QCOMPARE(desktop->opened, QList<QUrl>{});

    writeAll(help, "<html></html>");
    // The guard removes the document even when a check below returns early. Left behind, it would
    // fail the opening check of helpFallsBackToTheInstalledDocument.
    const auto removeHelp = qScopeGuard([&help] { QFile::remove(help); });
    control<QAction>("MenuHelphelp")->trigger();
    QCOMPARE(desktop->opened, QList<QUrl>{QUrl::fromLocalFile(help)});
    // The one message is still that of the first attempt, so the successful opening added none.
    QCOMPARE(desktop->messages.size(), 1);

    // A desktop with no browser: the message names the document to open by hand.
    desktop->openFails = true;
    control<QAction>("MenuHelphelp")->trigger();
    QCOMPARE(desktop->messages.last(), "The desktop could not open the help document " + help +
                                           "; open it by hand in a web browser");
  }

  void helpFallsBackToTheInstalledDocument() {
    const QDir programDir(QCoreApplication::applicationDirPath());
    const QString beside = programDir.filePath("Zanthery.html");
    // The installed path is joined to the program's directory and cleanPath() folds away steps
    // such as "..", so that the address built from it can be compared as text with the one opened.
    const QString installed = QDir::cleanPath(programDir.filePath(ZANTHERY_INSTALLED_HELP));
    QVERIFY(!QFile::exists(beside) && !QFile::exists(installed));
    const QString shareDir = QFileInfo(installed).path();
    QVERIFY(QDir().mkpath(shareDir));
    // rmdir() removes a directory just when it is empty, so one that holds other files survives.
    // The order goes from the inside out: the document, its directory, then the one above.
    const auto removeInstalled = qScopeGuard([&] {
      QFile::remove(installed);
      QDir().rmdir(shareDir);
      QDir().rmdir(QFileInfo(shareDir).path());
    });
    writeAll(installed, "<html></html>");
    control<QAction>("MenuHelphelp")->trigger();
    QCOMPARE(desktop->opened, QList<QUrl>{QUrl::fromLocalFile(installed)});

    // With both documents in place, the one beside the program has to win over the installed one.
    writeAll(beside, "<html></html>");
    const auto removeBeside = qScopeGuard([&beside] { QFile::remove(beside); });
    control<QAction>("MenuHelphelp")->trigger();
    // The list of opened addresses grows, so the first opening is expected in it as well. The
    // extra parentheses keep the macro from taking the comma between the two addresses as the end
    // of its argument.
    QCOMPARE(desktop->opened,
             (QList<QUrl>{QUrl::fromLocalFile(installed), QUrl::fromLocalFile(beside)}));
    QCOMPARE(desktop->messages, QStringList{});
  }

  void checkForUpdateOpensTheUpdatePage() {
    control<QAction>("MenuItem1")->trigger();
    const QUrl page(QStringLiteral(ZANTHERY_UPDATE_URL));
    // The address comes from the build's configuration, so it is checked for being a web address
    // first; a test against the setting alone would accept an empty one. The prefix "http" matches
    // https too.
    QVERIFY(page.isValid() && page.scheme().startsWith("http"));
    QCOMPARE(desktop->opened, QList<QUrl>{page});
    QCOMPARE(desktop->messages, QStringList{});
    desktop->openFails = true;
    control<QAction>("MenuItem1")->trigger();
    // On failure the message has to carry the address itself, so that it can be opened by hand.
    QCOMPARE(desktop->messages,
             QStringList{"The desktop could not open the update page " + page.toString() +
                         "; open it by hand in a web browser"});
  }

  void aboutShowsTheVersion() {
    control<QAction>("MenuAbout")->trigger();
    // The text is written out in full, version included, so a change of version has to be made
    // here as well.
    QCOMPARE(desktop->messages, QStringList{"Zanthery 2023 V2.7 Korvald\nFree software under the "
                                            "MIT licence\nhttps://zanthery.org/"});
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
    // Neither way out may raise a message or ask for confirmation.
    QCOMPARE(desktop->messages + desktop->questions, QStringList{});
  }

 private:
  // Separators are left out because they have no caption: altLettersAreDistinct would take their
  // empty text for an item without a letter and fail.
  static QStringList captionsOf(const QList<QAction*>& actions) {
    QStringList captions;
    for (const QAction* action : actions) {
      if (!action->isSeparator()) captions << action->text();
    }
    return captions;
  }
};

// Returning a plain QObject lets a caller run the tests without seeing the class, which is defined
// in this source file. For the same reason its moc output has to be included below, after the
// class.
std::unique_ptr<QObject> makeWindowControlsTest() {
  return std::make_unique<WindowControlsTest>();
}

}  // namespace zanthery::gui

#include "window_controls_test.moc"
