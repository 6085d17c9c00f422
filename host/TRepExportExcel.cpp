/*
 * Writes the visible data columns of a grid to an .xlsx workbook with libxlsxwriter. Execute asks
 * for a name and passes it to ExportToFile, which collects the columns, lets a SheetWriter fill a
 * temporary file and renames that to the target. The SheetWriter keeps one row counter that runs
 * from the titles through the headings to the data; rows must be written in that order because the
 * workbook works in constant-memory mode. Cancelling and failing both return false, but only a
 * failure fills in the error text.
 */
#include "host/TRepExportExcel.h"

#include "host/FileDialogSeam.h"
#include "host/kyMsgBox.h"
#include "platform/TADODataSet.h"
#include "platform/TColumnEh.h"
#include "platform/TColumnsEh.h"
#include "platform/TDBGridEh.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProgressDialog>
#include <QTemporaryFile>
#include <QUrl>
#include <QWidget>

#include <xlsxwriter.h>

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

namespace {

constexpr auto SerialField = "_SerialNO";

// One column of the sheet. `column` is borrowed from the grid and must stay alive until the last
// row is written.
struct ExportColumn {
    const TColumnEh* column;
    int field;       // -1 for the serial-number column
    bool numeric;    // written as a number
    QString title;
    int widthPixels;
};

// The static is created on first use, so a handler can be set at any time. Returning a reference
// lets SetOpenFileHandler swap the stored one in place.
OpenFileHandler& CurrentOpenHandler()
{
    static OpenFileHandler handler;
    return handler;
}

// Numbers keep their type unless the column shows names for stored codes.
bool WritesNumbers(const TColumnEh& column)
{
    // A column without a field and a checkbox column also go out as display text.
    const FieldDef* field = column.Field();
    const bool namesForCodes = column.KeyList().Count() > 0 && column.PickList().Count() > 0;
    return field && field->IsNumeric() && !namesForCodes && !column.Checkboxes();
}

// The position in the result becomes the Excel column number, so skipped columns leave no gap in
// the sheet.
std::vector<ExportColumn> CollectColumns(const TDBGridEh& grid)
{
    std::vector<ExportColumn> result;
    const TColumnsEh& columns = grid.Columns();
    for (int i = 0; i < columns.Count(); ++i) {
        const TColumnEh* column = columns.Items(i);
        if (!column->Visible())
            continue;
        const bool serial = column->FieldName().compare(QLatin1String(SerialField), Qt::CaseInsensitive) == 0;
        const int field = column->FieldIndex();
        if (field < 0 && !serial)
            continue;  // the tick column and other painted-only columns hold no data
        // A serial column gets field -1 even if the data set has a field of that name, which makes
        // WriteCell number the rows itself.
        result.push_back({column, serial ? -1 : field, serial || WritesNumbers(*column),
                          column->Title().Caption(), column->Width()});
    }
    return result;
}

// Excel sheet names: at most 31 characters, none of []:*?/\ and no apostrophe at either end.
QString SheetNameOf(const QString& text)
{
    // Forbidden characters are dropped before the cut, so they do not use up any of the 31:
    // "2024/05 [A]" becomes "202405 A".
    QString name;
    for (const QChar c : text)
        if (!QStringLiteral("[]:*?/\\").contains(c) && c.unicode() >= 32)
            name += c;
    name = name.left(31);
    // The cut can leave an apostrophe at the end, so the ends are cleaned after it.
    while (name.startsWith(QLatin1Char('\'')))
        name.remove(0, 1);
    while (name.endsWith(QLatin1Char('\'')))
        name.chop(1);
    name = name.trimmed();
    return name.isEmpty() ? QStringLiteral("Sheet1") : name;
}

// A file name made of the title: the characters no file system takes become "_".
QString FileNameOf(const QString& title)
{
    // "A/B: C" gives "A_B_ C.xlsx"; a blank title gets a fixed name.
    QString name = title.trimmed();
    for (QChar& c : name)
        if (QStringLiteral("/\\:*?\"<>|").contains(c) || c.unicode() < 32)
            c = QLatin1Char('_');
    if (name.isEmpty())
        name = QStringLiteral("导出");
    return name + QStringLiteral(".xlsx");
}

// The temporary file was made private; the export gets what a newly created file gets.
void GiveUsualPermissions(const QByteArray& file)
{
    // umask() can only be read by setting it, so it is cleared and put back at once. With a mask
    // of 022 the file ends up as 0644.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::chmod(file.constData(), 0666 & ~mask);
}

// Climbs from the object through its parents to the nearest widget and returns that widget's
// top-level window as the parent for dialogs. The result is null when none of them is a widget.
QWidget* WidgetOf(QObject* object)
{
    for (; object; object = object->parent())
        if (auto* widget = qobject_cast<QWidget*>(object))
            return widget->window();
    return nullptr;
}

// Closes the workbook if Write is left early, for instance by an exception. workbook_close also
// frees the book, so it must run only once for each.
struct WorkbookCloser {
    void operator()(lxw_workbook* workbook) const
    {
        if (workbook)
            workbook_close(workbook);
    }
};

// Writes one workbook; the grid's rows are read in the data set's current order.
class SheetWriter {
public:
    // The data set is dereferenced here, so the caller must have checked that the grid has one.
    // `progress` may be null. A writer serves a single Write, because its row counter is not
    // reset.
    SheetWriter(const TDBGridEh& grid, std::vector<ExportColumn> columns, QProgressDialog* progress)
        : m_dataSet(*grid.DataSet()), m_columns(std::move(columns)), m_progress(progress)
    {
    }

    // False with `error` set when the file could not be written; `cancelled` when the user
    // stopped it.
    bool Write(const QString& path, const QString& title, const QString& subTitle, QString& error,
               bool& cancelled)
    {
        lxw_workbook_options options{};
        options.constant_memory = LXW_TRUE;  // rows go to disk as they are written
        // ZIP64 lifts the 4 GB limit of the plain ZIP format, which very long lists could reach.
        options.use_zip64 = LXW_TRUE;
        const QByteArray file = QFile::encodeName(path);
        std::unique_ptr<lxw_workbook, WorkbookCloser> book(workbook_new_opt(file.constData(), &options));
        if (!book) {
            error = QStringLiteral("无法创建工作簿");
            return false;
        }
        m_book = book.get();
        CreateFormats();
        const QByteArray sheetName = SheetNameOf(subTitle.isEmpty() ? title : subTitle).toUtf8();
        m_sheet = workbook_add_worksheet(m_book, sheetName.constData());
        // The library returns null for a name it refuses; given no name, it makes up a default
        // one.
        if (!m_sheet)
            m_sheet = workbook_add_worksheet(m_book, nullptr);

        WriteWidths();
        WriteHeadings(title, subTitle);
        cancelled = !WriteRows();

        // The book is closed after a cancel too, since that is what frees it. release() gives up
        // the pointer first, so the deleter does not close it a second time.
        const lxw_error result = workbook_close(book.release());
        if (result != LXW_NO_ERROR) {
            error = QString::fromUtf8(lxw_strerror(result));
            return false;
        }
        return !cancelled;
    }

private:
    // The formats belong to the workbook and are freed with it. They have to exist before the
    // first cell is written, because cells refer to them by pointer.
    void CreateFormats()
    {
        m_titleFormat = workbook_add_format(m_book);
        format_set_bold(m_titleFormat);
        format_set_font_size(m_titleFormat, 14);
        format_set_align(m_titleFormat, LXW_ALIGN_CENTER);
        format_set_align(m_titleFormat, LXW_ALIGN_VERTICAL_CENTER);

        m_subTitleFormat = workbook_add_format(m_book);
        format_set_align(m_subTitleFormat, LXW_ALIGN_CENTER);

        m_headFormat = workbook_add_format(m_book);
        format_set_bold(m_headFormat);
        format_set_align(m_headFormat, LXW_ALIGN_CENTER);
        format_set_border(m_headFormat, LXW_BORDER_THIN);
        format_set_bg_color(m_headFormat, 0xE0E0E0);
        format_set_pattern(m_headFormat, LXW_PATTERN_SOLID);

        m_cellFormat = workbook_add_format(m_book);
        format_set_border(m_cellFormat, LXW_BORDER_THIN);
    }

    void WriteWidths()
    {
        for (size_t c = 0; c < m_columns.size(); ++c)
            worksheet_set_column(m_sheet, lxw_col_t(c), lxw_col_t(c),
                                 TRepExportExcel::ExcelWidthOfPixels(m_columns[c].widthPixels), nullptr);
    }

    void WriteHeadings(const QString& title, const QString& subTitle)
    {
        // Without columns this is 0; size() - 1 would wrap around, as the size is unsigned.
        const lxw_col_t lastColumn = lxw_col_t(m_columns.empty() ? 0 : m_columns.size() - 1);
        WriteTitleRow(title, m_titleFormat, lastColumn);
        // The height must be set before row 1 gets its first cell: in constant-memory mode the
        // earlier row has then gone to disk and can no longer be changed.
        worksheet_set_row(m_sheet, 0, 24, nullptr);
        if (!subTitle.isEmpty() && subTitle != title)
            WriteTitleRow(subTitle, m_subTitleFormat, lastColumn);
        for (size_t c = 0; c < m_columns.size(); ++c) {
            const QByteArray text = m_columns[c].title.toUtf8();
            worksheet_write_string(m_sheet, m_row, lxw_col_t(c), text.constData(), m_headFormat);
        }
        ++m_row;
        // m_row is now the first data row, so everything above it stays in view: two rows with a
        // title and headings, three when there is a subtitle as well.
        worksheet_freeze_panes(m_sheet, m_row, 0);
    }

    void WriteTitleRow(const QString& text, lxw_format* format, lxw_col_t lastColumn)
    {
        const QByteArray bytes = text.toUtf8();
        // Excel does not allow a merge of a single cell, so a one-column table gets a plain
        // string.
        if (lastColumn > 0)
            worksheet_merge_range(m_sheet, m_row, 0, m_row, lastColumn, bytes.constData(), format);
        else
            worksheet_write_string(m_sheet, m_row, 0, bytes.constData(), format);
        ++m_row;
    }

    // False when the user cancelled.
    bool WriteRows()
    {
        const int count = m_dataSet.RecordCount();
        if (m_progress)
            m_progress->setRange(0, count);
        QByteArray text;
        // Record numbers start at 1 and sheet rows at 0; the two advance together, with m_row
        // already past the headings.
        for (int recNo = 1; recNo <= count; ++recNo, ++m_row) {
            for (size_t c = 0; c < m_columns.size(); ++c)
                WriteCell(recNo, lxw_col_t(c), m_columns[c], text);
            // With a step of 2000 this runs at records 2000, 4000 and so on, and a cancel takes
            // effect at the next of them. On a modal dialog setValue also processes events, which
            // is what lets the Cancel button react during the loop.
            if (m_progress && recNo % TRepExportExcel::ProgressStep == 0) {
                m_progress->setValue(recNo);
                if (m_progress->wasCanceled())
                    return false;
            }
        }
        // Fills the bar when the count is no multiple of the step: with 4500 rows the loop stopped
        // updating at 4000.
        if (m_progress)
            m_progress->setValue(count);
        return true;
    }

    void WriteCell(int recNo, lxw_col_t col, const ExportColumn& column, QByteArray& text)
    {
        if (column.field < 0) {
            worksheet_write_number(m_sheet, m_row, col, recNo, m_cellFormat);
            return;
        }
        if (column.numeric) {
            const QVariant value = m_dataSet.ValueAt(recNo, column.field);
            bool ok = false;
            const double number = value.toDouble(&ok);
            // Null is tested before `ok`, so a missing value becomes a blank cell and not a 0. A
            // value that does not convert to a number falls back to its text.
            if (value.isNull())
                worksheet_write_blank(m_sheet, m_row, col, m_cellFormat);
            else if (ok)
                worksheet_write_number(m_sheet, m_row, col, number, m_cellFormat);
            else
                WriteText(col, m_dataSet.TextAt(recNo, column.field), text);
            return;
        }
        WriteText(col, column.column->DisplayText(recNo), text);
    }

    void WriteText(lxw_col_t col, const QString& value, QByteArray& buffer)
    {
        // A blank still carries the format, so empty cells keep their border.
        if (value.isEmpty()) {
            worksheet_write_blank(m_sheet, m_row, col, m_cellFormat);
            return;
        }
        buffer = value.toUtf8();  // reuses the buffer's storage from row to row
        worksheet_write_string(m_sheet, m_row, col, buffer.constData(), m_cellFormat);
    }

    const TADODataSet& m_dataSet;
    std::vector<ExportColumn> m_columns;
    QProgressDialog* m_progress;
    lxw_workbook* m_book = nullptr;
    lxw_worksheet* m_sheet = nullptr;
    lxw_format* m_titleFormat = nullptr;
    lxw_format* m_subTitleFormat = nullptr;
    lxw_format* m_headFormat = nullptr;
    lxw_format* m_cellFormat = nullptr;
    lxw_row_t m_row = 0;
};

}  // namespace

TRepExportExcel::TRepExportExcel(QObject* owner) : QObject(owner) {}

TRepExportExcel::~TRepExportExcel() = default;

void TRepExportExcel::SetGrid(TDBGridEh* grid)
{
    // m_grid is a QPointer and turns null when the grid is destroyed, so Execute and ExportToFile
    // test it before use.
    m_grid = grid;
}

TDBGridEh* TRepExportExcel::Grid() const
{
    return m_grid.data();
}

double TRepExportExcel::ExcelWidthOfPixels(int pixels)
{
    // Excel's default font is 7 pixels a character plus 5 pixels of padding.
    if (pixels <= 0)
        return 0;
    // The two formulas meet at 12 pixels, where both give 1: 12 / 12 and (12 - 5) / 7. Thus 6
    // pixels give 0.5 and 75 pixels give 10.
    if (pixels <= 12)
        return pixels / 12.0;
    return (pixels - 5) / 7.0;
}

bool TRepExportExcel::Execute()
{
    if (!m_grid || !m_grid->DataSet() || !m_grid->DataSet()->Active()) {
        kyMsgBox(QStringLiteral("没有可以导出的数据。"), QStringLiteral("导出Excel"), 48);
        return false;
    }
    QWidget* parent = WidgetOf(OwnerOrGrid());
    QString file = AskSaveFileName(parent, QStringLiteral("导出到Excel"), FileNameOf(Title),
                                   QStringLiteral("Excel 工作簿 (*.xlsx)"));
    if (file.isEmpty())
        return false;
    // "list" becomes "list.xlsx", while a suffix the user typed is kept.
    if (QFileInfo(file).suffix().isEmpty())
        file += QStringLiteral(".xlsx");
    QString error;
    if (!ExportToFile(file, error)) {
        // An empty error means that the user cancelled, which needs no message.
        if (!error.isEmpty())
            kyMsgBox(error, QStringLiteral("导出Excel"), 48);
        return false;
    }
    if (OpenAfterExport)
        OpenExportedFile(file);
    return true;
}

// Dialogs go to the owner's window if there is an owner, otherwise to the grid's.
QObject* TRepExportExcel::OwnerOrGrid() const
{
    return parent() ? parent() : static_cast<QObject*>(m_grid.data());
}

bool TRepExportExcel::ExportToFile(const QString& fileName, QString& error)
{
    error.clear();
    // Tested here as well as in Execute, because this method can be called directly.
    if (!m_grid || !m_grid->DataSet() || !m_grid->DataSet()->Active()) {
        error = QStringLiteral("没有可以导出的数据。");
        return false;
    }
    const QFileInfo target(fileName);
    const QString cannotWrite = QStringLiteral("无法写入文件“%1”：%2").arg(QDir::toNativeSeparators(fileName));
    // Renaming onto a folder would fail only after all rows had been written, so it is refused
    // first.
    if (target.isDir()) {
        error = cannotWrite.arg(QStringLiteral("这是一个文件夹。"));
        return false;
    }
    // The workbook goes to a hidden file beside the target and replaces it only when complete.
    QTemporaryFile temporary(target.absolutePath() + QStringLiteral("/.") + target.completeBaseName()
                             + QStringLiteral(".XXXXXX.tmp"));
    if (!temporary.open()) {
        error = cannotWrite.arg(temporary.errorString());
        return false;
    }
    // Closing keeps the file and its unique name, which the workbook then opens by path.
    // `temporary` still deletes it on each return before setAutoRemove(false).
    temporary.close();

    std::unique_ptr<QProgressDialog> progress;
    if (ShowProgress && m_grid->DataSet()->RecordCount() > ProgressStep)
        progress = CreateProgress();

    bool cancelled = false;
    SheetWriter writer(*m_grid, CollectColumns(*m_grid), progress.get());
    QString writeError;
    const bool written = writer.Write(temporary.fileName(), Title, SubTitle, writeError, cancelled);
    // Takes the progress window down before an error can be reported.
    progress.reset();
    if (cancelled)
        return false;  // the temporary file goes with `temporary`
    if (!written) {
        error = cannotWrite.arg(writeError);
        return false;
    }
    const QByteArray from = QFile::encodeName(temporary.fileName());
    const QByteArray to = QFile::encodeName(target.absoluteFilePath());
    // rename() replaces an existing target in one step, but only within one file system; that is
    // why the temporary file lies in the target's folder.
    if (std::rename(from.constData(), to.constData()) != 0) {
        error = cannotWrite.arg(QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    // Only now, with the rename done, may the file outlive `temporary`; on the failing paths above
    // it still has to be removed.
    temporary.setAutoRemove(false);
    GiveUsualPermissions(to);
    return true;
}

std::unique_ptr<QProgressDialog> TRepExportExcel::CreateProgress() const
{
    auto progress = std::make_unique<QProgressDialog>(QStringLiteral("正在导出到Excel..."), QStringLiteral("取消"), 0,
                                                      m_grid->DataSet()->RecordCount(), WidgetOf(OwnerOrGrid()));
    progress->setObjectName(QStringLiteral("ExportProgress"));
    progress->setWindowTitle(QStringLiteral("导出Excel"));
    // Modality is needed for more than blocking input: it makes setValue process events, on which
    // cancelling in WriteRows depends.
    progress->setWindowModality(Qt::WindowModal);
    // Shows the window at once instead of after Qt's default delay.
    progress->setMinimumDuration(0);
    progress->setValue(0);
    return progress;
}

void TRepExportExcel::OpenExportedFile(const QString& file)
{
    // Calls a copy, so a handler may itself call SetOpenFileHandler without destroying the
    // function that is running.
    OpenFileHandler handler = CurrentOpenHandler();
    if (handler)
        handler(file);
    else
        QDesktopServices::openUrl(QUrl::fromLocalFile(file));
}

OpenFileHandler TRepExportExcel::SetOpenFileHandler(OpenFileHandler handler)
{
    return std::exchange(CurrentOpenHandler(), std::move(handler));
}
