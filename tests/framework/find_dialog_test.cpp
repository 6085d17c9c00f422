// The find dialog: its rows, its operators and editors, and the conditions it remembers.
#include "find_fixture.h"

#include "host/kyDateUtils.h"
#include "module/kyPubUtils.h"

#include <QCheckBox>
#include <QTest>

using namespace findtest;

namespace {

// The captions in list order; the codes behind them sit at the same positions in `Values()`.
QStringList Items(TkyComboBoxValue* box) { return box->Items().List(); }

// Asks whether the widget would show once the form does. `isVisible()` would be false for every
// widget of a form that was never shown, as in the first test below.
bool Shown(TSelectForm& form, QWidget* w) { return w->isVisibleTo(&form); }

// A dialog offering the fixture's fields, as the find command builds it.
struct Dialog {
    // Building the fixture already shows the list frame and loads its records, so the find command
    // can run at once.
    Dialog() : fixture(std::make_unique<FindFixture>()) {}
    std::unique_ptr<FindFixture> fixture;

    // Runs the find command; `script` gets the shown dialog. Returns what the script saw.
    void Run(Script script) { fixture->Find(std::move(script)); }
};

// Checks the bare form, with no list frame and without showing it. What it sees is therefore the
// state the constructor leaves, before any field list exists or a first field is set up.
TEST(FindDialog, CreatedWithOneRow)
{
    TSelectForm form;
    EXPECT_EQ(form.windowTitle(), QStringLiteral("筛选条件设置"));
    EXPECT_EQ(form.width(), 397);
    EXPECT_EQ(form.height(), 150 - 31);  // the designed outer height less the designer's frame
    EXPECT_FALSE(Shown(form, form.PanelHead));
    EXPECT_EQ(form.RowCount, 1);
    // With PanelHead hidden the middle panel starts at y 0. The form is 150 - 31 = 119 high, which
    // leaves 119 - 41 = 78 for the panel.
    EXPECT_EQ(form.PanelMiddle->geometry(), QRect(0, 0, 397, form.height() - 41));
    EXPECT_EQ(form.ToolButton1->geometry(), QRect(302, 5, 75, 25));
    EXPECT_EQ(form.ToolButton1->text(), QStringLiteral("新增筛选项"));
    EXPECT_EQ(form.BBtnOK->x(), 186);
    EXPECT_EQ(form.BBtnCancel->x(), 290);
    // All ten rows exist from the start and adding a row only reveals the next one, so the hidden
    // rows are checked for place and size too.
    for (int N = 1; N <= 10; ++N) {
        const size_t i = size_t(N - 1);
        // Rows are 30 pixels apart: row 1 starts at 40, row 10 at 40 + 30 * 9 = 310.
        const int top = 40 + 30 * (N - 1);
        const QString n = QString::number(N);
        // Object names count from 1 and the arrays from 0. Both must lead to the same widget, so
        // "zd1" is `zd[0]` and "zd10" is `zd[9]`.
        EXPECT_EQ(form.findChild<TkyComboBoxValue*>(QStringLiteral("zd") + n), form.zd[i]);
        EXPECT_EQ(form.findChild<TkyComboBoxValue*>(QStringLiteral("tj") + n), form.tj[i]);
        EXPECT_EQ(form.findChild<QLineEdit*>(QStringLiteral("Edit") + n), form.Edit[i]);
        EXPECT_EQ(form.findChild<TCurrencyEdit*>(QStringLiteral("cEdit") + n), form.cEdit[i]);
        EXPECT_EQ(form.findChild<TkyfDateTimePicker*>(QStringLiteral("dEdit") + n), form.dEdit[i]);
        EXPECT_EQ(form.zd[i]->geometry(), QRect(22, top, 114, 20));
        EXPECT_EQ(form.tj[i]->geometry(), QRect(150, top, 73, 20));
        EXPECT_EQ(form.Edit[i]->geometry(), QRect(237, top, 129, 21));
        // The three editors of a row share one place, so at most one of them may be visible at a
        // time.
        EXPECT_EQ(form.cEdit[i]->geometry(), QRect(237, top, 129, 20));
        EXPECT_EQ(form.dEdit[i]->geometry(), QRect(237, top, 129, 20));
        EXPECT_EQ(form.zd[i]->DropDownCount(), 16);
        EXPECT_EQ(Shown(form, form.zd[i]), N == 1);
        EXPECT_EQ(Shown(form, form.tj[i]), N == 1);
        // Without fields the plain text editor is the visible one. Once fields are offered, the
        // type of the row's field decides.
        EXPECT_EQ(Shown(form, form.Edit[i]), N == 1);
        EXPECT_FALSE(Shown(form, form.cEdit[i]));
        EXPECT_FALSE(Shown(form, form.dEdit[i]));
    }
    // The bottom row still fits when all ten are shown.
    EXPECT_LE(form.zd[9]->geometry().bottom(), form.PanelMiddle->height() + 9 * 30);
}

// The frame has more columns than the dialog offers. The hidden L_HIDE, NO_SUCH with no field
// behind it, and the frame's own "_Select" and "_SerialNO" columns must all be missing from the
// expected lists.
TEST(FindDialog, OffersTheVisibleDataColumnsAndSetsUpRowOne)
{
    Dialog d;
    // Filled inside the script and compared after it. Had the dialog never been shown, the lists
    // would stay empty and the comparisons would fail.
    QStringList offered, values, types;
    d.Run([&](TSelectForm& form) {
        offered = Items(form.zd[0]);
        values = form.zd[0]->Values().List();
        types = form.FieldTypes;
        // The hidden rows get the same field list up front, with the first field chosen, so a row
        // added later has something to start from.
        EXPECT_EQ(Items(form.zd[9]), offered);
        EXPECT_EQ(form.zd[0]->ItemIndex(), 0);
        EXPECT_EQ(form.zd[9]->ItemIndex(), 0);
        // Row 1 is set up for its first field, a number.
        EXPECT_EQ(Items(form.tj[0]), (QStringList{"", "等于", "不等于", "大于", "小于"}));
        // The box opens on 等于, code "0", and not on the blank entry that heads the list.
        EXPECT_EQ(form.tj[0]->Value(), QStringLiteral("0"));
        EXPECT_TRUE(Shown(form, form.cEdit[0]));
        EXPECT_FALSE(Shown(form, form.Edit[0]));
        return int(TBaseDialogForm::mrCancel);
    });
    EXPECT_EQ(offered, (QStringList{"编号", "代码", "名称", "金额", "日期", "时间", "计提标志", "大数", "比率", "启用"}));
    EXPECT_EQ(values, (QStringList{"L_ID", "VC_CODE", "VC_NAME", "EN_JE", "D_RQ", "D_SJ", "L_JTBZ", "L_BIG", "F_RATE", "B_ON"}));
    // Runs parallel to the two lists above. Decimal, bigint and float fields count as numbers and
    // a datetime as a date. The int field with a pick list and the bool field are treated as text.
    EXPECT_EQ(types, (QStringList{"number", "string", "string", "number", "date", "date", "string", "number", "number",
                                  "string"}));
    EXPECT_EQ(Ids(d.fixture->dataSet), (std::vector<int>{1, 2, 3, 4, 5, 6}));  // Cancel filters nothing
}

// Walks one row through the three kinds of field. Each choice must replace the operator list and
// swap the editor, leaving nothing visible from the kind before.
TEST(FindDialog, FieldChoiceRebuildsOperatorsAndEditor)
{
    Dialog d;
    d.Run([&](TSelectForm& form) {
        ChooseField(form, 1, QStringLiteral("名称"));
        EXPECT_EQ(Items(form.tj[0]), (QStringList{"", "等于", "不等于", "开头是", "结尾是", "包含", "不包含"}));
        // Same order as the captions above: the blank entry is "99", 等于 is "0" and 包含 is "4". The
        // code is what gets saved and filtered by, so captions and codes must stay in step.
        EXPECT_EQ(form.tj[0]->Values().List(), (QStringList{"99", "0", "1", "2", "3", "4", "5"}));
        // Index 1 is 等于; a rebuilt list falls back to it.
        EXPECT_EQ(form.tj[0]->ItemIndex(), 1);
        EXPECT_TRUE(Shown(form, form.Edit[0]));
        EXPECT_FALSE(Shown(form, form.cEdit[0]));
        EXPECT_FALSE(Shown(form, form.dEdit[0]));

        ChooseField(form, 1, QStringLiteral("日期"));
        // Dates share codes "6" and "7" with numbers. The text codes "2" to "5" are gone.
        EXPECT_EQ(form.tj[0]->Values().List(), (QStringList{"99", "0", "1", "6", "7"}));
        EXPECT_FALSE(Shown(form, form.Edit[0]));
        EXPECT_FALSE(Shown(form, form.cEdit[0]));
        EXPECT_TRUE(Shown(form, form.dEdit[0]));
        EXPECT_TRUE(form.dEdit[0]->ShowCheckbox());
        EXPECT_TRUE(form.dEdit[0]->Checked());
        // A date row starts ticked and on the account date, so it has a value before the user
        // touches it.
        EXPECT_EQ(form.dEdit[0]->DateTime(), kyPubUtils::GetAccountDate());
        // `RowValueText` takes the row number counted from 1, unlike the editor arrays.
        EXPECT_EQ(form.RowValueText(1), kyDateToStr(kyPubUtils::GetAccountDate()));
        // Clearing the tick empties the row's value, although the picker still exists and stays
        // visible.
        form.dEdit[0]->SetChecked(false);
        EXPECT_EQ(form.RowValueText(1), QString());

        ChooseField(form, 1, QStringLiteral("金额"));
        EXPECT_TRUE(Shown(form, form.cEdit[0]));
        EXPECT_FALSE(Shown(form, form.dEdit[0]));
        form.cEdit[0]->SetValue(1234.5);
        EXPECT_EQ(form.RowValueText(1), QStringLiteral("1,234.50"));  // the editor's text
        return int(TBaseDialogForm::mrCancel);
    });
}

TEST(FindDialog, AddRowGrowsTheDialogUntilTen)
{
    Dialog d;
    d.Run([&](TSelectForm& form) {
        // Size and position are taken with one row showing; the later checks are relative to them.
        const QSize before = form.size();
        const QPoint at = form.pos();
        QTest::mouseClick(form.ToolButton1, Qt::LeftButton);
        EXPECT_EQ(form.RowCount, 2);
        EXPECT_EQ(form.height(), before.height() + 30);
        // Moving up 15, half of the 30 pixels gained, keeps the middle of the dialog where it was.
        EXPECT_EQ(form.pos(), at - QPoint(0, 15));
        EXPECT_TRUE(Shown(form, form.zd[1]));
        EXPECT_TRUE(Shown(form, form.tj[1]));
        EXPECT_TRUE(Shown(form, form.cEdit[1]));  // set up for its first field, a number
        EXPECT_FALSE(Shown(form, form.Edit[1]));
        EXPECT_EQ(form.tj[1]->Value(), QStringLiteral("0"));
        // Seven more clicks take the two rows to nine, the last count at which the button must
        // still be enabled.
        for (int i = 0; i < 7; ++i)
            QTest::mouseClick(form.ToolButton1, Qt::LeftButton);
        EXPECT_EQ(form.RowCount, 9);
        EXPECT_TRUE(form.ToolButton1->isEnabled());
        QTest::mouseClick(form.ToolButton1, Qt::LeftButton);
        EXPECT_EQ(form.RowCount, 10);
        // Ten rows exist and no more, so the button goes dead with the tenth.
        EXPECT_FALSE(form.ToolButton1->isEnabled());
        // Nine rows were added to the first one: 9 * 30 = 270 pixels.
        EXPECT_EQ(form.height(), before.height() + 9 * 30);
        // The last row is inside the dialog's middle panel.
        EXPECT_LE(form.zd[9]->geometry().bottom(), form.PanelMiddle->height());
        return int(TBaseDialogForm::mrCancel);
    });
}

// Of the six saved entries, 2 and 5 are skipped and the others close up: entry 1 fills row 1,
// entry 3 row 2, entry 4 row 3 and entry 6 row 4. Entry numbers and row numbers therefore differ
// after a skip.
TEST(FindDialog, RestoresTheLastConditionsSkippingFieldsNoLongerOffered)
{
    // Declared before the dialog, so the settings path is in place when the dialog reads it and is
    // reset only after the dialog's fixture is gone.
    ScratchIni file(true);
    {
        TkyIniFile ini = file.Ini();
        // The highest entry number to read, not the number of rows that result: six here, but four
        // rows.
        ini.WriteInteger("LastSelect", "iCount", 6);
        ini.WriteString("LastSelect", "FieldName1", "VC_NAME");
        ini.WriteString("LastSelect", "FieldTJ1", "4");
        ini.WriteString("LastSelect", "FieldValue1", "alp");
        ini.WriteString("LastSelect", "FieldName2", "GONE");  // not offered any more
        ini.WriteString("LastSelect", "FieldTJ2", "0");
        ini.WriteString("LastSelect", "FieldName3", "EN_JE");
        ini.WriteString("LastSelect", "FieldTJ3", "6");
        ini.WriteString("LastSelect", "FieldValue3", "1,5");  // not a plain number: 0
        ini.WriteString("LastSelect", "FieldName4", "D_RQ");
        ini.WriteString("LastSelect", "FieldTJ4", "7");
        ini.WriteString("LastSelect", "FieldValue4", "31.02.2011");  // not a date: account date stays
        ini.WriteString("LastSelect", "FieldName5", "");              // empty: skipped
        ini.WriteString("LastSelect", "FieldName6", "D_RQ");
        ini.WriteString("LastSelect", "FieldValue6", "2011-11-02");  // no operator saved: 等于
        ini.WriteString("LastSelect", "FieldName7", "VC_CODE");      // above iCount: not read
    }
    Dialog d;
    d.Run([&](TSelectForm& form) {
        EXPECT_EQ(form.RowCount, 4);
        // Restoring counts the first row as well: 119 + 4 * 30 = 239. The button adds 30 only for
        // rows after the first.
        EXPECT_EQ(form.height(), 150 - 31 + 4 * 30);  // 30 more for each restored row
        EXPECT_EQ(form.zd[0]->Value(), QStringLiteral("VC_NAME"));
        EXPECT_EQ(form.tj[0]->Value(), QStringLiteral("4"));
        EXPECT_EQ(form.Edit[0]->text(), QStringLiteral("alp"));
        EXPECT_EQ(form.zd[1]->Value(), QStringLiteral("EN_JE"));
        EXPECT_EQ(form.tj[1]->Value(), QStringLiteral("6"));
        EXPECT_TRUE(Shown(form, form.cEdit[1]));
        // The row itself survives an unreadable value; only its editor falls back.
        EXPECT_EQ(form.cEdit[1]->Value(), 0);
        EXPECT_EQ(form.zd[2]->Value(), QStringLiteral("D_RQ"));
        EXPECT_EQ(form.tj[2]->Value(), QStringLiteral("7"));
        EXPECT_EQ(form.dEdit[2]->DateTime(), kyPubUtils::GetAccountDate());
        EXPECT_EQ(form.zd[3]->Value(), QStringLiteral("D_RQ"));
        EXPECT_EQ(form.tj[3]->Value(), QStringLiteral("0"));
        EXPECT_EQ(form.dEdit[3]->DateTime().date(), QDate(2011, 11, 2));
        // Entry 7 would have landed here had it been read.
        EXPECT_FALSE(Shown(form, form.zd[4]));
        EXPECT_TRUE(form.ToolButton1->isEnabled());
        return int(TBaseDialogForm::mrCancel);
    });
}

TEST(FindDialog, RestoresAtMostTenRows)
{
    ScratchIni file(true);
    {
        TkyIniFile ini = file.Ini();
        // Two more than there are rows. Entries 11 and 12 must be dropped without touching an
        // eleventh element of the arrays.
        ini.WriteInteger("LastSelect", "iCount", 12);
        for (int n = 1; n <= 12; ++n) {
            ini.WriteString("LastSelect", QStringLiteral("FieldName%1").arg(n), "VC_CODE");
            ini.WriteString("LastSelect", QStringLiteral("FieldTJ%1").arg(n), "1");
            // Every value is different, so finding "v10" in the last row proves that entry 10
            // landed there and was not overwritten by 11 or 12.
            ini.WriteString("LastSelect", QStringLiteral("FieldValue%1").arg(n), QStringLiteral("v%1").arg(n));
        }
    }
    Dialog d;
    d.Run([&](TSelectForm& form) {
        EXPECT_EQ(form.RowCount, 10);
        EXPECT_EQ(form.Edit[9]->text(), QStringLiteral("v10"));
        EXPECT_TRUE(Shown(form, form.zd[9]));
        EXPECT_FALSE(form.ToolButton1->isEnabled());
        // 119 + 10 * 30 = 419.
        EXPECT_EQ(form.height(), 150 - 31 + 10 * 30);
        return int(TBaseDialogForm::mrCancel);
    });
}

TEST(FindDialog, SavesOnOkOnlyWhenTheFileExists)
{
    // One script for both runs below, so the presence of the file is the only difference between
    // them. It fills a text, a number and a date row.
    auto script = [](TSelectForm& form) {
        ChooseField(form, 1, QStringLiteral("名称"));
        ChooseOperator(form, 1, QStringLiteral("5"));
        form.Edit[0]->setText(QStringLiteral("zzz"));
        // The row must be added before its field is chosen, because adding it sets it up for the
        // first field.
        form.ToolButton1->click();
        ChooseField(form, 2, QStringLiteral("金额"));
        ChooseOperator(form, 2, QStringLiteral("7"));
        form.cEdit[1]->SetValue(123.5);
        form.ToolButton1->click();
        ChooseField(form, 3, QStringLiteral("日期"));
        ChooseOperator(form, 3, QStringLiteral("6"));
        // An invalid `QTime` next to a valid date gives midnight in Qt.
        form.dEdit[2]->SetDateTime(QDateTime(QDate(2011, 11, 2), QTime()));
        return PressOk(form);
    };
    {
        // This block ends before the next `ScratchIni` is made. Otherwise the destructor of the
        // first would reset the path that the second had just set.
        ScratchIni file(false);
        Dialog d;
        d.Run(script);
        EXPECT_FALSE(file.Exists());  // the dialog never creates the file
        // No name contains zzz. An amount below 123.5 leaves 2, 3, 4 and 6, and a date after
        // 2011-11-02 drops 2, which is that very day, and 6, which is from 1999.
        EXPECT_EQ(Ids(d.fixture->dataSet), (std::vector<int>{3, 4}));  // it still filtered
    }
    ScratchIni file(true);
    {
        TkyIniFile ini = file.Ini();
        ini.WriteString("LastSelect", "FieldName4", "VC_CODE");  // left from an earlier save
    }
    Dialog d;
    d.Run(script);
    const TkyIniFile ini = file.Ini();
    EXPECT_EQ(ini.ReadInteger("LastSelect", "iCount"), 3);
    // Numbers are saved plain, as "123.5" and not as the editor's text, and dates as
    // year-month-day. Both are forms that restoring can read back.
    const std::vector<std::array<const char*, 3>> saved = {
        {"VC_NAME", "5", "zzz"}, {"EN_JE", "7", "123.5"}, {"D_RQ", "6", "2011-11-02"}};
    for (size_t n = 0; n < saved.size(); ++n) {
        // Keys in the file count from 1.
        const QString key = QString::number(n + 1);
        EXPECT_EQ(ini.ReadString("LastSelect", "FieldName" + key), QString::fromLatin1(saved[n][0]));
        EXPECT_EQ(ini.ReadString("LastSelect", "FieldTJ" + key), QString::fromLatin1(saved[n][1]));
        EXPECT_EQ(ini.ReadString("LastSelect", "FieldValue" + key), QString::fromLatin1(saved[n][2]));
    }
    // Saving leaves entries above the new count alone; `iCount` is what keeps them from being
    // read.
    EXPECT_EQ(ini.ReadString("LastSelect", "FieldName4"), QStringLiteral("VC_CODE"));

    // What was saved comes back next time.
    Dialog again;
    // A second fixture and dialog share nothing with the first but the file. Three rows also show
    // that the stale fourth entry is ignored.
    again.Run([](TSelectForm& form) {
        EXPECT_EQ(form.RowCount, 3);
        EXPECT_EQ(form.Edit[0]->text(), QStringLiteral("zzz"));
        EXPECT_EQ(form.cEdit[1]->Value(), 123.5);
        EXPECT_EQ(form.dEdit[2]->DateTime().date(), QDate(2011, 11, 2));
        return int(TBaseDialogForm::mrCancel);
    });
}

TEST(FindDialog, CancelSavesNothing)
{
    // The file exists, so an absent section can only come from Cancel and not from the rule that a
    // missing file is never created.
    ScratchIni file(true);
    Dialog d;
    d.Run([](TSelectForm& form) {
        ChooseField(form, 1, QStringLiteral("名称"));
        form.Edit[0]->setText(QStringLiteral("x"));
        form.BBtnCancel->click();
        // Returns what the button itself stored, where other scripts hand back a fixed `mrCancel`.
        return form.result();
    });
    EXPECT_FALSE(file.Ini().SectionExists("LastSelect"));
    EXPECT_EQ(Ids(d.fixture->dataSet), (std::vector<int>{1, 2, 3, 4, 5, 6}));
}

TEST(FindDialog, Screenshot)
{
    // No file, so the picture starts from one row without remembered conditions.
    ScratchIni file(false);
    Dialog d;
    d.Run([](TSelectForm& form) {
        ChooseField(form, 1, QStringLiteral("名称"));
        ChooseOperator(form, 1, QStringLiteral("4"));
        form.Edit[0]->setText(QStringLiteral("alpha"));
        QTest::mouseClick(form.ToolButton1, Qt::LeftButton);
        ChooseField(form, 2, QStringLiteral("金额"));
        ChooseOperator(form, 2, QStringLiteral("6"));
        form.cEdit[1]->SetValue(1234.5);
        QTest::mouseClick(form.ToolButton1, Qt::LeftButton);
        ChooseField(form, 3, QStringLiteral("日期"));
        ChooseOperator(form, 3, QStringLiteral("7"));
        form.dEdit[2]->SetDateTime(QDateTime(QDate(2011, 11, 2), QTime()));
        // Lets pending layout and paint events run, so the picture shows all three rows in place.
        QApplication::processEvents();
        const QImage image = form.grab().toImage();
        // `grab` returns device pixels, so the sizes agree at a device pixel ratio of 1.
        EXPECT_EQ(image.size(), form.size());
        image.save(QStringLiteral("/tmp/find_dialog.png"));
        return int(TBaseDialogForm::mrCancel);
    });
}

}  // namespace
