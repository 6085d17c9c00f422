/*
 * Shows a message box described by Windows-style flags and returns the id of the button chosen,
 * unless an installed handler answers instead. The handler lives in one static that kyMsgBox reads
 * on each call and SetMsgBoxHandler exchanges. For the real box, bit masks split the flags into
 * icon, button set and default button, and the clicked button is mapped back to its id.
 */
#include "host/kyMsgBox.h"

#include "platform/ModalSeam.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <algorithm>
#include <utility>
#include <vector>

namespace {

MsgBoxHandler& CurrentHandler()
{
    static MsgBoxHandler handler;
    return handler;
}

QMessageBox::Icon IconOf(int flags)
{
    // Only the second hex digit counts here: flags 52 (0x34) give 48, a warning, and leave 4,
    // Yes/No, to ButtonsOf.
    switch (flags & 0xF0) {
    case 16: return QMessageBox::Critical;
    case 32: return QMessageBox::Question;
    case 48: return QMessageBox::Warning;
    case 64: return QMessageBox::Information;
    default: return QMessageBox::NoIcon;
    }
}

struct ButtonSpec {
    QString text;
    int id;
    QMessageBox::ButtonRole role;
};

std::vector<ButtonSpec> ButtonsOf(int flags)
{
    const ButtonSpec ok{QStringLiteral("确定"), kyIdOk, QMessageBox::AcceptRole};
    const ButtonSpec cancel{QStringLiteral("取消"), kyIdCancel, QMessageBox::RejectRole};
    const ButtonSpec yes{QStringLiteral("是"), kyIdYes, QMessageBox::YesRole};
    const ButtonSpec no{QStringLiteral("否"), kyIdNo, QMessageBox::NoRole};
    const ButtonSpec retry{QStringLiteral("重试"), kyIdRetry, QMessageBox::AcceptRole};
    // The order within each list matters: the default button is picked by index and the last entry
    // is the first choice for Esc. A value not listed, such as 2, gets a lone OK.
    switch (flags & 0x0F) {
    case 1: return {ok, cancel};
    case 3: return {yes, no, cancel};
    case 4: return {yes, no};
    case 5: return {retry, cancel};
    default: return {ok};
    }
}

int ShowRealBox(const QString& text, const QString& caption, int flags)
{
    QMessageBox box(IconOf(flags), caption, text, QMessageBox::NoButton, QApplication::activeWindow());
    const std::vector<ButtonSpec> specs = ButtonsOf(flags);
    std::vector<std::pair<QAbstractButton*, int>> buttons;
    for (const ButtonSpec& button : specs)
        buttons.emplace_back(box.addButton(button.text, button.role), button.id);

    // Default button: the first unless MB_DEFBUTTON2/3 (0x100, 0x200) asks otherwise.
    const size_t defaultIndex = std::min<size_t>((flags & 0x300) >> 8, buttons.size() - 1);
    // The index is capped at the last button: 0x200 asks for index 2, which with Yes/No becomes 1,
    // the No button.
    box.setDefaultButton(qobject_cast<QPushButton*>(buttons[defaultIndex].first));
    // Esc and the close box answer Cancel when there is one, else the only button.
    QAbstractButton* escape = buttons.back().first;
    // Yes/No has no Cancel, so there Esc stays on the last button, No.
    for (const auto& [button, id] : buttons)
        if (id == kyIdCancel)
            escape = button;
    box.setEscapeButton(escape);

    ShowModal(&box);
    QAbstractButton* clicked = box.clickedButton();
    // A box that ended without a click answers as Esc would.
    if (!clicked)
        clicked = escape;
    for (const auto& [button, id] : buttons)
        if (button == clicked)
            return id;
    return kyIdCancel;
}

}  // namespace

int kyMsgBox(const QString& text, const QString& caption, int flags)
{
    // Called through a copy, so a handler that installs another one while it runs is not destroyed
    // during its own call.
    MsgBoxHandler handler = CurrentHandler();
    if (handler)
        return handler(text, caption, flags);
    return ShowRealBox(text, caption, flags);
}

MsgBoxHandler SetMsgBoxHandler(MsgBoxHandler handler)
{
    return std::exchange(CurrentHandler(), std::move(handler));
}
