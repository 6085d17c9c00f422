// The data layer against the baselines it must keep up with, on one generated item reply of
// 100,000 rows (about 16 MB): parsing against pugixml's own in-place parse, filtering against
// SQLite's table scan of the same rows, sorting against plain collation keys, and the memory
// the record set holds against the reply's size.
#include "RatioReport.h"

#include "host/kyfaLib.h"
#include "platform/Recordset.h"
#include "platform/RowStore.h"

#include <QCollator>
#include <QLocale>
#include <QString>
#include <QStringList>
#include <malloc.h>
#include <pugixml.hpp>
#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <numeric>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// The row count is also the check value: parseReply throws unless the parsed set has this many
// rows.
constexpr int kRows = 100000;
// BM_Filter_Recordset's condition, which the SQL text in SqliteTable repeats, so the two must
// change together. Prefix "60" is drawn for 2 rows in 10 and flag 1 for 1 in 3, so about 100,000 *
// 0.2 / 3 = 6,700 rows match.
const char* const kFilter = "vc_code like '60%' and L_JTBZ = 1";

// One generated row, the common source for the XML reply, the SQLite table and the names to sort.
// An empty jmdm means the row has no value there: buildReply leaves the attribute out and
// SqliteTable binds NULL.
struct Item {
    int sx;
    std::string code, name;
    int jtbz;
    std::string jtbzName, rate, jmdm;
};

// Draws one entry with equal chance, so a text listed twice comes up twice as often. The list must
// not be empty, because size() - 1 would wrap around to the largest size_t.
std::string pick(std::mt19937& rng, const std::vector<const char*>& from)
{
    return from[std::uniform_int_distribution<size_t>(0, from.size() - 1)(rng)];
}

std::vector<Item> generateItems()
{
    const std::vector<const char*> regions = {"北京", "上海", "深圳", "广州", "浙江", "江苏", "中国", "招商", "平安",
                                              "华夏", "南方", "东方", "国泰", "长江", "海通", "兴业", "民生", "光大",
                                              "湖南", "四川", "山东", "福建", "安徽", "重庆", "天津", "西部", "中信"};
    const std::vector<const char*> trades = {"银行", "证券", "能源", "科技", "电子", "医药", "地产", "传媒", "汽车",
                                             "化工", "机场", "港口", "电力", "建工", "钢铁", "有色", "食品", "航空",
                                             "通信", "软件", "环保", "水务", "燃气", "保险", "信托", "基金", "物流"};
    // Two of the ten entries are empty, so about one name in five has nothing between trade and
    // suffix.
    const std::vector<const char*> extras = {"", "", "发展", "实业", "新材", "智能", "控股", "国际", "高速", "精密"};
    const std::vector<const char*> suffixes = {"股份有限公司", "集团股份有限公司", "有限公司", "控股集团", "股份",
                                               "2026年第一期债券", "优先股", "可转换公司债券"};
    const std::vector<const char*> prefixes = {"60", "60", "00", "30", "68", "11", "12", "13", "20", "90"};
    // Indexed by the flag value, so the entries must cover the 0 to 2 range of the flag
    // distribution below.
    const std::vector<const char*> flagNames = {"不计提", "计提", "按差额计提"};
    const std::vector<const char*> rates = {"0.0000", "3.0000", "6.0000", "9.0000", "13.0000", "1.5000"};
    // The seed is fixed so that repeated runs of one build measure the same rows. Adding, dropping
    // or reordering a draw below changes all the data drawn after it.
    std::mt19937 rng(20261222);
    std::uniform_int_distribution<int> digit(0, 9), flag(0, 2), percent(0, 99);
    std::vector<Item> items;
    items.reserve(kRows);
    for (int i = 0; i < kRows; ++i) {
        Item it;
        it.sx = i + 1;
        // Two prefix digits and four random ones make a six-character code. Nothing keeps codes
        // unique.
        it.code = pick(rng, prefixes);
        for (int k = 0; k < 4; ++k)
            it.code += char('0' + digit(rng));
        it.name = pick(rng, regions) + pick(rng, trades) + pick(rng, extras) + pick(rng, suffixes);
        it.jtbz = flag(rng);
        it.jtbzName = flagNames[size_t(it.jtbz)];
        it.rate = pick(rng, rates);
        // About 80% of the rows get a ten-character value, "000" and seven digits; the rest keep
        // it empty and so exercise the missing attribute.
        if (percent(rng) < 80) {
            it.jmdm = "000";
            for (int k = 0; k < 7; ++k)
                it.jmdm += char('0' + digit(rng));
        }
        items.push_back(std::move(it));
    }
    return items;
}

// Writes the field list first and then one row element per item, with the values as attributes.
// They go in unescaped, which works because the generated texts hold no quote, ampersand or angle
// bracket; a new text list has to keep to that.
std::string buildReply(const std::vector<Item>& items)
{
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<rowset>\n  <fields>\n"
                      "    <field name=\"L_SX\" type=\"int\"/>\n"
                      "    <field name=\"VC_CODE\" type=\"string\"/>\n"
                      "    <field name=\"VC_NAME_HS\" type=\"string\"/>\n"
                      "    <field name=\"L_JTBZ\" type=\"int\"/>\n"
                      "    <field name=\"JTBZNAME\" type=\"string\"/>\n"
                      "    <field name=\"EN_ZZSL\" type=\"decimal\" scale=\"4\"/>\n"
                      "    <field name=\"VC_JMSXZDM\" type=\"string\"/>\n"
                      "  </fields>\n";
    for (const Item& it : items) {
        xml += "  <row L_SX=\"" + std::to_string(it.sx) + "\" VC_CODE=\"" + it.code + "\" VC_NAME_HS=\"" + it.name
             + "\" L_JTBZ=\"" + std::to_string(it.jtbz) + "\" JTBZNAME=\"" + it.jtbzName + "\" EN_ZZSL=\"" + it.rate
             + "\"";
        if (!it.jmdm.empty())
            xml += " VC_JMSXZDM=\"" + it.jmdm + "\"";
        xml += "/>\n";
    }
    xml += "</rowset>\n";
    return xml;
}

// The members initialise in declaration order: reply is built from items, and the constructor body
// then converts the same names to QString. Moving reply above items would read an unbuilt vector.
struct Fixture {
    std::vector<Item> items = generateItems();
    std::string reply = buildReply(items);
    QStringList names;

    Fixture()
    {
        names.reserve(kRows);
        for (const Item& it : items)
            names << QString::fromStdString(it.name);
    }
};

// Built on the first call and kept until the program ends, so pointers into its strings stay valid
// for all the benchmarks. main makes that first call, which keeps the generation out of the
// timings.
const Fixture& fixture()
{
    static const Fixture f;
    return f;
}

// Parses the shared reply into a new record set. The row count check turns an incomplete parse
// into an exception, so a fast but wrong parse can't pass as a good figure.
RecordsetPtr parseReply()
{
    RecordsetPtr rows;
    XmlToRecordSet(fixture().reply.data(), fixture().reply.size(), rows);
    if (!rows || rows->RecordCount() != kRows)
        throw std::runtime_error("the generated reply did not parse");
    return rows;
}

// --- parsing ---

void BM_Parse_XmlToRecordSet(benchmark::State& state)
{
    for (auto _ : state) {
        // The pointer leaves scope in each iteration, so letting go of the set is timed along with
        // the parse, just as the baseline's loop includes destroying its document.
        RecordsetPtr rows = parseReply();
        benchmark::DoNotOptimize(rows.get());
    }
    // Total bytes over all iterations, from which the library derives the bytes per second in its
    // table.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(fixture().reply.size()));
}

void BM_Parse_PugixmlInPlace(benchmark::State& state)
{
    const std::string& reply = fixture().reply;
    std::vector<char> buffer(reply.size() + 1);  // reused, as the reply parser reuses its own
    for (auto _ : state) {
        // The in-place parse writes into its buffer, so every iteration needs a fresh copy of the
        // reply; the copy counts towards the baseline's time.
        std::memcpy(buffer.data(), reply.data(), reply.size());
        // The document points into buffer, so it has to be gone before the next copy overwrites
        // it; declaring it inside the loop ensures that.
        pugi::xml_document doc;
        const pugi::xml_parse_result ok =
            doc.load_buffer_inplace(buffer.data(), reply.size(), pugi::parse_default, pugi::encoding_utf8);
        benchmark::DoNotOptimize(ok.status);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(reply.size()));
}

// --- filtering ---

void BM_Filter_Recordset(benchmark::State& state)
{
    RecordsetPtr rows = parseReply();
    int count = 0;
    for (auto _ : state) {
        rows->SetFilter(kFilter);
        // Counting inside the timed part includes any filtering put off until the view is read.
        // The count is also shown in the table, where it can be compared with the SQLite case.
        count = rows->RecordCount();
        benchmark::DoNotOptimize(count);
    }
    state.counters["rows"] = count;
}

// An in-memory copy of the items with the scan prepared once, so a benchmark times only the
// stepping. It owns raw handles that its destructor releases, so it must not be copied.
struct SqliteTable {
    sqlite3* db = nullptr;
    sqlite3_stmt* query = nullptr;

    SqliteTable()
    {
        sqlite3_open(":memory:", &db);
        sqlite3_exec(db,
                     "CREATE TABLE items (L_SX INTEGER, VC_CODE TEXT, VC_NAME_HS TEXT, L_JTBZ INTEGER,"
                     " JTBZNAME TEXT, EN_ZZSL NUMERIC, VC_JMSXZDM TEXT)",
                     nullptr, nullptr, nullptr);
        // One transaction around all the inserts spares a commit per row.
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        sqlite3_stmt* insert = nullptr;
        sqlite3_prepare_v2(db, "INSERT INTO items VALUES (?,?,?,?,?,?,?)", -1, &insert, nullptr);
        for (const Item& it : fixture().items) {
            sqlite3_bind_int(insert, 1, it.sx);
            // SQLITE_STATIC makes SQLite use the string without copying it, which needs the text
            // to stay put until the step; the items belong to the static fixture, so it does.
            sqlite3_bind_text(insert, 2, it.code.c_str(), -1, SQLITE_STATIC);
            sqlite3_bind_text(insert, 3, it.name.c_str(), -1, SQLITE_STATIC);
            sqlite3_bind_int(insert, 4, it.jtbz);
            sqlite3_bind_text(insert, 5, it.jtbzName.c_str(), -1, SQLITE_STATIC);
            sqlite3_bind_double(insert, 6, std::stod(it.rate));
            // sqlite3_reset keeps the bindings, so the NULL must be bound explicitly; otherwise a
            // row without a value would store the one from an earlier row.
            if (it.jmdm.empty())
                sqlite3_bind_null(insert, 7);
            else
                sqlite3_bind_text(insert, 7, it.jmdm.c_str(), -1, SQLITE_STATIC);
            sqlite3_step(insert);
            sqlite3_reset(insert);
        }
        sqlite3_finalize(insert);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        // The table has no index, so this reads every row.
        sqlite3_prepare_v2(db, "SELECT rowid FROM items WHERE vc_code LIKE '60%' AND L_JTBZ = 1", -1, &query,
                           nullptr);
    }
    ~SqliteTable()
    {
        // The statement goes first, because sqlite3_close refuses to close a connection that still
        // has unfinalized statements.
        sqlite3_finalize(query);
        sqlite3_close(db);
    }
};

void BM_Filter_SQLiteScan(benchmark::State& state)
{
    SqliteTable table;
    std::vector<int> rowids;  // the same result as the record set's view: the matching rows
    rowids.reserve(kRows);
    for (auto _ : state) {
        // clear keeps the capacity reserved above, so no iteration pays for growing the vector.
        rowids.clear();
        while (sqlite3_step(table.query) == SQLITE_ROW)
            rowids.push_back(sqlite3_column_int(table.query, 0));
        // Rewinds the statement so that the next iteration scans from the first row again.
        sqlite3_reset(table.query);
        benchmark::DoNotOptimize(rowids.data());
    }
    state.counters["rows"] = double(rowids.size());
}

// --- sorting ---

void BM_Sort_Recordset(benchmark::State& state)
{
    RecordsetPtr rows = parseReply();
    for (auto _ : state) {
        rows->SetSort("VC_NAME_HS");
        benchmark::DoNotOptimize(rows->StoreRowAt(1));
    }
}

// Makes one sort key per name and then sorts row indexes by comparing keys, which avoids collating
// both strings anew at every comparison. The keys are rebuilt in each iteration, so their cost is
// part of the baseline.
void BM_Sort_CollatorKeys(benchmark::State& state)
{
    const QStringList& names = fixture().names;
    QCollator collator{QLocale(QLocale::Chinese, QLocale::China)};
    std::vector<int> order(size_t(names.size()));
    for (auto _ : state) {
        std::vector<QCollatorSortKey> keys;
        keys.reserve(size_t(names.size()));
        for (const QString& name : names)
            keys.push_back(collator.sortKey(name));
        // Restores the unsorted order; without it, later iterations would sort an already sorted
        // list. As the sort is stable, equal names stay in row order.
        std::iota(order.begin(), order.end(), 0);
        std::stable_sort(order.begin(), order.end(),
                         [&](int a, int b) { return keys[size_t(a)].compare(keys[size_t(b)]) < 0; });
        benchmark::DoNotOptimize(order.data());
    }
}

// --- memory ---

size_t heapInUse()
{
    const struct mallinfo2 m = mallinfo2();
    return m.uordblks + m.hblkhd;
}

void reportMemory()
{
    parseReply();  // warm: the parser's reused buffers exist before measuring
    const size_t before = heapInUse();
    // rows must stay alive until the second heap reading, or the difference would no longer
    // include the set.
    RecordsetPtr rows = parseReply();
    const size_t held = heapInUse() - before;
    const size_t counted = rows->MemoryUsage();
    std::fprintf(stderr, "reply %zu bytes; record set holds %zu bytes by the heap, %zu by its own count\n",
                 fixture().reply.size(), held, counted);
    // The larger of the two measurements counts, so an undercount in one can't improve the figure.
    // With 20 MB by the heap, 18 MB by its own count and a 16 MB reply, the ratio is 20 / 16 =
    // 1.25.
    vatbench::ReportRatio("record set memory / reply size", double(std::max(held, counted)) / double(fixture().reply.size()),
                          1.5);
}

}  // namespace

// Of the five repetitions the reporter keeps the fastest, under the name without its "/repeats:5"
// part.
BENCHMARK(BM_Parse_XmlToRecordSet)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(BM_Parse_PugixmlInPlace)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(BM_Filter_Recordset)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(BM_Filter_SQLiteScan)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(BM_Sort_Recordset)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(BM_Sort_CollatorKeys)->Unit(benchmark::kMillisecond)->Repetitions(5);

// Subject and baseline must match the benchmark function names exactly. If either wasn't run, for
// example because a command-line filter left it out, the figure prints "not measured" and the exit
// code is 1. A missed goal doesn't change the exit code.
VAT_BENCH_RATIO("XmlToRecordSet / pugixml in-place parse", "BM_Parse_XmlToRecordSet", "BM_Parse_PugixmlInPlace", 2.0);
VAT_BENCH_RATIO("filter / SQLite table scan", "BM_Filter_Recordset", "BM_Filter_SQLiteScan", 0.3);
VAT_BENCH_RATIO("sort by VC_NAME_HS / collation keys + stable_sort", "BM_Sort_Recordset", "BM_Sort_CollatorKeys", 1.5);

int main(int argc, char** argv)
{
    std::fprintf(stderr, "generated reply: %zu bytes, %d rows\n", fixture().reply.size(), kRows);
    if (const char* path = std::getenv("VAT_BENCH_DUMP_REPLY")) {  // for profiling outside the program
        // A path that can't be opened is skipped silently and the run goes on.
        if (FILE* f = std::fopen(path, "wb")) {
            std::fwrite(fixture().reply.data(), 1, fixture().reply.size(), f);
            std::fclose(f);
        }
    }
    // Has to come before RunAndReport, which prints the figures registered by then.
    reportMemory();
    return vatbench::RunAndReport(argc, argv);
}
