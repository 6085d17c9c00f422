#pragma once

#include <functional>

class QDialog;

// Every modal dialog is shown through ShowModal, so that tests can script it: a handler set
// with SetShowModalHandler receives the dialog instead of the user and returns its result.
int ShowModal(QDialog* dialog);
using ShowModalHandler = std::function<int(QDialog*)>;
void SetShowModalHandler(ShowModalHandler handler);  // empty handler = the real exec()
