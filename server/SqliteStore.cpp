/*
 * Implements the store on one SQLite file. ProbeVersion examines a file read-only and reports
 * problems as text, while Open configures a writable connection and throws. Statements are cached
 * by SQL text and reset on each Prepare, so one text has one active use at a time. Scripts and
 * transaction commands go through Exec.
 */
#include "server/SqliteStore.h"

#include "server/SqliteStatement.h"

#include <sqlite3.h>

namespace vat {

namespace {

// Closes a handle that never became a store.
struct HandleGuard {
    sqlite3* db = nullptr;
    // SQLite usually hands out a handle even when opening fails, and it must still be closed;
    // closing null does nothing.
    ~HandleGuard() { sqlite3_close_v2(db); }
    sqlite3* release()
    {
        sqlite3* d = db;
        db = nullptr;
        return d;
    }
};

void Exec(sqlite3* db, const char* sql)
{
    char* message = nullptr;
    const int rc = sqlite3_exec(db, sql, nullptr, nullptr, &message);
    if (rc != SQLITE_OK) {
        std::string text = message ? message : sqlite3_errstr(rc);
        // The message is allocated by SQLite, so it is copied and then released with SQLite's own
        // function.
        sqlite3_free(message);
        throw StoreError(StoreError::Kind::General, "SQLite: " + text);
    }
}

}  // namespace

int SqliteStore::ProbeVersion(const std::string& path, std::string& error)
{
    HandleGuard guard;
    // Read-only mode keeps a missing file from being created. SQLite reads the content lazily, so
    // a file that is no database often opens here and fails only at the prepare below.
    int rc = sqlite3_open_v2(path.c_str(), &guard.db, SQLITE_OPEN_READONLY, nullptr);
    if (rc != SQLITE_OK) {
        error = "无法打开数据文件[" + path + "]: " + sqlite3_errstr(rc);
        return -1;
    }
    sqlite3_stmt* stmt = nullptr;
    rc = sqlite3_prepare_v2(guard.db, "SELECT max(l_version) FROM vat_schema_version", -1, &stmt,
                            nullptr);
    if (rc != SQLITE_OK) {
        const int code = rc & 0xff;
        if (code == SQLITE_NOTADB)
            error = "文件[" + path + "]不是SQLite数据库，未作任何修改";
        else
            error = "文件[" + path + "]不是增值税计税方案的数据文件（" +
                    sqlite3_errmsg(guard.db) + "），未作任何修改";
        return -1;
    }
    int version = -1;
    rc = sqlite3_step(stmt);
    // max() over an empty table still returns one row holding null, hence the separate message for
    // a missing version.
    if (rc == SQLITE_ROW && sqlite3_column_type(stmt, 0) != SQLITE_NULL)
        version = sqlite3_column_int(stmt, 0);
    else if (rc == SQLITE_ROW)
        error = "文件[" + path + "]的数据结构版本缺失，未作任何修改";
    else
        error = "无法读取文件[" + path + "]: " + sqlite3_errmsg(guard.db);
    sqlite3_finalize(stmt);
    return version;
}

std::unique_ptr<SqliteStore> SqliteStore::Open(const std::string& path, bool create)
{
    HandleGuard guard;
    // NOMUTEX leaves out SQLite's own locking of the connection, so only one thread may use it at
    // a time.
    int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX;
    if (create)
        flags |= SQLITE_OPEN_CREATE;
    const int rc = sqlite3_open_v2(path.c_str(), &guard.db, flags, nullptr);
    if (rc != SQLITE_OK)
        throw StoreError(StoreError::Kind::General,
                         "无法打开数据文件[" + path + "]: " + sqlite3_errstr(rc));
    // ThrowSqlite recognizes unique violations by their extended codes, which are off by default.
    sqlite3_extended_result_codes(guard.db, 1);
    // A locked database is retried for up to 10 seconds before Busy is reported.
    sqlite3_busy_timeout(guard.db, 10000);
    // Foreign keys are enforced per connection; the schema's ON DELETE CASCADE rules depend on
    // this setting.
    Exec(guard.db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL; PRAGMA foreign_keys=ON;");
    return std::unique_ptr<SqliteStore>(new SqliteStore(guard.release()));
}

SqliteStore::SqliteStore(sqlite3* db) : m_db(db) {}

SqliteStore::~SqliteStore()
{
    // Statements are finalized first, since SQLite keeps a connection alive while any remain.
    m_statements.clear();
    sqlite3_close_v2(m_db);
}

Statement& SqliteStore::Prepare(std::string_view sql)
{
    auto it = m_statements.find(sql);
    if (it == m_statements.end())
        it = m_statements.emplace(std::string(sql), std::make_unique<SqliteStatement>(m_db, sql))
                 .first;
    it->second->Reset();
    return *it->second;
}

void SqliteStore::ExecScript(const std::string& sql)
{
    Exec(m_db, sql.c_str());
}

void SqliteStore::Begin(bool write)
{
    // A writer takes the write lock up front, so two writers queue instead of deadlocking.
    Exec(m_db, write ? "BEGIN IMMEDIATE" : "BEGIN");
}

void SqliteStore::Commit()
{
    Exec(m_db, "COMMIT");
}

void SqliteStore::Rollback()
{
    // Autocommit is on when no transaction is open. SQLite ends one by itself after some errors,
    // and a ROLLBACK would then fail.
    if (!sqlite3_get_autocommit(m_db))
        Exec(m_db, "ROLLBACK");
}

}  // namespace vat
