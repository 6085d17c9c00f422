#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

namespace vat {

enum class Dialect { Sqlite, Postgres };

// A failure of the database itself (not a business refusal).
class StoreError : public std::runtime_error {
public:
    enum class Kind { General, UniqueViolation, Busy };
    StoreError(Kind kind, const std::string& what) : std::runtime_error(what), m_kind(kind) {}
    Kind kind() const { return m_kind; }

private:
    Kind m_kind;
};

// A prepared statement with `?` placeholders, numbered from 1. Values are always bound,
// never spliced into the text. Step() runs it on the first call and then walks the rows.
class Statement {
public:
    virtual ~Statement() = default;
    virtual Statement& Bind(int index, std::int64_t value) = 0;
    virtual Statement& Bind(int index, std::string_view value) = 0;
    virtual Statement& BindNull(int index) = 0;
    virtual bool Step() = 0;
    virtual bool IsNull(int column) const = 0;
    virtual std::int64_t Int(int column) const = 0;
    virtual std::string_view Text(int column) const = 0;
    // Rows inserted, updated or deleted by the last run.
    virtual std::int64_t Changes() const = 0;

    // Runs a statement that returns no rows and hands back the rows it changed.
    std::int64_t Exec();
    // Runs a query that yields one integer (or `fallback` when there is no row or it is null).
    std::int64_t ScalarInt(std::int64_t fallback = 0);
    Statement& BindOptional(int index, std::string_view value);  // empty binds null
};

// One connection to the store. Statements are prepared once per connection and cached by
// their text; Prepare() hands back a statement that is reset and ready for new bindings.
class Store {
public:
    virtual ~Store() = default;
    virtual Dialect dialect() const = 0;
    virtual Statement& Prepare(std::string_view sql) = 0;
    virtual void ExecScript(const std::string& sql) = 0;  // fixed texts only, no values
    virtual void Begin(bool write) = 0;
    virtual void Commit() = 0;
    virtual void Rollback() = 0;
    // The user the store authenticated, when it does (PostgreSQL's current_user), else empty.
    virtual std::string AuthenticatedUser() { return {}; }
};

// Rolls back in its destructor unless Commit() ran.
class Transaction {
public:
    Transaction(Store& store, bool write);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    void Commit();

private:
    Store& m_store;
    bool m_open = true;
};

}  // namespace vat
