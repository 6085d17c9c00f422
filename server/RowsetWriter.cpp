/*
 * Builds a reply by appending to one string, which fixes the order of calls: Field for the
 * columns, then per row BeginRow, one Int, Text or Null for each field, and EndRow, with Finish
 * last. Values carry no name; their position selects the declared one.
 */
#include "server/RowsetWriter.h"

#include <charconv>

namespace vat {

namespace {

const char* TypeName(RowsetWriter::Type type)
{
    switch (type) {
    case RowsetWriter::Type::Int: return "int";
    case RowsetWriter::Type::BigInt: return "bigint";
    case RowsetWriter::Type::Decimal: return "decimal";
    case RowsetWriter::Type::Float: return "float";
    case RowsetWriter::Type::String: return "string";
    case RowsetWriter::Type::Date: return "date";
    case RowsetWriter::Type::DateTime: return "datetime";
    case RowsetWriter::Type::Bool: return "bool";
    }
    return "string";
}

}  // namespace

// Tabs and line breaks become character references because an XML parser would turn raw ones in an
// attribute into spaces. Unescaped runs are copied whole: for a<b the loop appends "a" and "&lt;",
// and the final append adds "b".
void AppendXmlEscaped(std::string& out, std::string_view value)
{
    std::size_t plain = 0;
    for (std::size_t i = 0; i < value.size(); ++i) {
        const char* entity = nullptr;
        switch (value[i]) {
        case '&': entity = "&amp;"; break;
        case '<': entity = "&lt;"; break;
        case '>': entity = "&gt;"; break;
        case '"': entity = "&quot;"; break;
        case '\'': entity = "&apos;"; break;
        case '\t': entity = "&#9;"; break;
        case '\n': entity = "&#10;"; break;
        case '\r': entity = "&#13;"; break;
        default: continue;
        }
        out.append(value.data() + plain, i - plain);
        out.append(entity);
        plain = i + 1;
    }
    out.append(value.data() + plain, value.size() - plain);
}

// The name is written as given and later serves as an attribute name in the rows, so it must be a
// valid XML name.
RowsetWriter& RowsetWriter::Field(std::string_view name, Type type, int scale)
{
    if (m_out.empty())
        m_out = "<rowset><fields>";
    m_out += "<field name=\"";
    m_out += name;
    m_out += "\" type=\"";
    m_out += TypeName(type);
    m_out += '"';
    if (type == Type::Decimal) {
        m_out += " scale=\"";
        m_out += std::to_string(scale);
        m_out += '"';
    }
    m_out += "/>";
    m_names.emplace_back(name);
    return *this;
}

void RowsetWriter::CloseFields()
{
    // Both BeginRow and Finish call this, so only the first call writes the closing tag; a reply
    // without rows is still closed properly.
    if (m_fieldsClosed)
        return;
    if (m_out.empty())
        m_out = "<rowset><fields>";
    m_out += "</fields>";
    m_fieldsClosed = true;
}

void RowsetWriter::BeginRow()
{
    CloseFields();
    m_out += "<row";
    m_column = 0;
}

void RowsetWriter::BeginValue()
{
    m_out += ' ';
    m_out += m_names[m_column++];
    m_out += "=\"";
}

void RowsetWriter::Int(std::int64_t value)
{
    BeginValue();
    // The longest 64-bit value, -9223372036854775808, takes 20 characters, so the conversion fits.
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    m_out.append(buffer, result.ptr);
    m_out += '"';
}

void RowsetWriter::Text(std::string_view value)
{
    BeginValue();
    AppendXmlEscaped(m_out, value);
    m_out += '"';
}

void RowsetWriter::Null()
{
    // Skips the name without writing. With fields a, b and c, the calls Int(1), Null() and Int(3)
    // give a="1" c="3".
    ++m_column;
}

void RowsetWriter::EndRow()
{
    m_out += "/>";
}

std::string RowsetWriter::Finish()
{
    CloseFields();
    m_out += "</rowset>";
    std::string out = std::move(m_out);
    // A moved-from string has no guaranteed content, and Field relies on an empty one to start a
    // new document.
    m_out.clear();
    m_names.clear();
    m_fieldsClosed = false;
    return out;
}

}  // namespace vat
