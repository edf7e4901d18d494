#include "Forms.h"

#include "Controls.h"
#include "platform/app/Application.h"
#include "platform/app/Dialogs.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QLineEdit>
#include <QScreen>

#include <stdexcept>

#include <utility>

namespace forms {

namespace {

BeepSeam &beepSeam()
{
    static BeepSeam s;
    return s;
}

const char *const kAlignProperty = "forms_align";
const char *const kPopupProperty = "forms_popup";

// The first enabled item of the menu whose shortcut is the pressed key.
// The main Enter and the keypad's Enter are one key for every shortcut.
QKeySequence SameEnter(const QKeySequence &sequence)
{
    if (sequence.count() == 1 && sequence[0].key() == Qt::Key_Enter)
        return QKeySequence(QKeyCombination(sequence[0].keyboardModifiers(), Qt::Key_Return));
    return sequence;
}

TMenuItem *MatchingItem(const QMenu *menu, const QKeySequence &pressed)
{
    if (!menu)
        return nullptr;
    for (TMenuItem *item : static_cast<const TPopupMenu *>(menu)->Items())
        if (!item->shortcut().isEmpty() && SameEnter(item->shortcut()) == pressed && item->isEnabled())
            return item;
    return nullptr;
}

} // namespace

QChar KeyChar(const QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return QChar(13);
    case Qt::Key_Escape:
        return QChar(27);
    case Qt::Key_Backspace:
        return QChar(8);
    case Qt::Key_Tab:
        return QChar(9);
    default:
        break;
    }
    // A Ctrl combination (Ctrl+A, Ctrl+Z, Ctrl+C) is an editing key or a shortcut, and Delete
    // (U+007F) edits too: the edit handles them, no character filter sees them. AltGr, which
    // some platforms report as Ctrl+Alt, still types its character.
    const Qt::KeyboardModifiers mods = event->modifiers();
    if ((mods & Qt::ControlModifier) && !(mods & Qt::AltModifier))
        return QChar();
    const QString text = event->text();
    if (text.size() != 1 || !text.at(0).isPrint())
        return QChar();
    return text.at(0);
}

int KeyFor(QChar ch)
{
    switch (ch.unicode()) {
    case 13: return Qt::Key_Return;
    case 27: return Qt::Key_Escape;
    case 8: return Qt::Key_Backspace;
    case 9: return Qt::Key_Tab;
    default: return ch.isPrint() ? static_cast<int>(ch.toUpper().unicode()) : 0;
    }
}

void Beep()
{
    if (beepSeam())
        beepSeam()();
    else
        QApplication::beep();
}

BeepSeam SetBeepSeam(BeepSeam seam)
{
    return std::exchange(beepSeam(), std::move(seam));
}

void SetAlign(QWidget *control, TAlign align)
{
    control->setProperty(kAlignProperty, static_cast<int>(align));
    if (control->parentWidget())
        ArrangeAligned(control->parentWidget());
}

TAlign GetAlign(const QWidget *control)
{
    const QVariant v = control->property(kAlignProperty);
    return v.isValid() ? static_cast<TAlign>(v.toInt()) : TAlign::alNone;
}

void SetPopupMenu(QWidget *control, TPopupMenu *menu)
{
    if (auto *form = qobject_cast<TForm *>(control)) {
        form->SetPopupMenu(menu);
        return;
    }
    control->setProperty(kPopupProperty, QVariant::fromValue(QPointer<QObject>(menu)));
}

TPopupMenu *PopupMenuOf(const QWidget *control)
{
    if (!control)
        return nullptr;
    if (auto *form = qobject_cast<const TForm *>(control))
        return form->PopupMenu();
    const QVariant v = control->property(kPopupProperty);
    if (!v.isValid())
        return nullptr;
    return qobject_cast<TPopupMenu *>(v.value<QPointer<QObject>>().data());
}

void ArrangeAligned(QWidget *parent)
{
    QRect free = parent->contentsRect();
    std::vector<QWidget *> docked;
    for (QObject *o : parent->children()) {
        auto *w = qobject_cast<QWidget *>(o);
        if (w && !w->isWindow() && GetAlign(w) != TAlign::alNone && !w->isHidden())
            docked.push_back(w);
    }
    // Tops first, then bottoms, sides and the client area, each in creation order.
    for (TAlign pass : {TAlign::alTop, TAlign::alBottom, TAlign::alLeft, TAlign::alRight,
                        TAlign::alClient}) {
        for (QWidget *w : docked) {
            if (GetAlign(w) != pass)
                continue;
            switch (pass) {
            case TAlign::alTop: {
                // A wrapping tool bar is as tall as its rows at the width it gets.
                auto *bar = qobject_cast<TToolBar *>(w);
                const int height = bar && bar->Wrapable() ? bar->heightForWidth(free.width()) : w->height();
                w->setGeometry(free.left(), free.top(), free.width(), height);
                free.setTop(free.top() + height);
                break;
            }
            case TAlign::alBottom:
                w->setGeometry(free.left(), free.bottom() + 1 - w->height(), free.width(), w->height());
                free.setBottom(free.bottom() - w->height());
                break;
            case TAlign::alLeft:
                w->setGeometry(free.left(), free.top(), w->width(), free.height());
                free.setLeft(free.left() + w->width());
                break;
            case TAlign::alRight:
                w->setGeometry(free.right() + 1 - w->width(), free.top(), w->width(), free.height());
                free.setRight(free.right() - w->width());
                break;
            case TAlign::alClient:
                w->setGeometry(free);
                break;
            case TAlign::alNone:
                break;
            }
        }
    }
}

namespace {
// The layouts name the fonts of the platform they were drawn on; give them their metric twins.
void InstallFontSubstitutes()
{
    static const bool done = [] {
        QFont::insertSubstitutions(QStringLiteral("MS Sans Serif"),
                                   {QStringLiteral("Liberation Sans"), QStringLiteral("Arial")});
        QFont::insertSubstitutions(QStringLiteral("Arial"), {QStringLiteral("Liberation Sans")});
        return true;
    }();
    (void)done;
}
} // namespace

TForm::TForm(QWidget *owner) : QDialog(owner)
{
    InstallFontSubstitutes();
    qApp->installEventFilter(this);
    SetBorderStyle(TBorderStyle::bsSizeable);
}

TForm::~TForm()
{
    if (m_modalLoop)
        m_modalLoop->exit();
    if (qApp)
        qApp->removeEventFilter(this);
}

void TForm::AfterConstruction()
{
    if (m_created)
        return;
    // a missing handler fails here, while the window is built, and not when a user clicks
    CheckHandlers();
    m_created = true;
    if (OnCreate)
        OnCreate(this);
}

void TForm::BeforeDestruction()
{
    if (m_destroying)
        return;
    m_destroying = true;
    if (OnDestroy)
        app::Guard(this, [this] { OnDestroy(this); });
}

void Free(TForm *form)
{
    if (!form)
        return;
    form->BeforeDestruction();
    delete form;
}

void TForm::RegisterHandler(const QString &name, TNotifyEvent handler)
{
    m_handlers[name] = std::move(handler);
}

bool TForm::HasHandler(const QString &name) const
{
    const auto it = m_handlers.find(name);
    return it != m_handlers.end() && it->second;
}

void TForm::CheckHandlers() const
{
    for (const QString &name : m_boundHandlers) {
        if (HasHandler(name))
            continue;
        const QString form = objectName().isEmpty() ? QString::fromLatin1(metaObject()->className()) : objectName();
        throw std::logic_error(QStringLiteral("form %1 binds the handler %2, which is not registered")
                                   .arg(form, name)
                                   .toStdString());
    }
}

TNotifyEvent TForm::Handler(const QString &name)
{
    m_boundHandlers.insert(name);
    return [this, name](QObject *sender) {
        auto it = m_handlers.find(name);
        if (it == m_handlers.end() || !it->second)
            throw std::logic_error("handler not found: " + name.toStdString());
        it->second(sender);
    };
}

int TForm::ShowModal()
{
    AfterConstruction();
    m_modalResult = app::mrNone;
    setModal(true);
    QPointer<TForm> self(this);
    m_inModalLoop = true;
    // The show event may already decide the result; then no loop runs at all.
    m_showingModal = true;
    show();
    if (!self)
        return app::mrCancel;
    m_showingModal = false;
    if (m_modalResult != app::mrNone && !closeQuery())
        m_modalResult = app::mrNone;
    if (m_modalResult == app::mrNone && isVisible()) {
        QEventLoop loop;
        m_modalLoop = &loop;
        loop.exec(QEventLoop::DialogExec);
        if (!self)
            return app::mrCancel;
        m_modalLoop = nullptr;
    }
    m_inModalLoop = false;
    if (isVisible())
        QDialog::done(m_modalResult == app::mrCancel ? QDialog::Rejected : m_modalResult);
    return m_modalResult == app::mrNone ? app::mrCancel : m_modalResult;
}

void TForm::Show()
{
    show();
    raise();
    activateWindow();
}

void TForm::Close()
{
    close();
}

void TForm::Release()
{
    deleteLater();
}

void TForm::SetModalResult(int result)
{
    m_modalResult = result;
    // While the window is still being shown the showing itself ends the modal call.
    if (result != app::mrNone && m_inModalLoop && !m_showingModal)
        done(result);
}

bool TForm::closeQuery()
{
    if (!OnCloseQuery)
        return true;
    bool canClose = true;
    app::Guard(this, [&] { OnCloseQuery(this, canClose); });
    return canClose;
}

void TForm::done(int result)
{
    // Closing from the title bar or by Close() counts as cancel, as the toolkit does.
    if (result == QDialog::Rejected && m_modalResult == app::mrNone)
        m_modalResult = app::mrCancel;
    else if (result != QDialog::Rejected)
        m_modalResult = result;
    if (m_showingModal)
        return; // ShowModal closes once the show event is over
    if (!closeQuery()) {
        m_modalResult = app::mrNone;
        return;
    }
    QDialog::done(result);
}

void TForm::hideEvent(QHideEvent *e)
{
    QDialog::hideEvent(e);
    // Only a window that is no longer shown ends its modal showing: a minimised one is still
    // shown (the window system sends it a spontaneous hide) and comes back as it was.
    if (m_modalLoop && !isVisible())
        m_modalLoop->exit();
}

void TForm::SetBorderStyle(TBorderStyle style)
{
    m_border = style;
    Qt::WindowFlags flags = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                            Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    if (style == TBorderStyle::bsSizeable) {
        if (m_minimizeBox)
            flags |= Qt::WindowMinimizeButtonHint;
        if (m_maximizeBox)
            flags |= Qt::WindowMaximizeButtonHint;
        setMinimumSize(0, 0);
        setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    } else {
        setFixedSize(size());
    }
    setWindowFlags(flags);
}

void TForm::SetBorderIcons(bool minimize, bool maximize)
{
    m_minimizeBox = minimize;
    m_maximizeBox = maximize;
    SetBorderStyle(m_border);
}

void TForm::SetClientSize(int width, int height)
{
    if (m_border == TBorderStyle::bsSizeable)
        resize(width, height);
    else
        setFixedSize(width, height);
}

void TForm::SetPopupMenu(TPopupMenu *menu)
{
    m_popup = menu;
}

TPopupMenu *TForm::PopupMenu() const
{
    return static_cast<TPopupMenu *>(m_popup.data());
}

void TForm::AddShortcutMenu(TPopupMenu *menu)
{
    m_shortcutMenus.emplace_back(menu);
}

QWidget *TForm::ActiveControl() const
{
    QWidget *w = focusWidget();
    return w == this ? nullptr : w;
}

void TForm::SetActiveControl(QWidget *control)
{
    QWidget *current = ActiveControl();
    ++m_focusByCode;
    m_leaveError = nullptr;
    if (control)
        control->setFocus(Qt::OtherFocusReason);
    else if (current)
        current->clearFocus();
    --m_focusByCode;
    if (m_leaveError)
        std::rethrow_exception(std::exchange(m_leaveError, nullptr));
}

void TForm::SelectNext(bool forward)
{
    focusNextPrevChild(forward);
}

TForm *TForm::FormOf(const QWidget *control)
{
    return control ? qobject_cast<TForm *>(control->window()) : nullptr;
}

void TForm::RunLeaveHandling(QWidget *control, const std::function<void()> &handling)
{
    TForm *form = FormOf(control);
    if (form && form->m_focusByCode > 0) {
        try {
            handling();
        } catch (...) {
            if (!form->m_leaveError)
                form->m_leaveError = std::current_exception();
        }
        return;
    }
    app::Guard(control, handling);
}

bool TForm::event(QEvent *e)
{
    if (e->type() == QEvent::DeferredDelete)
        BeforeDestruction();
    return QDialog::event(e);
}

void TForm::showEvent(QShowEvent *e)
{
    if (!m_created)
        app::Guard(this, [this] { AfterConstruction(); });
    if (!m_shownOnce) {
        m_shownOnce = true;
        if (Position == TPosition::poScreenCenter) {
            if (QScreen *screen = QGuiApplication::primaryScreen()) {
                QRect frame = frameGeometry();
                frame.moveCenter(screen->availableGeometry().center());
                move(frame.topLeft());
            }
        }
    }
    // The focused control shows its focus from the start, also after a focus move by code,
    // not only once the user has pressed Tab.
    setAttribute(Qt::WA_KeyboardFocusChange);
    QDialog::showEvent(e);
    // A minimised window restored by the window system is not shown anew: its show event
    // would reset what the user has typed.
    if (OnShow && !e->spontaneous())
        app::Guard(this, [this] { OnShow(this); });
}

void TForm::keyPressEvent(QKeyEvent *e)
{
    // Esc and Enter belong to the window's own handlers and menus, never to a default button.
    switch (e->key()) {
    case Qt::Key_Escape:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        e->ignore();
        return;
    default:
        QDialog::keyPressEvent(e);
    }
}

void TForm::resizeEvent(QResizeEvent *e)
{
    QDialog::resizeEvent(e);
    ArrangeAligned(this);
}

void TForm::contextMenuEvent(QContextMenuEvent *e)
{
    if (m_popup)
        m_popup->popup(e->globalPos());
    else
        QDialog::contextMenuEvent(e);
}

bool TForm::handleShortcut(QKeyEvent *e, bool trigger)
{
    const QKeySequence pressed =
        SameEnter(QKeySequence(e->keyCombination().key() | (e->modifiers() & ~Qt::KeypadModifier)));
    TMenuItem *item = nullptr;
    // Nearest carrier first: the focused control, its parents, then the window itself.
    for (QWidget *w = focusWidget(); w && w != this && !item; w = w->parentWidget()) {
        item = MatchingItem(PopupMenuOf(w), pressed);
        if (w->isWindow())
            break;
    }
    if (!item)
        item = MatchingItem(m_popup, pressed);
    for (const auto &menu : m_shortcutMenus) {
        if (item)
            break;
        item = MatchingItem(menu, pressed);
    }
    if (!item)
        return false;
    if (trigger)
        app::Guard(item, [item] { item->Click(); });
    return true;
}

bool TForm::previewKey(QWidget *target, QKeyEvent *e)
{
    bool consumed = false;
    app::Guard(this, [&] {
        // An error in a handler ends the key there, as if it had been swallowed.
        consumed = true;
        int key = e->key();
        if (OnKeyDown) {
            OnKeyDown(this, key, e->modifiers());
            if (key == 0)
                return;
        }
        QChar ch = KeyChar(e);
        if (ch.isNull() || !OnKeyPress) {
            consumed = false;
            return;
        }
        const QChar original = ch;
        OnKeyPress(this, ch);
        if (ch.isNull())
            return;
        if (ch == original) {
            consumed = false;
            return;
        }
        QKeyEvent replaced(QEvent::KeyPress, KeyFor(ch), e->modifiers(), QString(ch));
        m_resending = true;
        QCoreApplication::sendEvent(target, &replaced);
        m_resending = false;
    });
    return consumed;
}

bool TForm::popupCarrierMenu(QWidget *w, QContextMenuEvent *e)
{
    // An edit without a menu of its own keeps its editing menu.
    if (qobject_cast<QLineEdit *>(w) && !PopupMenuOf(w))
        return false;
    for (; w && w != this && !w->isWindow(); w = w->parentWidget()) {
        if (TPopupMenu *menu = PopupMenuOf(w)) {
            menu->popup(e->globalPos());
            return true;
        }
    }
    return false;
}

bool TForm::eventFilter(QObject *watched, QEvent *e)
{
    if (e->type() == QEvent::ContextMenu) {
        auto *w = qobject_cast<QWidget *>(watched);
        if (!w || w->window() != this)
            return false;
        return popupCarrierMenu(w, static_cast<QContextMenuEvent *>(e));
    }
    if (e->type() != QEvent::KeyPress && e->type() != QEvent::ShortcutOverride)
        return false;
    auto *w = qobject_cast<QWidget *>(watched);
    if (!w || m_resending || w->window() != this)
        return false;
    // Only the first receiver: an ignored key travels on to the parents, which must not see
    // the preview a second time.
    QWidget *focus = focusWidget();
    if (w != (focus ? focus : this))
        return false;
    auto *ke = static_cast<QKeyEvent *>(e);
    if (e->type() == QEvent::ShortcutOverride) {
        if (handleShortcut(ke, false)) {
            ke->accept();
            return true;
        }
        return false;
    }
    if (handleShortcut(ke, true))
        return true;
    if (!KeyPreview && w != this)
        return false;
    return previewKey(w, ke);
}

} // namespace forms
