#pragma once

#include <QString>

class QWidget;

// A small frameless window that says the program is busy. ShowWaitForm shows it (or replaces
// its text when it is up) and paints it at once, so it is seen during the work that follows.
void ShowWaitForm(const QString& text);
void CloseWaitForm();

// The window while it is up, else null (for tests).
QWidget* WaitFormWindow();
QString WaitFormText();
