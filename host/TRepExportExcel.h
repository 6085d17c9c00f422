#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>

class QProgressDialog;
class TDBGridEh;

// Opens a written file; tests replace it so that nothing is launched.
using OpenFileHandler = std::function<void(const QString& file)>;

// Exports a grid to an .xlsx workbook: a title row, the visible columns in grid order with
// their titles, the rows in the data set's current filter and sort order, the texts the grid
// shows (pick-list names, not codes), numeric fields as numbers and the grid's column widths.
//
// Settings:
//   Title           first row of the sheet, and the proposed file name ("<Title>.xlsx")
//   SubTitle        second row of the sheet when it differs from Title (skipped when equal
//                   or empty), and the sheet name
//   ShowProgress    show a progress window while writing long lists
//   OpenAfterExport open the written file with the desktop's handler afterwards
// Execute asks for the file name, writes to a temporary file in the same folder and renames
// it, so a failed export leaves no partial file. Failures are reported with kyMsgBox (48).
class TRepExportExcel : public QObject {
    Q_OBJECT
public:
    explicit TRepExportExcel(QObject* owner);
    ~TRepExportExcel() override;

    void SetGrid(TDBGridEh* grid);
    TDBGridEh* Grid() const;

    QString Title;
    QString SubTitle;
    bool ShowProgress = false;
    bool OpenAfterExport = false;

    // Asks for the file and writes it; true when a file was written.
    bool Execute();
    // Writes to `fileName` without asking (the second half of Execute). On failure returns
    // false and `error` says why; nothing is shown.
    bool ExportToFile(const QString& fileName, QString& error);

    // The rows between two progress updates.
    static constexpr int ProgressStep = 2000;

    // A grid width in pixels as an Excel column width in characters of the default font.
    static double ExcelWidthOfPixels(int pixels);

    // An empty handler restores the desktop's. Returns the previous one.
    static OpenFileHandler SetOpenFileHandler(OpenFileHandler handler);

private:
    QObject* OwnerOrGrid() const;
    std::unique_ptr<QProgressDialog> CreateProgress() const;
    static void OpenExportedFile(const QString& file);

    QPointer<TDBGridEh> m_grid;
};
