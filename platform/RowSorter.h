#pragma once

#include "platform/FieldDef.h"

#include <QString>
#include <vector>

class RowStore;

// The sort text of a record set ("VC_CODE DESC, L_SX") and the ordering it gives: texts in
// Chinese (pinyin) collation, numbers and dates by value, nulls first; ties keep row order.
class RowSorter {
public:
    struct Key {
        int field = -1;
        bool descending = false;
    };

    // Throws EDatabaseError for an unknown field or a malformed text. Blank text: no keys.
    static std::vector<Key> Parse(const QString& text, const std::vector<FieldDef>& fields);

    // Reorders `rows` (store rows) by the keys, stably.
    static void Sort(const RowStore& store, const std::vector<Key>& keys, std::vector<int>& rows);
};
