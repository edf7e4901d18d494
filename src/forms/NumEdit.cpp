#include "NumEdit.h"

#include "platform/app/Application.h"
#include "platform/app/FormatSettings.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionFrame>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>

namespace {

// The character being filtered. One for every numeric edit: only one key press is handled
// at a time.
QChar PendingChar;

// The module's format settings, which follow the user's locale.
QChar DecimalSeparator()
{
    return app::FormatSettings().DecimalSeparator;
}

QChar ThousandSeparator()
{
    return app::FormatSettings().ThousandSeparator;
}

bool IsDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// Digits of |value| rounded half away from zero to `decimals` places, "." as separator.
QString FixedDigits(Extended value, int decimals, bool &negative)
{
    const Extended scale = std::pow(10.0L, static_cast<Extended>(decimals));
    const Extended rounded = std::round(std::fabs(value) * scale);
    negative = value < 0 && rounded != 0;
    // to_chars keeps "." whatever C locale the host process runs in; the fixed form of a
    // large value runs to thousands of digits, so the buffer grows until it fits
    std::string buffer(64, '\0');
    for (;;) {
        const auto [end, error] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), rounded / scale,
                                                std::chars_format::fixed, decimals);
        if (error == std::errc())
            return QString::fromLatin1(buffer.data(), end - buffer.data());
        buffer.resize(buffer.size() * 4);
    }
}

} // namespace

TNumEdit::TNumEdit(QWidget *owner) : forms::TCustomEdit(owner)
{
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
}

TNumEdit::~TNumEdit() = default;

QString TNumEdit::FixedText(Extended value) const
{
    bool negative = false;
    QString digits = FixedDigits(value, FDecimals, negative);
    digits.replace(QChar(u'.'), DecimalSeparator());
    return negative ? QStringLiteral("-") + digits : digits;
}

QString TNumEdit::GroupedText(Extended value) const
{
    bool negative = false;
    const QString digits = FixedDigits(value, FDecimals, negative);
    const qsizetype point = digits.indexOf(QChar(u'.'));
    const QString integer = point < 0 ? digits : digits.left(point);
    QString grouped;
    for (qsizetype i = 0; i < integer.size(); ++i) {
        if (i > 0 && (integer.size() - i) % 3 == 0)
            grouped += ThousandSeparator();
        grouped += integer.at(i);
    }
    if (point >= 0)
        grouped += DecimalSeparator() + digits.mid(point + 1);
    return negative ? QStringLiteral("-") + grouped : grouped;
}

Extended TNumEdit::TextToValue(const QString &text)
{
    const QChar separator = DecimalSeparator();
    QString accumulator = QStringLiteral("0");
    bool hasSeparator = false;
    for (QChar c : text) {
        if (IsDigit(c)) {
            accumulator += c;
        } else if (c == separator && !hasSeparator) {
            accumulator += c;
            hasSeparator = true;
        }
    }
    QString plain = accumulator;
    plain.replace(separator, QChar(u'.'));
    // from_chars reads "." whatever C locale the host process runs in
    const QByteArray digits = plain.toLatin1();
    Extended value = 0;
    const auto [end, error] = std::from_chars(digits.constData(), digits.constData() + digits.size(), value);
    if (error == std::errc::result_out_of_range) {
        // an integer part beyond the range is too large a number, never 0: the range check
        // then refuses it; only a fraction too small to tell from 0 reads 0
        const qsizetype point = plain.indexOf(QChar(u'.'));
        const QStringView integer = QStringView(plain).left(point < 0 ? plain.size() : point);
        const bool large = std::any_of(integer.begin(), integer.end(), [](QChar c) { return c != u'0'; });
        value = large ? std::numeric_limits<Extended>::infinity() : 0;
    }
    if (accumulator != QStringLiteral("0") && text.startsWith(QChar(u'-')))
        value = -value;
    return value;
}

Extended TNumEdit::Value() const
{
    // A form designer names a new edit after itself; that placeholder is no number.
    if (!objectName().isEmpty() && text() == objectName())
        return 0;
    return TextToValue(text());
}

void TNumEdit::SetValue(Extended value)
{
    setText(FixedText(value));
    selectAllIfFocused();
    update();
}

void TNumEdit::SetDecimals(int value)
{
    const Extended current = Value();
    FDecimals = static_cast<std::uint8_t>(std::clamp(value, 0, 255));
    setText(FixedText(current));
    selectAllIfFocused();
    update();
}

void TNumEdit::SetShowSeparator(bool value)
{
    if (value == FShowSeparator)
        return;
    FShowSeparator = value;
    update();
}

void TNumEdit::SetAlignment(TAlignment value)
{
    if (value == FAlignment)
        return;
    FAlignment = value;
    switch (value) {
    case TAlignment::taLeftJustify: setAlignment(Qt::AlignLeft | Qt::AlignVCenter); break;
    case TAlignment::taRightJustify: setAlignment(Qt::AlignRight | Qt::AlignVCenter); break;
    case TAlignment::taCenter: setAlignment(Qt::AlignHCenter | Qt::AlignVCenter); break;
    }
    selectAllIfFocused();
}

QString TNumEdit::DisplayText() const
{
    // a number too large to hold shows as typed; the range check refuses it
    const Extended value = Value();
    if (!std::isfinite(value))
        return text();
    return FShowSeparator ? GroupedText(value) : FixedText(value);
}

void TNumEdit::selectAllIfFocused()
{
    if (hasFocus())
        selectAll();
}

void TNumEdit::refuse()
{
    if (m_collectRefusals)
        ++m_refused;
    else
        forms::Beep();
    PendingChar = QChar();
}

// ---- focus and mouse ----

void TNumEdit::focusInEvent(QFocusEvent *event)
{
    // Back with its window: the text stays as typed, with its caret or selection.
    if (WindowActivationOnly(event)) {
        QLineEdit::focusInEvent(event);
        return;
    }
    // Entering normalises whatever was typed to the fixed form (a number too large to hold
    // stays as typed, for the user to correct).
    if (const Extended value = Value(); std::isfinite(value))
        setText(FixedText(value));
    forms::TCustomEdit::focusInEvent(event);
    selectAll();
    m_selectOnClick = event->reason() == Qt::MouseFocusReason;
}

void TNumEdit::mousePressEvent(QMouseEvent *event)
{
    forms::TCustomEdit::mousePressEvent(event);
    // The click that brought the focus must not undo the selection of the whole number.
    if (m_selectOnClick && event->button() == Qt::LeftButton)
        selectAll();
    m_selectOnClick = false;
}

void TNumEdit::focusOutEvent(QFocusEvent *event)
{
    m_selectOnClick = false;
    QLineEdit::focusOutEvent(event);
    // Away with its window: no range check and no exit event, only the painted number.
    if (WindowActivationOnly(event)) {
        update();
        return;
    }
    forms::TForm::RunLeaveHandling(this, [this] {
        if (!CheckRange())
            return;
        update();
        if (OnExit)
            OnExit(this);
    });
}

bool TNumEdit::CheckRange()
{
    if (MinValue == 0 && MaxValue == 0)
        return true;
    const Extended value = Value();
    if (MinValue <= value && value <= MaxValue)
        return true;
    if (OnOutOfRange)
        OnOutOfRange(this);
    else
        forms::Beep();
    selectAll();
    setFocus(Qt::OtherFocusReason);
    return false;
}

// ---- key filter ----

void TNumEdit::keyPressEvent(QKeyEvent *event)
{
    QChar ch = forms::KeyChar(event);
    const QChar original = ch;
    app::Guard(this, [&] {
        if (!runKeyEvents(event, ch))
            return;
        if (event->matches(QKeySequence::Paste)) {
            PasteFiltered(QClipboard::Clipboard);
            return;
        }
        if (ch.isNull()) {
            QLineEdit::keyPressEvent(event);
            return;
        }
        const QChar pending = FilterChar(ch);
        if (pending.isNull())
            return;
        if (pending == original) {
            QLineEdit::keyPressEvent(event);
        } else {
            QKeyEvent replaced(QEvent::KeyPress, forms::KeyFor(pending), event->modifiers(), QString(pending));
            QLineEdit::keyPressEvent(&replaced);
        }
    });
}

QChar TNumEdit::FilterChar(QChar ch)
{
    PendingChar = ch;
    if (!PendingChar.isNull())
        CheckKey();
    if (PendingChar == u'-')
        ToggleSign();
    if (PendingChar == DecimalSeparator())
        PlaceSeparator();
    if (!PendingChar.isNull())
        LimitDecimals();
    if (PendingChar.isNull())
        return QChar();
    // Without horizontal scrolling the edit takes no character it could not show.
    if (PendingChar.isPrint() && !fitsWith(PendingChar)) {
        refuse();
        return QChar();
    }
    return PendingChar;
}

void TNumEdit::InsertFiltered(const QString &text)
{
    if (isReadOnly() || text.isEmpty())
        return;
    // One beep for the whole text, however many of its characters the filter refuses.
    m_refused = 0;
    m_collectRefusals = true;
    for (QChar c : text) {
        // a control character inside a text is no key: backspace or paste must not act
        const QChar pending = c.isPrint() ? FilterChar(c) : (refuse(), QChar());
        if (!pending.isNull())
            insert(QString(pending));
    }
    m_collectRefusals = false;
    if (m_refused > 0)
        forms::Beep();
}

void TNumEdit::PasteFiltered(QClipboard::Mode mode)
{
    InsertFiltered(QGuiApplication::clipboard()->text(mode));
}

void TNumEdit::inputMethodEvent(QInputMethodEvent *event)
{
    const QString commit = event->commitString();
    if (commit.isEmpty()) {
        QLineEdit::inputMethodEvent(event);
        return;
    }
    app::Guard(this, [&] {
        // The composition still in progress shows as the input method wants; what it commits
        // (a composed or dead-key character, a word) is typed through the key filter.
        QInputMethodEvent preedit(event->preeditString(), event->attributes());
        QLineEdit::inputMethodEvent(&preedit);
        if (event->replacementLength() > 0)
            setSelection(cursorPosition() + event->replacementStart(), event->replacementLength());
        InsertFiltered(commit);
    });
    event->accept();
}

void TNumEdit::dropEvent(QDropEvent *event)
{
    if (isReadOnly() || !event->mimeData()->hasText()) {
        event->ignore();
        return;
    }
    app::Guard(this, [&] {
        setCursorPosition(cursorPositionAt(event->position().toPoint()));
        InsertFiltered(event->mimeData()->text());
    });
    event->acceptProposedAction();
}

void TNumEdit::contextMenuEvent(QContextMenuEvent *event)
{
    QMenu *menu = createStandardContextMenu();
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // the menu's paste goes through the key filter like a typed paste
    const QString pasteText = QLineEdit::tr("&Paste");
    for (QAction *action : menu->actions()) {
        if (action->objectName() != QStringLiteral("edit-paste") && !action->text().startsWith(pasteText))
            continue;
        disconnect(action, &QAction::triggered, this, nullptr);
        connect(action, &QAction::triggered, this, [this] { app::Guard(this, [this] { PasteFiltered(QClipboard::Clipboard); }); });
    }
    menu->popup(event->globalPos());
}

void TNumEdit::mouseReleaseEvent(QMouseEvent *event)
{
    // X11's middle-button paste of the selection, filtered like every other text put in
    if (event->button() == Qt::MiddleButton && QGuiApplication::clipboard()->supportsSelection() && !isReadOnly()
        && rect().contains(event->position().toPoint())) {
        app::Guard(this, [&] {
            deselect();
            setCursorPosition(cursorPositionAt(event->position().toPoint()));
            PasteFiltered(QClipboard::Selection);
        });
        event->accept();
        return;
    }
    forms::TCustomEdit::mouseReleaseEvent(event);
}

bool TNumEdit::fitsWith(QChar ch) const
{
    QString t = text();
    const int start = SelStart();
    t.replace(start, SelLength(), QString(ch));
    // the edit's text line holds the text and the caret after it
    return fontMetrics().horizontalAdvance(t) + 1 <= TextLine().width();
}

void TNumEdit::CheckKey()
{
    const QChar separator = DecimalSeparator();
    if (PendingChar == u',' || PendingChar == u'.')
        PendingChar = separator;
    const char16_t c = PendingChar.unicode();
    const bool allowed = IsDigit(PendingChar) || c == u',' || c == u'-' || c == u'.' ||
                         PendingChar == separator || c == 8 || c == 3 || c == 22 || c == 24;
    if (!allowed) {
        refuse();
        return;
    }
    // Nothing may be typed before the sign.
    if (Value() < 0 && SelStart() == 0 && SelLength() == 0 && c != u'-') {
        refuse();
        return;
    }
    if (PendingChar == separator && FDecimals == 0)
        refuse();
}

void TNumEdit::ToggleSign()
{
    const QString t = text();
    if (SelLength() == t.size())
        return;
    const int oldCaret = SelStart();
    const int oldLength = static_cast<int>(t.size());
    const Extended value = Value();
    QString changed = t;
    if (value > 0)
        changed.prepend(QChar(u'-'));
    else if (value < 0)
        changed.remove(0, 1);
    setText(changed);
    // Keep the caret beside the same digit.
    setCursorPosition(std::max(0, oldCaret + static_cast<int>(changed.size()) - oldLength));
    PendingChar = QChar();
}

void TNumEdit::PlaceSeparator()
{
    const QString t = text();
    const qsizetype existing = t.indexOf(DecimalSeparator());
    const bool wholeSelected = SelLength() == t.size();
    if (existing >= 0 && !wholeSelected) {
        setCursorPosition(static_cast<int>(existing) + 1);
        PendingChar = QChar();
        return;
    }
    const int caret = SelStart();
    if (!wholeSelected && caret + FDecimals < t.size()) {
        // No more decimals may follow the separator than the control keeps.
        setText(t.left(caret + FDecimals));
        setCursorPosition(caret);
    }
}

void TNumEdit::LimitDecimals()
{
    const QString t = text();
    const qsizetype separator = t.indexOf(DecimalSeparator());
    if (separator < 0)
        return;
    const int caret = SelStart();
    if (caret <= separator || t.size() - separator - 1 < FDecimals || SelLength() != 0)
        return;
    if (caret < t.size()) {
        if (IsDigit(PendingChar)) {
            // The new digit takes the place of the last one, so the decimals keep their count.
            setText(t.left(t.size() - 1));
            setCursorPosition(caret);
        }
        return;
    }
    if (PendingChar.unicode() != 8)
        refuse();
}

// ---- painting ----

QRect TNumEdit::TextLine() const
{
    // The line edit's own layout of its text: the contents less the text margins, two pixels
    // in from each side, one font height centred in the remaining height.
    constexpr int kLineMargin = 2;
    QStyleOptionFrame option;
    initStyleOption(&option);
    const QRect contents =
        style()->subElementRect(QStyle::SE_LineEditContents, &option, this).marginsRemoved(textMargins());
    const int height = fontMetrics().height();
    return QRect(contents.x() + kLineMargin, contents.y() + (contents.height() - height + 1) / 2,
                 contents.width() - 2 * kLineMargin, height);
}

void TNumEdit::paintEvent(QPaintEvent *event)
{
    if (hasFocus()) {
        QLineEdit::paintEvent(event);
        return;
    }
    QPainter painter(this);
    QStyleOptionFrame option;
    initStyleOption(&option);
    QRect client = rect();
    if (BorderSingle && Ctl3D) {
        style()->drawPrimitive(QStyle::PE_PanelLineEdit, &option, &painter, this);
        const int frame = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, this);
        client.adjust(frame, frame, -frame, -frame);
    } else if (BorderSingle) {
        painter.setPen(palette().color(QPalette::Shadow));
        painter.drawRect(client.adjusted(0, 0, -1, -1));
        client.adjust(1, 1, -1, -1);
    }
    painter.fillRect(client, palette().color(QPalette::Base));

    // The number stands where the edit puts its text while it has the focus, so that it does
    // not move when the focus comes or goes: the same line, the same alignment arithmetic.
    const QString shown = DisplayText();
    const QRect line = TextLine();
    const QFontMetrics metrics(font());
    const int used = metrics.horizontalAdvance(shown) + 1;
    int x = line.left();
    switch (FAlignment) {
    case TAlignment::taLeftJustify:
        break;
    case TAlignment::taRightJustify:
        x = line.left() + line.width() - used - 1;
        break;
    case TAlignment::taCenter:
        x = line.left() - (used - line.width()) / 2;
        break;
    }
    painter.setClipRect(
        style()->subElementRect(QStyle::SE_LineEditContents, &option, this).marginsRemoved(textMargins()));
    painter.setFont(font());
    painter.setPen(isEnabled() ? palette().color(QPalette::Text)
                               : palette().color(QPalette::Disabled, QPalette::Text));
    painter.drawText(QPoint(x, line.top() + metrics.ascent()), shown);
}
