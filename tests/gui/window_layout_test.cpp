// The window's size and layout: every caption whole, the controls scrolled where the window
// is small, fitted to the screen it opens on, and the size it was left at.
#include "windowtest.h"

namespace zanthery::gui {

class WindowLayoutTest : public WindowTest {
  Q_OBJECT

 private Q_SLOTS:
  void layoutShowsEveryCaptionWhole_data() {
    QTest::addColumn<QSize>("size");
    QTest::addColumn<bool>("fits");
    QTest::newRow("default") << QSize() << true;
    QTest::newRow("large") << QSize(1200, 1300) << true;
  }

  // The status box takes the full width and whatever height is left; nothing is cut off.
  void layoutShowsEveryCaptionWhole() {
    QFETCH(QSize, size);
    QFETCH(bool, fits);
    if (!size.isValid()) size = defaultSize();
    showWindow();
    window->resize(size);
    QCoreApplication::processEvents();
    QCOMPARE(window->size() == size, fits);
    verifyEveryControlShowsWhole();
  }

  // Smaller than its controls need, the window scrolls them, and none is squeezed.
  void everyControlCanBeScrolledTo() {
    showWindow();
    window->resize(320, 240);
    QCoreApplication::processEvents();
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
    QVERIFY(bar->maximum() > 0);
    QCOMPARE(bar->value(), bar->maximum());
    bar->setValue(0);
    window->statusLine("newest", StatusKind::Progress);
    QCOMPARE(bar->value(), bar->maximum());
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
    QVERIFY(framed.size() != window->size());
    QVERIFY(room.contains(framed));
    const QSize frame = framed.size() - window->size();
    const QSize wanted = defaultSize();
    QCOMPARE(window->size(), wanted.boundedTo(room.size() - frame));
    verifyEveryControlCanBeReached();
    if (window->size() == wanted) verifyEveryControlShowsWhole();
  }

  void mapLegendShowsWhole_data() {
    QTest::addColumn<QString>("screen");
    QTest::newRow("1280 x 1024") << "large";
    QTest::newRow("800 x 600") << "tiny";
  }

  // Beside the table of parts the map's legend has room for short words for a tick, which its
  // tooltip explains; none is cut off, at the default size and on the smallest screen.
  void mapLegendShowsWhole() {
    QFETCH(QString, screen);
    showOn(screen);
    auto* map = control<MemoryMap>("mapimage");
    const QString words = map->legendTickText();
    QVERIFY2(
        QStringList({"a part too narrow to draw (their count)", "too narrow (count)", "too narrow"})
            .contains(words),
        qPrintable(words));
    const QPoint legend(map->width() / 2, map->height() - map->fontMetrics().height() / 2 - 2);
    QHelpEvent hover(QEvent::ToolTip, legend, map->mapToGlobal(legend));
    QCoreApplication::sendEvent(map, &hover);
    QVERIFY2(QToolTip::text().endsWith("A tick: a part too narrow to draw at this zoom; ticks "
                                       "close together carry their count"),
             qPrintable(QToolTip::text()));
  }

  void resultIsInSightAfterConvert_data() {
    QTest::addColumn<QString>("screen");
    QTest::newRow("1280 x 1024") << "large";
    QTest::newRow("1024 x 768") << "small";
    QTest::newRow("800 x 600") << "tiny";
  }

  // Scrolled to the top, where the files are chosen, the window scrolls to the result line as a
  // run ends, whatever the screen: at twice the scale 1280 x 1024 holds 640 x 512.
  void resultIsInSightAfterConvert() {
    QFETCH(QString, screen);
    writeAll(file("in.bin"), "\x42");
    desktop->choices = {file("in.bin"), file("out.ihex")};
    click("bload");
    click("bsave");
    showOn(screen);
    auto* area = window->findChild<QScrollArea*>();
    auto* result = control<QWidget>("presult");
    // Its icon and the start of its words, where a line wider than the view begins.
    const auto inSight = [area, result] {
      const QPoint at = result->mapTo(area->viewport(), QPoint(0, 0));
      const QRect view(QPoint(0, 0), area->viewport()->size());
      return view.contains(at) && view.contains(at + QPoint(view.width() / 2, result->height()));
    };
    area->verticalScrollBar()->setValue(0);
    // Clicked as a person clicks, the focus going to the button on the press.
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
    auto* convert = control<QPushButton>("bconvrt");
    QTest::mouseClick(convert, Qt::LeftButton, {}, convert->rect().center());
    QVERIFY(inSight());
    QCOMPARE(control<QLabel>("lresult")->text(), QString("1 file written: out.ihex"));
  }

  // The size the person left the window at is where the next launch opens; a window closed at
  // the size it was fitted to keeps what was remembered.
  void remembersTheSizeItWasLeftAt() {
    showOn("large");
    window->resize(700, 900);
    window->close();
    QCOMPARE(remembered().value("window/size").toSize(), QSize(700, 900));
    newWindow();
    showOn("small");
    QCOMPARE(window->width(), 700);
    QVERIFY(window->height() < 768);
    window->close();
    QCOMPARE(remembered().value("window/size").toSize(), QSize(700, 900));
    newWindow();
    showOn("large");
    QCOMPARE(window->size(), QSize(700, 900));
  }

 private:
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
    const QRect seen(area->viewport()->mapTo(window.get(), QPoint(0, 0)), area->viewport()->size());
    QVERIFY(window->rect().contains(seen));
    for (QWidget* widget : area->widget()->findChildren<QWidget*>()) {
      if (widget->objectName().isEmpty() || !widget->isVisible()) continue;
      const QRect inContent(widget->mapTo(area->widget(), QPoint(0, 0)), widget->size());
      area->ensureVisible(inContent.center().x(), inContent.center().y(), inContent.width() / 2 + 1,
                          inContent.height() / 2 + 1);
      const QRect shown(widget->mapTo(window.get(), QPoint(0, 0)), widget->size());
      const bool fits = widget->width() <= seen.width() && widget->height() <= seen.height();
      QVERIFY2(fits ? seen.contains(shown) : seen.intersects(shown),
               qPrintable(widget->objectName()));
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
      if (auto* button = qobject_cast<QPushButton*>(widget))
        QVERIFY2(button->width() > button->fontMetrics().horizontalAdvance(button->text()) + 8,
                 qPrintable(widget->objectName()));
    }
    auto* statusBox = control<QPlainTextEdit>("memostatus");
    QVERIFY(statusBox->width() >= window->width() - 40);
    QVERIFY(statusBox->height() >= 3 * statusBox->fontMetrics().height());
  }
};

std::unique_ptr<QObject> makeWindowLayoutTest() {
  return std::make_unique<WindowLayoutTest>();
}

}  // namespace zanthery::gui

#include "window_layout_test.moc"
