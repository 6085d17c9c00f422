#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

class QPrintPreviewDialog;
class QPrinter;
class TDBGridEh;

// Prints a grid: the visible columns in grid order, the rows in the data set's current
// filter and sort order, with the title and the column titles on every page and
// "第 N 页 / 共 M 页" at the foot. Rows are painted straight onto the printer page by page.
//
// Settings:
//   Title    the heading of every page and the document name
//   Preview  on: Execute opens a print preview, from which the user prints or saves a PDF
//            ("保存为PDF" on its tool bar); off: Execute goes to the print dialog directly
// The page is A4, turned to landscape when the grid is wider than a portrait page; a table
// still wider than the page is shrunk to fit.
class TRepPrintAction : public QObject {
    Q_OBJECT
public:
    explicit TRepPrintAction(QObject* owner);
    ~TRepPrintAction() override;

    void SetGrid(TDBGridEh* grid);
    TDBGridEh* Grid() const;

    QString Title;
    bool Preview = false;

    // Shows the preview or the print dialog; true when the user printed.
    bool Execute();
    // Prints to a PDF file without asking; false when the grid is missing or the file
    // cannot be written.
    bool PrintToPdf(const QString& file);
    // Pages of the last print (preview, printer or PDF); 0 before the first.
    int PageCount() const { return m_pageCount; }

    // Paints the whole document onto `printer` (the preview's paint request uses it too).
    void PaintDocument(QPrinter* printer);

private:
    bool HasData() const;
    void SetUpPrinter(QPrinter& printer) const;
    void AddSavePdfAction(QPrintPreviewDialog& dialog);
    bool Paint(QPrinter& printer);

    QPointer<TDBGridEh> m_grid;
    int m_pageCount = 0;
};
