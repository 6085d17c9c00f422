// The item list end to end: filters, add, edit, batch edit, view and delete, each checked
// against what the store holds afterwards.

#include "e2e_fixture.h"

#include "host/TKyEdit.h"
#include "host/TkyCheckComboBox.h"
#include "host/TkyComboBoxValue.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

// Fills the item editor's value rows and presses OK.
EndToEndTest::DialogScript FillValues(QString flag, QString rate)
{
    // Both values are captured by copy, because the script runs later, inside Press, when the
    // arguments of this function are gone.
    return [flag, rate](QDialog* dialog) {
        auto* flags = dialog->findChild<TkyComboBoxValue*>(QStringLiteral("cbbJtbz"));
        flags->SetValue(flag);
        auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("edtJtbl"));
        edit->clear();
        QTest::keyClicks(edit, rate);
        QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("BBtnOK")), Qt::LeftButton);
        // mouseClick delivers its events before it returns, so the result already reflects what
        // the OK button did.
        return dialog->result();
    };
}

}  // namespace

TEST_F(EndToEndTest, FiltersNarrowTheListAndCategoriesReloadIt)
{
    SelectTemplate(1);
    const int all = GridRows();
    ASSERT_GT(all, 3);
    const QString prefix = Cell(Grid(), 1, "VC_CODE").left(3);

    auto* search = Find<TKyEdit>("edtItem");
    QTest::keyClicks(search, prefix);
    // Both bounds matter: with no rows the loop below would check nothing, and with all rows the
    // filter would have done nothing.
    ASSERT_GT(GridRows(), 0);
    ASSERT_LT(GridRows(), all);
    for (int r = 1; r <= GridRows(); ++r)
        EXPECT_TRUE(Cell(Grid(), r, "VC_CODE").startsWith(prefix));

    // By name: switching the box empties the search text.
    auto* what = Find<TkyComboBoxValue>("cbbdmmc");
    // The key has to reach the focused box; Down then moves it to the next entry, as a user would
    // do without opening the list.
    what->setFocus();
    QTest::keyClick(what, Qt::Key_Down);
    EXPECT_TRUE(search->text().isEmpty());
    EXPECT_EQ(GridRows(), all);
    // Read after the search text was emptied, so row 2 is taken from the full list.
    const QString name = Cell(Grid(), 2, "VC_NAME_HS");
    // A name may hold characters that keyClicks cannot send, so it is typed through TypeText.
    TypeText(search, name);
    ASSERT_GE(GridRows(), 1);
    for (int r = 1; r <= GridRows(); ++r)
        EXPECT_TRUE(Cell(Grid(), r, "VC_NAME_HS").contains(name));
    // Emptied so that the flag filter is tested alone and not combined with the name.
    search->clear();

    // By flag: only rows of the chosen flag stay.
    auto* flags = Find<TkyComboBoxValue>("cbbJtbz");
    flags->setFocus();
    QTest::keyClick(flags, Qt::Key_Down);  // the first flag after "<全部>"
    // The expected name is read from the box itself, so the test does not depend on which flag
    // comes first.
    const QString flagName = flags->Text();
    for (int r = 1; r <= GridRows(); ++r)
        EXPECT_EQ(Cell(Grid(), r, "JTBZNAME"), flagName);
    // Home returns to the first entry, which lifts the filter; the full count shows that the
    // hidden rows come back.
    QTest::keyClick(flags, Qt::Key_Home);
    EXPECT_EQ(GridRows(), all);

    // Categories reload from the server with the chosen values.
    auto* market = Find<TkyComboBoxValue>("cbSclb");
    market->setFocus();
    QTest::keyClick(market, Qt::Key_Down);
    // The category is checked in the request the window sent. Items would not disturb this lookup,
    // since it bypasses the recording.
    const std::string param = LastParam("getZzsjsfapz");
    EXPECT_NE(param.find("sclb=\"" + market->Value().toStdString() + "\""), std::string::npos) << param;
    EXPECT_LE(GridRows(), all);
}

TEST_F(EndToEndTest, AddEditBatchEditViewAndDeleteReachTheStore)
{
    SelectTemplate(1);
    // The later counts are relative to this one: three more after the add, and one more after two
    // rows are deleted.
    const size_t before = Items("1").size();

    // Add three codes in one go.
    QStringList added;
    // The list is captured by reference; that works because the script runs inside the Press
    // below, while the list is still alive.
    scripts.push_back([&added](QDialog* dialog) {
        auto* codes = dialog->findChild<TkyCheckComboBox*>(QStringLiteral("cbbCode"));
        for (int i = 0; i < 3; ++i)
            codes->SetChecked(i, true);
        // The checked codes come joined by commas, so three ticks split into three entries.
        added = codes->CheckedValues().split(QLatin1Char(','));
        QTest::keyClicks(dialog->findChild<QLineEdit*>(QStringLiteral("edtJtbl")), QStringLiteral("6.50"));
        QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("BBtnOK")), Qt::LeftButton);
        return dialog->result();
    });
    Press("btnacAdd");
    std::vector<StoredItem> items = Items("1");
    ASSERT_EQ(items.size(), before + 3);
    ASSERT_EQ(added.size(), 3);
    for (const QString& code : added) {
        const StoredItem* item = ItemByCode(items, code);
        ASSERT_NE(item, nullptr) << code.toStdString();
        EXPECT_EQ(item->flag, QStringLiteral("0"));
        // Typed as 6.50 and read back without the trailing zero. The flag was not touched in the
        // dialog and is stored as 0.
        EXPECT_EQ(item->rate, QStringLiteral("6.5"));
    }
    EXPECT_EQ(GridRows(), static_cast<int>(before + 3)) << "the list reloads after the add";

    // Edit the first row.
    Tick(Grid(), {1});
    // The row is remembered by its code, since a row number of the grid says nothing about the
    // order of the store's answer.
    const QString editedCode = Cell(Grid(), 1, "VC_CODE");
    // Queued before the button is pressed, because the dialog opens and closes within that one
    // Press.
    scripts.push_back(FillValues(QStringLiteral("10"), QStringLiteral("12")));
    Press("ToolButton2");
    items = Items("1");
    EXPECT_EQ(ItemByCode(items, editedCode)->flag, QStringLiteral("10"));
    EXPECT_EQ(ItemByCode(items, editedCode)->rate, QStringLiteral("12"));

    // Batch-edit rows 2 to 4 (row 1 stays ticked too: four codes).
    Tick(Grid(), {2, 3, 4});
    QStringList batch;
    for (int r = 1; r <= 4; ++r)
        batch << Cell(Grid(), r, "VC_CODE");
    scripts.push_back([](QDialog* dialog) {
        // The same button opens the editor for one ticked row or for several, and this title tells
        // the batch form apart. It can be checked only inside the script, while the dialog exists.
        EXPECT_EQ(dialog->findChild<QLabel*>(QStringLiteral("LabelDesc"))->text(), QStringLiteral("计税配置方案_批量多科目编辑"));
        // FillValues returns a script, which is called at once with the open dialog.
        return FillValues(QStringLiteral("5"), QStringLiteral("3"))(dialog);
    });
    Press("ToolButton2");
    items = Items("1");
    for (const QString& code : batch) {
        EXPECT_EQ(ItemByCode(items, code)->flag, QStringLiteral("5")) << code.toStdString();
        EXPECT_EQ(ItemByCode(items, code)->rate, QStringLiteral("3"));
    }
    // The codes travel as one quoted list with escaped quotes. For codes A and B the attribute
    // starts with &apos;A&apos;,&apos;B, and the check covers the first code and the opening quote
    // of the second.
    EXPECT_NE(LastParam("updateZzsjsfapzBatch").find("vc_code=\"&apos;" + batch[0].toStdString() + "&apos;,&apos;"), std::string::npos);

    // View: read-only, no OK, nothing changes.
    scripts.push_back([](QDialog* dialog) {
        EXPECT_TRUE(dialog->findChild<QPushButton*>(QStringLiteral("BBtnOK"))->isHidden());
        EXPECT_EQ(dialog->findChild<QPushButton*>(QStringLiteral("BBtnCancel"))->text(), QStringLiteral("关闭"));
        // Leaves the view with the cancel result and without a click, so that the count after it
        // shows an unchanged store.
        return 2;
    });
    Press("btnView");
    EXPECT_EQ(Items("1").size(), before + 3);

    // Delete two: clear the ticks with the title click, tick two rows, confirm.
    TDBGridEh* grid = Grid();
    QTableView* frozen = grid->FrozenView();
    const int selectColumn = ColumnOf(grid, "_Select");
    QHeaderView* header = frozen->horizontalHeader();
    // The header of the frozen view is clicked, as the select column lies there. Five pixels right
    // of the section's left edge and half the height down is a point inside that title.
    QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier,
                      QPoint(header->sectionViewportPosition(selectColumn) + 5, header->height() / 2));
    Tick(grid, {5, 6});
    // Both codes are read before the button is pressed, because the rows are gone from the grid
    // afterwards.
    const QString gone1 = Cell(grid, 5, "VC_CODE");
    const QString gone2 = Cell(grid, 6, "VC_CODE");
    answers.push_back(1);
    Press("btnacDel");
    items = Items("1");
    // Three rows were added and two deleted, so one more than at the start remains.
    EXPECT_EQ(items.size(), before + 1);
    EXPECT_EQ(ItemByCode(items, gone1), nullptr);
    EXPECT_EQ(ItemByCode(items, gone2), nullptr);
    EXPECT_EQ(messages.back().text, QStringLiteral("是否确认删除选择的数据？"));
}

TEST_F(EndToEndTest, ItemCommandsFollowTheRightsWordAndThePublicTemplate)
{
    // Nothing has been selected since the window opened, so this sees the template that is current
    // at the start.
    EXPECT_FALSE(ButtonEnabled("btnacAdd")) << "public template";
    SelectTemplate(1);
    EXPECT_TRUE(ButtonEnabled("btnacAdd"));
    EXPECT_FALSE(ButtonEnabled("ToolButton2")) << "nothing ticked";
    Tick(Grid(), {1});
    EXPECT_TRUE(ButtonEnabled("ToolButton2"));
    EXPECT_TRUE(ButtonEnabled("btnacDel"));
    EXPECT_TRUE(ButtonEnabled("btnCopyTo"));

    // The second login builds a new window and store: the selection and the ticks above are gone
    // and have to be made again.
    Open("lisi");
    SelectTemplate(1);
    // With a row ticked, an empty selection cannot be the reason why the buttons below are
    // disabled.
    Tick(Grid(), {1});
    for (const char* name : {"btnacAdd", "ToolButton2", "btnacDel", "btnCopyTo"})
        EXPECT_FALSE(ButtonEnabled(name)) << name;
    EXPECT_TRUE(ButtonEnabled("btnEditFa")) << "template commands ignore the rights word";
}

// Pictures of the window for a person to look at: VAT_SCREENSHOT_DIR=/tmp/shots e2e_tests.
TEST_F(EndToEndTest, Screenshots)
{
    const QString dir = qEnvironmentVariable("VAT_SCREENSHOT_DIR");
    if (dir.isEmpty())
        GTEST_SKIP() << "set VAT_SCREENSHOT_DIR to take pictures";
    SelectTemplate(1);
    Tick(Grid(), {2, 3, 5});
    UpdateActions();
    EXPECT_TRUE(window->grab().save(dir + QStringLiteral("/scheme_window_items.png")));
    window->resize(1024, 700);  // a small screen
    QApplication::processEvents();
    // The layout must be able to shrink to this width; a wider minimum would push controls off a
    // screen of 1024 pixels.
    EXPECT_LE(window->minimumSizeHint().width(), 1024);
    EXPECT_TRUE(window->grab().save(dir + QStringLiteral("/scheme_window_small.png")));
}
