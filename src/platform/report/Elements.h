#pragma once
// What a report band holds: labels, data texts, group sums, system variables, images, check
// boxes, lines and charts. Positions and sizes are millimetres within the band. Each kind of
// element says itself what it reads from the rows, what laying out keeps for it, what it
// prints and draws on a page and what it gives the report's table, so that laying out,
// painting and the tables never ask which kind an element is.

#include "Chart.h"
#include "Drawing.h"
#include "Measure.h"

#include <QColor>
#include <QDateTime>
#include <QFont>
#include <QImage>
#include <QString>
#include <QVariant>

#include <optional>

namespace report {

class TElement;
class TGroup;
class TTextElement;

// A width of kFullWidth stretches an element over the printable width of the page.
inline constexpr double kFullWidth = -1.0;

// Before the first row, laying out learns what each element reads from the rows.
class TLayoutRegistry {
public:
    virtual ~TLayoutRegistry() = default;
    // The element shows a field of the current row.
    virtual void ReadsField(const TElement &element, const QString &field) = 0;
    // The element sums a field over the rows since `resetGroup` started (over all rows when none);
    // with `decimals` from zero up, each value is rounded to them and the sum kept exact in them.
    virtual void SumsField(const TElement &element, const QString &field, const TGroup *resetGroup,
                           int decimals) = 0;
};

// What laying out a band for a row tells its elements.
class TLayoutScope {
public:
    virtual ~TLayoutScope() = default;
    // The value of the element's field in the row the band is laid out for.
    virtual QVariant FieldValue(const TElement &element) const = 0;
    // The element's sum as it stands; none when no row since its start had a value.
    virtual std::optional<double> Sum(const TElement &element) const = 0;
    // The band's BeforePrint may have written its labels' captions for this placement.
    virtual bool KeepsCaptions() const = 0;
    // The element's width (mm): the printable width for one of kFullWidth.
    virtual double WidthOf(const TElement &element) const = 0;
};

// What an element of a placed band sees of the page it prints on.
class TPrintScope {
public:
    virtual ~TPrintScope() = default;
    // The value of the element's field in the row its band printed for.
    virtual QVariant FieldValue(const TElement &element) const = 0;
    // What laying out kept for the element (empty for nothing).
    virtual QString Kept() const = 0;
    // The sum laying out kept as a number; none when it is unknown or there is none.
    virtual std::optional<double> KeptSum() const = 0;
    virtual bool KeepsCaptions() const = 0;
    // The text the element prints here, as PrintedText gives it (or what a continued part keeps).
    virtual QString Text() const = 0;
    virtual QDateTime ProducedAt() const = 0;
    virtual int PageNo() const = 0;
    virtual int PageCount() const = 0;
    // The printable area across the page, mm from the paper's left edge.
    virtual double AreaLeft() const = 0;
    virtual double AreaWidth() const = 0;
};

// What an element gives a cell of the report's table (spreadsheet and rich text): the value as
// the report holds it, the text it prints and its number picture. An answer (a check box's
// "Sim") stands after the words of its line.
struct TCellValue {
    QVariant Value;
    QString Text;
    QString DisplayFormat;
    bool Answer = false;
};

class TElement {
public:
    explicit TElement(QString name) : Name(std::move(name)) {}
    virtual ~TElement() = default;
    TElement(const TElement &) = delete;
    TElement &operator=(const TElement &) = delete;

    QString Name;
    double Left = 0;
    double Top = 0;
    double Width = 0;
    double Height = 0;
    bool Visible = true;
    int Tag = 0;

    // The element as one that prints text (font, alignment, wrapping); none for the others.
    virtual const TTextElement *AsText() const { return nullptr; }

    // Laying out: what it reads from the rows, whether a band holding it keeps texts when laid
    // out, the text kept (only what painting cannot work out again) and the sum kept as a
    // number for the outputs that keep numbers as numbers (NaN for an unknown one).
    virtual void Register(TLayoutRegistry &registry) const { (void)registry; }
    virtual bool KeepsText() const { return false; }
    virtual QString KeptText(const TLayoutScope &scope) const
    {
        (void)scope;
        return QString();
    }
    virtual std::optional<double> KeptSum(const TLayoutScope &scope) const
    {
        (void)scope;
        return std::nullopt;
    }

    // The field whose values it shows, which a column of the report's table takes; empty for none.
    virtual QString ShownField() const { return QString(); }

    // Printing: its text on a page (none for an element without text), what it draws in its
    // box (none for nothing), and its cell in the report's table (none for no cell).
    virtual QString PrintedText(const TPrintScope &scope) const
    {
        (void)scope;
        return QString();
    }
    virtual std::optional<TDrawnItem> Drawn(const QRectF &box, const TPrintScope &scope) const = 0;
    virtual std::optional<TCellValue> CellValue(const TPrintScope &scope) const
    {
        (void)scope;
        return std::nullopt;
    }
};

// Common ground of everything that prints text.
class TTextElement : public TElement {
public:
    using TElement::TElement;
    QFont Font = DefaultFont();
    TAlignment Alignment = TAlignment::Left;
    QColor Color = Qt::black;
    // Sized to its text when painted (the left edge stays, or the right edge when
    // right-aligned), within the printable width. Without it a text is clipped to its box.
    bool AutoSize = false;
    // Wrapped at word boundaries into the element's width, keeping empty lines; with Stretch
    // the band grows with the lines.
    bool WordWrap = false;
    bool Stretch = false;

    static QFont DefaultFont();

    // Whether it is sized to its text when painted, and then whether it keeps its right edge.
    virtual bool AutoSizes() const { return AutoSize; }
    virtual bool KeepsRightEdge() const { return Alignment == TAlignment::Right; }

    const TTextElement *AsText() const override { return this; }
    bool KeepsText() const override { return WordWrap; }
    std::optional<TDrawnItem> Drawn(const QRectF &box, const TPrintScope &scope) const override;
    std::optional<TCellValue> CellValue(const TPrintScope &scope) const override;
};

class TLabel : public TTextElement {
public:
    using TTextElement::TTextElement;
    QString Caption;

    QString KeptText(const TLayoutScope &scope) const override;
    QString PrintedText(const TPrintScope &scope) const override;
    std::optional<TCellValue> CellValue(const TPrintScope &scope) const override;
};

// A field of the current row, optionally through a number picture (see FormatFloat).
class TDBText : public TTextElement {
public:
    using TTextElement::TTextElement;
    QString DataField;
    QString DisplayFormat;

    void Register(TLayoutRegistry &registry) const override;
    QString KeptText(const TLayoutScope &scope) const override;
    QString ShownField() const override { return DataField; }
    QString PrintedText(const TPrintScope &scope) const override;
    std::optional<TCellValue> CellValue(const TPrintScope &scope) const override;
};

// The sum of a field over the rows since ResetGroup started (over all rows when none). Rows
// whose field is null add nothing.
class TDBCalc : public TTextElement {
public:
    using TTextElement::TTextElement;
    QString DataField;
    QString DisplayFormat;
    // Printed instead of the sum when no row since the start had a value (the sum is then
    // unknown, not zero); empty prints the sum, zero.
    QString NullText;
    const TGroup *ResetGroup = nullptr;
    // From zero up: each value is rounded to this many decimals and the sum kept exact in
    // those units (amounts add up in cents), as the values print; below zero, values add up
    // as binary fractions.
    int Decimals = -1;

    void Register(TLayoutRegistry &registry) const override;
    bool KeepsText() const override { return true; }
    QString KeptText(const TLayoutScope &scope) const override;
    std::optional<double> KeptSum(const TLayoutScope &scope) const override;
    QString PrintedText(const TPrintScope &scope) const override;
    std::optional<TCellValue> CellValue(const TPrintScope &scope) const override;
};

enum class TVarType { PrintDateTime, PrintDate, PageNo, PageNoDesc, PageCount };

class TSystemVariable : public TTextElement {
public:
    using TTextElement::TTextElement;
    TVarType VarType = TVarType::PrintDateTime;

    // Its text on page pageNo of pageCount of a report produced at producedAt.
    QString TextFor(const QDateTime &producedAt, int pageNo, int pageCount) const;

    // The variables that describe the page are always sized to their text, which grows with
    // the page count, and keep their right edge, as they stand at the right end of a footer.
    bool AutoSizes() const override;
    bool KeepsRightEdge() const override;
    QString PrintedText(const TPrintScope &scope) const override;
};

class TImage : public TElement {
public:
    using TElement::TElement;
    QImage Picture;
    bool Stretch = true;
    bool MaintainAspectRatio = false;
    bool Center = true;

    std::optional<TDrawnItem> Drawn(const QRectF &box, const TPrintScope &scope) const override;
};

class TCheckBox : public TElement {
public:
    using TElement::TElement;
    bool Checked = false;
    bool Transparent = true;
    QColor Color = Qt::black;

    std::optional<TDrawnItem> Drawn(const QRectF &box, const TPrintScope &scope) const override;
    std::optional<TCellValue> CellValue(const TPrintScope &scope) const override;
};

class TLine : public TElement {
public:
    using TElement::TElement;
    TLinePosition Position = TLinePosition::Top;
    double Weight = 0.75; // points
    QColor Color = Qt::black;

    std::optional<TDrawnItem> Drawn(const QRectF &box, const TPrintScope &scope) const override;
};

// The Pareto chart of a ranking (Chart.h).
class TParetoChart : public TElement {
public:
    using TElement::TElement;
    TParetoData Data;
    QFont Font = ArialFont(7);

    std::optional<TDrawnItem> Drawn(const QRectF &box, const TPrintScope &scope) const override;
};

} // namespace report
