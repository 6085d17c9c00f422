#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vat {

// Writes a reply in the row format: the declared fields, then one <row> per record whose
// attributes follow the field order. A null value is left out.
class RowsetWriter {
public:
    enum class Type { Int, BigInt, Decimal, Float, String, Date, DateTime, Bool };

    RowsetWriter& Field(std::string_view name, Type type, int scale = 0);

    void BeginRow();
    void Int(std::int64_t value);
    void Text(std::string_view value);   // string, date, datetime and decimal texts
    void Null();
    void EndRow();

    // The finished document; the writer is empty afterwards.
    std::string Finish();

private:
    void BeginValue();
    void CloseFields();

    std::vector<std::string> m_names;
    std::string m_out;
    std::size_t m_column = 0;
    bool m_fieldsClosed = false;
};

void AppendXmlEscaped(std::string& out, std::string_view value);

}  // namespace vat
