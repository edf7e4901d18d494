#pragma once
// Helpers shared by the tests: driving modal windows from inside their loop and observing
// message boxes.

#include "platform/app/Dialogs.h"

#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <vector>

namespace testsupport {

// Runs `action` on the active modal widget as soon as one shows (checked on a timer), once.
// Use before the call that opens the modal window. The action never runs after the test
// function (and data row) that set it up has finished, so it may capture its locals.
void OnNextModal(std::function<void(QWidget *modal)> action, int timeoutMs = 10000);

// Records every message box instead of showing it, answering with `answer`.
class MessageRecorder {
public:
    explicit MessageRecorder(int answer = app::mrOk);
    ~MessageRecorder();
    MessageRecorder(const MessageRecorder &) = delete;
    MessageRecorder &operator=(const MessageRecorder &) = delete;

    std::vector<app::MessageRequest> messages;
    int answer;
    // Called when a message box would show; lets a test act while the "box" is up.
    std::function<void(const app::MessageRequest &)> onMessage;
    QStringList texts() const;

private:
    app::MessageSeam m_previous;
};

// Types `keys` into the widget as the X11 keyboard sends them: plain characters as they
// stand, and named keys in braces with the text the keyboard gives them: {Del} (U+007F),
// {KpDel} (keypad, no text), {Shift+Del} (U+007F), {Ctrl+A} (U+0001), {Ctrl+Z} (U+001A),
// {Ctrl+L}, {Ctrl+P}, {Esc}, {Enter}, {Backspace}, {Home}, {End}. Each goes through the
// application, so the window's key preview and shortcuts see it first.
void TypeKeys(QWidget *widget, const QString &keys);

// Sets the Brazilian locale as the default for number and date formatting.
void UseBrazilianLocale();

// An XLSX workbook read back by an independent reader (openpyxl, tests/support/xlsx_dump.py):
// "sheets" (the workbook's sheet names), "sheet", "title", "subject", "creator" lines, a "width"
// line per column (letter, width), then one "row" line per row whose cells are type|value|number
// format (n number, s text, d date; empty for an empty cell), tab separated. The first
// worksheet, or the one named. On failure, one line starting with "error".
QStringList ReadXlsx(const QString &file, const QString &sheet = QString());

} // namespace testsupport
