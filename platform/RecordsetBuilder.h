#pragma once

#include "platform/Recordset.h"

#include <memory>
#include <string_view>
#include <vector>

class RowStore;

// Fills a record set cell by cell from the texts of the reply row format. A cell left unset
// is null. SetCell checks the text against the field's type and refuses what does not fit.
class RecordsetBuilder {
public:
    explicit RecordsetBuilder(std::vector<FieldDef> fields);
    ~RecordsetBuilder();

    // Sizes the rows up front (all null) and the text pool for `textUnits` UTF-16 units.
    void Reserve(int rows, size_t textUnits);
    int AddRow();  // appends a null row; returns its index
    int RowCount() const;
    int FieldCount() const;

    // `utf8` need not be terminated. False when the text is not a value of the field's type.
    bool SetCell(int row, int field, const char* utf8, size_t length);
    bool SetCell(int row, int field, const QString& text);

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
    std::shared_ptr<RowStore> m_store;
};
