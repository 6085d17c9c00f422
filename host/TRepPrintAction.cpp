/*
 * Prints a grid as a titled, ruled table to a printer, through a preview or into a PDF. These
 * routes prepare a QPrinter with SetUpPrinter and meet in Paint, which starts a QPainter and lets
 * a TablePainter draw page after page. The TablePainter measures everything once in its
 * constructor, in device units of the given printer, so the page count and the page contents rest
 * on the same row height. Paint checks the grid again because a preview can request painting
 * repeatedly while it is open.
 */
#include "host/TRepPrintAction.h"

#include "host/FileDialogSeam.h"
#include "host/kyMsgBox.h"
#include "platform/ModalSeam.h"
#include "platform/TADODataSet.h"
#include "platform/TColumnEh.h"
#include "platform/TColumnsEh.h"
#include "platform/TDBGridEh.h"

#include <QAction>
#include <QFontMetricsF>
#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QToolBar>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

constexpr auto SerialField = "_SerialNO";
constexpr double ScreenDpi = 96.0;  // grid widths are screen pixels

// CollectColumns leaves `width` in grid pixels and `left` at 0; the device units hold only after
// PlaceColumns.
struct PrintColumn {
    const TColumnEh* column;
    bool serial;
    QString title;
    Qt::Alignment alignment;
    double left;   // device units from the table's left edge
    double width;  // device units
};

// The families are tried in order, and the ones listed cover Chinese text. A size in points keeps
// its physical height at any printer resolution.
QFont PrintFont(double pointSize, bool bold)
{
    QFont font;
    font.setFamilies({QStringLiteral("SimSun"), QStringLiteral("宋体"), QStringLiteral("Noto Serif CJK SC"),
                      QStringLiteral("Noto Sans CJK SC"), QStringLiteral("WenQuanYi Micro Hei"),
                      QStringLiteral("WenQuanYi Zen Hei")});
    font.setPointSizeF(pointSize);
    font.setBold(bold);
    return font;
}

// Columns of zero width are dropped as well, since there would be no room to paint them.
std::vector<PrintColumn> CollectColumns(const TDBGridEh& grid)
{
    std::vector<PrintColumn> result;
    const TColumnsEh& columns = grid.Columns();
    for (int i = 0; i < columns.Count(); ++i) {
        const TColumnEh* column = columns.Items(i);
        if (!column->Visible() || column->Width() <= 0)
            continue;
        const bool serial = column->FieldName().compare(QLatin1String(SerialField), Qt::CaseInsensitive) == 0;
        if (column->FieldIndex() < 0 && !serial)
            continue;  // the tick column and other painted-only columns hold no data
        result.push_back({column, serial, column->Title().Caption(), column->Alignment(), 0, double(column->Width())});
    }
    return result;
}

// The widths are still pixels here, so 960 of them make 10 inches.
double GridWidthInches(const TDBGridEh& grid)
{
    double pixels = 0;
    for (const PrintColumn& column : CollectColumns(grid))
        pixels += column.width;
    return pixels / ScreenDpi;
}

// Lays the columns out across `pageWidth` device units: the grid's widths at the printer's
// resolution, shrunk together when the table is wider than the page.
void PlaceColumns(std::vector<PrintColumn>& columns, double resolution, double pageWidth)
{
    // At 1200 dpi a column of 96 pixels becomes 1200 units. If the total is 12000 and the page has
    // 9000, each width is multiplied by 0.75, which keeps the proportions. A narrower table is not
    // stretched.
    double total = 0;
    for (PrintColumn& column : columns) {
        column.width = column.width * resolution / ScreenDpi;
        total += column.width;
    }
    const double scale = total > pageWidth && total > 0 ? pageWidth / total : 1.0;
    double left = 0;
    for (PrintColumn& column : columns) {
        column.width *= scale;
        column.left = left;
        left += column.width;
    }
}

// Paints the table page by page; only the rows of the page being painted are read.
class TablePainter {
public:
    TablePainter(const TDBGridEh& grid, QPrinter& printer, QPainter& painter, const QString& title)
        : m_dataSet(*grid.DataSet()), m_painter(painter), m_title(title),
          m_columns(CollectColumns(grid)), m_font(PrintFont(9, false)), m_boldFont(PrintFont(9, true)),
          m_titleFont(PrintFont(14, true))
    {
        // Only the size of the printable area is used, because the painter's origin already lies
        // at its top left corner.
        const QRectF paper = printer.pageLayout().paintRectPixels(printer.resolution());
        m_area = QRectF(0, 0, paper.width(), paper.height());
        PlaceColumns(m_columns, printer.resolution(), m_area.width());
        // The columns touch each other, so the right edge of the last one is the table's width.
        m_tableWidth = m_columns.empty() ? 0 : m_columns.back().left + m_columns.back().width;
        m_tableLeft = (m_area.width() - m_tableWidth) / 2;

        // Measuring against the printer is essential: screen metrics would give rows far too low
        // for its resolution.
        const QFontMetricsF metrics(m_font, &printer);
        m_rowHeight = std::ceil(metrics.height() * 1.5);
        m_padding = metrics.averageCharWidth() / 2;
        m_titleHeight = std::ceil(QFontMetricsF(m_titleFont, &printer).height() * 2);
        m_footHeight = std::ceil(metrics.height() * 2);
        // What is left after title, foot and one heading row is shared by the data rows. An area
        // of 9000 with a title of 500, a foot of 300 and rows of 200 leaves 8000, or 40 rows. The
        // minimum of one row keeps PageCount from dividing by zero.
        const double body = m_area.height() - m_titleHeight - m_footHeight - m_rowHeight;
        m_rowsPerPage = std::max(1, int(body / m_rowHeight));
    }

    int PageCount() const
    {
        const int rows = m_dataSet.RecordCount();
        // Rounds up: 81 rows at 40 a page give (81 + 39) / 40 = 3 pages. An empty data set still
        // gets one page with title and headings.
        return std::max(1, (rows + m_rowsPerPage - 1) / m_rowsPerPage);
    }

    void PaintPage(int page, int pageCount)
    {
        PaintTitle();
        double y = m_titleHeight;
        PaintHeadRow(y);
        y += m_rowHeight;
        // Pages and records both count from 1, so page 3 at 40 rows starts at record 81 and ends
        // at 120 or at the last record. Without records `last` is 0 and the loop does not run.
        const int first = (page - 1) * m_rowsPerPage + 1;
        const int last = std::min(m_dataSet.RecordCount(), first + m_rowsPerPage - 1);
        m_painter.setFont(m_font);
        for (int recNo = first; recNo <= last; ++recNo, y += m_rowHeight)
            PaintRow(recNo, y);
        // y now lies just below the last painted row, so on a short page the lines end there.
        PaintGridLines(m_titleHeight, y);
        PaintFoot(page, pageCount);
    }

private:
    void PaintTitle()
    {
        m_painter.setFont(m_titleFont);
        m_painter.drawText(QRectF(0, 0, m_area.width(), m_titleHeight), Qt::AlignCenter, m_title);
    }

    void PaintHeadRow(double y)
    {
        // The fill comes first, so that the heading text and the grid lines stay on top of it.
        m_painter.fillRect(QRectF(m_tableLeft, y, m_tableWidth, m_rowHeight), QColor(0xE0, 0xE0, 0xE0));
        m_painter.setFont(m_boldFont);
        for (const PrintColumn& column : m_columns)
            PaintText(CellRect(column, y), column.title, Qt::AlignCenter);
    }

    void PaintRow(int recNo, double y)
    {
        for (const PrintColumn& column : m_columns) {
            // The record number is used, so numbering continues from page to page.
            const QString text = column.serial ? QString::number(recNo) : column.column->DisplayText(recNo);
            PaintText(CellRect(column, y), text, column.serial ? Qt::AlignCenter : column.alignment);
        }
    }

    void PaintText(const QRectF& cell, const QString& text, Qt::Alignment alignment)
    {
        if (text.isEmpty())
            return;
        const QRectF inner = cell.adjusted(m_padding, 0, -m_padding, 0);
        // The metrics are those of the painter's current font, so callers must set the font before
        // they call this. Text too long for the cell ends in an ellipsis.
        const QString shown = m_painter.fontMetrics().elidedText(text, Qt::ElideRight, int(inner.width()));
        // An alignment without a horizontal part counts as left; vertically the text is centred in
        // each case.
        const Qt::Alignment horizontal = alignment & Qt::AlignHorizontal_Mask;
        m_painter.drawText(inner, int((horizontal ? horizontal : Qt::AlignLeft) | Qt::AlignVCenter), shown);
    }

    void PaintGridLines(double top, double bottom)
    {
        QPen pen(Qt::black);
        // A sixtieth of the row height, but at least one device unit, so that lines stay visible
        // at low resolutions.
        pen.setWidthF(std::max(1.0, m_rowHeight / 60));
        m_painter.setPen(pen);
        const double right = m_tableLeft + m_tableWidth;
        // The extra 0.5 absorbs rounding from the repeated additions, which could otherwise lose
        // the bottom line.
        for (double y = top; y <= bottom + 0.5; y += m_rowHeight)
            m_painter.drawLine(QPointF(m_tableLeft, y), QPointF(right, y));
        // These are the left edges of the columns; the table's right edge needs the separate line
        // below.
        for (const PrintColumn& column : m_columns)
            m_painter.drawLine(QPointF(m_tableLeft + column.left, top), QPointF(m_tableLeft + column.left, bottom));
        m_painter.drawLine(QPointF(right, top), QPointF(right, bottom));
    }

    void PaintFoot(int page, int pageCount)
    {
        m_painter.setFont(m_font);
        // Placed from the bottom of the area, in the strip the constructor kept free when it
        // counted the rows.
        const QRectF foot(0, m_area.height() - m_footHeight, m_area.width(), m_footHeight);
        m_painter.drawText(foot, Qt::AlignCenter, QStringLiteral("第 %1 页 / 共 %2 页").arg(page).arg(pageCount));
    }

    QRectF CellRect(const PrintColumn& column, double y) const
    {
        return QRectF(m_tableLeft + column.left, y, column.width, m_rowHeight);
    }

    const TADODataSet& m_dataSet;
    QPainter& m_painter;
    QString m_title;
    std::vector<PrintColumn> m_columns;
    QFont m_font;
    QFont m_boldFont;
    QFont m_titleFont;
    QRectF m_area;
    double m_tableWidth = 0;
    double m_tableLeft = 0;
    double m_rowHeight = 0;
    double m_padding = 0;
    double m_titleHeight = 0;
    double m_footHeight = 0;
    int m_rowsPerPage = 1;
};

// "Q1/Q2" gives "Q1_Q2.pdf".
QString PdfNameOf(const QString& title)
{
    QString name = title.trimmed();
    for (QChar& c : name)
        if (QStringLiteral("/\\:*?\"<>|").contains(c) || c.unicode() < 32)
            c = QLatin1Char('_');
    return (name.isEmpty() ? QStringLiteral("打印") : name) + QStringLiteral(".pdf");
}

// Finds the window for dialogs by climbing the parents; null if there is no widget among them.
QWidget* WidgetOf(QObject* object)
{
    for (; object; object = object->parent())
        if (auto* widget = qobject_cast<QWidget*>(object))
            return widget->window();
    return nullptr;
}

}  // namespace

TRepPrintAction::TRepPrintAction(QObject* owner) : QObject(owner) {}

TRepPrintAction::~TRepPrintAction() = default;

void TRepPrintAction::SetGrid(TDBGridEh* grid)
{
    m_grid = grid;
}

TDBGridEh* TRepPrintAction::Grid() const
{
    return m_grid.data();
}

// The common test before any painting. m_grid is a QPointer, so a destroyed grid counts as no
// data.
bool TRepPrintAction::HasData() const
{
    return m_grid && m_grid->DataSet() && m_grid->DataSet()->Active();
}

void TRepPrintAction::SetUpPrinter(QPrinter& printer) const
{
    printer.setDocName(Title);
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setPageMargins(QMarginsF(12, 12, 12, 12), QPageLayout::Millimeter);
    // Landscape when the table does not fit across a portrait page.
    const double portraitInches = (210.0 - 24.0) / 25.4;
    // The 24 is the left and right margin together, so portrait offers 186 / 25.4 = 7.32 inches,
    // or about 703 grid pixels. A table of 800 pixels therefore turns the page; one too wide even
    // for landscape is shrunk by PlaceColumns.
    const bool wide = m_grid && GridWidthInches(*m_grid) > portraitInches;
    printer.setPageOrientation(wide ? QPageLayout::Landscape : QPageLayout::Portrait);
}

bool TRepPrintAction::Execute()
{
    if (!HasData()) {
        kyMsgBox(QStringLiteral("没有可以打印的数据。"), QStringLiteral("打印"), 48);
        return false;
    }
    QPrinter printer(QPrinter::HighResolution);
    SetUpPrinter(printer);
    QWidget* owner = WidgetOf(parent() ? parent() : static_cast<QObject*>(m_grid.data()));
    if (!Preview) {
        QPrintDialog dialog(&printer, owner);
        dialog.setObjectName(QStringLiteral("PrintDialog"));
        if (ShowModal(&dialog) != QDialog::Accepted)
            return false;
        // The dialog has put the user's choices into `printer`, including the page range that
        // Paint reads.
        return Paint(printer);
    }

    QPrintPreviewDialog dialog(&printer, owner);
    dialog.setObjectName(QStringLiteral("PrintPreview"));
    dialog.setWindowTitle(QStringLiteral("打印预览 - %1").arg(Title));
    // The preview requests painting again when its pages must be rebuilt, for instance after a
    // change of orientation, so Paint has to be repeatable.
    connect(&dialog, &QPrintPreviewDialog::paintRequested, this, [this](QPrinter* target) { Paint(*target); });
    AddSavePdfAction(dialog);
    // A PDF saved from the preview accepts the dialog and so counts as success too.
    return ShowModal(&dialog) == QDialog::Accepted;
}

void TRepPrintAction::AddSavePdfAction(QPrintPreviewDialog& dialog)
{
    // The dialog has no accessor for its tool bar, so it is looked up by type. If none is found,
    // the preview simply goes without the button.
    auto* toolBar = dialog.findChild<QToolBar*>();
    if (!toolBar)
        return;
    toolBar->addSeparator();
    QAction* savePdf = toolBar->addAction(QStringLiteral("保存为PDF"));
    savePdf->setObjectName(QStringLiteral("acSavePdf"));
    savePdf->setToolTip(QStringLiteral("保存为PDF文件"));
    // The dialog is the context object, so the connection ends with it and the captured reference
    // is not used afterwards.
    connect(savePdf, &QAction::triggered, &dialog, [this, &dialog] {
        const QString file = AskSaveFileName(&dialog, QStringLiteral("保存为PDF"), PdfNameOf(Title),
                                             QStringLiteral("PDF 文件 (*.pdf)"));
        if (file.isEmpty())
            return;
        // After a failure the preview stays open, so the user can try another name.
        if (!PrintToPdf(file)) {
            kyMsgBox(QStringLiteral("无法写入文件“%1”。").arg(file), QStringLiteral("打印"), 48);
            return;
        }
        dialog.accept();
    });
}

bool TRepPrintAction::PrintToPdf(const QString& file)
{
    if (!HasData())
        return false;
    // A printer of its own leaves the one behind an open preview untouched.
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(file);
    SetUpPrinter(printer);
    return Paint(printer);
}

// For callers that bring their own printer: it is painted as it is, without SetUpPrinter.
void TRepPrintAction::PaintDocument(QPrinter* printer)
{
    if (printer)
        Paint(*printer);
}

bool TRepPrintAction::Paint(QPrinter& printer)
{
    // Reset first, so a run that fails to start leaves a count of 0.
    m_pageCount = 0;
    if (!HasData())
        return false;
    QPainter painter;
    // This fails, for instance, when the PDF file cannot be opened, and PrintToPdf passes the
    // failure on.
    if (!painter.begin(&printer))
        return false;
    TablePainter table(*m_grid, printer, painter, Title);
    const int pages = table.PageCount();
    // A page range chosen in the print dialog limits what is printed; numbering stays whole.
    const int first = printer.fromPage() > 0 ? std::min(printer.fromPage(), pages) : 1;
    // Both limits are 0 when no range was chosen. With 3 pages, a choice of 2 to 9 prints pages 2
    // and 3. `first` never exceeds `pages`, as std::clamp requires.
    const int last = printer.toPage() > 0 ? std::clamp(printer.toPage(), first, pages) : pages;
    for (int page = first; page <= last; ++page) {
        // begin() has already opened the first page, so a new one is needed only between pages.
        if (page > first)
            printer.newPage();
        table.PaintPage(page, pages);
    }
    // The count of the whole document, even if a range limited what was printed.
    m_pageCount = pages;
    return painter.end();
}
