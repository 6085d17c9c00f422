// Spreadsheet export of the item grid, read back from the written workbook.
#include "export_fixture.h"

#include "host/FileDialogSeam.h"
#include "host/TRepExportExcel.h"
#include "host/kyMsgBox.h"
#include "platform/ModalSeam.h"

#include <QApplication>
#include <QDir>
#include <QProgressDialog>
#include <QTimer>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// One recorded message box call. flags is kept as the plain number the export passed, so a test
// can compare it directly, as with 48 for a failed write.
struct Message {
    QString text, caption;
    int flags;
};

// Scripts the save dialog and records messages; restores the real ones afterwards.
class ExportTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        // The handler reads answer when the dialog is asked for, not when it is installed, so a
        // test can set answer after SetUp has run. The text it returns plays the path the user
        // chose, and an empty one plays Cancel.
        SetSaveFileNameHandler([this](QWidget*, const QString& caption, const QString& proposed, const QString& filter) {
            asked << proposed;
            askedCaption = caption;
            askedFilter = filter;
            return answer;
        });
        // Answers OK at once, so a message can't stop the run, and keeps each call in order for
        // the test to inspect.
        SetMsgBoxHandler([this](const QString& text, const QString& caption, int flags) {
            messages.push_back({text, caption, flags});
            return kyIdOk;
        });
        TRepExportExcel::SetOpenFileHandler([this](const QString& file) { opened << file; });
    }
    void TearDown() override
    {
        // The handlers hold a pointer to this fixture and would outlive it, so they must go before
        // it is destroyed; otherwise a later dialog would call into a dead object.
        SetSaveFileNameHandler({});
        SetMsgBoxHandler({});
        TRepExportExcel::SetOpenFileHandler({});
    }

    // Builds a fresh exporter over the items; the QObject parent owns it until the fixture ends,
    // so callers don't delete it. Title and SubTitle start equal, which gives a single heading
    // row; a test that wants a second one changes SubTitle before Execute.
    TRepExportExcel& action(ItemGrid& items, const QString& title)
    {
        auto* exporter = new TRepExportExcel(&owner);
        exporter->SetGrid(&items.grid);
        exporter->Title = title;
        exporter->SubTitle = title;
        exporter->ShowProgress = true;
        exporter->OpenAfterExport = true;
        return *exporter;
    }

    // Hidden files are listed too, so a leftover temporary file shows up even under a dot name.
    // Folders are left out, so a folder made by a test doesn't count as a file.
    QStringList filesIn(const QString& path) const
    {
        return QDir(path).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    }

    QTemporaryDir folder;
    QObject owner;
    QString answer;
    QStringList asked, opened;
    QString askedCaption, askedFilter;
    std::vector<Message> messages;
};

TEST_F(ExportTest, WritesTheFilteredSortedGridWithTitlesShownTextsAndNumbers)
{
    ItemGrid items(30);
    items.grid.Columns().Move(3, 2);  // the name column before the code column
    // Filter and sort go on the data set while the column move goes on the grid, so the workbook
    // has to follow both.
    items.dataSet.SetFilter("L_JTBZ <> 1");
    items.dataSet.SetFiltered(true);
    items.dataSet.SetSort("VC_CODE DESC");
    answer = folder.filePath("公共模板.xlsx");

    ASSERT_TRUE(action(items, "公共模板").Execute());

    // The proposal is the title plus the suffix, without a folder.
    EXPECT_EQ(asked, QStringList{"公共模板.xlsx"});
    EXPECT_TRUE(askedFilter.contains("*.xlsx"));
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(opened, QStringList{answer});
    EXPECT_EQ(filesIn(folder.path()), QStringList{"公共模板.xlsx"});  // no temporary file left

    const SheetContent sheet = readSheet(answer);
    EXPECT_EQ(sheet.text("A1"), "公共模板");
    // The same text as sub-title gives no second heading row.
    const QStringList heads{sheet.text("A2"), sheet.text("B2"), sheet.text("C2"), sheet.text("D2"),
                            sheet.text("E2"), sheet.text("F2")};
    // The empty sixth cell proves that the headings stop after five columns.
    EXPECT_EQ(heads, (QStringList{"序号", "科目名称", "科目代码", "计提标志", "计提比例", ""}));

    // Items with L_JTBZ 0 or 2, i.e. i % 3 != 1: 20 of 30, codes descending.
    ASSERT_EQ(items.dataSet.RecordCount(), 20);
    // Row 1 is the title and row 2 the headings, so the first item is in row 3 and the last in row
    // 22.
    EXPECT_EQ(sheet.maxRow, 2 + 20);
    // Item 30 passes the filter because 30 % 3 is 0, and it comes first in descending order.
    EXPECT_EQ(sheet.text("C3"), "C030");
    EXPECT_EQ(sheet.text("B3"), "科目30");
    EXPECT_EQ(sheet.text("D3"), "不计提");  // the shown name, not the code 0
    EXPECT_FALSE(sheet.isNumber("E3"));   // a null rate stays blank
    EXPECT_EQ(sheet.text("E3"), "");

    // Item 29 gives 29 % 3 = 2, so it is the second row and shows another flag name. Its rate
    // equals 29 * 0.25 = 7.25.
    EXPECT_EQ(sheet.text("C4"), "C029");
    EXPECT_TRUE(sheet.isNumber("A4"));
    EXPECT_EQ(sheet.text("A4"), "29");
    EXPECT_EQ(sheet.text("D4"), "免税");
    EXPECT_TRUE(sheet.isNumber("E4"));
    EXPECT_DOUBLE_EQ(sheet.text("E4").toDouble(), 7.25);
    EXPECT_FALSE(sheet.isNumber("C4"));  // codes are text even when they look like numbers

    // The last row is item 2, not item 1, because 1 % 3 is 1 and the filter drops it. The rate
    // follows the same pattern: 2 * 0.25 = 0.5.
    EXPECT_EQ(sheet.text("C22"), "C002");
    EXPECT_DOUBLE_EQ(sheet.text("E22").toDouble(), 0.5);

    // Widths: Excel's character widths give back the grid's pixels (7 a character + 5).
    const QList<int> pixels{50, 200, 100, 90, 80};
    for (int c = 1; c <= pixels.size(); ++c)
        EXPECT_NEAR(sheet.widths.value(c) * 7, pixels[c - 1], 1.0) << "column " << c;
}

TEST_F(ExportTest, ReplacesAnExistingFileAndWritesTheSubTitleRow)
{
    ItemGrid items(3);
    answer = folder.filePath("out.xlsx");
    {
        // The old content can't be read as a workbook, so a successful readSheet below means that
        // it was replaced, not extended.
        QFile old(answer);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("not a workbook");
    }
    TRepExportExcel& exporter = action(items, "模板甲");
    // A sub-title that differs from the title takes row 2, which pushes the headings to row 3 and
    // the first item to row 4.
    exporter.SubTitle = "2024年";
    ASSERT_TRUE(exporter.Execute());

    const SheetContent sheet = readSheet(answer);
    EXPECT_EQ(sheet.text("A1"), "模板甲");
    EXPECT_EQ(sheet.text("A2"), "2024年");
    EXPECT_EQ(sheet.text("A3"), "序号");
    EXPECT_EQ(sheet.text("B4"), "C001");
    EXPECT_EQ(filesIn(folder.path()), QStringList{"out.xlsx"});

    // The export is as readable as any new file, not private like a temporary one.
    QFile plain(folder.filePath("plain"));
    // A file created the ordinary way gives the permissions to expect, so the check doesn't depend
    // on the umask of the machine.
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    EXPECT_EQ(QFileInfo(answer).permissions(), QFileInfo(plain.fileName()).permissions());
}

TEST_F(ExportTest, AFileThatCannotBeWrittenGivesTheMessageAndNoFile)
{
    // A folder with the name of the target makes a path that exists but can't be opened as a file,
    // a different failure from a missing parent folder.
    ASSERT_TRUE(QDir(folder.path()).mkdir("taken.xlsx"));
    struct Case {
        const char* name;
        QString path;
    };
    const Case cases[] = {
        {"inside a missing folder", folder.filePath("missing/out.xlsx")},
        {"a folder", folder.filePath("taken.xlsx")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ItemGrid items(5);
        // The handlers append to these lists, so without clearing them the second case would also
        // count the message of the first.
        messages.clear();
        opened.clear();
        answer = c.path;
        EXPECT_FALSE(action(items, "模板").Execute());
        // Must stop here on failure, since the next lines read messages[0].
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0].flags, 48);
        EXPECT_TRUE(messages[0].text.contains(QDir::toNativeSeparators(c.path))) << messages[0].text.toStdString();
        EXPECT_TRUE(opened.isEmpty());
        // The taken.xlsx folder itself isn't listed, so an empty list means that no output or
        // temporary file was left behind.
        EXPECT_EQ(filesIn(folder.path()), QStringList{});
        // A failed export must not create the missing parent folder on its way.
        EXPECT_FALSE(QFileInfo::exists(folder.filePath("missing")));
    }
}

TEST_F(ExportTest, CancellingTheSaveDialogWritesAndSaysNothing)
{
    ItemGrid items(5);
    answer.clear();
    EXPECT_FALSE(action(items, "模板").Execute());
    // Shows that the dialog was really reached, so the false above comes from the cancel and not
    // from an earlier exit.
    EXPECT_EQ(asked.size(), 1);
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(filesIn(folder.path()), QStringList{});
}

TEST_F(ExportTest, ALongListIsWrittenWholeWithProgressOn)
{
    // Three whole progress steps and a remainder of 7, so the last rows fall after the last full
    // step and would be missed if only whole steps were written.
    const int n = 3 * TRepExportExcel::ProgressStep + 7;
    ItemGrid items(n);
    answer = folder.filePath("long");  // the suffix is added
    ASSERT_TRUE(action(items, "长列表/测试").Execute());
    EXPECT_EQ(asked, QStringList{"长列表_测试.xlsx"});  // no slash in a proposed file name

    const QString file = folder.filePath("long.xlsx");
    const SheetContent sheet = readSheet(file);
    EXPECT_EQ(sheet.maxRow, 2 + n);
    const QString last = QString::number(2 + n);
    EXPECT_EQ(sheet.text("A" + last), QString::number(n));
    // Codes are padded to three digits, as in C002, while this text is not, so the comparison
    // needs n to be at least 100.
    EXPECT_EQ(sheet.text("B" + last), QStringLiteral("C%1").arg(n));
    EXPECT_EQ(filesIn(folder.path()), QStringList{"long.xlsx"});
}

TEST_F(ExportTest, CancellingTheProgressLeavesNoFile)
{
    ItemGrid items(3 * TRepExportExcel::ProgressStep);
    answer = folder.filePath("cancelled.xlsx");
    bool seen = false;
    QTimer canceller;
    // Execute doesn't return until the export ends, so the cancel has to come from inside it. The
    // timer fires when the export lets events run, and the progress dialog is found among all
    // widgets because the exporter isn't asked for it.
    QObject::connect(&canceller, &QTimer::timeout, [&] {
        for (QWidget* widget : QApplication::allWidgets())
            if (auto* progress = qobject_cast<QProgressDialog*>(widget); progress && progress->isVisible()) {
                // Without this flag the test could pass when no progress dialog had appeared at
                // all.
                seen = true;
                progress->cancel();
            }
    });
    // An interval of zero makes the timer fire each time events are processed, so the dialog is
    // caught soon after it becomes visible.
    canceller.start(0);
    EXPECT_FALSE(action(items, "模板").Execute());
    EXPECT_TRUE(seen);
    EXPECT_TRUE(messages.empty());
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_EQ(filesIn(folder.path()), QStringList{});
}

TEST(ExportSaveDialog, TheRealDialogProposesTheNameAndGivesTheChosenPath)
{
    QTemporaryDir folder;
    const QString chosen = folder.filePath("chosen.xlsx");
    QStringList proposed;
    // Takes the place of running the dialog modally: it inspects the real QFileDialog, picks a
    // file and reports it as accepted.
    SetShowModalHandler([&](QDialog* d) {
        auto* dialog = qobject_cast<QFileDialog*>(d);
        if (!dialog)
            return int(QDialog::Rejected);
        EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptSave);
        EXPECT_EQ(dialog->windowTitle(), "导出到Excel");
        // Must be read before selectFile, which replaces the proposed name.
        proposed = dialog->selectedFiles();
        dialog->selectFile(chosen);
        return int(QDialog::Accepted);
    });
    const QString answer = AskSaveFileName(nullptr, "导出到Excel", "公共模板.xlsx", "Excel 工作簿 (*.xlsx)");
    // No fixture cleans up here, and the handler refers to local variables. It is removed before
    // the ASSERT below, which could leave the function early.
    SetShowModalHandler({});
    ASSERT_EQ(proposed.size(), 1);
    // Only the end is compared because the dialog returns a full path whose folder depends on
    // where the test runs.
    EXPECT_TRUE(proposed[0].endsWith("/公共模板.xlsx"));
    EXPECT_EQ(answer, chosen);
}

}  // namespace
