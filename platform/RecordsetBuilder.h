#pragma once

#include "platform/Recordset.h"
#include "platform/RowStore.h"

#include <memory>
#include <string_view>
#include <vector>

// Fills a record set cell by cell from the texts of the reply row format. A cell left unset
// is null. SetCell checks the text against the field's type and refuses what does not fit.
class RecordsetBuilder {
public:
    explicit RecordsetBuilder(std::vector<FieldDef> fields);
    ~RecordsetBuilder();

    // Sizes the rows up front (all null) and the text pool for `textBytes` bytes of UTF-8.
    void Reserve(int rows, size_t textBytes);
    int AddRow();  // appends a null row; returns its index
    void SetRowCount(int rows);  // new rows are null; rows past `rows` are dropped, with their room
    int RowCount() const;
    int FieldCount() const;

    // `utf8` need not be terminated. False when the text is not a value of the field's type.
    bool SetCell(int row, int field, const char* utf8, size_t length);
    bool SetCell(int row, int field, const QString& text);
    // The same for a zero-terminated text followed by at least 16 more readable bytes (a
    // padded parse buffer), read in one pass.
    bool SetCellPadded(int row, int field, const char* zeroTerminated);

    // Hands over the rows; the builder is empty afterwards.
    RecordsetPtr Finish();

    // Value texts of the row format, shared with the filter parser.
    static bool ParseInteger(std::string_view text, qint64& value);
    static bool ParseDouble(std::string_view text, double& value);
    static bool ParseDate(std::string_view text, qint64& julianDay);
    static bool ParseDateTime(std::string_view text, qint64& msecs);  // date alone = midnight
    static bool ParseBoolean(std::string_view text, bool& value);
    static bool ParseFieldType(std::string_view text, FieldType& type);

private:
    bool setText(RowStore::Column& c, RowStore::TextRef& ref, const char* utf8, size_t length);

    std::shared_ptr<RowStore> m_store;
    // Texts are gathered in a buffer kept per thread and copied to the store at Finish, so
    // one reply after another reuses warm memory instead of faulting in fresh pages.
    PodBuffer<char>* m_pool = nullptr;
    PodBuffer<char> m_ownPool;  // when another builder of this thread holds the shared one
    bool m_borrowed = false;
};
