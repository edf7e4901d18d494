#include "Elements.h"

#include "NumberFormat.h"
#include "PageSource.h"

#include <limits>

namespace report {

QFont TTextElement::DefaultFont()
{
    InstallFontSubstitutes();
    QFont font(QStringLiteral("Arial"));
    font.setPointSizeF(8);
    return font;
}

std::optional<TDrawnItem> TTextElement::Drawn(const QRectF &box, const TPrintScope &scope) const
{
    TDrawnText item;
    item.Box = box;
    item.Text = scope.Text();
    if (item.Text.isEmpty())
        return std::nullopt;
    item.Font = Font;
    item.Alignment = Alignment;
    item.Color = Color;
    if (AutoSizes()) {
        item.AutoSize = true;
        item.KeepRightEdge = KeepsRightEdge();
        item.AreaLeft = scope.AreaLeft();
        item.AreaWidth = scope.AreaWidth();
    }
    return item;
}

std::optional<TCellValue> TTextElement::CellValue(const TPrintScope &scope) const
{
    const QString text = scope.Text().trimmed();
    return TCellValue{text, text, QString(), false};
}

QString TLabel::KeptText(const TLayoutScope &scope) const
{
    if (WordWrap)
        return WrapText(Font, Caption, scope.WidthOf(*this)).join(u'\n');
    return scope.KeepsCaptions() ? Caption : QString();
}

QString TLabel::PrintedText(const TPrintScope &scope) const
{
    return WordWrap || scope.KeepsCaptions() ? scope.Kept() : Caption;
}

std::optional<TCellValue> TLabel::CellValue(const TPrintScope &scope) const
{
    // as laid out: a band's BeforePrint may have written it for this placement
    const QString text = (WordWrap ? Caption : scope.Text()).trimmed();
    return TCellValue{text, text, QString(), false};
}

void TDBText::Register(TLayoutRegistry &registry) const
{
    registry.ReadsField(*this, DataField);
}

QString TDBText::KeptText(const TLayoutScope &scope) const
{
    if (!WordWrap)
        return QString();
    return WrapText(Font, DisplayText(scope.FieldValue(*this), DisplayFormat), scope.WidthOf(*this)).join(u'\n');
}

QString TDBText::PrintedText(const TPrintScope &scope) const
{
    return WordWrap ? scope.Kept() : DisplayText(scope.FieldValue(*this), DisplayFormat);
}

std::optional<TCellValue> TDBText::CellValue(const TPrintScope &scope) const
{
    // the whole value, not the lines it was wrapped into
    const QVariant value = scope.FieldValue(*this);
    return TCellValue{value, DisplayText(value, DisplayFormat), DisplayFormat, false};
}

void TDBCalc::Register(TLayoutRegistry &registry) const
{
    registry.SumsField(*this, DataField, ResetGroup, Decimals);
}

QString TDBCalc::KeptText(const TLayoutScope &scope) const
{
    const std::optional<double> sum = scope.Sum(*this);
    return sum || NullText.isEmpty() ? DisplayText(sum.value_or(0.0), DisplayFormat) : NullText;
}

std::optional<double> TDBCalc::KeptSum(const TLayoutScope &scope) const
{
    const std::optional<double> sum = scope.Sum(*this);
    return sum || NullText.isEmpty() ? sum.value_or(0.0) : std::numeric_limits<double>::quiet_NaN();
}

QString TDBCalc::PrintedText(const TPrintScope &scope) const
{
    return scope.Kept();
}

std::optional<TCellValue> TDBCalc::CellValue(const TPrintScope &scope) const
{
    // a sum of rows without a value is no number
    const std::optional<double> sum = scope.KeptSum();
    return TCellValue{sum ? QVariant(*sum) : QVariant(), scope.Text(), DisplayFormat, false};
}

QString TSystemVariable::TextFor(const QDateTime &producedAt, int pageNo, int pageCount) const
{
    switch (VarType) {
    case TVarType::PrintDateTime:
        return producedAt.toString(QStringLiteral("dd/MM/yyyy hh:mm"));
    case TVarType::PrintDate:
        return producedAt.toString(QStringLiteral("dd/MM/yyyy"));
    case TVarType::PageNo:
        return QString::number(pageNo);
    case TVarType::PageNoDesc:
        return PageDescription(pageNo, pageCount);
    case TVarType::PageCount:
        return QString::number(pageCount);
    }
    return QString();
}

bool TSystemVariable::AutoSizes() const
{
    return AutoSize || (VarType != TVarType::PrintDateTime && VarType != TVarType::PrintDate);
}

bool TSystemVariable::KeepsRightEdge() const
{
    return TTextElement::KeepsRightEdge() || AutoSizes();
}

QString TSystemVariable::PrintedText(const TPrintScope &scope) const
{
    return TextFor(scope.ProducedAt(), scope.PageNo(), scope.PageCount());
}

std::optional<TDrawnItem> TImage::Drawn(const QRectF &box, const TPrintScope &) const
{
    if (Picture.isNull())
        return std::nullopt;
    return TDrawnImage{box, Picture, Stretch, MaintainAspectRatio, Center};
}

std::optional<TDrawnItem> TCheckBox::Drawn(const QRectF &box, const TPrintScope &) const
{
    return TDrawnCheckBox{box, Color, Checked, Transparent};
}

std::optional<TCellValue> TCheckBox::CellValue(const TPrintScope &) const
{
    const QString answer = Checked ? QStringLiteral("Sim") : QStringLiteral("Não");
    return TCellValue{answer, answer, QString(), true};
}

std::optional<TDrawnItem> TLine::Drawn(const QRectF &box, const TPrintScope &) const
{
    return TDrawnLine{box, Color, Position, Weight};
}

std::optional<TDrawnItem> TParetoChart::Drawn(const QRectF &box, const TPrintScope &) const
{
    return TDrawnChart{box, Data, Font};
}

} // namespace report
