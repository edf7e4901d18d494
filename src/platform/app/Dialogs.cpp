#include "Dialogs.h"

#include "Application.h"

#include <QMessageBox>
#include <QPushButton>

#include <utility>
#include <vector>

namespace app {

namespace {

MessageSeam &seam()
{
    static MessageSeam s;
    return s;
}

int showReal(const MessageRequest &r)
{
    QMessageBox box;
    box.setWindowTitle(r.caption);
    box.setText(r.text);
    switch (r.type) {
    case TMsgDlgType::mtWarning: box.setIcon(QMessageBox::Warning); break;
    case TMsgDlgType::mtError: box.setIcon(QMessageBox::Critical); break;
    case TMsgDlgType::mtInformation: box.setIcon(QMessageBox::Information); break;
    case TMsgDlgType::mtConfirmation: box.setIcon(QMessageBox::Question); break;
    case TMsgDlgType::mtCustom: box.setIcon(QMessageBox::NoIcon); break;
    }
    struct Choice { int flag; QString text; QMessageBox::ButtonRole role; int result; };
    const std::vector<Choice> choices = {
        {mbYes, QStringLiteral("&Sim"), QMessageBox::YesRole, mrYes},
        {mbNo, QStringLiteral("&Não"), QMessageBox::NoRole, mrNo},
        {mbOK, QStringLiteral("OK"), QMessageBox::AcceptRole, mrOk},
        {mbCancel, QStringLiteral("Cancelar"), QMessageBox::RejectRole, mrCancel},
        {mbAbort, QStringLiteral("&Abortar"), QMessageBox::RejectRole, mrAbort},
        {mbRetry, QStringLiteral("&Repetir"), QMessageBox::AcceptRole, mrRetry},
        {mbIgnore, QStringLiteral("&Ignorar"), QMessageBox::AcceptRole, mrIgnore},
    };
    std::vector<std::pair<QAbstractButton *, int>> made;
    for (const auto &c : choices)
        if (r.buttons & c.flag)
            made.emplace_back(box.addButton(c.text, c.role), c.result);
    if (made.empty())
        made.emplace_back(box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole), mrOk);
    box.exec();
    for (const auto &[button, result] : made)
        if (box.clickedButton() == button)
            return result;
    return mrCancel;
}

} // namespace

MessageSeam SetMessageSeam(MessageSeam s)
{
    return std::exchange(seam(), std::move(s));
}

int MessageDlg(const QString &text, TMsgDlgType type, int buttons)
{
    MessageRequest r{Application()->Title(), text, type, buttons};
    return seam() ? seam()(r) : showReal(r);
}

void ShowMessage(const QString &text)
{
    MessageDlg(text, TMsgDlgType::mtCustom, mbOK);
}

} // namespace app
