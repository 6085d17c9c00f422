#include "server/Store.h"

namespace vat {

std::int64_t Statement::Exec()
{
    while (Step()) {
    }
    return Changes();
}

std::int64_t Statement::ScalarInt(std::int64_t fallback)
{
    if (!Step() || IsNull(0))
        return fallback;
    const std::int64_t value = Int(0);
    while (Step()) {
    }
    return value;
}

Statement& Statement::BindOptional(int index, std::string_view value)
{
    return value.empty() ? BindNull(index) : Bind(index, value);
}

Transaction::Transaction(Store& store, bool write) : m_store(store)
{
    m_store.Begin(write);
}

Transaction::~Transaction()
{
    if (m_open) {
        try {
            m_store.Rollback();
        } catch (...) {
            // A failed rollback leaves the connection to the next Begin; nothing to do here.
        }
    }
}

void Transaction::Commit()
{
    m_store.Commit();
    m_open = false;
}

}  // namespace vat
