// Reply text in the row format -> record set.
#include "host/kyfaLib.h"

#include "platform/RecordsetBuilder.h"

#include <QSet>
#include <pugixml.hpp>

#include <cstdint>
#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace {

// The parse works in place on a copy of the reply. The copy's buffer is kept for the next
// reply: a large block handed back to the system costs page faults on every parse.
// Zero bytes after the text, so that names and values can be read sixteen bytes at a time.
constexpr size_t kPadding = 64;

// Whether text[at] starts a "<row" tag: the name followed by what ends an element name.
bool rowTagAt(const char* text, size_t at, size_t length)
{
    if (at + 4 >= length || std::memcmp(text + at + 1, "row", 3) != 0)
        return false;
    const char next = text[at + 4];
    return next == ' ' || next == '\t' || next == '\n' || next == '\r' || next == '/' || next == '>';
}

// Copies the reply to the parse buffer, counting the "<row" tags on the way. Every row
// element has one, so the count bounds the rows (comments may add more) and the record set
// is sized once, without a counting walk over the tree.
char* scratchCopy(const char* text, size_t length, int& rowBound)
{
    thread_local std::unique_ptr<char[]> buffer;
    thread_local size_t capacity = 0;
    if (length + kPadding > capacity) {
        capacity = length + kPadding;
        buffer.reset(new char[capacity]);
    }
    char* const out = buffer.get();
    size_t rows = 0, i = 0;
#ifdef __SSE2__
    const __m128i open = _mm_set1_epi8('<');
    for (; i + 16 <= length; i += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + i));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), bytes);
        for (unsigned tags = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, open))); tags; tags &= tags - 1)
            rows += rowTagAt(text, i + size_t(__builtin_ctz(tags)), length);
    }
#endif
    for (; i < length; ++i) {
        out[i] = text[i];
        rows += text[i] == '<' && rowTagAt(text, i, length);
    }
    std::memset(out + length, 0, kPadding);
    rowBound = int(std::min<size_t>(rows, size_t(std::numeric_limits<int>::max())));
    return out;
}

// A field name as the row attributes spell it, compared with its terminator in two words
// (names up to 15 bytes) or by strcmp. Attribute names lie in the padded parse buffer, so
// reading 16 bytes from one stays inside it.
class AttributeName {
public:
    explicit AttributeName(std::string name) : m_name(std::move(name))
    {
        const size_t n = m_name.size() + 1;
        m_short = n <= 16;
        if (!m_short)
            return;
        char bytes[16] = {};
        std::memcpy(bytes, m_name.c_str(), n);
        std::memcpy(&m_word[0], bytes, 8);
        std::memcpy(&m_word[1], bytes + 8, 8);
        m_mask[0] = n >= 8 ? ~uint64_t(0) : (uint64_t(1) << (8 * n)) - 1;
        m_mask[1] = n <= 8 ? 0 : (n >= 16 ? ~uint64_t(0) : (uint64_t(1) << (8 * (n - 8))) - 1);
    }

    bool matches(const char* attribute) const
    {
        if (!m_short)
            return std::strcmp(attribute, m_name.c_str()) == 0;
        uint64_t a, b;
        std::memcpy(&a, attribute, 8);
        std::memcpy(&b, attribute + 8, 8);
        return ((a ^ m_word[0]) & m_mask[0]) == 0 && ((b ^ m_word[1]) & m_mask[1]) == 0;
    }

private:
    std::string m_name;
    uint64_t m_word[2] = {};
    uint64_t m_mask[2] = {};
    bool m_short = false;
};

bool parseFlag(const char* text, bool& value)
{
    return RecordsetBuilder::ParseBoolean(text, value);
}

bool readFields(pugi::xml_node fieldsNode, std::vector<FieldDef>& fields, std::vector<AttributeName>& names)
{
    QSet<QString> seen;  // names ignoring case: a field is found by name in any case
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
        const QString folded = f.Name.toCaseFolded();
        if (seen.contains(folded))
            return false;
        seen.insert(folded);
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

int fieldOfAttribute(const char* name, int guess, const std::vector<AttributeName>& names, const std::vector<FieldDef>& fields)
{
    // Rows normally carry their attributes in field order.
    if (guess < int(names.size()) && names[size_t(guess)].matches(name))
        return guess;
    for (size_t i = 0; i < names.size(); ++i)
        if (names[i].matches(name))
            return int(i);
    const QString wanted = QString::fromUtf8(name);
    for (size_t i = 0; i < fields.size(); ++i)
        if (fields[i].Name.compare(wanted, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

// Read byte by byte, stopping at the terminator: a text node's empty name is one byte long.
bool isRowName(const char* name)
{
    return name[0] == 'r' && name[1] == 'o' && name[2] == 'w' && name[3] == 0;
}

// Under the parse flags used, the children of <rowset> are elements and text; texts have
// no name, so a child named "row" or "fields" is an element.
RecordsetPtr buildRows(pugi::xml_node rowset, size_t textLength, int rowBound)
{
    pugi::xml_node fieldsNode;
    for (pugi::xml_node n = rowset.first_child(); n && !fieldsNode; n = n.next_sibling())
        if (std::strcmp(n.name(), "fields") == 0)
            fieldsNode = n;
    std::vector<FieldDef> fields;
    std::vector<AttributeName> names;
    if (!fieldsNode || !readFields(fieldsNode, fields, names))
        return nullptr;

    RecordsetBuilder builder(fields);
    // Values, decoded in place, are no longer than the reply; the builder's buffer is
    // reused from reply to reply, and only the bytes used are copied to the rows.
    builder.Reserve(rowBound, textLength);
    std::vector<int> seenInRow(fields.size(), -1);
    bool fieldsSeen = false;
    int row = 0;
    for (pugi::xml_node n = rowset.first_child(); n; n = n.next_sibling()) {
        const char* name = n.name();
        if (!isRowName(name)) {
            if (std::strcmp(name, "fields") == 0 && !fieldsSeen) {
                fieldsSeen = true;  // the first <fields>, read above
                continue;
            }
            if (n.type() == pugi::node_comment || n.type() == pugi::node_pi)
                continue;
            return nullptr;
        }
        if (n.first_child())
            return nullptr;  // a row carries its values in attributes only
        if (row == builder.RowCount())
            builder.SetRowCount(row + row / 2 + 64);
        int guess = 0;
        // A parsed attribute's name is never empty; the empty name of the null attribute
        // past the last one ends the loop without a further call.
        for (pugi::xml_attribute a = n.first_attribute();; a = a.next_attribute()) {
            const char* attribute = a.name();
            if (!*attribute)
                break;
            const int field = fieldOfAttribute(attribute, guess, names, fields);
            if (field < 0 || seenInRow[size_t(field)] == row)
                return nullptr;
            seenInRow[size_t(field)] = row;
            if (!builder.SetCellPadded(row, field, a.value()))
                return nullptr;
            guess = field + 1;
        }
        ++row;
    }
    builder.SetRowCount(row);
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
    int rowBound = 0;
    char* text = scratchCopy(replyText, length, rowBound);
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
    rows = buildRows(root, length, rowBound);
}
