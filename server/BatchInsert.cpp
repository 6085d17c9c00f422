/*
 * Gathers values in one flat list and sends them as multi-row INSERT statements with bound
 * parameters. Callers add one value per column in the order of the head, then call EndRow, which
 * sends the list once it holds a full batch. A last Flush is needed for the remainder, since the
 * destructor sends nothing.
 */
#include "server/BatchInsert.h"

#include "server/Store.h"

namespace vat {

BatchInsert::BatchInsert(Store& store, std::string head, int columns, std::string tail)
    : m_store(store), m_head(std::move(head)), m_tail(std::move(tail)), m_columns(columns)
{
    m_fullSql = Sql(kRowsPerStatement);
    m_values.reserve(static_cast<std::size_t>(kRowsPerStatement * columns));
}

// Two columns and two rows give: head VALUES (?, ?), (?, ?), followed by the tail if there is one.
std::string BatchInsert::Sql(int rows) const
{
    std::string row = "(";
    for (int c = 0; c < m_columns; ++c)
        row += c ? ", ?" : "?";
    row += ")";
    std::string sql = m_head + " VALUES ";
    for (int r = 0; r < rows; ++r) {
        if (r)
            sql += ", ";
        sql += row;
    }
    if (!m_tail.empty())
        sql += " " + m_tail;
    return sql;
}

BatchInsert& BatchInsert::Int(std::int64_t value)
{
    Value& v = m_values.emplace_back();
    v.isInt = true;
    v.number = value;
    return *this;
}

BatchInsert& BatchInsert::Text(std::string_view value)
{
    m_values.emplace_back().text.assign(value);
    return *this;
}

BatchInsert& BatchInsert::OptionalText(std::string_view value)
{
    if (value.empty()) {
        m_values.emplace_back().isNull = true;
        return *this;
    }
    return Text(value);
}

void BatchInsert::EndRow()
{
    // With 6 columns a batch is full at 64 * 6 = 384 values.
    if (m_values.size() == static_cast<std::size_t>(kRowsPerStatement * m_columns))
        Flush();
}

void BatchInsert::Flush()
{
    if (m_values.empty())
        return;
    const int rows = static_cast<int>(m_values.size()) / m_columns;
    // Full batches share one prebuilt text; only a shorter remainder has its SQL built anew.
    Statement& st = m_store.Prepare(rows == kRowsPerStatement ? m_fullSql : Sql(rows));
    int index = 0;
    for (const Value& v : m_values) {
        ++index;
        if (v.isNull)
            st.BindNull(index);
        else if (v.isInt)
            st.Bind(index, v.number);
        else
            st.Bind(index, std::string_view(v.text));
    }
    st.Exec();
    m_values.clear();
}

}  // namespace vat
