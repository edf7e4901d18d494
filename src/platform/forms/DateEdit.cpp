#include "DateEdit.h"

#include "Forms.h"

#include "platform/app/Application.h"
#include "platform/app/Dialogs.h"

#include <QAction>
#include <QApplication>
#include <QCalendarWidget>
#include <QClipboard>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLocale>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QRegularExpression>
#include <QScreen>

#include <memory>

namespace forms {

namespace {

// "dd/mm/yyyy": day at 0-1, month at 3-4, year at 6-9, separators at 2 and 5.
constexpr int kLength = 10;
constexpr QChar kBlank = u'_';
constexpr QChar kSeparator = u'/';
const QString kEmptyMask = QStringLiteral("__/__/____");

bool isSeparatorAt(int pos)
{
    return pos == 2 || pos == 5;
}

// The section [start, end) that holds the caret position `pos`.
std::pair<int, int> sectionAt(int pos)
{
    if (pos <= 2)
        return {0, 2};
    if (pos <= 5)
        return {3, 5};
    return {6, kLength};
}

QIcon dropDownIcon()
{
    QPixmap pixmap(12, 12);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath arrow;
    arrow.moveTo(2, 4);
    arrow.lineTo(10, 4);
    arrow.lineTo(6, 9);
    arrow.closeSubpath();
    p.fillPath(arrow, QColor(0, 0, 0));
    return QIcon(pixmap);
}

} // namespace

TDateEdit::TDateEdit(QWidget *parent) : QLineEdit(parent)
{
    setAcceptDrops(false);
    setMaxLength(kLength);
    setText(kEmptyMask);
    QAction *drop = addAction(dropDownIcon(), QLineEdit::TrailingPosition);
    drop->setObjectName(QStringLiteral("DropDown"));
    drop->setToolTip(QStringLiteral("Calendário"));
    connect(drop, &QAction::triggered, this, [this] { app::Guard(this, [this] { DropDown(); }); });
    SetDate(QDate::currentDate());
}

QDate TDateEdit::Date() const
{
    const QString t = text();
    if (t.size() != kLength || t.contains(kBlank))
        return {};
    return QDate(t.mid(6, 4).toInt(), t.mid(3, 2).toInt(), t.mid(0, 2).toInt());
}

void TDateEdit::SetDate(const QDate &date)
{
    m_typed.clear();
    setMask(date.isValid() ? date.toString(QStringLiteral("dd/MM/yyyy")) : kEmptyMask, 0);
}

void TDateEdit::setMask(const QString &t, int caret)
{
    setText(t);
    setCursorPosition(caret);
}

QString TDateEdit::InvalidDateMessage(const QString &displayName, const QString &text)
{
    if (text.contains(kBlank))
        return QStringLiteral("Data incompleta em \"%1\": %2. Digite dia, mês e ano (dd/mm/aaaa).")
            .arg(displayName, text);
    return QStringLiteral("Data inválida em \"%1\": %2 não existe.").arg(displayName, text);
}

// ---- typing ----

void TDateEdit::keyPressEvent(QKeyEvent *event)
{
    const int key = event->key();
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    const bool modifierAlone = key == Qt::Key_Shift || key == Qt::Key_Control || key == Qt::Key_Alt
                               || key == Qt::Key_AltGr || key == Qt::Key_Meta;
    const QString typed = event->text();
    const bool digitOrSlash = typed.size() == 1 && !(mods & (Qt::ControlModifier | Qt::AltModifier))
                              && ((typed[0].isDigit() && typed[0].unicode() < 128) || typed[0] == kSeparator);
    // Any other key places the caret anew (or leaves the field): the next digits start a run.
    if (!digitOrSlash && !modifierAlone)
        m_typed.clear();
    switch (key) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
        // They belong to the window: next field, its menus.
        event->ignore();
        return;
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Home:
    case Qt::Key_End:
        QLineEdit::keyPressEvent(event);
        return;
    case Qt::Key_Backspace:
        backspace();
        return;
    case Qt::Key_Delete:
        deleteForward();
        return;
    case Qt::Key_F4:
        DropDown();
        return;
    case Qt::Key_Down:
        if (mods == Qt::AltModifier)
            DropDown();
        return;
    default:
        break;
    }
    if (event->matches(QKeySequence::Paste)) {
        PasteText(QApplication::clipboard()->text());
        return;
    }
    if (event->matches(QKeySequence::Cut)) {
        copy();
        eraseSelection();
        return;
    }
    if (event->matches(QKeySequence::Copy) || event->matches(QKeySequence::SelectAll)) {
        QLineEdit::keyPressEvent(event);
        return;
    }
    if (typed.size() != 1 || !typed[0].isPrint() || (mods & (Qt::ControlModifier | Qt::AltModifier))) {
        // No character of the mask (undo, redo and the other editing keys included): the text
        // only ever changes through the mask.
        event->ignore();
        return;
    }
    if (digitOrSlash) {
        typeCharacter(typed[0]);
        return;
    }
    Beep();
}

namespace {

// The field's text and caret while characters are laid into it.
struct Typing {
    QString text;
    int caret;
};

// Lays one typed digit or separator at the caret, as the mask takes it; false when a digit
// finds no place left before the end of the field. afterDigit: the character typed just
// before this one was a digit.
bool layTyped(Typing &t, QChar ch, bool afterDigit)
{
    if (ch != kSeparator) {
        int pos = t.caret;
        if (isSeparatorAt(pos))
            ++pos;
        if (pos >= kLength)
            return false;
        t.text[pos] = ch;
        ++pos;
        if (isSeparatorAt(pos))
            ++pos;
        t.caret = pos;
        return true;
    }
    const int pos = t.caret;
    // Right after a separator (the caret has just jumped over it) the typed one only confirms it.
    if (pos == 0 || pos == 3 || pos == 6)
        return true;
    const auto [start, end] = sectionAt(pos);
    if (end == kLength)
        return true;
    if (afterDigit && pos == start + 1) {
        // One digit typed and a slash: that digit is the whole day or month, as in "1/2/2025".
        t.text[start + 1] = t.text[start];
        t.text[start] = u'0';
    } else if (t.text.mid(start, end - start).contains(kBlank)) {
        return true;
    }
    t.caret = end + 1;
    return true;
}

} // namespace

void TDateEdit::typeCharacter(QChar ch)
{
    Typing t{text(), cursorPosition()};
    if (hasSelectedText()) {
        t.caret = ch == kSeparator ? selectionEnd() : selectionStart();
        if (ch != kSeparator)
            for (int i = selectionStart(); i < selectionEnd() && i < kLength; ++i)
                if (!isSeparatorAt(i))
                    t.text[i] = kBlank;
    }
    const Typing before = t;
    const bool afterDigit = !m_typed.isEmpty() && m_typed.back() != kSeparator;
    m_typed += ch;
    if (layTyped(t, ch, afterDigit)) {
        // a slash that changes nothing leaves the selection as it was
        if (t.text != before.text || t.caret != before.caret || ch != kSeparator)
            setMask(t.text, t.caret);
        return;
    }
    // The characters typed in a row no longer fit from where the typing began: they are a
    // whole date typed from the field's start, never digits dropped from a mix of the old
    // date and the new one.
    Typing fresh{kEmptyMask, 0};
    bool fits = true;
    for (qsizetype i = 0; i < m_typed.size(); ++i)
        fits = layTyped(fresh, m_typed[i], i > 0 && m_typed[i - 1] != kSeparator) && fits;
    if (!fits) {
        Beep();
        return;
    }
    setMask(fresh.text, fresh.caret);
}

void TDateEdit::eraseSelection()
{
    m_typed.clear();
    if (!hasSelectedText())
        return;
    QString t = text();
    const int start = selectionStart();
    for (int i = start; i < selectionEnd() && i < kLength; ++i)
        if (!isSeparatorAt(i))
            t[i] = kBlank;
    setMask(t, start);
}

void TDateEdit::backspace()
{
    m_typed.clear();
    if (hasSelectedText()) {
        eraseSelection();
        return;
    }
    int pos = cursorPosition() - 1;
    if (isSeparatorAt(pos))
        --pos;
    if (pos < 0)
        return;
    QString t = text();
    t[pos] = kBlank;
    setMask(t, pos);
}

void TDateEdit::deleteForward()
{
    m_typed.clear();
    if (hasSelectedText()) {
        eraseSelection();
        return;
    }
    const int caret = cursorPosition();
    int pos = caret;
    if (isSeparatorAt(pos))
        ++pos;
    if (pos >= kLength)
        return;
    QString t = text();
    t[pos] = kBlank;
    setMask(t, caret);
}

bool TDateEdit::PasteText(const QString &pasted)
{
    static const QRegularExpression dayFirst(QStringLiteral("^(\\d{1,2})/(\\d{1,2})/(\\d{4})$"));
    static const QRegularExpression digitsOnly(QStringLiteral("^(\\d{2})(\\d{2})(\\d{4})$"));
    static const QRegularExpression isoDate(QStringLiteral("^(\\d{4})-(\\d{2})-(\\d{2})$"));
    m_typed.clear();
    const QString s = pasted.trimmed();
    QString day, month, year;
    if (auto m = dayFirst.match(s); m.hasMatch()) {
        day = m.captured(1), month = m.captured(2), year = m.captured(3);
    } else if (auto m2 = digitsOnly.match(s); m2.hasMatch()) {
        day = m2.captured(1), month = m2.captured(2), year = m2.captured(3);
    } else if (auto m3 = isoDate.match(s); m3.hasMatch()) {
        year = m3.captured(1), month = m3.captured(2), day = m3.captured(3);
    } else {
        Beep();
        return false;
    }
    // An impossible date is kept as pasted: leaving the field says what is wrong with it.
    setMask(day.rightJustified(2, u'0') + kSeparator + month.rightJustified(2, u'0') + kSeparator + year, kLength);
    return true;
}

// ---- calendar ----

QCalendarWidget *TDateEdit::Calendar() const
{
    return m_calendar.data();
}

void TDateEdit::DropDown()
{
    if (!m_calendar) {
        m_calendar = new QCalendarWidget(this);
        m_calendar->setObjectName(QStringLiteral("Calendario"));
        m_calendar->setWindowFlags(Qt::Popup);
        m_calendar->setLocale(QLocale(QLocale::Portuguese, QLocale::Brazil));
        m_calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
        connect(m_calendar, &QCalendarWidget::activated, this, [this](const QDate &d) {
            SetDate(d);
            m_calendar->hide();
            setFocus(Qt::PopupFocusReason);
        });
        connect(m_calendar, &QCalendarWidget::clicked, this, [this](const QDate &d) {
            SetDate(d);
            m_calendar->hide();
            setFocus(Qt::PopupFocusReason);
        });
    }
    const QDate shown = Date().isValid() ? Date() : QDate::currentDate();
    m_calendar->setSelectedDate(shown);
    m_calendar->adjustSize();
    QPoint at = mapToGlobal(QPoint(0, height()));
    if (QScreen *screen = this->screen()) {
        const QRect area = screen->availableGeometry();
        if (at.y() + m_calendar->height() > area.bottom())
            at.setY(mapToGlobal(QPoint(0, 0)).y() - m_calendar->height());
        at.setX(qBound(area.left(), at.x(), area.right() - m_calendar->width()));
    }
    m_calendar->move(at);
    m_calendar->show();
    m_calendar->setFocus(Qt::PopupFocusReason);
}

// ---- focus, mouse, menu ----

void TDateEdit::focusInEvent(QFocusEvent *event)
{
    m_typed.clear();
    QLineEdit::focusInEvent(event);
    // Entered by keyboard the whole date is selected, so that typing replaces it from its
    // start; a click places the caret where the user clicked.
    if (event->reason() != Qt::MouseFocusReason && event->reason() != Qt::PopupFocusReason)
        selectAll();
    m_selectOnClick = event->reason() == Qt::MouseFocusReason;
}

void TDateEdit::mousePressEvent(QMouseEvent *event)
{
    m_typed.clear();
    QLineEdit::mousePressEvent(event);
    // A click that brought the focus beyond the last digit would leave a caret where nothing
    // can be typed: the whole date is selected instead, ready to be typed over.
    if (m_selectOnClick && cursorPosition() >= kLength)
        selectAll();
    m_selectOnClick = false;
}

void TDateEdit::focusOutEvent(QFocusEvent *event)
{
    m_selectOnClick = false;
    QLineEdit::focusOutEvent(event);
    switch (event->reason()) {
    case Qt::TabFocusReason:
    case Qt::BacktabFocusReason:
    case Qt::MouseFocusReason:
    case Qt::ShortcutFocusReason:
    case Qt::OtherFocusReason:
        break;
    default:
        // Another window (a message, the calendar pop-up) took the focus; the user has not
        // left the field.
        return;
    }
    if (!isVisible())
        return;
    TForm::RunLeaveHandling(this, [this] { checkOnExit(); });
}

void TDateEdit::checkOnExit()
{
    if (Date().isValid())
        return;
    const QString name = DisplayName.isEmpty() ? objectName() : DisplayName;
    setFocus(Qt::OtherFocusReason);
    selectAll();
    app::ShowMessage(InvalidDateMessage(name, text()));
    setFocus(Qt::OtherFocusReason);
    app::Abort();
}

void TDateEdit::contextMenuEvent(QContextMenuEvent *event)
{
    std::unique_ptr<QMenu> menu(createStandardContextMenu());
    // Only the mask may change the text: paste, cut and delete go through it, the rest of
    // the editing entries (undo, redo) are left out.
    for (QAction *action : menu->actions()) {
        const QString name = action->objectName();
        if (name == QLatin1String("edit-paste")) {
            action->disconnect();
            action->setEnabled(!QApplication::clipboard()->text().isEmpty());
            connect(action, &QAction::triggered, this,
                    [this] { app::Guard(this, [this] { PasteText(QApplication::clipboard()->text()); }); });
        } else if (name == QLatin1String("edit-cut")) {
            action->disconnect();
            connect(action, &QAction::triggered, this, [this] {
                copy();
                eraseSelection();
            });
        } else if (name == QLatin1String("edit-delete")) {
            action->disconnect();
            connect(action, &QAction::triggered, this, [this] { eraseSelection(); });
        } else if (name == QLatin1String("edit-undo") || name == QLatin1String("edit-redo")) {
            action->setVisible(false);
        }
    }
    menu->exec(event->globalPos());
}

} // namespace forms
