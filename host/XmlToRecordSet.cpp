// Reply text in the row format -> record set.
#include "host/kyfaLib.h"

#include "platform/RecordsetBuilder.h"

#include <pugixml.hpp>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// The parse works in place on a copy of the reply. The copy's buffer is kept for the next
// reply: a large block handed back to the system costs page faults on every parse.
char* scratchCopy(const char* text, size_t length)
{
    thread_local std::unique_ptr<char[]> buffer;
    thread_local size_t capacity = 0;
    if (length + 1 > capacity) {
        capacity = length + 1;
        buffer.reset(new char[capacity]);
    }
    std::memcpy(buffer.get(), text, length);
    buffer[length] = 0;
    return buffer.get();
}

bool parseFlag(const char* text, bool& value)
{
    return RecordsetBuilder::ParseBoolean(text, value);
}

bool readFields(pugi::xml_node fieldsNode, std::vector<FieldDef>& fields, std::vector<std::string>& names)
{
    for (pugi::xml_node n = fieldsNode.first_child(); n; n = n.next_sibling()) {
        if (n.type() == pugi::node_comment)
            continue;
        if (n.type() != pugi::node_element || std::strcmp(n.name(), "field") != 0)
            return false;
        FieldDef f;
        const char* name = n.attribute("name").value();
        if (!*name || !RecordsetBuilder::ParseFieldType(n.attribute("type").value(), f.DataType))
            return false;
        f.Name = QString::fromUtf8(name);
        for (const FieldDef& other : fields)
            if (other.Name.compare(f.Name, Qt::CaseInsensitive) == 0)
                return false;
        if (pugi::xml_attribute scale = n.attribute("scale")) {
            qint64 v;
            if (!RecordsetBuilder::ParseInteger(scale.value(), v) || v < 0 || v > 30)
                return false;
            f.NumericScale = int(v);
        }
        if (pugi::xml_attribute hidden = n.attribute("hidden"))
            if (!parseFlag(hidden.value(), f.Hidden))
                return false;
        fields.push_back(f);
        names.emplace_back(name);
    }
    return true;
}

int fieldOfAttribute(const char* name, int guess, const std::vector<std::string>& names, const std::vector<FieldDef>& fields)
{
    // Rows normally carry their attributes in field order.
    if (guess < int(names.size()) && std::strcmp(names[size_t(guess)].c_str(), name) == 0)
        return guess;
    for (size_t i = 0; i < names.size(); ++i)
        if (std::strcmp(names[i].c_str(), name) == 0)
            return int(i);
    const QString wanted = QString::fromUtf8(name);
    for (size_t i = 0; i < fields.size(); ++i)
        if (fields[i].Name.compare(wanted, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

RecordsetPtr buildRows(pugi::xml_node rowset, size_t textLength)
{
    pugi::xml_node fieldsNode;
    int rowCount = 0;
    for (pugi::xml_node n = rowset.first_child(); n; n = n.next_sibling()) {
        if (n.type() == pugi::node_comment || n.type() == pugi::node_pi)
            continue;
        if (n.type() != pugi::node_element)
            return nullptr;
        if (std::strcmp(n.name(), "row") == 0) {
            ++rowCount;
        } else if (std::strcmp(n.name(), "fields") == 0 && !fieldsNode) {
            fieldsNode = n;
        } else {
            return nullptr;
        }
    }
    std::vector<FieldDef> fields;
    std::vector<std::string> names;
    if (!fieldsNode || !readFields(fieldsNode, fields, names))
        return nullptr;

    RecordsetBuilder builder(fields);
    builder.Reserve(rowCount, textLength);
    std::vector<int> seenInRow(fields.size(), -1);
    int row = 0;
    for (pugi::xml_node n = rowset.first_child(); n; n = n.next_sibling()) {
        if (n.type() != pugi::node_element || n == fieldsNode)
            continue;
        if (n.first_child())
            return nullptr;  // a row carries its values in attributes only
        int guess = 0;
        for (pugi::xml_attribute a = n.first_attribute(); a; a = a.next_attribute()) {
            const int field = fieldOfAttribute(a.name(), guess, names, fields);
            if (field < 0 || seenInRow[size_t(field)] == row)
                return nullptr;
            seenInRow[size_t(field)] = row;
            const char* value = a.value();
            if (!builder.SetCell(row, field, value, std::strlen(value)))
                return nullptr;
            guess = field + 1;
        }
        ++row;
    }
    return builder.Finish();
}

}  // namespace

void XmlToRecordSet(const char* replyText, RecordsetPtr& rows)
{
    rows.reset();
    if (replyText)
        XmlToRecordSet(replyText, std::strlen(replyText), rows);
}

void XmlToRecordSet(const char* replyText, size_t length, RecordsetPtr& rows)
{
    rows.reset();
    if (!replyText || length == 0)
        return;
    char* text = scratchCopy(replyText, length);
    pugi::xml_document doc;
    if (!doc.load_buffer_inplace(text, length, pugi::parse_default, pugi::encoding_utf8))
        return;
    pugi::xml_node root;
    for (pugi::xml_node n = doc.first_child(); n; n = n.next_sibling()) {
        if (n.type() != pugi::node_element)
            continue;
        if (root)
            return;  // more than one document element
        root = n;
    }
    if (!root || std::strcmp(root.name(), "rowset") != 0)
        return;
    rows = buildRows(root, length);
}
