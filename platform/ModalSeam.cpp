#include "platform/ModalSeam.h"

#include <QDialog>

namespace {

ShowModalHandler& CurrentHandler()
{
    static ShowModalHandler handler;
    return handler;
}

}  // namespace

int ShowModal(QDialog* dialog)
{
    if (!dialog)
        return QDialog::Rejected;
    // Copy first: a handler may replace itself while it runs.
    ShowModalHandler handler = CurrentHandler();
    if (handler)
        return handler(dialog);
    return dialog->exec();
}

void SetShowModalHandler(ShowModalHandler handler)
{
    CurrentHandler() = std::move(handler);
}
