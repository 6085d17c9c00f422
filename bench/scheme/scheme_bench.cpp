// The scheme window over a template of 100,000 items: selecting the template until its items
// are painted, against the bare "getZzsjsfapz" call plus XmlToRecordSet; one keystroke in the
// search box until the list is repainted, against the data set's own re-filter with the same
// clause plus one paint of the grid.
#include "RatioReport.h"

#include "framework/Base_ListFrame.h"
#include "host/TKyEdit.h"
#include "host/kyfaLib.h"
#include "platform/TADODataSet.h"
#include "platform/TDBGridEh.h"
#include "scheme/kyZzsjspzMainfrm.h"
#include "server/DemoData.h"
#include "server/InProcessTransport.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <cstdio>
#include <memory>

namespace {

constexpr int Items = 100000;

// Fills a store in a temporary directory, makes it the business transport, opens the window on it
// and selects the big template. The steps depend on each other in this order.
struct Fixture {
    Fixture()
    {
        std::string error;
        auto transport = vat::InProcessTransport::Open(dir.filePath("bench.sqlite").toStdString(), "admin", error);
        if (!transport) {
            // Without a store nothing can be measured. Code 2 tells this apart from the 1 that
            // RunAndReport returns for missing figures.
            std::fprintf(stderr, "cannot open the store: %s\n", error.c_str());
            std::exit(2);
        }
        // The store has to be filled here, since the next statement moves the transport away.
        vat::DemoData::Generate(transport->store(), Items, 1, Items);
        SetBusinessTransport(std::shared_ptr<vat::Transport>(std::move(transport)));

        window = std::make_unique<TfrmkyZzsjspzMain>();
        // Clears any maximised or minimised state, so that the fixed size below applies and each
        // run paints the same area.
        window->setWindowState(Qt::WindowNoState);
        window->resize(1247, 735);
        window->show();
        QApplication::processEvents();
        // The last top-level node is taken as the big template and the second as the one to switch
        // away to. BM_SelectTemplateUntilPainted checks the row count of the big one.
        big = window->tvZtfa->topLevelItem(window->tvZtfa->topLevelItemCount() - 1);
        small = window->tvZtfa->topLevelItem(1);
        window->tvZtfa->setCurrentItem(big);
        // Reads CurrentTemplateId, so it must follow the selection of the big template; the
        // baseline call then asks for the same items as the window.
        param = QStringLiteral("<Param l_id=\"%1\" sclb=\"0\" zqlb=\"0\"/>").arg(window->CurrentTemplateId).toStdString();
    }

    // repaint draws before it returns, whereas update would only queue the painting and leave it
    // out of the timing.
    void Paint() { window->BaseListFrame1->DBGridEh1->viewport()->repaint(); }

    QTemporaryDir dir;
    std::unique_ptr<TfrmkyZzsjspzMain> window;
    QTreeWidgetItem* big = nullptr;
    QTreeWidgetItem* small = nullptr;
    std::string param;
};

// Made on first use and freed before the QApplication goes: windows cannot outlive it.
std::unique_ptr<Fixture> g_fixture;

// The first call builds the window, so it needs a living QApplication. The benchmarks share one
// fixture and must leave it usable for the next.
Fixture& Shared()
{
    if (!g_fixture)
        g_fixture = std::make_unique<Fixture>();
    return *g_fixture;
}

void BM_SelectTemplateUntilPainted(benchmark::State& state)
{
    Fixture& f = Shared();
    for (auto _ : state) {
        state.PauseTiming();
        // Setting the item that is already current would not count as a change, so the small
        // template is selected first, with the clock stopped.
        f.window->tvZtfa->setCurrentItem(f.small);
        state.ResumeTiming();
        f.window->tvZtfa->setCurrentItem(f.big);
        f.Paint();
    }
    if (f.window->ADOReceivePath->RecordCount() != Items)
        state.SkipWithError("the big template did not load");
}

// The bare work behind a selection: the server call, taking the bytes out of the result and
// parsing them, with no window involved.
void BM_GetItemsAndParse(benchmark::State& state)
{
    Fixture& f = Shared();
    for (auto _ : state) {
        QVariant result;
        QString error;
        BussinessMethod("getZzsjsfapz", f.param.c_str(), result, error);
        const QByteArray text = result.toByteArray();
        RecordsetPtr rows;
        XmlToRecordSet(text.constData(), static_cast<size_t>(text.size()), rows);
        benchmark::DoNotOptimize(rows);
    }
}

// Alternates between two search texts so that every step filters anew.
const QString kTexts[2] = {QStringLiteral("01"), QStringLiteral("0")};

void BM_KeystrokeUntilRepainted(benchmark::State& state)
{
    Fixture& f = Shared();
    // An earlier benchmark or a command-line filter may leave another template selected, so the
    // big one is chosen explicitly.
    f.window->tvZtfa->setCurrentItem(f.big);
    int i = 0;
    for (auto _ : state) {
        f.window->edtItem->setText(kTexts[i++ % 2]);
        f.Paint();
    }
    // Empties the search box so that the next benchmark doesn't start with its text.
    f.window->edtItem->setText(QString());
}

void BM_DataSetFilterAndPaint(benchmark::State& state)
{
    Fixture& f = Shared();
    f.window->tvZtfa->setCurrentItem(f.big);
    // The window's own data set, so the paint below shows the rows this filter leaves.
    TADODataSet* data = f.window->ADOReceivePath;
    int i = 0;
    for (auto _ : state) {
        // For the first text the clause reads vc_code like '%01%'.
        data->SetFilter(QStringLiteral("vc_code like '%1%'").arg(kTexts[i++ % 2]));
        data->SetFiltered(true);
        f.Paint();
    }
    // Removes the clause, as the data set is shared with the window.
    data->SetFilter(QString());
}

}  // namespace

BENCHMARK(BM_SelectTemplateUntilPainted)->Unit(benchmark::kMillisecond)->Repetitions(3);
BENCHMARK(BM_GetItemsAndParse)->Unit(benchmark::kMillisecond)->Repetitions(3);
BENCHMARK(BM_KeystrokeUntilRepainted)->Unit(benchmark::kMillisecond)->Repetitions(3);
BENCHMARK(BM_DataSetFilterAndPaint)->Unit(benchmark::kMillisecond)->Repetitions(3);

VAT_BENCH_RATIO("scheme_select_template_vs_call_and_parse", "BM_SelectTemplateUntilPainted", "BM_GetItemsAndParse", 3);
VAT_BENCH_RATIO("scheme_keystroke_vs_filter_and_paint", "BM_KeystrokeUntilRepainted", "BM_DataSetFilterAndPaint", 2);

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int result = vatbench::RunAndReport(argc, argv);
    // The window goes first, while both the application and the transport still exist; the
    // transport is dropped after it.
    g_fixture.reset();
    SetBusinessTransport(nullptr);
    return result;
}
