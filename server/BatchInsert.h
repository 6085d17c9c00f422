#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vat {

class Store;

// Inserts rows a batch at a time, several rows per statement: one statement per row would
// cost more than the rows themselves, above all over a network.
class BatchInsert {
public:
    // `head` is "INSERT INTO t (a, b, c)"; `tail` follows the values (e.g. "ON CONFLICT DO NOTHING").
    BatchInsert(Store& store, std::string head, int columns, std::string tail = {});
    ~BatchInsert() = default;

    BatchInsert& Int(std::int64_t value);
    BatchInsert& Text(std::string_view value);
    BatchInsert& OptionalText(std::string_view value);  // empty is null
    void EndRow();
    void Flush();  // the caller flushes before reading the table; a refusal just drops the rest

    static constexpr int kRowsPerStatement = 64;

private:
    struct Value {
        bool isNull = false;
        bool isInt = false;
        std::int64_t number = 0;
        std::string text;
    };
    std::string Sql(int rows) const;

    Store& m_store;
    std::string m_head;
    std::string m_tail;
    int m_columns;
    std::string m_fullSql;
    std::vector<Value> m_values;
};

}  // namespace vat
