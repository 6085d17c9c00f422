// The find command's pass over 100,000 loaded rows with two conditions (a name that contains
// "5", a rate above 3) against the data set's own filter with the equivalent filter text
// over the same rows. A second figure keeps every row, so the pass deletes nothing: the
// difference between the two is the cost of the deletions.
#include "RatioReport.h"

#include "framework/BaseListFrame_Select.h"
#include "platform/RecordsetBuilder.h"
#include "platform/TADODataSet.h"
#include "platform/TColumnEh.h"
#include "platform/TColumnsEh.h"
#include "platform/TDBGridEh.h"

#include <QApplication>

namespace {

constexpr int kRows = 100000;

// Builds a new set on each call, because the find pass deletes rows from the one it is given.
RecordsetPtr rows()
{
    RecordsetBuilder builder({{"L_SX", FieldType::Integer}, {"VC_CODE", FieldType::String},
                              {"VC_NAME_HS", FieldType::String}, {"L_JTBZ", FieldType::Integer},
                              {"EN_ZZSL", FieldType::Decimal, 4}});
    builder.Reserve(kRows, static_cast<size_t>(kRows) * 24);
    for (int i = 0; i < kRows; ++i) {
        builder.SetCell(i, 0, QString::number(i + 1));
        // Row 37 gets "600037"; the codes repeat after 10,000 rows.
        builder.SetCell(i, 1, QStringLiteral("60%1").arg(i % 10000, 4, 10, QLatin1Char('0')));
        // The name ends in the row number, so it contains "5" exactly when the number does:
        // 100,000 - 9^5 = 40,951 rows.
        builder.SetCell(i, 2, QStringLiteral("证券名称%1").arg(i));
        builder.SetCell(i, 3, QString::number(i % 3));
        // Rates run from 0 to 6 in steps of 0.5. Those above 3 come from remainders 7 to 12, 6
        // rows in 13, so both conditions together keep about 18,900 rows.
        builder.SetCell(i, 4, QString::number((i % 13) / 2.0));
    }
    return builder.Finish();
}

struct List {
    List()
    {
        grid.SetDataSet(&dataSet);
        for (const char* field : {"L_SX", "VC_CODE", "VC_NAME_HS", "L_JTBZ", "EN_ZZSL"}) {
            TColumnEh* column = grid.Columns().Add();
            column->SetFieldName(QString::fromLatin1(field));
            column->Title().SetCaption(QString::fromLatin1(field));
        }
    }
    // Declared before the grid so that it is destroyed after it, as the grid is given a pointer to
    // it.
    TADODataSet dataSet;
    TDBGridEh grid;
};

// The row count left by BM_Filter100k, for findPass to check against; -1 means that benchmark
// hasn't run, and the check is then skipped.
int expectedKept = -1;

void findPass(benchmark::State& state, const QString& nameContains, const QString& rateAbove)
{
    List list;
    // 2 and 4 are the zero-based places of VC_NAME_HS and EN_ZZSL, the same in rows() and in
    // List's columns. Changing either order means changing these.
    const std::vector<TFindCondition> conditions = {{2, QStringLiteral("4"), nameContains, false},
                                                    {4, QStringLiteral("6"), rateAbove, false}};
    for (auto _ : state) {
        state.PauseTiming();
        // The previous iteration deleted rows, so each one starts from a full set, built while the
        // clock is stopped.
        list.dataSet.SetRecordset(rows());
        state.ResumeTiming();
        FilterRecords(&list.grid, conditions);
    }
    state.counters["kept"] = list.dataSet.RecordCount();
    // Only the "5" case has the same conditions as the filter; the keep-all case rightly ends with
    // another count. Row counts are compared, not the rows themselves.
    if (nameContains == QStringLiteral("5") && expectedKept >= 0 && list.dataSet.RecordCount() != expectedKept)
        state.SkipWithError("the find pass and the filter keep different rows");
}

void BM_Filter100k(benchmark::State& state)
{
    List list;
    for (auto _ : state) {
        state.PauseTiming();
        // Filtering is switched off and the text cleared first, so that the timed part starts from
        // unfiltered rows each time.
        list.dataSet.SetFiltered(false);
        list.dataSet.SetFilter(QString());
        list.dataSet.SetRecordset(rows());
        state.ResumeTiming();
        list.dataSet.SetFilter(QStringLiteral("VC_NAME_HS like '%5%' and EN_ZZSL > 3"));
        list.dataSet.SetFiltered(true);
    }
    expectedKept = list.dataSet.RecordCount();
    state.counters["kept"] = expectedKept;
}

void BM_FindPass100k(benchmark::State& state) { findPass(state, QStringLiteral("5"), QStringLiteral("3")); }
// Every name contains "证券" and every rate is above -1: nothing is deleted.
void BM_FindPass100kKeepAll(benchmark::State& state) { findPass(state, QStringLiteral("证券"), QStringLiteral("-1")); }

}  // namespace

// Registered first so that it runs first and sets expectedKept before the find passes need it.
BENCHMARK(BM_Filter100k)->Unit(benchmark::kMillisecond)->Repetitions(3);
BENCHMARK(BM_FindPass100k)->Unit(benchmark::kMillisecond)->Repetitions(3);
BENCHMARK(BM_FindPass100kKeepAll)->Unit(benchmark::kMillisecond)->Repetitions(3);
VAT_BENCH_RATIO("find_pass_100k_vs_filter", "BM_FindPass100k", "BM_Filter100k", 2);
VAT_BENCH_RATIO("find_pass_100k_keep_all_vs_filter", "BM_FindPass100kKeepAll", "BM_Filter100k", 2);

int main(int argc, char** argv)
{
    // Qt reads this when the application object is constructed, so it must be set before that. A
    // platform chosen by the user is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    return vatbench::RunAndReport(argc, argv);
}
