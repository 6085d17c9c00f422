#pragma once

#include "server/Store.h"

#include <memory>
#include <string>
#include <unordered_map>

#include "server/StatementCache.h"

struct pg_conn;

namespace vat {

class PgStatement;

// The shared store: one PostgreSQL connection. The user is the connection's role.
class PgStore : public Store {
public:
    // `url` is a libpq connection string or postgresql:// URL; the password, if any, comes
    // from the URL, PGPASSWORD or PGPASSFILE, never from this program. Throws StoreError.
    static std::unique_ptr<PgStore> Open(const std::string& url);

    ~PgStore() override;
    Dialect dialect() const override { return Dialect::Postgres; }
    Statement& Prepare(std::string_view sql) override;
    void ExecScript(const std::string& sql) override;
    void Begin(bool write) override;
    void Commit() override;
    void Rollback() override;
    std::string AuthenticatedUser() override { return m_role; }

private:
    explicit PgStore(pg_conn* conn);
    pg_conn* m_conn;  // Owned.
    std::string m_role;
    int m_nextName = 0;
    StatementCache<PgStatement> m_statements;
};

}  // namespace vat
