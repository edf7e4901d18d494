/*
 * Builds and queries a report design and prepares its fonts. The design owns five fixed bands and
 * any number of groups, each group with its own header and footer band. Element lookup and font
 * listing both walk the bands in the same order: page header, detail, summary, closing page, page
 * footer, then each group's header and footer in the order the groups were added. LoadFonts relies
 * on DesignFonts to measure each distinct font once before layout.
 */
#include "Design.h"

#include "Measure.h"

#include <QSet>

namespace report {

TElement *TBand::FindElement(const QString &name) const
{
    // Names are matched ignoring case; the first match in insertion order wins.
    for (const auto &e : m_elements)
        if (e->Name.compare(name, Qt::CaseInsensitive) == 0)
            return e.get();
    return nullptr;
}

TGroup::TGroup(QString name, QString breakName)
    : Name(std::move(name)), BreakName(std::move(breakName)),
      Header(TBandKind::GroupHeader, Name + QStringLiteral("Header")),
      Footer(TBandKind::GroupFooter, Name + QStringLiteral("Footer"))
{
    // The bands point back to their group. This holds because groups live behind unique_ptr and
    // never move.
    Header.Group = this;
    Footer.Group = this;
}

TReportDesign::TReportDesign()
    : m_pageHeader(TBandKind::PageHeader, QStringLiteral("ppHeaderBand1")),
      m_detail(TBandKind::Detail, QStringLiteral("ppDetailBand1")),
      m_summary(TBandKind::Summary, QStringLiteral("ppSummaryBand1")),
      m_closingPage(TBandKind::ClosingPage, QStringLiteral("ppClosingPage1")),
      m_pageFooter(TBandKind::PageFooter, QStringLiteral("ppFooterBand1"))
{
    InstallFontSubstitutes();
    // The closing page starts hidden and is printed only if a caller makes it visible.
    m_closingPage.Visible = false;
}

TGroup &TReportDesign::AddGroup(const QString &name, const QString &breakName)
{
    m_groups.push_back(std::make_unique<TGroup>(name, breakName));
    // The reference stays valid as more groups are added, since only the pointers move inside the
    // vector.
    return *m_groups.back();
}

TElement *TReportDesign::FindElement(const QString &name) const
{
    std::vector<const TBand *> bands{&m_pageHeader, &m_detail, &m_summary, &m_closingPage, &m_pageFooter};
    for (const auto &g : m_groups) {
        bands.push_back(&g->Header);
        bands.push_back(&g->Footer);
    }
    // If two bands hold an element with the same name, the first band in this order wins.
    for (const TBand *band : bands)
        if (TElement *e = band->FindElement(name))
            return e;
    return nullptr;
}

QSizeF TReportDesign::PageSizeMm() const
{
    // Landscape swaps the sides: the default 210 × 297 becomes 297 × 210.
    return Orientation == QPageLayout::Landscape ? PaperSize.transposed() : PaperSize;
}

double TReportDesign::PrintableWidth() const
{
    // With the default margins in landscape, this is 297 − 6.35 − 6.35 = 284.3 mm.
    return PageSizeMm().width() - Margins.left() - Margins.right();
}

std::vector<QFont> DesignFonts(const TReportDesign &design)
{
    std::vector<const TBand *> bands{&design.PageHeader(), &design.Detail(), &design.Summary(),
                                     &design.ClosingPage(), &design.PageFooter()};
    for (const auto &g : design.Groups()) {
        bands.push_back(&g->Header);
        bands.push_back(&g->Footer);
    }
    std::vector<QFont> fonts;
    QSet<QString> listed;
    auto list = [&](const QFont &font) {
        // Fonts that differ only in ways QFont::key ignores count as one; the first one met is
        // kept.
        if (!listed.contains(font.key())) {
            listed.insert(font.key());
            fonts.push_back(font);
        }
    };
    for (const TBand *band : bands)
        for (const auto &e : band->Elements()) {
            if (const TTextElement *text = e->AsText())
                list(text->Font);
            else if (const auto *chart = dynamic_cast<const TParetoChart *>(e.get()))
                list(chart->Font);
        }
    return fonts;
}

void LoadFonts(const TReportDesign &design)
{
    static const QString glyphs = QStringLiteral(
        " !\"#$%&'()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_`abcdefghijklmnopqrstuvwxyz{|}~"
        "ÀÁÂÃÇÉÊÍÓÔÕÚÜàáâãçéêíóôõúü–ªº°");
    for (const QFont &font : DesignFonts(design)) {
        // The results are discarded; only the measuring calls themselves matter here.
        LineHeightMm(font);
        TextWidthMm(font, glyphs);
    }
}

} // namespace report
