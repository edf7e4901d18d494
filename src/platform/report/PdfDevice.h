#pragma once
// The direct PDF output: a paint device that writes the pages straight into a PDF file, in
// points, with the fonts embedded as subsets of CID fonts (glyph numbers, Identity-H) with a
// ToUnicode map, so every character prints and reads back; one the chosen font has no glyph
// of comes from the fallback font (DejaVu Sans). What a QPainter draws on it lands in the file:
// paths, lines, pictures and text under the painter's transform, clip, dashes, see-through
// colours and opacity; what the device does not draw itself (gradients, patterns, composition
// modes) the painter draws into a picture for it.

#include "PageSource.h"

#include <QColor>
#include <QFont>
#include <QPaintDevice>
#include <QSizeF>
#include <QString>

#include <memory>

namespace report {

class TPdfEngine;

// Makes the faces the device draws the font with (its family and style, and what it lacks of
// Latin-1 from the fallback font), once per process: on the application's thread, the only one
// that makes them; elsewhere it does nothing.
void PreparePdfFaces(const QFont &font);

class TPdfDevice : public QPaintDevice {
public:
    // Page size in millimetres.
    explicit TPdfDevice(QSizeF pageSizeMm);
    ~TPdfDevice() override;
    TPdfDevice(const TPdfDevice &) = delete;
    TPdfDevice &operator=(const TPdfDevice &) = delete;

    // Opens the file (throws EReportError when it cannot be written); painting may start.
    void Open(const QString &fileName, const QString &title);
    // The document information's author (none when empty).
    void SetAuthor(const QString &author);
    // Bookmarks, written with the file; pages numbered from 1.
    void SetOutline(std::vector<TOutlineNode> outline);
    void NewPage();
    // A device of the same page size whose pages are kept in memory for this one to take
    // (TakePages), so that they can be painted on another thread while this one paints its
    // own; painting may start at once, on its first page. It writes no file.
    std::unique_ptr<TPdfDevice> PagesApart() const;
    // Ends the current page and adds the pages painted apart after it: the file is the same
    // as if they had been painted here.
    void TakePages(TPdfDevice &apart);
    // Writes what is left and closes the file; throws EReportError on a write failure.
    void Close();

    QPaintEngine *paintEngine() const override;

protected:
    int metric(PaintDeviceMetric metric) const override;

private:
    struct Apart {};
    TPdfDevice(QSizeF pageSizePt, Apart);

    QSizeF m_size; // points
    std::unique_ptr<TPdfEngine> m_engine;
};

} // namespace report
