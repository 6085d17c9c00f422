#pragma once

#include <QVariant>
#include <QtGlobal>
#include <cstdint>
#include <vector>

class TVariantList;

// A hash index over a TVariantList of keys, so that "is this key ticked?" costs O(1) when a
// grid paints rows against many ticked keys. Equality is TVariantList::SameValue. The index
// follows the list through Added() and Rebuild(); when the list changed otherwise (its
// revision moved on), the next lookup rebuilds it.
class TSelectIndex {
public:
    void Clear();
    void Rebuild(const TVariantList& list);
    void Added(const TVariantList& list, int index);  // list[index] was just appended
    int IndexOf(const TVariantList& list, const QVariant& key);  // -1 when absent

    // Consistent with TVariantList::SameValue: equal values give equal hashes.
    static uint32_t Hash(const QVariant& value);

private:
    struct Slot {
        uint32_t hash = 0;
        int index = -1;  // position in the list; -1 = empty slot
    };
    void Insert(uint32_t hash, int index);
    void Grow();

    std::vector<Slot> m_slots;  // open addressing, size a power of two
    int m_count = 0;
    quint64 m_revision = ~quint64(0);  // the list's revision when the index last matched it
};
