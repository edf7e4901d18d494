// The Pareto chart's geometry (curve points, thresholds, class regions, bars and their
// thinning) and the find over laid-out pages.

#include "platform/report/Chart.h"
#include "platform/report/Find.h"
#include "platform/report/ReportError.h"

#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QtTest>

using namespace report;

namespace {

// The box does not start at the origin, so every position in the geometry must add its left and
// top.
const QRectF kBox(10, 20, 190, 120);

// Three suppliers with shares 70, 20 and 10 and cumulative 70, 90 and 100; with thresholds at 70
// and 90 each falls in its own class, A, B and C.
TParetoData worked()
{
    TParetoData d;
    d.Points = {{70, 70, "A"}, {20, 90, "B"}, {10, 100, "C"}};
    d.ThresholdA = 70;
    d.ThresholdB = 90;
    return d;
}

// 0 percent is the plot's bottom and 100 its top; for a plot with bottom 130 and height 100, 70
// percent lies at y 60.
double yOf(const TChartGeometry &g, double percent) { return g.Plot.bottom() - percent / 100.0 * g.Plot.height(); }

// Pages of texts, as a report's laid-out pages give them.
class Pages : public TPageSource {
public:
    // Each inner list holds one page's texts, page 1 first.
    explicit Pages(std::vector<QStringList> pages) : m_pages(std::move(pages)) {}
    int PageCount() const override { return int(m_pages.size()); }
    QSizeF PageSizeMm() const override { return {210, 297}; }
    void paintPage(int, QPainter &) const override {}
    // pageNo counts from 1; text i of a page lies at top 10 + 5 * i, which find() uses to check
    // the box of a match.
    std::vector<TPageText> PageTexts(int pageNo) const override
    {
        std::vector<TPageText> out;
        const QStringList &texts = m_pages[size_t(pageNo - 1)];
        for (int i = 0; i < texts.size(); ++i)
            out.push_back({texts[i], QRectF(10, 10 + 5 * i, 50, 4), QFont(), Qt::AlignLeft});
        return out;
    }

private:
    std::vector<QStringList> m_pages;
};

} // namespace

class TestChart : public QObject {
    Q_OBJECT

private slots:
    // Brazilian Portuguese groups thousands with a dot, which the tick label "25.000" depends on.
    void init() { QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil)); }

    void curvePointsAreTheCumulativeShares()
    {
        const TParetoData data = worked();
        const TChartGeometry g = ChartGeometry(data, kBox, ArialFont(7));
        QVERIFY(kBox.contains(g.Plot));
        // One point per supplier, plus the starting corner at the plot's bottom left.
        QCOMPARE(g.Curve.size(), 4);
        QCOMPARE(g.Curve[0], g.Plot.bottomLeft());
        for (int i = 0; i < 3; ++i) {
            // Points are spread by rank, a third of the width each, not by share.
            QCOMPARE(g.Curve[i + 1].x(), g.Plot.left() + (i + 1) * g.Plot.width() / 3);
            QCOMPARE(g.Curve[i + 1].y(), yOf(g, data.Points[size_t(i)].Cumulative));
        }
        // The threshold lines span the plot at A and B.
        QCOMPARE(g.LineA, QLineF(g.Plot.left(), yOf(g, 70), g.Plot.right(), yOf(g, 70)));
        QCOMPARE(g.LineB, QLineF(g.Plot.left(), yOf(g, 90), g.Plot.right(), yOf(g, 90)));
        // One shaded region per class, each its own shade, over that class's suppliers.
        QCOMPARE(g.Regions.size(), size_t(3));
        // Class A's region ends at the first supplier's point, and class C's starts at the
        // second's.
        QCOMPARE(g.Regions[0].Area.right(), g.Curve[1].x());
        QCOMPARE(g.Regions[2].Area.left(), g.Curve[2].x());
        QVERIFY(g.Regions[0].Grey < g.Regions[1].Grey && g.Regions[1].Grey < g.Regions[2].Grey);
        // A bar per supplier, as high as its own share.
        QCOMPARE(g.Bars.size(), size_t(3));
        QCOMPARE(g.Bars[1].Area.top(), yOf(g, 20));
        QCOMPARE(g.Bars[1].Area.bottom(), g.Plot.bottom());
    }

    void anEmptyClassHasNoRegion()
    {
        TParetoData data = worked();
        // With supplier B moved into class C and both thresholds at 70, class B holds no supplier
        // and gets no region, so the second region is C's and starts right after supplier A.
        data.Points[1].Class = "C";
        data.ThresholdA = data.ThresholdB = 70;
        const TChartGeometry g = ChartGeometry(data, kBox, ArialFont(7));
        QCOMPARE(g.Regions.size(), size_t(2));
        QCOMPARE(g.Regions[1].Class, QStringLiteral("C"));
        QCOMPARE(g.Regions[1].Area.left(), g.Curve[1].x());
    }

    void thousandsOfSuppliersThinBarsAndTicks()
    {
        TParetoData data;
        data.ThresholdA = 80;
        data.ThresholdB = 95;
        const int n = 25000;
        double cumulative = 0;
        for (int i = 0; i < n; ++i) {
            // 25,000 equal shares of 0.004 percent each.
            const double share = 100.0 / n;
            cumulative += share;
            data.Points.push_back({share, cumulative, cumulative <= 80 ? "A" : cumulative <= 95 ? "B" : "C"});
        }
        const TChartGeometry g = ChartGeometry(data, kBox, ArialFont(7));
        // Bars are merged, the curve is not.
        QCOMPARE(g.Curve.size(), qsizetype(n + 1)); // the curve keeps every point
        QVERIFY(g.Bars.size() <= size_t(kMaxChartBars));
        // ItemsPerBar is the count divided by the bar limit, rounded up; were the limit 1,000,
        // each bar would stand for 25 suppliers.
        QCOMPARE(g.ItemsPerBar, (n + kMaxChartBars - 1) / kMaxChartBars);
        QVERIFY(g.XTicks.size() <= 9);
        QCOMPARE(g.XTicks.back().Label, QStringLiteral("25.000"));
    }

    void pictureFiles()
    {
        QTemporaryDir dir;
        const QString svg = dir.filePath("curva.svg"), png = dir.filePath("curva.png");
        // The same data written as .svg and as .png; the checks read the first as SVG text and the
        // second as an image Qt can load.
        WriteChartPicture(worked(), svg, "Curva ABC");
        WriteChartPicture(worked(), png, "Curva ABC");
        QFile file(svg);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray text = file.readAll();
        QVERIFY(text.contains("<svg") && text.contains("<polyline"));
        QVERIFY(!QImage(png).isNull());
        // A folder that does not exist fails with a report error.
        QVERIFY_THROWS_EXCEPTION(EReportError, WriteChartPicture(worked(), dir.filePath("nada/curva.png"), "x"));
    }

    void find_data()
    {
        QTest::addColumn<QString>("needle");
        QTest::addColumn<int>("fromPage");
        QTest::addColumn<int>("afterIndex");
        QTest::addColumn<int>("page");
        QTest::addColumn<int>("index");
        // afterIndex -1 starts before a page's first text; an expected page 0 with index -1 means
        // no match.
        QTest::newRow("on the first page") << "alfa" << 1 << -1 << 1 << 1;
        QTest::newRow("on the last page") << "Ômega" << 1 << -1 << 3 << 0;
        // "João da Silva" on page 2 matches regardless of accents or case.
        QTest::newRow("without accents or case") << "JOAO DA SILVA" << 1 << -1 << 2 << 1;
        QTest::newRow("accented needle, plain text") << "códigó 42" << 1 << -1 << 3 << 1;
        // After index 1 on page 1, the next "alfa" is page 2's first text.
        QTest::newRow("the next match after the last one") << "alfa" << 1 << 1 << 2 << 0;
        // Page 2 has nothing after index 0 and page 3 nothing at all, so the search wraps round to
        // page 1, index 1.
        QTest::newRow("round past the last page to the first") << "alfa" << 2 << 0 << 1 << 1;
        QTest::newRow("a miss") << "zeta" << 1 << -1 << 0 << -1;
        // A needle of spaces alone finds nothing.
        QTest::newRow("blank") << "  " << 1 << -1 << 0 << -1;
    }
    void find()
    {
        QFETCH(QString, needle);
        QFETCH(int, fromPage);
        QFETCH(int, afterIndex);
        QFETCH(int, page);
        QFETCH(int, index);
        const Pages pages({{"Curva ABC", "10 ALFA COMÉRCIO"}, {"20 Alfa Sul", "João da Silva"}, {"OMEGA", "CODIGO 42"}});
        const std::optional<TTextMatch> m = FindText(pages, needle, fromPage, afterIndex);
        QCOMPARE(m ? m->Page : 0, page);
        QCOMPARE(m ? m->Index : -1, index);
        if (m)
            QCOMPARE(m->Box, QRectF(10, 10 + 5 * index, 50, 4));
    }
};

QTEST_MAIN(TestChart)
#include "test_chart.moc"
