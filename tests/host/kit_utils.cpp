// The kit's small pieces: variant list, IIF, StrToArray, isNumeric, doListSort, field reads.
#include "host/TVariantList.h"
#include "host/TpsADOData.h"
#include "host/kyUtils.h"
#include "host/kyfaLib.h"

#include <QDate>
#include <gtest/gtest.h>

TEST(VariantList, KeepsInsertionOrderAndFindsByValue)
{
    TVariantList list;
    // Add returns the index of the new entry, and an array counts as one entry, not as two.
    EXPECT_EQ(list.Add(QVariantList{3, "AB"}), 0);
    EXPECT_EQ(list.Add(7), 1);
    EXPECT_EQ(list.Add("x"), 2);
    EXPECT_EQ(list.Add(QVariant()), 3);
    EXPECT_EQ(list.Count(), 4);
    EXPECT_EQ(list.Get(1).toInt(), 7);
    // An index past the end gives a null value instead of failing.
    EXPECT_TRUE(list.Get(9).isNull());

    // Arrays by value, numbers across int, long long and double; texts exactly.
    EXPECT_EQ(list.IndexOf(QVariantList{qlonglong(3), "AB"}), 0);
    EXPECT_EQ(list.IndexOf(QVariantList{3.0, "AB"}), 0);
    EXPECT_EQ(list.IndexOf(QVariantList{3, "ab"}), -1);
    EXPECT_EQ(list.IndexOf(QVariantList{3}), -1);
    EXPECT_EQ(list.IndexOf(QVariantList{3, "AB", 1}), -1);
    EXPECT_EQ(list.IndexOf(7.0), 1);
    EXPECT_EQ(list.IndexOf(qlonglong(7)), 1);
    EXPECT_EQ(list.IndexOf("7"), -1);  // a text is not a number
    EXPECT_EQ(list.IndexOf(7.5), -1);
    EXPECT_EQ(list.IndexOf("X"), -1);
    // A null is an ordinary entry that can be searched for, here the one added at index 3.
    EXPECT_EQ(list.IndexOf(QVariant()), 3);

    list.Delete(0);
    EXPECT_EQ(list.IndexOf(7), 0);
    // Deleting past the end is ignored: four entries less the one deleted above leaves 3.
    list.Delete(99);
    EXPECT_EQ(list.Count(), 3);
    list.Clear();
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(list.IndexOf(7), -1);
}

TEST(VariantList, WholeNumbersCompareExactlyBeyondDoublePrecision)
{
    TVariantList list;
    // This is 2^53 + 1, which a double can't hold; it would round to 9007199254740992. Comparing
    // through double would therefore find the wrong neighbour below.
    list.Add(qlonglong(9007199254740993LL));
    EXPECT_EQ(list.IndexOf(qlonglong(9007199254740992LL)), -1);
    EXPECT_EQ(list.IndexOf(qlonglong(9007199254740993LL)), 0);
}

TEST(KitUtils, IifStrToArrayIsNumeric)
{
    EXPECT_EQ(IIF(true, QVariant(1), QVariant("b")).toInt(), 1);
    EXPECT_EQ(IIF(false, QVariant(1), QVariant("b")).toString(), "b");
    EXPECT_EQ(IIF(false, 10, 20), 20);

    EXPECT_EQ(StrToArray("Width=30|Title=序号|Index=0", "|"),
              (QStringList{"Width=30", QStringLiteral("Title=序号"), "Index=0"}));
    // Empty parts are kept, in the middle and after a trailing separator, so three separators give
    // four parts. An empty input is the exception and gives no parts at all.
    EXPECT_EQ(StrToArray("a||b|", "|"), (QStringList{"a", "", "b", ""}));
    EXPECT_EQ(StrToArray("abc", "|"), QStringList{"abc"});
    EXPECT_TRUE(StrToArray("", "|").isEmpty());

    for (QChar c : QStringLiteral("0123456789"))
        EXPECT_TRUE(isNumeric(QString(c))) << c.toLatin1();
    for (const char* t : {"a", ";", "-", ".", " ", ""})
        EXPECT_FALSE(isNumeric(t)) << t;
    EXPECT_TRUE(isNumeric("-12.5"));
    // Group separators are refused although sign and decimal point are accepted.
    EXPECT_FALSE(isNumeric("1,000"));
}

TEST(KitUtils, DoListSortIsAscendingAndStable)
{
    QList<QPair<int, QString>> list{{3, "a"}, {1, "b"}, {3, "c"}, {2, "d"}, {1, "e"}};
    // The comparison returns a negative, zero or positive number, not a bool as std::sort expects.
    doListSort(list, [](const auto& x, const auto& y) { return x.first - y.first; });
    QStringList order;
    for (const auto& p : list)
        order << p.second;
    // Equal keys keep their order: b before e for key 1, and a before c for key 3.
    EXPECT_EQ(order, (QStringList{"b", "e", "d", "a", "c"}));
}

TEST(KitUtils, GetFieldValueReadsTheRawValueOfTheCurrentRow)
{
    RecordsetPtr rows;
    XmlToRecordSet(R"(<rowset><fields><field name="L_ID" type="int"/><field name="EN_X" type="decimal" scale="6"/>)"
                   R"(<field name="D" type="date"/></fields><row L_ID="12" EN_X="0.123456" D="2026-01-02"/></rowset>)",
                   rows);
    ASSERT_TRUE(rows);
    rows->MoveFirst();
    // Field names match without regard to case.
    EXPECT_EQ(TpsADOData::GetFieldValue(*rows, "l_id"), QVariant(12));
    // Indexes start at 0, so 1 is EN_X, and all six decimals must survive.
    EXPECT_EQ(TpsADOData::GetFieldValue(*rows, 1).toDouble(), 0.123456);
    EXPECT_EQ(TpsADOData::GetFieldValue(*rows, "D").toDate(), QDate(2026, 1, 2));
    EXPECT_TRUE(TpsADOData::GetFieldValue(*rows, "NONE").isNull());
    // The only row is now behind, so a read gives null and not the last value seen.
    rows->MoveNext();
    EXPECT_TRUE(TpsADOData::GetFieldValue(*rows, "L_ID").isNull());
}
