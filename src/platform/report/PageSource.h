#pragma once
// All a viewer knows of what it shows: numbered pages of a size that it can have painted.

#include <QFont>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <optional>
#include <vector>

class QPainter;

namespace report {

// A text as printed on a page, with the box its lines take on the layout's own measure, in
// millimetres from the paper's top-left corner; its font and its alignment in its box, so that
// a device can measure the text as it paints it.
struct TPageText {
    QString Text;
    QRectF Box;
    QFont Font;
    Qt::Alignment Alignment = Qt::AlignLeft;
};

// A node of a document's outline (bookmarks): its title and the page it leads to.
struct TOutlineNode {
    QString Title;
    int Page = 1;
    std::vector<TOutlineNode> Children;
};

// "Página n de m".
inline QString PageDescription(int pageNo, int pageCount)
{
    return QStringLiteral("Página %1 de %2").arg(pageNo).arg(pageCount);
}

class TPageSource {
public:
    virtual ~TPageSource() = default;
    virtual int PageCount() const = 0;
    virtual QSizeF PageSizeMm() const = 0;
    // pageNo from 1; painted in the painter's device units at its resolution, origin at the
    // paper's top-left corner.
    virtual void paintPage(int pageNo, QPainter &painter) const = 0;
    // The texts of a page in the order they print; none for a source that cannot tell.
    virtual std::vector<TPageText> PageTexts(int pageNo) const
    {
        (void)pageNo;
        return {};
    }
    // The outline of the pages; none for a source without one.
    virtual std::vector<TOutlineNode> Outline() const { return {}; }
    // The data row (from 0, in the order the rows were read) printed at a point of a page, in
    // millimetres from the paper's top-left corner; none where no row printed, or for a source
    // that cannot tell.
    virtual std::optional<int> RowAt(int pageNo, QPointF mm) const
    {
        (void)pageNo;
        (void)mm;
        return std::nullopt;
    }
};

} // namespace report
