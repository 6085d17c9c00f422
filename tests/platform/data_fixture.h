/*
 * Builds the seven-row record set that the tests filter, sort and delete from, and reads any view
 * back as a list of L_SX numbers.
 */
#pragma once

// A small item reply shared by the data layer tests.
#include "host/kyfaLib.h"
#include "platform/Recordset.h"

#include <QList>

inline const char* itemReply()
{
    // L_SX equals the row number, so a list of serials names the rows directly. Row 5 has no name
    // and row 3 no EN_ZZSL, which makes those cells null.
    return R"(<rowset>
  <fields>
    <field name="L_SX" type="int"/>
    <field name="VC_CODE" type="string"/>
    <field name="VC_NAME_HS" type="string"/>
    <field name="L_JTBZ" type="int"/>
    <field name="EN_ZZSL" type="decimal" scale="4"/>
    <field name="D_QSRQ" type="date"/>
  </fields>
  <row L_SX="1" VC_CODE="601" VC_NAME_HS="北京银行" L_JTBZ="1" EN_ZZSL="6" D_QSRQ="2026-01-01"/>
  <row L_SX="2" VC_CODE="AB" VC_NAME_HS="安徽建工" L_JTBZ="0" EN_ZZSL="3" D_QSRQ="2026-06-30"/>
  <row L_SX="3" VC_CODE="AB" VC_NAME_HS="上海机场" L_JTBZ="1"/>
  <row L_SX="4" VC_CODE="600" VC_NAME_HS="广州发展" L_JTBZ="1" EN_ZZSL="13.5"/>
  <row L_SX="5" VC_CODE="101" L_JTBZ="0" EN_ZZSL="6.5"/>
  <row L_SX="6" VC_CODE="60a" VC_NAME_HS="Zeta" L_JTBZ="2" EN_ZZSL="0.0001"/>
  <row L_SX="7" VC_CODE="70" VC_NAME_HS="O'Brien" L_JTBZ="1" EN_ZZSL="1"/>
</rowset>)";
}

// Parses anew on each call, so a test may change its rows freely.
inline RecordsetPtr itemRows()
{
    RecordsetPtr rows;
    XmlToRecordSet(itemReply(), rows);
    return rows;
}

// L_SX of every row in view order.
template <typename Rows>
QList<int> serials(const Rows& rows)
{
    QList<int> out;
    // Rows count from 1 and columns from 0.
    for (int i = 1; i <= rows.RecordCount(); ++i)
        out << rows.ValueAt(i, 0).toInt();
    return out;
}
