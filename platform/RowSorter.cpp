#include "platform/RowSorter.h"

#include "platform/EDatabaseError.h"
#include "platform/RowStore.h"

#include <QCollator>
#include <QLocale>
#include <algorithm>
#include <numeric>
#include <optional>

namespace {

[[noreturn]] void fail(const QString& text, const QString& what)
{
    throw EDatabaseError(QStringLiteral("Sort \"%1\" is not valid: %2").arg(text, what));
}

QCollator& chineseCollator()
{
    static QCollator collator(QLocale(QLocale::Chinese, QLocale::China));
    return collator;
}

// One sort key's values for the rows being sorted, in the form it compares fastest.
struct KeyColumn {
    bool descending = false;
    std::vector<uint8_t> nulls;
    std::vector<qint64> integral;
    std::vector<double> real;
    std::vector<QCollatorSortKey> text;

    int compare(size_t a, size_t b) const
    {
        int c;
        if (nulls[a] != nulls[b])
            c = nulls[a] ? -1 : 1;
        else if (nulls[a])
            c = 0;
        else if (!integral.empty())
            c = integral[a] < integral[b] ? -1 : (integral[b] < integral[a] ? 1 : 0);
        else if (!real.empty())
            c = real[a] < real[b] ? -1 : (real[b] < real[a] ? 1 : 0);
        else
            c = text[a].compare(text[b]);
        return descending ? -c : c;
    }
};

KeyColumn extract(const RowStore& store, const RowSorter::Key& key, const std::vector<int>& rows)
{
    KeyColumn k;
    k.descending = key.descending;
    k.nulls.resize(rows.size());
    for (size_t i = 0; i < rows.size(); ++i)
        k.nulls[i] = store.IsNull(rows[i], key.field);
    const FieldType type = store.Field(key.field).DataType;
    if (type == FieldType::String) {
        QCollator& collator = chineseCollator();
        k.text.reserve(rows.size());
        QString scratch;  // one decoding buffer for every row; a key holds no reference to it
        for (size_t i = 0; i < rows.size(); ++i) {
            const QStringView s = k.nulls[i] ? QStringView() : store.Utf16(rows[i], key.field, scratch);
            k.text.push_back(collator.sortKey(QString::fromRawData(s.data(), s.size())));
        }
    } else if (type == FieldType::Float || type == FieldType::Decimal) {
        k.real.resize(rows.size());
        for (size_t i = 0; i < rows.size(); ++i)
            k.real[i] = k.nulls[i] ? 0 : store.Number(rows[i], key.field);
    } else {
        k.integral.resize(rows.size());
        for (size_t i = 0; i < rows.size(); ++i)
            k.integral[i] = k.nulls[i] ? 0 : store.Integral(rows[i], key.field);
    }
    return k;
}

}  // namespace

std::vector<RowSorter::Key> RowSorter::Parse(const QString& text, const std::vector<FieldDef>& fields)
{
    std::vector<Key> keys;
    if (text.trimmed().isEmpty())
        return keys;
    for (const QString& item : text.split(u',')) {
        QStringList words = item.simplified().split(u' ', Qt::SkipEmptyParts);
        if (words.isEmpty())
            fail(text, QStringLiteral("a field name is missing"));
        Key key;
        if (words.size() > 1) {
            const QString dir = words.takeLast();
            if (dir.compare(u"DESC", Qt::CaseInsensitive) == 0)
                key.descending = true;
            else if (dir.compare(u"ASC", Qt::CaseInsensitive) != 0)
                words.append(dir);
        }
        QString name = words.join(u' ');
        if (name.startsWith(u'[') && name.endsWith(u']'))
            name = name.mid(1, name.size() - 2).trimmed();
        for (size_t i = 0; i < fields.size(); ++i) {
            if (fields[i].Name.compare(name, Qt::CaseInsensitive) == 0) {
                key.field = int(i);
                break;
            }
        }
        if (key.field < 0)
            fail(text, QStringLiteral("unknown field %1").arg(name));
        keys.push_back(key);
    }
    return keys;
}

void RowSorter::Sort(const RowStore& store, const std::vector<Key>& keys, std::vector<int>& rows)
{
    if (keys.empty() || rows.size() < 2)
        return;
    std::vector<KeyColumn> columns;
    columns.reserve(keys.size());
    for (const Key& key : keys)
        columns.push_back(extract(store, key, rows));
    std::vector<uint32_t> order(rows.size());
    std::iota(order.begin(), order.end(), 0u);
    const KeyColumn& only = columns.front();
    const bool anyNull = std::find(only.nulls.begin(), only.nulls.end(), 1) != only.nulls.end();
    if (columns.size() == 1 && !anyNull && !only.text.empty()) {
        // The common case, one text column without nulls: compare the keys alone.
        const auto& keys = only.text;
        if (only.descending)
            std::stable_sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) { return keys[b].compare(keys[a]) < 0; });
        else
            std::stable_sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) { return keys[a].compare(keys[b]) < 0; });
    } else {
        std::stable_sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) {
            for (const KeyColumn& c : columns)
                if (const int r = c.compare(a, b))
                    return r < 0;
            return false;
        });
    }
    std::vector<int> sorted(rows.size());
    for (size_t i = 0; i < order.size(); ++i)
        sorted[i] = rows[order[i]];
    rows.swap(sorted);
}
