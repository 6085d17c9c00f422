// Column options, the serial-number column and the frame's own columns.
#include "frame_fixture.h"

#include <gtest/gtest.h>

using namespace frametest;

// Each case applies one option string to a prepared column and checks all seven properties, so an
// option that is ignored must also leave the others as they were. Names are matched without regard
// to case, captions are set in upper case, and a value that does not parse keeps the old setting.
TEST(FrameColumnSpec, ParsesOptionStrings)
{
    struct Case {
        const char* options;
        int width;
        const char* caption;
        Qt::Alignment align;
        bool wrap, check, autoWidth;
        int index;
    };
    // Start of every case: width 64, caption "t", left, no wrap, no check, no auto width, at 2.
    const Case cases[] = {
        {"Width=30;Title=序号;Index=0", 30, "序号", Qt::AlignLeft, false, false, false, 0},
        {"Width=abc;Title=x", 64, "X", Qt::AlignLeft, false, false, false, 2},
        {"Title=Name", 64, "NAME", Qt::AlignLeft, false, false, false, 2},
        {"Index=99", 64, "t", Qt::AlignLeft, false, false, false, 2},
        {"Index=-1", 64, "t", Qt::AlignLeft, false, false, false, 2},
        {"Width=40,Title=A;B", 64, "t", Qt::AlignLeft, false, false, false, 2},
        {"Width=40,Title=A", 40, "A", Qt::AlignLeft, false, false, false, 2},
        {"align=center;wordwrap=TRUE;checkbox=1;autowidth=true", 64, "t", Qt::AlignHCenter, true, true, true, 2},
        {"ALIGNMENT=taRightJustify;CheckBoxs=yes", 64, "t", Qt::AlignRight, false, false, false, 2},
        {"Alignment=leftright;WordWrap=0", 64, "t", Qt::AlignLeft, false, false, false, 2},
        {"Width=;Title;Width=50;Width=55", 55, "t", Qt::AlignLeft, false, false, false, 2},
        {"  Width = 45 ; \"Title=a b\" ", 64, "A B", Qt::AlignLeft, false, false, false, 2},
        {"Width=45;Title=A B", 45, "A", Qt::AlignLeft, false, false, false, 2},
        {"\"Title=x;y\";Width=33", 33, "X;Y", Qt::AlignLeft, false, false, false, 2},
        {"Title=\"x;y\"", 64, "\"X", Qt::AlignLeft, false, false, false, 2},
        {"Index=0;Unknown=3", 64, "t", Qt::AlignLeft, false, false, false, 0},
    };
    for (const Case& c : cases) {
        TBaseListFrame frame;
        // Five columns make index 0 a valid target and 99 an invalid one, and leave room on both
        // sides of the column at 2.
        for (int i = 0; i < 5; ++i)
            frame.FindColumn(QStringLiteral("F%1").arg(i), true);
        // The pointer is kept because the spec may move the column. After "Index=0" a second
        // lookup at position 2 would return a different one.
        TColumnEh* column = frame.DBGridEh1->Columns()[2];
        column->Title().SetCaption("t");
        frame.ApplyColumnSpec(column, QString::fromUtf8(c.options));
        // Adds the option string to the failure messages below, which would otherwise not say
        // which case failed.
        SCOPED_TRACE(c.options);
        EXPECT_EQ(column->Width(), c.width);
        EXPECT_EQ(column->Title().Caption(), QString::fromUtf8(c.caption));
        EXPECT_EQ(column->Alignment(), c.align);
        EXPECT_EQ(column->WordWrap(), c.wrap);
        EXPECT_EQ(column->Checkboxes(), c.check);
        EXPECT_EQ(column->AutoFitColWidth(), c.autoWidth);
        EXPECT_EQ(column->Index(), c.index);
    }
    TBaseListFrame frame;
    frame.ApplyColumnSpec(nullptr, "Width=3");  // no column: nothing happens
}

TEST(FrameColumns, FindColumnIgnoresCaseAndCreatesOnRequest)
{
    TBaseListFrame frame;
    EXPECT_EQ(frame.FindColumn("VC_CODE", false), nullptr);
    TColumnEh* created = frame.FindColumn("VC_CODE", true);
    ASSERT_NE(created, nullptr);
    // A column created on request starts with a centred title; the caller does not have to set
    // that.
    EXPECT_EQ(created->Title().Alignment(), Qt::AlignHCenter);
    EXPECT_EQ(frame.FindColumn("vc_code", false), created);
    // Asking to create a name that differs only in case must return the existing column, or the
    // grid would end up with two columns for one field.
    EXPECT_EQ(frame.FindColumn("Vc_Code", true), created);
    EXPECT_EQ(frame.DBGridEh1->Columns().Count(), 1);
}

TEST(FrameSerialColumn, AddsOneFrozenColumnAndSwitchesSortingOff)
{
    FrameFixture f(10);
    f.frame->SetSortEnabled(true);
    ASSERT_TRUE(f.grid->TitleButtons());
    const int columns = f.grid->Columns().Count();
    // Sets a range anchor so that the test can see it being dropped: showing the serial column
    // resets it to -1.
    f.frame->AnchorRecNo = 4;
    f.frame->SetbShowSerialNO(true);
    // The repeated call must change nothing, which the column count below checks.
    f.frame->SetbShowSerialNO(true);
    EXPECT_EQ(f.grid->Columns().Count(), columns + 1);
    TColumnEh* serial = f.grid->Columns()[0];
    EXPECT_EQ(serial->FieldName(), "_SerialNO");
    EXPECT_EQ(serial->Title().Caption(), "序号");
    EXPECT_EQ(serial->Width(), 30);
    // Equal minimum and maximum widths keep the user from resizing the column.
    EXPECT_EQ(serial->MinWidth(), 30);
    EXPECT_EQ(serial->MaxWidth(), 30);
    EXPECT_EQ(serial->Alignment(), Qt::AlignHCenter);
    EXPECT_EQ(f.grid->FrozenCols(), 1);
    EXPECT_FALSE(f.grid->HasOption(TDBGridEh::dgIndicator));
    EXPECT_EQ(f.frame->AnchorRecNo, -1);
    // The frame still reports sorting as enabled although titles stop reacting, so this property
    // alone does not tell whether a click will sort.
    EXPECT_TRUE(f.frame->SortEnabled());

    // A title click no longer sorts.
    f.ClickTitle("VC_CODE");
    EXPECT_EQ(f.dataSet.Sort(), "");

    // Hiding the column takes away its frozen place too. The row indicator is not brought back, as
    // the last expectation shows.
    f.frame->SetbShowSerialNO(false);
    EXPECT_EQ(f.grid->Columns().Count(), columns);
    EXPECT_EQ(f.frame->FindColumn("_SerialNO", false), nullptr);
    EXPECT_EQ(f.grid->FrozenCols(), 0);
    EXPECT_FALSE(f.grid->HasOption(TDBGridEh::dgIndicator));
}

TEST(FrameSerialColumn, CheckColumnFollowsTheSerialColumn)
{
    FrameFixture f(5);
    f.frame->SetbShowSerialNO(true);
    f.frame->SetMultiSelect(true);
    // The serial column holds index 0 and the check column comes right after it. Both are frozen,
    // hence the count of 2, which falls to 1 when multi-selection is turned off.
    EXPECT_EQ(f.frame->FindColumn("_Select", false)->Index(), 1);
    EXPECT_EQ(f.frame->FindColumn("_Select", false)->Title().Caption(), "选择");
    EXPECT_TRUE(f.frame->FindColumn("_Select", false)->Checkboxes());
    EXPECT_EQ(f.grid->FrozenCols(), 2);
    f.frame->SetMultiSelect(false);
    EXPECT_EQ(f.frame->FindColumn("_Select", false), nullptr);
    EXPECT_EQ(f.grid->FrozenCols(), 1);
}

TEST(FrameZOrder, BringsItsShortcutsToTheFrontOfTheForm)
{
    QWidget form;
    auto* layout = new QVBoxLayout(&form);
    auto* first = new TBaseListFrame(&form);
    auto* second = new TBaseListFrame(&form);
    layout->addWidget(first);
    layout->addWidget(second);
    int refreshed[2] = {0, 0};
    TADODataSet ds[2];
    TBaseListFrame* frames[2] = {first, second};
    for (int i = 0; i < 2; ++i) {
        frames[i]->SetDataSet(&ds[i]);
        // The index is captured by value because the handler runs after the loop has ended; a
        // reference to it would dangle by then.
        frames[i]->OnRefresh = [&, i](TADODataSet*& d) {
            ++refreshed[i];
            d->SetRecordset(Rows(Ids(2)));
        };
    }
    form.show();
    QApplication::processEvents();
    TActionDispatcher* dispatcher = TActionDispatcher::For(&form);
    // Before any call the first frame's actions are in front, so the later change can be credited
    // to SetZOrder.
    EXPECT_EQ(dispatcher->IndexOf(first->ActionList1), 0);
    second->SetZOrder(true);
    EXPECT_EQ(dispatcher->IndexOf(second->ActionList1), 0);
    EXPECT_EQ(QApplication::focusWidget(), second->DBGridEh1);
    // F5 where no frame has the focus' menu: the frame in front refreshes.
    form.setFocus();
    // The key goes to the form itself, so focus in a grid cannot decide which frame answers. The
    // order of the action lists has to.
    QTest::keyClick(&form, Qt::Key_F5);
    EXPECT_EQ(refreshed[0], 0);
    EXPECT_EQ(refreshed[1], 1);
}
