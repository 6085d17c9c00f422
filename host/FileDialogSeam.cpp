/*
 * Answers a request for a save path either through an installed handler or through a modal
 * QFileDialog. The handler is one process-wide value, and while it is empty the dialog is used.
 * Both ways return empty text for a cancelled question.
 */
#include "host/FileDialogSeam.h"

#include "platform/ModalSeam.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStringList>
#include <utility>

namespace {

SaveFileNameHandler& CurrentHandler()
{
    // A local static is built on first use, so the handler can be set during static initialisation
    // elsewhere.
    static SaveFileNameHandler handler;
    return handler;
}

QString AskWithDialog(QWidget* parent, const QString& caption, const QString& proposedName,
                      const QString& filter)
{
    QFileDialog dialog(parent, caption, QString(), filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // The non-native dialog behaves the same on every desktop and can be scripted.
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    // A bare name starts in the user's documents rather than wherever the program runs.
    if (QFileInfo(proposedName).isRelative()) {
        const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        dialog.setDirectory(QFileInfo(documents).isDir() ? documents : QDir::homePath());
    }
    dialog.selectFile(proposedName);
    // With "list.xml" proposed, a user who types "march" gets "march.xml".
    const QString suffix = QFileInfo(proposedName).suffix();
    if (!suffix.isEmpty())
        dialog.setDefaultSuffix(suffix);
    if (ShowModal(&dialog) != QDialog::Accepted)
        return {};
    const QStringList files = dialog.selectedFiles();
    return files.isEmpty() ? QString() : files.first();
}

}  // namespace

QString AskSaveFileName(QWidget* parent, const QString& caption, const QString& proposedName,
                        const QString& filter)
{
    // The call runs on a copy, so a handler may replace itself through SetSaveFileNameHandler
    // while it is running.
    SaveFileNameHandler handler = CurrentHandler();
    if (handler)
        return handler(parent, caption, proposedName, filter);
    return AskWithDialog(parent, caption, proposedName, filter);
}

SaveFileNameHandler SetSaveFileNameHandler(SaveFileNameHandler handler)
{
    return std::exchange(CurrentHandler(), std::move(handler));
}
