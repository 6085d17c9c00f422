/*
 * Passes each lookup straight to the Recordset, by field name or by number.
 */
#include "host/TpsADOData.h"

QVariant TpsADOData::GetFieldValue(const Recordset& rows, const QString& field)
{
    return rows.Value(field);
}

QVariant TpsADOData::GetFieldValue(const Recordset& rows, int field)
{
    return rows.Value(field);
}
