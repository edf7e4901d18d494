// The page viewer: production into it, paging, zoom, scroll bars, status and focus.

#include "ReportFixture.h"

#include "platform/report/Printing.h"
#include "platform/report/Viewer.h"

#include <QApplication>
#include <QImage>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>

using namespace report;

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

private:
    std::unique_ptr<TReport> m_report;
    TMemoryPipeline m_rows;
    std::unique_ptr<TViewer> m_viewer;
};

void TestViewer::init()
{
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
    m_report = std::make_unique<TReport>();
    fixture::BuildSmallReport(*m_report);
    m_report->PaperSize = QSizeF(210, 297); // A4, so that zoom and scrolling have room
    m_rows = TMemoryPipeline();
    m_rows.Fields = QStringList{QStringLiteral("GRP"), QStringLiteral("VAL")};
    for (int i = 0; i < 400; ++i)
        m_rows.Rows.push_back({QString(QChar(u'A' + i / 40)), double(i)});
    m_report->DataPipeline = &m_rows;
    m_viewer = std::make_unique<TViewer>();
    m_viewer->resize(800, 600);
    m_viewer->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_viewer.get()));
    m_viewer->SetReport(m_report.get());
}

void TestViewer::cleanup()
{
    m_viewer.reset();
    m_report.reset();
    QVERIFY(QApplication::topLevelWidgets().isEmpty());
}

void TestViewer::productionShowsFirstPage()
{
    QSignalSpy pageChanges(m_viewer.get(), &TViewer::PageChange);
    QStringList statuses;
    connect(m_viewer.get(), &TViewer::StatusChange, this, [&] { statuses << m_viewer->Status(); });
    PrintToDevices(*m_report);
    const int pages = m_viewer->PageCount();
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
    int dark = 0;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x)
            dark += qGray(shot.pixel(x, y)) < 60;
    QVERIFY(dark > 50);
}

void TestViewer::gotoPage_data()
{
    QTest::addColumn<int>("target");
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
    m_viewer->GotoPage(5);
    QSignalSpy pageChanges(m_viewer.get(), &TViewer::PageChange);
    m_viewer->GotoPage(target);
    const int page = expected == QStringLiteral("last") ? last : expected.toInt();
    QCOMPARE(m_viewer->AbsolutePageNo(), page);
    QCOMPARE(pageChanges.count(), 1);
    QCOMPARE(m_viewer->Status(), QStringLiteral("Página %1 de %2").arg(page).arg(last));

    // The page operations from there.
    m_viewer->NextPage();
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
    const QSize room = m_viewer->viewport()->size() - QSize(2, 2) * m_viewer->DeadSpace();
    const double actualSize = m_viewer->logicalDpiX() / 25.4;
    switch (setting) {
    case zsPageWidth:
        QCOMPARE(qRound(perMm * 210), room.width());
        break;
    case zsWholePage:
        QVERIFY(perMm * 210 <= room.width() + 0.5 && perMm * 297 <= room.height() + 0.5);
        QVERIFY(qRound(perMm * 297) == room.height() || qRound(perMm * 210) == room.width());
        break;
    case zs100Percent:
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
    m_viewer->SetZoomPercentage(150);
    TViewerScrollBar bar = m_viewer->VertScrollBar();
    QVERIFY(bar.Range() > m_viewer->ClientHeight());
    QVERIFY(bar.Increment() > 0);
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
    m_viewer->GotoPage(page < 0 ? last : page);
    QScrollBar *v = m_viewer->verticalScrollBar();
    QVERIFY(v->maximum() > 0);
    v->setValue(at == "top" ? 0 : v->maximum());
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
    QCOMPARE(m_viewer->focusPolicy(), Qt::NoFocus);
    QCOMPARE(m_viewer->viewport()->focusPolicy(), Qt::NoFocus);
    QCOMPARE(m_viewer->verticalScrollBar()->focusPolicy(), Qt::NoFocus);
    QCOMPARE(m_viewer->horizontalScrollBar()->focusPolicy(), Qt::NoFocus);
}

void TestViewer::reportGoneLeavesNothingToPaint()
{
    PrintToDevices(*m_report);
    m_report.reset();
    QCOMPARE(m_viewer->Report(), nullptr);
    QCOMPARE(m_viewer->PageCount(), 0);
    m_viewer->viewport()->grab(); // paints without the report's bands
    QVERIFY_THROWS_EXCEPTION(EReportError, m_viewer->Print());
}

namespace {
// Pages that are neither a produced report nor an archive: one text on each.
class TStubPages : public TPageSource {
public:
    int PageCount() const override { return 3; }
    QSizeF PageSizeMm() const override { return QSizeF(100, 60); }
    void paintPage(int, QPainter &) const override {}
    std::vector<TPageText> PageTexts(int pageNo) const override
    {
        return {{QStringLiteral("texto %1").arg(pageNo), QRectF(10, 10, 20, 4), ArialFont(8), Qt::AlignLeft}};
    }
};
} // namespace

// The page viewer pages and finds in whatever page source it is given.
void TestViewer::showsPagesOfAnySource()
{
    TPageViewer viewer;
    viewer.resize(400, 300);
    viewer.ShowPages(std::make_shared<TStubPages>());
    QCOMPARE(viewer.AbsolutePageNo(), 1);
    QCOMPARE(viewer.Status(), QStringLiteral("Página 1 de 3"));
    QVERIFY(viewer.FindText(QStringLiteral("TEXTO 3")));
    QCOMPARE(viewer.AbsolutePageNo(), 3);
    QCOMPARE(viewer.Status(), QStringLiteral("Página 3 de 3"));
    viewer.ShowPages(nullptr);
    QCOMPARE(viewer.PageCount(), 0);
    QCOMPARE(viewer.Status(), QString());
}

QTEST_MAIN(TestViewer)
#include "test_viewer.moc"
