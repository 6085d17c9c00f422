#include "platform/RowStore.h"

#include <QDate>
#include <QDateTime>
#include <QTime>

#include <cstring>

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

size_t RowStore::DecodeUtf8(const char* utf8, size_t length, char16_t* out)
{
    const unsigned char* s = reinterpret_cast<const unsigned char*>(utf8);
    const unsigned char* const end = s + length;
    char16_t* o = out;
    while (s < end) {
        const unsigned c = *s;
        if (c < 0x80) {
            // ASCII runs (codes, numbers) eight bytes at a time.
            while (end - s >= 8) {
                uint64_t w;
                std::memcpy(&w, s, 8);
                if (w & 0x8080808080808080ull)
                    break;
                for (int k = 0; k < 8; ++k)
                    o[k] = char16_t(s[k]);
                o += 8;
                s += 8;
            }
            while (s < end && *s < 0x80)
                *o++ = char16_t(*s++);
            continue;
        }
        const ptrdiff_t left = end - s;
        if ((c & 0xF0) == 0xE0) {  // most Chinese characters
            if (left >= 3 && (s[1] & 0xC0) == 0x80 && (s[2] & 0xC0) == 0x80) {
                const unsigned cp = ((c & 0x0F) << 12) | ((s[1] & 0x3Fu) << 6) | (s[2] & 0x3Fu);
                if (cp >= 0x800 && (cp < 0xD800 || cp > 0xDFFF)) {
                    *o++ = char16_t(cp);
                    s += 3;
                    continue;
                }
            }
        } else if (c >= 0xC2 && c < 0xE0) {
            if (left >= 2 && (s[1] & 0xC0) == 0x80) {
                *o++ = char16_t(((c & 0x1F) << 6) | (s[1] & 0x3Fu));
                s += 2;
                continue;
            }
        } else if (c >= 0xF0 && c < 0xF5) {
            if (left >= 4 && (s[1] & 0xC0) == 0x80 && (s[2] & 0xC0) == 0x80 && (s[3] & 0xC0) == 0x80) {
                const unsigned cp = ((c & 0x07) << 18) | ((s[1] & 0x3Fu) << 12) | ((s[2] & 0x3Fu) << 6) | (s[3] & 0x3Fu);
                if (cp >= 0x10000 && cp <= 0x10FFFF) {
                    *o++ = char16_t(0xD800 + ((cp - 0x10000) >> 10));
                    *o++ = char16_t(0xDC00 + ((cp - 0x10000) & 0x3FF));
                    s += 4;
                    continue;
                }
            }
        }
        *o++ = char16_t(0xFFFD);
        ++s;
    }
    return size_t(o - out);
}

QStringView RowStore::Utf16(int row, int field, QString& scratch) const
{
    const std::string_view bytes = Utf8(row, field);
    if (scratch.size() < qsizetype(bytes.size()))
        scratch.resize(qsizetype(bytes.size()));
    const size_t units = DecodeUtf8(bytes.data(), bytes.size(), reinterpret_cast<char16_t*>(scratch.data()));
    return QStringView(scratch.constData(), qsizetype(units));
}

const RowStore::Utf16Column& RowStore::utf16Column(int field) const
{
    if (m_utf16.size() != m_columns.size())
        m_utf16.resize(m_columns.size());
    std::unique_ptr<Utf16Column>& cached = m_utf16[size_t(field)];
    if (!cached) {
        auto copy = std::make_unique<Utf16Column>();
        const Column& c = m_columns[size_t(field)];
        copy->texts.resize(c.texts.size());
        size_t bytes = 0;
        for (const TextRef& t : c.texts)
            bytes += t.length;
        copy->units.reserve(bytes);
        for (size_t r = 0; r < c.texts.size(); ++r) {
            const TextRef& t = c.texts[r];
            const size_t units = DecodeUtf8(m_pool.data() + t.offset, t.length, copy->units.tail(t.length));
            copy->texts[r] = {uint32_t(copy->units.size()), uint32_t(units)};
            copy->units.grow(units);
        }
        cached = std::move(copy);
    }
    return *cached;
}

QStringView RowStore::TextView(int row, int field) const
{
    const Utf16Column& c = utf16Column(field);
    const TextRef& t = c.texts[size_t(row)];
    return QStringView(c.units.data() + t.offset, qsizetype(t.length));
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
        return QVariant(Text(row, field));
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
    case FieldType::String: {
        const std::string_view bytes = Utf8(row, field);
        if (c.ascii || bytes.empty())
            return QString::fromLatin1(bytes.data(), qsizetype(bytes.size()));
        QString text(qsizetype(bytes.size()), Qt::Uninitialized);
        text.resize(qsizetype(DecodeUtf8(bytes.data(), bytes.size(), reinterpret_cast<char16_t*>(text.data()))));
        return text;
    }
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
    size_t bytes = sizeof(*this) + m_pool.capacity() + m_deleted.capacity();
    for (const auto& copy : m_utf16)
        if (copy)
            bytes += sizeof(Utf16Column) + copy->texts.capacity() * sizeof(TextRef)
                   + copy->units.capacity() * sizeof(char16_t);
    for (const Column& c : m_columns)
        bytes += sizeof(Column) + c.ints.capacity() * sizeof(int32_t) + c.longs.capacity() * sizeof(qint64)
               + c.doubles.capacity() * sizeof(double) + c.texts.capacity() * sizeof(TextRef)
               + c.nulls.capacity() * sizeof(uint64_t);
    for (const FieldDef& f : m_fields)
        bytes += sizeof(FieldDef) + size_t(f.Name.capacity()) * sizeof(QChar);
    return bytes;
}
