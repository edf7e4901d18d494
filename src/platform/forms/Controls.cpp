#include "Controls.h"

#include "platform/app/Application.h"

#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QResizeEvent>

#include <algorithm>

namespace forms {

TPanel *FlatPanel(QWidget *parent, const QString &name, int height, TAlign align)
{
    auto *panel = new TPanel(parent);
    panel->setObjectName(name);
    panel->resize(parent->width(), height);
    panel->SetBevelOuter(TBevelCut::bvNone);
    SetColor(panel, clWhite);
    SetAlign(panel, align);
    return panel;
}

TToolBar *FlatToolBar(QWidget *parent, const QString &name, int buttonWidth, int buttonHeight)
{
    auto *bar = new TToolBar(parent);
    bar->setObjectName(name);
    bar->resize(parent->width(), 30);
    bar->ButtonWidth = buttonWidth;
    bar->ButtonHeight = buttonHeight;
    SetColor(bar, clWhite);
    SetAlign(bar, TAlign::alTop);
    return bar;
}

TBevel *BottomLine(QWidget *parent, const QString &name)
{
    auto *bevel = new TBevel(parent);
    bevel->setObjectName(name);
    bevel->resize(parent->width(), 3);
    bevel->Shape = TBevelShape::bsBottomLine;
    SetAlign(bevel, TAlign::alBottom);
    return bevel;
}

void SetColor(QWidget *control, const QColor &color)
{
    QPalette p = control->palette();
    p.setColor(QPalette::Window, color);
    p.setColor(QPalette::Button, color);
    control->setPalette(p);
    control->setAutoFillBackground(true);
}

void SetFont(QWidget *control, const QString &family, int pointSize, bool bold, const QColor &color)
{
    QFont f(family, pointSize);
    f.setBold(bold);
    control->setFont(f);
    QPalette p = control->palette();
    p.setColor(QPalette::WindowText, color);
    p.setColor(QPalette::ButtonText, color);
    p.setColor(QPalette::Text, color);
    control->setPalette(p);
}

// ---- TPanel ----

TPanel::TPanel(QWidget *parent) : QFrame(parent)
{
    SetBevelOuter(TBevelCut::bvRaised);
}

void TPanel::SetBevelOuter(TBevelCut cut)
{
    m_outer = cut;
    const int w = (m_outer != TBevelCut::bvNone) + (m_inner != TBevelCut::bvNone);
    setContentsMargins(w, w, w, w);
    update();
}

void TPanel::SetBevelInner(TBevelCut cut)
{
    m_inner = cut;
    SetBevelOuter(m_outer);
}

void TPanel::resizeEvent(QResizeEvent *e)
{
    QFrame::resizeEvent(e);
    ArrangeAligned(this);
}

void TPanel::paintEvent(QPaintEvent *e)
{
    QFrame::paintEvent(e);
    QPainter p(this);
    QRect r = rect().adjusted(0, 0, -1, -1);
    auto drawBevel = [&](TBevelCut cut) {
        if (cut == TBevelCut::bvNone)
            return;
        const QColor light = palette().color(QPalette::Light);
        const QColor dark = palette().color(QPalette::Dark);
        const QColor topLeft = cut == TBevelCut::bvRaised ? light : dark;
        const QColor bottomRight = cut == TBevelCut::bvRaised ? dark : light;
        p.setPen(topLeft);
        p.drawLine(r.topLeft(), r.topRight());
        p.drawLine(r.topLeft(), r.bottomLeft());
        p.setPen(bottomRight);
        p.drawLine(r.bottomLeft(), r.bottomRight());
        p.drawLine(r.topRight(), r.bottomRight());
        r.adjust(1, 1, -1, -1);
    };
    drawBevel(m_outer);
    drawBevel(m_inner);
    if (!m_caption.isEmpty()) {
        p.setPen(palette().color(QPalette::WindowText));
        p.drawText(contentsRect(), Qt::AlignCenter, m_caption);
    }
}

// ---- TBevel ----

TBevel::TBevel(QWidget *parent) : QWidget(parent)
{
}

void TBevel::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const QColor shadow = palette().color(QPalette::Dark);
    const QColor light = palette().color(QPalette::Light);
    const QRect r = rect();
    switch (Shape) {
    case TBevelShape::bsBottomLine:
        p.setPen(shadow);
        p.drawLine(r.left(), r.bottom() - 1, r.right(), r.bottom() - 1);
        p.setPen(light);
        p.drawLine(r.left(), r.bottom(), r.right(), r.bottom());
        break;
    case TBevelShape::bsTopLine:
        p.setPen(shadow);
        p.drawLine(r.left(), r.top(), r.right(), r.top());
        p.setPen(light);
        p.drawLine(r.left(), r.top() + 1, r.right(), r.top() + 1);
        break;
    case TBevelShape::bsBox:
    case TBevelShape::bsFrame:
        p.setPen(shadow);
        p.drawRect(r.adjusted(0, 0, -1, -1));
        break;
    }
}

// ---- TLabel ----

TLabel::TLabel(const QString &caption, QWidget *parent) : QLabel(caption, parent)
{
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
}

// ---- TSpeedButton ----

TSpeedButton::TSpeedButton(QWidget *parent) : QToolButton(parent)
{
    setAutoRaise(true);
    setFocusPolicy(Qt::NoFocus);
    setToolButtonStyle(Qt::ToolButtonTextOnly);
    connect(this, &QToolButton::clicked, this, [this] { app::Guard(this, [this] { Click(); }); });
}

void TSpeedButton::Click()
{
    if (OnClick)
        OnClick(this);
}

void TSpeedButton::SetGlyphAbove(bool above)
{
    setToolButtonStyle(above ? Qt::ToolButtonTextUnderIcon : Qt::ToolButtonTextOnly);
}

// ---- TToolBar ----

TToolBar::TToolBar(QWidget *parent) : QWidget(parent)
{
}

void TToolBar::AddControl(QWidget *control)
{
    control->setParent(this);
    m_controls.push_back(control);
    control->show();
    arrange();
    // A wrapping bar already docked takes the rows the new control may need.
    if (m_wrap && parentWidget() && GetAlign(this) != TAlign::alNone && heightForWidth(width()) != height())
        ArrangeAligned(parentWidget());
}

void TToolBar::SetWrapable(bool wrap)
{
    m_wrap = wrap;
    m_rowHeight = height();
    arrange();
}

int TToolBar::heightForWidth(int width) const
{
    if (!m_wrap)
        return height();
    return m_rowHeight + (layoutRows(width, false) - 1) * ButtonHeight;
}

QWidget *TToolBar::AddDivider(int width, const QString &name)
{
    auto *divider = new QWidget(this);
    divider->setObjectName(name);
    divider->resize(width, ButtonHeight);
    m_dividers.push_back(divider);
    AddControl(divider);
    return divider;
}

void TToolBar::resizeEvent(QResizeEvent *e)
{
    QWidget::resizeEvent(e);
    arrange();
    // Docked children (a border line) keep to their edge.
    ArrangeAligned(this);
}

void TToolBar::arrange()
{
    if (!m_wrap) {
        int x = 0;
        for (QWidget *c : m_controls) {
            if (c->isHidden())
                continue;
            c->move(x, 0);
            x += c->width();
        }
        return;
    }
    layoutRows(width(), true);
}

int TToolBar::layoutRows(int width, bool place) const
{
    int x = 0;
    int row = 0;
    for (QWidget *c : m_controls) {
        if (c->isHidden())
            continue;
        const bool divider = std::find(m_dividers.begin(), m_dividers.end(), c) != m_dividers.end();
        if (divider && (x == 0 || x + c->width() > width)) {
            // Parked at the row's end, where it takes no room.
            if (place)
                c->move(std::max(width, x), row * ButtonHeight);
            continue;
        }
        if (x > 0 && x + c->width() > width) {
            ++row;
            x = 0;
        }
        if (place)
            c->move(x, row * ButtonHeight);
        x += c->width();
    }
    return row + 1;
}

// ---- TMenuItem / TPopupMenu ----

TMenuItem::TMenuItem(const QString &caption, QObject *parent) : QAction(caption, parent)
{
    connect(this, &QAction::triggered, this, [this] { app::Guard(this, [this] { Click(); }); });
}

void TMenuItem::Click()
{
    if (OnClick)
        OnClick(this);
}

TPopupMenu::TPopupMenu(QWidget *parent) : QMenu(parent)
{
}

TMenuItem *TPopupMenu::AddItem(const QString &name, const QString &caption,
                               const QKeySequence &shortcut)
{
    auto *item = new TMenuItem(caption, this);
    item->setObjectName(name);
    // The owning window matches the shortcut itself, wherever its focus is; Qt's own
    // shortcut map must not see it a second time.
    item->setShortcut(shortcut);
    item->setShortcutContext(Qt::WidgetShortcut);
    addAction(item);
    return item;
}

QAction *TPopupMenu::AddSeparator(const QString &name)
{
    QAction *sep = addSeparator();
    sep->setObjectName(name);
    return sep;
}

std::vector<TMenuItem *> TPopupMenu::Items() const
{
    std::vector<TMenuItem *> out;
    for (QAction *a : actions())
        if (auto *item = qobject_cast<TMenuItem *>(a))
            out.push_back(item);
    return out;
}

// ---- TCustomEdit ----

TCustomEdit::TCustomEdit(QWidget *parent) : QLineEdit(parent)
{
    connect(this, &QLineEdit::textChanged, this, [this] {
        if (OnChange)
            app::Guard(this, [this] { OnChange(this); });
    });
}

int TCustomEdit::SelStart() const
{
    return hasSelectedText() ? selectionStart() : cursorPosition();
}

int TCustomEdit::SelLength() const
{
    return hasSelectedText() ? static_cast<int>(selectedText().size()) : 0;
}

void TCustomEdit::doEnter()
{
    if (OnEnter)
        app::Guard(this, [this] { OnEnter(this); });
}

void TCustomEdit::doExit()
{
    if (OnExit)
        TForm::RunLeaveHandling(this, [this] { OnExit(this); });
}

bool TCustomEdit::WindowActivationOnly(const QFocusEvent *e)
{
    if (e->lostFocus()) {
        m_awayWithWindow = e->reason() == Qt::ActiveWindowFocusReason;
        return m_awayWithWindow;
    }
    // The first focus of a window that opens also comes with its activation: that one enters.
    const bool back = m_awayWithWindow && e->reason() == Qt::ActiveWindowFocusReason;
    m_awayWithWindow = false;
    return back;
}

void TCustomEdit::focusInEvent(QFocusEvent *e)
{
    QLineEdit::focusInEvent(e);
    if (!WindowActivationOnly(e))
        doEnter();
}

void TCustomEdit::focusOutEvent(QFocusEvent *e)
{
    QLineEdit::focusOutEvent(e);
    if (!WindowActivationOnly(e))
        doExit();
}

bool TCustomEdit::runKeyEvents(QKeyEvent *e, QChar &ch)
{
    if (OnKeyDown) {
        int key = e->key();
        OnKeyDown(this, key, e->modifiers());
        if (key == 0)
            return false;
    }
    if (!ch.isNull() && OnKeyPress) {
        OnKeyPress(this, ch);
        if (ch.isNull())
            return false;
    }
    return true;
}

void TCustomEdit::keyPressEvent(QKeyEvent *e)
{
    QChar ch = KeyChar(e);
    const QChar original = ch;
    bool pass = false;
    app::Guard(this, [&] { pass = runKeyEvents(e, ch); });
    if (!pass)
        return;
    if (ch != original) {
        QKeyEvent replaced(QEvent::KeyPress, KeyFor(ch), e->modifiers(), QString(ch));
        QLineEdit::keyPressEvent(&replaced);
        return;
    }
    QLineEdit::keyPressEvent(e);
}

// ---- TCustomMemo ----

TCustomMemo::TCustomMemo(QWidget *parent) : QPlainTextEdit(parent)
{
    setTabChangesFocus(true);
}

void TCustomMemo::focusOutEvent(QFocusEvent *e)
{
    QPlainTextEdit::focusOutEvent(e);
    if (OnExit)
        TForm::RunLeaveHandling(this, [this] { OnExit(this); });
}

// ---- TCheckBox ----

TCheckBox::TCheckBox(const QString &caption, QWidget *parent) : QCheckBox(caption, parent)
{
}

// ---- TPrintDialog ----

TPrintDialog::TPrintDialog(QWidget *owner) : QObject(owner), m_owner(owner)
{
}

TPrintDialog::~TPrintDialog() = default;

QPrinter *TPrintDialog::Printer()
{
    if (!m_printer)
        m_printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    return m_printer.get();
}

bool TPrintDialog::Execute()
{
    QPrintDialog dialog(Printer(), m_owner);
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, PageRangeOption);
    return dialog.exec() == QDialog::Accepted;
}

} // namespace forms
