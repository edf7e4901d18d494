#pragma once
// All a viewer knows of what it shows: numbered pages of a size that it can have painted.

#include <QSizeF>

class QPainter;

namespace report {

class TPageSource {
public:
    virtual ~TPageSource() = default;
    virtual int PageCount() const = 0;
    virtual QSizeF PageSizeMm() const = 0;
    // pageNo from 1; painted in the painter's device units at its resolution, origin at the
    // paper's top-left corner.
    virtual void paintPage(int pageNo, QPainter &painter) const = 0;
};

} // namespace report
