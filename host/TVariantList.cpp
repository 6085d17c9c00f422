/*
 * Keeps an ordered list of variants and finds elements by value. IndexOf scans from the front and
 * leaves each comparison to SameValue, which sorts a pair into nulls, lists, numbers and the rest,
 * in that order. Add, an in-range Delete and Clear raise m_revision, so an index built beside the
 * list can be compared with it.
 */
#include "host/TVariantList.h"

namespace {

bool isNumber(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
        return true;
    default:
        return false;
    }
}

// Expects the number test to come first: a bool is not in that list, so true never matches 1.
bool isIntegral(const QVariant& v)
{
    return isNumber(v) && v.typeId() != QMetaType::Double && v.typeId() != QMetaType::Float;
}

}  // namespace

bool TVariantList::SameValue(const QVariant& a, const QVariant& b)
{
    if (a.isNull() || b.isNull())
        return a.isNull() && b.isNull();
    // A list matches only another list of the same length; elements go through SameValue again, so
    // nested lists and mixed number types work.
    if (a.typeId() == QMetaType::QVariantList || b.typeId() == QMetaType::QVariantList) {
        if (a.typeId() != b.typeId())
            return false;
        const QVariantList x = a.toList(), y = b.toList();
        if (x.size() != y.size())
            return false;
        for (qsizetype i = 0; i < x.size(); ++i)
            if (!SameValue(x[i], y[i]))
                return false;
        return true;
    }
    if (isNumber(a) && isNumber(b)) {
        // Whole numbers compare exactly even beyond 2^53; a double on either side by value.
        if (isIntegral(a) && isIntegral(b))
            return a.toLongLong() == b.toLongLong()
                && (a.typeId() != QMetaType::ULongLong || a.toULongLong() == b.toULongLong());
        return a.toDouble() == b.toDouble();
    }
    // Types must agree from here on: the text "1" does not match the number 1.
    if (a.typeId() != b.typeId())
        return false;
    return a == b;
}

int TVariantList::Add(const QVariant& value)
{
    m_items.append(value);
    ++m_revision;
    return int(m_items.size()) - 1;
}

QVariant TVariantList::Get(int index) const
{
    // The empty variant returned here also counts as null, so a caller cannot tell it from a
    // stored Null.
    return index >= 0 && index < m_items.size() ? m_items[index] : QVariant();
}

int TVariantList::IndexOf(const QVariant& value) const
{
    for (qsizetype i = 0; i < m_items.size(); ++i)
        if (SameValue(m_items[i], value))
            return int(i);
    return -1;
}

void TVariantList::Delete(int index)
{
    if (index >= 0 && index < m_items.size()) {
        m_items.removeAt(index);
        ++m_revision;
    }
}

void TVariantList::Clear()
{
    m_items.clear();
    // Counts as a change even when the list was already empty.
    ++m_revision;
}

int TVariantList::Count() const { return int(m_items.size()); }
