// The reply row format read into a record set.
#include "host/kyfaLib.h"
#include "platform/Recordset.h"

#include <QDate>
#include <QDateTime>
#include <gtest/gtest.h>

namespace {

// Gives a null pointer when the text is refused, so callers check the result before using it.
RecordsetPtr parse(const QByteArray& text)
{
    RecordsetPtr rows;
    XmlToRecordSet(text.constData(), rows);
    return rows;
}

// The declaration names GBK, but the tests expect the text to be read as UTF-8. The second row
// leaves out most attributes to provide the nulls.
const char* kAllTypes = R"(<?xml version="1.0" encoding="GBK"?>
<rowset>
  <fields>
    <field name="L_SX" type="int"/>
    <field name="L_BIG" type="bigint"/>
    <field name="EN_ZZSL" type="decimal" scale="4"/>
    <field name="EN_F" type="float"/>
    <field name="VC_NAME" type="string"/>
    <field name="D_DATE" type="date"/>
    <field name="D_TIME" type="datetime"/>
    <field name="L_OK" type="bool"/>
    <field name="L_ID" type="int" hidden="1"/>
  </fields>
  <row L_SX="1" L_BIG="9007199254740993" EN_ZZSL="6.5" EN_F="1.25e2" VC_NAME="中国石油 &amp; &lt;A&gt;"
       D_DATE="2026-12-22" D_TIME="2026-12-22T14:05:00" L_OK="1" L_ID="7"/>
  <row L_SX="-2" D_TIME="2026-12-22 14:05:00" L_OK="false"/>
</rowset>)";

}  // namespace

// In the accessors used here the row number starts at 1 and the column at 0, so ValueAt(1, 2) is
// EN_ZZSL of the first row.
TEST(ReplyFormat, ReadsEveryTypeWithItsVariantType)
{
    RecordsetPtr rows = parse(kAllTypes);
    ASSERT_TRUE(rows);
    ASSERT_EQ(rows->FieldCount(), 9);
    ASSERT_EQ(rows->RecordCount(), 2);
    EXPECT_EQ(rows->Field(2).DataType, FieldType::Decimal);
    EXPECT_EQ(rows->Field(2).NumericScale, 4);
    EXPECT_TRUE(rows->Field(8).Hidden);
    EXPECT_FALSE(rows->Field(0).Hidden);

    EXPECT_EQ(rows->ValueAt(1, 0).typeId(), QMetaType::Int);
    EXPECT_EQ(rows->ValueAt(1, 0).toInt(), 1);
    EXPECT_EQ(rows->ValueAt(1, 1).typeId(), QMetaType::LongLong);
    // This is 2^53 + 1, which a double cannot hold. Reading it through a double would give a
    // number ending in 992.
    EXPECT_EQ(rows->ValueAt(1, 1).toLongLong(), 9007199254740993LL);
    EXPECT_EQ(rows->ValueAt(1, 2).typeId(), QMetaType::Double);
    EXPECT_DOUBLE_EQ(rows->ValueAt(1, 2).toDouble(), 6.5);
    EXPECT_EQ(rows->TextAt(1, 2), "6.5");  // the decimal's text as sent
    EXPECT_DOUBLE_EQ(rows->ValueAt(1, 3).toDouble(), 125.0);
    EXPECT_EQ(rows->ValueAt(1, 4).toString(), QStringLiteral("中国石油 & <A>"));
    EXPECT_EQ(rows->ValueAt(1, 5).toDate(), QDate(2026, 12, 22));
    EXPECT_EQ(rows->TextAt(1, 5), "2026-12-22");
    EXPECT_EQ(rows->ValueAt(1, 6).toDateTime(), QDateTime(QDate(2026, 12, 22), QTime(14, 5)));
    EXPECT_EQ(rows->TextAt(1, 6), "2026-12-22 14:05:00");
    EXPECT_EQ(rows->ValueAt(1, 7).typeId(), QMetaType::Bool);
    EXPECT_TRUE(rows->ValueAt(1, 7).toBool());

    // Absent attributes are nulls; a blank separates date and time as well as a T.
    EXPECT_EQ(rows->ValueAt(2, 0).toInt(), -2);
    EXPECT_TRUE(rows->IsNullAt(2, 1));
    EXPECT_TRUE(rows->ValueAt(2, 2).isNull());
    EXPECT_EQ(rows->TextAt(2, 4), QString());
    EXPECT_EQ(rows->ValueAt(2, 6).toDateTime(), QDateTime(QDate(2026, 12, 22), QTime(14, 5)));
    EXPECT_FALSE(rows->ValueAt(2, 7).toBool());
    // A null would also convert to false, so this check is what separates a sent "false" from an
    // absent attribute.
    EXPECT_FALSE(rows->IsNullAt(2, 7));
}

// An empty result is still a valid record set: the pointer is set and the fields can be read. With
// no current row, Bof and Eof are both true and a value read gives null instead of failing.
TEST(ReplyFormat, ReplyWithoutRowsKeepsItsFields)
{
    RecordsetPtr rows = parse(R"(<rowset><fields><field name="L_ID" type="int"/>
        <field name="VC_NAME" type="string"/></fields></rowset>)");
    ASSERT_TRUE(rows);
    EXPECT_EQ(rows->RecordCount(), 0);
    EXPECT_EQ(rows->FieldCount(), 2);
    EXPECT_EQ(rows->Field(1).Name, "VC_NAME");
    EXPECT_TRUE(rows->Bof());
    EXPECT_TRUE(rows->Eof());
    EXPECT_TRUE(rows->Value(0).isNull());
}

// Field names match without regard to case, and an unknown name gives a null value. Moving past
// the second and last row sets Eof and position 0, and a valid absolute position brings the cursor
// back from there.
TEST(ReplyFormat, ReadsTheCurrentRowByName)
{
    RecordsetPtr rows = parse(kAllTypes);
    ASSERT_TRUE(rows);
    rows->MoveFirst();
    EXPECT_EQ(rows->Text("en_zzsl"), "6.5");
    EXPECT_EQ(rows->Value("L_SX").toInt(), 1);
    EXPECT_TRUE(rows->Value("NO_SUCH").isNull());
    rows->MoveNext();
    EXPECT_EQ(rows->Text("VC_NAME"), QString());  // null reads as empty
    rows->MoveNext();
    EXPECT_TRUE(rows->Eof());
    EXPECT_EQ(rows->AbsolutePosition(), 0);
    rows->SetAbsolutePosition(2);
    EXPECT_EQ(rows->Value("L_SX").toInt(), -2);
}

// A reply is taken whole or not at all: one bad cell, tag or field definition leaves the caller's
// pointer null, never a partly filled record set.
TEST(ReplyFormat, AnythingElseGivesNoRecordSet)
{
    const char* fields = R"(<fields><field name="L_SX" type="int"/><field name="D" type="date"/>)"
                         R"(<field name="T" type="datetime"/><field name="B" type="bool"/>)"
                         R"(<field name="N" type="decimal" scale="2"/></fields>)";
    // Wraps a row in an otherwise valid reply, so that the row is the only possible reason for the
    // refusal.
    auto reply = [&](const char* rows) { return QByteArray("<rowset>") + fields + rows + "</rowset>"; };
    // Some cases are close to valid ones. An empty attribute on an int field is an error, while an
    // absent one is null. 4294967296 is 2^32 and does not fit an int. Field names that differ only
    // in case count as duplicates, and February 30 has the right form but is no date.
    const QByteArray bad[] = {
        "",
        "not xml at all",
        QByteArray(kAllTypes).left(300),  // truncated
        "<rows><fields/></rows>",         // wrong root
        "<rowset/>",                      // no fields
        "<rowset><fields/></rowset><rowset><fields/></rowset>",
        R"(<rowset><fields><field type="int"/></fields></rowset>)",
        R"(<rowset><fields><field name="A" type="money"/></fields></rowset>)",
        R"(<rowset><fields><field name="A" type="int"/><field name="a" type="int"/></fields></rowset>)",
        R"(<rowset><fields><field name="A" type="decimal" scale="x"/></fields></rowset>)",
        reply(R"(<row L_SX="1" VC_CODE="101"/>)"),  // attribute with no field
        reply(R"(<row L_SX="abc"/>)"),
        reply(R"(<row L_SX="4294967296"/>)"),
        reply(R"(<row L_SX=""/>)"),
        reply(R"(<row L_SX="1.5"/>)"),
        reply(R"(<row D="2026-13-01"/>)"),
        reply(R"(<row D="2026-02-30"/>)"),
        reply(R"(<row D="22/12/2026"/>)"),
        reply(R"(<row T="2026-12-22X14:05:00"/>)"),
        reply(R"(<row T="2026-12-22T25:05:00"/>)"),
        reply(R"(<row B="yes"/>)"),
        reply(R"(<row N="6,5"/>)"),
        reply(R"(<row N="inf"/>)"),
        reply(R"(<row L_SX="1" L_SX="2"/>)"),
        reply(R"(<row L_SX="1"><x/></row>)"),
        reply(R"(<item L_SX="1"/>)"),
    };
    for (const QByteArray& text : bad) {
        RecordsetPtr rows = parse(kAllTypes);  // a previous value must be cleared
        XmlToRecordSet(text.constData(), rows);
        EXPECT_FALSE(rows) << text.constData();
    }
    // A null text pointer follows the same rule and clears the earlier record set.
    RecordsetPtr rows = parse(kAllTypes);
    XmlToRecordSet(nullptr, rows);
    EXPECT_FALSE(rows);
}

// The overload with a length must stop at that length, even though more bytes follow.
TEST(ReplyFormat, LengthFormReadsTextWithoutTerminator)
{
    const QByteArray text = QByteArray(R"(<rowset><fields><field name="A" type="string"/></fields><row A="x"/></rowset>)") + "garbage";
    RecordsetPtr rows;
    // The 7 is the length of "garbage", so the count ends exactly after the closing rowset tag.
    XmlToRecordSet(text.constData(), size_t(text.size() - 7), rows);
    ASSERT_TRUE(rows);
    EXPECT_EQ(rows->TextAt(1, 0), "x");
}

// Cells are matched to fields by name, not by place. The first row sends the 40-character field
// before A, the reverse of the field list, and the second row leaves A out, which must give a null
// and not shift the text into column 0.
TEST(ReplyFormat, MatchesLongFieldNamesAndAttributesOutOfOrder)
{
    const QByteArray name(40, 'N');
    RecordsetPtr rows = parse("<rowset><fields><field name=\"A\" type=\"int\"/><field name=\"" + name
                              + "\" type=\"string\"/></fields><row " + name + "=\"x\" A=\"1\"/><row " + name
                              + "=\"y\"/></rowset>");
    ASSERT_TRUE(rows);
    EXPECT_EQ(rows->TextAt(1, 1), "x");
    EXPECT_EQ(rows->ValueAt(1, 0).toInt(), 1);
    EXPECT_EQ(rows->TextAt(2, 1), "y");
    EXPECT_TRUE(rows->IsNullAt(2, 0));
}

// The comments stand both before the field list and between two rows. Counting row tags without
// skipping comments would find five rows instead of two.
TEST(ReplyFormat, RowTagsInsideCommentsAreNotRows)
{
    RecordsetPtr rows = parse(R"(<rowset><!-- <row A="9"/> <row A="8"/> --><fields><field name="A" type="int"/></fields>
        <row A="1"/><!--<row A="7"/>--><row A="2"/></rowset>)");
    ASSERT_TRUE(rows);
    EXPECT_EQ(rows->RecordCount(), 2);
    EXPECT_EQ(rows->ValueAt(2, 0).toInt(), 2);
}

TEST(ReplyFormat, LongMixedTextsSurviveEveryChunkBoundary)
{
    // ASCII runs, two-, three- and four-byte characters and escapes at every offset of the
    // 16-byte fast path, compared with Qt's own UTF-8 reading.
    const QString pieces[] = {QStringLiteral("abc"), QStringLiteral("上交所"), QStringLiteral("é"),
                              QStringLiteral("\U0001F600"), QStringLiteral("&"), QStringLiteral("0123456789ABCDEF")};
    QByteArray xml = R"(<rowset><fields><field name="T" type="string"/><field name="D" type="decimal" scale="4"/></fields>)";
    QStringList expected;
    // The leading x characters shift all that follows by one byte per row, so offsets 0 to 19
    // cover every alignment to a 16-byte block and run on past it.
    for (int offset = 0; offset < 20; ++offset) {
        QString text = QString(offset, QLatin1Char('x'));
        // Twelve steps take each of the six pieces twice, and adding the offset makes each row
        // start with a different piece than the row before.
        for (int i = 0; i < 12; ++i)
            text += pieces[(i + offset) % 6];
        expected << text;
        QString escaped = text;
        // The ampersand is the only character among the pieces that must be escaped in an
        // attribute. The expected text was stored before this, unescaped.
        escaped.replace(QLatin1Char('&'), QStringLiteral("&amp;"));
        // The decimals run from -0.4500 to -19.4500. The first has a zero whole part, so its sign
        // would be lost if only the whole part carried it.
        xml += "<row T=\"" + escaped.toUtf8() + "\" D=\"-" + QByteArray::number(offset) + ".4500\"/>";
    }
    xml += "</rowset>";
    RecordsetPtr rows = parse(xml);
    ASSERT_TRUE(rows);
    ASSERT_EQ(rows->RecordCount(), 20);
    for (int r = 1; r <= 20; ++r) {
        EXPECT_EQ(rows->TextAt(r, 0), expected[r - 1]) << r;
        // Row r was built with offset r - 1, so row 3 holds "-2.4500" and the expression gives -2
        // - 0.45.
        EXPECT_DOUBLE_EQ(rows->ValueAt(r, 1).toDouble(), -(r - 1) - 0.45) << r;
    }
}
