#pragma once

// Rows and a grid for the grid and menu tests.
#include "platform/RecordsetBuilder.h"
#include "platform/TADODataSet.h"
#include "platform/TColumnEh.h"
#include "platform/TColumnsEh.h"
#include "platform/TDBGridEh.h"

#include <QString>
#include <memory>

// n rows: L_SX = 1..n, VC_CODE = "C<i>", L_JTBZ = i % 4 (codes 0..3), B_FLAG = i % 2.
inline RecordsetPtr gridRows(int n)
{
    RecordsetBuilder builder({{"L_SX", FieldType::Integer}, {"VC_CODE", FieldType::String},
                              {"L_JTBZ", FieldType::Integer}, {"B_FLAG", FieldType::Integer}});
    builder.Reserve(n, static_cast<size_t>(n) * 8);  // n null rows
    for (int i = 1; i <= n; ++i) {
        const int row = i - 1;
        builder.SetCell(row, 0, QString::number(i));
        builder.SetCell(row, 1, QStringLiteral("C%1").arg(i));
        builder.SetCell(row, 2, QString::number(i % 4));
        builder.SetCell(row, 3, QString::number(i % 2));
    }
    return builder.Finish();
}

// A shown grid over gridRows(n) with the columns L_SX, VC_CODE, L_JTBZ (pick list for the
// codes 0, 1, 2; code 3 is missing on purpose) and a check column "_Select".
struct GridFixture {
    explicit GridFixture(int n = 50, QSize size = QSize(400, 300))
    {
        dataSet.SetRecordset(gridRows(n));
        grid.SetDataSet(&dataSet);
        TColumnsEh& columns = grid.Columns();
        Add(columns, "_Select", "选择", 30)->SetCheckboxes(true);
        Add(columns, "L_SX", "序号", 50);
        Add(columns, "VC_CODE", "代码", 80);
        TColumnEh* flag = Add(columns, "L_JTBZ", "计提标志", 90);
        flag->KeyList().SetCommaText("0,1,2");
        flag->PickList().SetCommaText("不计提,计提,免税");
        grid.resize(size);
        grid.show();
    }

    static TColumnEh* Add(TColumnsEh& columns, const char* field, const QString& title, int width)
    {
        TColumnEh* column = columns.Add();
        column->SetFieldName(QString::fromLatin1(field));
        column->Title().SetCaption(title);
        column->SetWidth(width);
        return column;
    }

    // Centre of the cell of record recNo and column col, in the grid's coordinates.
    QPoint cellCentre(int recNo, int col) const
    {
        const QRect r = grid.visualRect(grid.model()->index(recNo - 1, col));
        return grid.viewport()->mapTo(&grid, r.center());
    }

    TADODataSet dataSet;
    TDBGridEh grid;
};
