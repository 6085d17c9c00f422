// Keys of the list frame, reloads and where they leave the current record.
#include "frame_fixture.h"

#include <QGuiApplication>
#include <gtest/gtest.h>

using namespace frametest;

TEST(FrameLookField, NormalisesSeparatorsAndBlanks)
{
    struct Case { const char* text; const char* field; QStringList names; };
    const Case cases[] = {
        {"L_SX,VC_CODE", "L_SX;VC_CODE", {"L_SX", "VC_CODE"}},
        {"L_SX;VC_CODE", "L_SX;VC_CODE", {"L_SX", "VC_CODE"}},
        {"L_SX|VC_CODE", "L_SX;VC_CODE", {"L_SX", "VC_CODE"}},
        {";L_SX,VC_CODE;", "L_SX;VC_CODE", {"L_SX", "VC_CODE"}},
        {"  L_ID  ", "L_ID", {"L_ID"}},
        {"L_SX VC_CODE", "L_SX VC_CODE", {"L_SX", "VC_CODE"}},
        {"   ", "", {}},
    };
    for (const Case& c : cases) {
        TBaseListFrame frame;
        frame.SetLookField(QString::fromUtf8(c.text));
        EXPECT_EQ(frame.LookField(), QString::fromUtf8(c.field)) << c.text;
        EXPECT_EQ(frame.LookFields(), c.names) << c.text;
    }
}

TEST(FrameNodeID, IsAPlainValueForOneFieldAndAnArrayForSeveral)
{
    FrameFixture f(10);
    ASSERT_TRUE(f.dataSet.Locate("L_SX", 3));
    QVariant key;
    f.frame->GetCurrentNodeID(key);
    ASSERT_EQ(key.typeId(), QMetaType::QVariantList);
    EXPECT_EQ(key.toList().value(0).toInt(), 3);
    EXPECT_EQ(key.toList().value(1).toString(), "C997");

    f.frame->SetLookField("L_SX");
    f.frame->GetCurrentNodeID(key);
    EXPECT_EQ(key.typeId(), QMetaType::Int);
    EXPECT_EQ(key.toInt(), 3);

    // The same key read from a raw row of the record set.
    const RecordsetPtr rows = f.dataSet.Recordset();
    EXPECT_TRUE(TVariantList::SameValue(f.frame->BuildNodeID(*rows, rows->StoreRowAt(3)), key));

    f.frame->SetLookField("");
    f.frame->GetCurrentNodeID(key);
    EXPECT_TRUE(key.isNull());

    TBaseListFrame bare;
    bare.SetLookField("L_SX");
    bare.GetCurrentNodeID(key);
    EXPECT_TRUE(key.isNull());  // no data set
}

TEST(FrameNodeID, KeysFromRawRowsForPreciseDecimalsAndHiddenFields)
{
    const QByteArray xml = "<rowset><fields><field name=\"EN_A\" type=\"decimal\" scale=\"6\"/>"
                           "<field name=\"L_ID\" type=\"int\" hidden=\"1\"/><field name=\"VC_X\" type=\"string\"/>"
                           "<field name=\"EN_B\" type=\"decimal\" scale=\"4\"/></fields>"
                           "<row EN_A=\"1.123456\" L_ID=\"7\" VC_X=\"x\" EN_B=\"2.5\"/></rowset>";
    RecordsetPtr rows;
    XmlToRecordSet(xml.constData(), rows);
    ASSERT_TRUE(rows);
    TADODataSet ds;
    ds.SetRecordset(rows);
    TBaseListFrame frame;
    struct Case { const char* look; bool raw; };
    for (const Case c : {Case{"", true}, Case{"EN_A", true}, Case{"VC_X,L_ID", true}, Case{"VC_X", false},
                         Case{"EN_B", false}, Case{"VC_X,EN_B", false}}) {
        frame.SetLookField(c.look);
        EXPECT_EQ(frame.NeedsRecordsetKeys(&ds), c.raw) << c.look;
    }
    EXPECT_FALSE(frame.NeedsRecordsetKeys(nullptr));

    // A reload decides it, and the key still reads right under a sort.
    frame.SetLookField("EN_A");
    frame.SetDataSet(&ds);
    frame.OnRefresh = [&](TADODataSet*& d) { d->SetRecordset(rows); };
    frame.RefreshData();
    EXPECT_TRUE(frame.KeysFromRecordset);
    EXPECT_DOUBLE_EQ(frame.CurrentNodeID().toDouble(), 1.123456);
}

TEST(FrameReload, LocatesTheKeyOrFallsBackToTheOldPosition)
{
    FrameFixture f(10);
    // An explicit key that is still there becomes current.
    f.frame->RefreshNode(Key(6));
    EXPECT_EQ(f.dataSet.FieldValue("L_SX").toInt(), 6);

    // The record at position 6 went away on the server: position 6 is current again.
    f.ids.erase(f.ids.begin() + 5);
    f.frame->RefreshNode(Key(6));
    EXPECT_EQ(f.dataSet.RecNo(), 6);
    EXPECT_EQ(f.dataSet.FieldValue("L_SX").toInt(), 7);

    // The list got shorter than the old position: the last record.
    f.dataSet.Last();
    f.ids.resize(4);
    f.frame->RefreshNode(Key(10));
    EXPECT_EQ(f.dataSet.RecNo(), 4);

    // A plain refresh keeps the current record by its key...
    f.dataSet.SetRecNo(3);
    f.frame->RefreshData();
    EXPECT_EQ(f.dataSet.FieldValue("L_SX").toInt(), 3);
    // ...and forces no position when it is gone.
    f.ids.erase(f.ids.begin() + 2);
    f.frame->RefreshData();
    EXPECT_EQ(f.dataSet.RecNo(), 1);
}

TEST(FrameReload, RestoresCursorAndControlUpdatesWhenTheHandlerThrows)
{
    FrameFixture f(5);
    f.refreshThrows = true;
    EXPECT_THROW(f.frame->RefreshData(), std::runtime_error);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_FALSE(f.dataSet.ControlsDisabled());

    // And while a normal reload runs, the hourglass shows and updates are held.
    f.refreshThrows = false;
    bool hourglass = false, held = false;
    f.frame->OnRefresh = [&](TADODataSet*& ds) {
        hourglass = QGuiApplication::overrideCursor() && QGuiApplication::overrideCursor()->shape() == Qt::WaitCursor;
        held = ds->ControlsDisabled();
        ds->SetRecordset(Rows(f.ids));
    };
    f.frame->RefreshData();
    EXPECT_TRUE(hourglass);
    EXPECT_TRUE(held);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_FALSE(f.dataSet.ControlsDisabled());
}

TEST(FrameReload, TakesTheFirstFieldAsKeyAndBindsAReplacedDataSet)
{
    TBaseListFrame frame;
    TADODataSet other;
    frame.OnRefresh = [&](TADODataSet*& ds) {
        other.SetRecordset(Rows(Ids(3)));
        ds = &other;
    };
    frame.RefreshData();
    EXPECT_EQ(frame.DataSet(), &other);
    EXPECT_EQ(frame.DBGridEh1->DataSet(), &other);
    EXPECT_EQ(frame.LookField(), "L_SX");
}

TEST(FrameReload, KeepsTheSortWhenSortingIsOn)
{
    FrameFixture f(10);
    f.frame->SetSortEnabled(true);
    // The owner hands a fresh data set on every reload: the frame gives it the user's sort.
    std::vector<std::unique_ptr<TADODataSet>> sets;
    f.frame->OnRefresh = [&](TADODataSet*& ds) {
        sets.push_back(std::make_unique<TADODataSet>());
        sets.back()->SetRecordset(Rows(f.ids));
        ds = sets.back().get();
    };
    f.dataSet.SetSort("VC_CODE ASC");
    f.dataSet.Locate("L_SX", 4);
    f.frame->RefreshData();
    TADODataSet* ds = f.frame->DataSet();
    EXPECT_EQ(ds->Sort(), "VC_CODE ASC");
    EXPECT_EQ(ds->ValueAt(1, ds->FieldIndex("L_SX")).toInt(), 10);
    EXPECT_EQ(ds->FieldValue("L_SX").toInt(), 4);

    // With sorting off the handler's order stays.
    f.frame->SetSortEnabled(false);
    f.frame->RefreshData();
    EXPECT_EQ(f.frame->DataSet()->Sort(), "");
}
