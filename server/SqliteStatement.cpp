/*
 * Wraps one compiled SQLite statement. Rows are produced one at a time: each Step advances the
 * engine itself, and the column getters read from its current row. Result codes other than success
 * become StoreError through ThrowSqlite, by way of Check for the bind calls.
 */
#include "server/SqliteStatement.h"

#include <sqlite3.h>

namespace vat {

void ThrowSqlite(sqlite3* db, int rc)
{
    // The low byte is the primary code: SQLITE_BUSY_SNAPSHOT, 517, reduces to 5, SQLITE_BUSY. The
    // unique and primary key cases need the full code, because other constraint failures share
    // their primary code.
    const int primary = rc & 0xff;
    StoreError::Kind kind = StoreError::Kind::General;
    if (rc == SQLITE_CONSTRAINT_UNIQUE || rc == SQLITE_CONSTRAINT_PRIMARYKEY)
        kind = StoreError::Kind::UniqueViolation;
    else if (primary == SQLITE_BUSY || primary == SQLITE_LOCKED)
        kind = StoreError::Kind::Busy;
    std::string text = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    throw StoreError(kind, "SQLite: " + text);
}

SqliteStatement::SqliteStatement(sqlite3* db, std::string_view sql) : m_db(db), m_stmt(nullptr)
{
    const int rc = sqlite3_prepare_v3(db, sql.data(), static_cast<int>(sql.size()),
                                      SQLITE_PREPARE_PERSISTENT, &m_stmt, nullptr);
    if (rc != SQLITE_OK)
        ThrowSqlite(db, rc);
}

SqliteStatement::~SqliteStatement()
{
    sqlite3_finalize(m_stmt);
}

void SqliteStatement::Reset()
{
    // The returned code only repeats the last step's failure, which Step has already thrown.
    // Resetting also comes before binding, which SQLite refuses on a running statement.
    sqlite3_reset(m_stmt);
    sqlite3_clear_bindings(m_stmt);
    m_done = false;
    m_changes = 0;
}

void SqliteStatement::Check(int rc) const
{
    if (rc != SQLITE_OK)
        ThrowSqlite(m_db, rc);
}

Statement& SqliteStatement::Bind(int index, std::int64_t value)
{
    Check(sqlite3_bind_int64(m_stmt, index, value));
    return *this;
}

Statement& SqliteStatement::Bind(int index, std::string_view value)
{
    // An empty view may have no data pointer, which SQLite would bind as null.
    const char* data = value.data() ? value.data() : "";
    // SQLITE_TRANSIENT makes SQLite copy the text, so the caller's view may end after the call.
    Check(sqlite3_bind_text64(m_stmt, index, data, value.size(), SQLITE_TRANSIENT,
                              SQLITE_UTF8));
    return *this;
}

Statement& SqliteStatement::BindNull(int index)
{
    Check(sqlite3_bind_null(m_stmt, index));
    return *this;
}

bool SqliteStatement::Step()
{
    // Stepping a finished statement again would make SQLite run it from the start.
    if (m_done)
        return false;
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW) {
        return true;
    }
    m_done = true;
    if (rc != SQLITE_DONE) {
        const int code = sqlite3_extended_errcode(m_db);
        // Ends the failed run at once, so the statement does not stay active until its next use.
        sqlite3_reset(m_stmt);
        ThrowSqlite(m_db, code);
    }
    m_changes = sqlite3_changes64(m_db);
    return false;
}

bool SqliteStatement::IsNull(int column) const
{
    return sqlite3_column_type(m_stmt, column) == SQLITE_NULL;
}

std::int64_t SqliteStatement::Int(int column) const
{
    return sqlite3_column_int64(m_stmt, column);
}

std::string_view SqliteStatement::Text(int column) const
{
    // The text call comes first because it may convert the value, and the byte count must describe
    // the converted text. The view lasts until the next Step or Reset.
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, column));
    if (!text)
        return {};
    return {text, static_cast<std::size_t>(sqlite3_column_bytes(m_stmt, column))};
}

double SqliteStatement::Double(int column) const
{
    return sqlite3_column_double(m_stmt, column);
}

}  // namespace vat
