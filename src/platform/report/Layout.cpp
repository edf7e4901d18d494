#include "Layout.h"

#include "Design.h"
#include "Pipeline.h"
#include "ReportError.h"

#include <QHash>

#include <algorithm>
#include <cmath>
#include <limits>

namespace report {

namespace {

constexpr double kEpsilon = 1e-6;

bool stretches(const TElement &element)
{
    const TTextElement *text = element.AsText();
    return text && text->Visible && text->WordWrap && text->Stretch;
}

using Snapshot = std::vector<QVariant>;

class Builder : private TLayoutRegistry {
public:
    Builder(const TReportDesign &report, TDocument &document, const std::function<void(int)> &progress)
        : m_report(report), m_doc(document), m_progress(progress)
    {
        const QSizeF page = report.PageSizeMm();
        m_width = report.PrintableWidth();
        m_footerTop = page.height() - report.Margins.bottom() - visibleHeight(report.PageFooter());
        m_bodyBottom = m_footerTop;
        if (m_bodyBottom - report.Margins.top() - visibleHeight(report.PageHeader()) <= kEpsilon)
            throw EReportError(QStringLiteral("Os cabeçalhos e rodapés não cabem na página."));
    }

    void run()
    {
        TDataPipeline *pipeline = m_report.DataPipeline;
        if (pipeline)
            pipeline->First(); // opens a closed source, so its fields are known below
        resolveFields(pipeline);
        const auto &groups = m_report.Groups();
        std::vector<double> scales(m_calcDecimals.size(), 1.0);
        for (size_t c = 0; c < scales.size(); ++c)
            if (m_calcDecimals[c] >= 0)
                scales[c] = std::pow(10.0, m_calcDecimals[c]);
        int row = 0;
        bool any = false;
        // Without a pipeline the detail prints once.
        auto atEnd = [&] { return pipeline ? pipeline->Eof() : row > 0; };
        while (!atEnd()) {
            const QVariant *current = m_doc.AddRow(snapshot(pipeline));
            if (!any) {
                newPage(row);
                for (const auto &g : groups)
                    startGroup(*g, row);
            } else {
                const QVariant *previous = current - m_fields.size();
                size_t changed = groups.size();
                for (size_t g = 0; g < groups.size(); ++g) {
                    const int slot = m_breakSlots[g];
                    if (slot >= 0 && current[slot] != previous[slot]) {
                        changed = g;
                        break;
                    }
                }
                for (size_t g = groups.size(); g-- > changed;)
                    place(groups[g]->Footer, row - 1);
                for (size_t g = changed; g < groups.size(); ++g)
                    startGroup(*groups[g], row);
            }
            any = true;
            for (size_t c = 0; c < m_sums.size(); ++c) {
                if (m_calcFieldSlots[c] < 0)
                    continue;
                const QVariant &value = current[m_calcFieldSlots[c]];
                // a null is no value: it adds nothing, and a sum of nothing but nulls is unknown
                if (value.isNull() || !value.isValid())
                    continue;
                if (m_calcDecimals[c] < 0) {
                    m_sums[c] += value.toDouble();
                } else {
                    // whole units of the last decimal add up exactly; the sum is kept as the
                    // double nearest to them
                    const double scale = scales[c];
                    m_sums[c] = double(std::llround(m_sums[c] * scale) + std::llround(value.toDouble() * scale)) / scale;
                }
                m_summed[c] = true;
            }
            m_lastPlaced = row;
            place(m_report.Detail(), row);
            ++row;
            if (pipeline)
                pipeline->Next();
        }
        if (!any) {
            newPage(-1);
        } else {
            for (size_t g = groups.size(); g-- > 0;)
                place(groups[g]->Footer, row - 1);
            place(m_report.Summary(), row - 1);
        }
        const TBand &closing = m_report.ClosingPage();
        if (closing.Visible && closing.Height > 0) {
            newPage(row - 1);
            place(closing, row - 1);
        }
        finishPage();
    }

private:
    static double visibleHeight(const TBand &band) { return band.Visible ? band.Height : 0.0; }

    int fieldSlot(const QString &name)
    {
        if (name.isEmpty())
            return -1;
        for (size_t i = 0; i < m_fields.size(); ++i)
            if (m_fieldNames[i].compare(name, Qt::CaseInsensitive) == 0)
                return int(i);
        m_fieldNames << name;
        m_fields.push_back(-1);
        return int(m_fields.size() - 1);
    }

    void resolveFields(TDataPipeline *pipeline)
    {
        std::vector<const TBand *> bands{&m_report.PageHeader(), &m_report.Detail(), &m_report.Summary(),
                                         &m_report.ClosingPage(), &m_report.PageFooter()};
        for (const auto &g : m_report.Groups()) {
            bands.push_back(&g->Header);
            bands.push_back(&g->Footer);
            m_breakSlots.push_back(fieldSlot(g->BreakName));
        }
        for (const TBand *band : bands)
            for (const auto &e : band->Elements())
                e->Register(*this);
        m_doc.SetFields(m_slots, int(m_fields.size()));
        for (size_t i = 0; i < m_fields.size(); ++i) {
            m_fields[i] = pipeline ? pipeline->FieldIndex(m_fieldNames[int(i)]) : -1;
            if (pipeline && m_fields[i] < 0)
                throw EReportError(QStringLiteral("Campo \"%1\" não encontrado no pipeline de dados.")
                                       .arg(m_fieldNames[int(i)]));
        }
    }

    void ReadsField(const TElement &element, const QString &field) override { m_slots[&element] = fieldSlot(field); }

    void SumsField(const TElement &element, const QString &field, const TGroup *resetGroup, int decimals) override
    {
        const int slot = int(m_sums.size());
        m_calcs.emplace_back(slot, resetGroup);
        m_calcDecimals.push_back(decimals);
        m_calcSlotOf[&element] = slot;
        m_sums.push_back(0.0);
        m_summed.push_back(false);
        m_calcFieldSlots.push_back(fieldSlot(field));
    }

    // A band laid out for a row, as its elements see it.
    class Scope : public TLayoutScope {
    public:
        Scope(const Builder &builder, const TBand &band, int row) : m_builder(builder), m_band(band), m_row(row) {}
        QVariant FieldValue(const TElement &element) const override { return m_builder.m_doc.FieldValue(element, m_row); }
        std::optional<double> Sum(const TElement &element) const override
        {
            const size_t slot = size_t(m_builder.m_calcSlotOf.value(&element));
            return m_builder.m_summed[slot] ? std::optional<double>(m_builder.m_sums[slot]) : std::nullopt;
        }
        bool KeepsCaptions() const override { return TDocument::KeepsCaptions(m_band); }
        double WidthOf(const TElement &element) const override { return m_builder.widthOf(element); }

    private:
        const Builder &m_builder;
        const TBand &m_band;
        int m_row;
    };

    Snapshot snapshot(TDataPipeline *pipeline) const
    {
        Snapshot s(m_fields.size());
        for (size_t i = 0; i < m_fields.size(); ++i)
            if (pipeline && m_fields[i] >= 0)
                s[i] = pipeline->Value(m_fields[i]);
        return s;
    }

    void startGroup(const TGroup &group, int rowIndex)
    {
        for (const auto &calc : m_calcs)
            if (calc.second == &group) {
                m_sums[size_t(calc.first)] = 0.0;
                m_summed[size_t(calc.first)] = false;
            }
        place(group.Header, rowIndex);
    }

    // What placing a band asks of its elements each time, asked once while no BeforePrint has
    // run since: whether it keeps texts, has a stretching text, and has sums.
    struct Shape {
        bool keepsTexts = false;
        bool stretches = false;
        bool sums = false;
    };
    const Shape &shape(const TBand &band)
    {
        auto it = m_shapes.find(&band);
        if (it == m_shapes.end()) {
            Shape s;
            s.keepsTexts = TDocument::KeepsTexts(band);
            for (const auto &e : band.Elements()) {
                s.stretches = s.stretches || stretches(*e);
                s.sums = s.sums || m_calcSlotOf.contains(e.get());
            }
            it = m_shapes.insert(&band, s);
        }
        return *it;
    }

    // Only what cannot be worked out again when the page is painted is kept: group sums as
    // they stood, word-wrapped texts as the lines that decided the band's height, and the
    // captions of a band whose BeforePrint may have written them for this placement.
    std::vector<QString> texts(const TBand &band, int rowIndex) { return texts(band, rowIndex, shape(band)); }
    std::vector<QString> texts(const TBand &band, int rowIndex, const Shape &shape) const
    {
        const auto &elements = band.Elements();
        if (!shape.keepsTexts)
            return {};
        const Scope scope(*this, band, rowIndex);
        std::vector<QString> out(elements.size());
        for (size_t i = 0; i < elements.size(); ++i)
            out[i] = elements[i]->KeptText(scope);
        return out;
    }

    double widthOf(const TElement &e) const { return e.Width == kFullWidth ? m_width : e.Width; }


    void newPage(int headerRow)
    {
        if (!m_doc.Pages().empty())
            finishPage();
        m_doc.Pages().emplace_back();
        m_y = m_report.Margins.top();
        m_pageHasBody = false;
        if (m_progress)
            m_progress(int(m_doc.Pages().size()));
        const TBand &header = m_report.PageHeader();
        if (header.Visible && header.Height > 0) {
            put(header, m_y, header.Height, headerRow, texts(header, headerRow), false);
            m_y += header.Height;
        }
    }

    void finishPage()
    {
        const TBand &footer = m_report.PageFooter();
        if (footer.Visible && footer.Height > 0)
            put(footer, m_footerTop, footer.Height, m_lastPlaced, texts(footer, m_lastPlaced), false);
    }

    void put(const TBand &band, double top, double height, int row, std::vector<QString> t, bool continued)
    {
        put(band, top, height, row, std::move(t), continued, shape(band));
    }
    void put(const TBand &band, double top, double height, int row, std::vector<QString> t, bool continued,
             const Shape &shape)
    {
        m_doc.Pages().back().Bands.push_back(TPlacedBand{&band, top, height, row, continued, std::move(t), {}});
        if (continued || !shape.sums)
            return;
        // the sums as numbers too, for the outputs that keep numbers as numbers
        const auto &elements = band.Elements();
        const Scope scope(*this, band, row);
        for (size_t i = 0; i < elements.size(); ++i) {
            const std::optional<double> sum = elements[i]->KeptSum(scope);
            if (!sum)
                continue;
            std::vector<double> &sums = m_doc.Pages().back().Bands.back().Sums;
            sums.resize(elements.size(), 0.0);
            sums[i] = *sum;
        }
    }

    void place(const TBand &band, int rowIndex)
    {
        if (!band.Visible)
            return;
        if (band.BeforePrint) {
            band.BeforePrint();
            // it may have shown, hidden or changed any element of the report
            m_shapes.clear();
        }
        if (band.DataSheet)
            m_doc.AddDataSheet(band.DataSheet());
        const Shape sh = shape(band);
        std::vector<QString> t = texts(band, rowIndex, sh);
        double height = band.Height;
        bool stretching = false;
        const auto &elements = band.Elements();
        for (size_t i = 0; sh.stretches && i < elements.size(); ++i) {
            if (!stretches(*elements[i]))
                continue;
            stretching = true;
            const TElement &e = *elements[i];
            const double lines = double(t[i].count(u'\n') + 1);
            const double below = std::max(0.0, band.Height - e.Top - e.Height);
            height = std::max(height, e.Top + lines * LineHeightMm(e.AsText()->Font) + below);
        }
        if (height <= 0)
            return;
        if (m_y + height <= m_bodyBottom + kEpsilon) {
            put(band, m_y, height, rowIndex, std::move(t), false, sh);
            m_y += height;
            m_pageHasBody = true;
            return;
        }
        if (!stretching) {
            if (m_pageHasBody)
                newPage(rowIndex);
            put(band, m_y, height, rowIndex, std::move(t), false, sh);
            m_y += height;
            m_pageHasBody = true;
            return;
        }
        splitAcrossPages(band, rowIndex, t);
    }

    // A stretching band that does not fit in the rest of the page: as many lines as fit stay
    // here, the rest follows at the top of the next pages.
    void splitAcrossPages(const TBand &band, int rowIndex, const std::vector<QString> &t)
    {
        const auto &elements = band.Elements();
        std::vector<QStringList> lines(elements.size());
        std::vector<double> lineHeight(elements.size(), 0.0);
        for (size_t i = 0; i < elements.size(); ++i) {
            if (stretches(*elements[i])) {
                lines[i] = t[i].split(u'\n');
                lineHeight[i] = LineHeightMm(elements[i]->AsText()->Font);
            }
        }
        // Lines each stretching element can show on this page, from its own top.
        auto fitting = [&](double available, bool fromBandTop) {
            std::vector<int> fit(elements.size(), 0);
            bool none = true;
            for (size_t i = 0; i < elements.size(); ++i) {
                if (lineHeight[i] <= 0)
                    continue;
                const double top = fromBandTop ? elements[i]->Top : 0.0;
                fit[i] = std::max(0, int(std::floor((available - top) / lineHeight[i] + kEpsilon)));
                if (fit[i] > 0)
                    none = false;
            }
            return std::make_pair(fit, none);
        };

        auto [fit, none] = fitting(m_bodyBottom - m_y, true);
        if (none && m_pageHasBody) {
            newPage(rowIndex);
            place(band, rowIndex);
            return;
        }
        std::vector<QString> first = t;
        std::vector<int> next(elements.size(), 0);
        for (size_t i = 0; i < elements.size(); ++i) {
            if (lineHeight[i] <= 0)
                continue;
            next[i] = std::min<int>(fit[i], int(lines[i].size()));
            first[i] = lines[i].mid(0, next[i]).join(u'\n');
        }
        put(band, m_y, m_bodyBottom - m_y, rowIndex, std::move(first), false);
        m_pageHasBody = true;

        auto remaining = [&] {
            for (size_t i = 0; i < elements.size(); ++i)
                if (lineHeight[i] > 0 && next[i] < lines[i].size())
                    return true;
            return false;
        };
        while (remaining()) {
            newPage(rowIndex);
            auto [room, nothing] = fitting(m_bodyBottom - m_y, false);
            if (nothing) // the body cannot hold a single line; print the rest anyway
                for (auto &r : room)
                    r = std::max(r, 1);
            std::vector<QString> part(elements.size());
            double height = 0;
            bool last = true;
            for (size_t i = 0; i < elements.size(); ++i) {
                if (lineHeight[i] <= 0)
                    continue;
                const int count = std::min<int>(room[i], int(lines[i].size()) - next[i]);
                part[i] = lines[i].mid(next[i], count).join(u'\n');
                next[i] += count;
                height = std::max(height, count * lineHeight[i]);
                if (next[i] < lines[i].size())
                    last = false;
            }
            if (last) {
                double below = 0;
                for (size_t i = 0; i < elements.size(); ++i)
                    if (lineHeight[i] > 0)
                        below = std::max(below, band.Height - elements[i]->Top - elements[i]->Height);
                height = std::min(height + below, m_bodyBottom - m_y);
            }
            put(band, m_y, height, rowIndex, std::move(part), true);
            m_y += height;
            m_pageHasBody = true;
        }
    }

    const TReportDesign &m_report;
    TDocument &m_doc;
    const std::function<void(int)> &m_progress;
    double m_width = 0;
    double m_footerTop = 0;
    double m_bodyBottom = 0;
    double m_y = 0;
    bool m_pageHasBody = false;
    int m_lastPlaced = -1;

    QStringList m_fieldNames;
    std::vector<int> m_fields; // pipeline index per slot
    std::vector<int> m_breakSlots;
    QHash<const TElement *, int> m_slots;
    // Per sum: its slot and the group that starts it again (none for the whole report).
    std::vector<std::pair<int, const TGroup *>> m_calcs;
    // per sum: the decimals its values are rounded to and summed exactly in, or -1
    std::vector<int> m_calcDecimals;
    QHash<const TElement *, int> m_calcSlotOf;
    QHash<const TBand *, Shape> m_shapes;
    std::vector<int> m_calcFieldSlots;
    std::vector<double> m_sums;
    // Per sum: whether a row since its start had a value.
    std::vector<bool> m_summed;
};

} // namespace

TDocument::TDocument(const TReportDesign &design, QDateTime producedAt)
    : m_design(&design), m_producedAt(std::move(producedAt)), m_pageSize(design.PageSizeMm()),
      m_printableWidth(design.PrintableWidth())
{
}

namespace {

// An element of a placed band on a page, as the element sees it while it prints.
class PlacedScope : public TPrintScope {
public:
    PlacedScope(const TDocument &document, const TPlacedBand &placed, size_t element, int pageNo)
        : m_doc(document), m_placed(placed), m_element(element), m_pageNo(pageNo)
    {
    }
    QVariant FieldValue(const TElement &element) const override { return m_doc.FieldValue(element, m_placed.Row); }
    QString Kept() const override { return kept() ? *kept() : QString(); }
    std::optional<double> KeptSum() const override
    {
        if (m_element < m_placed.Sums.size() && !std::isnan(m_placed.Sums[m_element]))
            return m_placed.Sums[m_element];
        return std::nullopt;
    }
    bool KeepsCaptions() const override { return TDocument::KeepsCaptions(*m_placed.Band) && kept(); }
    QString Text() const override { return m_doc.TextOf(m_placed, m_element, m_pageNo); }
    QDateTime ProducedAt() const override { return m_doc.ProducedAt(); }
    int PageNo() const override { return m_pageNo; }
    int PageCount() const override { return m_doc.PageCount(); }
    double AreaLeft() const override { return m_doc.Design().Margins.left(); }
    double AreaWidth() const override { return m_doc.Design().PrintableWidth(); }

private:
    const QString *kept() const { return m_element < m_placed.Texts.size() ? &m_placed.Texts[m_element] : nullptr; }

    const TDocument &m_doc;
    const TPlacedBand &m_placed;
    size_t m_element;
    int m_pageNo;
};

} // namespace

void TDocument::SetFields(const QHash<const TElement *, int> &fieldSlots, int fieldCount)
{
    m_slotOf = fieldSlots;
    m_fieldCount = fieldCount;
}

const QVariant *TDocument::AddRow(std::vector<QVariant> &&values)
{
    const qsizetype at = m_values.size();
    m_values.resize(at + qsizetype(values.size()));
    QVariant *kept = m_values.data() + at;
    for (QVariant &value : values)
        (kept++)->swap(value);
    return m_values.constData() + at;
}

QVariant TDocument::FieldValue(const TElement &element, int row) const
{
    const int slot = m_slotOf.value(&element, -1);
    if (row < 0 || slot < 0 || m_fieldCount == 0)
        return QVariant();
    const size_t at = size_t(row) * size_t(m_fieldCount) + size_t(slot);
    return at < size_t(m_values.size()) ? m_values[qsizetype(at)] : QVariant();
}

bool TDocument::KeepsCaptions(const TBand &band)
{
    return bool(band.BeforePrint);
}

bool TDocument::KeepsTexts(const TBand &band)
{
    if (KeepsCaptions(band))
        return true;
    const auto &elements = band.Elements();
    return std::any_of(elements.begin(), elements.end(), [](const auto &e) { return e->KeepsText(); });
}

QString TDocument::TextOf(const TPlacedBand &placed, size_t element, int pageNo) const
{
    const auto &elements = placed.Band->Elements();
    if (element >= elements.size())
        return QString();
    if (placed.Continued)
        return element < placed.Texts.size() ? placed.Texts[element] : QString();
    return elements[element]->PrintedText(PlacedScope(*this, placed, element, pageNo));
}

std::optional<TCellValue> TDocument::CellOf(const TPlacedBand &placed, size_t element, int pageNo) const
{
    const auto &elements = placed.Band->Elements();
    if (element >= elements.size())
        return std::nullopt;
    return elements[element]->CellValue(PlacedScope(*this, placed, element, pageNo));
}

TPageDrawing DrawingOf(const TDocument &document, int pageNo)
{
    TPageDrawing out;
    if (pageNo < 1 || pageNo > document.PageCount())
        return out;
    const TReportDesign &design = document.Design();
    const double left = design.Margins.left();
    const double printableWidth = design.PrintableWidth();
    const auto &bands = document.Pages()[size_t(pageNo - 1)].Bands;
    // (room for every item at once: a text, whose font cannot be moved, would be copied
    // with all the others each time the drawing grew)
    size_t most = 0;
    for (const TPlacedBand &placed : bands)
        most += placed.Band->Elements().size();
    out.reserve(most);
    for (const TPlacedBand &placed : bands) {
        const auto &elements = placed.Band->Elements();
        for (size_t i = 0; i < elements.size(); ++i) {
            const TElement &e = *elements[i];
            if (!e.Visible)
                continue;
            if (placed.Continued && (i >= placed.Texts.size() || placed.Texts[i].isEmpty()))
                continue;
            const QRectF box(left + e.Left, placed.Top + (placed.Continued ? 0.0 : e.Top),
                             e.Width == kFullWidth ? printableWidth : e.Width, e.Height);
            if (std::optional<TDrawnItem> item = e.Drawn(box, PlacedScope(document, placed, i, pageNo)))
                out.push_back(std::move(*item));
        }
    }
    return out;
}

void TDocument::paintPage(int pageNo, QPainter &painter) const
{
    PaintDrawing(DrawingOf(*this, pageNo), painter);
}

std::vector<TPageText> TDocument::PageTexts(int pageNo) const
{
    return TextsOf(DrawingOf(*this, pageNo));
}

std::vector<TOutlineNode> Outline(const TDocument &document)
{
    std::vector<TOutlineNode> pages;
    for (int pageNo = 1; pageNo <= document.PageCount(); ++pageNo) {
        TOutlineNode page{QStringLiteral("Página %1").arg(pageNo), pageNo, {}};
        for (const TPlacedBand &placed : document.Pages()[size_t(pageNo - 1)].Bands) {
            if (placed.Band->Kind != TBandKind::GroupHeader || placed.Continued)
                continue;
            // The texts of the header's first line, left to right.
            const auto &elements = placed.Band->Elements();
            double firstTop = std::numeric_limits<double>::max();
            for (const auto &e : elements)
                if (e->Visible && e->AsText())
                    firstTop = std::min(firstTop, e->Top);
            std::vector<std::pair<double, QString>> line;
            for (size_t i = 0; i < elements.size(); ++i) {
                const TElement &e = *elements[i];
                if (e.Visible && e.AsText() && e.Top < firstTop + 1.0)
                    line.emplace_back(e.Left, document.TextOf(placed, i, pageNo));
            }
            std::stable_sort(line.begin(), line.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
            QString title;
            for (const auto &part : line)
                title += part.second + u' ';
            title = title.simplified();
            page.Children.push_back({title.isEmpty() ? placed.Band->Group->Name : title, pageNo, {}});
        }
        pages.push_back(std::move(page));
    }
    return pages;
}

std::optional<int> TDocument::RowAt(int pageNo, QPointF mm) const
{
    if (pageNo < 1 || pageNo > PageCount())
        return std::nullopt;
    const double left = m_design->Margins.left();
    if (mm.x() < left || mm.x() >= left + m_printableWidth)
        return std::nullopt;
    for (const TPlacedBand &placed : m_pages[size_t(pageNo - 1)].Bands) {
        if (placed.Row < 0 || placed.Band->Kind != TBandKind::Detail)
            continue;
        // a band's bottom edge is the next band's top edge, which belongs to the next band
        if (mm.y() >= placed.Top && mm.y() < placed.Top + placed.Height)
            return placed.Row;
    }
    return std::nullopt;
}

std::vector<TOutlineNode> TDocument::Outline() const
{
    return report::Outline(*this);
}

QString TDocument::SystemVariableText(const TSystemVariable &variable, int pageNo) const
{
    return variable.TextFor(m_producedAt, pageNo, PageCount());
}

std::shared_ptr<TDocument> LayOut(const TReportDesign &design, const QDateTime &producedAt,
                                  const std::function<void(int pages)> &progress)
{
    auto document = std::make_shared<TDocument>(design, producedAt);
    Builder(design, *document, progress).run();
    return document;
}

} // namespace report
