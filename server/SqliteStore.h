#pragma once

#include "server/Store.h"

#include <memory>
#include <string>
#include <unordered_map>

#include "server/StatementCache.h"

struct sqlite3;

namespace vat {

class SqliteStatement;

// The embedded store: one SQLite file, in WAL mode so a second process (vatctl, another
// window) can read while one writes.
class SqliteStore : public Store {
public:
    // Opens an existing file or creates it (`create`). Throws StoreError.
    static std::unique_ptr<SqliteStore> Open(const std::string& path, bool create);
    // Checks without writing that `path` is one of our stores; returns the schema version,
    // or -1 with `error` set.
    static int ProbeVersion(const std::string& path, std::string& error);

    ~SqliteStore() override;
    Dialect dialect() const override { return Dialect::Sqlite; }
    Statement& Prepare(std::string_view sql) override;
    void ExecScript(const std::string& sql) override;
    void Begin(bool write) override;
    void Commit() override;
    void Rollback() override;

    sqlite3* handle() const { return m_db; }

private:
    explicit SqliteStore(sqlite3* db);
    sqlite3* m_db;  // Owned.
    StatementCache<SqliteStatement> m_statements;
};

}  // namespace vat
