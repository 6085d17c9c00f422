// The data set over a record set: navigation, locate, filter, sort, delete, clones.
#include "data_fixture.h"

#include "host/TpsADOData.h"
#include "platform/EDatabaseError.h"
#include "platform/TADODataSet.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {

struct DataSetTest : ::testing::Test {
    TADODataSet ds;
    void SetUp() override { ds.SetRecordset(itemRows()); }
    int current() const { return ds.FieldValue("L_SX").toInt(); }
};

// The key of a record built from the data set's fields, and from a raw row of a clone.
QVariantList keyOf(const TADODataSet& ds) { return {ds.FieldValue("L_SX"), ds.FieldValue("VC_CODE")}; }
QVariantList keyOf(const Recordset& raw)
{
    return {TpsADOData::GetFieldValue(raw, "L_SX"), TpsADOData::GetFieldValue(raw, "VC_CODE")};
}

bool sameTypesAndValues(const QVariantList& a, const QVariantList& b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (a[i].typeId() != b[i].typeId() || a[i] != b[i])
            return false;
    return true;
}

}  // namespace

TEST_F(DataSetTest, OpensOnTheFirstRecordWithItsFields)
{
    EXPECT_TRUE(ds.Active());
    EXPECT_FALSE(ds.IsEmpty());
    EXPECT_EQ(ds.RecordCount(), 7);
    EXPECT_EQ(ds.RecNo(), 1);
    EXPECT_EQ(ds.FirstFieldName(), "L_SX");
    EXPECT_EQ(ds.FieldCount(), 6);
    ASSERT_NE(ds.FieldDefByName("en_zzsl"), nullptr);
    EXPECT_EQ(ds.FieldDefByName("en_zzsl")->DataType, FieldType::Decimal);
    EXPECT_EQ(ds.FieldDefByName("EN_ZZSL")->NumericScale, 4);
    EXPECT_EQ(ds.FieldDefByName("NOPE"), nullptr);
    EXPECT_EQ(ds.FieldText("VC_NAME_HS"), QStringLiteral("北京银行"));
    EXPECT_EQ(ds.FieldValue("L_SX").typeId(), QMetaType::Int);

    ds.Close();
    EXPECT_FALSE(ds.Active());
    EXPECT_TRUE(ds.IsEmpty());
    EXPECT_EQ(ds.RecNo(), 0);
    EXPECT_EQ(ds.FirstFieldName(), QString());
    EXPECT_TRUE(ds.FieldValue("L_SX").isNull());
}

TEST_F(DataSetTest, WalksForwardAndBackwardWithBofAndEof)
{
    QList<int> forward;
    for (ds.First(); !ds.Eof(); ds.Next())
        forward << current();
    EXPECT_EQ(forward, (QList<int>{1, 2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(ds.RecNo(), 7);  // Eof keeps the last record current

    QList<int> backward;
    for (ds.Last(); !ds.Bof(); ds.Prior())
        backward << current();
    EXPECT_EQ(backward, (QList<int>{7, 6, 5, 4, 3, 2, 1}));
    EXPECT_EQ(ds.RecNo(), 1);

    ds.SetRecNo(4);
    EXPECT_EQ(current(), 4);
    EXPECT_FALSE(ds.Bof());
    EXPECT_FALSE(ds.Eof());
    ds.SetRecNo(99);  // out of range: ignored
    EXPECT_EQ(ds.RecNo(), 4);
}

TEST_F(DataSetTest, LocatesKeysOfOneOrSeveralFields)
{
    EXPECT_TRUE(ds.Locate("L_SX,VC_CODE", QVariantList{3, "ab"}));
    EXPECT_EQ(ds.RecNo(), 3);
    EXPECT_TRUE(ds.Locate("L_SX;VC_CODE", QVariantList{qlonglong(2), "AB"}));
    EXPECT_EQ(ds.RecNo(), 2);
    EXPECT_TRUE(ds.Locate("l_sx", 4.0));
    EXPECT_EQ(ds.RecNo(), 4);
    EXPECT_TRUE(ds.Locate("L_SX", "5"));
    EXPECT_EQ(ds.RecNo(), 5);
    EXPECT_TRUE(ds.Locate("EN_ZZSL", 13.5));
    EXPECT_EQ(current(), 4);
    EXPECT_TRUE(ds.Locate("VC_NAME_HS", QVariant()));  // a Null key finds a null cell
    EXPECT_EQ(current(), 5);
    EXPECT_TRUE(ds.Locate("D_QSRQ", QDate(2026, 6, 30)));
    EXPECT_EQ(current(), 2);

    ds.SetRecNo(6);
    EXPECT_FALSE(ds.Locate("L_SX,VC_CODE", QVariantList{3, "601"}));
    EXPECT_FALSE(ds.Locate("L_SX", "abc"));
    EXPECT_FALSE(ds.Locate("NO_FIELD", 1));
    EXPECT_FALSE(ds.Locate("L_SX,VC_CODE", 3));
    EXPECT_EQ(ds.RecNo(), 6);  // a failed locate leaves the current record

    // A key built from one record finds that record.
    for (int recNo = 1; recNo <= ds.RecordCount(); ++recNo) {
        ds.SetRecNo(recNo);
        const QVariantList key = keyOf(ds);
        ds.First();
        ASSERT_TRUE(ds.Locate("L_SX,VC_CODE", key));
        EXPECT_EQ(ds.RecNo(), recNo);
    }
}

TEST_F(DataSetTest, RecordNumbersAndLocateFollowFilterAndSort)
{
    ds.SetFilter("vc_code like '60%'");
    EXPECT_EQ(ds.RecordCount(), 7);  // not in force until Filtered
    ds.SetFiltered(true);
    EXPECT_EQ(serials(ds), (QList<int>{1, 4, 6}));
    ds.SetSort("VC_CODE DESC");
    EXPECT_EQ(serials(ds), (QList<int>{6, 1, 4}));  // "60a" > "601" > "600"
    EXPECT_TRUE(ds.Locate("L_SX", 4));
    EXPECT_EQ(ds.RecNo(), 3);
    ds.SetRecNo(1);
    EXPECT_EQ(current(), 6);
    EXPECT_FALSE(ds.Locate("L_SX", 2));  // filtered out

    ds.SetFiltered(false);
    EXPECT_EQ(ds.RecordCount(), 7);
    EXPECT_EQ(current(), 6);  // the current record stays when it is still shown
    ds.SetSort("");
    EXPECT_EQ(serials(ds), (QList<int>{1, 2, 3, 4, 5, 6, 7}));
}

TEST_F(DataSetTest, SortsTextInPinyinOrderNumbersByValueNullsFirst)
{
    ds.SetSort("VC_NAME_HS");
    // null, then 安徽 (an) 北京 (bei) 广州 (guang) 上海 (shang); Latin names before Chinese
    const QList<int> byName = serials(ds);
    EXPECT_EQ(byName.first(), 5);
    QList<int> chinese;
    for (int s : byName)
        if (s <= 4)
            chinese << s;
    EXPECT_EQ(chinese, (QList<int>{2, 1, 4, 3}));

    ds.SetSort("EN_ZZSL DESC");
    EXPECT_EQ(serials(ds), (QList<int>{4, 5, 1, 2, 7, 6, 3}));  // null last when descending
    ds.SetSort("L_JTBZ, L_SX DESC");
    EXPECT_EQ(serials(ds), (QList<int>{5, 2, 7, 4, 3, 1, 6}));
    ds.SetSort("L_JTBZ");
    EXPECT_EQ(serials(ds), (QList<int>{2, 5, 1, 3, 4, 7, 6}));  // ties keep row order
    EXPECT_EQ(ds.Sort(), "L_JTBZ");

    EXPECT_THROW(ds.SetSort("NO_FIELD DESC"), EDatabaseError);
    EXPECT_EQ(ds.Sort(), "L_JTBZ");
    EXPECT_EQ(serials(ds), (QList<int>{2, 5, 1, 3, 4, 7, 6}));
}

TEST_F(DataSetTest, DeleteUnderAFilterRemovesTheRowFromViewAndClones)
{
    RecordsetPtr clone = ds.Recordset()->Clone();
    ds.SetFilter("L_JTBZ = 1");
    ds.SetFiltered(true);
    EXPECT_EQ(serials(ds), (QList<int>{1, 3, 4, 7}));
    ds.SetRecNo(2);
    ds.Delete();
    EXPECT_EQ(serials(ds), (QList<int>{1, 4, 7}));
    EXPECT_EQ(current(), 4);  // the following record becomes current
    EXPECT_EQ(serials(*clone), (QList<int>{1, 2, 4, 5, 6, 7}));

    ds.Last();
    ds.Delete();
    EXPECT_EQ(current(), 4);  // the new last
    ds.SetFiltered(false);
    EXPECT_EQ(serials(ds), (QList<int>{1, 2, 4, 5, 6}));

    // The find dialog's pass: from the last record back, deleting what fails.
    ds.Last();
    while (!ds.Bof()) {
        if (ds.FieldValue("L_SX").toInt() % 2 == 0)
            ds.Prior();
        else
            ds.Delete();
    }
    EXPECT_EQ(serials(ds), (QList<int>{2, 4, 6}));

    EXPECT_THROW(clone->Delete(), EDatabaseError);  // clones are read-only
    while (!ds.IsEmpty())
        ds.Delete();
    EXPECT_TRUE(ds.Bof());
    EXPECT_TRUE(ds.Eof());
    EXPECT_EQ(ds.RecNo(), 0);
    ds.Delete();  // nothing left: no effect
    EXPECT_EQ(clone->RecordCount(), 0);
}

TEST_F(DataSetTest, CloneTakesTheSameFilterAndSortAndGivesTheSameKeys)
{
    ds.SetFilter("L_JTBZ <> 2");
    ds.SetFiltered(true);
    ds.SetSort("VC_CODE DESC, L_SX");
    RecordsetPtr clone = ds.Recordset()->Clone();
    EXPECT_TRUE(clone->ReadOnly());
    EXPECT_EQ(clone->RecordCount(), 7);  // no filter of its own
    EXPECT_EQ(clone->AbsolutePosition(), 1);
    clone->SetFilter(ds.Recordset()->Filter());
    clone->SetSort(ds.Recordset()->Sort());
    ASSERT_EQ(clone->RecordCount(), ds.RecordCount());

    // Walk like a Shift-click range, from absolute position 2 to 4 of the clone.
    for (int recNo = 1; recNo <= ds.RecordCount(); ++recNo) {
        ds.SetRecNo(recNo);
        clone->SetAbsolutePosition(recNo);
        EXPECT_TRUE(sameTypesAndValues(keyOf(ds), keyOf(*clone))) << recNo;
    }
    QList<int> walked;
    for (clone->SetAbsolutePosition(2); !clone->Eof() && clone->AbsolutePosition() <= 4; clone->MoveNext())
        walked << clone->Value("L_SX").toInt();
    EXPECT_EQ(walked, (QList<int>{3, 7, 1}));

    clone->SetAbsolutePosition(0);
    EXPECT_TRUE(clone->Eof());
    EXPECT_TRUE(TpsADOData::GetFieldValue(*clone, "L_SX").isNull());
}

TEST_F(DataSetTest, BookmarksSurviveASortChange)
{
    ds.SetRecNo(3);
    const TADODataSet::Bookmark mark = ds.GetBookmark();
    ds.SetSort("L_SX DESC");
    ds.First();
    ds.GotoBookmark(mark);
    EXPECT_EQ(current(), 3);
    EXPECT_EQ(ds.RecNo(), 5);
    ds.SetFilter("L_SX <> 3");
    ds.SetFiltered(true);
    ds.SetRecNo(1);
    ds.GotoBookmark(mark);  // not shown: ignored
    EXPECT_EQ(ds.RecNo(), 1);
}

TEST_F(DataSetTest, FilterAndSortStayWhenRowsAreReplaced)
{
    ds.SetFilter("L_JTBZ = 1");
    ds.SetFiltered(true);
    ds.SetSort("L_SX DESC");
    ds.SetRecordset(itemRows());
    EXPECT_EQ(serials(ds), (QList<int>{7, 4, 3, 1}));
    EXPECT_EQ(ds.RecNo(), 1);

    // A filter given while closed is checked for its grammar at once.
    TADODataSet closed;
    EXPECT_THROW(closed.SetFilter("L_SX = "), EDatabaseError);
    closed.SetFilter("L_SX > 5");
    closed.SetFiltered(true);
    closed.SetRecordset(itemRows());
    EXPECT_EQ(serials(closed), (QList<int>{6, 7}));

    // On an open data set a bad filter raises and the one in force stays.
    EXPECT_THROW(ds.SetFilter("NO_FIELD = 1"), EDatabaseError);
    EXPECT_EQ(ds.Filter(), "L_JTBZ = 1");
    EXPECT_EQ(ds.RecordCount(), 4);
}

TEST_F(DataSetTest, SuspendedControlsGetOneDataChangedOnResume)
{
    QSignalSpy data(&ds, &TADODataSet::DataChanged);
    QSignalSpy moved(&ds, &TADODataSet::CurrentChanged);
    ds.SetRecNo(2);
    EXPECT_EQ(moved.count(), 1);
    EXPECT_EQ(moved.first().first().toInt(), 2);

    ds.DisableControls();
    ds.DisableControls();
    EXPECT_TRUE(ds.ControlsDisabled());
    ds.Last();
    ds.Delete();
    ds.SetSort("L_SX DESC");
    ds.EnableControls();
    EXPECT_EQ(data.count(), 0);
    ds.EnableControls();
    EXPECT_FALSE(ds.ControlsDisabled());
    EXPECT_EQ(data.count(), 1);
    EXPECT_EQ(moved.count(), 1);

    ds.DisableControls();
    ds.EnableControls();
    EXPECT_EQ(data.count(), 1);  // nothing changed meanwhile
    ds.EnableControls();         // unbalanced: harmless
    EXPECT_EQ(data.count(), 1);
}

TEST_F(DataSetTest, BatchDeleteUnderASortLeavesWhatOneByOneDeletesWould)
{
    RecordsetPtr clone = ds.Recordset()->Clone();
    ds.SetSort("EN_ZZSL DESC");
    ds.SetFilter("L_JTBZ <> 2");
    ds.SetFiltered(true);
    ASSERT_EQ(serials(ds), (QList<int>{4, 5, 1, 2, 7, 3}));
    QSignalSpy changes(&ds, &TADODataSet::DataChanged);
    ds.DisableControls();
    ds.DeleteRecords({5, 1, 3, 99});  // any order; a number outside the view is ignored
    ds.EnableControls();
    EXPECT_EQ(changes.count(), 1);
    EXPECT_EQ(serials(ds), (QList<int>{5, 2, 3}));
    EXPECT_EQ(ds.RecNo(), 1);
    EXPECT_EQ(current(), 5);
    EXPECT_EQ(serials(*clone), (QList<int>{2, 3, 5, 6}));
    ds.SetFiltered(false);
    EXPECT_EQ(serials(ds), (QList<int>{5, 2, 6, 3})) << "the sort order keeps only live rows";
}
