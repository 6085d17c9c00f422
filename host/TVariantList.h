#pragma once

#include <QList>
#include <QVariant>

// An ordered list of variants (the kit's variant list). Elements are found by value:
// numbers equal across int, long long and double, texts exactly, variant arrays
// (QVariantList) element by element, Null equals Null.
class TVariantList {
public:
    int Add(const QVariant& value);  // returns the new element's index
    QVariant Get(int index) const;   // Null when out of range
    int IndexOf(const QVariant& value) const;  // -1 when absent
    void Delete(int index);                    // ignored when out of range
    void Clear();
    int Count() const;
    // Grows with every change, so that an index kept beside the list can tell it is stale.
    quint64 Revision() const { return m_revision; }

    static bool SameValue(const QVariant& a, const QVariant& b);

private:
    QList<QVariant> m_items;
    quint64 m_revision = 0;
};
