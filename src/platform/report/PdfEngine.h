#pragma once
// The paint engine behind TPdfDevice (internal to the report engine).

#include <QByteArray>
#include "PageSource.h"
#include "PdfFaces.h"

#include <QColor>
#include <QDateTime>
#include <QFile>
#include <QFont>
#include <QHash>
#include <QImage>
#include <QtNumeric>
#include <QPaintEngine>
#include <QPainterPath>
#include <QPen>
#include <QRawFont>
#include <QTransform>

#include <algorithm>
#include <array>
#include <cstring>
#include <deque>
#include <functional>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <thread>
#include <vector>

class QPainter;
struct libdeflate_compressor;

namespace report {

// The font files built in this process, by the font and the exact set of glyphs they hold:
// rebuilding and compressing a font file costs more than a hundred pages. Bounded: the oldest
// give way.
class TSubsetCache {
public:
    struct File {
        QByteArray compressed;
        qsizetype length = 0;
    };
    explicit TSubsetCache(size_t capacity) : m_capacity(capacity) {}
    // The file kept under the key, built now when there is none.
    File Get(const QByteArray &key, const std::function<File()> &build);
    bool Contains(const QByteArray &key) const;
    size_t Size() const;
    // The one the PDF output uses.
    static TSubsetCache &Shared();

private:
    const size_t m_capacity;
    mutable std::mutex m_mutex;
    QHash<QByteArray, File> m_files;
    std::deque<QByteArray> m_order;
};

// A page's drawing operations as they are written: appended in place, without the checks
// of an array that may be shared.
class TPageContent {
public:
    void append(const char *bytes, qsizetype n)
    {
        if (m_size + n > m_capacity)
            grow(n);
        std::memcpy(m_data.get() + m_size, bytes, size_t(n));
        m_size += n;
    }
    TPageContent &operator+=(char c)
    {
        append(&c, 1);
        return *this;
    }
    TPageContent &operator+=(const char *text)
    {
        append(text, qsizetype(std::strlen(text)));
        return *this;
    }
    TPageContent &operator+=(const QByteArray &bytes)
    {
        append(bytes.constData(), bytes.size());
        return *this;
    }
    // Room for n bytes more, written through the place handed out and then counted in by Wrote.
    char *Room(qsizetype n)
    {
        if (m_size + n > m_capacity)
            grow(n);
        return m_data.get() + m_size;
    }
    void Wrote(qsizetype n) { m_size += n; }
    qsizetype size() const { return m_size; }
    void clear() { m_size = 0; }
    // What was written, the content left empty.
    QByteArray Take()
    {
        QByteArray out(m_data.get(), m_size);
        m_size = 0;
        return out;
    }

private:
    void grow(qsizetype n)
    {
        const qsizetype capacity = std::max(m_size + n, std::max<qsizetype>(64 * 1024, m_capacity * 2));
        std::unique_ptr<char[]> data(new char[size_t(capacity)]);
        if (m_size)
            std::memcpy(data.get(), m_data.get(), size_t(m_size));
        m_data = std::move(data);
        m_capacity = capacity;
    }

    std::unique_ptr<char[]> m_data;
    qsizetype m_size = 0;
    qsizetype m_capacity = 0;
};

// A thread that compresses one page's content at a time (with a compressor of its own) while
// the next page is drawn. Nothing is thrown across: an empty result means memory ran out.
class TPageCompressor {
public:
    TPageCompressor();
    ~TPageCompressor();
    TPageCompressor(const TPageCompressor &) = delete;
    TPageCompressor &operator=(const TPageCompressor &) = delete;
    // Hands over a page's content; the one before must have been finished.
    void Start(QByteArray content);
    // The zlib stream of the content handed over, once it is ready.
    QByteArray Finish();

private:
    std::mutex m_mutex;
    std::condition_variable_any m_changed;
    std::optional<QByteArray> m_content;
    std::optional<QByteArray> m_compressed;
    std::jthread m_thread; // (last: stopped and joined first)
};

class TPdfEngine : public QPaintEngine {
public:
    // `apart`: an engine that keeps its pages in memory for another one to take (TakePages),
    // so that pages can be painted on a thread of their own; it writes no file.
    explicit TPdfEngine(QSizeF pageSizePt, bool apart = false);
    ~TPdfEngine() override;

    void Open(const QString &fileName, const QString &title);
    void SetAuthor(const QString &author) { m_author = author; }
    void SetOutline(std::vector<TOutlineNode> outline) { m_outline = std::move(outline); }
    void NewPage();
    // Ends the current page and adds the pages painted apart after it, written exactly as if
    // they had been painted here: fonts, pictures and see-through states are named and
    // numbered in the order the pages use them, glyphs drawn only there join the subsets.
    // The engine apart is left without pages.
    void TakePages(TPdfEngine &apart);
    void Close();

    // A text is drawn as one line at its baseline, no kerning, so that TextWidth measures
    // exactly what lands on the page. A character the font has no glyph of is drawn from the
    // fallback font, as the screen does.
    double TextWidth(const QFont &font, const QString &text);
    double Ascent(const QFont &font);
    double LineSpacing(const QFont &font);

    // Whether the device draws the line itself with exactly the glyphs and places the painter's
    // text would give it: printable Latin-1 that the font has every glyph of, in a font without
    // lines or small capitals, left to right on no background. The painter spends more on
    // shaping such a line than the device on all the rest.
    bool DrawsAlone(const QPainter &painter, const QString &text);
    // Draws the line at `origin` under the state the painter last handed over (its transform,
    // clip, opacity and pen), as the painter's text reaches drawTextItem.
    void DrawText(const QPointF &origin, const QString &text, const QFont &font);

    bool begin(QPaintDevice *device) override;
    bool end() override;
    void updateState(const QPaintEngineState &state) override;
    void drawPixmap(const QRectF &r, const QPixmap &pm, const QRectF &sr) override;
    void drawImage(const QRectF &r, const QImage &image, const QRectF &sr,
                   Qt::ImageConversionFlags flags = Qt::AutoColor) override;
    void drawTextItem(const QPointF &p, const QTextItem &textItem) override;
    void drawPath(const QPainterPath &path) override;
    void drawLines(const QLineF *lines, int lineCount) override;
    void drawRects(const QRectF *rects, int rectCount) override;
    void drawPolygon(const QPointF *points, int pointCount, PolygonDrawMode mode) override;
    Type type() const override { return QPaintEngine::User; }

    // The six capitals before a subset font's name, from the key of its font and glyphs.
    static QByteArray SubsetTag(const QByteArray &key);

    using Compressor = std::unique_ptr<libdeflate_compressor, void (*)(libdeflate_compressor *)>;

private:
    // A font as embedded: a CID font of glyph numbers (Identity-H), so any glyph the font has
    // can be drawn, with the characters of each glyph drawn for the ToUnicode map.
    struct Font {
        QString resource;
        QByteArray selector; // "/F1 "
        QRawFont raw; // at 1000 pixels: advances in thousandths of the em
        double ascent = 0;
        double lineSpacing = 0;
        bool bold = false;
        bool italic = false;
        std::vector<char32_t> drawn; // by glyph: the character it was drawn for, 0 when not drawn
        bool anyDrawn = false;
        size_t order = 0; // in m_fontOrder
    };
    // Where a character is drawn from: its font (the chosen one or the fallback), its glyph and
    // its advance in thousandths of the em.
    struct Glyph {
        Font *font = nullptr;
        quint32 index = 0;
        double advance = 0;
    };
    // A font asked for (family and style): its own font, with the fallback behind it.
    struct Face {
        QString family;
        bool bold = false;
        bool italic = false;
        Font *font = nullptr;
        std::array<Glyph, 256> latin{}; // looked up first: most texts are Latin-1
        QHash<char32_t, Glyph> others;
    };
    void drawText(const QPointF &baseline, const QString &text, const QFont &font, const QColor &color);
    Face &faceFor(const QFont &font);
    Face &lookUpFace(const QFont &font);
    Font &makeFont(const QFont &font, const QString &key);
    // `made`: the raw font's metrics, already read
    Font &fontOfRaw(const QRawFont &raw, const TFaceCache::Font *made = nullptr);
    const Glyph &glyphOf(Face &face, char32_t c);
    Glyph lookUp(Face &face, char32_t c);
    // A line of a script that is ordered right to left or whose letters join is laid out as
    // the screen lays it out: its glyphs (from whichever font has them) in the order and at
    // the places shaping gives, in thousandths of the em.
    struct Placed {
        Font *font = nullptr;
        quint32 index = 0;
        QPointF at;
    };
    struct Shaped {
        std::vector<Placed> glyphs;
        double width = 0;
    };
    Shaped shape(const QFont &font, const QString &text);
    void drawShaped(const QPointF &baseline, const QString &text, const QFont &font);
    void markDrawn(Font &font, quint32 glyph, char32_t c);
    void appendSelector(const Font &font);
    // A page painted apart holds no names of fonts, pictures or see-through states, which
    // follow from the order in which the whole document uses them: it holds where each goes
    // (and where a font was first asked for), filled in by the engine that takes the page.
    struct Mark {
        enum Kind { FontMade, FontUsed, Alpha, Image } kind;
        qsizetype at = 0; // in the page's content
        size_t index = 0; // a font's order, or an entry of m_apartAlphas or m_apartImages
    };
    struct ApartPage {
        QByteArray content;
        std::vector<Mark> marks;
    };
    void mark(Mark::Kind kind, size_t index) { m_marks.push_back({kind, m_content.size(), index}); }
    void submitPage(QByteArray content);
    int reserve();
    void beginObject(int object);
    void write(const QByteArray &bytes);
    void writeStream(int object, const QByteArray &dictionary, const QByteArray &data, bool compress);
    void writeStreamBody(int object, const QByteArray &dictionary, const QByteArray &body, bool compress);
    void finishPage();
    void writePendingPage();
    void writePage(int content, int page, const QByteArray &compressed);
    struct FontParts;
    FontParts fontParts(const Font &font);
    void writeFont(const Font &font, int object, const FontParts &parts);
    int writeOutline(const std::vector<TOutlineNode> &nodes, int parent, int &count);
    void setStroke(const QPen &pen);
    void setFill(const QColor &color);
    void setAlpha(double stroke, double fill);
    QByteArray alphaState(std::pair<int, int> alpha);
    void writeClip();
    void appendTextMatrix(const QPointF &at);
    void pathOps(const QPainterPath &path, const QTransform &transform);
    QByteArray imageObject(const QImage &image);

    QSizeF m_page;
    const bool m_apart;
    std::vector<ApartPage> m_apartPages;
    std::vector<Mark> m_marks; // of the page being painted apart
    std::vector<std::pair<int, int>> m_apartAlphas;
    std::vector<QImage> m_apartImages;
    QFile m_file;
    qint64 m_written = 0;
    bool m_failed = false;
    int m_error = 0; // errno of the first failed write
    std::vector<qint64> m_offsets; // by object number; 0 for not yet written
    std::vector<int> m_pages;
    int m_pagesObject = 0;
    int m_resourcesObject = 0;
    TPageContent m_content;
    bool m_pageOpen = false;
    // The last finished page, its content being compressed on a second thread; written
    // before any other object.
    struct PendingPage {
        int content = 0;
        int page = 0;
    };
    std::optional<TPageCompressor> m_compressor;
    std::optional<PendingPage> m_pending;
    QHash<QString, Font *> m_fonts; // by family and style as asked for
    std::vector<std::unique_ptr<Face>> m_faces; // a report has few: looked through in turn
    std::array<std::pair<QFont, Face *>, 4> m_recentFaces{};
    size_t m_nextRecent = 0;
    // The operators of the pen last stroked with, at the scale of its transform.
    struct Stroke {
        QPen pen;
        double scale = 0;
        QByteArray stroke;
        QByteArray dash;
    };
    std::optional<Stroke> m_lastStroke;
    // The text matrix's first four numbers, as last written (none yet: no number equals NaN).
    std::pair<std::array<double, 4>, QByteArray> m_textMatrix{{qQNaN(), qQNaN(), qQNaN(), qQNaN()}, QByteArray()};
    std::vector<std::unique_ptr<Font>> m_fontOrder; // one per face, as created: a stable order
    QHash<qint64, std::pair<QByteArray, int>> m_images; // by cache key: resource name, object
    QPen m_pen;
    QBrush m_brush;
    QTransform m_transform;
    double m_opacity = 1;
    // The clip the painter asks for, in page coordinates (none: the whole page), and whether
    // it is still to be written.
    std::optional<QPainterPath> m_clip;
    bool m_clipChanged = false;
    // The graphics state as written into the page so far; a clip is written inside q ... Q,
    // and leaving it brings back the state from before it.
    struct Written {
        QColor fill;
        QByteArray stroke;
        QByteArray dash; // empty: solid
        std::pair<int, int> alpha{1000, 1000}; // stroke and fill, in thousandths
    };
    Written m_state;
    std::optional<Written> m_beforeClip; // set while a clip is open
    std::map<std::pair<int, int>, QByteArray> m_alphaStates; // by stroke and fill alpha: resource name
    QString m_title;
    QString m_author;
    QDateTime m_created;
    std::vector<TOutlineNode> m_outline;
};

} // namespace report
