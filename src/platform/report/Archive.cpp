#include "Archive.h"

#include "Layout.h"
#include "Design.h"
#include "platform/app/Parallel.h"
#include "ReportError.h"
#include "SavedFile.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <type_traits>
#include <variant>
#include <fcntl.h>
#include <libdeflate.h>
#include <sys/stat.h>
#include <unistd.h>

namespace report {

namespace {

constexpr char kMagic[8] = {'R', 'p', 't', 'A', 'r', 'c', 'h', '\x1a'};
constexpr qsizetype kHeaderSize = 8 + 2 + 4;
// Far beyond any paper: a measure outside it is a damaged file, not a page.
constexpr double kMaxMm = 100000.0;
constexpr int kMaxImageSide = 20000;
constexpr qsizetype kTrailerSize = 4;

enum : quint8 { kText = 0, kLine = 1, kImage = 2, kCheckBox = 3, kChart = 4 };
static_assert(std::is_same_v<std::variant_alternative_t<kText, TDrawnItem>, TDrawnText>);
static_assert(std::is_same_v<std::variant_alternative_t<kLine, TDrawnItem>, TDrawnLine>);
static_assert(std::is_same_v<std::variant_alternative_t<kImage, TDrawnItem>, TDrawnImage>);
static_assert(std::is_same_v<std::variant_alternative_t<kCheckBox, TDrawnItem>, TDrawnCheckBox>);
static_assert(std::is_same_v<std::variant_alternative_t<kChart, TDrawnItem>, TDrawnChart>);
// Pictures and charts have no colour of their own; opaque black stands in its place.
constexpr quint32 kNoColour = 0xff000000u;

// The bytes of an archive as they are written: each number or text goes straight into room made
// ahead in one array, which doubles when full; the array is cut to what was written when asked for.
class Writer {
public:
    void u8(quint8 v) { *room(1) = char(v); }
    void u16(quint16 v) { put<2>(v); }
    void u32(quint32 v) { put<4>(v); }
    void f64(double v)
    {
        quint64 bits;
        std::memcpy(&bits, &v, sizeof bits);
        put<8>(bits);
    }
    void raw(const char *data, qsizetype n) { std::memcpy(room(n), data, size_t(n)); }
    void raw(const QByteArray &b) { raw(b.constData(), b.size()); }
    void bytes(const QByteArray &b)
    {
        u32(quint32(b.size()));
        raw(b);
    }
    void str(const QString &s)
    {
        // most texts are ASCII: their bytes go in as they are, without a conversion of their own
        const char16_t *p = reinterpret_cast<const char16_t *>(s.utf16());
        const qsizetype n = s.size();
        qsizetype i = 0;
        while (i < n && p[i] < 0x80)
            ++i;
        if (i < n || n > kMaxArchiveText) {
            const QByteArray utf8 = s.toUtf8();
            if (utf8.size() > kMaxArchiveText)
                throw EReportError(QStringLiteral("O relatório tem um texto de %1 bytes, maior do que cabe numa página de "
                                                  "um arquivo de relatório (até %2 bytes).")
                                       .arg(utf8.size())
                                       .arg(kMaxArchiveText));
            bytes(utf8);
            return;
        }
        u32(quint32(n));
        char *out = room(n);
        for (qsizetype k = 0; k < n; ++k)
            out[k] = char(p[k]);
    }
    // Room for at least n bytes in all, made now.
    void reserve(qsizetype n)
    {
        if (n > m_out.size())
            m_out.resize(n);
    }
    // What was written; writing more after it copies nothing it handed out.
    QByteArray &data()
    {
        m_out.resize(m_used);
        return m_out;
    }
    qsizetype size() const { return m_used; }
    // The u32 written at `at`, and writing another over it.
    quint32 u32At(qsizetype at) const
    {
        quint32 v = 0;
        for (int i = 0; i < 4; ++i)
            v |= quint32(quint8(m_out[at + i])) << (8 * i);
        return v;
    }
    void setU32At(qsizetype at, quint32 v)
    {
        char *p = m_out.data() + at;
        for (int i = 0; i < 4; ++i)
            p[i] = char((v >> (8 * i)) & 0xff);
    }

private:
    char *room(qsizetype n)
    {
        if (n > m_out.size() - m_used)
            m_out.resize(std::max(m_used + n, 2 * m_out.size() + 256));
        // (a copy of data() handed out shares the array: data() detaches before the write)
        char *p = m_out.data() + m_used;
        m_used += n;
        return p;
    }
    template <int N>
    void put(quint64 v)
    {
        char b[N];
        for (int i = 0; i < N; ++i)
            b[i] = char((v >> (8 * i)) & 0xff);
        std::memcpy(room(N), b, N);
    }
    QByteArray m_out; // its size is the room made, m_used of it written
    qsizetype m_used = 0;
};

struct Damaged {};

class Reader {
public:
    Reader(const char *data, qsizetype size) : m_p(data), m_end(data + size) {}
    qsizetype left() const { return m_end - m_p; }
    quint8 u8() { return quint8(get(1)); }
    quint16 u16() { return quint16(get(2)); }
    quint32 u32() { return quint32(get(4)); }
    double f64()
    {
        const quint64 bits = get(8);
        double v;
        std::memcpy(&v, &bits, sizeof v);
        if (!std::isfinite(v))
            throw Damaged{};
        return v;
    }
    double mm()
    {
        const double v = f64();
        if (std::abs(v) > kMaxMm)
            throw Damaged{};
        return v;
    }
    QByteArray bytes()
    {
        const quint32 n = u32();
        need(n);
        QByteArray out(m_p, qsizetype(n));
        m_p += n;
        return out;
    }
    QString str()
    {
        const QByteArray utf8 = bytes();
        if (utf8.size() > kMaxArchiveText)
            throw Damaged{};
        return QString::fromUtf8(utf8);
    }
    // A count of things each at least `minimum` bytes long must fit in what is left.
    quint32 count(qsizetype minimum)
    {
        const quint32 n = u32();
        if (minimum > 0 && qsizetype(n) > left() / minimum)
            throw Damaged{};
        return n;
    }

private:
    void need(qsizetype n) const
    {
        if (n < 0 || n > left())
            throw Damaged{};
    }
    quint64 get(int n)
    {
        need(n);
        quint64 v = 0;
        for (int i = 0; i < n; ++i)
            v |= quint64(quint8(m_p[i])) << (8 * i);
        m_p += n;
        return v;
    }
    const char *m_p;
    const char *m_end;
};

QString fontKey(const QFont &f)
{
    return QStringLiteral("%1|%2|%3%4%5").arg(f.family()).arg(f.pointSizeF()).arg(f.bold()).arg(f.italic()).arg(f.underline());
}

// The archive's fonts: one entry per key, in the order they first appear. A font met before
// (the same family, size and style) is found without making its key again.
class FontTable {
public:
    quint32 indexOf(const QFont &font)
    {
        // the texts of a page are mostly copies of a few fonts, found by the copy alone
        for (size_t i = 0; i < m_recentCount; ++i)
            if (font.isCopyOf(m_recent[i].font))
                return m_recent[i].index;
        const quint32 index = lookUp(font);
        m_recent[m_nextRecent] = {font, index};
        m_nextRecent = (m_nextRecent + 1) % m_recent.size();
        m_recentCount = std::max(m_recentCount, m_nextRecent == 0 ? m_recent.size() : m_nextRecent);
        return index;
    }
    const std::vector<QFont> &fonts() const { return m_fonts; }

private:
    quint32 lookUp(const QFont &font)
    {
        Seen seen{font.family(), font.pointSizeF(), font.bold(), font.italic(), font.underline(), 0};
        for (const Seen &s : m_seen)
            if (s.same(seen))
                return s.index;
        const QString key = fontKey(font);
        auto it = m_index.constFind(key);
        if (it == m_index.constEnd()) {
            it = m_index.insert(key, quint32(m_fonts.size()));
            m_fonts.push_back(font);
        }
        seen.index = *it;
        m_seen.push_back(seen);
        return seen.index;
    }

    struct Recent {
        QFont font;
        quint32 index = 0;
    };
    // the last fonts asked for, the first m_recentCount of them filled (an empty place holds
    // the application's font, which a text may well have)
    std::array<Recent, 4> m_recent;
    size_t m_nextRecent = 0;
    size_t m_recentCount = 0;
    struct Seen {
        QString family;
        double pointSize;
        bool bold, italic, underline;
        quint32 index;
        bool same(const Seen &o) const
        {
            return pointSize == o.pointSize && bold == o.bold && italic == o.italic && underline == o.underline
                && family == o.family;
        }
    };
    std::vector<QFont> m_fonts;
    QHash<QString, quint32> m_index;
    std::vector<Seen> m_seen;
};

constexpr int kMaxOutlineDepth = 8;

// What an archive keeps besides its pages.
struct Heading {
    QString documentName;
    QString title;
    QString author;
    QDateTime producedAt;
    QSizeF pageSize;
};

void writeOutline(Writer &out, const std::vector<TOutlineNode> &nodes, int depth)
{
    if (depth >= kMaxOutlineDepth) {
        out.u32(0);
        return;
    }
    out.u32(quint32(nodes.size()));
    for (const TOutlineNode &node : nodes) {
        out.str(node.Title);
        out.u32(quint32(node.Page));
        writeOutline(out, node.Children, depth + 1);
    }
}

// Pages encoded, with the fonts and pictures they use numbered in the order they first appear
// among them; where each of those numbers stands, so that pages encoded apart can follow others.
struct EncodedPages {
    Writer bytes;
    FontTable fonts;
    std::vector<QByteArray> images;
    std::vector<qint64> imageKeys;
    QHash<qint64, quint32> imageIndex;
    std::vector<qsizetype> fontAt;
    std::vector<qsizetype> imageAt;

    quint32 imageOf(const QImage &picture)
    {
        auto it = imageIndex.constFind(picture.cacheKey());
        if (it != imageIndex.constEnd())
            return *it;
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        if (!picture.save(&buffer, "PNG"))
            throw EReportError(QStringLiteral("Não foi possível gravar uma imagem do relatório no arquivo."));
        return add(picture.cacheKey(), std::move(png));
    }
    quint32 add(qint64 key, QByteArray png)
    {
        const quint32 index = quint32(images.size());
        imageIndex.insert(key, index);
        images.push_back(std::move(png));
        imageKeys.push_back(key);
        return index;
    }

    // Pages first..last (from 1), each as it is drawn.
    void encode(int first, int last, const std::function<TPageDrawing(int)> &drawingOf)
    {
        Writer &pages = bytes;
        for (int pageNo = first; pageNo <= last; ++pageNo) {
            const TPageDrawing page = drawingOf(pageNo);
            pages.u32(quint32(page.size()));
            for (const TDrawnItem &item : page) {
                // the kind is the item's place in TDrawnItem, as the format numbers them
                pages.u8(quint8(item.index()));
                const QRectF &box = BoxOf(item);
                pages.f64(box.left());
                pages.f64(box.top());
                pages.f64(box.width());
                pages.f64(box.height());
                std::visit(Overloaded{[&](const TDrawnText &text) {
                                          pages.u32(text.Color.rgba());
                                          fontAt.push_back(pages.size());
                                          pages.u32(fonts.indexOf(text.Font));
                                          pages.u8(quint8(text.Alignment == TAlignment::Left     ? 0
                                                          : text.Alignment == TAlignment::Center ? 1
                                                                                                 : 2));
                                          pages.str(text.Text);
                                          pages.u8(quint8((text.AutoSize ? 1 : 0) | (text.KeepRightEdge ? 2 : 0)));
                                          if (text.AutoSize) {
                                              pages.f64(text.AreaLeft);
                                              pages.f64(text.AreaWidth);
                                          }
                                      },
                                      [&](const TDrawnLine &line) {
                                          pages.u32(line.Color.rgba());
                                          pages.u8(quint8(line.Position));
                                          pages.f64(line.Weight);
                                      },
                                      [&](const TDrawnImage &image) {
                                          pages.u32(kNoColour);
                                          imageAt.push_back(pages.size());
                                          pages.u32(imageOf(image.Picture));
                                          pages.u8(quint8((image.Stretch ? 1 : 0) | (image.MaintainAspectRatio ? 2 : 0)
                                                          | (image.Center ? 4 : 0)));
                                      },
                                      [&](const TDrawnCheckBox &check) {
                                          pages.u32(check.Color.rgba());
                                          pages.u8(quint8((check.Checked ? 1 : 0) | (check.Transparent ? 2 : 0)));
                                      },
                                      [&](const TDrawnChart &chart) {
                                          pages.u32(kNoColour);
                                          fontAt.push_back(pages.size());
                                          pages.u32(fonts.indexOf(chart.Font));
                                          pages.f64(chart.Chart.ThresholdA);
                                          pages.f64(chart.Chart.ThresholdB);
                                          pages.u32(quint32(chart.Chart.Points.size()));
                                          for (const TParetoPoint &point : chart.Chart.Points) {
                                              pages.f64(point.Share);
                                              pages.f64(point.Cumulative);
                                              pages.str(point.Class);
                                          }
                                      }},
                           item);
            }
            // the first page tells about how much the rest will take (within what an archive holds)
            if (pageNo == first && last > first)
                pages.reserve(qsizetype(std::min<qint64>(qint64(pages.size()) * (last - first + 1) * 5 / 4,
                                                         kMaxArchiveBytes)));
        }
    }

    // Takes the fonts and pictures of pages that follow these, and renumbers them there as they
    // stand here (the ones met first here keep their numbers, the others come after).
    void renumber(EncodedPages &later)
    {
        std::vector<quint32> fontOf;
        fontOf.reserve(later.fonts.fonts().size());
        for (const QFont &font : later.fonts.fonts())
            fontOf.push_back(fonts.indexOf(font));
        std::vector<quint32> imageOf;
        imageOf.reserve(later.images.size());
        for (size_t i = 0; i < later.images.size(); ++i) {
            auto it = imageIndex.constFind(later.imageKeys[i]);
            imageOf.push_back(it != imageIndex.constEnd() ? *it : add(later.imageKeys[i], std::move(later.images[i])));
        }
        for (const qsizetype at : later.fontAt)
            later.bytes.setU32At(at, fontOf[later.bytes.u32At(at)]);
        for (const qsizetype at : later.imageAt)
            later.bytes.setU32At(at, imageOf[later.bytes.u32At(at)]);
    }
};

// The archive's bytes in parts, in their order: the header and the document's fonts and pictures,
// the two halves of the pages, and the outline with the checksum. Files are written part after
// part, without joining them first.
std::vector<QByteArray> archiveOf(const Heading &heading, int pageCount, const std::function<TPageDrawing(int)> &drawingOf,
                     const std::vector<TOutlineNode> &outline)
{
    // The pages are written as each is drawn, in two halves, the later beside the earlier; the
    // fonts and pictures they use, kept once however many items use them, are numbered as they
    // first appear and listed before the pages.
    EncodedPages earlier, later;
    const int half = (pageCount + 1) / 2;
    earlier.bytes.u32(quint32(pageCount));
    app::InTwo([&] { earlier.encode(1, half, drawingOf); }, [&] { later.encode(half + 1, pageCount, drawingOf); });
    earlier.renumber(later);
    Writer closing;
    writeOutline(closing, outline, 0);

    Writer head;
    head.str(heading.documentName);
    head.str(heading.producedAt.toString(Qt::ISODate));
    head.str(heading.title);
    head.str(heading.author);
    head.f64(heading.pageSize.width());
    head.f64(heading.pageSize.height());
    head.u32(quint32(earlier.fonts.fonts().size()));
    for (const QFont &f : earlier.fonts.fonts()) {
        head.str(f.family());
        head.f64(f.pointSizeF());
        head.u8(quint8((f.bold() ? 1 : 0) | (f.italic() ? 2 : 0) | (f.underline() ? 4 : 0)));
    }
    head.u32(quint32(earlier.images.size()));
    for (const QByteArray &png : earlier.images)
        head.bytes(png);

    const qint64 bodySize = qint64(head.size()) + earlier.bytes.size() + later.bytes.size() + closing.size();
    if (bodySize > kMaxArchiveBytes - kHeaderSize - kTrailerSize)
        throw EReportError(QStringLiteral("O relatório tem %1 bytes de páginas, mais do que um arquivo de relatório "
                                          "pode guardar (%2 bytes).")
                               .arg(bodySize)
                               .arg(kMaxArchiveBytes - kHeaderSize - kTrailerSize));
    Writer start;
    start.reserve(kHeaderSize + head.size());
    start.raw(kMagic, sizeof kMagic);
    start.u16(kArchiveVersion);
    start.u32(quint32(bodySize));
    start.raw(head.data());
    std::vector<QByteArray> parts{start.data(), earlier.bytes.data(), later.bytes.data(), closing.data()};
    quint32 crc = 0;
    for (size_t i = 0; i < parts.size(); ++i) {
        const char *from = parts[i].constData() + (i == 0 ? kHeaderSize : 0);
        crc = quint32(libdeflate_crc32(crc, from, size_t(parts[i].constData() + parts[i].size() - from)));
    }
    Writer &end = closing;
    end.u32(crc);
    parts.back() = end.data();
    return parts;
}

QByteArray joined(const std::vector<QByteArray> &parts)
{
    qsizetype size = 0;
    for (const QByteArray &part : parts)
        size += part.size();
    QByteArray out;
    out.reserve(size);
    for (const QByteArray &part : parts)
        out += part;
    return out;
}

QImage decodeImage(const QByteArray &png)
{
    QBuffer buffer;
    buffer.setData(png);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "PNG");
    const QSize size = reader.size();
    if (!size.isValid() || size.width() > kMaxImageSide || size.height() > kMaxImageSide)
        throw Damaged{};
    QImage image = reader.read();
    if (image.isNull())
        throw Damaged{};
    return image;
}

std::vector<TOutlineNode> readOutline(Reader &in, int pageCount, int depth)
{
    std::vector<TOutlineNode> nodes(in.count(4 + 4 + 4));
    if (depth >= kMaxOutlineDepth && !nodes.empty())
        throw Damaged{};
    for (TOutlineNode &node : nodes) {
        node.Title = in.str();
        const quint32 page = in.u32();
        if (page < 1 || page > quint32(pageCount))
            throw Damaged{};
        node.Page = int(page);
        node.Children = readOutline(in, pageCount, depth + 1);
    }
    return nodes;
}

std::shared_ptr<TArchivedReport> parseBody(Reader &in)
{
    auto archive = std::make_shared<TArchivedReport>();
    archive->DocumentName = in.str();
    archive->ProducedAt = QDateTime::fromString(in.str(), Qt::ISODate);
    archive->Title = in.str();
    archive->Author = in.str();
    const double width = in.mm();
    const double height = in.mm();
    if (width < 1 || height < 1)
        throw Damaged{};
    archive->PageSize = QSizeF(width, height);

    std::vector<QFont> fonts(in.count(4 + 8 + 1));
    for (QFont &font : fonts) {
        font = QFont(in.str());
        const double points = in.f64();
        if (points <= 0 || points > 1000)
            throw Damaged{};
        font.setPointSizeF(points);
        const quint8 style = in.u8();
        if (style > 7)
            throw Damaged{};
        font.setBold(style & 1);
        font.setItalic(style & 2);
        font.setUnderline(style & 4);
    }
    std::vector<QImage> images(in.count(4));
    for (QImage &image : images)
        image = decodeImage(in.bytes());

    constexpr qsizetype kSmallestItem = 1 + 4 * 8 + 4 + 1;
    archive->Pages.resize(in.count(4));
    for (TPageDrawing &page : archive->Pages) {
        page.resize(in.count(kSmallestItem));
        for (TDrawnItem &item : page) {
            const quint8 kind = in.u8();
            const double left = in.mm(), top = in.mm(), w = in.mm(), h = in.mm();
            const QRectF box(left, top, w, h);
            const QColor colour = QColor::fromRgba(in.u32());
            switch (kind) {
            case kText: {
                TDrawnText text;
                text.Box = box;
                text.Color = colour;
                const quint32 font = in.u32();
                if (font >= fonts.size())
                    throw Damaged{};
                text.Font = fonts[font];
                const quint8 alignment = in.u8();
                if (alignment > 2)
                    throw Damaged{};
                text.Alignment = alignment == 0 ? TAlignment::Left : alignment == 1 ? TAlignment::Center : TAlignment::Right;
                text.Text = in.str();
                const quint8 flags = in.u8();
                if (flags > 3)
                    throw Damaged{};
                text.AutoSize = flags & 1;
                text.KeepRightEdge = flags & 2;
                if (text.AutoSize) {
                    text.AreaLeft = in.mm();
                    text.AreaWidth = in.mm();
                    if (text.AreaWidth < 0)
                        throw Damaged{};
                }
                item = std::move(text);
                break;
            }
            case kLine: {
                TDrawnLine line;
                line.Box = box;
                line.Color = colour;
                const quint8 position = in.u8();
                if (position > quint8(TLinePosition::Right))
                    throw Damaged{};
                line.Position = TLinePosition(position);
                line.Weight = in.f64();
                if (line.Weight < 0 || line.Weight > 1000)
                    throw Damaged{};
                item = line;
                break;
            }
            case kImage: {
                TDrawnImage image;
                image.Box = box;
                const quint32 index = in.u32();
                if (index >= images.size())
                    throw Damaged{};
                image.Picture = images[index];
                const quint8 flags = in.u8();
                if (flags > 7)
                    throw Damaged{};
                image.Stretch = flags & 1;
                image.MaintainAspectRatio = flags & 2;
                image.Center = flags & 4;
                item = std::move(image);
                break;
            }
            case kCheckBox: {
                TDrawnCheckBox check;
                check.Box = box;
                check.Color = colour;
                const quint8 flags = in.u8();
                if (flags > 3)
                    throw Damaged{};
                check.Checked = flags & 1;
                check.Transparent = flags & 2;
                item = check;
                break;
            }
            case kChart: {
                TDrawnChart chart;
                chart.Box = box;
                const quint32 font = in.u32();
                if (font >= fonts.size())
                    throw Damaged{};
                chart.Font = fonts[font];
                chart.Chart.ThresholdA = in.f64();
                chart.Chart.ThresholdB = in.f64();
                chart.Chart.Points.resize(in.count(8 + 8 + 4));
                for (TParetoPoint &point : chart.Chart.Points) {
                    point.Share = in.f64();
                    point.Cumulative = in.f64();
                    point.Class = in.str();
                }
                item = std::move(chart);
                break;
            }
            default:
                throw Damaged{};
            }
        }
    }
    archive->OutlineNodes = readOutline(in, archive->PageCount(), 0);
    if (in.left() != 0)
        throw Damaged{};
    return archive;
}

} // namespace

quint32 Crc32(const char *data, qsizetype size)
{
    return quint32(libdeflate_crc32(0, data, size_t(size)));
}

void TArchivedReport::paintPage(int pageNo, QPainter &painter) const
{
    if (pageNo >= 1 && pageNo <= PageCount())
        PaintDrawing(Pages[size_t(pageNo - 1)], painter);
}

std::vector<TPageText> TArchivedReport::PageTexts(int pageNo) const
{
    if (pageNo < 1 || pageNo > PageCount())
        return {};
    return TextsOf(Pages[size_t(pageNo - 1)]);
}

namespace {

std::vector<QByteArray> archiveParts(const TDocument &document)
{
    const TReportDesign &report = document.Design();
    return archiveOf({report.DocumentName, report.Title, report.Author, document.ProducedAt(), document.PageSizeMm()},
                     document.PageCount(), [&document](int page) { return DrawingOf(document, page); },
                     document.Outline());
}

std::vector<QByteArray> archiveParts(const TArchivedReport &archive)
{
    return archiveOf({archive.DocumentName, archive.Title, archive.Author, archive.ProducedAt, archive.PageSize},
                     archive.PageCount(), [&archive](int page) { return archive.Pages[size_t(page - 1)]; },
                     archive.OutlineNodes);
}

} // namespace

QByteArray ArchiveOf(const TDocument &document) { return joined(archiveParts(document)); }
QByteArray ArchiveOf(const TArchivedReport &archive) { return joined(archiveParts(archive)); }

void WriteArchive(const TDocument &document, const QString &fileName) { SaveFile(fileName, archiveParts(document)); }
void WriteArchive(const TArchivedReport &archive, const QString &fileName) { SaveFile(fileName, archiveParts(archive)); }

namespace {

QString damagedMessage(const QString &fileName)
{
    return QStringLiteral("O arquivo de relatório \"%1\" está danificado ou incompleto.").arg(fileName);
}

// The header's checks, on its first `available` bytes, for a file of `total` bytes; returns the
// body's length. The declared length is held against the bytes the file has before any body is read.
quint32 checkHeader(const char *data, qsizetype available, qint64 total, const QString &fileName)
{
    if (available < qsizetype(sizeof kMagic) || std::memcmp(data, kMagic, sizeof kMagic) != 0)
        throw EReportError(QStringLiteral("O arquivo \"%1\" não é um arquivo de relatório.").arg(fileName));
    if (available < kHeaderSize)
        throw EReportError(damagedMessage(fileName));
    Reader header(data + sizeof kMagic, kHeaderSize - qsizetype(sizeof kMagic));
    const quint16 version = header.u16();
    const quint32 length = header.u32();
    if (version > kArchiveVersion)
        throw EReportError(QStringLiteral("O arquivo de relatório \"%1\" foi gravado por uma versão mais nova do "
                                          "sistema (formato %2); esta versão abre arquivos até o formato %3.")
                               .arg(fileName)
                               .arg(version)
                               .arg(kArchiveVersion));
    if (version == 0 || total - kHeaderSize != qint64(length) + kTrailerSize)
        throw EReportError(damagedMessage(fileName));
    return length;
}

struct FileDescriptor {
    int fd;
    ~FileDescriptor() { ::close(fd); }
};

} // namespace

std::shared_ptr<TArchivedReport> ParseArchive(const QByteArray &bytes, const QString &fileName)
{
    const quint32 length = checkHeader(bytes.constData(), bytes.size(), bytes.size(), fileName);
    const char *body = bytes.constData() + kHeaderSize;
    Reader trailer(body + length, kTrailerSize);
    if (trailer.u32() != Crc32(body, qsizetype(length)))
        throw EReportError(damagedMessage(fileName));
    try {
        Reader in(body, qsizetype(length));
        return parseBody(in);
    } catch (const Damaged &) {
        throw EReportError(damagedMessage(fileName));
    }
}

std::shared_ptr<TArchivedReport> ReadArchive(const QString &fileName)
{
    // Without blocking, so that a FIFO is refused instead of waited for.
    const FileDescriptor file{::open(QFile::encodeName(fileName).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY)};
    struct stat st;
    if (file.fd < 0 || ::fstat(file.fd, &st) != 0)
        throw EReportFileError(app::TFileFailure(app::TFileAccess::Read, fileName, errno));
    if (S_ISDIR(st.st_mode))
        throw EReportFileError(app::TFileFailure(app::TFileAccess::Read, fileName, EISDIR));
    if (!S_ISREG(st.st_mode))
        throw EReportError(QStringLiteral("\"%1\" não é um arquivo comum; informe um arquivo de relatório.").arg(fileName));
    if (st.st_size > kMaxArchiveBytes)
        throw EReportError(QStringLiteral("O arquivo \"%1\" tem %2 bytes, mais do que um arquivo de relatório pode ter "
                                          "(%3 bytes).")
                               .arg(fileName)
                               .arg(qint64(st.st_size))
                               .arg(kMaxArchiveBytes));
    QByteArray bytes(qsizetype(st.st_size), Qt::Uninitialized);
    qsizetype got = 0;
    auto readUpTo = [&](qsizetype until) {
        while (got < until) {
            const ssize_t n = ::read(file.fd, bytes.data() + got, size_t(until - got));
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                throw EReportFileError(app::TFileFailure(app::TFileAccess::Read, fileName, errno));
            if (n == 0)
                break; // the file got shorter: its checks below refuse it
            got += n;
        }
    };
    readUpTo(std::min(kHeaderSize, bytes.size()));
    checkHeader(bytes.constData(), got, bytes.size(), fileName);
    readUpTo(bytes.size());
    if (got != bytes.size())
        throw EReportError(damagedMessage(fileName));
    return ParseArchive(bytes, fileName);
}

} // namespace report
