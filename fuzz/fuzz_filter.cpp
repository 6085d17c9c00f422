// Any filter text (and sort text, after a line break) either raises EDatabaseError or
// filters a small record set; it never crashes.
#include "host/kyfaLib.h"
#include "platform/EDatabaseError.h"
#include "platform/Recordset.h"

#include <cstddef>
#include <cstdint>

namespace {

// The rows mix the limits of the integer types, left-out attributes beside an empty string, and
// text holding a quote, a percent sign and an asterisk, which filter text may also contain.
const char* kRows = R"(<rowset><fields>
<field name="L_SX" type="int"/><field name="VC_CODE" type="string"/><field name="VC_NAME_HS" type="string"/>
<field name="L_BIG" type="bigint"/><field name="EN_ZZSL" type="decimal" scale="4"/><field name="EN_F" type="float"/>
<field name="D_DATE" type="date"/><field name="D_TIME" type="datetime"/><field name="L_OK" type="bool"/></fields>
<row L_SX="1" VC_CODE="601" VC_NAME_HS="北京银行" L_BIG="-9223372036854775808" EN_ZZSL="6.5" EN_F="1e300"
     D_DATE="2026-12-22" D_TIME="2026-12-22T14:05:00" L_OK="1"/>
<row L_SX="2" VC_CODE="ab" L_BIG="9223372036854775807" EN_ZZSL="-0.0001" D_TIME="1900-01-01 00:00:00" L_OK="0"/>
<row L_SX="-2147483648" VC_CODE="" VC_NAME_HS="O'Brien %*"/>
</rowset>)";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Parsed on the first call and kept for later inputs; each input then sets its filter and sort
    // on a clone.
    static RecordsetPtr rows = [] {
        RecordsetPtr r;
        XmlToRecordSet(kRows, r);
        return r;
    }();
    const QString input = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    const qsizetype newline = input.indexOf(u'\n');
    const QString filter = newline < 0 ? input : input.left(newline);
    const QString sort = newline < 0 ? QString() : input.mid(newline + 1);
    RecordsetPtr view = rows->Clone();
    try {
        view->SetFilter(filter);
        // Reading the count inside the try also catches an EDatabaseError raised while the filter
        // is applied.
        view->RecordCount();
    } catch (const EDatabaseError&) {
    }
    // A second try block lets the sort run even when the filter was rejected.
    try {
        view->SetSort(sort);
        view->StoreRowAt(1);
    } catch (const EDatabaseError&) {
    }
    return 0;
}
