/*
 * Finds the position of a key in a TVariantList through a hash table with linear probing. The
 * table holds only hashes and list positions, so values are read back from the list for
 * comparison. Lookups and appends first compare the stored revision with the list's and rebuild
 * the table when it no longer follows. Slots are not removed one by one, and the table stays at
 * most half full, which lets a probe end at an empty slot.
 */
#include "framework/TSelectIndex.h"

#include "host/TVariantList.h"

#include <QHash>
#include <cstring>

namespace {

uint32_t mix(uint32_t h, uint32_t v)
{
    h ^= v + 0x9e3779b9u + (h << 6) + (h >> 2);
    return h;
}

uint32_t hashDouble(double d)
{
    if (d == 0)
        d = 0;  // -0.0 equals 0.0
    uint64_t bits;
    std::memcpy(&bits, &d, sizeof bits);
    bits ^= bits >> 33;
    bits *= 0xff51afd7ed558ccdULL;
    bits ^= bits >> 33;
    return uint32_t(bits);
}

}  // namespace

uint32_t TSelectIndex::Hash(const QVariant& value)
{
    if (value.isNull())
        return 0x51ed270bu;
    switch (value.typeId()) {
    case QMetaType::QVariantList: {
        uint32_t h = 0x2545f491u;
        // Mixing depends on order, so the same key parts in another order normally hash
        // differently.
        for (const QVariant& item : value.toList())
            h = mix(h, Hash(item));
        return h;
    }
    // Large 64-bit integers can round to the same double; such a collision costs one more
    // SameValue call, not a wrong match.
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Double:
    case QMetaType::Float:
        // Whole numbers and doubles of the same value are the same key.
        return hashDouble(value.toDouble());
    case QMetaType::QString:
        return uint32_t(qHash(value.toString()));
    default:
        return mix(uint32_t(value.typeId()), uint32_t(qHash(value.toString())));
    }
}

void TSelectIndex::Clear()
{
    m_slots.clear();
    m_count = 0;
    m_revision = ~quint64(0);
}

void TSelectIndex::Rebuild(const TVariantList& list)
{
    Clear();
    const int n = list.Count();
    size_t size = 16;
    // A power of two lets a mask replace the modulo: 20 keys need at least 40 slots, so 16 grows
    // to 64.
    while (size < size_t(n) * 2)
        size *= 2;
    m_slots.assign(size, Slot());
    for (int i = 0; i < n; ++i)
        Insert(Hash(list.Get(i)), i);
    m_revision = list.Revision();
}

void TSelectIndex::Added(const TVariantList& list, int index)
{
    // Only a single change since the last match, made at the end of the list, can be added in
    // place.
    if (m_revision + 1 != list.Revision() || index != list.Count() - 1) {
        Rebuild(list);
        return;
    }
    if (size_t(m_count + 1) * 2 > m_slots.size())
        Grow();
    Insert(Hash(list.Get(index)), index);
    m_revision = list.Revision();
}

int TSelectIndex::IndexOf(const TVariantList& list, const QVariant& key)
{
    if (m_revision != list.Revision() || m_slots.empty())
        Rebuild(list);
    const uint32_t h = Hash(key);
    const size_t mask = m_slots.size() - 1;
    // The loop has no other bound than an empty slot, so the table must not fill up.
    for (size_t i = h & mask;; i = (i + 1) & mask) {
        const Slot& s = m_slots[i];
        if (s.index < 0)
            return -1;
        if (s.hash == h && TVariantList::SameValue(list.Get(s.index), key))
            return s.index;
    }
}

void TSelectIndex::Insert(uint32_t hash, int index)
{
    const size_t mask = m_slots.size() - 1;
    size_t i = hash & mask;
    while (m_slots[i].index >= 0)
        i = (i + 1) & mask;
    m_slots[i] = Slot{hash, index};
    ++m_count;
}

void TSelectIndex::Grow()
{
    std::vector<Slot> old;
    old.swap(m_slots);
    m_slots.assign(std::max<size_t>(16, old.size() * 2), Slot());
    m_count = 0;
    // The stored hashes are reused, but each slot position must be found again under the wider
    // mask.
    for (const Slot& s : old)
        if (s.index >= 0)
            Insert(s.hash, s.index);
}
