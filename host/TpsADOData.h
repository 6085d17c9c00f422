#pragma once

#include "platform/Recordset.h"

#include <QString>
#include <QVariant>

// Reads raw values of a record set's fields (the kit's ADO helper). Values have the same
// types as the data set hands out, so keys built either way compare equal.
class TpsADOData {
public:
    // The field's value in the current row; Null at BOF/EOF or for an unknown field.
    static QVariant GetFieldValue(const Recordset& rows, const QString& field);
    static QVariant GetFieldValue(const Recordset& rows, int field);
};
