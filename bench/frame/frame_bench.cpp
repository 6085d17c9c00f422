// The list frame over 100,000 rows: select all against one pass that reads every row's key,
// a reload with a kept sort and a locate against binding and sorting the rows once, and one
// painted screen against the same frame over 100 rows.
#include "RatioReport.h"

#include "framework/Base_ListFrame.h"
#include "host/TVariantList.h"
#include "platform/RecordsetBuilder.h"
#include "platform/TADODataSet.h"
#include "platform/TColumnEh.h"
#include "platform/TColumnsEh.h"
#include "platform/TDBGridEh.h"

#include <QApplication>
#include <QPixmap>
#include <memory>

namespace {

constexpr int Big = 100000;

RecordsetPtr Rows(int n)
{
    RecordsetBuilder builder({{"L_SX", FieldType::Integer}, {"VC_CODE", FieldType::String},
                              {"VC_NAME_HS", FieldType::String}, {"L_JTBZ", FieldType::Integer},
                              {"EN_ZZSL", FieldType::Decimal, 4}});
    builder.Reserve(n, static_cast<size_t>(n) * 24);
    for (int i = 0; i < n; ++i) {
        builder.SetCell(i, 0, QString::number(i + 1));
        builder.SetCell(i, 1, QStringLiteral("60%1").arg((i * 7919) % n, 6, 10, QLatin1Char('0')));
        builder.SetCell(i, 2, QStringLiteral("证券名称%1").arg(i));
        builder.SetCell(i, 3, QString::number(i % 3));
        builder.SetCell(i, 4, QStringLiteral("6.5"));
    }
    return builder.Finish();
}

// A shown frame as the scheme window sets it up: key "L_SX,VC_CODE", multi-selection, serial
// numbers, sorting, a pick-list column.
struct Screen {
    explicit Screen(int n) : rows(Rows(n))
    {
        frame.SetDataSet(&dataSet);
        frame.OnRefresh = [this](TADODataSet*& ds) { ds->SetRecordset(rows); };
        auto add = [this](const char* field, const QString& title, int width) {
            TColumnEh* column = frame.FindColumn(QString::fromLatin1(field), true);
            column->Title().SetCaption(title);
            column->SetWidth(width);
            return column;
        };
        add("L_SX", "顺序", 60);
        add("VC_CODE", "代码", 120);
        add("VC_NAME_HS", "名称", 300)->SetAutoFitColWidth(true);
        TColumnEh* flag = add("L_JTBZ", "计提标志", 120);
        flag->KeyList().SetCommaText("0,1,2");
        flag->PickList().SetCommaText("不计提,计提,按差额计提");
        add("EN_ZZSL", "增值税率", 100)->SetAlignment(Qt::AlignRight);
        frame.SetLookField("L_SX,VC_CODE");
        frame.SetbShowSerialNO(true);
        frame.SetMultiSelect(true);
        frame.SetSortEnabled(true);
        frame.resize(1000, 600);
        frame.show();
        frame.RefreshData();
        dataSet.SetRecNo(n / 2);
        QApplication::processEvents();
    }

    TColumnEh* SelectColumn() { return frame.FindColumn("_Select", false); }

    RecordsetPtr rows;
    TADODataSet dataSet;
    TBaseListFrame frame;
};

// Built on first use and freed before the application object goes.
std::unique_ptr<Screen> g_big, g_small;

Screen& BigScreen()
{
    if (!g_big)
        g_big = std::make_unique<Screen>(Big);
    return *g_big;
}

// One pass over a read-only copy, reading every row's two-field key.
void BM_ReadAllKeys(benchmark::State& state)
{
    Screen& s = BigScreen();
    for (auto _ : state) {
        RecordsetPtr copy = s.dataSet.Recordset()->Clone();
        const int f0 = copy->FieldIndex("L_SX"), f1 = copy->FieldIndex("VC_CODE");
        const int count = copy->RecordCount();
        std::vector<QVariant> keys;
        keys.reserve(size_t(count));
        for (int p = 1; p <= count; ++p) {
            const int row = copy->StoreRowAt(p);
            keys.emplace_back(QVariantList{copy->RawValue(row, f0), copy->RawValue(row, f1)});
        }
        benchmark::DoNotOptimize(keys.data());
    }
}

// A click on the check column's title with nothing ticked: every row is ticked and the
// grid repaints.
void BM_SelectAll(benchmark::State& state)
{
    Screen& s = BigScreen();
    for (auto _ : state) {
        state.PauseTiming();
        s.frame.SelectTitleClick(s.SelectColumn());  // select none
        if (s.frame.Selects()->Count() != 0)
            s.frame.SelectTitleClick(s.SelectColumn());
        state.ResumeTiming();
        s.frame.SelectTitleClick(s.SelectColumn());
        benchmark::DoNotOptimize(s.frame.Selects()->Count());
    }
    if (s.frame.Selects()->Count() != Big)
        state.SkipWithError("select all did not tick every row");
}

// Baseline of a reload: bind the same rows to a data set with a sort and sort them once.
void BM_BindAndSort(benchmark::State& state)
{
    Screen& s = BigScreen();
    TADODataSet other;
    other.SetSort("VC_CODE DESC");
    for (auto _ : state) {
        other.SetRecordset(s.rows);
        benchmark::DoNotOptimize(other.RecordCount());
    }
}

// A reload with the user's sort kept and the current record located again.
void BM_RefreshNodeSortedLocate(benchmark::State& state)
{
    Screen& s = BigScreen();
    s.frame.SelectTitleClick(s.SelectColumn());
    if (s.frame.Selects()->Count() > 0)
        s.frame.SelectTitleClick(s.SelectColumn());  // nothing ticked: the reload's own cost
    s.dataSet.SetSort("VC_CODE DESC");
    s.dataSet.SetRecNo(Big / 2);
    const QVariant key = s.frame.CurrentNodeID();
    for (auto _ : state) {
        s.frame.RefreshNode(key);
        benchmark::DoNotOptimize(s.dataSet.RecNo());
    }
    if (!TVariantList::SameValue(s.frame.CurrentNodeID(), key))
        state.SkipWithError("the located record is not current");
}

void Paint(benchmark::State& state, Screen& s)
{
    // Every row ticked, so each painted row looks its key up among all ticked keys.
    s.frame.SelectTitleClick(s.SelectColumn());
    if (s.frame.Selects()->Count() == 0)
        s.frame.SelectTitleClick(s.SelectColumn());
    for (int i = 0; i < 20; ++i)
        s.frame.grab();
    for (auto _ : state) {
        QPixmap pixmap = s.frame.grab();
        benchmark::DoNotOptimize(pixmap);
    }
}

void BM_Paint100k(benchmark::State& state) { Paint(state, BigScreen()); }
void BM_Paint100(benchmark::State& state)
{
    if (!g_small)
        g_small = std::make_unique<Screen>(100);
    Paint(state, *g_small);
}

}  // namespace

BENCHMARK(BM_ReadAllKeys)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SelectAll)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BindAndSort)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RefreshNodeSortedLocate)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Paint100)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Paint100k)->Unit(benchmark::kMillisecond);
VAT_BENCH_RATIO("frame_select_all_vs_key_pass", "BM_SelectAll", "BM_ReadAllKeys", 3);
VAT_BENCH_RATIO("frame_refresh_sorted_locate_vs_bind_sort", "BM_RefreshNodeSortedLocate", "BM_BindAndSort", 2);
VAT_BENCH_RATIO("frame_paint_100k_vs_100", "BM_Paint100k", "BM_Paint100", 1.5);

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int result = vatbench::RunAndReport(argc, argv);
    g_big.reset();
    g_small.reset();
    return result;
}
