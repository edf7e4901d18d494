#pragma once
// Finding a text in laid-out pages, without regard to case or accents: "joao" finds "JOÃO".

#include "PageSource.h"

#include <QRectF>
#include <QString>

#include <optional>

namespace report {

// A text as searched: accents dropped, case folded.
QString FoldForSearch(const QString &text);

struct TTextMatch {
    int Page = 0;   // from 1
    int Index = -1; // the text's place among the page's texts
    QRectF Box;     // mm, the box of the text that holds the match
    QString Text;   // that text, its font and alignment, as the page prints it
    QFont Font;
    Qt::Alignment Alignment = Qt::AlignLeft;
};

// The first text holding `needle` after the text `afterIndex` of page `fromPage` (use -1 to
// include the page's first text), going on through the last page and then from the first
// page round to where it started. None when no text holds it or the needle is blank.
std::optional<TTextMatch> FindText(const TPageSource &pages, const QString &needle, int fromPage, int afterIndex);

} // namespace report
