#include "PdfFaces.h"

#include <QCoreApplication>
#include <QThread>
#include <QtEndian>

namespace report {

namespace {

// The application's thread, where the shared faces are made.
bool onApplicationThread()
{
    const QCoreApplication *application = QCoreApplication::instance();
    return application && QThread::currentThread() == application->thread();
}

} // namespace

QString FontKey(const QString &family, bool bold, bool italic)
{
    return family + (bold ? u'B' : u'-') + (italic ? u'I' : u'-');
}

QRawFont DesignFont(const QFont &font)
{
    QFont design = font;
    design.setPixelSize(1000);
    design.setHintingPreference(QFont::PreferNoHinting);
    design.setKerning(false);
    return QRawFont::fromFont(design);
}

std::pair<quint32, double> GlyphIn(const QRawFont &raw, char32_t c)
{
    const bool wide = QChar::requiresSurrogates(c);
    const QChar units[2] = {wide ? QChar(QChar::highSurrogate(c)) : QChar(char16_t(c)), QChar(QChar::lowSurrogate(c))};
    quint32 indexes[2] = {0, 0};
    int count = 2;
    if (!raw.glyphIndexesForChars(units, wide ? 2 : 1, indexes, &count) || count < 1 || !indexes[0])
        return {0, 0.0};
    const QList<QPointF> advances = raw.advancesForGlyphIndexes(QList<quint32>{indexes[0]}, QRawFont::UseDesignMetrics);
    return {indexes[0], advances.isEmpty() ? 0.0 : advances.front().x()};
}

double MissingAdvance(const QRawFont &raw)
{
    const QList<QPointF> advances = raw.advancesForGlyphIndexes(QList<quint32>{0}, QRawFont::UseDesignMetrics);
    return advances.isEmpty() ? 0.0 : advances.front().x();
}

std::pair<QList<quint32>, QList<QPointF>> LatinGlyphs(const QRawFont &raw)
{
    QString latin;
    for (char16_t c = 0x20; c < 0x100; ++c)
        latin += QChar(c);
    QList<quint32> indexes = raw.glyphIndexesForString(latin);
    QList<QPointF> advances = raw.advancesForGlyphIndexes(indexes, QRawFont::UseDesignMetrics);
    return {std::move(indexes), std::move(advances)};
}

TFaceCache::Font FontMetrics(const QRawFont &raw)
{
    TFaceCache::Font f;
    f.raw = raw;
    f.raw.setPixelSize(1000);
    const QByteArray maxp = f.raw.fontTable("maxp");
    f.glyphCount = maxp.size() >= 6 ? qFromBigEndian<quint16>(maxp.constData() + 4) : 1;
    f.ascent = f.raw.ascent();
    f.lineSpacing = f.raw.ascent() + f.raw.descent() + f.raw.leading();
    return f;
}

TFaceCache &TFaceCache::Shared()
{
    // (never destroyed: its fonts are read through the application thread's font library,
    // which may be gone by the time statics are)
    static TFaceCache *const cache = new TFaceCache;
    return *cache;
}

std::mutex &TFaceCache::FontLock()
{
    static std::mutex lock;
    return lock;
}

const TFaceCache::Font *TFaceCache::FontOf(const QFont &font, const QString &key)
{
    std::lock_guard lock(m_mutex);
    return fontOf(font, key);
}

const TFaceCache::Font *TFaceCache::fontOf(const QFont &font, const QString &key)
{
    if (const auto it = m_fonts.find(key); it != m_fonts.end())
        return it->second.get();
    if (!onApplicationThread())
        return nullptr;
    const QRawFont raw = DesignFont(font);
    std::lock_guard fontLock(FontLock());
    return m_fonts.emplace(key, std::make_unique<const Font>(FontMetrics(raw))).first->second.get();
}

const TFaceCache::Face *TFaceCache::FaceOf(const QFont &font)
{
    const QString family = font.family();
    const bool bold = font.bold();
    const bool italic = font.italic();
    const QString key = FontKey(family, bold, italic);
    std::lock_guard lock(m_mutex);
    if (const auto it = m_faces.find(key); it != m_faces.end())
        return it->second.get();
    const Font *own = fontOf(font, key);
    if (!own)
        return nullptr;
    auto face = std::make_unique<Face>();
    face->font = own;
    std::vector<char32_t> missing;
    {
        std::lock_guard fontLock(FontLock());
        const auto [indexes, advances] = LatinGlyphs(own->raw);
        for (char32_t c = 0; c < 256; ++c) {
            const qsizetype i = qsizetype(c) - 0x20;
            if (IsControl(c))
                face->latin[c] = {own, 0, 0}; // takes no room and draws nothing
            else if (i < indexes.size() && i < advances.size() && indexes[i])
                face->latin[c] = {own, indexes[i], advances[i].x()};
            else if (const auto [index, advance] = GlyphIn(own->raw, c); index)
                face->latin[c] = {own, index, advance};
            else
                missing.push_back(c);
        }
    }
    // What the font lacks comes from the fallback font, or is the font's missing-glyph box.
    const Font *fallback = nullptr;
    if (!missing.empty() && family != kFallbackFamily) {
        QFont asked(kFallbackFamily);
        asked.setBold(bold);
        asked.setItalic(italic);
        fallback = fontOf(asked, FontKey(kFallbackFamily, bold, italic));
    }
    std::lock_guard fontLock(FontLock());
    for (const char32_t c : missing) {
        if (fallback)
            if (const auto [index, advance] = GlyphIn(fallback->raw, c); index) {
                face->latin[c] = {fallback, index, advance};
                continue;
            }
        face->latin[c] = {own, 0, MissingAdvance(own->raw)};
    }
    return m_faces.emplace(key, std::move(face)).first->second.get();
}

size_t TFaceCache::FaceCount() const
{
    std::lock_guard lock(m_mutex);
    return m_faces.size();
}

} // namespace report
