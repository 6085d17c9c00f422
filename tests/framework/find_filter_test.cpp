// The find command of the list frame, from the dialog to the filtered records.
#include "find_fixture.h"

#include "host/WaitForm.h"
#include "platform/TAction.h"

#include <QTest>

using namespace findtest;

namespace {

using Ids_ = std::vector<int>;

// One row: field title, operator code, and a setter for the visible editor.
struct Condition {
    // The column title as the user sees it, in UTF-8, not the field name.
    const char* field;
    // The code from the operator box, such as "4" for 包含, not its caption.
    const char* op;
    // Gets the array index counted from 0, while `ChooseField` and `ChooseOperator` count rows
    // from 1.
    std::function<void(TSelectForm&, size_t)> fill;
};

// The setter keeps the pointer and not a copy, so the text must outlive it. String literals do.
std::function<void(TSelectForm&, size_t)> Text(const char* text)
{
    return [text](TSelectForm& form, size_t i) { form.Edit[i]->setText(QString::fromUtf8(text)); };
}
std::function<void(TSelectForm&, size_t)> Number(double value)
{
    return [value](TSelectForm& form, size_t i) { form.cEdit[i]->SetValue(value); };
}
// Gives midnight of the day, since the time passed is invalid.
std::function<void(TSelectForm&, size_t)> Day(int y, int m, int d)
{
    return [=](TSelectForm& form, size_t i) { form.dEdit[i]->SetDateTime(QDateTime(QDate(y, m, d), QTime())); };
}

// Runs one find with the given rows, presses OK and returns the ids left in view. For each row the
// field comes first, because choosing it rebuilds the operators and swaps the editor; an operator
// or value set earlier would be lost or land in a hidden editor.
Ids_ FindWith(FindFixture& f, const std::vector<Condition>& conditions)
{
    // Without a settings file no earlier conditions are restored, so the dialog opens with one
    // row.
    ScratchIni file(false);
    f.Find([&](TSelectForm& form) {
        for (size_t i = 0; i < conditions.size(); ++i) {
            // The first row is already there.
            if (i > 0)
                QTest::mouseClick(form.ToolButton1, Qt::LeftButton);
            ChooseField(form, int(i + 1), QString::fromUtf8(conditions[i].field));
            ChooseOperator(form, int(i + 1), QString::fromLatin1(conditions[i].op));
            conditions[i].fill(form, i);
        }
        return PressOk(form);
    });
    // The command must clean up after itself: no wait window left open, and the data set's
    // controls enabled again.
    EXPECT_EQ(WaitFormWindow(), nullptr);
    EXPECT_FALSE(f.dataSet.ControlsDisabled());
    return Ids(f.dataSet);
}

// Rows: 1 alpha 1234.5 2011-11-01 flag 1 | 2 beta -3 2011-11-02 flag 11 | 3 gamma 10 2011-11-05 flag 2
//       4 alphabet 0 2012-01-31 flag 0 | 5 (nulls) | 6 " C1 " Beta 7.25 1999-12-31 flag 1
TEST(FindCommand, ConditionsOfEveryKind)
{
    struct Case {
        const char* name;
        std::vector<Condition> conditions;
        Ids_ kept;
    };
    // Rows combine with "and": containing alpha keeps 1 and 4, and ending in a then drops 4,
    // alphabet. A null fails a comparison, so record 5 is missing from the number and date
    // results. Pick list fields are compared by shown name: code 11 reads 十一, so it contains 一 but
    // does not equal it.
    const Case cases[] = {
        {"text contains", {{"名称", "4", Text("alpha")}}, {1, 4}},
        {"text begins, case-sensitive", {{"名称", "2", Text("b")}}, {2}},
        {"text equals trims the field", {{"代码", "0", Text("C1")}}, {6}},
        {"contains nothing removes all", {{"名称", "4", Text("")}}, {}},
        {"does not contain nothing keeps all", {{"名称", "5", Text("")}}, {1, 2, 3, 4, 5, 6}},
        {"empty operator keeps all", {{"名称", "99", Text("zzz")}}, {1, 2, 3, 4, 5, 6}},
        {"number greater", {{"金额", "6", Number(5)}}, {1, 3, 6}},
        {"number less", {{"金额", "7", Number(0.5)}}, {2, 4}},
        {"number equals the editor's text", {{"编号", "0", Number(3)}}, {}},
        {"thousands separator removes all (greater)", {{"金额", "6", Number(1000)}}, {}},
        {"thousands separator removes all (less)", {{"金额", "7", Number(5000)}}, {}},
        {"date greater on a date field", {{"日期", "6", Day(2011, 11, 2)}}, {3, 4}},
        {"date greater on a date-time field", {{"时间", "6", Day(2011, 11, 2)}}, {}},
        {"date equals", {{"日期", "0", Day(2011, 11, 5)}}, {3}},
        {"pick list: 一 is not taken from 十一", {{"计提标志", "0", Text("一")}}, {1, 6}},
        {"pick list: both names with 一", {{"计提标志", "4", Text("一")}}, {1, 2, 6}},
        {"pick list: empty operator keeps coded records", {{"计提标志", "99", Text("")}}, {1, 2, 3, 4, 6}},
        {"two rows on one field", {{"名称", "4", Text("alpha")}, {"名称", "3", Text("a")}}, {1}},
        {"rows on two fields", {{"名称", "5", Text("alpha")}, {"日期", "7", Day(2012, 1, 1)}}, {2, 3, 6}},
    };
    for (const Case& c : cases) {
        // A new fixture for each case, so that one filter does not narrow the records of the next.
        FindFixture f;
        EXPECT_EQ(FindWith(f, c.conditions), c.kept) << c.name;
        // Needed for the cases that keep all six records; they would also pass if the dialog had
        // never opened.
        EXPECT_EQ(f.dialogsShown, 1) << c.name;
    }
}

TEST(FindCommand, RefreshAfterAFilterShowsEveryRecord)
{
    FindFixture f;
    EXPECT_EQ(FindWith(f, {{"名称", "4", Text("alpha")}}), (Ids_{1, 4}));
    // The key goes to the grid, so this also covers the way from the shortcut to the frame's
    // refresh.
    f.grid->setFocus();
    QTest::keyClick(f.grid, Qt::Key_F5);
    // The fixture's refresh handler loads a new recordset from all its rows, and the filter must
    // not carry over to it.
    EXPECT_EQ(Ids(f.dataSet), (Ids_{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(f.grid->model()->rowCount(), 6);
}

TEST(FindCommand, GridShowsTheFilteredRecords)
{
    FindFixture f;
    FindWith(f, {{"金额", "6", Number(5)}});
    // Amounts above 5 are 1234.5, 10 and 7.25. The grid's model must follow the data set and not
    // keep its six rows.
    EXPECT_EQ(f.grid->model()->rowCount(), 3);
    // Record numbers count from 1, so the current record is the first one left.
    EXPECT_EQ(f.dataSet.RecNo(), 1);
}

TEST(FindCommand, CtrlFOpensTheDialog)
{
    FindFixture f;
    ScratchIni file(false);
    // Installed directly because `Find` would call the command itself and bypass the shortcut. It
    // must be alive while the key is sent, since the dialog opens and closes within that call.
    ScriptedDialog dialog([](TSelectForm& form) {
        ChooseField(form, 1, QStringLiteral("名称"));
        form.Edit[0]->setText(QStringLiteral("gamma"));
        return PressOk(form);
    });
    f.grid->setFocus();
    QTest::keyClick(f.grid, Qt::Key_F, Qt::ControlModifier);
    EXPECT_EQ(dialog.shown, 1);
    // No operator was chosen, so the default 等于 applies and only gamma matches.
    EXPECT_EQ(Ids(f.dataSet), (Ids_{3}));
}

TEST(FindCommand, NoDialogWithoutRecordsOrColumns)
{
    {
        // An open data set with no records.
        FindFixture f(std::vector<Row>{});
        f.Find([](TSelectForm& form) { return PressOk(form); });
        EXPECT_EQ(f.dialogsShown, 0);
    }
    {
        FindFixture f;
        // The records were loaded and then the data set closed, a different state from open but
        // empty.
        f.dataSet.Close();
        f.Find([](TSelectForm& form) { return PressOk(form); });
        EXPECT_EQ(f.dialogsShown, 0);
    }
    {
        // Only columns that cannot be offered: no field to choose, no dialog.
        FindFixture f;
        // Hides every column that has a field. Those without one are not offered anyway, so their
        // visibility does not matter.
        for (int j = 0; j < f.grid->Columns().Count(); ++j)
            if (TColumnEh* column = f.grid->Columns()[j]; column->Field())
                column->SetVisible(false);
        f.Find([](TSelectForm& form) { return PressOk(form); });
        EXPECT_EQ(f.dialogsShown, 0);
        // The command stopped without filtering.
        EXPECT_EQ(Ids(f.dataSet).size(), 6u);
    }
}

}  // namespace
