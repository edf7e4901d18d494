#pragma once
// The masked date entry: "__/__/____" in the module's date format, digits filling the mask
// from the caret, a calendar pop-up, and a check on leaving that refuses an impossible or
// incomplete date instead of turning it into another one. A slash after one digit of the day
// or month makes that digit the whole section ("1/2/2025" is 01/02/2025, typed or pasted);
// digits typed in a row that run past the end of the field are a new date typed from its
// start, so eight digits typed from any caret place give the date typed.

#include <QDate>
#include <QLineEdit>
#include <QPointer>
#include <QString>

class QCalendarWidget;

namespace forms {

class TDateEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit TDateEdit(QWidget *parent = nullptr);

    // The date the field shows; invalid while the field holds no whole, possible date.
    QDate Date() const;
    // Shows the date; an invalid date empties the mask.
    void SetDate(const QDate &date);
    QString Text() const { return text(); }
    // The name the refusal message gives the field ("Período Aprovação (data inicial)").
    QString DisplayName;

    // Puts a pasted text into the field: "31/12/2025", "31122025" or "2025-12-31"; anything
    // else is refused with a beep. Returns whether the text was taken.
    bool PasteText(const QString &text);
    // The calendar pop-up, shown below the field; choosing a day sets the date.
    void DropDown();
    QCalendarWidget *Calendar() const;

    // The message of the refusal on leaving, for a field text that is no possible date.
    static QString InvalidDateMessage(const QString &displayName, const QString &text);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    // A digit or a slash typed at the caret (over the selection).
    void typeCharacter(QChar ch);
    void eraseSelection();
    void backspace();
    void deleteForward();
    void setMask(const QString &text, int caret);
    void checkOnExit();

    QPointer<QCalendarWidget> m_calendar;
    bool m_selectOnClick = false;
    // The digits and slashes typed in a row since the caret was last placed otherwise (a
    // click, a cursor key, an erasure, a paste, a date set by code).
    QString m_typed;
};

} // namespace forms
