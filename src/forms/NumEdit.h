#pragma once
// TNumEdit: a single-line edit for one decimal number with a fixed number of decimals. The
// number lives only as text. With the focus it is a plain edit whose key filter keeps the text
// a valid number; without it the control paints the number itself, grouped and aligned. On
// leaving it can check the number against a range.

#include "platform/forms/Controls.h"

#include <QClipboard>
#include <QString>

#include <cstdint>
#include <utility>

using Extended = long double;

enum class TAlignment { taLeftJustify, taRightJustify, taCenter };

class TNumEdit : public forms::TCustomEdit {
    Q_OBJECT
public:
    explicit TNumEdit(QWidget *owner = nullptr);
    ~TNumEdit() override;

    TAlignment Alignment() const { return FAlignment; }
    void SetAlignment(TAlignment value);
    int Decimals() const { return FDecimals; }
    void SetDecimals(int value);
    bool ShowSeparator() const { return FShowSeparator; }
    void SetShowSeparator(bool value);
    Extended Value() const;
    void SetValue(Extended value);

    Extended MaxValue = 0;
    Extended MinValue = 0;
    forms::TNotifyEvent OnOutOfRange;

    // What the control paints while it does not have the focus.
    QString DisplayText() const;
    // The number in fixed and in grouped notation with the locale's separators.
    QString FixedText(Extended value) const;
    QString GroupedText(Extended value) const;
    // Reads a text as a number; never fails (a text without digits reads 0, one too large for
    // Extended reads as infinity, which every range refuses).
    static Extended TextToValue(const QString &text);

protected:
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    // Text that does not come key by key (an input method's commit, a drop, a paste) goes
    // through the same key filter, one character after the other.
    void inputMethodEvent(QInputMethodEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    // The key filter for one character: what the edit should insert, or none.
    QChar FilterChar(QChar ch);
    void InsertFiltered(const QString &text);
    void PasteFiltered(QClipboard::Mode mode);
    void CheckKey();
    void ToggleSign();
    void PlaceSeparator();
    void LimitDecimals();
    bool CheckRange();
    // The line in which the edit lays out its text while it has the focus; the painted number
    // stands in the same line.
    QRect TextLine() const;
    bool fitsWith(QChar ch) const;
    void refuse();
    void selectAllIfFocused();

    TAlignment FAlignment = TAlignment::taRightJustify;
    std::uint8_t FDecimals = 2;
    bool FShowSeparator = true;
    bool m_selectOnClick = false;
    // While a whole text is filtered, refusals are counted and beeped once at the end.
    bool m_collectRefusals = false;
    int m_refused = 0;
};
