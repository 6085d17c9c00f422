/*
 * Runs one named, server-side prepared statement over libpq. The constructor numbers the
 * placeholders and prepares the text; each use is then Reset, Bind and Step. The first Step
 * executes and receives the complete result, and later ones only move the row index. Column
 * getters read the current row, so they need a Step that returned true. Failed results end in
 * ThrowPg.
 */
#include "server/PgStatement.h"

#include <libpq-fe.h>

#include <algorithm>
#include <charconv>
#include <cstring>

namespace vat {

// A null result is allowed; the kind is then General and the text comes from the connection.
// Otherwise the SQLSTATE picks the kind, with serialization failures and deadlocks both reported
// as Busy.
void ThrowPg(pg_conn* conn, pg_result* result)
{
    StoreError::Kind kind = StoreError::Kind::General;
    std::string text;
    if (result) {
        const char* state = PQresultErrorField(result, PG_DIAG_SQLSTATE);
        if (state && std::strcmp(state, "23505") == 0)
            kind = StoreError::Kind::UniqueViolation;
        else if (state && (std::strcmp(state, "40001") == 0 || std::strcmp(state, "40P01") == 0))
            kind = StoreError::Kind::Busy;
        // The message belongs to the result, so it is copied before the result is freed.
        text = PQresultErrorMessage(result);
        PQclear(result);
    }
    if (text.empty())
        text = PQerrorMessage(conn);
    while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
        text.pop_back();
    throw StoreError(kind, "PostgreSQL: " + text);
}

std::string NumberPlaceholders(std::string_view sql, int& count)
{
    // A text already numbered ($1, $2 ...) is PostgreSQL's own; it may repeat a parameter.
    if (sql.find('?') == std::string_view::npos) {
        count = 0;
        for (std::size_t i = sql.find('$'); i != std::string_view::npos; i = sql.find('$', i + 1)) {
            int n = 0;
            std::size_t j = i + 1;
            while (j < sql.size() && sql[j] >= '0' && sql[j] <= '9')
                n = n * 10 + (sql[j++] - '0');
            // The highest number counts, not the number of uses: a text with $1, $2 and $1 again
            // has two parameters.
            count = std::max(count, n);
        }
        return std::string(sql);
    }
    std::string out;
    out.reserve(sql.size() + 16);
    count = 0;
    bool quoted = false;
    for (char c : sql) {
        // A doubled quote inside a literal flips the flag twice and leaves it as it was.
        if (c == '\'')
            quoted = !quoted;
        if (c == '?' && !quoted) {
            out += '$';
            out += std::to_string(++count);
        } else {
            out += c;
        }
    }
    return out;
}

PgStatement::PgStatement(pg_conn* conn, std::string name, std::string_view sql)
    : m_conn(conn), m_name(std::move(name))
{
    const std::string text = NumberPlaceholders(sql, m_paramCount);
    // No parameter types are given, so the server infers them from the statement.
    pg_result* result = PQprepare(conn, m_name.c_str(), text.c_str(), m_paramCount, nullptr);
    if (PQresultStatus(result) != PGRES_COMMAND_OK)
        ThrowPg(conn, result);
    PQclear(result);
    m_values.resize(m_paramCount);
    m_null.assign(m_paramCount, true);
}

PgStatement::~PgStatement()
{
    ClearResult();
}

void PgStatement::ClearResult()
{
    if (m_result)
        PQclear(m_result);
    m_result = nullptr;
}

void PgStatement::Reset()
{
    ClearResult();
    // Parameters left unbound in the next use go out as null instead of repeating old values.
    m_null.assign(m_paramCount, true);
    m_row = -1;
    m_rows = 0;
    m_ran = false;
    m_changes = 0;
}

Statement& PgStatement::Bind(int index, std::int64_t value)
{
    // The number travels as decimal text. The temporary string may die after the call because the
    // text overload copies it.
    return Bind(index, std::string_view(std::to_string(value)));
}

Statement& PgStatement::Bind(int index, std::string_view value)
{
    // Indexes start at 1, as in $1, while the vectors start at 0.
    if (index < 1 || index > m_paramCount)
        throw StoreError(StoreError::Kind::General, "PostgreSQL: parameter " + std::to_string(index) + " out of range");
    m_values[index - 1].assign(value.data(), value.size());
    m_null[index - 1] = false;
    return *this;
}

Statement& PgStatement::BindNull(int index)
{
    if (index < 1 || index > m_paramCount)
        throw StoreError(StoreError::Kind::General, "PostgreSQL: parameter " + std::to_string(index) + " out of range");
    m_null[index - 1] = true;
    return *this;
}

bool PgStatement::Step()
{
    if (!m_ran) {
        // Set before executing, so after a failure a further Step returns false instead of running
        // the statement again, until Reset.
        m_ran = true;
        std::vector<const char*> values(m_paramCount);
        // The pointers refer to strings held in m_values, which stay put during the call; a null
        // pointer means SQL NULL.
        for (int i = 0; i < m_paramCount; ++i)
            values[i] = m_null[i] ? nullptr : m_values[i].c_str();
        pg_result* result = PQexecPrepared(m_conn, m_name.c_str(), m_paramCount, values.data(),
                                           nullptr, nullptr, 0);
        const ExecStatusType status = PQresultStatus(result);
        if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
            ThrowPg(m_conn, result);
        m_result = result;
        m_rows = PQntuples(result);
        const char* affected = PQcmdTuples(result);
        // The count arrives as text and is empty for commands that report none, which gives 0.
        m_changes = (affected && *affected) ? std::strtoll(affected, nullptr, 10) : 0;
    }
    // With two rows the index goes 0, 1 and then rests at 2, so repeated calls keep returning
    // false.
    if (m_row + 1 >= m_rows) {
        m_row = m_rows;
        return false;
    }
    ++m_row;
    return true;
}

bool PgStatement::IsNull(int column) const
{
    return PQgetisnull(m_result, m_row, column) != 0;
}

std::int64_t PgStatement::Int(int column) const
{
    const std::string_view text = Text(column);
    std::int64_t value = 0;
    // Text that does not start with a number, including the empty text of a null column, leaves
    // the value at 0.
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

std::string_view PgStatement::Text(int column) const
{
    // The view points into the result and is valid until Reset or destruction.
    return {PQgetvalue(m_result, m_row, column), static_cast<std::size_t>(PQgetlength(m_result, m_row, column))};
}

}  // namespace vat
