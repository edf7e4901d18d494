// The page viewer: production into it, paging, zoom, scroll bars, status and focus.

#include "ReportFixture.h"

#include "platform/report/Printing.h"
#include "platform/report/Viewer.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>

using namespace report;

// Each test gets a fresh report over 400 rows and a shown 800×600 viewer from init, and cleanup
// destroys them; the tests of the page viewer itself build their own TPageViewer on a page source
// and leave these fields unused.
class TestViewer : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void productionShowsFirstPage();
    void gotoPage_data();
    void gotoPage();
    void zoom_data();
    void zoom();
    void scrollBarsKeepWithinRange();
    void wheelGoesOnIntoTheNextPage_data();
    void wheelGoesOnIntoTheNextPage();
    void neverTakesFocus();
    void reportGoneLeavesNothingToPaint();
    void showsPagesOfAnySource();
    void doubleClickOpensTheRowUnderTheMouse_data();
    void doubleClickOpensTheRowUnderTheMouse();
    void enterOpensTheFoundRow_data();
    void enterOpensTheFoundRow();

private:
    // Owned here; the viewer gets only its address through SetReport, and
    // reportGoneLeavesNothingToPaint resets it early to see the viewer let go of it.
    std::unique_ptr<TReport> m_report;
    // The report reads its rows through a pointer to this member, so the pipeline must stay in
    // place for as long as the report produces.
    TMemoryPipeline m_rows;
    std::unique_ptr<TViewer> m_viewer;
};

void TestViewer::init()
{
    // The status texts the tests compare ("Gerando", "Calculando página 1", "Página 1 de n") are
    // the Brazilian Portuguese ones.
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
    m_report = std::make_unique<TReport>();
    fixture::BuildSmallReport(*m_report);
    m_report->PaperSize = QSizeF(210, 297); // A4, so that zoom and scrolling have room
    // The test object outlives each test, so rows left over from the last one are cleared before
    // new ones are added.
    m_rows = TMemoryPipeline();
    m_rows.Fields = QStringList{QStringLiteral("GRP"), QStringLiteral("VAL")};
    // GRP changes every 40 rows, so there are ten groups, 'A' to 'J'; row 85, for one, is in group
    // 'C' and has VAL 85.
    for (int i = 0; i < 400; ++i)
        m_rows.Rows.push_back({QString(QChar(u'A' + i / 40)), double(i)});
    m_report->DataPipeline = &m_rows;
    m_viewer = std::make_unique<TViewer>();
    m_viewer->resize(800, 600);
    m_viewer->show();
    // The viewer is on screen before the report is set, so the tests that grab its viewport or
    // measure it work with a real window.
    QVERIFY(QTest::qWaitForWindowExposed(m_viewer.get()));
    m_viewer->SetReport(m_report.get());
}

void TestViewer::cleanup()
{
    // The viewer goes first, while the report it was given still exists; the check below then
    // finds any widget a test left behind.
    m_viewer.reset();
    m_report.reset();
    QVERIFY(QApplication::topLevelWidgets().isEmpty());
}

void TestViewer::productionShowsFirstPage()
{
    // The spy and the status listener are set up before production, since the statuses come while
    // it runs.
    QSignalSpy pageChanges(m_viewer.get(), &TViewer::PageChange);
    QStringList statuses;
    connect(m_viewer.get(), &TViewer::StatusChange, this, [&] { statuses << m_viewer->Status(); });
    PrintToDevices(*m_report);
    const int pages = m_viewer->PageCount();
    // 400 rows on A4 take more than five pages.
    QVERIFY(pages > 5);
    QCOMPARE(m_viewer->AbsolutePageNo(), 1);
    QVERIFY(pageChanges.count() >= 1);
    // The status told how far production got, and ends with the page shown.
    QVERIFY(statuses.first().startsWith(QStringLiteral("Gerando")));
    QVERIFY(statuses.contains(QStringLiteral("Calculando página 1")));
    QCOMPARE(statuses.last(), QStringLiteral("Página 1 de %1").arg(pages));

    // The page is painted: the sheet in page colour with dark text on it.
    m_viewer->SetPageColor(Qt::white);
    m_viewer->SetBackgroundColor(QColor(128, 128, 128));
    const QImage shot = m_viewer->viewport()->grab().toImage();
    QCOMPARE(shot.pixelColor(5, 5), QColor(128, 128, 128));
    // A pixel with a grey level under 60 counts as text; more than 50 of them means the page's
    // contents were drawn, not just the blank sheet.
    int dark = 0;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x)
            dark += qGray(shot.pixel(x, y)) < 60;
    QVERIFY(dark > 50);
}

void TestViewer::gotoPage_data()
{
    QTest::addColumn<int>("target");
    // Targets outside 1..last are clamped to the nearest end.
    QTest::addColumn<QString>("expected"); // "last" for the last page
    QTest::newRow("a page inside the report") << 3 << "3";
    QTest::newRow("page 0 goes to the first page") << 0 << "1";
    QTest::newRow("a negative page goes to the first page") << -7 << "1";
    QTest::newRow("beyond the last page goes to the last") << 100000 << "last";
}

void TestViewer::gotoPage()
{
    QFETCH(int, target);
    QFETCH(QString, expected);
    PrintToDevices(*m_report);
    const int last = m_viewer->PageCount();
    // Starting from page 5 makes every target, page 1 and the last included, a change of page, so
    // PageChange fires exactly once.
    m_viewer->GotoPage(5);
    QSignalSpy pageChanges(m_viewer.get(), &TViewer::PageChange);
    m_viewer->GotoPage(target);
    const int page = expected == QStringLiteral("last") ? last : expected.toInt();
    QCOMPARE(m_viewer->AbsolutePageNo(), page);
    QCOMPARE(pageChanges.count(), 1);
    QCOMPARE(m_viewer->Status(), QStringLiteral("Página %1 de %2").arg(page).arg(last));

    // The page operations from there.
    m_viewer->NextPage();
    // NextPage on the last page stays there; for page == last, PriorPage then lands on last − 1,
    // and the max keeps a one-page report on page 1.
    QCOMPARE(m_viewer->AbsolutePageNo(), std::min(page + 1, last));
    m_viewer->PriorPage();
    QCOMPARE(m_viewer->AbsolutePageNo(), std::max(std::min(page + 1, last) - 1, 1));
    m_viewer->LastPage();
    QCOMPARE(m_viewer->AbsolutePageNo(), last);
    m_viewer->FirstPage();
    QCOMPARE(m_viewer->AbsolutePageNo(), 1);
}

void TestViewer::zoom_data()
{
    QTest::addColumn<int>("setting");
    // With 0 the row's setting column is applied; otherwise the percentage is.
    QTest::addColumn<int>("percentage"); // 0: by setting
    QTest::newRow("page width") << int(zsPageWidth) << 0;
    QTest::newRow("whole page") << int(zsWholePage) << 0;
    QTest::newRow("100 percent setting") << int(zs100Percent) << 0;
    QTest::newRow("percentage 100") << int(zsPercentage) << 100;
    QTest::newRow("percentage 50") << int(zsPercentage) << 50;
}

void TestViewer::zoom()
{
    QFETCH(int, setting);
    QFETCH(int, percentage);
    PrintToDevices(*m_report);
    if (percentage)
        m_viewer->SetZoomPercentage(percentage);
    else
        m_viewer->SetZoomSetting(TZoomSetting(setting));
    const double perMm = m_viewer->PixelsPerMm();
    // The room the page may fill is the viewport less the dead space on every side.
    const QSize room = m_viewer->viewport()->size() - QSize(2, 2) * m_viewer->DeadSpace();
    const double actualSize = m_viewer->logicalDpiX() / 25.4;
    switch (setting) {
    case zsPageWidth:
        // Page width: 210 mm comes to the room's width, to the nearest pixel.
        QCOMPARE(qRound(perMm * 210), room.width());
        break;
    case zsWholePage:
        // Whole page: the sheet fits both ways, within half a pixel, and fills at least one of
        // them.
        QVERIFY(perMm * 210 <= room.width() + 0.5 && perMm * 297 <= room.height() + 0.5);
        QVERIFY(qRound(perMm * 297) == room.height() || qRound(perMm * 210) == room.width());
        break;
    case zs100Percent:
        // 100 percent is the screen's logical dpi in pixels per millimetre; at 96 dpi, 96 / 25.4 ≈
        // 3.78.
        QCOMPARE(perMm, actualSize);
        QCOMPARE(m_viewer->ZoomPercentage(), 100);
        break;
    default:
        QCOMPARE(perMm, actualSize * percentage / 100.0);
        QCOMPARE(m_viewer->ZoomPercentage(), percentage);
    }
    // What scrolls is the page and its margin.
    QCOMPARE(m_viewer->VertScrollBar().Range(),
             std::max(int(std::ceil(297 * perMm)) + 2 * m_viewer->DeadSpace(), m_viewer->ClientHeight()));
}

void TestViewer::scrollBarsKeepWithinRange()
{
    PrintToDevices(*m_report);
    // At 150 percent the page is taller than the view, so there is something to scroll.
    m_viewer->SetZoomPercentage(150);
    TViewerScrollBar bar = m_viewer->VertScrollBar();
    QVERIFY(bar.Range() > m_viewer->ClientHeight());
    QVERIFY(bar.Increment() > 0);
    // The position is clamped to the range less the client height at the top end and to 0 at the
    // bottom end.
    bar.SetPosition(bar.Range() * 2);
    QCOMPARE(bar.Position(), bar.Range() - m_viewer->ClientHeight());
    bar.SetPosition(-50);
    QCOMPARE(bar.Position(), 0);
    TViewerScrollBar across = m_viewer->HorzScrollBar();
    across.SetPosition(across.Increment());
    QCOMPARE(across.Position(), across.Increment());
    // Turning the page keeps the scroll position; the host decides where to look.
    bar.SetPosition(40);
    m_viewer->NextPage();
    QCOMPARE(bar.Position(), 40);
}

void TestViewer::wheelGoesOnIntoTheNextPage_data()
{
    // -1 stands for the last page.
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("at"); // where on the page the wheel turns: "top", "middle", "bottom"
    QTest::addColumn<int>("delta");  // angle delta: negative rolls down
    QTest::addColumn<int>("pageAfter");
    QTest::addColumn<QString>("atAfter");
    QTest::newRow("down within a page scrolls it") << 2 << "top" << -120 << 2 << "middle";
    QTest::newRow("down at the bottom goes to the next page's top") << 2 << "bottom" << -120 << 3 << "top";
    QTest::newRow("up at the top goes to the previous page's bottom") << 2 << "top" << 120 << 1 << "bottom";
    QTest::newRow("up within a page scrolls it") << 2 << "bottom" << 120 << 2 << "middle";
    QTest::newRow("down at the last page's bottom stays") << -1 << "bottom" << -120 << -1 << "bottom";
    QTest::newRow("up at the first page's top stays") << 1 << "top" << 120 << 1 << "top";
}

void TestViewer::wheelGoesOnIntoTheNextPage()
{
    QFETCH(int, page);
    QFETCH(QString, at);
    QFETCH(int, delta);
    QFETCH(int, pageAfter);
    QFETCH(QString, atAfter);
    PrintToDevices(*m_report);
    const int last = m_viewer->PageCount();
    // The page count is known only after production, so -1 is resolved to it here.
    m_viewer->GotoPage(page < 0 ? last : page);
    QScrollBar *v = m_viewer->verticalScrollBar();
    QVERIFY(v->maximum() > 0);
    // Top and bottom mean the ends of the scroll bar on the current page.
    v->setValue(at == "top" ? 0 : v->maximum());
    // One notch (120) at viewport point (100, 100), sent to the viewport as a wheel turned by hand
    // would be.
    QWheelEvent wheel(QPointF(100, 100), m_viewer->viewport()->mapToGlobal(QPointF(100, 100)), QPoint(),
                      QPoint(0, delta), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(m_viewer->viewport(), &wheel);
    QCOMPARE(m_viewer->AbsolutePageNo(), pageAfter < 0 ? last : pageAfter);
    if (atAfter == "top")
        QCOMPARE(v->value(), 0);
    else if (atAfter == "bottom")
        QCOMPARE(v->value(), v->maximum());
    else
        QVERIFY2(v->value() > 0 && v->value() < v->maximum(), qPrintable(QString::number(v->value())));
}

void TestViewer::neverTakesFocus()
{
    // Neither the viewer, its viewport nor its scroll bars take keyboard focus.
    QCOMPARE(m_viewer->focusPolicy(), Qt::NoFocus);
    QCOMPARE(m_viewer->viewport()->focusPolicy(), Qt::NoFocus);
    QCOMPARE(m_viewer->verticalScrollBar()->focusPolicy(), Qt::NoFocus);
    QCOMPARE(m_viewer->horizontalScrollBar()->focusPolicy(), Qt::NoFocus);
}

void TestViewer::reportGoneLeavesNothingToPaint()
{
    PrintToDevices(*m_report);
    // The report is destroyed while the viewer still shows its pages; the viewer drops it and
    // reports no pages.
    m_report.reset();
    QCOMPARE(m_viewer->Report(), nullptr);
    QCOMPARE(m_viewer->PageCount(), 0);
    // Painting without a report must not fail.
    m_viewer->viewport()->grab(); // paints without the report's bands
    // Printing with no report is an EReportError, not a silent no-op.
    QVERIFY_THROWS_EXCEPTION(EReportError, m_viewer->Print());
}

namespace {
// Pages that are neither a produced report nor an archive: one text on each.
class TStubPages : public TPageSource {
public:
    // Three 100 × 60 mm pages that paint nothing, so only their texts matter to paging and
    // finding.
    int PageCount() const override { return 3; }
    QSizeF PageSizeMm() const override { return QSizeF(100, 60); }
    void paintPage(int, QPainter &) const override {}
    std::vector<TPageText> PageTexts(int pageNo) const override
    {
        // Page n holds "texto n"; showsPagesOfAnySource looks for "TEXTO 3" and lands on page 3,
        // so finding ignores case.
        return {{QStringLiteral("texto %1").arg(pageNo), QRectF(10, 10, 20, 4), ArialFont(8), Qt::AlignLeft}};
    }
};
} // namespace

// The page viewer pages and finds in whatever page source it is given.
void TestViewer::showsPagesOfAnySource()
{
    // The viewer is never shown: paging, status and finding work without a window on screen.
    TPageViewer viewer;
    viewer.resize(400, 300);
    viewer.ShowPages(std::make_shared<TStubPages>());
    QCOMPARE(viewer.AbsolutePageNo(), 1);
    QCOMPARE(viewer.Status(), QStringLiteral("Página 1 de 3"));
    QVERIFY(viewer.FindText(QStringLiteral("TEXTO 3")));
    QCOMPARE(viewer.AbsolutePageNo(), 3);
    QCOMPARE(viewer.Status(), QStringLiteral("Página 3 de 3"));
    // Passing no source clears the viewer: no pages and an empty status.
    viewer.ShowPages(nullptr);
    QCOMPARE(viewer.PageCount(), 0);
    QCOMPARE(viewer.Status(), QString());
}

namespace {
// Two A4 pages of five rows each: every row a box 20 mm high filled in a colour of its own,
// with a text naming it ("linha n", n counted over both pages), under a page title.
class TRowPages : public TPageSource {
public:
    static constexpr int kRowsPerPage = 5;
    // Boxes start at 40, 90, 140, 190 and 240 mm, each 20 mm high, leaving 30 mm of bare page
    // between them; the last ends at 260, inside 297 mm.
    static QRectF Box(int k) { return QRectF(20, 40 + 50 * k, 170, 20); }
    // Green runs 30, 70, 110, 150, 190, so each box has its own colour and can be found in a
    // screenshot by exact pixel value.
    static QColor Color(int k) { return QColor(220, 30 + 40 * k, 10); }

    int PageCount() const override { return 2; }
    QSizeF PageSizeMm() const override { return QSizeF(210, 297); }
    void paintPage(int, QPainter &painter) const override
    {
        // Millimetres are turned into pixels of the device painted on, by its logical dpi, so the
        // boxes land where RowAt expects them at any zoom.
        const double sx = painter.device()->logicalDpiX() / 25.4, sy = painter.device()->logicalDpiY() / 25.4;
        for (int k = 0; k < kRowsPerPage; ++k) {
            const QRectF b = Box(k);
            painter.fillRect(QRectF(b.left() * sx, b.top() * sy, b.width() * sx, b.height() * sy), Color(k));
        }
    }
    std::vector<TPageText> PageTexts(int pageNo) const override
    {
        // The title lies in no box, so finding it highlights no row.
        std::vector<TPageText> texts{{QStringLiteral("Título da página"), QRectF(20, 10, 100, 5), ArialFont(8), Qt::AlignLeft}};
        for (int k = 0; k < kRowsPerPage; ++k)
            texts.push_back({QStringLiteral("linha %1").arg((pageNo - 1) * kRowsPerPage + k),
                             QRectF(Box(k).left() + 2, Box(k).top() + 2, 40, 5), ArialFont(8), Qt::AlignLeft});
        return texts;
    }
    // The point is in millimetres on the page; one between boxes, or on the title, is no row.
    std::optional<int> RowAt(int pageNo, QPointF mm) const override
    {
        for (int k = 0; k < kRowsPerPage; ++k)
            if (Box(k).contains(mm))
                return (pageNo - 1) * kRowsPerPage + k;
        return std::nullopt;
    }
};
} // namespace

void TestViewer::doubleClickOpensTheRowUnderTheMouse_data()
{
    QTest::addColumn<int>("setting");
    // Used only when the setting is zsPercentage.
    QTest::addColumn<int>("percentage"); // for zsPercentage
    QTest::addColumn<int>("deadSpace");
    QTest::addColumn<int>("page");
    QTest::addColumn<int>("scrollX");
    QTest::addColumn<int>("scrollY");
    QTest::addColumn<int>("box"); // which row box of the page
    // At whole page the sheet is smaller than the view, so the grey shows on both sides and the
    // page is not scrolled.
    QTest::newRow("whole page: the sheet centred and smaller than the view")
        << int(zsWholePage) << 0 << 30 << 1 << 0 << 0 << 2;
    QTest::newRow("page width") << int(zsPageWidth) << 0 << 30 << 1 << 0 << 0 << 0;
    QTest::newRow("100 percent scrolled down") << int(zsPercentage) << 100 << 30 << 1 << 0 << 400 << 3;
    QTest::newRow("150 percent scrolled right and down") << int(zsPercentage) << 150 << 30 << 1 << 200 << 1000 << 4;
    QTest::newRow("100 percent without dead space, scrolled") << int(zsPercentage) << 100 << 0 << 1 << 0 << 300 << 2;
    QTest::newRow("second page at whole page") << int(zsWholePage) << 0 << 30 << 2 << 0 << 0 << 1;
}

// Where the viewer paints a row is where a double click finds it, whatever the zoom, the
// scrolling and the dead space; the page between the rows and the space around the sheet are
// no row.
void TestViewer::doubleClickOpensTheRowUnderTheMouse()
{
    QFETCH(int, setting);
    QFETCH(int, percentage);
    QFETCH(int, deadSpace);
    QFETCH(int, page);
    QFETCH(int, scrollX);
    QFETCH(int, scrollY);
    QFETCH(int, box);
    TPageViewer viewer;
    viewer.resize(800, 600);
    viewer.show();
    QVERIFY(QTest::qWaitForWindowExposed(&viewer));
    viewer.SetPageColor(Qt::white);
    viewer.SetBackgroundColor(QColor(128, 128, 128));
    // The dead space is set before the pages come, so the first layout already has it.
    viewer.SetDeadSpace(deadSpace);
    viewer.ShowPages(std::make_shared<TRowPages>());
    if (setting == zsPercentage)
        viewer.SetZoomPercentage(percentage);
    else
        viewer.SetZoomSetting(TZoomSetting(setting));
    viewer.GotoPage(page);
    viewer.horizontalScrollBar()->setValue(scrollX);
    viewer.verticalScrollBar()->setValue(scrollY);
    // The values held, so each case is really scrolled as its name says and not clamped back.
    QCOMPARE(viewer.horizontalScrollBar()->value(), scrollX);
    QCOMPARE(viewer.verticalScrollBar()->value(), scrollY);

    // the middle of the row's box as painted, and a point of the page just below it
    const QImage shot = viewer.viewport()->grab().toImage();
    // The mean position of every pixel of exactly the box's colour is its middle as painted;
    // lowest is the box's bottom pixel row.
    const QRgb wanted = TRowPages::Color(box).rgb();
    qint64 sumX = 0, sumY = 0, count = 0;
    int lowest = -1;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x)
            if (shot.pixel(x, y) == wanted) {
                sumX += x, sumY += y, ++count;
                lowest = std::max(lowest, y);
            }
    QVERIFY2(count > 20, "the row's box is not in sight");
    const QPoint middle(int(sumX / count), int(sumY / count));
    // Six pixels below the box is bare page, inside the 30 mm gap at any of these zooms, which the
    // white check confirms.
    const QPoint below(middle.x(), lowest + 6);
    QCOMPARE(shot.pixelColor(below), QColor(Qt::white));

    QSignalSpy opened(&viewer, &TPageViewer::RowActivated);
    QTest::mouseDClick(viewer.viewport(), Qt::LeftButton, {}, middle);
    QCOMPARE(opened.count(), 1);
    // The row counts over pages: box 1 of page 2 is row 5 + 1 = 6.
    QCOMPARE(opened.first().first().toInt(), (page - 1) * TRowPages::kRowsPerPage + box);
    QTest::mouseDClick(viewer.viewport(), Qt::LeftButton, {}, below);
    // The double click on bare page opened nothing.
    QCOMPARE(opened.count(), 1);
    // the grey around the sheet, level with the row, where it shows
    for (const int x : {2, shot.width() - 3}) {
        if (shot.pixelColor(x, middle.y()) != QColor(128, 128, 128))
            continue;
        // Space around the sheet maps to no point on the page, so a double click there must open
        // nothing either.
        QVERIFY(!viewer.PagePointAt(QPointF(x, middle.y())));
        QTest::mouseDClick(viewer.viewport(), Qt::LeftButton, {}, QPoint(x, middle.y()));
    }
    QCOMPARE(opened.count(), 1);
}

void TestViewer::enterOpensTheFoundRow_data()
{
    QTest::addColumn<QString>("find");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    // -1 when Enter must open nothing.
    QTest::addColumn<int>("row"); // -1 for none
    QTest::newRow("Return on a found row's text") << "LINHA 7" << int(Qt::Key_Return) << int(Qt::NoModifier) << 7;
    QTest::newRow("keypad Enter on a found row's text") << "linha 3" << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << 3;
    // The title is found, but it lies in no row's box, so no row is highlighted.
    QTest::newRow("a found text that is no row's") << "título" << int(Qt::Key_Return) << int(Qt::NoModifier) << -1;
    QTest::newRow("nothing found") << "zeta" << int(Qt::Key_Return) << int(Qt::NoModifier) << -1;
}

void TestViewer::enterOpensTheFoundRow()
{
    QFETCH(QString, find);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(int, row);
    TPageViewer viewer;
    viewer.resize(800, 600);
    viewer.show();
    QVERIFY(QTest::qWaitForWindowExposed(&viewer));
    viewer.ShowPages(std::make_shared<TRowPages>());
    // The found text's row, if it has one, becomes the highlighted row that Enter then opens.
    viewer.FindText(find);
    QCOMPARE(viewer.HighlightedRow().value_or(-1), row);
    QSignalSpy opened(&viewer, &TPageViewer::RowActivated);
    viewer.setFocus();
    QTest::keyClick(&viewer, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    // Return and keypad Enter both open the highlighted row, once; with no row highlighted the key
    // does nothing.
    QCOMPARE(opened.count(), row >= 0 ? 1 : 0);
    if (row >= 0)
        QCOMPARE(opened.first().first().toInt(), row);
}

QTEST_MAIN(TestViewer)
#include "test_viewer.moc"
