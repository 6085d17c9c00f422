// The grid's model over a data set, the columns collection and the current-record link.
#include "grid_fixture.h"

#include "platform/TGridModel.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <gtest/gtest.h>

// Checks that the grid, its model and its columns collection stay in step with the data set behind
// them. All cases but the freed data set build a GridFixture, change one side (recordset, filter,
// sort, current record, column order or width) and read the other side back through the Qt model
// or the column objects. Record numbers count from 1 while model rows and columns count from 0, so
// model row 6 is record 7.
TEST(GridModel, RowsAndTextsComeFromTheDataSetByPosition)
{
    GridFixture f(10);
    // Fatal mode aborts the run as soon as the model breaks Qt's model contract, so a bad signal
    // shows up even where no expectation looks for it.
    QAbstractItemModelTester tester(f.grid.model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    QAbstractItemModel* model = f.grid.model();
    EXPECT_EQ(model->rowCount(), 10);
    EXPECT_EQ(model->columnCount(), 4);
    EXPECT_EQ(model->index(6, 2).data().toString(), "C7");
    EXPECT_EQ(model->headerData(2, Qt::Horizontal).toString(), "代码");

    struct Case { int recNo; QString shown; };
    // Codes 1, 2, 0 have names; code 3 is not in the key list and shows as stored.
    const Case cases[] = {{1, "计提"}, {2, "免税"}, {4, "不计提"}, {3, "3"}};
    // gridRows stores i % 4 here, so records 1, 2, 4 and 3 hold the codes 1, 2, 0 and 3.
    TColumnEh* flag = f.grid.Columns()[3];
    for (const Case& c : cases) {
        EXPECT_EQ(flag->DisplayText(c.recNo), c.shown) << c.recNo;
        EXPECT_EQ(model->index(c.recNo - 1, 3).data().toString(), c.shown) << c.recNo;
    }
    // Unbound and out-of-range cells show nothing.
    EXPECT_EQ(f.grid.Columns()[0]->Field(), nullptr);
    // "_Select" matches no field of the rows, so the column has no field and its text must come
    // out empty.
    EXPECT_EQ(f.grid.Columns()[0]->DisplayText(1), "");
    // Record 11 is one past the ten rows.
    EXPECT_EQ(flag->DisplayText(11), "");
}

TEST(GridModel, PickListWithoutKeyListShowsStoredText)
{
    GridFixture f(5);
    TColumnEh* flag = f.grid.Columns()[3];
    // The pick list stays filled, so the column type does not change, but without keys code 1 can
    // no longer be turned into a name.
    flag->KeyList().Clear();
    EXPECT_EQ(flag->ColumnType(), TColumnEhType::PickList);
    EXPECT_EQ(flag->DisplayText(1), "1");
}

TEST(GridModel, ResetsWhenTheDataSetChanges)
{
    GridFixture f(10);
    QAbstractItemModelTester tester(f.grid.model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    QSignalSpy resets(f.grid.model(), &QAbstractItemModel::modelReset);

    f.dataSet.SetRecordset(gridRows(3));
    EXPECT_EQ(f.grid.model()->rowCount(), 3);
    f.dataSet.SetFilter("L_SX > 1");
    f.dataSet.SetFiltered(true);
    // The filter leaves records 2 and 3 of the three, so the first row shows 2 until the
    // descending sort puts 3 on top.
    EXPECT_EQ(f.grid.model()->rowCount(), 2);
    EXPECT_EQ(f.grid.model()->index(0, 1).data().toString(), "2");
    f.dataSet.SetSort("L_SX DESC");
    EXPECT_EQ(f.grid.model()->index(0, 1).data().toString(), "3");
    // A lower bound, so that a change may reset the model more than once.
    EXPECT_GE(resets.count(), 3);

    // Updates suspended: no reset until they resume, then one.
    resets.clear();
    f.dataSet.DisableControls();
    f.dataSet.SetSort("L_SX ASC");
    EXPECT_EQ(resets.count(), 0);
    f.dataSet.EnableControls();
    EXPECT_EQ(resets.count(), 1);
    EXPECT_EQ(f.grid.model()->index(0, 1).data().toString(), "2");

    f.dataSet.Close();
    EXPECT_EQ(f.grid.model()->rowCount(), 0);
}

TEST(GridModel, FreedDataSetLeavesAnEmptyGrid)
{
    TDBGridEh grid;
    grid.Columns().Add()->SetFieldName("L_SX");
    // Held by pointer so that it can be destroyed while the grid lives on. The grid has to drop
    // its link, or the reads below would use a dangling pointer.
    auto dataSet = std::make_unique<TADODataSet>();
    dataSet->SetRecordset(gridRows(4));
    grid.SetDataSet(dataSet.get());
    EXPECT_EQ(grid.model()->rowCount(), 4);
    dataSet.reset();
    EXPECT_EQ(grid.DataSet(), nullptr);
    EXPECT_EQ(grid.model()->rowCount(), 0);
    EXPECT_EQ(grid.Columns()[0]->DisplayText(1), "");
}

TEST(GridModel, CurrentRowAndRecordFollowEachOther)
{
    GridFixture f(200);
    // Row 149 lies far below the first screen of a grid 300 pixels high, so it is visible only if
    // the grid scrolled.
    f.dataSet.SetRecNo(150);
    EXPECT_EQ(f.grid.currentIndex().row(), 149);
    // The current row is scrolled into view.
    EXPECT_TRUE(f.grid.viewport()->rect().intersects(f.grid.visualRect(f.grid.currentIndex())));

    // The other direction: moving the grid's cell sets the record number and the selected column.
    f.grid.setCurrentIndex(f.grid.model()->index(7, 2));
    EXPECT_EQ(f.dataSet.RecNo(), 8);
    EXPECT_EQ(f.grid.SelectedColumn()->FieldName(), "VC_CODE");
    EXPECT_EQ(f.grid.SelectedField()->Name, "VC_CODE");

    // Locate ignores case here: "c42" finds "C42", which is record 42 and row 41.
    ASSERT_TRUE(f.dataSet.Locate("VC_CODE", "c42"));
    EXPECT_EQ(f.grid.currentIndex().row(), 41);
    EXPECT_EQ(f.grid.currentIndex().column(), 2);  // the focused column stays

    // After a reload the grid shows the record the data set makes current.
    f.dataSet.SetSort("L_SX DESC");
    // The expected row is read from the data set, so the test does not depend on which record the
    // sort makes current.
    EXPECT_EQ(f.grid.currentIndex().row(), f.dataSet.RecNo() - 1);
    f.grid.SetSelectedIndex(0);
    EXPECT_EQ(f.grid.SelectedField(), nullptr);  // "_Select" has no field
}

TEST(GridColumns, AppendFreeMoveAndFind)
{
    GridFixture f(5);
    TColumnsEh& columns = f.grid.Columns();
    TColumnEh* code = columns.FindByFieldName("vc_code");
    ASSERT_NE(code, nullptr);
    EXPECT_EQ(code->Index(), 2);
    EXPECT_EQ(columns.FindByFieldName("NOPE"), nullptr);

    // The column object stays the same and only its place changes, so the pointer remains usable
    // after the move.
    code->SetIndex(0);
    EXPECT_EQ(columns[0], code);
    EXPECT_EQ(f.grid.model()->headerData(0, Qt::Horizontal).toString(), "代码");
    EXPECT_EQ(f.grid.model()->index(0, 0).data().toString(), "C1");
    code->SetIndex(99);  // out of range: stays
    code->SetIndex(-1);
    EXPECT_EQ(code->Index(), 0);

    TColumnEh* added = columns.Add();
    added->SetFieldName("B_FLAG");
    EXPECT_EQ(columns.Count(), 5);
    EXPECT_EQ(f.grid.model()->columnCount(), 5);
    EXPECT_EQ(added->Index(), 4);
    EXPECT_NE(added->Field(), nullptr);

    columns.FindByFieldName("_Select")->Free();
    EXPECT_EQ(columns.Count(), 4);
    EXPECT_EQ(columns.FindByFieldName("_Select"), nullptr);
    EXPECT_EQ(f.grid.model()->columnCount(), 4);
    // "_Select" sat at index 1 after the move, so freeing it shifts the added column from 4 to 3.
    EXPECT_EQ(added->Index(), 3);
}

TEST(GridColumns, WidthLimitsVisibilityAndAutomaticWidth)
{
    GridFixture f(5, QSize(600, 300));
    TColumnEh* serial = f.grid.Columns()[1];
    // Equal limits pin the width: the 80 set below is cut to 30.
    serial->SetMinWidth(30);
    serial->SetMaxWidth(30);
    serial->SetWidth(80);
    EXPECT_EQ(serial->Width(), 30);
    EXPECT_EQ(f.grid.columnWidth(1), 30);

    serial->SetVisible(false);
    EXPECT_TRUE(f.grid.isColumnHidden(1));
    serial->SetVisible(true);
    EXPECT_FALSE(f.grid.isColumnHidden(1));

    // Two automatic columns share what the others leave, by their set widths (80 : 90).
    f.grid.Columns()[2]->SetAutoFitColWidth(true);
    f.grid.Columns()[3]->SetAutoFitColWidth(true);
    // The two fixed columns, "_Select" and L_SX, take 30 each. With 540 pixels left, the shares by
    // 80 and 90 of 170 are 254 and 285, rounded down.
    const int remaining = f.grid.viewport()->width() - 30 - 30;
    EXPECT_EQ(f.grid.columnWidth(2), remaining * 80 / 170);
    EXPECT_EQ(f.grid.columnWidth(3), remaining * 90 / 170);
    EXPECT_EQ(f.grid.Columns()[2]->Width(), 80);  // the set width is kept as the share
}
