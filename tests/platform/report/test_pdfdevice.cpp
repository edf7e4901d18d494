// The PDF device as a QPainter sees it: clips, dashes, see-through colours and pictures, what
// the painter draws for it (gradients), text under a transform, each read back from the file by
// independent readers (poppler's renderer and text reader, qpdf); and the cache of font subsets.

#include "platform/report/Chart.h"
#include "platform/report/Drawing.h"
#include "platform/report/PdfDevice.h"
#include "platform/report/PdfEngine.h"
#include "platform/report/Report.h"
#include "platform/report/ReportError.h"

#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRawFont>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

#include <functional>
#include <thread>

using namespace report;

namespace {

// The page: 100 x 50 mm, drawn in points; rendered at 72 dots per inch a point is a pixel.
const QSizeF kPageMm(100, 50);

using Drawing = std::function<void(QPainter &)>;

// A place on the rendered page and the grey expected there (0 black, 255 white; red counts by
// its green, 0).
struct Probe {
    // In pixels of the page rendered at 72 dots per inch, which are points: about 283 across and
    // 141 down for 100 x 50 mm.
    QPoint at;
    // Compared with the rendered pixel's green channel, with up to 24 either way allowed.
    int grey;
};
using Probes = QList<Probe>;

// Starts the program and waits up to a minute. ok is true only when the program ended normally
// with exit code 0, so one that cannot start or times out gives false. Standard output and
// standard error come back joined, so a failure's message can be shown along with the output.
QString Run(const QString &program, const QStringList &args, bool *ok = nullptr)
{
    QProcess p;
    p.start(program, args);
    const bool done = p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    if (ok)
        *ok = done;
    return QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
}

// Writes one page. The painter lives in its own scope, so it has ended on the device before Close
// is called, the same order WriteInOneGo and clipGoesOnOverANewPage keep with end().
void WritePdf(const QString &file, const Drawing &draw)
{
    TPdfDevice device(kPageMm);
    device.Open(file, QStringLiteral("teste"));
    {
        QPainter p(&device);
        draw(p);
    }
    device.Close();
}

// The first page's drawing operations, inflated (a page's content is the first stream with no
// entries of its own in its dictionary).
QByteArray PageContent(const QString &file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QByteArray pdf = f.readAll();
    // The file is read as Latin-1 so each character is one byte and the match's offsets index the
    // QByteArray directly. The two spaces and the exact layout must match the writer's own.
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("<<  /Filter /FlateDecode /Length (\\d+) >>\nstream\n")).match(QString::fromLatin1(pdf));
    if (!m.hasMatch())
        return {};
    // Exactly Length bytes are taken, starting just after the line that reads "stream".
    const QByteArray stream = pdf.mid(m.capturedEnd(), m.captured(1).toInt());
    char size[4];
    qToBigEndian(quint32(stream.size() * 50), size); // a first guess: qUncompress grows it as needed
    // qUncompress wants zlib data prefixed by the expected size in four big-endian bytes. Data
    // that does not inflate gives an empty array.
    return qUncompress(QByteArray(size, 4) + stream);
}

// Pages each drawn by a function of their number; paintPage is called from two threads at once.
using PageDrawing = std::function<void(int page, QPainter &)>;

// Lets each test row give its pages as a lambda. The count and the page size are fixed; paintPage
// passes on the page number as given, which WriteInOneGo numbers from 1.
class FunctionPages : public TPageSource {
public:
    FunctionPages(int count, PageDrawing draw) : m_count(count), m_draw(std::move(draw)) {}
    int PageCount() const override { return m_count; }
    QSizeF PageSizeMm() const override { return kPageMm; }
    void paintPage(int pageNo, QPainter &painter) const override { m_draw(pageNo, painter); }

private:
    int m_count;
    // May be called on two threads at once, so the functions stored here share no state but the
    // function-local static picture of one row.
    PageDrawing m_draw;
};

// The pages painted one after the other on one device, on this thread alone.
void WriteInOneGo(const TPageSource &pages, const QString &file)
{
    // The device takes its size from the source, one size for every page.
    TPdfDevice device(pages.PageSizeMm());
    device.Open(file, QStringLiteral("teste"));
    QPainter painter(&device);
    for (int page = 1; page <= pages.PageCount(); ++page) {
        // The device opens on a page of its own, so page 1 needs no NewPage and every later page
        // starts one.
        if (page > 1)
            device.NewPage();
        pages.paintPage(page, painter);
    }
    // The painter is ended before Close, as in WritePdf.
    painter.end();
    device.Close();
}

// The file's bytes, its time of creation left out (of the same length whatever the time).
QByteArray Contents(const QString &file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QByteArray bytes = f.readAll();
    // Everything from the entry's start up to its closing parenthesis is replaced by the bare
    // prefix, leaving "/CreationDate (D:)". Two files written at different times then compare
    // equal.
    const qsizetype date = bytes.indexOf("/CreationDate (D:");
    if (date >= 0)
        bytes.replace(date, bytes.indexOf(')', date) - date, "/CreationDate (D:");
    return bytes;
}

// The file's objects by number: what lies between "N 0 obj" and its "endobj".
QHash<int, QByteArray> Objects(const QByteArray &pdf)
{
    QHash<int, QByteArray> objects;
    // A header must open the text or follow a newline, so " 0 obj" met in the middle of a line is
    // not taken for one.
    const QRegularExpression start(QStringLiteral("(?:^|\n)(\\d+) 0 obj\n"));
    const QString text = QString::fromLatin1(pdf);
    for (auto it = start.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        // An object runs to the first "\nendobj\n" after its header. The Latin-1 text keeps the
        // regex offsets equal to byte offsets into pdf.
        const qsizetype end = pdf.indexOf("\nendobj\n", m.capturedEnd());
        // A number met twice keeps its last object, since insert replaces the earlier value.
        objects.insert(m.captured(1).toInt(), pdf.mid(m.capturedEnd(), end - m.capturedEnd()));
    }
    return objects;
}

// The number of the object an entry of a dictionary refers to ("/Key N 0 R"), 0 for none.
int Reference(const QByteArray &object, const char *key)
{
    // The optional "[" lets the first reference of an array count, as DescendantFonts is an array
    // by the PDF standard: "/DescendantFonts [12 0 R]" gives 12. The 0 given for no match looks up
    // nothing in Objects' hash, so a broken chain ends in empty data.
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("/%1 \\[?(\\d+) 0 R").arg(QLatin1String(key))).match(QString::fromLatin1(object));
    return m.hasMatch() ? m.captured(1).toInt() : 0;
}

// A stream object's data, inflated.
QByteArray Inflated(const QByteArray &object)
{
    // Unlike PageContent, this matches any dictionary that ends in /Length, whatever entries come
    // before it.
    const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("/Length (\\d+) >>\nstream\n")).match(QString::fromLatin1(object));
    if (!m.hasMatch())
        return {};
    const QByteArray stream = object.mid(m.capturedEnd(), m.captured(1).toInt());
    char size[4];
    qToBigEndian(quint32(stream.size() * 50), size);
    return qUncompress(QByteArray(size, 4) + stream);
}

// What is wrong with the embedded fonts: every character drawn (as the ToUnicode maps give
// them) that is no space must have its glyph's outline in its font's file, whichever thread
// drew it; one line per glyph without one.
QStringList GlyphsWithoutOutline(const QString &file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return {QStringLiteral("no file")};
    const QHash<int, QByteArray> objects = Objects(f.readAll());
    QStringList wrong;
    int fonts = 0;
    for (auto it = objects.cbegin(); it != objects.cend(); ++it) {
        // Only Type0 fonts are checked. Each is followed through DescendantFonts to its CID font,
        // then to that font's FontDescriptor, then to the embedded TrueType file under FontFile2.
        if (!it->contains("/Subtype /Type0"))
            continue;
        ++fonts;
        const QByteArray cid = objects.value(Reference(*it, "DescendantFonts"));
        const QByteArray descriptor = objects.value(Reference(cid, "FontDescriptor"));
        const QByteArray font = Inflated(objects.value(Reference(descriptor, "FontFile2")));
        const QByteArray map = Inflated(objects.value(Reference(*it, "ToUnicode")));
        // 12 bytes is the TrueType offset table. Anything shorter, or an empty ToUnicode map, is
        // reported as unreadable rather than checked.
        if (font.size() < 12 || map.isEmpty()) {
            wrong << QStringLiteral("font %1 unreadable").arg(it.key());
            continue;
        }
        QByteArray head, loca;
        // Offset 4 of the offset table holds the number of tables. Their 16-byte records follow
        // from offset 12: a tag, a checksum, the offset at 8 and the length at 12.
        const quint16 tables = qFromBigEndian<quint16>(font.constData() + 4);
        // The loop also stops at the end of the file, so a table count larger than the records
        // present reads nothing outside it.
        for (int t = 0; t < tables && 12 + 16 * (t + 1) <= font.size(); ++t) {
            const char *entry = font.constData() + 12 + 16 * t;
            const QByteArray data = font.mid(qFromBigEndian<quint32>(entry + 8), qFromBigEndian<quint32>(entry + 12));
            if (QByteArray(entry, 4) == "head")
                head = data;
            else if (QByteArray(entry, 4) == "loca")
                loca = data;
        }
        // indexToLocFormat, at byte 50 of "head", is 1 for 32-bit offsets in "loca". Otherwise the
        // offsets are 16-bit and stored halved, and a "head" too short to hold the field is read
        // that way too.
        const bool longOffsets = head.size() >= 54 && qFromBigEndian<qint16>(head.constData() + 50) == 1;
        // Gives where glyph g's outline starts in "glyf", or 0 for a glyph past the end of "loca".
        // With short offsets a stored 0x0010 means byte 32.
        const auto offset = [&](quint32 glyph) -> quint32 {
            if (longOffsets)
                return (glyph + 1) * 4 <= quint32(loca.size()) ? qFromBigEndian<quint32>(loca.constData() + glyph * 4) : 0;
            return (glyph + 1) * 2 <= quint32(loca.size()) ? 2u * qFromBigEndian<quint16>(loca.constData() + glyph * 2) : 0;
        };
        // A mapping is a 4-digit glyph number, then its Unicode value in 4 to 8 hex digits. Only
        // the first four digits are taken as the character. For a character written as two UTF-16
        // units that keeps the first unit, which serves only the space test and the message.
        const QRegularExpression entry(QStringLiteral("<([0-9A-F]{4})> <([0-9A-F]{4,8})>"));
        // Reading starts after endcodespacerange, so the code space range's own pair of hex
        // strings is not taken for a mapping.
        const QString characters = QString::fromLatin1(map.mid(map.indexOf("endcodespacerange")));
        for (auto e = entry.globalMatch(characters); e.hasNext();) {
            const QRegularExpressionMatch m = e.next();
            const quint32 glyph = m.captured(1).toUInt(nullptr, 16);
            const char32_t c = m.captured(2).left(4).toUInt(nullptr, 16);
            // A space has no outline, so equal start and end offsets are allowed for it.
            if (QChar::isSpace(c))
                continue;
            // A glyph has an outline only when the next glyph starts past it. If "loca" reads 100
            // and 100 for glyphs 7 and 8, glyph 7 is empty and is reported.
            if (offset(glyph + 1) <= offset(glyph))
                wrong << QStringLiteral("%1: no outline of glyph %2 (U+%3)").arg(QString::fromLatin1(cid.mid(cid.indexOf("/BaseFont"), 40)))
                                                                            .arg(glyph).arg(quint32(c), 4, 16, QLatin1Char('0'));
        }
    }
    // A file with no Type0 font at all is reported too, so text that was never embedded cannot
    // pass for a file with nothing wrong.
    if (!fonts)
        wrong << QStringLiteral("no font embedded");
    return wrong;
}

} // namespace

// Registered so QTest's data columns can hold these types.
Q_DECLARE_METATYPE(Drawing)
Q_DECLARE_METATYPE(PageDrawing)
Q_DECLARE_METATYPE(Probes)

class TestPdfDevice : public QObject {
    Q_OBJECT

private slots:
    void drawnAsThePainterAsks_data();
    void drawnAsThePainterAsks();
    void clipGoesOnOverANewPage();
    void textUnderTheTransform();
    void reportTextPlacedAsThePainterPlacesIt_data();
    void reportTextPlacedAsThePainterPlacesIt();
    void glyphNumbersEscapedInTheirStrings();
    void chartThresholdsDashed();
    void subsetsKeptByTheirGlyphs();
    void pagesPaintedOnTwoThreadsAsInOneGo_data();
    void pagesPaintedOnTwoThreadsAsInOneGo();
    void facesSharedAcrossDocumentsAndThreads();
    void preparedFacesFoundWhenWriting();
    void failingPageReported_data();
    void failingPageReported();
    void picturesListedInTheOrderDrawn();

private:
    // Every test writes its files and renderings here, and the directory goes with the test
    // object. A file name used by one test is overwritten by each of its rows.
    QTemporaryDir m_dir;
};

// Each row draws on the full 283 x 141 point page and lists pixels to check. Rendering at 72 dpi
// makes a probe's coordinates the drawing's own points.
void TestPdfDevice::drawnAsThePainterAsks_data()
{
    QTest::addColumn<Drawing>("draw");
    QTest::addColumn<Probes>("probes");
    const QRectF page(0, 0, 283, 141);

    // Only the left 100 points are black; 150 lies outside the clip and stays white.
    QTest::newRow("a clip hides what falls outside it")
        << Drawing([page](QPainter &p) {
               p.setClipRect(QRectF(0, 0, 100, 141));
               p.fillRect(page, Qt::black);
           })
        << Probes{{{50, 70}, 0}, {{150, 70}, 255}};
    // The clip is set and then undone by restore before the fill, so the whole page comes out
    // black.
    QTest::newRow("a clip ends with the state it was set in")
        << Drawing([page](QPainter &p) {
               p.save();
               p.setClipRect(QRectF(0, 0, 100, 141));
               p.restore();
               p.fillRect(page, Qt::black);
           })
        << Probes{{{50, 70}, 0}, {{150, 70}, 0}};
    // The second clip is the same rect moved 50 to the right, so only 50 to 100 lies in both. That
    // gives white at 25, black at 75 and white at 125.
    QTest::newRow("a clip given under a transform, intersected with the one before")
        << Drawing([page](QPainter &p) {
               p.setClipRect(QRectF(0, 0, 100, 141));
               p.translate(50, 0);
               p.setClipRect(QRectF(0, 0, 100, 141), Qt::IntersectClip);
               p.resetTransform();
               p.fillRect(page, Qt::black);
           })
        << Probes{{{25, 70}, 255}, {{75, 70}, 0}, {{125, 70}, 255}};
    // The red fill is clipped to 50..100, and red's green of 0 reads as black at 75. At 150
    // nothing is drawn. The last rect, at 220, must come out black after the clip's state has
    // ended, not red.
    QTest::newRow("colours set inside a clip do not outlive it")
        << Drawing([page](QPainter &p) {
               p.setPen(Qt::NoPen);
               p.setBrush(Qt::black);
               p.drawRect(QRectF(0, 0, 40, 141));
               p.save();
               p.setClipRect(QRectF(50, 0, 50, 141));
               p.setBrush(Qt::red);
               p.drawRect(page);
               p.restore();
               p.setBrush(Qt::black);
               p.drawRect(QRectF(200, 0, 40, 141));
           })
        << Probes{{{20, 70}, 0}, {{75, 70}, 0}, {{150, 70}, 255}, {{220, 70}, 0}};
    // The pattern is in pen widths, so 2 x 10 makes 20 points on and 20 off. Flat caps keep the
    // dashes from growing. Points 10 and 50 fall in dashes, 30 and 70 in gaps, and the solid line
    // below is black at both.
    QTest::newRow("a dashed pen leaves its gaps")
        << Drawing([](QPainter &p) {
               QPen pen(Qt::black, 10, Qt::SolidLine, Qt::FlatCap);
               pen.setDashPattern({2, 2}); // 20 points drawn, 20 left out
               p.setPen(pen);
               p.drawLine(QPointF(0, 50), QPointF(283, 50));
               p.setPen(QPen(Qt::black, 10, Qt::SolidLine, Qt::FlatCap));
               p.drawLine(QPointF(0, 100), QPointF(283, 100));
           })
        << Probes{{{10, 50}, 0}, {{30, 50}, 255}, {{50, 50}, 0}, {{70, 50}, 255}, {{30, 100}, 0}, {{70, 100}, 0}};
    // A pattern of zeros has no length; the line must still come out whole.
    QTest::newRow("a dash pattern of nothing draws a solid line")
        << Drawing([](QPainter &p) {
               QPen pen(Qt::black, 10, Qt::SolidLine, Qt::FlatCap);
               pen.setDashPattern({0, 0});
               p.setPen(pen);
               p.drawLine(QPointF(0, 50), QPointF(283, 50));
           })
        << Probes{{{10, 50}, 0}, {{30, 50}, 0}, {{150, 50}, 0}};
    // Black at alpha 128 over white gives 255 x (1 - 128/255), about 127, for the fill and the
    // stroke alike. Point 250 is not drawn on.
    QTest::newRow("a see-through colour lets what is below show")
        << Drawing([](QPainter &p) {
               p.fillRect(QRectF(0, 0, 100, 141), QColor(0, 0, 0, 128));
               p.setPen(QPen(QColor(0, 0, 0, 128), 20));
               p.drawLine(QPointF(150, 0), QPointF(150, 141));
           })
        << Probes{{{50, 70}, 127}, {{150, 70}, 127}, {{250, 70}, 255}};
    // Opacity 0.5 makes black over white about 127. Opacity set back to 1 gives full black at 200.
    QTest::newRow("the painter's opacity")
        << Drawing([](QPainter &p) {
               p.setOpacity(0.5);
               p.fillRect(QRectF(0, 0, 100, 141), Qt::black);
               p.setOpacity(1);
               p.fillRect(QRectF(150, 0, 100, 141), Qt::black);
           })
        << Probes{{{50, 70}, 127}, {{200, 70}, 0}};
    // The 2 x 1 picture is stretched over 0..200. Its opaque white pixel covers 0..100, and its
    // clear pixel over 100..200 lets the black at 150 show.
    QTest::newRow("a picture's see-through parts show what is below")
        << Drawing([](QPainter &p) {
               p.fillRect(QRectF(0, 0, 200, 141), Qt::black);
               QImage picture(2, 1, QImage::Format_ARGB32);
               picture.setPixel(0, 0, qRgba(255, 255, 255, 255));
               picture.setPixel(1, 0, qRgba(255, 255, 255, 0));
               p.drawImage(QRectF(0, 0, 200, 141), picture);
           })
        << Probes{{{50, 70}, 255}, {{150, 70}, 0}};
    // White to black across 283 points. At 20 the grey is 255 - 255 x 20 / 283, about 237; at 141
    // it is about 128; at 263 about 18.
    QTest::newRow("a gradient the device does not draw is drawn by the painter")
        << Drawing([](QPainter &p) {
               QLinearGradient gradient(QPointF(0, 0), QPointF(283, 0));
               gradient.setColorAt(0, Qt::white);
               gradient.setColorAt(1, Qt::black);
               p.fillRect(QRectF(0, 0, 283, 141), gradient);
           })
        << Probes{{{20, 70}, 237}, {{141, 70}, 128}, {{263, 70}, 18}};
}

// The file is checked by qpdf when qpdf is installed. It is then rendered by pdftoppm into one
// PNG, and each probe's green channel is compared with its expected grey.
void TestPdfDevice::drawnAsThePainterAsks()
{
    QFETCH(Drawing, draw);
    QFETCH(Probes, probes);
    const QString file = m_dir.filePath(QStringLiteral("drawn.pdf"));
    WritePdf(file, draw);

    // qpdf is optional here; pdftoppm is required.
    if (!QStandardPaths::findExecutable(QStringLiteral("qpdf")).isEmpty()) {
        bool ok = false;
        const QString check = Run(QStringLiteral("qpdf"), {QStringLiteral("--check"), file}, &ok);
        QVERIFY2(ok, qPrintable(check));
    }
    const QString base = m_dir.filePath(QStringLiteral("drawn"));
    bool ok = false;
    // -singlefile writes base.png, with no page number added to the name.
    const QString rendered = Run(QStringLiteral("pdftoppm"),
                                 {QStringLiteral("-r"), QStringLiteral("72"), QStringLiteral("-png"),
                                  QStringLiteral("-singlefile"), file, base}, &ok);
    QVERIFY2(ok, qPrintable(rendered));
    const QImage image(base + QStringLiteral(".png"));
    QVERIFY(!image.isNull());
    for (const Probe &probe : probes) {
        const int grey = qGreen(image.pixel(probe.at));
        // A tolerance of 24 either way: an expected 128 accepts anything from 104 to 152.
        QVERIFY2(qAbs(grey - probe.grey) <= 24, qPrintable(QStringLiteral("at %1,%2: %3, expected %4")
                                                                  .arg(probe.at.x())
                                                                  .arg(probe.at.y())
                                                                  .arg(grey)
                                                                  .arg(probe.grey)));
    }
}

// The painter's clip is the painter's state: a new page of the file keeps it.
void TestPdfDevice::clipGoesOnOverANewPage()
{
    const QString file = m_dir.filePath(QStringLiteral("pages.pdf"));
    {
        TPdfDevice device(kPageMm);
        device.Open(file, QStringLiteral("teste"));
        QPainter p(&device);
        // The clip is set once, before the first page's fill.
        p.setClipRect(QRectF(0, 0, 100, 141));
        p.fillRect(QRectF(0, 0, 283, 141), Qt::black);
        // No clip is set after NewPage. The painter still holds the old one, so page 2 must carry
        // it too.
        device.NewPage();
        p.fillRect(QRectF(0, 0, 283, 141), Qt::black);
        p.end();
        device.Close();
    }
    const QString base = m_dir.filePath(QStringLiteral("pages"));
    bool ok = false;
    // -f 2 renders page 2 alone, starting from the second page.
    const QString rendered = Run(QStringLiteral("pdftoppm"),
                                 {QStringLiteral("-r"), QStringLiteral("72"), QStringLiteral("-png"), QStringLiteral("-f"),
                                  QStringLiteral("2"), QStringLiteral("-singlefile"), file, base}, &ok);
    QVERIFY2(ok, qPrintable(rendered));
    const QImage image(base + QStringLiteral(".png"));
    QVERIFY(!image.isNull());
    // Exact values: pure black inside the clip and pure white outside it.
    QCOMPARE(qGreen(image.pixel(50, 70)), 0);
    QCOMPARE(qGreen(image.pixel(150, 70)), 255);
}

// The chart's threshold lines on paper: 1.5 mm dashes 1 mm apart from the plot's left edge.
void TestPdfDevice::chartThresholdsDashed()
{
    TParetoData data;
    data.Points = {{5, 60, "A"}, {5, 90, "B"}, {5, 100, "C"}}; // bars kept low, clear of the lines
    data.ThresholdA = 60;
    data.ThresholdB = 90;
    const QFont font = ArialFont(7);
    // The chart is laid out in millimetres inside a 90 x 40 mm box, 5 mm in from the corner.
    const TChartGeometry chart = ChartGeometry(data, QRectF(5, 5, 90, 40), font);
    const QString file = m_dir.filePath(QStringLiteral("chart.pdf"));
    // About 2.835 points to the millimetre, given for both axes so PaintChart draws millimetres in
    // points.
    constexpr double pointsPerMm = 72 / 25.4;
    WritePdf(file, [&](QPainter &p) {
        // The callback given points, strings and fonts does nothing here.
        PaintChart(chart, p, pointsPerMm, pointsPerMm, font, [](const QPointF &, const QString &, const QFont &) {});
    });
    const QString base = m_dir.filePath(QStringLiteral("chart"));
    // At 288 dpi there are four dots to the point, about 11.34 to the millimetre, so a 1 mm gap is
    // some eleven pixels wide.
    constexpr double dotsPerMm = 288 / 25.4;
    bool ok = false;
    const QString rendered = Run(QStringLiteral("pdftoppm"),
                                 {QStringLiteral("-r"), QStringLiteral("288"), QStringLiteral("-png"),
                                  QStringLiteral("-singlefile"), file, base}, &ok);
    QVERIFY2(ok, qPrintable(rendered));
    const QImage image(base + QStringLiteral(".png"));
    QVERIFY(!image.isNull());
    for (const QLineF &line : {chart.LineA, chart.LineB}) {
        // the middle of the first dash, of the gap after it, of the second dash and of its gap
        const std::pair<double, bool> along[] = {{0.75, true}, {2.0, false}, {3.25, true}, {4.5, false}};
        for (const auto &[mm, drawn] : along) {
            // The probe is mm millimetres right of the line's start, at the line's height. For a
            // line starting at 10 mm, 3.25 mm along is 13.25 x 11.34, pixel 150.
            const QPoint at = QPointF((line.x1() + mm) * dotsPerMm, line.y1() * dotsPerMm).toPoint();
            const int grey = qGreen(image.pixel(at));
            // The two limits leave a band between them for the grey at the dashes' edges.
            QVERIFY2(drawn ? grey < 80 : grey > 150,
                     qPrintable(QStringLiteral("%1 mm along the line at %2 mm: %3").arg(mm).arg(line.y1()).arg(grey)));
        }
    }
}

// A text drawn through the painter takes the painter's transform whole: its place and its size.
void TestPdfDevice::textUnderTheTransform()
{
    const QString file = m_dir.filePath(QStringLiteral("text.pdf"));
    QFont font(QStringLiteral("Arial"));
    font.setPointSizeF(10);
    WritePdf(file, [&font](QPainter &p) {
        p.setFont(font);
        p.drawText(QPointF(20, 30), QStringLiteral("Plain"));
        // scale(2, 2) doubles every coordinate, so the second word's point 20,50 lands at 40,100
        // on the page.
        p.scale(2, 2);
        p.drawText(QPointF(20, 50), QStringLiteral("Zoomed"));
    });
    bool ok = false;
    // pdftotext -bbox writes each word with its box in points, measured from the top left, to
    // standard output ("-").
    const QString boxes = Run(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), file, QStringLiteral("-")}, &ok);
    QVERIFY2(ok, qPrintable(boxes));
    // Finds the box whose tag is followed directly by the word; a word not found gives a null
    // rect.
    auto box = [&boxes](const QString &word) {
        const QRegularExpressionMatch m =
            QRegularExpression(QStringLiteral("xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"([\\d.]+)\" yMax=\"([\\d.]+)\">") + word)
                .match(boxes);
        return m.hasMatch() ? QRectF(QPointF(m.captured(1).toDouble(), m.captured(2).toDouble()),
                                     QPointF(m.captured(3).toDouble(), m.captured(4).toDouble()))
                            : QRectF();
    };
    const QRectF plain = box(QStringLiteral("Plain"));
    const QRectF zoomed = box(QStringLiteral("Zoomed"));
    QVERIFY2(!plain.isNull() && !zoomed.isNull(), qPrintable(boxes));
    // The word's box starts at the x given to drawText, 20 plain and 2 x 20 once scaled.
    QCOMPARE(qRound(plain.left()), 20);
    QCOMPARE(qRound(zoomed.left()), 40);
    QVERIFY2(qAbs(zoomed.height() - 2 * plain.height()) < 0.5, qPrintable(boxes));
    // The part below the baseline is doubled too. If Plain's box ends at 32.2, 2.2 below its
    // baseline, Zoomed's must end near 100 + 4.4 = 104.4.
    QVERIFY2(qAbs(zoomed.bottom() - 100 - (plain.bottom() - 30) * 2) < 0.5, qPrintable(boxes));
}

// A report's text lands in the file exactly as the painter's own text at the same baseline:
// the same glyphs, fonts, places and state, whether the device draws the line itself (plain
// Latin-1) or the painter shapes it (other scripts, tabs, fallback glyphs, lines under it).
void TestPdfDevice::reportTextPlacedAsThePainterPlacesIt_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QFont>("font");
    QTest::addColumn<QTransform>("zoom");
    QTest::addColumn<bool>("afterPicture");
    QFont arial(QStringLiteral("Arial"));
    arial.setPointSizeF(9);
    QFont bold = arial;
    bold.setBold(true);
    QFont underlined = arial;
    underlined.setUnderline(true);
    // Sized in pixels rather than points, so the report's conversion between the two must give
    // what the painter's gives.
    QFont pixels(QStringLiteral("Arial"));
    pixels.setPixelSize(11);
    // Letters, figures and signs, all within Latin-1.
    const QString plain = QStringLiteral("Fornecedor 1.234.567,89 (80 %)");
    QTest::newRow("letters and figures") << plain << arial << QTransform() << false;
    QTest::newRow("bold") << plain << bold << QTransform() << false;
    QTest::newRow("a font sized in pixels") << plain << pixels << QTransform() << false;
    QTest::newRow("accents and signs of Latin-1") << QStringLiteral("Açaí, pão & café ÀÉÎõü ×÷ ªº ¿¡ «»") << arial
                                                  << QTransform() << false;
    // A tab, which the painter widens into space.
    QTest::newRow("a tab the painter makes room for") << QStringLiteral("a\tb") << arial << QTransform() << false;
    QTest::newRow("a soft hyphen") << QStringLiteral("infor\u00ADmação") << arial << QTransform() << false;
    QTest::newRow("a dash beyond Latin-1") << QStringLiteral("2025–2026") << arial << QTransform() << false;
    QTest::newRow("Greek") << QStringLiteral("Δ αβγ = 3") << arial << QTransform() << false;
    QTest::newRow("Hebrew, right to left") << QStringLiteral("שלום 12") << arial << QTransform() << false;
    // The emoji has to come from another font than Arial.
    QTest::newRow("an emoji from the fallback font") << QStringLiteral("ok 😀 ok") << arial << QTransform() << false;
    QTest::newRow("an underlined font") << plain << underlined << QTransform() << false;
    QTest::newRow("under a zoom") << plain << arial << QTransform::fromScale(1.5, 1.5) << false;
    QTest::newRow("turned") << plain << arial << QTransform().rotate(30) << false;
    // A flip about the page's height: y becomes 141 - y.
    QTest::newRow("upside down") << plain << arial << QTransform(1, 0, 0, -1, 0, 141) << false;
    // A picture is painted before the text, so the text must come out the same after the picture's
    // drawing has set and ended its state.
    QTest::newRow("after a picture's clip") << plain << arial << QTransform() << true;
}

void TestPdfDevice::reportTextPlacedAsThePainterPlacesIt()
{
    QFETCH(QString, text);
    QFETCH(QFont, font);
    QFETCH(QTransform, zoom);
    QFETCH(bool, afterPicture);
    TDrawnText drawn;
    // In millimetres: 10 from the left, 20 from the top, 85 wide and 6 high.
    drawn.Box = QRectF(10, 20, 85, 6);
    drawn.Text = text;
    drawn.Font = font;
    drawn.Color = QColor(20, 40, 60);
    QImage picture(4, 4, QImage::Format_RGB32);
    picture.fill(Qt::gray);
    TDrawnImage image;
    image.Box = QRectF(5, 5, 20, 10);
    image.Picture = picture;
    image.Stretch = false;

    const QString report = m_dir.filePath(QStringLiteral("report.pdf"));
    // The report's way: PaintDrawing is given the text, after the picture when the row asks for
    // it.
    WritePdf(report, [&](QPainter &p) {
        p.setTransform(zoom);
        TPageDrawing drawing;
        if (afterPicture)
            drawing.push_back(image);
        drawing.push_back(drawn);
        PaintDrawing(drawing, p);
    });
    const QString painter = m_dir.filePath(QStringLiteral("painter.pdf"));
    // The reference file: the same picture, then drawText at the baseline PaintDrawing is expected
    // to use.
    WritePdf(painter, [&](QPainter &p) {
        p.setTransform(zoom);
        if (afterPicture)
            PaintDrawing(TPageDrawing{image}, p);
        // The device's engine supplies the ascent that turns the box's top into a baseline. Ascent
        // gets the font as given, not the unhinted copy.
        auto *engine = dynamic_cast<TPdfEngine *>(p.paintEngine());
        QVERIFY(engine);
        const double pointsPerMm = 72 / 25.4;
        QFont unhinted = font;
        // The reference is drawn unhinted, and the report's content must equal it byte for byte.
        unhinted.setHintingPreference(QFont::PreferNoHinting);
        p.setFont(unhinted);
        p.setPen(drawn.Color);
        // The box's top-left corner converted to points, then moved down by the ascent. A top of
        // 20 mm is 56.69 points plus the ascent.
        p.translate(drawn.Box.left() * pointsPerMm, drawn.Box.top() * pointsPerMm + engine->Ascent(font));
        p.drawText(QPointF(), text);
    });
    const QByteArray expected = PageContent(painter);
    // The reference must show at least one string, or two empty contents would compare equal and
    // prove nothing.
    QVERIFY(expected.contains(" Tj"));
    QCOMPARE(PageContent(report), expected);
    // Every text matrix has its six numbers.
    const QString content = QString::fromLatin1(expected);
    int matrices = 0;
    // Counts Tm operators that follow six numbers; the lookbehind keeps a match from starting
    // inside a number. Every " Tm" must be one of these, so a matrix with a number missing or run
    // into another fails.
    for (auto it = QRegularExpression(QStringLiteral("(?<![\\d.])(-?[\\d.]+ ){6}Tm")).globalMatch(content); it.hasNext(); it.next())
        ++matrices;
    QCOMPARE(matrices, int(content.count(QStringLiteral(" Tm"))));
    bool ok = false;
    const QString check = Run(QStringLiteral("qpdf"), {QStringLiteral("--check"), report}, &ok);
    // A failure counts only when qpdf is installed, since Run also reports false for a program
    // that cannot start.
    QVERIFY2(ok || QStandardPaths::findExecutable(QStringLiteral("qpdf")).isEmpty(), qPrintable(check));
}

// A text's glyph numbers are written as bytes of a string: those that are a parenthesis, a
// backslash or a carriage return are escaped, so the text reads back whole, drawn by the device
// itself and through the painter's shaping alike.
void TestPdfDevice::glyphNumbersEscapedInTheirStrings()
{
    QFont font(QStringLiteral("Arial"));
    font.setPointSizeF(10);
    font.setHintingPreference(QFont::PreferNoHinting);
    QFont design = font;
    design.setPixelSize(1000);
    const QRawFont raw = QRawFont::fromFont(design);
    // The characters whose glyphs, in this font, have such a byte.
    QString text;
    // Keeps each character from "!" to 0xFF whose glyph number has a parenthesis, a backslash or a
    // carriage return as either byte, leaving out glyph 0. Glyph 40, that is 0x0028, qualifies by
    // its low byte.
    for (char16_t c = 0x21; c < 0x100; ++c) {
        const QList<quint32> glyph = raw.glyphIndexesForString(QString(QChar(c)));
        for (const int special : {'(', ')', '\\', '\r'})
            if (!glyph.isEmpty() && glyph.front() && ((glyph.front() & 0xFF) == quint32(special) || glyph.front() >> 8 == quint32(special)))
                text += QChar(c);
    }
    // Arial must give at least three such characters, or the test would check too little.
    QVERIFY2(text.size() >= 3, qPrintable(text));
    const QString shaped = text + QStringLiteral(" \u05D0"); // a Hebrew letter: shaped by the painter
    const QString file = m_dir.filePath(QStringLiteral("escaped.pdf"));
    WritePdf(file, [&](QPainter &p) {
        TDrawnText drawn;
        drawn.Box = QRectF(5, 10, 90, 6);
        drawn.Text = text;
        drawn.Font = font;
        // The report's text goes in at 5,10 mm; the painter's line goes lower down, at 20,80
        // points.
        PaintDrawing(TPageDrawing{drawn}, p);
        p.setFont(font);
        p.drawText(QPointF(20, 80), shaped);
    });
    bool ok = false;
    const QString read = Run(QStringLiteral("pdftotext"), {file, QStringLiteral("-")}, &ok);
    QVERIFY2(ok, qPrintable(read));
    // With empty lines dropped, the first line read is the report's text. The second is the
    // painter's, which must hold the same characters and the Hebrew letter.
    const QStringList lines = read.split(u'\n', Qt::SkipEmptyParts);
    QVERIFY2(lines.size() >= 2, qPrintable(read));
    // The text comes back whole only if every special byte was escaped in its string.
    QCOMPARE(lines[0], text);
    QVERIFY2(lines[1].contains(text) && lines[1].contains(QChar(0x05D0)), qPrintable(lines[1]));
}

// Subsets are kept by the exact glyphs they hold: two glyph sets whose subset tags are equal
// still get their own files, and the cache holds no more than its bound.
void TestPdfDevice::subsetsKeptByTheirGlyphs()
{
    // Builds a key from a family name, a zero byte, then two glyph numbers in four big-endian
    // bytes each.
    auto keyOf = [](quint32 first, quint32 second) {
        QByteArray key("LiberationSans");
        key += '\0';
        for (quint32 glyph : {first, second}) {
            char bytes[4];
            qToBigEndian(glyph, bytes);
            key.append(bytes, 4);
        }
        return key;
    };
    // Two glyph sets whose tags collide.
    QHash<QByteArray, QByteArray> byTag;
    QByteArray one, two;
    // Searches pairs a < b < a + 300 for one whose SubsetTag equals an earlier pair's. The inner
    // loop breaks when it finds one, and the outer loop stops once two is set.
    for (quint32 a = 1; a < 2000 && two.isEmpty(); ++a) {
        for (quint32 b = a + 1; b < a + 300; ++b) {
            const QByteArray key = keyOf(a, b);
            const QByteArray tag = TPdfEngine::SubsetTag(key);
            if (const auto it = byTag.constFind(tag); it != byTag.cend()) {
                one = *it;
                two = key;
                break;
            }
            byTag.insert(tag, key);
        }
    }
    QVERIFY(!two.isEmpty());

    // A cache bounded to four files.
    TSubsetCache cache(4);
    int builds = 0;
    // Makes a builder that counts its calls and returns a file holding the given bytes, with their
    // length as its second field.
    auto build = [&builds](const QByteArray &content) {
        return [&builds, content] {
            ++builds;
            return TSubsetCache::File{content, content.size()};
        };
    };
    QCOMPARE(cache.Get(one, build("first")).compressed, QByteArray("first"));
    QCOMPARE(cache.Get(two, build("second")).compressed, QByteArray("second"));
    // A second Get of "one" returns the first build's bytes without calling its builder, while
    // "two", despite its equal tag, got a file of its own.
    QCOMPARE(cache.Get(one, build("again")).compressed, QByteArray("first"));
    QCOMPARE(builds, 2);

    // Ten new keys, each its own, push the cache past its bound of four.
    for (quint32 glyph = 1; glyph <= 10; ++glyph)
        cache.Get(keyOf(60000, glyph), build("other"));
    QCOMPARE(cache.Size(), size_t(4));
    // The oldest gave way; the newest are kept.
    builds = 0;
    // "one", among the oldest, was dropped and is built again. The tenth key, the last one added,
    // is still kept.
    QCOMPARE(cache.Get(one, build("rebuilt")).compressed, QByteArray("rebuilt"));
    QCOMPARE(cache.Get(keyOf(60000, 10), build("missing")).compressed, QByteArray("other"));
    // Only the rebuild of "one" called a builder.
    QCOMPARE(builds, 1);
}

// The later half of the pages is painted on a second thread and taken in after the first: the
// file is byte for byte the one painted in one go, whatever the later pages alone use (a font,
// glyphs, the fallback font, a see-through state, a picture), and every page reads back in order.
void TestPdfDevice::pagesPaintedOnTwoThreadsAsInOneGo_data()
{
    QTest::addColumn<int>("pages");
    QTest::addColumn<PageDrawing>("draw");
    QTest::addColumn<QStringList>("texts"); // by page

    // Writes each page's number in Arial 10 at 5,5 mm, so the text read back tells which page it
    // is.
    const auto numbered = [](int page, QPainter &p) {
        TDrawnText drawn;
        drawn.Box = QRectF(5, 5, 90, 6);
        drawn.Text = QStringLiteral("Página %1").arg(page);
        drawn.Font = ArialFont(10);
        PaintDrawing(TPageDrawing{drawn}, p);
    };
    QTest::newRow("one page, painted here alone") << 1 << PageDrawing(numbered) << QStringList{"Página 1"};
    QTest::newRow("pages in their order")
        << 5 << PageDrawing(numbered) << QStringList{"Página 1", "Página 2", "Página 3", "Página 4", "Página 5"};
    QTest::newRow("glyphs, a font and the fallback font used only on the later pages")
        << 4
        << PageDrawing([numbered](int page, QPainter &p) {
               numbered(page, p);
               if (page < 3)
                   return;
               TDrawnText drawn;
               drawn.Box = QRectF(5, 20, 90, 6);
               drawn.Text = QStringLiteral("XYZ ÇÃÕ \u263A");
               // The font's arguments are the same on pages 3 and 4 except the last one.
               drawn.Font = ArialFont(12, true, page == 4);
               PaintDrawing(TPageDrawing{drawn}, p);
           })
        << QStringList{"Página 1", "Página 2", "Página 3 XYZ ÇÃÕ \u263A", "Página 4 XYZ ÇÃÕ \u263A"};
    // (each font's file is built apart from the others': on this thread or the one beside it)
    QTest::newRow("a style of its own on every page, and the fallback font on both halves")
        << 6
        << PageDrawing([](int page, QPainter &p) {
               TDrawnText drawn;
               drawn.Box = QRectF(5, 5, 90, 6);
               // Each page repeats its own letter as many times as its number: page 3 gives "Pg3
               // ☺ddd", since 'a' + 3 is 'd'.
               drawn.Text = QStringLiteral("Pg%1 \u263A%2").arg(page).arg(QString(QChar(u'a' + page)).repeated(page));
               drawn.Font = ArialFont(10, page % 2 == 0, page > 3);
               // Page 3 alone takes another family.
               if (page == 3)
                   drawn.Font.setFamily(QStringLiteral("Liberation Serif"));
               PaintDrawing(TPageDrawing{drawn}, p);
           })
        << QStringList{"Pg1 \u263Ab", "Pg2 \u263Acc", "Pg3 \u263Addd", "Pg4 \u263Aeeee", "Pg5 \u263Afffff", "Pg6 \u263Agggggg"};
    QTest::newRow("see-through colours and pictures on both halves")
        << 4
        << PageDrawing([numbered](int page, QPainter &p) {
               numbered(page, p);
               // Alpha 128 on the first two pages and 64 from page 3 on, so the later pages use a
               // see-through state the earlier ones do not.
               p.fillRect(QRectF(0, 60, 50, 50), QColor(0, 0, 0, page >= 3 ? 64 : 128));
               // Built once, by C++'s guarded initialisation of a local static, even when both
               // threads reach it first. Every page draws this one image.
               static const QImage shared = [] {
                   QImage image(4, 4, QImage::Format_RGB32);
                   image.fill(Qt::blue);
                   return image;
               }();
               p.drawImage(QRectF(100, 60, 20, 20), shared);
               if (page == 4) {
                   // Page 4 alone also draws a see-through picture of its own.
                   QImage own(2, 2, QImage::Format_ARGB32);
                   own.fill(qRgba(255, 0, 0, 100));
                   p.drawImage(QRectF(150, 60, 20, 20), own);
               }
           })
        << QStringList{"Página 1", "Página 2", "Página 3", "Página 4"};
}

void TestPdfDevice::pagesPaintedOnTwoThreadsAsInOneGo()
{
    QFETCH(int, pages);
    QFETCH(PageDrawing, draw);
    QFETCH(QStringList, texts);
    const FunctionPages source(pages, draw);
    const QString inOneGo = m_dir.filePath(QStringLiteral("one-go.pdf"));
    const QString file = m_dir.filePath(QStringLiteral("two-threads.pdf"));
    // The reference: every page on this thread, on one device.
    WriteInOneGo(source, inOneGo);
    report::WritePdf(source, file, QStringLiteral("teste"), QString());
    // Only the creation date is left out of the comparison.
    QCOMPARE(Contents(file), Contents(inOneGo));

    bool ok = false;
    const QString check = Run(QStringLiteral("qpdf"), {QStringLiteral("--check"), file}, &ok);
    QVERIFY2(ok || QStandardPaths::findExecutable(QStringLiteral("qpdf")).isEmpty(), qPrintable(check));
    for (int page = 1; page <= pages; ++page) {
        const QString n = QString::number(page);
        // Each page is read alone, with -f and -l. simplified() folds away the line breaks and
        // spacing pdftotext adds around it.
        const QString read = Run(QStringLiteral("pdftotext"), {QStringLiteral("-f"), n, QStringLiteral("-l"), n, file, QStringLiteral("-")}, &ok);
        QVERIFY2(ok, qPrintable(read));
        QCOMPARE(read.simplified(), texts.value(page - 1));
    }
    const QStringList missing = GlyphsWithoutOutline(file);
    QVERIFY2(missing.isEmpty(), qPrintable(missing.join(u'\n')));
}

// The faces are made once per process, on the application's thread only, and shared by every
// document and thread: a PDF written on another thread before they were made (its own faces,
// gone with it), after they were made here, and here, are the same file.
void TestPdfDevice::facesSharedAcrossDocumentsAndThreads()
{
    QFont mono(QStringLiteral("Liberation Mono"));
    mono.setPointSizeF(11);
    mono.setItalic(true);
    const FunctionPages source(3, [mono](int page, QPainter &p) {
        TDrawnText drawn;
        drawn.Box = QRectF(5, 5, 90, 6);
        drawn.Text = QStringLiteral("Mono %1 – \u263A").arg(page);
        drawn.Font = mono;
        PaintDrawing(TPageDrawing{drawn}, p);
    });
    // Writes on a new thread and joins it before returning, handing back the message of any
    // EReportError thrown there; an empty string means success. Catching on that thread keeps the
    // exception from ending the process.
    auto writeElsewhere = [&source](const QString &file) {
        QString failure;
        std::thread([&] {
            try {
                report::WritePdf(source, file, QStringLiteral("teste"), QString());
            } catch (const EReportError &e) {
                failure = e.Message();
            }
        }).join();
        return failure;
    };
    // The shared cache's face count before anything is written in this test.
    const size_t before = TFaceCache::Shared().FaceCount();
    const QString first = m_dir.filePath(QStringLiteral("elsewhere-first.pdf"));
    // Written on another thread before the faces exist, and the shared count must not change.
    QCOMPARE(writeElsewhere(first), QString());
    QCOMPARE(TFaceCache::Shared().FaceCount(), before);

    const QString here = m_dir.filePath(QStringLiteral("here.pdf"));
    // Written on this thread, which must make new faces in the shared cache.
    report::WritePdf(source, here, QStringLiteral("teste"), QString());
    const size_t made = TFaceCache::Shared().FaceCount();
    QVERIFY(made > before);

    const QString after = m_dir.filePath(QStringLiteral("elsewhere-after.pdf"));
    QCOMPARE(writeElsewhere(after), QString());
    // The thread after them finds the faces already made and adds none.
    QCOMPARE(TFaceCache::Shared().FaceCount(), made);
    // Own faces or shared ones, all three files hold the same bytes apart from the date.
    QCOMPARE(Contents(first), Contents(here));
    QCOMPARE(Contents(after), Contents(here));
    bool ok = false;
    const QString read = Run(QStringLiteral("pdftotext"), {here, QStringLiteral("-")}, &ok);
    QVERIFY2(ok, qPrintable(read));
    QCOMPARE(read.simplified(), QStringLiteral("Mono 1 – \u263A Mono 2 – \u263A Mono 3 – \u263A"));
    const QStringList missing = GlyphsWithoutOutline(after);
    QVERIFY2(missing.isEmpty(), qPrintable(missing.join(u'\n')));
}

// The faces of a report's fonts can be made ahead (while its statement runs): writing its PDF
// then makes none.
void TestPdfDevice::preparedFacesFoundWhenWriting()
{
    TReport report(QStringLiteral("prepared"));
    QFont serif(QStringLiteral("Liberation Serif"));
    serif.setPointSizeF(9);
    serif.setBold(true);
    serif.setItalic(true);
    // Two labels in one family, bold and italic, at sizes 9 and 14.
    for (const QString &name : {QStringLiteral("a"), QStringLiteral("b")}) {
        TLabel &label = report.PageHeader().Add<TLabel>(name);
        label.Caption = name;
        label.Font = serif;
        label.Font.setPointSizeF(name == u"a" ? 9 : 14); // one face, whatever the size
    }
    const size_t before = TFaceCache::Shared().FaceCount();
    // PreparePdfFonts must make exactly one new face for both labels.
    PreparePdfFonts(report);
    const size_t prepared = TFaceCache::Shared().FaceCount();
    QCOMPARE(prepared, before + 1);

    // The pages use the same family and style, at size 9.
    const FunctionPages source(2, [serif](int, QPainter &p) {
        TDrawnText drawn;
        drawn.Box = QRectF(5, 5, 90, 6);
        drawn.Text = QStringLiteral("Sérif");
        drawn.Font = serif;
        PaintDrawing(TPageDrawing{drawn}, p);
    });
    report::WritePdf(source, m_dir.filePath(QStringLiteral("prepared.pdf")), QStringLiteral("teste"), QString());
    // Writing finds the prepared face and makes no more.
    QCOMPARE(TFaceCache::Shared().FaceCount(), prepared);
}

// A page that fails is reported where the file is written, whichever thread painted it; the
// other thread is stopped and joined. A file that cannot be written is reported too, once the
// fonts' files (built on two threads) are in.
void TestPdfDevice::failingPageReported_data()
{
    // Rows with no file name write into the test's directory.
    QTest::addColumn<int>("failing"); // the page that throws; 0 for none
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("message");
    QTest::newRow("a page painted apart") << 5 << QString() << QStringLiteral("a página 5 falhou");
    QTest::newRow("a page painted on the calling thread") << 2 << QString() << QStringLiteral("a página 2 falhou");
    QTest::newRow("the last page") << 6 << QString() << QStringLiteral("a página 6 falhou");
    // /dev/full fails every write with no space left. No page throws in this row, and each page
    // draws text in fonts that differ from page to page.
    QTest::newRow("a full disk, with several fonts drawn")
        << 0 << QStringLiteral("/dev/full")
        << QStringLiteral("Não foi possível gravar o arquivo \"/dev/full\": disco cheio.");
}

void TestPdfDevice::failingPageReported()
{
    QFETCH(int, failing);
    QFETCH(QString, file);
    QFETCH(QString, message);
    // A row naming a device file is skipped where that file does not exist.
    if (!file.isEmpty() && !QFileInfo::exists(file))
        QSKIP("no such file here");
    const FunctionPages source(6, [failing](int page, QPainter &p) {
        // The throwing page paints nothing before it throws.
        if (page == failing)
            throw EReportError(QStringLiteral("a página %1 falhou").arg(page));
        p.fillRect(QRectF(0, 0, 10, 10), Qt::black);
        TDrawnText drawn;
        drawn.Box = QRectF(5, 5, 90, 6);
        drawn.Text = QStringLiteral("Página %1 \u263A").arg(page);
        // The other pages draw a rect and text in fonts varied by page, so font files are built on
        // both threads.
        drawn.Font = ArialFont(10, page % 2 == 0, page > 3);
        PaintDrawing(TPageDrawing{drawn}, p);
    });
    // Success fails the test. Otherwise the message must be the one thrown, or the full disk's.
    try {
        report::WritePdf(source, file.isEmpty() ? m_dir.filePath(QStringLiteral("failing.pdf")) : file,
                         QStringLiteral("teste"), QString());
        QFAIL("no failure reported");
    } catch (const EReportError &e) {
        QCOMPARE(e.Message(), message);
    }
}

// The pictures of the page resources are listed in the order they were first drawn, so that
// the same pages make the same file every time.
void TestPdfDevice::picturesListedInTheOrderDrawn()
{
    const QString file = m_dir.filePath(QStringLiteral("pictures.pdf"));
    WritePdf(file, [](QPainter &p) {
        for (int i = 0; i < 8; ++i) {
            // Eight one-pixel pictures, each its own red from 0 to 210 in steps of 30.
            QImage picture(1, 1, QImage::Format_RGB32);
            picture.fill(QColor(i * 30, 0, 0));
            p.drawImage(QRectF(i * 20, 0, 10, 10), picture);
        }
    });
    const QByteArray pdf = Contents(file);
    // The resources' list of pictures runs from "/XObject <<" to the next ">>".
    const qsizetype from = pdf.indexOf("/XObject <<");
    QVERIFY(from >= 0);
    const QByteArray listed = pdf.mid(from, pdf.indexOf(">>", from) - from);
    // Exactly eight names, each /Im followed by a digit.
    QCOMPARE(QString::fromLatin1(listed).count(QRegularExpression(QStringLiteral("/Im\\d"))), 8);
    qsizetype at = 0;
    for (int i = 1; i <= 8; ++i) {
        // /Im1 to /Im8 must come in that order. The trailing space keeps a name from matching the
        // start of a longer one.
        const qsizetype next = listed.indexOf("/Im" + QByteArray::number(i) + ' ', at);
        QVERIFY2(next > at, listed.constData());
        at = next;
    }
}

// Creates the application object QTest picks for the modules in use and runs every slot.
QTEST_MAIN(TestPdfDevice)
#include "test_pdfdevice.moc"
