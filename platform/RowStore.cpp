#include "platform/RowStore.h"

#include <QDate>
#include <QDateTime>
#include <QTime>

namespace {

QDateTime dateTimeFromMsecs(qint64 msecs)
{
    const qint64 day = msecs >= 0 ? msecs / RowStore::MsecsPerDay
                                  : -((-msecs + RowStore::MsecsPerDay - 1) / RowStore::MsecsPerDay);
    const int inDay = int(msecs - day * RowStore::MsecsPerDay);
    return QDateTime(QDate::fromJulianDay(day), QTime::fromMSecsSinceStartOfDay(inDay));
}

}  // namespace

RowStore::RowStore(std::vector<FieldDef> fields, int rowCount)
    : m_fields(std::move(fields))
{
    m_columns.resize(m_fields.size());
    for (size_t i = 0; i < m_fields.size(); ++i)
        m_columns[i].type = m_fields[i].DataType;
    Resize(rowCount);
}

void RowStore::Resize(int rowCount)
{
    const size_t n = size_t(rowCount);
    const size_t words = (n + 63) / 64;
    for (Column& c : m_columns) {
        switch (c.type) {
        case FieldType::Integer:
        case FieldType::Boolean:
        case FieldType::Date:
            c.ints.resize(n);
            break;
        case FieldType::BigInt:
        case FieldType::DateTime:
            c.longs.resize(n);
            break;
        case FieldType::Float:
            c.doubles.resize(n);
            break;
        case FieldType::Decimal:
            c.doubles.resize(n);
            c.texts.resize(n);
            break;
        case FieldType::String:
            c.texts.resize(n);
            break;
        }
        // New rows start null; bits past the last row stay set, which nothing reads.
        c.nulls.resize(words, ~uint64_t(0));
        if (rowCount > m_rowCount && (m_rowCount & 63) && !c.nulls.empty())
            c.nulls[size_t(m_rowCount) >> 6] |= ~uint64_t(0) << (m_rowCount & 63);
    }
    if (!m_deleted.empty())
        m_deleted.resize(n);
    m_rowCount = rowCount;
}

void RowStore::ShrinkToFit()
{
    for (Column& c : m_columns) {
        c.ints.shrink_to_fit();
        c.longs.shrink_to_fit();
        c.doubles.shrink_to_fit();
        c.texts.shrink_to_fit();
        c.nulls.shrink_to_fit();
    }
    m_deleted.shrink_to_fit();
}

int RowStore::FieldIndex(QStringView name) const
{
    for (size_t i = 0; i < m_fields.size(); ++i)
        if (QStringView(m_fields[i].Name).compare(name, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

QVariant RowStore::Value(int row, int field) const
{
    if (IsNull(row, field))
        return {};
    const Column& c = m_columns[size_t(field)];
    const size_t r = size_t(row);
    switch (c.type) {
    case FieldType::Integer:
        return QVariant(int(c.ints[r]));
    case FieldType::BigInt:
        return QVariant(qlonglong(c.longs[r]));
    case FieldType::Decimal:
    case FieldType::Float:
        return QVariant(c.doubles[r]);
    case FieldType::String:
        return QVariant(TextView(row, field).toString());
    case FieldType::Date:
        return QVariant(QDate::fromJulianDay(c.ints[r]));
    case FieldType::DateTime:
        return QVariant(dateTimeFromMsecs(c.longs[r]));
    case FieldType::Boolean:
        return QVariant(c.ints[r] != 0);
    }
    return {};
}

QString RowStore::Text(int row, int field) const
{
    if (IsNull(row, field))
        return {};
    const Column& c = m_columns[size_t(field)];
    const size_t r = size_t(row);
    switch (c.type) {
    case FieldType::Integer:
        return QString::number(c.ints[r]);
    case FieldType::BigInt:
        return QString::number(c.longs[r]);
    case FieldType::Float:
        return QString::number(c.doubles[r], 'g', QLocale::FloatingPointShortest);
    case FieldType::Decimal:
    case FieldType::String:
        return TextView(row, field).toString();
    case FieldType::Date:
        return QDate::fromJulianDay(c.ints[r]).toString(Qt::ISODate);
    case FieldType::DateTime:
        return dateTimeFromMsecs(c.longs[r]).toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    case FieldType::Boolean:
        return c.ints[r] ? QStringLiteral("true") : QStringLiteral("false");
    }
    return {};
}

double RowStore::Number(int row, int field) const
{
    const Column& c = m_columns[size_t(field)];
    switch (c.type) {
    case FieldType::Float:
    case FieldType::Decimal:
        return c.doubles[size_t(row)];
    default:
        return double(Integral(row, field));
    }
}

qint64 RowStore::Integral(int row, int field) const
{
    const Column& c = m_columns[size_t(field)];
    const size_t r = size_t(row);
    switch (c.type) {
    case FieldType::Integer:
    case FieldType::Boolean:
        return c.ints[r];
    case FieldType::Date:
        return qint64(c.ints[r]) * MsecsPerDay;
    case FieldType::BigInt:
    case FieldType::DateTime:
        return c.longs[r];
    case FieldType::Float:
    case FieldType::Decimal:
        return qint64(c.doubles[r]);
    case FieldType::String:
        break;
    }
    return 0;
}

void RowStore::MarkDeleted(int row)
{
    if (m_deleted.empty())
        m_deleted.resize(size_t(m_rowCount));
    if (!m_deleted[size_t(row)]) {
        m_deleted[size_t(row)] = 1;
        ++m_deleteGeneration;
    }
}

size_t RowStore::MemoryUsage() const
{
    size_t bytes = sizeof(*this) + m_pool.capacity() * sizeof(char16_t) + m_deleted.capacity();
    for (const Column& c : m_columns)
        bytes += sizeof(Column) + c.ints.capacity() * sizeof(int32_t) + c.longs.capacity() * sizeof(qint64)
               + c.doubles.capacity() * sizeof(double) + c.texts.capacity() * sizeof(TextRef)
               + c.nulls.capacity() * sizeof(uint64_t);
    for (const FieldDef& f : m_fields)
        bytes += sizeof(FieldDef) + size_t(f.Name.capacity()) * sizeof(QChar);
    return bytes;
}
