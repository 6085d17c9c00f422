#pragma once

#include "platform/FieldDef.h"

#include <QString>
#include <QStringView>
#include <QVariant>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string_view>
#include <vector>

// A malloc-backed array that can shrink in place (realloc), so a text pool sized for the
// worst case gives its tail back without copying.
template <typename T>
class PodBuffer {
public:
    PodBuffer() = default;
    PodBuffer(const PodBuffer&) = delete;
    PodBuffer& operator=(const PodBuffer&) = delete;
    PodBuffer(PodBuffer&& other) noexcept { swap(other); }
    PodBuffer& operator=(PodBuffer&& other) noexcept { swap(other); return *this; }
    ~PodBuffer() { std::free(m_data); }

    T* data() { return m_data; }
    const T* data() const { return m_data; }
    size_t size() const { return m_size; }
    size_t capacity() const { return m_capacity; }
    void reserve(size_t n)
    {
        if (n <= m_capacity)
            return;
        void* p = std::realloc(m_data, n * sizeof(T));
        if (!p)
            throw std::bad_alloc();
        m_data = static_cast<T*>(p);
        m_capacity = n;
    }
    // Makes room for n more elements and returns where they go; commit with grow(used).
    T* tail(size_t n)
    {
        if (m_size + n > m_capacity)
            reserve(std::max(m_size + n, m_capacity + m_capacity / 2 + 64));
        return m_data + m_size;
    }
    void grow(size_t used) { m_size += used; }
    void clear() { m_size = 0; }
    void shrinkToFit()
    {
        if (m_size == m_capacity)
            return;
        if (m_size == 0) {
            std::free(m_data);
            m_data = nullptr;
            m_capacity = 0;
            return;
        }
        if (void* p = std::realloc(m_data, m_size * sizeof(T))) {
            m_data = static_cast<T*>(p);
            m_capacity = m_size;
        }
    }

private:
    void swap(PodBuffer& o) noexcept
    {
        std::swap(m_data, o.m_data);
        std::swap(m_size, o.m_size);
        std::swap(m_capacity, o.m_capacity);
    }
    T* m_data = nullptr;
    size_t m_size = 0;
    size_t m_capacity = 0;
};

// Cells of one reply, stored by column: typed arrays for numbers and dates, one UTF-8 pool
// for texts as the reply sent them (decimals keep their text beside the value). QVariant and
// QString are made on demand. The cells never change after building; only the shared
// deletion marks do.
class RowStore {
public:
    static constexpr qint64 MsecsPerDay = 86400000;

    struct TextRef {
        uint32_t offset = 0;
        uint32_t length = 0;
    };

    struct Column {
        FieldType type = FieldType::String;
        std::vector<int32_t> ints;     // Integer, Boolean, Date (Julian day)
        std::vector<qint64> longs;     // BigInt, DateTime (msecs from Julian day 0)
        std::vector<double> doubles;   // Float, Decimal
        std::vector<TextRef> texts;    // String, Decimal (UTF-8 bytes as sent)
        std::vector<uint64_t> nulls;   // one bit per row, set = null
        bool ascii = true;             // every text is ASCII: bytes are UTF-16 units
    };

    explicit RowStore(std::vector<FieldDef> fields, int rowCount = 0);

    int RowCount() const { return m_rowCount; }
    int FieldCount() const { return int(m_fields.size()); }
    const std::vector<FieldDef>& Fields() const { return m_fields; }
    const FieldDef& Field(int field) const { return m_fields[size_t(field)]; }
    int FieldIndex(QStringView name) const;  // case-insensitive; -1 when absent
    const Column& ColumnAt(int field) const { return m_columns[size_t(field)]; }

    bool IsNull(int row, int field) const
    {
        const auto& bits = m_columns[size_t(field)].nulls;
        return (bits[size_t(row) >> 6] >> (row & 63)) & 1u;
    }
    std::string_view Utf8(int row, int field) const  // String and Decimal fields
    {
        const TextRef& t = m_columns[size_t(field)].texts[size_t(row)];
        return std::string_view(m_pool.data() + t.offset, t.length);
    }
    // The text as UTF-16, decoded into `scratch` (kept by the caller, reused row to row).
    QStringView Utf16(int row, int field, QString& scratch) const;
    // The same, lent from a UTF-16 copy of the whole column made on first use (not thread
    // safe): for readers that keep views.
    QStringView TextView(int row, int field) const;
    QVariant Value(int row, int field) const;  // Null (invalid) for a null cell
    QString Text(int row, int field) const;    // empty for a null cell
    // Numbers, booleans, dates and datetimes on one scale (dates as msecs), for comparing.
    double Number(int row, int field) const;
    qint64 Integral(int row, int field) const;  // Integer, BigInt, Boolean, Date, DateTime

    // Deletion marks, shared by every record set over this store.
    bool IsDeleted(int row) const { return !m_deleted.empty() && m_deleted[size_t(row)]; }
    void MarkDeleted(int row);
    uint64_t DeleteGeneration() const { return m_deleteGeneration; }

    size_t MemoryUsage() const;

    // Building (RecordsetBuilder): cells start null.
    Column& MutableColumn(int field) { return m_columns[size_t(field)]; }
    PodBuffer<char>& Pool() { return m_pool; }
    void ClearNull(int row, int field)
    {
        m_columns[size_t(field)].nulls[size_t(row) >> 6] &= ~(uint64_t(1) << (row & 63));
    }
    void Resize(int rowCount);
    void ShrinkToFit();  // gives back the room of rows reserved but not used

    // UTF-8 to UTF-16; invalid sequences become U+FFFD. `out` has room for `length` units.
    static size_t DecodeUtf8(const char* utf8, size_t length, char16_t* out);

private:
    struct Utf16Column {
        std::vector<TextRef> texts;
        PodBuffer<char16_t> units;
    };
    const Utf16Column& utf16Column(int field) const;

    std::vector<FieldDef> m_fields;
    std::vector<Column> m_columns;
    PodBuffer<char> m_pool;
    mutable std::vector<std::unique_ptr<Utf16Column>> m_utf16;  // by field, made by TextView
    std::vector<uint8_t> m_deleted;
    uint64_t m_deleteGeneration = 0;
    int m_rowCount = 0;
};
