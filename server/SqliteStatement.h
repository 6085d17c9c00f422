/*
 * Declares the SQLite form of Statement, used in rounds of Reset, Bind and Step. It owns the
 * compiled statement, which is why copying is disabled, and borrows the connection.
 */
#pragma once

#include "server/Store.h"

struct sqlite3;
struct sqlite3_stmt;

namespace vat {

class SqliteStatement : public Statement {
public:
    SqliteStatement(sqlite3* db, std::string_view sql);
    ~SqliteStatement() override;
    SqliteStatement(const SqliteStatement&) = delete;
    SqliteStatement& operator=(const SqliteStatement&) = delete;

    void Reset();
    Statement& Bind(int index, std::int64_t value) override;
    Statement& Bind(int index, std::string_view value) override;
    Statement& BindNull(int index) override;
    bool Step() override;
    bool IsNull(int column) const override;
    std::int64_t Int(int column) const override;
    std::string_view Text(int column) const override;
    // Not part of the overridden interface, so it is declared for this class alone.
    double Double(int column) const;
    std::int64_t Changes() const override { return m_changes; }

private:
    void Check(int rc) const;
    sqlite3* m_db;          // Not owned.
    sqlite3_stmt* m_stmt;   // Owned.
    // Set at the last row or on an error; Step then returns false until Reset.
    bool m_done = false;
    // Filled by the Step that finishes the statement; 0 before that.
    std::int64_t m_changes = 0;
};

// Throws StoreError for an SQLite result code that is not OK.
[[noreturn]] void ThrowSqlite(sqlite3* db, int rc);

}  // namespace vat
