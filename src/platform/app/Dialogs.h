#pragma once
// Message boxes, plain and typed, through a seam that tests replace to observe and answer.

#include <QString>

#include <functional>

namespace app {

enum class TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };

enum TMsgDlgBtn : int {
    mbYes = 1 << 0,
    mbNo = 1 << 1,
    mbOK = 1 << 2,
    mbCancel = 1 << 3,
    mbAbort = 1 << 4,
    mbRetry = 1 << 5,
    mbIgnore = 1 << 6,
};

enum TModalResult : int {
    mrNone = 0, mrOk = 1, mrCancel = 2, mrAbort = 3, mrRetry = 4, mrIgnore = 5, mrYes = 6, mrNo = 7,
};

struct MessageRequest {
    QString caption;
    QString text;
    TMsgDlgType type = TMsgDlgType::mtCustom;
    int buttons = mbOK;
};

// Returns the modal result of the pressed button.
using MessageSeam = std::function<int(const MessageRequest &)>;
// Replaces the way message boxes are shown; returns the previous seam. An empty seam
// restores the real message boxes.
MessageSeam SetMessageSeam(MessageSeam seam);

// Typed message box with a set of buttons.
int MessageDlg(const QString &text, TMsgDlgType type, int buttons);
// The plain message box: no icon, a single OK button, the application's title as caption.
void ShowMessage(const QString &text);

} // namespace app
