// The server against the bare database calls it wraps, measured in the same run:
// - "getZzsjsfapz" of a 100,000-item template against stepping the same query through the
//   SQLite C API and only reading the values;
// - "Zzsjsfapz_CopyTo" of 10,000 items into 5 targets against one INSERT ... SELECT per target
//   in one transaction;
// - "AddZzsjsfapz" on PostgreSQL over loopback against one bare parameterized INSERT on the
//   same connection (only when VAT_TEST_PG_URL names a cluster).
#include "RatioReport.h"

#include "server/DemoData.h"
#include "server/InProcessTransport.h"
#include "server/PgStore.h"
#include "server/Store.h"
#include "server/StoreFactory.h"

#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <unistd.h>

namespace {

// Size of template 1, the list that both list benchmarks read.
constexpr int kListItems = 100000;
constexpr int kCopyItems = 10000;
constexpr int kTargets = 5;
// These ids are assumed, not read back: they follow from the order of the Generate calls in
// SqliteFixture on a new store. Reordering those calls, or adding one before them, means changing
// these constants too.
constexpr std::int64_t kListTemplate = 1;
constexpr std::int64_t kCopySource = 2;
constexpr std::int64_t kFirstTarget = 3;

// The same text the server runs for the item list.
const char* const kItemQuery =
    "SELECT i.l_sx, i.vc_code, a.vc_name_hs, i.l_jtbz, d.vc_name, i.en_zzsl, i.vc_jmsxzdm "
    "FROM items i JOIN attributes a ON a.vc_code = i.vc_code "
    "LEFT JOIN dictionaries d ON d.vc_dict = '10366' AND d.vc_code = CAST(i.l_jtbz AS TEXT) "
    "WHERE i.l_id = ? AND (? = '' OR a.vc_sclb = ?) AND (? = '' OR a.vc_zqlb = ?) "
    "ORDER BY i.l_sx";

// Accepts the three result codes that are not failures. The message comes from the connection's
// latest call, so run this directly after the call it judges.
void Check(int rc, sqlite3* db)
{
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW)
        throw std::runtime_error(sqlite3_errmsg(db));
}

// sqlite3_exec runs several statements separated by semicolons, which ClearTargets relies on.
void Exec(sqlite3* db, const std::string& sql)
{
    Check(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), db);
}

// One temporary database file with two connections: the store owned by the transport, and the raw
// handle for the baselines. Both sides of a ratio therefore work on the same rows.
struct SqliteFixture {
    std::string dir;
    std::unique_ptr<vat::InProcessTransport> transport;
    sqlite3* raw = nullptr;
    std::string copyDoc;

    SqliteFixture()
    {
        // mkdtemp replaces the X's in place, so it needs a writable string rather than a literal.
        std::string pattern = (std::filesystem::temp_directory_path() / "vat-bench.XXXXXX").string();
        dir = mkdtemp(pattern.data());
        const std::string path = dir + "/bench.sqlite";
        std::string error;
        vat::StoreOptions options;
        // The template ids count from 1, so no demo templates may be created ahead of the ones
        // below.
        options.seedDemoWhenNew = false;
        auto store = vat::OpenStore(path, options, error);
        if (!store)
            throw std::runtime_error(error);
        vat::DemoData::Generate(*store, kListItems, 1, kListItems);   // template 1
        vat::DemoData::Generate(*store, kCopyItems, 1, kCopyItems);   // template 2, the copy source
        vat::DemoData::Generate(*store, 0, kTargets, 0);              // templates 3 to 7
        // The row has to exist under the same name the transport gets on the next line, and must
        // be inserted before the store is moved away.
        store->Prepare("INSERT INTO users (vc_code, vc_name, l_rights) VALUES ('bench', 'bench', 1)").Exec();
        transport = std::make_unique<vat::InProcessTransport>(std::move(store), "bench");
        Check(sqlite3_open(path.c_str(), &raw), raw);
        // With two connections on one file, a lock held by the other makes this one wait up to 10
        // seconds instead of failing at once.
        sqlite3_busy_timeout(raw, 10000);

        // Built once here so that assembling the 5 x 10,000 = 50,000 items stays out of the timed
        // loop.
        copyDoc = "<Param l_id_old=\"" + std::to_string(kCopySource) + "\" >";
        for (std::int64_t t = kFirstTarget; t < kFirstTarget + kTargets; ++t)
            for (int i = 1; i <= kCopyItems; ++i) {
                char code[16];
                std::snprintf(code, sizeof code, "G%07d", i);
                copyDoc += "<Item l_id=\"" + std::to_string(t) + "\" vc_code=\"" + code + "\" />";
            }
        copyDoc += "</Param>";
    }
    // Both connections close before the directory goes, so no database file is removed while still
    // open.
    ~SqliteFixture()
    {
        transport.reset();
        sqlite3_close(raw);
        std::filesystem::remove_all(dir);
    }
    // Ids from 3 up are the targets, so templates 1 and 2 keep their rows. The counters go back to
    // 0 together with the rows, which gives the next copy the same starting point as the first.
    void ClearTargets()
    {
        Exec(raw, "DELETE FROM items WHERE l_id >= " + std::to_string(kFirstTarget) +
                      "; UPDATE item_counters SET l_last_sx = 0 WHERE l_id >= " + std::to_string(kFirstTarget));
    }
    // Built on the first call and shared by the four SQLite benchmarks, which call it ahead of
    // their loops, so the setup is not timed. Destroyed at program exit.
    static SqliteFixture& Get()
    {
        static SqliteFixture fixture;
        return fixture;
    }
};

void BM_getZzsjsfapz(benchmark::State& state)
{
    SqliteFixture& f = SqliteFixture::Get();
    const std::string param = "<Param l_id=\"" + std::to_string(kListTemplate) + "\" sclb=\"\" zqlb=\"\"/>";
    std::string reply, error;
    for (auto _ : state) {
        if (f.transport->Call("getZzsjsfapz", param, reply, error) < 0)
            state.SkipWithError(error.c_str());
        benchmark::DoNotOptimize(reply.data());
    }
}

// The statement is prepared once, outside the loop, so the baseline pays for binding, stepping and
// reading but not for parsing the SQL.
void BM_bare_item_query(benchmark::State& state)
{
    SqliteFixture& f = SqliteFixture::Get();
    sqlite3_stmt* stmt = nullptr;
    Check(sqlite3_prepare_v2(f.raw, kItemQuery, -1, &stmt, nullptr), f.raw);
    for (auto _ : state) {
        sqlite3_bind_int64(stmt, 1, kListTemplate);
        for (int p = 2; p <= 5; ++p)
            sqlite3_bind_text(stmt, p, "", 0, SQLITE_STATIC);
        // Summing the values and lengths gives DoNotOptimize a result that depends on the columns
        // read.
        std::size_t bytes = 0;
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            bytes += static_cast<std::size_t>(sqlite3_column_int64(stmt, 0));
            for (int c = 1; c < 7; ++c) {
                // The text is fetched before its length because sqlite3_column_text may convert
                // the value, and sqlite3_column_bytes then reports the converted size. A null,
                // such as a name the LEFT JOIN did not find, counts as 0.
                const unsigned char* text = sqlite3_column_text(stmt, c);
                bytes += text ? static_cast<std::size_t>(sqlite3_column_bytes(stmt, c)) : 0;
            }
        }
        // A finished statement has to be reset before the next round can bind to it again.
        sqlite3_reset(stmt);
        benchmark::DoNotOptimize(bytes);
    }
    sqlite3_finalize(stmt);
}

void BM_Zzsjsfapz_CopyTo(benchmark::State& state)
{
    SqliteFixture& f = SqliteFixture::Get();
    std::string reply, error;
    for (auto _ : state) {
        // Emptying the targets is left out of the time, and without it later rounds would copy
        // onto the rows of earlier ones.
        state.PauseTiming();
        f.ClearTargets();
        state.ResumeTiming();
        if (f.transport->Call("Zzsjsfapz_CopyTo", f.copyDoc, reply, error) < 0)
            state.SkipWithError(error.c_str());
    }
}

void BM_bare_insert_select(benchmark::State& state)
{
    SqliteFixture& f = SqliteFixture::Get();
    sqlite3_stmt* stmt = nullptr;
    Check(sqlite3_prepare_v2(f.raw,
                             "INSERT INTO items (l_id, l_sx, vc_code, l_jtbz, en_zzsl, vc_jmsxzdm) "
                             "SELECT ?, l_sx, vc_code, l_jtbz, en_zzsl, vc_jmsxzdm FROM items WHERE l_id = ?",
                             -1, &stmt, nullptr),
          f.raw);
    for (auto _ : state) {
        state.PauseTiming();
        f.ClearTargets();
        state.ResumeTiming();
        // IMMEDIATE takes the write lock at the start, and the one transaction lets the five
        // inserts share a single commit.
        Exec(f.raw, "BEGIN IMMEDIATE");
        for (std::int64_t t = kFirstTarget; t < kFirstTarget + kTargets; ++t) {
            sqlite3_bind_int64(stmt, 1, t);
            sqlite3_bind_int64(stmt, 2, kCopySource);
            // One step runs the whole INSERT ... SELECT for a target, 10,000 rows; the reset then
            // allows the next target to be bound.
            Check(sqlite3_step(stmt), f.raw);
            sqlite3_reset(stmt);
        }
        Exec(f.raw, "COMMIT");
    }
    sqlite3_finalize(stmt);
}

BENCHMARK(BM_getZzsjsfapz)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_bare_item_query)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_Zzsjsfapz_CopyTo)->Unit(benchmark::kMillisecond)->Iterations(15);
BENCHMARK(BM_bare_insert_select)->Unit(benchmark::kMillisecond)->Iterations(15);
// The names must equal what Google Benchmark generates, suffix included: MinTime(1.0) adds
// "/min_time:1.000" and Iterations(15) adds "/iterations:15". Change a setting and its name here
// together.
VAT_BENCH_RATIO("getZzsjsfapz 100000 items (SQLite) vs bare query", "BM_getZzsjsfapz/min_time:1.000", "BM_bare_item_query/min_time:1.000", 2);
VAT_BENCH_RATIO("Zzsjsfapz_CopyTo 10000 items x 5 targets (SQLite) vs bare INSERT ... SELECT",
                "BM_Zzsjsfapz_CopyTo/iterations:15", "BM_bare_insert_select/iterations:15", 3);

// PostgreSQL: a schema of its own in the cluster, dropped at the end.
constexpr int kAdds = 5000;

struct PgFixture {
    std::string baseUrl;
    std::string schema;
    std::unique_ptr<vat::InProcessTransport> transport;
    std::int64_t target = 0;
    std::int64_t baselineTemplate = 0;

    explicit PgFixture(const std::string& url) : baseUrl(url)
    {
        // The process id keeps benchmarks running at the same time on one cluster apart. Ids get
        // reused, hence the DROP ahead of the CREATE.
        schema = "bench_" + std::to_string(getpid());
        auto admin = vat::PgStore::Open(baseUrl);
        admin->ExecScript("DROP SCHEMA IF EXISTS " + schema + " CASCADE; CREATE SCHEMA " + schema);
        // Appends a connection option with "?" or, when the URL already has parameters, with "&".
        // %3D is an encoded "=", so the session starts with search_path set to the new schema.
        std::string storeUrl = baseUrl + (baseUrl.find('?') == std::string::npos ? "?" : "&") +
                               "options=-csearch_path%3D" + schema;
        std::string error;
        auto store = vat::OpenStore(storeUrl, vat::StoreOptions{}, error);
        if (!store)
            throw std::runtime_error(error);
        vat::DemoData::SeedDemo(*store);  // makes the connection's role a user with every right
        // Read after the demo data and before Generate, which then creates two templates: if the
        // highest id is 3, target is 4 and baselineTemplate is 5.
        target = store->Prepare("SELECT max(l_id) + 1 FROM templates").ScalarInt();
        baselineTemplate = target + 1;
        // The two benchmarks use separate codes, 1 to 5,000 and 5,001 to 10,000, which is where 2
        // * kAdds comes from.
        vat::DemoData::Generate(*store, 2 * kAdds + 10, 2, 0);
        transport = std::make_unique<vat::InProcessTransport>(std::move(store), "");
    }
    ~PgFixture()
    {
        transport.reset();
        // An exception leaving a destructor would end the program, so a failed drop is swallowed
        // and the schema stays behind.
        try {
            vat::PgStore::Open(baseUrl)->ExecScript("DROP SCHEMA " + schema + " CASCADE");
        } catch (const std::exception&) {
        }
    }
    // Returns a reference so that main can set the pointer. It does not own the fixture and is
    // null until then; the PostgreSQL benchmarks dereference it unchecked and are registered only
    // after it is set.
    static PgFixture*& Instance()
    {
        static PgFixture* fixture = nullptr;
        return fixture;
    }
};

// Zero-padded to seven digits: Code(5001) gives "G0005001".
std::string Code(int i)
{
    char code[16];
    std::snprintf(code, sizeof code, "G%07d", i);
    return code;
}

void BM_AddZzsjsfapz_pg(benchmark::State& state)
{
    PgFixture& f = *PgFixture::Instance();
    std::string reply, error;
    int i = 0;
    for (auto _ : state) {
        const std::string param = "<Param l_id=\"" + std::to_string(f.target) + "\" vc_code=\"" + Code(++i) +
                                  "\" l_jtbz=\"1\" en_zzsl=\"6\" vc_jmsxzdm=\"\"/>";
        if (f.transport->Call("AddZzsjsfapz", param, reply, error) < 0) {
            // SkipWithError does not leave a range-based loop by itself; the break does.
            state.SkipWithError(error.c_str());
            break;
        }
    }
}

// Uses the transport's own store, so both sides share one connection. The loop supplies l_sx
// itself and takes codes from 5,001 on.
void BM_bare_insert_pg(benchmark::State& state)
{
    PgFixture& f = *PgFixture::Instance();
    vat::Store& store = f.transport->store();
    int i = 0;
    for (auto _ : state) {
        ++i;
        store.Prepare("INSERT INTO items (l_id, l_sx, vc_code, l_jtbz, en_zzsl, vc_jmsxzdm) VALUES (?, ?, ?, ?, ?, ?)")
            .Bind(1, f.baselineTemplate)
            .Bind(2, std::int64_t{i})
            .Bind(3, Code(kAdds + i))
            .Bind(4, std::int64_t{1})
            .Bind(5, "6")
            .BindNull(6)
            .Exec();
    }
}

}  // namespace

int main(int argc, char** argv)
{
    const char* url = std::getenv("VAT_TEST_PG_URL");
    // Lives until main returns, so the schema is dropped after the benchmarks have run.
    std::unique_ptr<PgFixture> pg;
    if (url && *url) {
        pg = std::make_unique<PgFixture>(url);
        PgFixture::Instance() = pg.get();
        benchmark::RegisterBenchmark("BM_AddZzsjsfapz_pg", BM_AddZzsjsfapz_pg)->Iterations(kAdds)->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark("BM_bare_insert_pg", BM_bare_insert_pg)->Iterations(kAdds)->Unit(benchmark::kMicrosecond);
        // The 5000 in both names has to follow kAdds, since the iteration count is part of the
        // generated name.
        vatbench::RegisterPair("AddZzsjsfapz (PostgreSQL, loopback) vs bare INSERT", "BM_AddZzsjsfapz_pg/iterations:5000",
                               "BM_bare_insert_pg/iterations:5000", 3);
    } else {
        std::printf("AddZzsjsfapz (PostgreSQL, loopback) vs bare INSERT: skipped (VAT_TEST_PG_URL is not set)\n");
    }
    return vatbench::RunAndReport(argc, argv);
}
