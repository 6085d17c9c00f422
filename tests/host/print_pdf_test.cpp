// Printing the item grid: pages, headings and page numbers, read back from the PDF.
#include "export_fixture.h"

#include "host/FileDialogSeam.h"
#include "host/TRepPrintAction.h"
#include "host/kyMsgBox.h"
#include "platform/ModalSeam.h"

#include <QAction>
#include <QApplication>
#include <QFileInfo>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Reads the page count from the output of pdfinfo. Without a Pages line it gives -1, which can't
// be mistaken for a real count.
int pdfPages(const QString& pdf)
{
    const QString info = QString::fromUtf8(runTool("pdfinfo", {pdf}));
    const QRegularExpressionMatch match = QRegularExpression(R"(Pages:\s+(\d+))").match(info);
    return match.hasMatch() ? match.captured(1).toInt() : -1;
}

// Extracts one page by passing the same number as first and last page. The final dash sends the
// text to standard output, and -layout keeps the cells of a table row together on a line.
QString pdfPageText(const QString& pdf, int page)
{
    const QString number = QString::number(page);
    return QString::fromUtf8(runTool("pdftotext", {"-f", number, "-l", number, "-layout", pdf, "-"}));
}

// pdftotext keeps or drops the blanks between CJK characters and digits as the layout falls.
bool hasPageNumber(const QString& text, int page, int pages)
{
    QString squeezed = text;
    squeezed.remove(QRegularExpression(R"(\s)"));
    // The characters around both numbers take part in the match, so page 1 of 12 isn't found in
    // the text of page 11 of 12.
    return squeezed.contains(QStringLiteral("第%1页/共%2页").arg(page).arg(pages));
}

class PrintTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        // Tests install handlers that refer to their own local variables, so these must be removed
        // before the next test can open a dialog.
        SetShowModalHandler({});
        SetSaveFileNameHandler({});
        SetMsgBoxHandler({});
    }

    // Each call makes a new action that the fixture's owner deletes at the end. Preview starts on;
    // a test for direct printing turns it off before Execute.
    TRepPrintAction& action(ItemGrid& items, const QString& title)
    {
        auto* printer = new TRepPrintAction(&owner);
        printer->SetGrid(&items.grid);
        printer->Title = title;
        printer->Preview = true;
        return *printer;
    }

    QTemporaryDir folder;
    QObject owner;
};

TEST_F(PrintTest, AFiveHundredItemListPrintsOnNumberedPagesWithHeadingsOnEach)
{
    ItemGrid items(500);
    items.dataSet.SetSort("L_SX DESC");
    const QString pdf = folder.filePath("items.pdf");
    TRepPrintAction& printer = action(items, "测试模板");
    ASSERT_TRUE(printer.PrintToPdf(pdf));

    const int pages = pdfPages(pdf);
    EXPECT_GT(pages, 5);  // 500 rows do not fit on a few pages at a readable height
    // The action's own count has to agree with what an outside tool finds in the file.
    EXPECT_EQ(printer.PageCount(), pages);

    int rowsSeen = 0;
    for (int page = 1; page <= pages; ++page) {
        SCOPED_TRACE(page);
        const QString text = pdfPageText(pdf, page);
        EXPECT_TRUE(text.contains("测试模板"));
        EXPECT_TRUE(text.contains("科目代码"));
        EXPECT_TRUE(text.contains("计提标志"));
        EXPECT_FALSE(text.contains("选择"));  // the tick column is not printed
        EXPECT_TRUE(hasPageNumber(text, page, pages));
        // Counts codes of exactly three digits, which fits item numbers up to 999. Adding up over
        // the pages shows rows lost or repeated at a page break as a total other than 500.
        rowsSeen += int(text.count(QRegularExpression(R"(\bC\d{3}\b)")));
    }
    EXPECT_EQ(rowsSeen, 500);  // every row once, none cut between pages

    // The grid's order: the first page starts with the highest number, the last ends with 1.
    const QString first = pdfPageText(pdf, 1);
    EXPECT_LT(first.indexOf("C500"), first.indexOf("C499"));
    EXPECT_TRUE(first.contains("不计提"));  // pick-list names, not codes
    EXPECT_TRUE(pdfPageText(pdf, pages).contains("C001"));
}

TEST_F(PrintTest, AnEmptyListPrintsOnePageWithTheHeadings)
{
    ItemGrid items(0);
    const QString pdf = folder.filePath("empty.pdf");
    TRepPrintAction& printer = action(items, "空模板");
    ASSERT_TRUE(printer.PrintToPdf(pdf));
    // No rows still means one page, not zero, and it is numbered 1 of 1.
    EXPECT_EQ(pdfPages(pdf), 1);
    const QString text = pdfPageText(pdf, 1);
    EXPECT_TRUE(text.contains("空模板"));
    EXPECT_TRUE(hasPageNumber(text, 1, 1)) << text.toStdString();
}

TEST_F(PrintTest, APdfThatCannotBeWrittenFails)
{
    ItemGrid items(10);
    // The parent folder doesn't exist, so the file can't be created, and the failure has to come
    // back as false.
    EXPECT_FALSE(action(items, "模板").PrintToPdf(folder.filePath("missing/out.pdf")));
    EXPECT_EQ(action(items, "模板").PageCount(), 0);
}

TEST_F(PrintTest, ThePreviewShowsTheTableAndSavesAPdf)
{
    ItemGrid items(120);
    const QString pdf = folder.filePath("preview.pdf");
    QString proposed;
    // Answers the file dialog that the save action in the preview opens, and keeps the name
    // proposed there.
    SetSaveFileNameHandler([&](QWidget*, const QString&, const QString& name, const QString&) {
        proposed = name;
        return pdf;
    });
    bool previewed = false;
    // Runs in place of the modal loop, so everything a user would do in the preview has to happen
    // inside this handler.
    SetShowModalHandler([&](QDialog* dialog) {
        auto* preview = qobject_cast<QPrintPreviewDialog*>(dialog);
        if (!preview)
            return int(QDialog::Rejected);
        previewed = true;
        preview->resize(900, 700);
        preview->show();
        // The preview needs its pending show and resize events handled before its picture can be
        // taken.
        QApplication::processEvents();
        preview->grab().save("/tmp/print_preview.png");
        // The action is found by its object name, so renaming it breaks this step. If it isn't
        // found nothing is saved, and the check that the PDF exists fails.
        auto* savePdf = preview->findChild<QAction*>("acSavePdf");
        if (savePdf)
            savePdf->trigger();
        return preview->result();
    });
    TRepPrintAction& printer = action(items, "公共模板");
    EXPECT_TRUE(printer.Execute());
    EXPECT_TRUE(previewed);
    EXPECT_EQ(proposed, "公共模板.pdf");
    ASSERT_TRUE(QFileInfo::exists(pdf));
    // The saved PDF must have as many pages as the action reports after the preview.
    EXPECT_EQ(pdfPages(pdf), printer.PageCount());
    EXPECT_TRUE(pdfPageText(pdf, 1).contains("公共模板"));
}

TEST_F(PrintTest, WithoutPreviewThePrintDialogComesFirst)
{
    ItemGrid items(60);
    const QString pdf = folder.filePath("direct.pdf");
    // The rejected pass has to come first: it expects no file, and the accepted pass leaves one
    // behind that the last check reads.
    for (const bool accept : {false, true}) {
        SCOPED_TRACE(accept);
        SetShowModalHandler([&](QDialog* d) {
            auto* dialog = qobject_cast<QPrintDialog*>(d);
            if (!dialog)
                return int(QDialog::Rejected);
            // Sends the output of the dialog's printer to a PDF, so that no real printer is needed
            // and the result can be read back.
            dialog->printer()->setOutputFormat(QPrinter::PdfFormat);
            dialog->printer()->setOutputFileName(pdf);
            return int(accept ? QDialog::Accepted : QDialog::Rejected);
        });
        TRepPrintAction& printer = action(items, "直接打印");
        printer.Preview = false;
        EXPECT_EQ(printer.Execute(), accept);
        EXPECT_EQ(QFileInfo::exists(pdf), accept);
    }
    EXPECT_TRUE(pdfPageText(pdf, 1).contains("直接打印"));
}

TEST_F(PrintTest, NoGridSaysSoAndPrintsNothing)
{
    std::vector<int> flags;
    SetMsgBoxHandler([&](const QString&, const QString&, int f) {
        flags.push_back(f);
        return kyIdOk;
    });
    // SetGrid is deliberately not called. The local action has a parent too, but it is destroyed
    // first and takes itself off the parent's list, so it isn't deleted twice.
    TRepPrintAction printer(&owner);
    printer.Preview = true;
    EXPECT_FALSE(printer.Execute());
    // Exactly one message, with the flags value 48.
    EXPECT_EQ(flags, std::vector<int>{48});
}

}  // namespace
