/*
 * Gives each server test a seeded store of its own and the helpers to call and inspect it. SetUp
 * creates a PostgreSQL schema or a SQLite file in a new directory and leaves an open transport in
 * m_admin, through which Call, Query, Scalar and Snapshot all go. OpenAs adds connections to the
 * same store for other users. TearDown closes m_admin first and then removes what SetUp made.
 */
#include "ServerFixture.h"

#include "server/DemoData.h"
#include "server/PgStore.h"
#include "server/Store.h"
#include "server/StoreFactory.h"

#include <pugixml.hpp>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <unistd.h>

namespace vat::test {

// Text that does not parse gives an empty list, just like a valid reply without rows, so a caller
// that must tell them apart has to look at the return code or the raw reply.
std::vector<Row> Rows(const std::string& reply)
{
    std::vector<Row> rows;
    pugi::xml_document doc;
    if (!doc.load_buffer(reply.data(), reply.size()))
        return rows;
    for (pugi::xml_node row : doc.child("rowset").children("row")) {
        Row r;
        for (pugi::xml_attribute a : row.attributes())
            r[a.name()] = a.value();
        rows.push_back(std::move(r));
    }
    return rows;
}

std::string TempDir()
{
    // mkdtemp overwrites the six X in this string's own buffer. On failure the result is an empty
    // string, which SetUp checks for.
    std::string pattern = (std::filesystem::temp_directory_path() / "vat-server-test.XXXXXX").string();
    return mkdtemp(pattern.data()) ? pattern : std::string();
}

// Puts a role and a search path into a connection URL; an empty role or schema leaves that part as
// it is. With role lisi, a user part "owner:pw" becomes "lisi", password included. baseUrl must
// contain "://", since the positions are counted from there.
std::string PgUrlFor(const std::string& baseUrl, const std::string& role, const std::string& schema)
{
    std::string url = baseUrl;
    const std::size_t scheme = url.find("://") + 3;
    const std::size_t at = url.find('@', scheme);
    const std::size_t slash = url.find('/', scheme);
    if (!role.empty()) {
        // An @ ends the user part only if it comes before the first slash; further on it belongs
        // to the path or the query.
        if (at != std::string::npos && (slash == std::string::npos || at < slash))
            url.replace(scheme, at - scheme, role);
        else
            url.insert(scheme, role + "@");
    }
    // %3D is an encoded "=", because the whole setting is the value of the single options
    // parameter.
    if (!schema.empty())
        url += (url.find('?') == std::string::npos ? "?" : "&") + std::string("options=-csearch_path%3D") + schema;
    return url;
}

namespace {

// Roles live in the whole cluster; tests in parallel processes may create them at once.
void EnsureRole(Store& admin, const std::string& role)
{
    // PostgreSQL has no CREATE ROLE IF NOT EXISTS, so the error is swallowed instead. Two sessions
    // creating the role at the same moment can get unique_violation from the catalog's index
    // rather than duplicate_object.
    admin.ExecScript("DO $$BEGIN CREATE ROLE " + role +
                     " LOGIN; EXCEPTION WHEN duplicate_object OR unique_violation THEN NULL; END$$");
}

}  // namespace

void ServerTest::SetUp()
{
    if (postgres()) {
        // A skip here still leads to TearDown, which then finds a null m_admin and an empty
        // m_schema and has nothing to drop.
        const char* base = std::getenv("VAT_TEST_PG_URL");
        if (!base || !*base)
            GTEST_SKIP() << "VAT_TEST_PG_URL is not set";
        static std::atomic<int> counter{0};
        std::random_device rd;
        // The process id separates parallel processes, the counter separates tests within one, and
        // the random part covers a process id that comes round again. The leading "t" is needed
        // because an unquoted name cannot start with a digit.
        m_schema = "t" + std::to_string(getpid()) + "_" + std::to_string(++counter) + "_" + std::to_string(rd() % 100000);
        auto admin = PgStore::Open(base);
        admin->ExecScript("CREATE SCHEMA " + m_schema);
        EnsureRole(*admin, "admin");
        EnsureRole(*admin, "zhangsan");
        EnsureRole(*admin, "lisi");
        m_adminUrl = base;
        m_url = PgUrlFor(base, "", m_schema);
        std::string error;
        auto store = OpenStore(m_url, StoreOptions{}, error);
        ASSERT_TRUE(store) << error;
        DemoData::SeedDemo(*store);
        // Must follow the seeding: ON ALL TABLES covers only the tables that exist at this moment.
        admin->ExecScript("GRANT USAGE ON SCHEMA " + m_schema + " TO admin, zhangsan, lisi;"
                          "GRANT SELECT, INSERT, UPDATE, DELETE ON ALL TABLES IN SCHEMA " + m_schema +
                          " TO admin, zhangsan, lisi");
        m_admin = std::make_unique<InProcessTransport>(std::move(store), "admin");
    } else {
        m_dir = TempDir();
        ASSERT_FALSE(m_dir.empty());
        m_url = m_dir + "/store.sqlite";
        std::string error;
        m_admin = InProcessTransport::Open(m_url, "admin", error);
        ASSERT_TRUE(m_admin) << error;
    }
}

void ServerTest::TearDown()
{
    // Closed first, so that this connection holds no locks against DROP SCHEMA and no open file in
    // the directory being removed.
    m_admin.reset();
    if (!m_schema.empty()) {
        auto admin = PgStore::Open(m_adminUrl);
        admin->ExecScript("DROP SCHEMA " + m_schema + " CASCADE");
    }
    if (!m_dir.empty())
        std::filesystem::remove_all(m_dir);
}

std::unique_ptr<InProcessTransport> ServerTest::OpenAs(const std::string& user)
{
    const std::string url = postgres() ? PgUrlFor(m_adminUrl, user, m_schema) : m_url;
    std::string error;
    auto t = InProcessTransport::Open(url, user, error);
    // ASSERT_TRUE works only in functions returning void, so a failure is recorded here and the
    // null pointer goes back to the caller to test.
    EXPECT_TRUE(t) << error;
    return t;
}

Result ServerTest::CallAs(InProcessTransport& t, const std::string& method, const std::string& param)
{
    Result r;
    r.rc = t.Call(method, param, r.reply, r.error);
    return r;
}

Result ServerTest::Call(const std::string& method, const std::string& param)
{
    return CallAs(*m_admin, method, param);
}

std::vector<Row> ServerTest::Query(const std::string& method, const std::string& param)
{
    const Result r = Call(method, param);
    EXPECT_TRUE(r.ok()) << method << ": " << r.error;
    return Rows(r.reply);
}

std::int64_t ServerTest::Scalar(const std::string& sql)
{
    return m_admin->store().Prepare(sql).ScalarInt(-1);
}

// Each value ends in "|", each row in a line break and each table in "--", and every query is
// sorted, so equal contents give equal text.
std::string ServerTest::Snapshot()
{
    // columns must match the number of columns its query selects. A table not listed here can
    // change without a test that compares snapshots noticing.
    static const struct {
        const char* sql;
        int columns;
    } kTables[] = {
        {"SELECT l_id, vc_name_mb, l_type FROM templates ORDER BY l_id", 3},
        {"SELECT l_id, l_ztbh FROM template_account_sets ORDER BY l_ztbh", 2},
        {"SELECT l_id, l_last_sx FROM item_counters ORDER BY l_id", 2},
        {"SELECT l_id FROM template_ids ORDER BY l_id", 1},
        {"SELECT l_id, l_sx, vc_code, l_jtbz, en_zzsl, vc_jmsxzdm FROM items ORDER BY l_id, l_sx", 6},
        {"SELECT vc_code, vc_name_hs, vc_sclb, vc_zqlb FROM attributes ORDER BY vc_code", 4},
        {"SELECT vc_key, vc_value FROM settings ORDER BY vc_key", 2},
        {"SELECT l_id, vc_name FROM account_sets ORDER BY l_id", 2},
        {"SELECT vc_code, l_rights FROM users ORDER BY vc_code", 2},
    };
    std::string out;
    for (const auto& t : kTables) {
        Statement& st = m_admin->store().Prepare(t.sql);
        while (st.Step()) {
            for (int c = 0; c < t.columns; ++c) {
                // Null gets its own mark, so a change between null and empty text shows.
                out += st.IsNull(c) ? std::string("<null>") : std::string(st.Text(c));
                out += '|';
            }
            out += '\n';
        }
        out += "--\n";
    }
    return out;
}

}  // namespace vat::test
