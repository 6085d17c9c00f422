/*
 * Implements the store on one libpq connection. Open connects, sets up the session and asks the
 * server for its role, which becomes the authenticated user. Prepare keeps one statement per SQL
 * text and resets it on each request, so asking for the same text again ends the earlier use.
 */
#include "server/PgStore.h"

#include "server/PgStatement.h"

#include <libpq-fe.h>

namespace vat {

namespace {

// Server notices (a dropped table cascading, an object that already exists) are not errors.
void IgnoreNotice(void*, const char*) {}

void Exec(pg_conn* conn, const char* sql)
{
    pg_result* result = PQexec(conn, sql);
    const ExecStatusType status = PQresultStatus(result);
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
        ThrowPg(conn, result);
    PQclear(result);
}

}  // namespace

std::unique_ptr<PgStore> PgStore::Open(const std::string& url)
{
    pg_conn* conn = PQconnectdb(url.c_str());
    if (!conn)
        throw StoreError(StoreError::Kind::General, "PostgreSQL: 无法分配连接");
    if (PQstatus(conn) != CONNECTION_OK) {
        std::string text = PQerrorMessage(conn);
        // A failed connection still has a handle to free, and its message must be copied first.
        PQfinish(conn);
        while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
            text.pop_back();
        throw StoreError(StoreError::Kind::General, "无法连接PostgreSQL: " + text);
    }
    // The store owns the connection from here, so an exception below closes it.
    std::unique_ptr<PgStore> store(new PgStore(conn));
    PQsetNoticeProcessor(conn, &IgnoreNotice, nullptr);
    PQsetClientEncoding(conn, "UTF8");
    Statement& who = store->Prepare("SELECT current_user");
    if (who.Step())
        store->m_role = who.Text(0);
    while (who.Step()) {
    }
    return store;
}

PgStore::PgStore(pg_conn* conn) : m_conn(conn) {}

PgStore::~PgStore()
{
    m_statements.clear();
    PQfinish(m_conn);
}

Statement& PgStore::Prepare(std::string_view sql)
{
    auto it = m_statements.find(sql);
    if (it == m_statements.end()) {
        // Statement names must be unique within a session; the counter gives vat_1, vat_2 and so
        // on.
        auto statement = std::make_unique<PgStatement>(m_conn, "vat_" + std::to_string(++m_nextName), sql);
        it = m_statements.emplace(std::string(sql), std::move(statement)).first;
    }
    it->second->Reset();
    return *it->second;
}

void PgStore::ExecScript(const std::string& sql)
{
    Exec(m_conn, sql.c_str());
}

void PgStore::Begin(bool)
{
    Exec(m_conn, "BEGIN");
}

void PgStore::Commit()
{
    Exec(m_conn, "COMMIT");
}

void PgStore::Rollback()
{
    // Does nothing when no transaction is open.
    if (PQtransactionStatus(m_conn) != PQTRANS_IDLE)
        Exec(m_conn, "ROLLBACK");
}

}  // namespace vat
