#pragma once
// The paint engine behind TPdfDevice (internal to the report engine).

#include <QByteArray>
#include "Layout.h"

#include <QColor>
#include <QDateTime>
#include <QFile>
#include <QFont>
#include <QHash>
#include <QPaintEngine>
#include <QPen>
#include <QRawFont>
#include <QTransform>

#include <array>
#include <memory>
#include <vector>

namespace report {

class TPdfEngine : public QPaintEngine {
public:
    explicit TPdfEngine(QSizeF pageSizePt);
    ~TPdfEngine() override;

    void Open(const QString &fileName, const QString &title);
    void SetAuthor(const QString &author) { m_author = author; }
    void SetOutline(std::vector<TOutlineNode> outline) { m_outline = std::move(outline); }
    void NewPage();
    void Close();

    // The short way for plain text: one line at a baseline, no shaping, no kerning, so that
    // TextWidth measures exactly what DrawText puts on the page.
    void DrawText(const QPointF &baseline, const QString &text, const QFont &font, const QColor &color);
    double TextWidth(const QFont &font, const QString &text);
    double Ascent(const QFont &font);
    double LineSpacing(const QFont &font);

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

private:
    struct Font {
        int object = 0;
        QString resource;
        QByteArray selector; // "/F1 "
        QString family;
        QRawFont raw; // at 1000 pixels: advances in thousandths of the em
        std::array<double, 256> widths{};
        double ascent = 0;
        double lineSpacing = 0;
        bool bold = false;
        bool italic = false;
        std::array<bool, 256> used{}; // codes drawn: the glyphs the embedded subset keeps
    };
    Font &fontFor(const QFont &font);
    int reserve();
    void beginObject(int object);
    void write(const QByteArray &bytes);
    void writeStream(int object, const QByteArray &dictionary, const QByteArray &data, bool compress);
    void finishPage();
    void writeFont(const Font &font);
    int writeOutline(const std::vector<TOutlineNode> &nodes, int parent, int &count);
    void setStroke(const QPen &pen);
    void setFill(const QColor &color);
    void pathOps(const QPainterPath &path);
    QByteArray imageObject(const QImage &image);

    QSizeF m_page;
    QFile m_file;
    qint64 m_written = 0;
    bool m_failed = false;
    int m_error = 0; // errno of the first failed write
    std::vector<qint64> m_offsets; // by object number; 0 for not yet written
    std::vector<int> m_pages;
    int m_pagesObject = 0;
    int m_resourcesObject = 0;
    QByteArray m_content;
    bool m_pageOpen = false;
    QHash<QString, std::shared_ptr<Font>> m_fonts;
    std::vector<Font *> m_recent; // looked through before the hash: a report has few fonts
    QHash<qint64, std::pair<QByteArray, int>> m_images; // by cache key: resource name, object
    QPen m_pen;
    QBrush m_brush;
    QTransform m_transform;
    QColor m_fillColor;
    QByteArray m_strokeState;
    QString m_title;
    QString m_author;
    QDateTime m_created;
    std::vector<TOutlineNode> m_outline;
};

} // namespace report
