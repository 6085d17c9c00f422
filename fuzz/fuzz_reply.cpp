// Any text given to the reply parser gives a record set or none, never a crash; whatever
// it gives can be read, filtered and sorted.
#include "host/kyfaLib.h"
#include "platform/EDatabaseError.h"
#include "platform/Recordset.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    RecordsetPtr rows;
    XmlToRecordSet(reinterpret_cast<const char*>(data), size, rows);
    if (!rows)
        return 0;
    for (int p = 1; p <= rows->RecordCount() && p <= 64; ++p)
        for (int f = 0; f < rows->FieldCount(); ++f) {
            rows->ValueAt(p, f);
            rows->TextAt(p, f);
        }
    if (rows->FieldCount() > 0) {
        const QString first = rows->Field(0).Name;
        try {
            rows->SetSort(first + " DESC");
            rows->SetFilter(first + " is not null");
        } catch (const EDatabaseError&) {
            // a field name the grammar cannot spell
        }
        RecordsetPtr clone = rows->Clone();
        for (clone->MoveFirst(); !clone->Eof(); clone->MoveNext())
            clone->Value(0);
        if (rows->RecordCount() > 0) {
            rows->MoveFirst();
            rows->Delete();
        }
        clone->RecordCount();
    }
    return 0;
}
