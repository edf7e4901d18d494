#pragma once
// Standard controls of the window toolkit: panels, bevels, labels, tool bars with flat speed
// buttons, context menus with shortcuts, single- and multi-line edits, check boxes and the
// printer dialog.

#include "Forms.h"

#include <QAction>
#include <QCheckBox>
#include <QColor>
#include <QFrame>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QToolButton>

#include <memory>
#include <vector>

class QPrinter;

namespace forms {

inline const QColor clNavy = QColor(0, 0, 128);
inline const QColor clWhite = QColor(255, 255, 255);

// Sets the background colour of a control (filled, not inherited from the parent).
void SetColor(QWidget *control, const QColor &color);
// Font as the layouts give it: family, size in points, bold, colour.
void SetFont(QWidget *control, const QString &family, int pointSize, bool bold = false,
             const QColor &color = QColor(0, 0, 0));

enum class TBevelCut { bvNone, bvLowered, bvRaised };

// A container; docked children are placed when it resizes.
class TPanel : public QFrame {
    Q_OBJECT
public:
    explicit TPanel(QWidget *parent = nullptr);
    void SetBevelOuter(TBevelCut cut);
    void SetBevelInner(TBevelCut cut);
    void SetCaption(const QString &caption) { m_caption = caption; update(); }
    QString Caption() const { return m_caption; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    TBevelCut m_outer = TBevelCut::bvRaised;
    TBevelCut m_inner = TBevelCut::bvNone;
    QString m_caption;
};

enum class TBevelShape { bsBox, bsFrame, bsTopLine, bsBottomLine };

class TBevel : public QWidget {
    Q_OBJECT
public:
    explicit TBevel(QWidget *parent = nullptr);
    TBevelShape Shape = TBevelShape::bsBox;

protected:
    void paintEvent(QPaintEvent *event) override;
};

class TLabel : public QLabel {
    Q_OBJECT
public:
    explicit TLabel(const QString &caption = QString(), QWidget *parent = nullptr);
    void SetCaption(const QString &caption) { setText(caption); }
    QString Caption() const { return text(); }
};

// A flat button that never takes the focus. Its click handler is a plain field, read and
// replaced at run time; Click() presses it from code.
class TSpeedButton : public QToolButton {
    Q_OBJECT
public:
    explicit TSpeedButton(QWidget *parent = nullptr);
    TNotifyEvent OnClick;
    // Runs the click handler with this button as the sender; errors go to the caller.
    void Click();
    void SetCaption(const QString &caption) { setText(caption); }
    QString Caption() const { return text(); }
    void SetHint(const QString &hint) { setToolTip(hint); }
    QString Hint() const { return toolTip(); }
    // The layouts' button face: bold navy caption, picture slot above it.
    void SetGlyphAbove(bool above);
};

// A tool bar: its controls stand left to right in the order they were added.
class TToolBar : public QWidget {
    Q_OBJECT
public:
    explicit TToolBar(QWidget *parent = nullptr);
    int ButtonWidth = 23;
    int ButtonHeight = 22;
    // Adds a control at the right end (its own size kept).
    void AddControl(QWidget *control);
    // Adds a divider of the given width; returns it so that layouts can name it.
    QWidget *AddDivider(int width, const QString &name = QString());
    const std::vector<QWidget *> &Controls() const { return m_controls; }
    // A wrapping bar moves the controls that do not fit its width to further rows, ButtonHeight
    // apart, and grows by those rows; its height at the call is the height of a single row.
    // Dividers that would start a row or do not fit are left out of a wrapped layout.
    void SetWrapable(bool wrap);
    bool Wrapable() const { return m_wrap; }
    bool hasHeightForWidth() const override { return m_wrap; }
    int heightForWidth(int width) const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void arrange();
    // Places the controls for the given width (or only counts the rows); returns the rows.
    int layoutRows(int width, bool place) const;
    std::vector<QWidget *> m_controls;
    std::vector<QWidget *> m_dividers;
    bool m_wrap = false;
    int m_rowHeight = 0;
};

// The strips the windows' tool bars are built from: white, without bevel, docked to `align`
// with the given height.
TPanel *FlatPanel(QWidget *parent, const QString &name, int height, TAlign align);
TToolBar *FlatToolBar(QWidget *parent, const QString &name, int buttonWidth, int buttonHeight);
// The line under a tool bar, docked to the bottom of its panel.
TBevel *BottomLine(QWidget *parent, const QString &name);

// A context-menu item; its shortcut works through the window that owns the menu.
class TMenuItem : public QAction {
    Q_OBJECT
public:
    explicit TMenuItem(const QString &caption, QObject *parent = nullptr);
    TNotifyEvent OnClick;
    void SetShortCut(const QKeySequence &shortcut) { setShortcut(shortcut); }
    QKeySequence ShortCut() const { return shortcut(); }
    // Runs the click handler with this item as the sender; errors go to the caller.
    void Click();
};

class TPopupMenu : public QMenu {
    Q_OBJECT
public:
    explicit TPopupMenu(QWidget *parent = nullptr);
    TMenuItem *AddItem(const QString &name, const QString &caption,
                       const QKeySequence &shortcut = QKeySequence());
    QAction *AddSeparator(const QString &name);
    std::vector<TMenuItem *> Items() const;
};

// Base of the single-line edits: enter and exit events, the exit running as leave handling.
class TCustomEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit TCustomEdit(QWidget *parent = nullptr);
    TNotifyEvent OnEnter;
    TNotifyEvent OnExit;
    TNotifyEvent OnChange;
    TKeyPressEvent OnKeyPress;
    TKeyEvent OnKeyDown;
    QString Text() const { return text(); }
    void SetText(const QString &t) { setText(t); }
    int SelStart() const;
    int SelLength() const;
    void SetSelStart(int pos) { setCursorPosition(pos); }
    void SelectAll() { selectAll(); }
    bool Ctl3D = true;
    bool BorderSingle = true;

protected:
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    // Runs the key-down event and the key-press event; returns false when they swallowed
    // the key. ch may be changed by the key-press event.
    bool runKeyEvents(QKeyEvent *event, QChar &ch);
    // The exit event, as leave handling (see TForm::RunLeaveHandling).
    void doExit();
    void doEnter();
    // Whether this focus change is only the window losing or regaining the activation
    // (minimised, another window in front): the focus stays with the control, so it is no
    // leaving and no entering, and the control comes back as it was.
    bool WindowActivationOnly(const QFocusEvent *event);

private:
    bool m_awayWithWindow = false;
};

class TEdit : public TCustomEdit {
    Q_OBJECT
public:
    using TCustomEdit::TCustomEdit;
};

// The multi-line text field family: Enter in it starts a new line; Tab leaves it.
class TCustomMemo : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit TCustomMemo(QWidget *parent = nullptr);
    TNotifyEvent OnExit;

protected:
    void focusOutEvent(QFocusEvent *event) override;
};

class TMemo : public TCustomMemo {
    Q_OBJECT
public:
    using TCustomMemo::TCustomMemo;
};

class TCheckBox : public QCheckBox {
    Q_OBJECT
public:
    explicit TCheckBox(const QString &caption = QString(), QWidget *parent = nullptr);
    bool Checked() const { return isChecked(); }
    void SetChecked(bool c) { setChecked(c); }
};

// The printer dialog; Execute shows it modally and answers whether the user confirmed.
class TPrintDialog : public QObject {
    Q_OBJECT
public:
    explicit TPrintDialog(QWidget *owner = nullptr);
    ~TPrintDialog() override;
    bool PageRangeOption = false;
    bool Execute();
    QPrinter *Printer();

private:
    QWidget *m_owner;
    std::unique_ptr<QPrinter> m_printer;
};

} // namespace forms
