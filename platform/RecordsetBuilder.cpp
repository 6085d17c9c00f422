#include "platform/RecordsetBuilder.h"

#include "platform/RowStore.h"

#include <QDate>
#include <charconv>
#include <cstring>
#include <cmath>
#include <limits>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

bool equalsNoCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z')
            x = char(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z')
            y = char(y - 'A' + 'a');
        if (x != y)
            return false;
    }
    return true;
}

// Fixed-width decimal number of `n` digits at text[pos].
bool digitsAt(std::string_view text, size_t pos, size_t n, int& value)
{
    if (pos + n > text.size())
        return false;
    value = 0;
    for (size_t i = pos; i < pos + n; ++i) {
        if (!isDigit(text[i]))
            return false;
        value = value * 10 + (text[i] - '0');
    }
    return true;
}

// Copies a zero-terminated text followed by at least 16 readable bytes to `out`, sixteen
// bytes at a time, before `limit`; the bytes stored past the text's end are scratch that the
// next text overwrites. False when the room does not suffice (the caller then measures the
// text and retries). `high` collects the top bits of the bytes: zero for an ASCII text.
bool copyZ(const char* s, char* out, char* limit, size_t& length, unsigned& high)
{
    char* o = out;
    for (;;) {
        if (limit - o < 16)
            return false;
#ifdef __SSE2__
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(o), bytes);
        const unsigned ends = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_setzero_si128())));
        const unsigned tops = unsigned(_mm_movemask_epi8(bytes));
        if (ends) {
            const unsigned n = unsigned(__builtin_ctz(ends));
            high |= tops & ((1u << n) - 1);
            o += n;
            break;
        }
        high |= tops;
        s += 16;
        o += 16;
#else
        int k = 0;
        for (; k < 16 && s[k]; ++k) {
            o[k] = s[k];
            high |= unsigned(static_cast<unsigned char>(s[k]) >> 7);
        }
        o += k;
        if (k < 16)
            break;
        s += 16;
#endif
    }
    length = size_t(o - out);
    return true;
}

struct ThreadPool {
    PodBuffer<char> units;
    bool inUse = false;
};
thread_local ThreadPool t_pool;

const double kPow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                         1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// Fast paths of SetCellPadded for the common texts; false sends the text the general way.

bool shortIntegerPadded(const char* p, int32_t& value)
{
    // Up to nine digits cannot overflow; anything else takes the general path.
    const bool negative = *p == '-';
    if (negative)
        ++p;
    int32_t v = 0;
    int digits = 0;
    while (isDigit(*p) && digits < 9) {
        v = v * 10 + (*p++ - '0');
        ++digits;
    }
    if (digits == 0 || *p != 0)
        return false;
    value = negative ? -v : v;
    return true;
}

bool textPadded(PodBuffer<char>& pool, RowStore::Column& c, RowStore::TextRef& ref, const char* zeroTerminated)
{
    // Copy while measuring: the text is touched once. Needs room for the whole text; without
    // it, the general path measures and grows the pool.
    const size_t room = pool.capacity() - pool.size();
    if (pool.size() + room > std::numeric_limits<uint32_t>::max())
        return false;
    char* const out = pool.data() + pool.size();
    size_t length = 0;
    unsigned high = 0;
    if (!copyZ(zeroTerminated, out, out + room, length, high))
        return false;
    if (high)
        c.ascii = false;
    ref = {uint32_t(pool.size()), uint32_t(length)};
    pool.grow(length);
    return true;
}

bool plainDecimalPadded(PodBuffer<char>& pool, double& value, RowStore::TextRef& ref, const char* p)
{
    // "-123.4500" in one pass: digits, an optional dot and sign, at most 15 digits. The value
    // is computed as ParseDouble's exact path computes it; the text is kept as sent.
    constexpr size_t kLongest = 17;  // sign, 15 digits, dot
    if (pool.capacity() - pool.size() < kLongest + 1
        || pool.size() + kLongest > std::numeric_limits<uint32_t>::max())
        return false;
    char* const out = pool.data() + pool.size();
    char* o = out;
    bool negative = false;
    if (*p == '-' || *p == '+') {
        negative = *p == '-';
        *o++ = *p++;
    }
    uint64_t mantissa = 0;
    int digits = 0, fraction = 0;
    bool dot = false;
    for (;; ++p) {
        const char ch = *p;
        if (isDigit(ch)) {
            if (++digits > 15)
                return false;
            mantissa = mantissa * 10 + uint64_t(ch - '0');
            fraction += dot;
        } else if (ch == '.' && !dot) {
            dot = true;
        } else {
            break;
        }
        *o++ = ch;
    }
    if (*p != 0 || digits == 0)
        return false;
    const double v = double(mantissa) / kPow10[fraction];
    value = negative ? -v : v;
    ref = {uint32_t(pool.size()), uint32_t(o - out)};
    pool.grow(size_t(o - out));
    return true;
}

}  // namespace

RecordsetBuilder::RecordsetBuilder(std::vector<FieldDef> fields)
    : m_store(std::make_shared<RowStore>(std::move(fields)))
{
    m_borrowed = !t_pool.inUse;
    m_pool = m_borrowed ? &t_pool.units : &m_ownPool;
    if (m_borrowed)
        t_pool.inUse = true;
    m_pool->clear();
}

RecordsetBuilder::~RecordsetBuilder()
{
    if (m_borrowed) {
        t_pool.units.clear();
        t_pool.inUse = false;
    }
}

void RecordsetBuilder::Reserve(int rows, size_t textBytes)
{
    if (rows > m_store->RowCount())
        m_store->Resize(rows);
    m_pool->reserve(textBytes);
}

int RecordsetBuilder::AddRow()
{
    const int row = m_store->RowCount();
    m_store->Resize(row + 1);
    return row;
}

void RecordsetBuilder::SetRowCount(int rows)
{
    const bool shrinking = rows < m_store->RowCount();
    m_store->Resize(rows);
    if (shrinking)
        m_store->ShrinkToFit();
}

int RecordsetBuilder::RowCount() const { return m_store->RowCount(); }
int RecordsetBuilder::FieldCount() const { return m_store->FieldCount(); }

bool RecordsetBuilder::SetCell(int row, int field, const char* utf8, size_t length)
{
    RowStore::Column& c = m_store->MutableColumn(field);
    const std::string_view text(utf8, length);
    const size_t r = size_t(row);
    switch (c.type) {
    case FieldType::Integer: {
        qint64 v;
        if (!ParseInteger(text, v) || v < std::numeric_limits<int32_t>::min()
            || v > std::numeric_limits<int32_t>::max())
            return false;
        c.ints[r] = int32_t(v);
        break;
    }
    case FieldType::BigInt: {
        qint64 v;
        if (!ParseInteger(text, v))
            return false;
        c.longs[r] = v;
        break;
    }
    case FieldType::Float:
        if (!ParseDouble(text, c.doubles[r]))
            return false;
        break;
    case FieldType::Decimal:
        if (!ParseDouble(text, c.doubles[r]))
            return false;
        [[fallthrough]];
    case FieldType::String:
        if (!setText(c, c.texts[r], utf8, length))
            return false;
        break;
    case FieldType::Date: {
        qint64 day;
        if (!ParseDate(text, day))
            return false;
        c.ints[r] = int32_t(day);
        break;
    }
    case FieldType::DateTime:
        if (!ParseDateTime(text, c.longs[r]))
            return false;
        break;
    case FieldType::Boolean: {
        bool b;
        if (!ParseBoolean(text, b))
            return false;
        c.ints[r] = b ? 1 : 0;
        break;
    }
    }
    m_store->ClearNull(row, field);
    return true;
}

bool RecordsetBuilder::setText(RowStore::Column& c, RowStore::TextRef& ref, const char* utf8, size_t length)
{
    if (m_pool->size() + length > std::numeric_limits<uint32_t>::max())
        return false;
    if (length)
        std::memcpy(m_pool->tail(length), utf8, length);
    for (size_t i = 0; i < length && c.ascii; ++i)
        if (static_cast<unsigned char>(utf8[i]) >= 0x80)
            c.ascii = false;
    ref = {uint32_t(m_pool->size()), uint32_t(length)};
    m_pool->grow(length);
    return true;
}

bool RecordsetBuilder::SetCellPadded(int row, int field, const char* zeroTerminated)
{
    RowStore::Column& c = m_store->MutableColumn(field);
    const size_t r = size_t(row);
    bool done = false;
    switch (c.type) {
    case FieldType::Integer:
        done = shortIntegerPadded(zeroTerminated, c.ints[r]);
        break;
    case FieldType::String:
        done = textPadded(*m_pool, c, c.texts[r], zeroTerminated);
        break;
    case FieldType::Decimal:
        done = plainDecimalPadded(*m_pool, c.doubles[r], c.texts[r], zeroTerminated);
        break;
    default:
        break;
    }
    if (!done)
        return SetCell(row, field, zeroTerminated, std::strlen(zeroTerminated));
    m_store->ClearNull(row, field);
    return true;
}

bool RecordsetBuilder::SetCell(int row, int field, const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    return SetCell(row, field, utf8.constData(), size_t(utf8.size()));
}

RecordsetPtr RecordsetBuilder::Finish()
{
    PodBuffer<char>& pool = m_store->Pool();
    pool.reserve(m_pool->size());
    if (m_pool->size())
        std::memcpy(pool.tail(m_pool->size()), m_pool->data(), m_pool->size());
    pool.grow(m_pool->size());
    m_pool->clear();
    auto rows = std::make_shared<Recordset>(std::move(m_store));
    m_store = std::make_shared<RowStore>(std::vector<FieldDef>{});
    return rows;
}

bool RecordsetBuilder::ParseInteger(std::string_view text, qint64& value)
{
    size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+'))
        negative = text[i++] == '-';
    if (i == text.size() || text.size() - i > 19)
        return false;
    uint64_t v = 0;
    for (; i < text.size(); ++i) {
        if (!isDigit(text[i]))
            return false;
        v = v * 10 + uint64_t(text[i] - '0');
    }
    const uint64_t limit = negative ? uint64_t(std::numeric_limits<qint64>::max()) + 1
                                    : uint64_t(std::numeric_limits<qint64>::max());
    if (v > limit)
        return false;
    value = negative ? qint64(0 - v) : qint64(v);
    return true;
}

bool RecordsetBuilder::ParseDouble(std::string_view text, double& value)
{
    // Plain "-123.4500" texts go through an exact fast path: an integer mantissa below 2^53
    // divided by an exact power of ten rounds correctly, as strtod would.
    size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+'))
        negative = text[i++] == '-';
    uint64_t mantissa = 0;
    int digits = 0, fraction = 0;
    bool dot = false, plain = i < text.size();
    for (size_t k = i; k < text.size(); ++k) {
        const char c = text[k];
        if (isDigit(c)) {
            mantissa = mantissa * 10 + uint64_t(c - '0');
            ++digits;
            if (dot)
                ++fraction;
            if (digits > 15) {
                plain = false;
                break;
            }
        } else if (c == '.' && !dot) {
            dot = true;
        } else {
            plain = false;
            break;
        }
    }
    if (plain && digits > 0) {
        const double v = double(mantissa) / kPow10[fraction];
        value = negative ? -v : v;
        return true;
    }
    const char* begin = text.data() + i;
    const char* end = text.data() + text.size();
    if (begin == end || *begin == '-' || *begin == '+')
        return false;
    double v = 0;
    const auto result = std::from_chars(begin, end, v);
    if (result.ec != std::errc() || result.ptr != end || !std::isfinite(v))
        return false;
    value = negative ? -v : v;
    return true;
}

bool RecordsetBuilder::ParseDate(std::string_view text, qint64& julianDay)
{
    int y, m, d;
    if (text.size() != 10 || text[4] != '-' || text[7] != '-' || !digitsAt(text, 0, 4, y)
        || !digitsAt(text, 5, 2, m) || !digitsAt(text, 8, 2, d))
        return false;
    const QDate date(y, m, d);
    if (!date.isValid())
        return false;
    julianDay = date.toJulianDay();
    return true;
}

bool RecordsetBuilder::ParseDateTime(std::string_view text, qint64& msecs)
{
    qint64 day;
    if (!ParseDate(text.substr(0, 10), day))
        return false;
    int h = 0, mi = 0, s = 0, ms = 0;
    if (text.size() > 10) {
        if ((text[10] != 'T' && text[10] != ' ') || text.size() < 19 || text[13] != ':' || text[16] != ':'
            || !digitsAt(text, 11, 2, h) || !digitsAt(text, 14, 2, mi) || !digitsAt(text, 17, 2, s)
            || h > 23 || mi > 59 || s > 59)
            return false;
        if (text.size() > 19) {
            // Optional fraction of a second, kept to milliseconds.
            if (text[19] != '.' || text.size() == 20 || text.size() > 29)
                return false;
            int scale = 100;
            for (size_t i = 20; i < text.size(); ++i) {
                if (!isDigit(text[i]))
                    return false;
                ms += (text[i] - '0') * scale;
                scale /= 10;
            }
        }
    }
    msecs = day * RowStore::MsecsPerDay + ((h * 60 + mi) * 60 + s) * 1000 + ms;
    return true;
}

bool RecordsetBuilder::ParseBoolean(std::string_view text, bool& value)
{
    if (text == "1" || equalsNoCase(text, "true")) {
        value = true;
        return true;
    }
    if (text == "0" || equalsNoCase(text, "false")) {
        value = false;
        return true;
    }
    return false;
}

bool RecordsetBuilder::ParseFieldType(std::string_view text, FieldType& type)
{
    static const struct {
        const char* name;
        FieldType type;
    } kTypes[] = {{"int", FieldType::Integer},   {"bigint", FieldType::BigInt},
                  {"decimal", FieldType::Decimal}, {"float", FieldType::Float},
                  {"string", FieldType::String}, {"date", FieldType::Date},
                  {"datetime", FieldType::DateTime}, {"bool", FieldType::Boolean}};
    for (const auto& t : kTypes) {
        if (text == t.name) {
            type = t.type;
            return true;
        }
    }
    return false;
}
