#pragma once
// The faces the PDF output draws with, shared by every device and thread, and the questions a
// font at 1000 pixels answers (internal to the report engine).

#include <QFont>
#include <QList>
#include <QPointF>
#include <QRawFont>
#include <QString>

#include <array>
#include <map>
#include <memory>
#include <mutex>
#include <utility>

namespace report {

// Characters are drawn from this font when the one chosen has no glyph for them.
inline const QString kFallbackFamily = QStringLiteral("DejaVu Sans");

// The faces the PDF output draws with (a font at 1000 pixels, its metrics, and where each
// Latin-1 character is drawn from), made once per process and shared by every engine on every
// thread. They are made only on the application's thread: a font is read through the font
// library of the thread that loaded it, which goes with the thread. Elsewhere a face not yet
// made is not found, and the engine makes one of its own. Nothing is ever removed, so what is
// handed out stays valid.
class TFaceCache {
public:
    struct Font {
        QRawFont raw; // at 1000 pixels: advances in thousandths of the em
        size_t glyphCount = 1;
        double ascent = 0;
        double lineSpacing = 0;
    };
    struct Glyph {
        const Font *font = nullptr;
        quint32 index = 0;
        double advance = 0;
    };
    struct Face {
        const Font *font = nullptr;
        std::array<Glyph, 256> latin{};
    };
    static TFaceCache &Shared();
    // The font of a family and style (`key`), or of the face's family and style; null when not
    // made and this is not the application's thread.
    const Font *FontOf(const QFont &font, const QString &key);
    const Face *FaceOf(const QFont &font);
    size_t FaceCount() const;
    // Held around every question to a font's engine (glyphs, advances, tables, shaping): the
    // engines of the shared fonts answer on any thread, one question at a time.
    static std::mutex &FontLock();

private:
    TFaceCache() = default;
    const Font *fontOf(const QFont &font, const QString &key); // (m_mutex held)
    mutable std::mutex m_mutex;
    std::map<QString, std::unique_ptr<const Font>> m_fonts;
    std::map<QString, std::unique_ptr<const Face>> m_faces;
};

// A family and style as asked for: the key of a face and of its font.
QString FontKey(const QString &family, bool bold, bool italic);
// The font at 1000 pixels, unhinted, without kerning: advances in thousandths of the em.
QRawFont DesignFont(const QFont &font);
inline bool IsControl(char32_t c) { return c < 0x20 || (c >= 0x7F && c < 0xA0); }

// The questions below go to the font's engine: asked with TFaceCache::FontLock() held.
// The glyph of a character in the font and its advance; glyph 0 when the font has none.
std::pair<quint32, double> GlyphIn(const QRawFont &raw, char32_t c);
// The advance of the missing-glyph box.
double MissingAdvance(const QRawFont &raw);
// The glyphs of the printable Latin-1 characters (from the space on) and their advances.
std::pair<QList<quint32>, QList<QPointF>> LatinGlyphs(const QRawFont &raw);
// A raw font at 1000 pixels with its glyph count and metrics.
TFaceCache::Font FontMetrics(const QRawFont &raw);

} // namespace report
