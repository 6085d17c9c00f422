#pragma once

#include "server/Store.h"

#include <string>
#include <vector>

struct pg_conn;
struct pg_result;

namespace vat {

// A statement prepared on the server once per connection; values go as text parameters.
class PgStatement : public Statement {
public:
    PgStatement(pg_conn* conn, std::string name, std::string_view sql);
    ~PgStatement() override;
    PgStatement(const PgStatement&) = delete;
    PgStatement& operator=(const PgStatement&) = delete;

    void Reset();
    Statement& Bind(int index, std::int64_t value) override;
    Statement& Bind(int index, std::string_view value) override;
    Statement& BindNull(int index) override;
    bool Step() override;
    bool IsNull(int column) const override;
    std::int64_t Int(int column) const override;
    std::string_view Text(int column) const override;
    std::int64_t Changes() const override { return m_changes; }

private:
    void ClearResult();
    pg_conn* m_conn;  // Not owned.
    std::string m_name;
    int m_paramCount = 0;
    std::vector<std::string> m_values;
    std::vector<bool> m_null;
    pg_result* m_result = nullptr;  // Owned.
    int m_row = -1;
    int m_rows = 0;
    bool m_ran = false;
    std::int64_t m_changes = 0;
};

// Throws StoreError for a failed result (and frees it).
[[noreturn]] void ThrowPg(pg_conn* conn, pg_result* result);

// "a = ? AND b = ?" -> "a = $1 AND b = $2"; quoted literals are left alone. A text without
// "?" is taken as numbered already, and `count` is its highest $n.
std::string NumberPlaceholders(std::string_view sql, int& count);

}  // namespace vat
