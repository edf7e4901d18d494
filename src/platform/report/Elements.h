#pragma once
// What a report band holds: labels, data texts, group sums, system variables, images, check
// boxes and lines. Positions and sizes are millimetres within the band.

#include <QColor>
#include <QFont>
#include <QImage>
#include <QString>

namespace report {

// The printed layouts use Arial; the toolkit maps it to the metric-compatible Liberation Sans.
inline QFont ArialFont(double points, bool bold = false, bool italic = false)
{
    QFont f(QStringLiteral("Arial"));
    f.setPointSizeF(points);
    f.setBold(bold);
    f.setItalic(italic);
    return f;
}

class TGroup;

enum class TAlignment { Left, Center, Right };

// A width of kFullWidth stretches an element over the printable width of the page.
inline constexpr double kFullWidth = -1.0;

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
};

class TLabel : public TTextElement {
public:
    using TTextElement::TTextElement;
    QString Caption;
};

// A field of the current row, optionally through a number picture (see FormatFloat).
class TDBText : public TTextElement {
public:
    using TTextElement::TTextElement;
    QString DataField;
    QString DisplayFormat;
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
};

enum class TVarType { PrintDateTime, PrintDate, PageNo, PageNoDesc, PageCount };

class TSystemVariable : public TTextElement {
public:
    using TTextElement::TTextElement;
    TVarType VarType = TVarType::PrintDateTime;
};

// Whether the element is sized to its text when painted: AutoSize, and always the variables
// that describe the page, whose text grows with the page count.
inline bool AutoSizes(const TTextElement &e)
{
    if (e.AutoSize)
        return true;
    auto *variable = dynamic_cast<const TSystemVariable *>(&e);
    return variable && variable->VarType != TVarType::PrintDateTime && variable->VarType != TVarType::PrintDate;
}

// An element sized to its text keeps its right edge when right-aligned; the page's own
// variables keep it always, as they stand at the right end of a footer.
inline bool KeepsRightEdge(const TTextElement &e)
{
    if (e.Alignment == TAlignment::Right)
        return true;
    auto *variable = dynamic_cast<const TSystemVariable *>(&e);
    return variable && AutoSizes(e);
}

class TImage : public TElement {
public:
    using TElement::TElement;
    QImage Picture;
    bool Stretch = true;
    bool MaintainAspectRatio = false;
    bool Center = true;
};

class TCheckBox : public TElement {
public:
    using TElement::TElement;
    bool Checked = false;
    bool Transparent = true;
    QColor Color = Qt::black;
};

enum class TLinePosition { Top, Bottom, Left, Right };

class TLine : public TElement {
public:
    using TElement::TElement;
    TLinePosition Position = TLinePosition::Top;
    double Weight = 0.75; // points
    QColor Color = Qt::black;
};

} // namespace report
