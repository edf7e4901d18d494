#include "PdfDevice.h"

#include "PdfEngine.h"
#include "ReportError.h"

#include "platform/app/Parallel.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QTextItem>
#include <QTextLayout>
#include <QtEndian>

#include <libdeflate.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <map>
#include <memory>
#include <new>
#include <utility>

namespace report {

namespace {

constexpr double kPointsPerMm = 72.0 / 25.4;

// An alpha that setAlpha leaves as it is.
constexpr double kKeep = -1;

// A string of glyph numbers for Identity-H: two bytes each, as a literal string, written
// straight into the page's content.
void appendGlyph(TPageContent &out, quint32 glyph)
{
    char *const start = out.Room(4);
    char *at = start;
    for (const char byte : {char(glyph >> 8), char(glyph & 0xFF)}) {
        if (byte == '(' || byte == ')' || byte == '\\') {
            *at++ = '\\';
        } else if (byte == '\r') {
            *at++ = '\\';
            *at++ = 'r';
            continue;
        }
        *at++ = byte;
    }
    out.Wrote(at - start);
}

QByteArray hex4(quint32 value)
{
    return QByteArray::number(value, 16).rightJustified(4, '0').toUpper();
}

// Whether a line needs shaping: a script written right to left, one whose letters join or
// combine, combining accents, or a direction mark. Everything else is drawn glyph by glyph.
bool needsShaping(const QString &text)
{
    for (const QChar ch : text) {
        const char16_t u = ch.unicode();
        if (u < 0x0300)
            continue;
        if ((u <= 0x036F) || (u >= 0x0590 && u < 0x1E00) || (u >= 0x200E && u <= 0x200F) || (u >= 0x202A && u <= 0x202E) ||
            (u >= 0x2066 && u <= 0x2069) || (u >= 0xFB1D && u <= 0xFDFF) || (u >= 0xFE70 && u <= 0xFEFE))
            return true;
    }
    return false;
}

// The letters a shaped glyph may stand for besides the text's own: the presentation forms
// (initial, medial, final, isolated, ligatures) of the letters, by the letter they decompose to.
const QMultiHash<char32_t, char32_t> &presentationForms()
{
    static const QMultiHash<char32_t, char32_t> forms = [] {
        QMultiHash<char32_t, char32_t> out;
        for (const auto &[first, last] : {std::pair<char32_t, char32_t>{0xFB1D, 0xFDFF}, {0xFE70, 0xFEFE}})
            for (char32_t form = first; form <= last; ++form)
                if (const QString base = QChar::decomposition(form); !base.isEmpty())
                    out.insert(base.front().unicode(), form);
        return out;
    }();
    return forms;
}

// The ToUnicode map of a CID font: each glyph drawn to its character (UTF-16BE).
QByteArray toUnicodeMap(const std::vector<char32_t> &drawn)
{
    std::vector<QByteArray> entries;
    for (size_t glyph = 0; glyph < drawn.size(); ++glyph) {
        if (!drawn[glyph])
            continue;
        const char32_t c = drawn[glyph];
        QByteArray unicode;
        if (c > 0xFFFF)
            unicode = hex4(QChar::highSurrogate(c)) + hex4(QChar::lowSurrogate(c));
        else
            unicode = hex4(c);
        entries.push_back('<' + hex4(quint32(glyph)) + "> <" + unicode + ">\n");
    }
    QByteArray out = "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
                     "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
                     "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
                     "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n";
    for (size_t i = 0; i < entries.size(); i += 100) {
        const size_t n = std::min<size_t>(100, entries.size() - i);
        out += QByteArray::number(qsizetype(n)) + " beginbfchar\n";
        for (size_t k = i; k < i + n; ++k)
            out += entries[k];
        out += "endbfchar\n";
    }
    return out + "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
}

// Numbers with at most three decimals, without the cost of a general formatter.
template <class Out>
void appendNumber(Out &out, double value)
{
    const long long scaled = std::llround(value * 1000.0);
    unsigned long long magnitude = scaled < 0 ? 0ULL - static_cast<unsigned long long>(scaled) : static_cast<unsigned long long>(scaled);
    // written backwards from the end of the buffer
    char text[32];
    char *const end = text + sizeof text;
    char *at = end;
    if (const int fraction = int(magnitude % 1000)) {
        const char digits[3] = {char('0' + fraction / 100), char('0' + fraction / 10 % 10), char('0' + fraction % 10)};
        int n = 3;
        while (digits[n - 1] == '0')
            --n;
        at -= n;
        std::copy(digits, digits + n, at);
        *--at = '.';
    }
    magnitude /= 1000;
    do {
        *--at = char('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude);
    if (scaled < 0)
        *--at = '-';
    out.append(at, end - at);
}

QByteArray num(double value)
{
    QByteArray out;
    appendNumber(out, value);
    return out;
}

// A zlib stream (FlateDecode) of the data by the compressor; empty when memory ran out. Throws
// nothing: a second thread compresses pages with it.
QByteArray deflateWith(libdeflate_compressor *compressor, const QByteArray &data) noexcept
{
    try {
        if (!compressor)
            return {};
        QByteArray out(qsizetype(libdeflate_zlib_compress_bound(compressor, size_t(data.size()))), Qt::Uninitialized);
        const size_t size = libdeflate_zlib_compress(compressor, data.constData(), size_t(data.size()), out.data(), size_t(out.size()));
        out.truncate(qsizetype(size)); // (the bound is always enough: never 0)
        return out;
    } catch (...) {
        return {};
    }
}

TPdfEngine::Compressor newCompressor()
{
    return TPdfEngine::Compressor(libdeflate_alloc_compressor(6), &libdeflate_free_compressor);
}

QByteArray deflate(const QByteArray &data)
{
    // One per thread: a compressor holds the state of the compression under way.
    thread_local const TPdfEngine::Compressor compressor = newCompressor();
    QByteArray out = deflateWith(compressor.get(), data);
    if (out.isEmpty())
        throw std::bad_alloc();
    return out;
}

QByteArray colour(const QColor &c)
{
    return num(c.redF()) + ' ' + num(c.greenF()) + ' ' + num(c.blueF());
}

// The tables of a font file, by tag, as the font engine hands them out.
using FontTables = std::map<QByteArray, QByteArray>;

// The tables a font file is rebuilt from, in the order they are written.
constexpr const char *kFileTables[] = {"OS/2", "cmap", "cvt ", "fpgm", "gasp", "glyf", "head", "hhea",
                                       "hmtx", "loca", "maxp", "name", "post", "prep"};

FontTables fontTables(const QRawFont &raw)
{
    FontTables tables;
    for (const char *tag : kFileTables)
        tables.emplace(QByteArray(tag), raw.fontTable(tag));
    return tables;
}

QByteArray tableOf(const FontTables &tables, const char *tag)
{
    const auto it = tables.find(QByteArray(tag));
    return it == tables.end() ? QByteArray() : it->second;
}

// A font file rebuilt from its tables.
QByteArray fontFile(const FontTables &tables, const FontTables &replaced = {});

// A text string of the document (information, bookmarks): UTF-16 with its byte order mark.
QByteArray pdfText(const QString &text)
{
    QByteArray hex = "<FEFF";
    for (QChar c : text)
        hex += QByteArray::number(c.unicode(), 16).rightJustified(4, '0').toUpper();
    return hex + '>';
}

// D:YYYYMMDDHHmmSS+HH'mm'
QByteArray pdfDate(const QDateTime &when)
{
    const int offset = when.offsetFromUtc() / 60;
    const QString zone = QStringLiteral("%1%2'%3'")
                             .arg(offset < 0 ? QLatin1Char('-') : QLatin1Char('+'))
                             .arg(std::abs(offset) / 60, 2, 10, QLatin1Char('0'))
                             .arg(std::abs(offset) % 60, 2, 10, QLatin1Char('0'));
    return "(D:" + when.toString(QStringLiteral("yyyyMMddHHmmss")).toLatin1() + zone.toLatin1() + ')';
}

// The font's PostScript name (name record 6), as the font itself gives it.
QByteArray postScriptName(const QRawFont &raw)
{
    const QByteArray table = raw.fontTable("name");
    if (table.size() < 6)
        return {};
    const quint16 count = qFromBigEndian<quint16>(table.constData() + 2);
    const quint16 strings = qFromBigEndian<quint16>(table.constData() + 4);
    for (int i = 0; i < count && 6 + 12 * (i + 1) <= table.size(); ++i) {
        const char *record = table.constData() + 6 + 12 * i;
        const quint16 platform = qFromBigEndian<quint16>(record);
        const quint16 nameId = qFromBigEndian<quint16>(record + 6);
        const quint16 length = qFromBigEndian<quint16>(record + 8);
        const quint16 offset = qFromBigEndian<quint16>(record + 10);
        if (nameId != 6 || strings + offset + length > table.size())
            continue;
        const char *text = table.constData() + strings + offset;
        QByteArray name;
        if (platform == 3 || platform == 0) { // UTF-16BE
            for (int k = 0; k + 1 < length; k += 2)
                name += char(qFromBigEndian<quint16>(text + k) & 0x7F);
        } else {
            name = QByteArray(text, length);
        }
        QByteArray clean;
        for (char c : name)
            if (c > 32 && c < 127 && !QByteArray("[](){}<>/%").contains(c))
                clean += c;
        if (!clean.isEmpty())
            return clean;
    }
    return {};
}

// The glyph program of glyph `glyph` in 'glyf', through 'loca'.
std::pair<quint32, quint32> glyphRange(const QByteArray &loca, bool longOffsets, quint32 glyph)
{
    if (longOffsets) {
        if ((glyph + 2) * 4 > quint32(loca.size()))
            return {0, 0};
        return {qFromBigEndian<quint32>(loca.constData() + glyph * 4), qFromBigEndian<quint32>(loca.constData() + glyph * 4 + 4)};
    }
    if ((glyph + 2) * 2 > quint32(loca.size()))
        return {0, 0};
    return {quint32(qFromBigEndian<quint16>(loca.constData() + glyph * 2)) * 2,
            quint32(qFromBigEndian<quint16>(loca.constData() + glyph * 2 + 2)) * 2};
}

// The font with only the outlines of `keep` (and the glyphs they are composed of): every
// other glyph is left empty, numbering and metrics unchanged, so the file shrinks to what the
// document draws.
QByteArray subsetFont(const FontTables &tables, std::vector<quint32> keep)
{
    QByteArray head = tableOf(tables, "head");
    const QByteArray glyf = tableOf(tables, "glyf");
    const QByteArray loca = tableOf(tables, "loca");
    const QByteArray maxp = tableOf(tables, "maxp");
    if (head.size() < 54 || glyf.isEmpty() || loca.isEmpty() || maxp.size() < 6)
        return {};
    const bool longOffsets = qFromBigEndian<qint16>(head.constData() + 50) == 1;
    const quint32 glyphCount = qFromBigEndian<quint16>(maxp.constData() + 4);
    std::vector<bool> wanted(glyphCount, false);
    keep.push_back(0); // the missing-glyph box
    while (!keep.empty()) {
        const quint32 glyph = keep.back();
        keep.pop_back();
        if (glyph >= glyphCount || wanted[glyph])
            continue;
        wanted[glyph] = true;
        const auto [start, end] = glyphRange(loca, longOffsets, glyph);
        if (end <= start + 10 || end > quint32(glyf.size()) || qFromBigEndian<qint16>(glyf.constData() + start) >= 0)
            continue;
        // A composite glyph: its components are kept too.
        quint32 at = start + 10;
        quint16 flags = 0;
        do {
            if (at + 4 > end)
                break;
            flags = qFromBigEndian<quint16>(glyf.constData() + at);
            keep.push_back(qFromBigEndian<quint16>(glyf.constData() + at + 2));
            at += 4 + ((flags & 0x0001) ? 4 : 2);
            if (flags & 0x0008)
                at += 2;
            else if (flags & 0x0040)
                at += 4;
            else if (flags & 0x0080)
                at += 8;
        } while (flags & 0x0020);
    }
    QByteArray newGlyf, newLoca;
    auto put32 = [&newLoca](quint32 v) { char b[4]; qToBigEndian(v, b); newLoca.append(b, 4); };
    for (quint32 glyph = 0; glyph < glyphCount; ++glyph) {
        put32(quint32(newGlyf.size()));
        if (!wanted[glyph])
            continue;
        const auto [start, end] = glyphRange(loca, longOffsets, glyph);
        if (end > start && end <= quint32(glyf.size())) {
            newGlyf += glyf.mid(start, end - start);
            newGlyf.append((4 - newGlyf.size() % 4) % 4, '\0');
        }
    }
    put32(quint32(newGlyf.size()));
    qToBigEndian<qint16>(1, head.data() + 50); // long offsets
    qToBigEndian<quint32>(0, head.data() + 8);  // checksum adjustment, not needed by readers
    return fontFile(tables, {{"glyf", newGlyf}, {"loca", newLoca}, {"head", head}});
}

QByteArray fontFile(const FontTables &original, const FontTables &replaced)
{
    std::vector<std::pair<QByteArray, QByteArray>> tables;
    for (const char *tag : kFileTables) {
        const auto changed = replaced.find(QByteArray(tag));
        const QByteArray data = changed != replaced.end() ? changed->second : tableOf(original, tag);
        if (!data.isEmpty())
            tables.emplace_back(QByteArray(tag, 4), data);
    }
    const quint16 count = quint16(tables.size());
    quint16 power = 1, selector = 0;
    while (power * 2 <= count) {
        power *= 2;
        ++selector;
    }
    QByteArray out;
    auto put32 = [&](quint32 v) { char b[4]; qToBigEndian(v, b); out.append(b, 4); };
    auto put16 = [&](quint16 v) { char b[2]; qToBigEndian(v, b); out.append(b, 2); };
    put32(0x00010000);
    put16(count);
    put16(quint16(power * 16));
    put16(selector);
    put16(quint16(count * 16 - power * 16));
    quint32 offset = 12 + 16 * count;
    for (const auto &[tag, data] : tables) {
        QByteArray padded = data;
        padded.append((4 - padded.size() % 4) % 4, '\0');
        quint32 sum = 0;
        for (qsizetype i = 0; i < padded.size(); i += 4)
            sum += qFromBigEndian<quint32>(padded.constData() + i);
        out += tag;
        put32(sum);
        put32(offset);
        put32(quint32(data.size()));
        offset += quint32(padded.size());
    }
    for (const auto &table : tables) {
        out += table.second;
        out.append((4 - table.second.size() % 4) % 4, '\0');
    }
    return out;
}

// What the engine draws itself; for the rest (gradients, patterns, composition modes, brushes
// in pens) the painter draws into a picture and hands the engine that.
constexpr QPaintEngine::PaintEngineFeatures kDrawnFeatures =
    QPaintEngine::PrimitiveTransform | QPaintEngine::PixmapTransform | QPaintEngine::PainterPaths |
    QPaintEngine::AlphaBlend | QPaintEngine::ConstantOpacity | QPaintEngine::Antialiasing;

// The painter's clip in page coordinates: what is drawn outside of it must not show.
QPainterPath clipInPage(const QPaintEngineState &state, const QTransform &transform)
{
    QPainterPath path;
    if (state.state() & QPaintEngine::DirtyClipPath)
        path = state.clipPath();
    else
        path.addRegion(state.clipRegion());
    return transform.map(path);
}

} // namespace

// What a drawn font's objects are written from. Its two streams (the subset of the font file
// and the ToUnicode map, both compressed) cost the most and depend on nothing but what is
// gathered here, so every font's are built at once, on this thread and one beside it.
struct TPdfEngine::FontParts {
    QByteArray name; // the PostScript name, the subset's tag before it
    QByteArray key;  // of the subset: the font and the glyphs it holds
    std::vector<quint32> glyphs;
    QList<QPointF> advances; // of the glyphs
    double box[4] = {-200, -250, 1100, 950};
    double ascent = 0;
    double descent = 0;
    double capHeight = 0;
    FontTables tables; // of the whole file; none when the subset is in the cache already
    std::vector<char32_t> drawn;
    TSubsetCache::File file;
    QByteArray toUnicode;

    // (on any thread: only what was gathered is read)
    void Build()
    {
        file = TSubsetCache::Shared().Get(key, [this] {
            QByteArray subset = subsetFont(tables, glyphs);
            if (subset.isEmpty())
                subset = fontFile(tables);
            return TSubsetCache::File{deflate(subset), subset.size()};
        });
        toUnicode = deflate(toUnicodeMap(drawn));
    }
};

TPdfEngine::TPdfEngine(QSizeF pageSizePt, bool apart) : QPaintEngine(kDrawnFeatures), m_page(pageSizePt), m_apart(apart)
{
    if (m_apart)
        NewPage();
}

TSubsetCache::File TSubsetCache::Get(const QByteArray &key, const std::function<File()> &build)
{
    {
        std::lock_guard lock(m_mutex);
        auto it = m_files.find(key);
        if (it != m_files.end())
            return *it;
    }
    File file = build();
    std::lock_guard lock(m_mutex);
    if (!m_files.contains(key) && m_capacity > 0) {
        while (m_order.size() >= m_capacity) {
            m_files.remove(m_order.front());
            m_order.pop_front();
        }
        m_files.insert(key, file);
        m_order.push_back(key);
    }
    return file;
}

bool TSubsetCache::Contains(const QByteArray &key) const
{
    std::lock_guard lock(m_mutex);
    return m_files.contains(key);
}

size_t TSubsetCache::Size() const
{
    std::lock_guard lock(m_mutex);
    return size_t(m_files.size());
}

TSubsetCache &TSubsetCache::Shared()
{
    static TSubsetCache cache(64);
    return cache;
}

QByteArray TPdfEngine::SubsetTag(const QByteArray &key)
{
    const size_t hash = qHash(key);
    QByteArray tag;
    for (int i = 0; i < 6; ++i)
        tag += char('A' + (hash >> (i * 5)) % 26);
    return tag;
}

TPdfEngine::~TPdfEngine() = default;

int TPdfEngine::reserve()
{
    m_offsets.push_back(0);
    return int(m_offsets.size()); // objects count from 1
}

void TPdfEngine::write(const QByteArray &bytes)
{
    errno = 0;
    if (m_file.write(bytes) != bytes.size() && !std::exchange(m_failed, true))
        m_error = errno;
    m_written += bytes.size();
}

void TPdfEngine::beginObject(int object)
{
    m_offsets[size_t(object - 1)] = m_written;
    write(QByteArray::number(object) + " 0 obj\n");
}

void TPdfEngine::writeStream(int object, const QByteArray &dictionary, const QByteArray &data, bool compress)
{
    writeStreamBody(object, dictionary, compress ? deflate(data) : data, compress);
}

void TPdfEngine::writeStreamBody(int object, const QByteArray &dictionary, const QByteArray &body, bool compress)
{
    beginObject(object);
    write("<< " + dictionary + (compress ? " /Filter /FlateDecode" : "") + " /Length " +
          QByteArray::number(body.size()) + " >>\nstream\n");
    write(body);
    write("\nendstream\nendobj\n");
}

void TPdfEngine::Open(const QString &fileName, const QString &title)
{
    m_file.setFileName(fileName);
    errno = 0;
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        FailFile(app::TFileAccess::Write, fileName, m_file, errno);
    m_title = title;
    m_created = QDateTime::currentDateTime();
    write("%PDF-1.4\n%\xE2\xE3\xCF\xD3\n");
    reserve();                     // 1: catalog
    m_pagesObject = reserve();     // 2
    m_resourcesObject = reserve(); // 3
    reserve();                     // 4: document information
    NewPage();
}

void TPdfEngine::NewPage()
{
    finishPage();
    m_content.clear();
    // Top-down coordinates, as the painter has them.
    m_content += "1 0 0 -1 0 " + num(m_page.height()) + " cm\n";
    m_state = Written{Qt::black, {}, {}, {1000, 1000}};
    m_beforeClip.reset();
    m_clipChanged = m_clip.has_value(); // the painter's clip goes on over the new page
    m_pageOpen = true;
}

// A page's content is compressed on a second thread while the next page is drawn; it is
// written, with its page, before anything else is, so the file is the same as when written at once.
void TPdfEngine::finishPage()
{
    if (!m_pageOpen)
        return;
    m_pageOpen = false;
    if (m_beforeClip)
        m_content += "Q\n";
    if (m_apart) {
        m_apartPages.push_back({m_content.Take(), std::exchange(m_marks, {})});
        return;
    }
    submitPage(m_content.Take());
}

void TPdfEngine::submitPage(QByteArray content)
{
    writePendingPage();
    const int contentObject = reserve();
    const int page = reserve();
    m_pages.push_back(page);
    if (!m_compressor)
        m_compressor.emplace();
    m_compressor->Start(std::move(content));
    m_pending = PendingPage{contentObject, page};
}

TPageCompressor::TPageCompressor()
{
    m_thread = std::jthread([this](std::stop_token stop) {
        const TPdfEngine::Compressor compressor = newCompressor();
        std::unique_lock lock(m_mutex);
        while (m_changed.wait(lock, stop, [this] { return m_content.has_value(); })) {
            const QByteArray content = std::move(*m_content);
            m_content.reset();
            lock.unlock();
            QByteArray compressed = deflateWith(compressor.get(), content);
            lock.lock();
            m_compressed = std::move(compressed);
            m_changed.notify_all();
        }
    });
}

TPageCompressor::~TPageCompressor() = default;

void TPageCompressor::Start(QByteArray content)
{
    std::lock_guard lock(m_mutex);
    m_content = std::move(content);
    m_changed.notify_all();
}

QByteArray TPageCompressor::Finish()
{
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [this] { return m_compressed.has_value(); });
    QByteArray out = std::move(*m_compressed);
    m_compressed.reset();
    return out;
}

void TPdfEngine::TakePages(TPdfEngine &apart)
{
    apart.finishPage();
    finishPage();
    // The fonts apart as they are here, made in the order the pages first asked for them.
    std::vector<Font *> fonts(apart.m_fontOrder.size(), nullptr);
    bool here = false;
    for (const ApartPage &page : apart.m_apartPages) {
        QByteArray content;
        content.reserve(page.content.size() + 8 * qsizetype(page.marks.size()));
        qsizetype done = 0;
        for (const Mark &mark : page.marks) {
            content.append(page.content.constData() + done, mark.at - done);
            done = mark.at;
            switch (mark.kind) {
            case Mark::FontMade:
                fonts[mark.index] = &fontOfRaw(apart.m_fontOrder[mark.index]->raw);
                break;
            case Mark::FontUsed:
                content += fonts[mark.index]->selector;
                break;
            case Mark::Alpha:
                content += '/' + alphaState(apart.m_apartAlphas[mark.index]);
                break;
            case Mark::Image:
                content += '/' + imageObject(apart.m_apartImages[mark.index]);
                break;
            }
        }
        content.append(page.content.constData() + done, page.content.size() - done);
        // Every other page is compressed here while the second thread compresses the one
        // before it.
        here = !here && m_pending;
        if (!here) {
            submitPage(std::move(content));
            continue;
        }
        const QByteArray compressed = deflate(content);
        writePendingPage();
        const int contentObject = reserve();
        const int pageObject = reserve();
        m_pages.push_back(pageObject);
        writePage(contentObject, pageObject, compressed);
    }
    // The glyphs drawn there follow the ones drawn here, as their pages do.
    for (const auto &font : apart.m_fontOrder) {
        Font &mine = *fonts[font->order];
        for (size_t glyph = 0; glyph < font->drawn.size() && glyph < mine.drawn.size(); ++glyph)
            if (font->drawn[glyph] && !mine.drawn[glyph]) {
                mine.drawn[glyph] = font->drawn[glyph];
                mine.anyDrawn = true;
            }
    }
    apart.m_apartPages.clear();
    apart.m_apartAlphas.clear();
    apart.m_apartImages.clear();
}

void TPdfEngine::writePendingPage()
{
    if (!m_pending)
        return;
    const PendingPage pending = *m_pending;
    m_pending.reset();
    writePage(pending.content, pending.page, m_compressor->Finish());
}

void TPdfEngine::writePage(int content, int page, const QByteArray &compressed)
{
    if (compressed.isEmpty())
        throw std::bad_alloc();
    writeStreamBody(content, QByteArray(), compressed, true);
    beginObject(page);
    write("<< /Type /Page /Parent " + QByteArray::number(m_pagesObject) + " 0 R /MediaBox [0 0 " +
          num(m_page.width()) + ' ' + num(m_page.height()) + "] /Resources " +
          QByteArray::number(m_resourcesObject) + " 0 R /Contents " + QByteArray::number(content) +
          " 0 R >>\nendobj\n");
}

void TPdfEngine::Close()
{
    if (!m_file.isOpen())
        return;
    finishPage();
    // The fonts' files are built while the last page is compressed: each font's apart from the
    // others', on this thread and one beside it, written in the order of the fonts.
    std::vector<const Font *> drawn;
    std::vector<FontParts> parts;
    for (const auto &font : m_fontOrder)
        if (font->anyDrawn) { // (the others were only measured)
            drawn.push_back(font.get());
            parts.push_back(fontParts(*font));
        }
    std::atomic<size_t> next = 0;
    const auto build = [&parts, &next] {
        for (size_t i = next++; i < parts.size(); i = next++)
            parts[i].Build();
    };
    if (parts.size() > 1)
        app::InTwo(build, build);
    else
        build();
    writePendingPage();
    QByteArray resources = "<< /ProcSet [/PDF /Text /ImageC] /Font <<";
    for (size_t i = 0; i < drawn.size(); ++i) {
        const int object = reserve();
        writeFont(*drawn[i], object, parts[i]);
        resources += " /" + drawn[i]->resource.toLatin1() + ' ' + QByteArray::number(object) + " 0 R";
    }
    resources += " >> /XObject <<";
    // (in the order drawn, whatever the order of the pictures' keys)
    std::vector<std::pair<QByteArray, int>> images(m_images.cbegin(), m_images.cend());
    std::sort(images.begin(), images.end(), [](const auto &a, const auto &b) { return a.second < b.second; });
    for (const auto &image : images)
        resources += " /" + image.first + ' ' + QByteArray::number(image.second) + " 0 R";
    resources += " >>";
    if (!m_alphaStates.empty()) {
        resources += " /ExtGState <<";
        for (const auto &[alpha, name] : m_alphaStates)
            resources += " /" + name + " << /Type /ExtGState /CA " + num(alpha.first / 1000.0) + " /ca " +
                         num(alpha.second / 1000.0) + " >>";
        resources += " >>";
    }
    resources += " >>";
    beginObject(m_resourcesObject);
    write(resources + "\nendobj\n");

    QByteArray kids;
    for (int page : m_pages)
        kids += QByteArray::number(page) + " 0 R ";
    beginObject(m_pagesObject);
    write("<< /Type /Pages /Kids [" + kids + "] /Count " + QByteArray::number(qsizetype(m_pages.size())) +
          " >>\nendobj\n");
    int outlineCount = 0;
    const int outlines = m_outline.empty() ? 0 : writeOutline(m_outline, 0, outlineCount);
    beginObject(1);
    write("<< /Type /Catalog /Pages " + QByteArray::number(m_pagesObject) + " 0 R" +
          (outlines ? " /Outlines " + QByteArray::number(outlines) + " 0 R /PageMode /UseOutlines" : QByteArray()) +
          " >>\nendobj\n");
    QByteArray info = "<< /Title " + pdfText(m_title);
    if (!m_author.isEmpty())
        info += " /Author " + pdfText(m_author);
    info += " /Creator (Curva ABC) /Producer (Curva ABC) /CreationDate " + pdfDate(m_created) + " >>";
    beginObject(4);
    write(info + "\nendobj\n");

    const qint64 xref = m_written;
    QByteArray table = "xref\n0 " + QByteArray::number(qsizetype(m_offsets.size() + 1)) + "\n0000000000 65535 f \n";
    for (qint64 offset : m_offsets)
        table += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    write(table);
    write("trailer\n<< /Size " + QByteArray::number(qsizetype(m_offsets.size() + 1)) +
          " /Root 1 0 R /Info 4 0 R >>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n");
    // the buffered rest goes out now: a full disk shows here
    errno = 0;
    m_file.close();
    const int closing = errno;
    if (m_failed || m_file.error() != QFileDevice::NoError)
        FailFile(app::TFileAccess::Write, m_file.fileName(), m_file, m_failed ? m_error : closing);
}

TPdfEngine::Face &TPdfEngine::faceFor(const QFont &font)
{
    // (Most fonts asked for are copies of the last ones: the texts' own, the painter's.)
    for (const auto &[copy, face] : m_recentFaces)
        if (face && font.isCopyOf(copy))
            return *face;
    Face &face = lookUpFace(font);
    m_recentFaces[m_nextRecent] = {font, &face};
    m_nextRecent = (m_nextRecent + 1) % m_recentFaces.size();
    return face;
}

TPdfEngine::Face &TPdfEngine::lookUpFace(const QFont &font)
{
    const QString family = font.family();
    const bool bold = font.bold();
    const bool italic = font.italic();
    for (const auto &f : m_faces)
        if (f->bold == bold && f->italic == italic && f->family == family)
            return *f;
    auto face = std::make_unique<Face>();
    face->family = family;
    face->bold = bold;
    face->italic = italic;
    face->font = &makeFont(font, FontKey(family, bold, italic));
    if (const TFaceCache::Face *shared = TFaceCache::Shared().FaceOf(font)) {
        for (char32_t c = 0; c < 256; ++c) {
            const TFaceCache::Glyph &glyph = shared->latin[c];
            Font *from = glyph.font == shared->font ? face->font : &fontOfRaw(glyph.font->raw, glyph.font);
            face->latin[c] = {from, glyph.index, glyph.advance};
        }
        m_faces.push_back(std::move(face));
        return *m_faces.back();
    }
    // Latin-1 at once; only what the font lacks is looked up one by one.
    std::unique_lock fontLock(TFaceCache::FontLock());
    const auto [indexes, advances] = LatinGlyphs(face->font->raw);
    fontLock.unlock();
    for (char32_t c = 0; c < 256; ++c) {
        const qsizetype i = qsizetype(c) - 0x20;
        if (!IsControl(c) && i < indexes.size() && i < advances.size() && indexes[i])
            face->latin[c] = {face->font, indexes[i], advances[i].x()};
        else
            face->latin[c] = lookUp(*face, c);
    }
    m_faces.push_back(std::move(face));
    return *m_faces.back();
}

TPdfEngine::Font &TPdfEngine::makeFont(const QFont &font, const QString &key)
{
    if (Font *f = m_fonts.value(key))
        return *f;
    const TFaceCache::Font *shared = TFaceCache::Shared().FontOf(font, key);
    Font &f = shared ? fontOfRaw(shared->raw, shared) : fontOfRaw(DesignFont(font));
    m_fonts.insert(key, &f);
    return f;
}

TPdfEngine::Glyph TPdfEngine::lookUp(Face &face, char32_t c)
{
    if (IsControl(c))
        return {face.font, 0, 0}; // control characters take no room and draw nothing
    std::unique_lock fontLock(TFaceCache::FontLock());
    if (const auto [index, advance] = GlyphIn(face.font->raw, c); index)
        return {face.font, index, advance};
    fontLock.unlock();
    if (face.family != kFallbackFamily) {
        QFont fallback(kFallbackFamily);
        fallback.setBold(face.bold);
        fallback.setItalic(face.italic);
        Font &font = makeFont(fallback, FontKey(kFallbackFamily, face.bold, face.italic));
        fontLock.lock();
        if (const auto [index, advance] = GlyphIn(font.raw, c); index)
            return {&font, index, advance};
    } else {
        fontLock.lock();
    }
    // No font has it: the chosen font's missing-glyph box, never another character.
    return {face.font, 0, MissingAdvance(face.font->raw)};
}

const TPdfEngine::Glyph &TPdfEngine::glyphOf(Face &face, char32_t c)
{
    if (c < 256)
        return face.latin[c];
    auto it = face.others.find(c);
    if (it == face.others.end())
        it = face.others.insert(c, lookUp(face, c));
    return *it;
}

TPdfEngine::FontParts TPdfEngine::fontParts(const Font &font)
{
    FontParts parts;
    std::lock_guard fontLock(TFaceCache::FontLock());
    const QByteArray head = font.raw.fontTable("head");
    if (head.size() >= 44) {
        const double unitsPerEm = qFromBigEndian<quint16>(head.constData() + 18);
        for (int i = 0; i < 4; ++i)
            parts.box[i] = qFromBigEndian<qint16>(head.constData() + 36 + 2 * i) * 1000.0 / unitsPerEm;
    }
    QByteArray name = postScriptName(font.raw);
    if (name.isEmpty()) {
        name = font.raw.familyName().toLatin1();
        name.replace(' ', "");
        if (font.bold || font.italic)
            name += QByteArray("-") + (font.bold ? "Bold" : "") + (font.italic ? "Italic" : "");
    }
    // Only the glyphs drawn are embedded; the subset's tag (six capitals before the name)
    // follows from them, so equal subsets share their compressed file.
    QByteArray key = name + '\0' + font.raw.familyName().toUtf8() + '\0' + QByteArray::number(font.raw.style()) + '\0' +
                     QByteArray::number(font.raw.weight()) + '\0';
    for (size_t glyph = 0; glyph < font.drawn.size(); ++glyph) {
        if (!font.drawn[glyph])
            continue;
        parts.glyphs.push_back(quint32(glyph));
        char bytes[4];
        qToBigEndian(quint32(glyph), bytes);
        key.append(bytes, 4);
    }
    parts.ascent = font.raw.ascent();
    parts.descent = font.raw.descent();
    parts.capHeight = font.raw.capHeight();
    parts.advances = font.raw.advancesForGlyphIndexes(QList<quint32>(parts.glyphs.begin(), parts.glyphs.end()),
                                                      QRawFont::UseDesignMetrics);
    if (!TSubsetCache::Shared().Contains(key))
        parts.tables = fontTables(font.raw);
    parts.name = SubsetTag(key) + '+' + name;
    parts.key = std::move(key);
    parts.drawn = font.drawn;
    return parts;
}

void TPdfEngine::writeFont(const Font &font, int object, const FontParts &parts)
{
    const QByteArray &name = parts.name;
    const int fileObject = reserve();
    beginObject(fileObject);
    write("<< /Length1 " + QByteArray::number(parts.file.length) + " /Filter /FlateDecode /Length " +
          QByteArray::number(parts.file.compressed.size()) + " >>\nstream\n");
    write(parts.file.compressed);
    write("\nendstream\nendobj\n");
    const int descriptor = reserve();
    beginObject(descriptor);
    write("<< /Type /FontDescriptor /FontName /" + name + " /Flags " + QByteArray::number(font.italic ? 68 : 4) +
          " /FontBBox [" + num(parts.box[0]) + ' ' + num(parts.box[1]) + ' ' + num(parts.box[2]) + ' ' + num(parts.box[3]) +
          "] /ItalicAngle " + (font.italic ? "-12" : "0") + " /Ascent " + num(parts.ascent) + " /Descent -" +
          num(parts.descent) + " /CapHeight " + num(parts.capHeight) + " /StemV " +
          (font.bold ? "120" : "80") + " /FontFile2 " + QByteArray::number(fileObject) + " 0 R >>\nendobj\n");
    QByteArray widths;
    for (size_t i = 0; i < parts.glyphs.size() && i < size_t(parts.advances.size()); ++i)
        widths += QByteArray::number(parts.glyphs[i]) + " [" + num(parts.advances[qsizetype(i)].x()) + "] ";
    const int cidFont = reserve();
    beginObject(cidFont);
    write("<< /Type /Font /Subtype /CIDFontType2 /BaseFont /" + name +
          " /CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >> /FontDescriptor " +
          QByteArray::number(descriptor) + " 0 R /DW 0 /W [" + widths + "] /CIDToGIDMap /Identity >>\nendobj\n");
    const int toUnicode = reserve();
    writeStreamBody(toUnicode, QByteArray(), parts.toUnicode, true);
    beginObject(object);
    write("<< /Type /Font /Subtype /Type0 /BaseFont /" + name + " /Encoding /Identity-H /DescendantFonts [" +
          QByteArray::number(cidFont) + " 0 R] /ToUnicode " + QByteArray::number(toUnicode) + " 0 R >>\nendobj\n");
}

// Writes the nodes as siblings under `parent` (0: the outline's root, written here too) and
// returns the root's object, or the first sibling's; `count` gets the nodes written. Nodes
// with children start closed.
int TPdfEngine::writeOutline(const std::vector<TOutlineNode> &nodes, int parent, int &count)
{
    const int root = parent == 0 ? reserve() : parent;
    std::vector<int> objects;
    for (size_t i = 0; i < nodes.size(); ++i)
        objects.push_back(reserve());
    for (size_t i = 0; i < nodes.size(); ++i) {
        const TOutlineNode &node = nodes[i];
        int children = 0;
        int first = 0;
        if (!node.Children.empty())
            first = writeOutline(node.Children, objects[i], children);
        count += 1 + children;
        const int page = m_pages.empty() ? 0 : m_pages[size_t(std::clamp(node.Page, 1, int(m_pages.size())) - 1)];
        QByteArray item = "<< /Title " + pdfText(node.Title) + " /Parent " + QByteArray::number(root) + " 0 R";
        if (i > 0)
            item += " /Prev " + QByteArray::number(objects[i - 1]) + " 0 R";
        if (i + 1 < nodes.size())
            item += " /Next " + QByteArray::number(objects[i + 1]) + " 0 R";
        if (first)
            item += " /First " + QByteArray::number(first) + " 0 R /Last " +
                    QByteArray::number(first + int(node.Children.size()) - 1) + " 0 R /Count -" +
                    QByteArray::number(children);
        if (page)
            item += " /Dest [" + QByteArray::number(page) + " 0 R /XYZ null null null]";
        beginObject(objects[i]);
        write(item + " >>\nendobj\n");
    }
    if (parent == 0) {
        beginObject(root);
        write("<< /Type /Outlines /First " + QByteArray::number(objects.front()) + " 0 R /Last " +
              QByteArray::number(objects.back()) + " 0 R /Count " + QByteArray::number(qsizetype(nodes.size())) +
              " >>\nendobj\n");
        return root;
    }
    return objects.front();
}

// One embedded font per face, however it was asked for (a family, the fallback, shaping).
TPdfEngine::Font &TPdfEngine::fontOfRaw(const QRawFont &raw, const TFaceCache::Font *made)
{
    for (const auto &f : m_fontOrder)
        if (f->raw.familyName() == raw.familyName() && f->raw.styleName() == raw.styleName() &&
            f->raw.weight() == raw.weight() && f->raw.style() == raw.style())
            return *f;
    std::optional<TFaceCache::Font> read;
    if (!made) {
        std::lock_guard fontLock(TFaceCache::FontLock());
        made = &read.emplace(FontMetrics(raw));
    }
    auto f = std::make_unique<Font>();
    f->raw = made->raw;
    f->bold = raw.weight() >= QFont::DemiBold;
    f->italic = raw.style() != QFont::StyleNormal;
    f->resource = QStringLiteral("F%1").arg(m_fontOrder.size() + 1);
    f->order = m_fontOrder.size();
    if (m_apart)
        mark(Mark::FontMade, f->order);
    f->selector = "/" + f->resource.toLatin1() + ' ';
    f->drawn.assign(made->glyphCount, 0);
    f->ascent = made->ascent;
    f->lineSpacing = made->lineSpacing;
    m_fontOrder.push_back(std::move(f));
    return *m_fontOrder.back();
}

TPdfEngine::Shaped TPdfEngine::shape(const QFont &font, const QString &text)
{
    QFont design = font;
    design.setPixelSize(1000);
    design.setHintingPreference(QFont::PreferNoHinting);
    Shaped shaped;
    QList<QGlyphRun> runs;
    double ascent = 0;
    {
        std::lock_guard fontLock(TFaceCache::FontLock());
        QTextLayout layout(text, design);
        QTextOption option;
        option.setWrapMode(QTextOption::NoWrap);
        option.setTextDirection(Qt::LeftToRight); // as the painter draws a text at a point
        layout.setTextOption(option);
        layout.setCacheEnabled(false);
        layout.beginLayout();
        QTextLine line = layout.createLine();
        layout.endLayout();
        if (!line.isValid())
            return shaped;
        shaped.width = line.horizontalAdvance();
        ascent = line.ascent();
        runs = layout.glyphRuns();
    }
    for (const QGlyphRun &run : std::as_const(runs)) {
        Font &f = fontOfRaw(run.rawFont());
        const QList<quint32> indexes = run.glyphIndexes();
        const QList<QPointF> positions = run.positions();
        for (qsizetype i = 0; i < indexes.size() && i < positions.size(); ++i)
            shaped.glyphs.push_back({&f, indexes[i], QPointF(positions[i].x(), positions[i].y() - ascent)});
    }
    return shaped;
}

void TPdfEngine::markDrawn(Font &font, quint32 glyph, char32_t c)
{
    if (glyph < font.drawn.size() && !font.drawn[glyph]) {
        font.drawn[glyph] = c;
        font.anyDrawn = true;
    }
}

void TPdfEngine::drawShaped(const QPointF &baseline, const QString &text, const QFont &font)
{
    const Shaped shaped = shape(font, text);
    const double scale = font.pointSizeF() / 1000.0;
    // Which character each glyph stands for, for copying and searching: the text's own
    // characters and their presentation forms, as each font maps them.
    QList<char32_t> candidates;
    for (const char32_t c : text.toUcs4()) {
        candidates.push_back(c);
        const auto forms = presentationForms().values(c);
        candidates.append(forms);
    }
    QHash<Font *, QHash<quint32, char32_t>> meaning;
    std::unique_lock fontLock(TFaceCache::FontLock());
    for (const Placed &g : shaped.glyphs) {
        if (meaning.contains(g.font))
            continue;
        QHash<quint32, char32_t> &map = meaning[g.font];
        for (const char32_t c : std::as_const(candidates)) {
            const QString units = QString::fromUcs4(&c, 1);
            quint32 indexes[2] = {0, 0};
            int count = 2;
            if (g.font->raw.glyphIndexesForChars(units.constData(), int(units.size()), indexes, &count) && indexes[0] &&
                !map.contains(indexes[0])) {
                const QString base = QChar::decomposition(c);
                map.insert(indexes[0], c >= 0xFB1D && !base.isEmpty() ? char32_t(base.front().unicode()) : c);
            }
        }
    }
    fontLock.unlock();
    // (No marked actual text: readers take it in the order of the glyphs and turn a line
    // written right to left back to front.)
    m_content.append("BT", 2);
    const Font *current = nullptr;
    for (const Placed &g : shaped.glyphs) {
        if (g.font != current) {
            m_content += ' ';
            appendSelector(*g.font);
            appendNumber(m_content, font.pointSizeF());
            m_content.append(" Tf", 3);
            current = g.font;
        }
        markDrawn(*g.font, g.index, meaning[g.font].value(g.index, 0xFFFD));
        m_content += ' ';
        const QPointF offset = g.at * scale;
        appendTextMatrix(baseline + QPointF(m_transform.m11() * offset.x() + m_transform.m21() * offset.y(),
                                            m_transform.m12() * offset.x() + m_transform.m22() * offset.y()));
        m_content.append(" (", 2);
        appendGlyph(m_content, g.index);
        m_content.append(") Tj", 4);
    }
    m_content.append(" ET\n", 4);
}

double TPdfEngine::TextWidth(const QFont &font, const QString &text)
{
    if (needsShaping(text))
        return shape(font, text).width * font.pointSizeF() / 1000.0;
    Face &face = faceFor(font);
    double sum = 0;
    const qsizetype n = text.size();
    const QChar *units = text.constData();
    for (qsizetype i = 0; i < n; ++i) {
        char32_t c = units[i].unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < n && units[i + 1].isLowSurrogate())
            c = QChar::surrogateToUcs4(char16_t(c), units[++i].unicode());
        sum += glyphOf(face, c).advance;
    }
    return sum * font.pointSizeF() / 1000.0;
}

double TPdfEngine::Ascent(const QFont &font)
{
    return faceFor(font).font->ascent * font.pointSizeF() / 1000.0;
}

double TPdfEngine::LineSpacing(const QFont &font)
{
    return faceFor(font).font->lineSpacing * font.pointSizeF() / 1000.0;
}

void TPdfEngine::setFill(const QColor &color)
{
    if (color == m_state.fill)
        return;
    m_state.fill = color;
    m_content += colour(color) + " rg\n";
}

// Alpha of strokes and of fills (text and pictures too), the painter's opacity included;
// kKeep leaves one as it is.
void TPdfEngine::setAlpha(double stroke, double fill)
{
    const auto thousandths = [this](double alpha, int kept) {
        return alpha < 0 ? kept : int(std::lround(std::clamp(alpha * m_opacity, 0.0, 1.0) * 1000));
    };
    const std::pair<int, int> alpha(thousandths(stroke, m_state.alpha.first), thousandths(fill, m_state.alpha.second));
    if (alpha == m_state.alpha)
        return;
    m_state.alpha = alpha;
    if (m_apart) {
        m_apartAlphas.push_back(alpha);
        mark(Mark::Alpha, m_apartAlphas.size() - 1);
        m_content += " gs\n";
        return;
    }
    m_content += '/' + alphaState(alpha) + " gs\n";
}

// The name of the graphics state of a stroke and fill alpha, in the order first used.
QByteArray TPdfEngine::alphaState(std::pair<int, int> alpha)
{
    auto it = m_alphaStates.find(alpha);
    if (it == m_alphaStates.end())
        it = m_alphaStates.emplace(alpha, "GA" + QByteArray::number(qsizetype(m_alphaStates.size() + 1))).first;
    return it->second;
}

void TPdfEngine::appendSelector(const Font &font)
{
    if (m_apart)
        mark(Mark::FontUsed, font.order);
    else
        m_content += font.selector;
}

// The painter's clip, written before what it clips: a clip can only be taken back by leaving
// the q ... Q around it, which also brings back the colours and lines from before it.
void TPdfEngine::writeClip()
{
    if (!m_clipChanged)
        return;
    m_clipChanged = false;
    if (m_beforeClip) {
        m_content += "Q\n";
        m_state = *std::exchange(m_beforeClip, std::nullopt);
    }
    if (!m_clip)
        return;
    m_beforeClip = m_state;
    m_content += "q\n";
    if (m_clip->isEmpty())
        m_content += "0 0 0 0 re\n"; // nothing shows
    else
        pathOps(*m_clip, QTransform());
    m_content += m_clip->fillRule() == Qt::OddEvenFill ? "W* n\n" : "W n\n";
}

// A text's place and its text space: glyphs upright on the top-down page, turned and scaled
// as the painter's transform turns and scales them.
void TPdfEngine::appendTextMatrix(const QPointF &at)
{
    const std::array<double, 4> matrix{m_transform.m11(), m_transform.m12(), -m_transform.m21(), -m_transform.m22()};
    if (matrix != m_textMatrix.first) {
        m_textMatrix.first = matrix;
        m_textMatrix.second.clear();
        for (const double v : matrix) {
            appendNumber(m_textMatrix.second, v);
            m_textMatrix.second += ' ';
        }
    }
    m_content += m_textMatrix.second;
    appendNumber(m_content, at.x());
    m_content += ' ';
    appendNumber(m_content, at.y());
    m_content.append(" Tm", 3);
}

void TPdfEngine::drawText(const QPointF &baseline, const QString &text, const QFont &font, const QColor &color)
{
    if (text.isEmpty())
        return;
    writeClip();
    setFill(color);
    setAlpha(kKeep, color.alphaF());
    if (needsShaping(text)) {
        drawShaped(baseline, text, font);
        return;
    }
    Face &face = faceFor(font);
    m_content.append("BT ", 3);
    appendTextMatrix(baseline);
    // A run of glyphs of one font is one string; the position moves on by the glyphs' widths,
    // so a run of the fallback font continues where the one before ended.
    const Font *current = nullptr;
    const qsizetype n = text.size();
    const QChar *units = text.constData();
    for (qsizetype i = 0; i < n; ++i) {
        char32_t c = units[i].unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < n && units[i + 1].isLowSurrogate())
            c = QChar::surrogateToUcs4(char16_t(c), units[++i].unicode());
        const Glyph &glyph = glyphOf(face, c);
        if (!glyph.advance && !glyph.index)
            continue; // a control character
        Font &f = *glyph.font;
        if (&f != current) {
            if (current)
                m_content.append(") Tj", 4);
            m_content += ' ';
            appendSelector(f);
            appendNumber(m_content, font.pointSizeF());
            m_content.append(" Tf (", 5);
            current = &f;
        }
        markDrawn(f, glyph.index, c);
        appendGlyph(m_content, glyph.index);
    }
    if (current)
        m_content.append(") Tj", 4);
    m_content.append(" ET\n", 4);
}

bool TPdfEngine::begin(QPaintDevice *)
{
    setActive(true);
    return m_apart || m_file.isOpen();
}

bool TPdfEngine::end()
{
    setActive(false);
    return true;
}

void TPdfEngine::updateState(const QPaintEngineState &state)
{
    const DirtyFlags flags = state.state();
    if (flags & DirtyPen)
        m_pen = state.pen();
    if (flags & DirtyBrush)
        m_brush = state.brush();
    // (before the clip: a clip is given in the coordinates of the transform that comes with it)
    if (flags & DirtyTransform)
        m_transform = state.transform();
    if (flags & DirtyOpacity)
        m_opacity = state.opacity();
    if (flags & (DirtyClipPath | DirtyClipRegion)) {
        switch (state.clipOperation()) {
        case Qt::NoClip:
            m_clip.reset();
            break;
        case Qt::ReplaceClip:
            m_clip = clipInPage(state, m_transform);
            break;
        case Qt::IntersectClip:
            m_clip = m_clip ? m_clip->intersected(clipInPage(state, m_transform)) : clipInPage(state, m_transform);
            break;
        }
        m_clipChanged = true;
    }
    if ((flags & DirtyClipEnabled) && !state.isClipEnabled()) {
        m_clip.reset();
        m_clipChanged = true;
    }
}

void TPdfEngine::setStroke(const QPen &pen)
{
    const double scale = std::sqrt(std::abs(m_transform.determinant()));
    // (A report strokes its lines with few pens: each one's operators are made once.)
    if (!m_lastStroke || m_lastStroke->scale != scale || m_lastStroke->pen != pen) {
        QByteArray stroke = num(pen.widthF() * scale) + " w " +
                            (pen.capStyle() == Qt::RoundCap ? "1" : pen.capStyle() == Qt::SquareCap ? "2" : "0") + " J " +
                            (pen.joinStyle() == Qt::RoundJoin ? "1" : pen.joinStyle() == Qt::BevelJoin ? "2" : "0") +
                            " j " + colour(pen.color()) + " RG\n";
        // A dashed pen: its pattern counts in pen widths (a hairline's in units of one point).
        // (A pattern of nothing but zeros is no pattern: the file would be refused.)
        QByteArray dash;
        const QList<qreal> pattern = pen.style() == Qt::SolidLine ? QList<qreal>() : pen.dashPattern();
        if (std::any_of(pattern.begin(), pattern.end(), [](qreal length) { return length > 0; })) {
            const double unit = (pen.widthF() > 0 ? pen.widthF() : 1.0) * scale;
            dash = "[";
            for (const qreal length : pattern)
                dash += num(std::max(0.0, length) * unit) + ' ';
            dash += "] " + num(pen.dashOffset() * unit);
        }
        m_lastStroke = Stroke{pen, scale, std::move(stroke), std::move(dash)};
    }
    if (m_lastStroke->stroke != m_state.stroke) {
        m_state.stroke = m_lastStroke->stroke;
        m_content += m_lastStroke->stroke;
    }
    if (m_lastStroke->dash != m_state.dash) {
        m_state.dash = m_lastStroke->dash;
        m_content += (m_state.dash.isEmpty() ? QByteArray("[] 0") : m_state.dash) + " d\n";
    }
    setAlpha(pen.color().alphaF(), kKeep);
}

void TPdfEngine::pathOps(const QPainterPath &path, const QTransform &transform)
{
    // (A chart's curve has a point for each of thousands of rows: its numbers go straight in.)
    const auto point = [this](const QPointF &p) {
        appendNumber(m_content, p.x());
        m_content += ' ';
        appendNumber(m_content, p.y());
    };
    for (int i = 0; i < path.elementCount(); ++i) {
        const QPainterPath::Element e = path.elementAt(i);
        const QPointF p = transform.map(QPointF(e.x, e.y));
        switch (e.type) {
        case QPainterPath::MoveToElement:
            point(p);
            m_content.append(" m\n", 3);
            break;
        case QPainterPath::LineToElement:
            point(p);
            m_content.append(" l\n", 3);
            break;
        case QPainterPath::CurveToElement: {
            point(p);
            m_content += ' ';
            point(transform.map(QPointF(path.elementAt(i + 1).x, path.elementAt(i + 1).y)));
            m_content += ' ';
            point(transform.map(QPointF(path.elementAt(i + 2).x, path.elementAt(i + 2).y)));
            m_content.append(" c\n", 3);
            i += 2;
            break;
        }
        case QPainterPath::CurveToDataElement:
            break;
        }
    }
}

void TPdfEngine::drawPath(const QPainterPath &path)
{
    if (path.isEmpty())
        return; // (nothing shows; the report's painting hands the painter's state over with it)
    const bool fill = m_brush.style() != Qt::NoBrush;
    const bool stroke = m_pen.style() != Qt::NoPen;
    if (!fill && !stroke)
        return;
    writeClip();
    if (stroke)
        setStroke(m_pen);
    if (fill) {
        setFill(m_brush.color());
        setAlpha(kKeep, m_brush.color().alphaF());
    }
    pathOps(path, m_transform);
    const bool evenOdd = path.fillRule() == Qt::OddEvenFill;
    m_content += fill && stroke ? (evenOdd ? "B*\n" : "B\n") : fill ? (evenOdd ? "f*\n" : "f\n") : "S\n";
}

void TPdfEngine::drawLines(const QLineF *lines, int lineCount)
{
    if (m_pen.style() == Qt::NoPen)
        return;
    writeClip();
    setStroke(m_pen);
    for (int i = 0; i < lineCount; ++i) {
        const QPointF a = m_transform.map(lines[i].p1());
        const QPointF b = m_transform.map(lines[i].p2());
        appendNumber(m_content, a.x());
        m_content += ' ';
        appendNumber(m_content, a.y());
        m_content.append(" m ", 3);
        appendNumber(m_content, b.x());
        m_content += ' ';
        appendNumber(m_content, b.y());
        m_content.append(" l S\n", 5);
    }
}

void TPdfEngine::drawRects(const QRectF *rects, int rectCount)
{
    for (int i = 0; i < rectCount; ++i) {
        QPainterPath path;
        path.addRect(rects[i]);
        drawPath(path);
    }
}

void TPdfEngine::drawPolygon(const QPointF *points, int pointCount, PolygonDrawMode mode)
{
    QPainterPath path;
    path.addPolygon(QPolygonF(QList<QPointF>(points, points + pointCount)));
    if (mode != PolylineMode)
        path.closeSubpath();
    path.setFillRule(mode == OddEvenMode ? Qt::OddEvenFill : Qt::WindingFill);
    const QBrush brush = m_brush;
    if (mode == PolylineMode)
        m_brush = Qt::NoBrush;
    drawPath(path);
    m_brush = brush;
}

QByteArray TPdfEngine::imageObject(const QImage &image)
{
    auto it = m_images.find(image.cacheKey());
    if (it != m_images.end())
        return it->first;
    // A picture with see-through parts keeps them as its soft mask: what lies below shows.
    QByteArray mask;
    if (image.hasAlphaChannel()) {
        const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
        bool seeThrough = false;
        mask.reserve(argb.width() * argb.height());
        for (int y = 0; y < argb.height(); ++y) {
            const QRgb *line = reinterpret_cast<const QRgb *>(argb.constScanLine(y));
            for (int x = 0; x < argb.width(); ++x) {
                mask += char(qAlpha(line[x]));
                seeThrough = seeThrough || qAlpha(line[x]) != 255;
            }
        }
        if (!seeThrough)
            mask.clear();
    }
    QImage rgb;
    if (mask.isEmpty()) {
        rgb = QImage(image.size(), QImage::Format_RGB888);
        rgb.fill(Qt::white);
        QPainter p(&rgb);
        p.drawImage(0, 0, image);
    } else {
        rgb = image.convertToFormat(QImage::Format_ARGB32).convertToFormat(QImage::Format_RGB888);
    }
    QByteArray data;
    data.reserve(rgb.width() * rgb.height() * 3);
    for (int y = 0; y < rgb.height(); ++y)
        data.append(reinterpret_cast<const char *>(rgb.constScanLine(y)), rgb.width() * 3);
    writePendingPage(); // (objects go into the file in the order they were finished)
    QByteArray softMask;
    if (!mask.isEmpty()) {
        const int maskObject = reserve();
        writeStream(maskObject, "/Type /XObject /Subtype /Image /Width " + QByteArray::number(rgb.width()) + " /Height " +
                                    QByteArray::number(rgb.height()) + " /ColorSpace /DeviceGray /BitsPerComponent 8",
                    mask, true);
        softMask = " /SMask " + QByteArray::number(maskObject) + " 0 R";
    }
    const int object = reserve();
    const QByteArray name = "Im" + QByteArray::number(m_images.size() + 1);
    writeStream(object, "/Type /XObject /Subtype /Image /Width " + QByteArray::number(rgb.width()) + " /Height " +
                            QByteArray::number(rgb.height()) + " /ColorSpace /DeviceRGB /BitsPerComponent 8" + softMask,
                data, true);
    m_images.insert(image.cacheKey(), {name, object});
    return name;
}

void TPdfEngine::drawImage(const QRectF &r, const QImage &image, const QRectF &sr, Qt::ImageConversionFlags)
{
    if (image.isNull())
        return;
    const QImage part = sr.toRect() == image.rect() ? image : image.copy(sr.toRect());
    writeClip();
    setAlpha(kKeep, 1.0);
    const QByteArray name = m_apart ? QByteArray() : imageObject(part);
    const QTransform place = QTransform(r.width(), 0, 0, -r.height(), r.left(), r.bottom()) * m_transform;
    m_content += "q " + num(place.m11()) + ' ' + num(place.m12()) + ' ' + num(place.m21()) + ' ' + num(place.m22()) +
                 ' ' + num(place.dx()) + ' ' + num(place.dy()) + " cm ";
    if (m_apart) {
        m_apartImages.push_back(part);
        mark(Mark::Image, m_apartImages.size() - 1);
    } else {
        m_content += '/' + name;
    }
    m_content += " Do Q\n";
}

void TPdfEngine::drawPixmap(const QRectF &r, const QPixmap &pm, const QRectF &sr)
{
    drawImage(r, pm.toImage(), sr);
}

// A text the painter draws: at its place and in its text space under the painter's transform.
void TPdfEngine::drawTextItem(const QPointF &p, const QTextItem &textItem)
{
    DrawText(p, textItem.text(), textItem.font());
}

void TPdfEngine::DrawText(const QPointF &origin, const QString &text, const QFont &font)
{
    if (font.pointSizeF() <= 0) {
        QFont sized = font;
        sized.setPointSizeF(font.pixelSize()); // one pixel is one point on this device
        drawText(m_transform.map(origin), text, sized, m_pen.color());
        return;
    }
    drawText(m_transform.map(origin), text, font, m_pen.color());
}

bool TPdfEngine::DrawsAlone(const QPainter &painter, const QString &text)
{
    // (Longer lines the painter cuts into several runs, each placed by its own measure; Latin-1
    // has no letter written right to left, so a direction taken from the text is left to right.)
    constexpr qsizetype kLongest = 1000;
    if (text.size() > kLongest || painter.pen().style() == Qt::NoPen || painter.backgroundMode() != Qt::TransparentMode ||
        painter.layoutDirection() == Qt::RightToLeft)
        return false;
    const QFont &font = painter.font();
    if (font.underline() || font.overline() || font.strikeOut() || font.capitalization() != QFont::MixedCase)
        return false;
    Face &face = faceFor(font);
    for (const QChar ch : text) {
        const char16_t c = ch.unicode();
        // (A soft hyphen the painter may leave out.)
        if (c >= 0x100 || c == 0xAD)
            return false;
        const Glyph &glyph = face.latin[c];
        if (glyph.font != face.font || !glyph.index)
            return false; // a control character, or one from the fallback font
    }
    return true;
}

void PreparePdfFaces(const QFont &font)
{
    TFaceCache::Shared().FaceOf(font);
}

TPdfDevice::TPdfDevice(QSizeF pageSizeMm)
    : m_size(pageSizeMm * kPointsPerMm), m_engine(std::make_unique<TPdfEngine>(m_size))
{
}

TPdfDevice::TPdfDevice(QSizeF pageSizePt, Apart) : m_size(pageSizePt), m_engine(std::make_unique<TPdfEngine>(m_size, true))
{
}

TPdfDevice::~TPdfDevice() = default;

std::unique_ptr<TPdfDevice> TPdfDevice::PagesApart() const
{
    return std::unique_ptr<TPdfDevice>(new TPdfDevice(m_size, Apart{}));
}

void TPdfDevice::TakePages(TPdfDevice &apart) { m_engine->TakePages(*apart.m_engine); }

void TPdfDevice::Open(const QString &fileName, const QString &title) { m_engine->Open(fileName, title); }
void TPdfDevice::SetAuthor(const QString &author) { m_engine->SetAuthor(author); }
void TPdfDevice::SetOutline(std::vector<TOutlineNode> outline) { m_engine->SetOutline(std::move(outline)); }
void TPdfDevice::NewPage() { m_engine->NewPage(); }
void TPdfDevice::Close() { m_engine->Close(); }

QPaintEngine *TPdfDevice::paintEngine() const { return m_engine.get(); }

int TPdfDevice::metric(PaintDeviceMetric metric) const
{
    switch (metric) {
    case PdmWidth:
        return qRound(m_size.width());
    case PdmHeight:
        return qRound(m_size.height());
    case PdmWidthMM:
        return qRound(m_size.width() / kPointsPerMm);
    case PdmHeightMM:
        return qRound(m_size.height() / kPointsPerMm);
    case PdmNumColors:
        return INT_MAX;
    case PdmDepth:
        return 32;
    case PdmDpiX:
    case PdmDpiY:
    case PdmPhysicalDpiX:
    case PdmPhysicalDpiY:
        return 72;
    case PdmDevicePixelRatio:
        return 1;
    case PdmDevicePixelRatioScaled:
        return int(devicePixelRatioFScale());
    }
    return 0;
}

} // namespace report
