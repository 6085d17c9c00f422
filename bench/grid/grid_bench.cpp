// Painting one screen of the grid must not depend on how many rows are bound: a 1000 x 600
// grid over 100,000 rows against the same grid over 100 rows, with the cell hooks a list
// frame installs (colours by row, a check column, a pick-list column, a frozen column).
#include "RatioReport.h"

#include "platform/RecordsetBuilder.h"
#include "platform/TADODataSet.h"
#include "platform/TColumnEh.h"
#include "platform/TColumnsEh.h"
#include "platform/TDBGridEh.h"

#include <QApplication>
#include <QPainter>
#include <QPixmap>
#include <memory>

namespace {

// The same five fields for any n, so the two cases differ only in the number of rows.
RecordsetPtr rows(int n)
{
    RecordsetBuilder builder({{"L_SX", FieldType::Integer}, {"VC_CODE", FieldType::String},
                              {"VC_NAME_HS", FieldType::String}, {"L_JTBZ", FieldType::Integer},
                              {"EN_ZZSL", FieldType::Decimal, 4}});
    builder.Reserve(n, static_cast<size_t>(n) * 24);
    for (int i = 0; i < n; ++i) {
        builder.SetCell(i, 0, QString::number(i + 1));
        builder.SetCell(i, 1, QStringLiteral("60%1").arg(i % 10000, 4, 10, QLatin1Char('0')));
        builder.SetCell(i, 2, QStringLiteral("证券名称%1").arg(i));
        builder.SetCell(i, 3, QString::number(i % 3));
        builder.SetCell(i, 4, QStringLiteral("6.5"));
    }
    return builder.Finish();
}

// Binds n rows to a grid set up like a list frame's, shows it and moves to the middle record, all
// before any timing starts.
struct Screen {
    explicit Screen(int n)
    {
        dataSet.SetRecordset(rows(n));
        grid.SetDataSet(&dataSet);
        auto add = [this](const char* field, const QString& title, int width) {
            TColumnEh* column = grid.Columns().Add();
            column->SetFieldName(QString::fromLatin1(field));
            column->Title().SetCaption(title);
            column->SetWidth(width);
            return column;
        };
        // rows() has no "_Select" field; the tick comes from the hook set on this column below.
        add("_Select", "选择", 30)->SetCheckboxes(true);
        add("L_SX", "序号", 60);
        add("VC_CODE", "代码", 120);
        add("VC_NAME_HS", "名称", 300)->SetAutoFitColWidth(true);
        TColumnEh* flag = add("L_JTBZ", "计提标志", 120);
        // Keys and texts pair up by position, so the cell value 1 goes with the second text. The
        // keys cover all values of i % 3.
        flag->KeyList().SetCommaText("0,1,2");
        flag->PickList().SetCommaText("不计提,计提,按差额计提");
        add("EN_ZZSL", "增值税率", 100)->SetAlignment(Qt::AlignRight);
        grid.SetFrozenCols(2);
        // Index 0 is the "_Select" column because it was added first. Every third record shows a
        // tick, worked out from the record number alone, so the hook costs the same at any row
        // count.
        grid.Columns()[0]->OnGetCellParams = [](TColumnEh*, TGridCellParams& p) {
            p.CheckState = p.RecNo % 3 == 0 ? Qt::Checked : Qt::Unchecked;
        };
        // The selection colour takes precedence over the striping, which tints even record numbers
        // and leaves odd ones white.
        grid.OnGetCellParams = [](TColumnEh*, QFont&, QColor& fontColor, QColor& background, const TGridDrawState& s) {
            background = s.Selected ? QColor(0xCC, 0xE0, 0xFF) : (s.RecNo % 2 == 0 ? QColor(0xF4, 0xF8, 0xFF) : QColor(Qt::white));
            fontColor = Qt::black;
        };
        grid.resize(1000, 600);
        grid.show();
        // Record 50,000 of 100,000, or 50 of 100.
        dataSet.SetRecNo(n / 2);  // a screen in the middle
        // Handles the events pending from show and the move, so they don't fall into the
        // measurement.
        QApplication::processEvents();
    }

    // Declared before the grid, which holds a pointer to it, and therefore destroyed after it.
    TADODataSet dataSet;
    TDBGridEh grid;
};

// Both cases run through this one function. The screen is built outside the loop, so binding the
// rows isn't timed, only rendering the grid into a pixmap.
void paint(benchmark::State& state, int n)
{
    Screen screen(n);
    for (int i = 0; i < 20; ++i)  // warm the font and pixmap caches for either case alike
        screen.grid.grab();
    for (auto _ : state) {
        QPixmap pixmap = screen.grid.grab();
        benchmark::DoNotOptimize(pixmap);
    }
}

void BM_GridPaint100k(benchmark::State& state) { paint(state, 100000); }
void BM_GridPaint100(benchmark::State& state) { paint(state, 100); }

}  // namespace

BENCHMARK(BM_GridPaint100)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GridPaint100k)->Unit(benchmark::kMillisecond);
// If the 100-row grid paints in 4 ms, the large one meets the goal at up to 6 ms.
VAT_BENCH_RATIO("grid_paint_100k_vs_100", "BM_GridPaint100k", "BM_GridPaint100", 1.5);

int main(int argc, char** argv)
{
    // Must precede the QApplication, which picks its platform on construction; a value already set
    // is left alone.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    return vatbench::RunAndReport(argc, argv);
}
