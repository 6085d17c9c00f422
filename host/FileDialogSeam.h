#pragma once

#include <QString>
#include <functional>

class QWidget;

// Asks the user for a file name to save to. The real dialog is a QFileDialog shown through
// ShowModal; tests replace the whole question with a handler. Returns the chosen path, or
// empty text when the user cancelled.
QString AskSaveFileName(QWidget* parent, const QString& caption, const QString& proposedName,
                        const QString& filter);

using SaveFileNameHandler =
    std::function<QString(QWidget* parent, const QString& caption, const QString& proposedName,
                          const QString& filter)>;
// An empty handler restores the real dialog. Returns the previous handler.
SaveFileNameHandler SetSaveFileNameHandler(SaveFileNameHandler handler);
