// Text stays inside its box on paper: PDFs written by the report (our PDF device, and the
// printer's PDF output) read back with word positions. A name longer than its column is cut at
// the column's edge, wrapped text stays in its width, and the page description grows to the
// left from its right edge without ever leaving the printable area, however many pages.

#include "platform/report/Drawing.h"
#include "platform/report/Layout.h"
#include "platform/report/Printing.h"
#include "platform/report/Report.h"

#include "TestSupport.h"

#include <QPaintEngine>
#include <QPainter>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>

namespace {

constexpr double kPt = 72.0 / 25.4;
constexpr double kMargin = 6.35;
// A text may pass its box by 0.35 mm (one point, the blank side bearings of its outer glyphs).
constexpr double kTolerancePt = 1.2;

struct Word {
    int page;
    double xMin, yMin, xMax, yMax;
    QString text;
};

struct Column {
    QString name;
    double left, width; // mm from the left margin
};

// Code, a 100-character name, the amount, the share: the supplier list's columns.
const Column kColumns[] = {
    {QStringLiteral("code"), 1.323, 15.610},
    {QStringLiteral("name"), 19.579, 106.363},
    {QStringLiteral("amount"), 126.736, 29.633},
    {QStringLiteral("note"), 159.0, 35.0},
};

QString LongName(int row)
{
    QString name = QStringLiteral("COMPANHIA BRASILEIRA DE DISTRIBUICAO DE MATERIAIS INDUSTRIAIS E SERVICOS DE MANUTENCAO %1 LTDA")
                       .arg(row, 4, 10, QLatin1Char('0'));
    return name.leftJustified(100, u'X', true);
}

// A 100-character name of capitals that kern tightly on screen ("AV", "TA", "LT", "Y."): a
// measure with kerning takes it for narrower than it is drawn without.
QString KernedName(int row)
{
    QString name = QStringLiteral("TRAVAGLIA AVATAR TAVARES LTDA - VAYA TAYLOR WAVATA YATAVA %1 AVATAVATAVATAVA")
                       .arg(row, 4, 10, QLatin1Char('0'));
    return name.leftJustified(100, u'V', true);
}

// A list whose rows take a fifth of a page each, so `pages` pages need few rows.
void BuildList(report::TReport &r, report::TMemoryPipeline &rows, int pages, QString (*nameOf)(int) = LongName)
{
    using namespace report;
    r.PaperSize = QSizeF(210, 297);
    r.Margins = QMarginsF(kMargin, kMargin, kMargin, kMargin);
    r.DataPipeline = &rows;
    r.PageHeader().Height = 10;
    r.PageFooter().Height = 3.704;
    auto &issued = r.PageFooter().Add<TSystemVariable>(QStringLiteral("issued"));
    issued.VarType = TVarType::PrintDateTime;
    issued.Left = 153.723, issued.Top = 0.529, issued.Width = 24.342, issued.Height = 3.175;
    issued.Font = ArialFont(8);
    auto &page = r.PageFooter().Add<TSystemVariable>(QStringLiteral("page"));
    page.VarType = TVarType::PageNoDesc;
    page.Left = 182.827, page.Top = 0.529, page.Width = 11.176, page.Height = 3.260;
    page.Font = ArialFont(8);

    r.Detail().Height = 4.233;
    const char *fields[] = {"CODE", "NAME", "AMOUNT", "NOTE"};
    for (int c = 0; c < 4; ++c) {
        auto &t = r.Detail().Add<TDBText>(kColumns[c].name);
        t.DataField = QString::fromLatin1(fields[c]);
        t.Left = kColumns[c].left, t.Width = kColumns[c].width, t.Height = 3.44;
        t.Font = ArialFont(8);
        t.Alignment = c == 1 ? TAlignment::Left : TAlignment::Right;
        if (c == 3) {
            // Whole sentences in a narrow column: wrapped, the row grows with them.
            t.WordWrap = true;
            t.Stretch = true;
        }
    }
    rows.Fields = QStringList{QStringLiteral("CODE"), QStringLiteral("NAME"), QStringLiteral("AMOUNT"),
                              QStringLiteral("NOTE")};
    auto addRows = [&rows, nameOf](int count) {
        rows.Rows.clear();
        for (int row = 0; row < count; ++row)
            rows.Rows.push_back({QString::number(123456789012LL + row), nameOf(row),
                                 QStringLiteral("1.234.567.890.123,45"),
                                 QStringLiteral("Pedido aprovado fora do prazo combinado com o fornecedor")});
    };
    // Every row is as tall as the others: as many rows as the first page holds, times pages.
    addRows(200);
    const std::shared_ptr<const TDocument> sample = r.Produce();
    int perPage = 0;
    for (const TPlacedBand &placed : sample->Pages().front().Bands)
        perPage += placed.Band->Kind == TBandKind::Detail && !placed.Continued ? 1 : 0;
    addRows(perPage * pages);
}

// The words of pages first to last of a PDF with their boxes in points, or an error text.
QString ReadWords(const QString &file, int first, int last, std::vector<Word> &words, QSizeF &pageSize)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), QStringLiteral("-f"), QString::number(first),
                                          QStringLiteral("-l"), QString::number(last), file, QStringLiteral("-")});
    if (!p.waitForFinished(120000) || p.exitCode() != 0)
        return QStringLiteral("pdftotext failed: ") + QString::fromUtf8(p.readAllStandardError());
    static const QRegularExpression pageRe(QStringLiteral("<page width=\"([0-9.]+)\" height=\"([0-9.]+)\">"));
    static const QRegularExpression wordRe(QStringLiteral(
        "<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"([0-9.]+)\" yMax=\"([0-9.]+)\">([^<]*)</word>"));
    int page = first - 1;
    const QString out = QString::fromUtf8(p.readAllStandardOutput());
    for (const QString &line : out.split(u'\n')) {
        if (auto m = pageRe.match(line); m.hasMatch()) {
            ++page;
            pageSize = QSizeF(m.captured(1).toDouble(), m.captured(2).toDouble());
        } else if (auto w = wordRe.match(line); w.hasMatch()) {
            words.push_back({page, w.captured(1).toDouble(), w.captured(2).toDouble(), w.captured(3).toDouble(),
                             w.captured(4).toDouble(), w.captured(5)});
        }
    }
    return QString();
}

// A device of a chosen resolution that keeps the texts drawn on it.
class TextRecorder : public QPaintDevice {
public:
    explicit TextRecorder(int dpi) : m_dpi(dpi) {}
    QPaintEngine *paintEngine() const override { return &m_engine; }
    QStringList texts() const { return m_engine.texts; }

protected:
    int metric(PaintDeviceMetric metric) const override
    {
        switch (metric) {
        case PdmWidth: return 210 * m_dpi * 10 / 254;
        case PdmHeight: return 297 * m_dpi * 10 / 254;
        case PdmWidthMM: return 210;
        case PdmHeightMM: return 297;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY: return m_dpi;
        case PdmDepth: return 32;
        case PdmNumColors: return INT_MAX;
        case PdmDevicePixelRatio: return 1;
        case PdmDevicePixelRatioScaled: return int(devicePixelRatioFScale());
        }
        return 0;
    }

private:
    struct Engine : QPaintEngine {
        bool begin(QPaintDevice *) override { return true; }
        bool end() override { return true; }
        void updateState(const QPaintEngineState &) override {}
        void drawPixmap(const QRectF &, const QPixmap &, const QRectF &) override {}
        void drawTextItem(const QPointF &, const QTextItem &item) override { texts << item.text(); }
        Type type() const override { return User; }
        QStringList texts;
    };
    int m_dpi;
    mutable Engine m_engine;
};

} // namespace

class TestTextBoxes : public QObject {
    Q_OBJECT

private slots:
    void init() { testsupport::UseBrazilianLocale(); }
    void cleanup() { report::SetPrintSetupSeam({}); }

    // Which glyphs of a text fit its box does not depend on the device: a screen, whose fonts
    // take whole pixel sizes, shows what the paper shows.
    void sameGlyphsOnEveryDevice_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("width");
        QTest::addColumn<int>("alignment");
        QTest::addColumn<bool>("whole");
        QTest::newRow("right-aligned heading with a trailing space that fits")
            << "Razão Social " << 17.463 << int(report::TAlignment::Right) << true;
        QTest::newRow("left-aligned label that fits") << "Período Aprovação:" << 25.061 << int(report::TAlignment::Left) << true;
        QTest::newRow("name wider than its box")
            << "Distribuidora Monteiro Ltda - Filial Manaus" << 20.0 << int(report::TAlignment::Left) << false;
    }
    void sameGlyphsOnEveryDevice()
    {
        QFETCH(QString, text);
        QFETCH(double, width);
        QFETCH(int, alignment);
        QFETCH(bool, whole);
        report::TDrawnText item;
        item.Text = text;
        item.Font = report::ArialFont(8);
        item.Alignment = report::TAlignment(alignment);
        item.Box = QRectF(20, 20, width, 3.44);
        QString onPaper;
        for (int dpi : {1200, 300, 120, 96, 72}) {
            TextRecorder device(dpi);
            QPainter painter(&device);
            report::PaintDrawing({item}, painter);
            painter.end();
            const QString shown = device.texts().join(QString());
            if (dpi == 1200)
                onPaper = shown;
            QVERIFY2(shown == onPaper, qPrintable(QStringLiteral("%1 dpi: \"%2\"").arg(dpi).arg(shown)));
        }
        QCOMPARE(onPaper == text, whole);
        QVERIFY(text.startsWith(onPaper) && !onPaper.isEmpty());
    }

    void everyTextInsideItsBox_data()
    {
        QTest::addColumn<int>("pages");
        QTest::addColumn<bool>("printer");
        QTest::addColumn<bool>("kerned");
        QTest::newRow("9 pages, PDF file") << 9 << false << false;
        QTest::newRow("99 pages, PDF file") << 99 << false << false;
        QTest::newRow("999 pages, PDF file") << 999 << false << false;
        QTest::newRow("9 pages, printer's PDF output") << 9 << true << false;
        QTest::newRow("99 pages, printer's PDF output") << 99 << true << false;
        QTest::newRow("names of kerning capitals, PDF file") << 2 << false << true;
        QTest::newRow("names of kerning capitals, printer's PDF output") << 2 << true << true;
    }
    void everyTextInsideItsBox()
    {
        QFETCH(int, pages);
        QFETCH(bool, printer);
        QFETCH(bool, kerned);
        report::TReport r;
        report::TMemoryPipeline rows;
        BuildList(r, rows, pages, kerned ? KernedName : LongName);
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("list.pdf"));
        if (printer) {
            report::SetPrintSetupSeam([&](QPrinter &p, int) {
                p.setOutputFormat(QPrinter::PdfFormat);
                p.setOutputFileName(file);
                return true;
            });
            QVERIFY(report::Print(r));
        } else {
            r.PrintToPdf(file);
        }

        // The first pages and the last ones, whose page description is the widest.
        std::vector<Word> words;
        QSizeF pageSize;
        QString error = ReadWords(file, 1, std::min(2, pages), words, pageSize);
        if (error.isEmpty() && pages > 2)
            error = ReadWords(file, pages - 1, pages, words, pageSize);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QVERIFY(!words.empty());
        QCOMPARE(words.back().page, pages);

        const double left = kMargin * kPt, right = pageSize.width() - kMargin * kPt;
        const double top = kMargin * kPt, bottom = pageSize.height() - kMargin * kPt;
        const double footerTop = bottom - 3.704 * kPt;
        bool lastPageSeen = false;
        for (const Word &w : words) {
            const QString where = QStringLiteral("\"%1\" on page %2 at %3..%4 pt").arg(w.text).arg(w.page).arg(w.xMin).arg(w.xMax);
            QVERIFY2(w.xMin >= left - kTolerancePt && w.xMax <= right + kTolerancePt, qPrintable(where + QStringLiteral(" leaves the side margins")));
            QVERIFY2(w.yMin >= top - kTolerancePt && w.yMax <= bottom + kTolerancePt, qPrintable(where + QStringLiteral(" leaves the top or bottom margin")));
            if (w.yMin >= footerTop - kTolerancePt) {
                if (w.text == QString::number(pages) && w.page == pages)
                    lastPageSeen = true;
                continue;
            }
            // A detail word lies within the one column its start is in.
            const double x = (w.xMin - left) / kPt;
            const Column *column = nullptr;
            for (const Column &c : kColumns)
                if (x >= c.left - 0.3 && x <= c.left + c.width)
                    column = &c;
            QVERIFY2(column, qPrintable(where + QStringLiteral(" starts outside every column")));
            const double columnRight = left + (column->left + column->width) * kPt;
            QVERIFY2(w.xMax <= columnRight + kTolerancePt,
                     qPrintable(where + QStringLiteral(" runs past the %1 column, which ends at %2 pt").arg(column->name).arg(columnRight)));
        }
        // "Página n de m" of the last page is there whole.
        QVERIFY(lastPageSeen);
    }
};

QTEST_MAIN(TestTextBoxes)
#include "test_textboxes.moc"
