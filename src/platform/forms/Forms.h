#pragma once
// The window toolkit's form: a dialog with create, show, key and destroy events, key preview,
// modal results, context menus carried by the window or by its controls (their shortcuts
// resolved from the focused control outwards), handlers bound by name, and focus moves by
// code that run the leave handling of the control losing the focus.

#include <QChar>
#include <QDialog>
#include <QEventLoop>
#include <QPointer>
#include <QKeyEvent>
#include <QMenu>
#include <QString>

#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <vector>

namespace forms {

class TPopupMenu;

// A bound callable taking the sender; readable and replaceable at run time.
using TNotifyEvent = std::function<void(QObject *sender)>;
// Character key event; clearing the character (QChar()) swallows it.
using TKeyPressEvent = std::function<void(QObject *sender, QChar &key)>;
// Key-down event with the key code (Qt::Key) and modifiers; setting key to 0 swallows it.
using TKeyEvent = std::function<void(QObject *sender, int &key, Qt::KeyboardModifiers shift)>;
// Asked before the window closes; clearing canClose keeps it open.
using TCloseQueryEvent = std::function<void(QObject *sender, bool &canClose)>;

// The character a key press carries (Enter is '\r', Esc 27, Backspace 8); none for keys
// without one (arrows, function keys) and for editing keys (Delete, Ctrl combinations),
// which the focused control handles as editing.
QChar KeyChar(const QKeyEvent *event);
// The key code that carries a character in a synthesised key event.
int KeyFor(QChar ch);

// The default system beep, through a seam that tests replace to count beeps.
void Beep();
using BeepSeam = std::function<void()>;
BeepSeam SetBeepSeam(BeepSeam seam);

// Docking of a control inside its parent, as the toolkit's Align property.
enum class TAlign { alNone, alTop, alBottom, alLeft, alRight, alClient };
void SetAlign(QWidget *control, TAlign align);
TAlign GetAlign(const QWidget *control);
// Places the docked children of parent (in creation order), as the toolkit does on resize.
void ArrangeAligned(QWidget *parent);

// The context menu a control carries: shown on a right click in the control (or in a child
// without a menu of its own), and its shortcuts work while the focus is in the control or
// inside it. A key goes to the nearest carrier that has an enabled item for it, from the
// focused control outwards; the window's own menu is the outermost carrier.
void SetPopupMenu(QWidget *control, TPopupMenu *menu);
TPopupMenu *PopupMenuOf(const QWidget *control);

enum class TBorderStyle { bsSingle, bsSizeable, bsDialog };
enum class TPosition { poDesigned, poScreenCenter };

class TForm : public QDialog {
    Q_OBJECT
public:
    explicit TForm(QWidget *owner = nullptr);
    ~TForm() override;

    // Checks the bound handlers and runs the create event once, after the most derived
    // constructor has laid out the window. CreateForm calls it; showing the window calls it
    // too if nobody did.
    void AfterConstruction();
    // Runs the destroy event while the whole window still exists; Free calls it first.
    void BeforeDestruction();

    // Events; a layout binds them by handler name (Handler) or sets them directly.
    TNotifyEvent OnCreate;
    TNotifyEvent OnShow;
    TNotifyEvent OnDestroy;
    TKeyPressEvent OnKeyPress;
    TKeyEvent OnKeyDown;
    // Runs whenever the window is about to close: a modal result, Close(), the title bar.
    TCloseQueryEvent OnCloseQuery;

    // The form sees every key before the focused control does.
    bool KeyPreview = false;

    // Handlers by name: each class of the hierarchy registers its handlers in its constructor;
    // a derived class registering the same name (or overriding the virtual that the base
    // registered) takes the base's place. Handler(name) resolves at every call, so a layout
    // bound in a base constructor reaches the most derived window's handler. Every name the
    // layout binds must be registered once the window is built: AfterConstruction checks it.
    void RegisterHandler(const QString &name, TNotifyEvent handler);
    TNotifyEvent Handler(const QString &name);
    bool HasHandler(const QString &name) const;
    // Throws std::logic_error naming the window and the first name bound by Handler that no
    // class of the window registered.
    void CheckHandlers() const;

    // Showing. A modal result set while the window is being shown (by its show event) ends
    // the modal showing at once, before any event loop runs.
    int ShowModal();
    void Show();
    void Close();
    // Frees the window once the pending events have been processed.
    void Release();
    int ModalResult() const { return m_modalResult; }
    void SetModalResult(int result);
    bool Modal() const { return m_inModalLoop; }

    // Layout settings.
    void SetCaption(const QString &caption) { setWindowTitle(caption); }
    QString Caption() const { return windowTitle(); }
    void SetBorderStyle(TBorderStyle style);
    TBorderStyle BorderStyle() const { return m_border; }
    void SetBorderIcons(bool minimize, bool maximize);
    void SetClientSize(int width, int height);
    TPosition Position = TPosition::poScreenCenter;

    // The window's context menu: shown on a right click, its shortcuts work wherever the focus
    // is inside the window unless a nearer carrier takes the key. Further menus whose
    // shortcuts should work window-wide, after the window's own, can be added.
    void SetPopupMenu(TPopupMenu *menu);
    TPopupMenu *PopupMenu() const;
    void AddShortcutMenu(TPopupMenu *menu);

    // The focused control of this window (none when the window holds the focus itself).
    QWidget *ActiveControl() const;
    // Moves the focus; nullptr removes it from the active control. The control that loses
    // the focus runs its leave handling; an error raised there comes back from this call.
    void SetActiveControl(QWidget *control);
    // Moves the focus to the next control in tab order (the dialog's next-control request).
    void SelectNext(bool forward = true);

    // Used by controls: runs their leave handling. While a focus move by code is under way an
    // error is kept for SetActiveControl to raise; otherwise it goes to the error event.
    static void RunLeaveHandling(QWidget *control, const std::function<void()> &handling);
    static TForm *FormOf(const QWidget *control);

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void done(int result) override;

    void hideEvent(QHideEvent *event) override;

private:
    // Runs the close-query event; false when it keeps the window open.
    bool closeQuery();
    bool handleShortcut(QKeyEvent *event, bool trigger);
    bool popupCarrierMenu(QWidget *target, QContextMenuEvent *event);
    bool previewKey(QWidget *target, QKeyEvent *event);

    std::map<QString, TNotifyEvent> m_handlers;
    std::set<QString> m_boundHandlers;
    bool m_created = false;
    bool m_destroying = false;
    bool m_shownOnce = false;
    bool m_inModalLoop = false;
    bool m_showingModal = false;
    QEventLoop *m_modalLoop = nullptr;
    bool m_resending = false;
    int m_modalResult = 0;
    TBorderStyle m_border = TBorderStyle::bsSizeable;
    bool m_minimizeBox = true;
    bool m_maximizeBox = true;
    QPointer<QMenu> m_popup;
    std::vector<QPointer<QMenu>> m_shortcutMenus;
    int m_focusByCode = 0;
    std::exception_ptr m_leaveError;
};

// Creates a form, lets its constructors lay it out, then checks its handlers and runs its
// create event; a form that fails there is freed before the error goes on.
template <class T, class... Args>
T *CreateForm(Args &&...args)
{
    std::unique_ptr<T> form(new T(std::forward<Args>(args)...));
    form->AfterConstruction();
    return form.release();
}

// Runs the destroy event and deletes the form now.
void Free(TForm *form);

} // namespace forms
