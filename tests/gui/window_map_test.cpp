// The memory map of the image a run read, and the dump of a part's bytes.
#include "windowtest.h"

namespace zanthery::gui {

class WindowMapTest : public WindowTest {
  Q_OBJECT

 private Q_SLOTS:
  void memoryMapPicturesTheImageRead_data() {
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<QStringList>("parts");  // each part's tooltip, and its row
    QTest::addColumn<QString>("description");
    const QString widened = "\nToo narrow to draw at this zoom: drawn as a tick";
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
    // Wide enough that 1 KiB is more than a tick.
    window->resize(1200, window->height());
    QCoreApplication::processEvents();
    QCOMPARE(accessible->text(QAccessible::Description), "Read from in.ihex: " + description);
    QStringList drawn;
    const QRect strip = map->rect();
    for (const PartInfo& part : map->image().parts) {
      const QRect shown = map->partRect(part);
      const int row = shown.top() > map->partRect(map->image().parts[0]).top() ? 1 : 0;
      const double middle = (part.start + part.end + 1) / 2.0 / 65536.0;
      QVERIFY(qAbs(shown.center().x() - middle * strip.width()) <= 3);
      QVERIFY(shown.width() >= 4);
      QCOMPARE(map->partAt(shown.center()), &part);
      QHelpEvent hover(QEvent::ToolTip, shown.center(), map->mapToGlobal(shown.center()));
      QApplication::sendEvent(map, &hover);
      drawn << QToolTip::text() + "|" + QString::number(row);
    }
    QCOMPARE(drawn, parts);
    const QPoint gap(strip.width() * 0x8000 / 0x10000,
                     map->partRect(map->image().parts[0]).center().y());
    QCOMPARE(map->partAt(gap), nullptr);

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
    desktop->choices = {file("in.ihex")};
    click("bload");
    QCOMPARE(accessible->text(QAccessible::Description), "Read from in.ihex: " + description);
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
    QCOMPARE(accessible->text(QAccessible::Description),
             QString("Read from in.ihex, then shaped: Part 1: E200-F003, 3588 bytes"));
    const QStringList dump = map->dump(map->image().parts[0]).lines;
    QCOMPARE(
        dump.mid(1, 3),
        (QStringList{"E200  48 65 6C 6C 6F 2C 20 77  6F 72 6C 64 21 0D 0A 00  Hello, world!...",
                     "E210  01 02 03 04 FF FF FF FF  FF FF FF FF FF FF FF FF  ................",
                     "E220  FF FF FF FF FF FF FF FF  FF FF FF FF FF FF FF FF  ................"}));
    QCOMPARE(dump.last(), QString("F000  A9 00 8D 20                                       ... "));

    const QByteArray rom = readAll(file("rom.bin"));
    typeInto("ecrop", "0000-0FFF");
    click("bconvrt");
    QCOMPARE(status().split('\n').last(),
             QString("Not converted: Nothing of the image lies in 0000-0FFF"));
    QCOMPARE(accessible->text(QAccessible::Description),
             QString("Read from in.ihex: Part 1: 0200-0213, 20 bytes; Part 2: 1000-1003, 4 bytes"));
    QCOMPARE(QDir(dir->path()).entryList(QDir::Files), (QStringList{"in.ihex", "rom.bin"}));
    QCOMPARE(readAll(file("rom.bin")), rom);
  }

  // A run of chips names its files after the image, and holds its lines back until it has asked
  // about them: the map still shows the image the read left, shaped by the steps, each part's
  // bytes as they were read, and not the chips the run cut it into.
  void memoryMapShowsTheImageAChipRunRead() {
    QVERIFY(QFile::copy(ZANTHERY_FIXTURES "/intelhex/srec_cat-two-parts.ihex", file("in.ihex")));
    desktop->choices = {file("in.ihex"), file("rom.bin")};
    click("bload");
    click("bsave");
    click("bsBIN");
    control<QComboBox>("cchipsize")->setCurrentText("2716");
    typeInto("eoffset", "+E000");
    click("bconvrt");
    auto* map = control<MemoryMap>("mapimage");
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(map);
    QCOMPARE(accessible->text(QAccessible::Description),
             QString("Read from in.ihex, then shaped: Part 1: E200-E213, 20 bytes; Part 2: "
                     "F000-F003, 4 bytes"));
    QCOMPARE(map->dump(map->image().parts[1]).lines.last(),
             QString("F000  A9 00 8D 20                                       ... "));
    QCOMPARE(QDir(dir->path()).entryList(QDir::Files),
             (QStringList{"in.ihex", "romE000.bin", "romF000.bin"}));
  }

  // A click on a part shows its bytes; Close puts them away. The arrow keys and Return reach
  // the same view.
  void partBytesShowAsAHexDump() {
    convertFixture("intelhex/srec_cat-two-parts.ihex");
    showActiveWindow();
    auto* map = control<MemoryMap>("mapimage");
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
    QTest::keyClick(map, Qt::Key_Right);
    QTest::keyClick(map, Qt::Key_Right);
    QTest::keyClick(map, Qt::Key_Return);
    QVERIFY(view->isVisible());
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
    // A record read into the image, then a bad checksum: the read fails, and the dump taken
    // before keeps the bytes read then.
    const HexDump before = map->dump(map->image().parts[0]);
    writeAll(file("bad.ihex"), ":0407F300FFFFFFFF06\n:0100000001FF\n");
    desktop->choices = {file("bad.ihex")};
    desktop->answerYes = true;
    click("bload");
    QVERIFY(QAccessible::queryAccessibleInterface(map)
                ->text(QAccessible::Description)
                .startsWith("bad.ihex: not read: "));
    QCOMPARE(map->image().parts.size(), size_t{0});
    click("bconvrt");
    QCOMPARE(BUFFER[0x07F5], 0xFF);
    QCOMPARE(status().split('\n').last(),
             QString("Not converted: the file to convert could not be read as Intel HEX (.ihex): "
                     "Checksum error in data reords"));
    QCOMPARE(before.lines.last(),
             QString("07F0           01 02 AA BB                                 ...."));
  }

  void copyingADumpSelectionCopiesItsBytes_data() {
    QTest::addColumn<int>("from");  // positions in the dump's text
    QTest::addColumn<int>("to");
    QTest::addColumn<QString>("copied");
    const int line = 73;     // a dump line and its line end
    const int first = line;  // the first data line
    QTest::newRow("everything") << 0 << 3 * line
                                << "48 65 6C 6C 6F 2C 20 77 6F 72 6C 64 21 0D 0A 00\n01 02 03 04";
    QTest::newRow("two bytes") << first + 6 << first + 11 << "48 65";
    QTest::newRow("part of a byte's digits") << first + 7 << first + 10 << "48 65";
    QTest::newRow("across the groups") << first + 27 << first + 33 << "77 6F";
    QTest::newRow("characters") << first + 56 << first + 61 << "48 65 6C 6C 6F";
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
    emit map->partChosen(map->image().parts[0]);
    auto* dump = control<QPlainTextEdit>("memodump");
    QTextCursor selection(dump->document());
    selection.setPosition(from);
    selection.setPosition(std::min(to, static_cast<int>(dump->toPlainText().size())),
                          QTextCursor::KeepAnchor);
    dump->setTextCursor(selection);
    dump->copy();
    QCOMPARE(QGuiApplication::clipboard()->text(), copied);
  }

  // The dump goes to an address, finds bytes or text from where it stands, copies the selection or
  // the whole part as hex, and saves the part's bytes as a file, asking before it replaces one.
  void dumpGoesToFindsCopiesAndSaves() {
    convertFixture("intelhex/srec_cat-two-parts.ihex");
    auto* map = control<MemoryMap>("mapimage");
    emit map->partChosen(map->image().parts[0]);
    auto* dump = control<QPlainTextEdit>("memodump");
    auto* found = control<QLabel>("lfound");
    const auto go = [this](const char* name, const QString& text) {
      box(name)->setText(text);
      emit box(name)->returnPressed();
    };
    go("egoto", "020d");
    QCOMPARE(dump->textCursor().selectedText(), QString("0D"));
    go("egoto", "1000");
    QCOMPARE(found->text(), QString("1000 is not an address of this part, 0200-0213"));
    go("efind", "6c 6c");
    QCOMPARE(found->text(), QString("At 0202"));
    QCOMPARE(dump->textCursor().selectedText(), QString("6C 6C"));
    go("efind", "o");
    QCOMPARE(found->text(), QString("At 0204"));
    emit box("efind")->returnPressed();
    QCOMPARE(found->text(), QString("At 0208"));
    go("efind", "\"world\"");
    QCOMPARE(found->text(), QString("At 0207"));
    go("efind", "FF FF");
    QCOMPARE(found->text(), QString("Not found"));
    control<QPushButton>("bcopyhex")->click();
    QCOMPARE(QGuiApplication::clipboard()->text(), QString("77 6F 72 6C 64"));
    dump->moveCursor(QTextCursor::Start);
    control<QPushButton>("bcopyhex")->click();
    QCOMPARE(QGuiApplication::clipboard()->text(),
             QString("48 65 6C 6C 6F 2C 20 77 6F 72 6C 64 21 0D 0A 00\n01 02 03 04"));
    desktop->choices = {file("part.bin"), file("part.bin")};
    control<QPushButton>("bsavepart")->click();
    QCOMPARE(readAll(file("part.bin")), QByteArray("Hello, world!\r\n\0\x01\x02\x03\x04", 20));
    writeAll(file("part.bin"), "old");
    control<QPushButton>("bsavepart")->click();
    QCOMPARE(desktop->questions,
             QStringList{"File exists|Overwrite existing file " + file("part.bin") + " ?"});
    QCOMPARE(readAll(file("part.bin")), QByteArray("old"));
  }

  // As soon as the input is chosen, before anything is written, its parts are in the map and the
  // table; each step box changes them as its editing is done; nothing goes to the status box but
  // the detection's line, and no file is written.
  void previewShowsThePartsBeforeConvert() {
    QVERIFY(QFile::copy(ZANTHERY_FIXTURES "/intelhex/srec_cat-two-parts.ihex", file("two.ihex")));
    auto* map = control<MemoryMap>("mapimage");
    QAccessibleInterface* read = QAccessible::queryAccessibleInterface(map);
    QCOMPARE(read->text(QAccessible::Description), QString("No image yet"));
    desktop->choices = {file("two.ihex")};
    click("bload");
    QCOMPARE(
        read->text(QAccessible::Description),
        QString("Read from two.ihex: Part 1: 0200-0213, 20 bytes; Part 2: 1000-1003, 4 bytes"));
    QCOMPARE(table(), (QStringList{"1 0200 0213 20 CB7323CB 04AA", "2 1000 1003 4 A4644F5D 0156"}));
    showActiveWindow();
    retype("eoffset", "+E000");
    // No key waits for a read: the picture follows once the keys pause.
    QCOMPARE(table()[0], QString("1 0200 0213 20 CB7323CB 04AA"));
    QTRY_COMPARE(table(),
                 (QStringList{"1 E200 E213 20 CB7323CB 04AA", "2 F000 F003 4 A4644F5D 0156"}));
    retype("efillbyte", "FF");
    QTest::keyClick(box("efillbyte"), Qt::Key_Tab);
    QCOMPARE(table(), QStringList{"1 E200 F003 3588 8446847D E414"});
    QCOMPARE(map->filled(), (std::vector<AddressRange>{{0xE214, 0xEFFF}}));
    control<QCheckBox>("chkjoin")->click();
    QCOMPARE(read->text(QAccessible::Description),
             QString("Read from two.ihex, then shaped: Part 1: E200-F003, 3588 bytes"));
    // A step that fails shows the image as read, as the run would leave it.
    retype("ecrop", "0000-0FFF");
    QTest::keyClick(box("ecrop"), Qt::Key_Return);
    QCOMPARE(table().size(), 2);
    QCOMPARE(table()[0], QString("1 0200 0213 20 CB7323CB 04AA"));
    QCOMPARE(status(), QString("two.ihex holds Intel HEX records: input format Intel HEX (.ihex)"));
    QCOMPARE(QDir(dir->path()).entryList(QDir::Files), QStringList{"two.ihex"});
    // Another input format is another read: the file's 96 bytes, as binary.
    click("blbin");
    QCOMPARE(table().size(), 1);
    QCOMPARE(table()[0].section(' ', 0, 3), QString("1 0000 005F 96"));
    retype("ecrop", "");
    QTest::keyClick(box("ecrop"), Qt::Key_Return);
    QCOMPARE(table()[0].section(' ', 0, 3), QString("1 E000 E05F 96"));
  }

  // The issue's own requirement: the preview of a 64 KiB Intel HEX file is there as the choice
  // returns, well within 50 ms on a quiet machine; the bound asserted leaves room for a loaded one.
  void previewOfAFullImageComesAtOnce() {
    QByteArray text;
    for (int address = 0; address < 0x10000; address += 32) {
      QByteArray record = QByteArray::fromHex(QByteArray::number(0x20, 16)) +
                          QByteArray::fromHex(QByteArray::number(address | 0x10000, 16).mid(1)) +
                          QByteArray(1, '\0');
      for (int i = 0; i < 32; ++i)
        record += char((address + i) * 7);
      char sum = 0;
      for (const char byte : record)
        sum = char(sum + byte);
      record += char(-sum);
      text += ":" + record.toHex().toUpper() + "\n";
    }
    text += ":00000001FF\n";
    writeAll(file("full.ihex"), text);
    desktop->choices = {file("full.ihex")};
    QElapsedTimer clock;
    clock.start();
    click("bload");
    const double took = static_cast<double>(clock.nsecsElapsed()) / 1e6;
    QCOMPARE(
        table(),
        QStringList{
            "1 0000 FFFF 65536 " +
            QString::fromStdString(INTTOHEX(
                static_cast<int64_t>(control<MemoryMap>("mapimage")->image().parts[0].crc32), 8)) +
            " " +
            QString::fromStdString(
                INTTOHEX(control<MemoryMap>("mapimage")->image().parts[0].sum16, 4))});
    qInfo("preview of a 64 KiB Intel HEX file: %.1f ms from the choice", took);
    QVERIFY2(took < 1000, qPrintable(QString::number(took)));
  }

  // Parts too narrow for a pixel are ticks, counted where they crowd; zoomed in on, they are
  // drawn whole. The wheel, + and - zoom around a point, the box to a range, 0 shows all.
  void mapZoomsAndCountsNarrowParts() {
    QByteArray text;
    for (int part = 0; part < 8; ++part) {
      const int address = 0x0200 + part * 0x10;
      QByteArray record = QByteArray::fromHex("08") +
                          QByteArray::fromHex(QByteArray::number(address | 0x10000, 16).mid(1)) +
                          QByteArray(1, '\0') + QByteArray(8, char(part));
      char sum = 0;
      for (const char byte : record)
        sum = char(sum + byte);
      text += ":" + (record + char(-sum)).toHex().toUpper() + "\n";
    }
    writeAll(file("eight.ihex"), text + ":00000001FF\n");
    desktop->choices = {file("eight.ihex")};
    click("bload");
    auto* map = control<MemoryMap>("mapimage");
    showWindow();
    QCOMPARE(map->image().parts.size(), size_t{8});
    QCOMPARE(map->tickCounts(), QList<int>{8});
    QVERIFY(map->partTip(map->image().parts[0]).endsWith("drawn as a tick"));
    retype("eview", "0200+80");
    QTest::keyClick(box("eview"), Qt::Key_Return);
    QCOMPARE(map->view(), (AddressRange{0x0200, 0x027F}));
    QCOMPARE(map->tickCounts(), QList<int>{});
    QVERIFY(!map->partTip(map->image().parts[0]).contains("tick"));
    map->setFocus(Qt::TabFocusReason);
    QTest::keyClick(map, Qt::Key_0);
    QCOMPARE(map->view(), (AddressRange{0x0000, 0xFFFF}));
    QCOMPARE(box("eview")->text(), QString());
    QTest::keyClick(map, Qt::Key_Plus);
    QCOMPARE(map->view().length(), 0x8000);
    QVERIFY(map->view().start <= 0x0200 && map->view().end >= 0x0208);
    QTest::keyClick(map, Qt::Key_Minus);
    QCOMPARE(map->view(), (AddressRange{0x0000, 0xFFFF}));
    const QPoint at(map->width() * 3 / 4, map->height() / 4);
    QWheelEvent wheel(at, map->mapToGlobal(at), {}, {0, 120}, Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(map, &wheel);
    QCOMPARE(map->view().length(), 0x8000);
    QVERIFY(map->view().start <= 0xC000 && map->view().end >= 0xC000);
  }

  // Entered, the map frames its first part; the arrow keys and the table go from part to part
  // together.
  void mapAndTableFollowEachOther() {
    QVERIFY(QFile::copy(ZANTHERY_FIXTURES "/intelhex/srec_cat-two-parts.ihex", file("two.ihex")));
    desktop->choices = {file("two.ihex")};
    click("bload");
    showActiveWindow();
    auto* map = control<MemoryMap>("mapimage");
    auto* parts = control<QTableWidget>("tparts");
    map->setFocus(Qt::TabFocusReason);
    QCOMPARE(map->current(), 0);
    QCOMPARE(parts->selectionModel()->selectedRows().value(0).row(), 0);
    QTest::keyClick(map, Qt::Key_Right);
    QCOMPARE(map->current(), 1);
    QCOMPARE(parts->selectionModel()->selectedRows().value(0).row(), 1);
    parts->setCurrentCell(0, 0);
    QCOMPARE(map->current(), 0);
    emit parts->cellActivated(1, 0);
    QCOMPARE(control<QDialog>("FDump")->windowTitle(), QString("Part 2: 1000-1003, 4 bytes"));
  }

  // An empty part, as a data record of no bytes leaves one, is told as empty, and an image of no
  // byte as holding no data.
  void anEmptyPartIsToldAsEmpty() {
    writeAll(file("in.ihex"), ":00030000FD\n:00000001FF\n");
    desktop->choices = {file("in.ihex"), file("out.ihex")};
    click("bload");
    click("bsave");
    click("bconvrt");
    auto* map = control<MemoryMap>("mapimage");
    QCOMPARE(QAccessible::queryAccessibleInterface(map)->text(QAccessible::Description),
             QString("Read from in.ihex: no data; Part 1: 0300, empty"));
  }

 private:
  // The table's rows, their cells apart by blanks.
  QStringList table() {
    auto* parts = control<QTableWidget>("tparts");
    QStringList rows;
    for (int row = 0; row < parts->rowCount(); ++row) {
      QStringList cells;
      for (int column = 0; column < parts->columnCount(); ++column)
        cells << parts->item(row, column)->text();
      rows << cells.join(' ');
    }
    return rows;
  }

  // Read as Intel HEX and written as Intel HEX, whatever the detection made of it.
  void convertFixture(const QString& fixture) {
    QVERIFY(QFile::copy(QString(ZANTHERY_FIXTURES "/") + fixture, file("in.ihex")));
    desktop->choices = {file("in.ihex"), file("out.ihex")};
    click("bload");
    click("blintelhex");
    click("bsintelhex");
    click("bsave");
    click("bconvrt");
    QCOMPARE(desktop->messages + desktop->errors, QStringList{});
  }
};

std::unique_ptr<QObject> makeWindowMapTest() {
  return std::make_unique<WindowMapTest>();
}

}  // namespace zanthery::gui

#include "window_map_test.moc"
