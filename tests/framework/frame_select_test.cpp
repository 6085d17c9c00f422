// Multi-selection by mouse, select all and none, pruning on reload, commands and keys.
#include "frame_fixture.h"

#include <QClipboard>
#include <QGuiApplication>
#include <gtest/gtest.h>

using namespace frametest;
using Ids_ = std::vector<int>;

namespace {

struct SelectFixture : FrameFixture {
    // Switching multi-selection on ticks the current record, so a test on this fixture starts with
    // record 1 selected unless it clears Selects or makes a plain click first.
    explicit SelectFixture(int n = 20) : FrameFixture(n)
    {
        frame->SetMultiSelect(true);
        QApplication::processEvents();
    }
};

}  // namespace

TEST(FrameMultiSelect, StartsWithTheCurrentRecordAndAddsAFrozenCheckColumn)
{
    FrameFixture f(10);
    // Moved off the first record, so that the tick on 4 shows the selection starts from the
    // current record and not from the top of the list.
    f.dataSet.SetRecNo(4);
    f.frame->SetMultiSelect(true);
    EXPECT_EQ(SelectedIds(*f.frame), Ids_{4});
    EXPECT_EQ(f.frame->FindColumn("_Select", false)->Index(), 0);
    EXPECT_EQ(f.grid->FrozenCols(), 1);
    // Switching off takes the selection list away altogether and unhooks the grid's mouse and
    // title handlers, so Selects() must be tested for null before use.
    f.frame->SetMultiSelect(false);
    EXPECT_EQ(f.frame->Selects(), nullptr);
    EXPECT_FALSE(f.grid->OnMouseDown);
    EXPECT_FALSE(f.grid->OnTitleClick);

    // With no records there is no current key to start from: the list exists but is empty.
    FrameFixture empty(0);
    empty.frame->SetMultiSelect(true);
    ASSERT_NE(empty.frame->Selects(), nullptr);
    EXPECT_EQ(empty.frame->Selects()->Count(), 0);
}

TEST(FrameMultiSelect, ClickRules)
{
    // The steps build on each other: selection and anchor carry over from one click to the next,
    // so a step cannot be moved or dropped without changing the later results.
    SelectFixture f;
    f.Click(3, "VC_CODE");
    EXPECT_EQ(SelectedIds(*f.frame), Ids_{3});
    // The range runs from the anchor that the plain click left at 3.
    f.Click(7, "VC_CODE", Qt::LeftButton, Qt::ShiftModifier);
    EXPECT_EQ(SelectedIds(*f.frame), (Ids_{3, 4, 5, 6, 7}));
    // A second Shift click builds the range anew from the anchor instead of adding to the old one,
    // so 6 and 7 fall out.
    f.Click(5, "VC_NAME_HS", Qt::LeftButton, Qt::ShiftModifier);
    EXPECT_EQ(SelectedIds(*f.frame), (Ids_{3, 4, 5}));  // the anchor stays at 3
    EXPECT_EQ(f.frame->AnchorRecNo, 3);

    // Ctrl toggles and moves the anchor; the check cell toggles without moving it.
    f.Click(4, "VC_CODE", Qt::LeftButton, Qt::ControlModifier);
    EXPECT_EQ(SelectedIds(*f.frame), (Ids_{3, 5}));
    EXPECT_EQ(f.frame->AnchorRecNo, 4);
    f.Click(9, "_Select");
    EXPECT_EQ(SelectedIds(*f.frame), (Ids_{3, 5, 9}));
    EXPECT_EQ(f.frame->AnchorRecNo, 4);
    f.Click(9, "_Select", Qt::RightButton);  // any button on the check cell
    EXPECT_EQ(SelectedIds(*f.frame), (Ids_{3, 5}));

    // Right and middle clicks only drop the anchor.
    f.Click(8, "VC_CODE", Qt::RightButton);
    EXPECT_EQ(f.frame->AnchorRecNo, -1);
    EXPECT_EQ(SelectedIds(*f.frame), (Ids_{3, 5}));
    // The right click has already dropped the anchor, so it is set by hand to give the middle
    // click something to drop.
    f.frame->AnchorRecNo = 2;
    f.Click(8, "VC_CODE", Qt::MiddleButton);
    EXPECT_EQ(f.frame->AnchorRecNo, -1);

    // Shift without an anchor only sets it.
    f.Click(6, "VC_CODE", Qt::LeftButton, Qt::ShiftModifier);
    EXPECT_EQ(SelectedIds(*f.frame), (Ids_{3, 5}));
    EXPECT_EQ(f.frame->AnchorRecNo, 6);
    // Shift wins over Ctrl: the range from 6 to 8 replaces 3 and 5, where a toggle would have kept
    // them and added 8.
    f.Click(8, "VC_CODE", Qt::LeftButton, Qt::ShiftModifier | Qt::ControlModifier);
    EXPECT_EQ(SelectedIds(*f.frame), (Ids_{6, 7, 8}));

    // A plain click: only that record.
    f.Click(2, "L_SX");
    EXPECT_EQ(SelectedIds(*f.frame), Ids_{2});
}

TEST(FrameMultiSelect, ShiftRangeFollowsTheSortOnScreen)
{
    SelectFixture f;
    f.dataSet.SetSort("VC_CODE ASC");  // ids 20, 19, 18, ...
    QApplication::processEvents();
    // Click counts rows as shown: row 2 is id 19 and row 4 is id 17, so the range covers 19, 18,
    // 17. Taken by id or by store position it would have been 2, 3, 4.
    f.Click(2, "VC_CODE");
    f.Click(4, "VC_CODE", Qt::LeftButton, Qt::ShiftModifier);
    EXPECT_EQ(SelectedIds(*f.frame), (Ids_{19, 18, 17}));
}

TEST(FrameMultiSelect, MultiSelectExTogglesOnPlainClicks)
{
    SelectFixture f;
    f.frame->MultiSelectEx = true;
    f.Click(3, "VC_CODE");
    f.Click(5, "VC_CODE");
    // Record 1 is still there from the fixture's start, because in this mode a plain click adds to
    // the selection instead of replacing it.
    EXPECT_EQ(SelectedIds(*f.frame), (Ids_{1, 3, 5}));
    f.Click(3, "VC_CODE");
    EXPECT_EQ(SelectedIds(*f.frame), (Ids_{1, 5}));
    // Both presses of a double click toggle.
    f.DoubleClick(7, "VC_CODE");
    EXPECT_EQ(SelectedIds(*f.frame), (Ids_{1, 5}));
}

TEST(FrameMultiSelect, OwnerRefusalIsHonouredEverywhere)
{
    SelectFixture f(10);
    std::set<int> refused{4};
    // The handler only ever turns the answer to false and leaves it as it came for other keys. It
    // reads refused by reference, so a later insert counts without setting the handler again.
    f.frame->OnCanSelect = [&](const QVariant& key, bool& can) {
        if (refused.count(key.toList().value(0).toInt()))
            can = false;
    };
    f.Click(2, "VC_CODE");
    // A refused plain click must not clear the selection on its way: 2 stays ticked.
    f.Click(4, "VC_CODE");
    EXPECT_EQ(SelectedIds(*f.frame), Ids_{2});
    f.Click(4, "_Select");
    f.Click(4, "VC_CODE", Qt::LeftButton, Qt::ControlModifier);
    EXPECT_EQ(SelectedIds(*f.frame), Ids_{2});
    // A plain click puts the anchor at 2 whatever the refused clicks did to it, so the range runs
    // from 2 to 6 and skips 4.
    f.Click(2, "VC_CODE");
    f.Click(6, "VC_CODE", Qt::LeftButton, Qt::ShiftModifier);
    EXPECT_EQ(SelectedIds(*f.frame), (Ids_{2, 3, 5, 6}));

    // Select none, then all but the refused one.
    f.ClickTitle("_Select");
    EXPECT_EQ(SelectedIds(*f.frame), Ids_{});
    f.ClickTitle("_Select");
    EXPECT_EQ(SelectedIds(*f.frame), (Ids_{1, 2, 3, 5, 6, 7, 8, 9, 10}));
    EXPECT_EQ(f.frame->AnchorRecNo, -1);

    // After a reload, keys the owner now refuses and keys that are gone are dropped.
    refused.insert(7);
    f.ids.erase(std::find(f.ids.begin(), f.ids.end(), 9));
    f.frame->RefreshData();
    EXPECT_EQ(SelectedIds(*f.frame), (Ids_{1, 2, 3, 5, 6, 8, 10}));
}

TEST(FrameMultiSelect, SelectAllWalksRowsInStoreOrderUnderTheFilter)
{
    SelectFixture f(10);
    f.dataSet.SetSort("VC_CODE ASC");
    f.dataSet.SetFilter("L_JTBZ <> 1");
    f.dataSet.SetFiltered(true);
    // Drops the tick on record 1; with it still there the title click would clear instead of
    // selecting.
    f.frame->Selects()->Clear();
    f.ClickTitle("_Select");
    // The filter leaves out 1, 4, 7 and 10. The sort shows 9 first, yet the keys come in store
    // order, starting with 2.
    EXPECT_EQ(SelectedIds(*f.frame), (Ids_{2, 3, 5, 6, 8, 9}));
    // The check column shows them ticked.
    TGridCellParams params;
    // Row 1 on screen is id 9: 10 has the lowest code but is filtered out.
    f.frame->FindColumn("_Select", false)->GetColCellParams(1, params);  // id 9
    EXPECT_EQ(params.CheckState, Qt::Checked);
}

TEST(FrameMultiSelect, PruneKeepsTextKeysIgnoringCaseAndClearsWithoutKey)
{
    SelectFixture f(5);
    f.frame->Selects()->Clear();
    f.frame->Selects()->Add(QVariantList{2, "c998"});  // locate compares texts ignoring case
    // Record 3 does exist, but with the code C997. A key of several fields must match in all of
    // them.
    f.frame->Selects()->Add(QVariantList{3, "C996"});  // no such record
    f.frame->PruneSelects();
    ASSERT_EQ(f.frame->Selects()->Count(), 1);
    EXPECT_EQ(f.frame->Selects()->Get(0).toList().value(0).toInt(), 2);
    EXPECT_TRUE(f.frame->IsSelected(QVariantList{2, "c998"}));

    // Without a look field no record has a key, so no tick can be matched and the whole selection
    // goes.
    f.frame->SetLookField("");
    f.frame->PruneSelects();
    EXPECT_EQ(f.frame->Selects()->Count(), 0);
}

TEST(FrameMultiSelect, TickStatesFollowAnOwnerThatRewritesSelects)
{
    SelectFixture f(5);
    ASSERT_EQ(f.frame->Selects()->Count(), 1);
    // Taken before Clear, to check afterwards that the old key is no longer reported as ticked.
    const QVariant first = f.frame->Selects()->Get(0);
    // Same count afterwards: the hashed index must still notice the change.
    f.frame->Selects()->Clear();
    f.frame->Selects()->Add(QVariantList{3, "C997"});
    EXPECT_TRUE(f.frame->IsSelected(QVariantList{3, "C997"}));
    EXPECT_FALSE(f.frame->IsSelected(first));
}

TEST(FrameCommands, UpdateRulesFollowTheSelection)
{
    FrameFixture f(5);
    // The open command gets a handler first, as it is hidden without one.
    f.frame->SetOnOpenNode([](const QVariant&) { return true; });
    for (TAction* a : {f.frame->acOpen, f.frame->acEdit, f.frame->acDel, f.frame->acFind}) {
        a->Update();
        EXPECT_TRUE(a->Enabled()) << a->Name().toStdString();
    }
    f.frame->SetMultiSelect(true);
    // Removes the tick that switching on gave the current record. From here the ticks decide, not
    // the current record, so these commands go off although record 1 is still current.
    f.frame->Selects()->Clear();
    for (TAction* a : {f.frame->acOpen, f.frame->acEdit, f.frame->acDel}) {
        a->Update();
        EXPECT_FALSE(a->Enabled()) << a->Name().toStdString();
    }
    f.frame->acFind->Update();
    EXPECT_TRUE(f.frame->acFind->Enabled());
    f.frame->SetFindEnabled(false);
    f.frame->acFind->Update();
    EXPECT_FALSE(f.frame->acFind->Enabled());
    EXPECT_FALSE(f.frame->FindEnabled());
    f.frame->SetFindEnabled(true);
    EXPECT_TRUE(f.frame->FindEnabled());

    // Under an owner's rule that enables them, edit takes the current record, delete nothing.
    std::vector<QVariant> edited, deleted;
    f.frame->OnEditNode = [&](const QVariant& k) { edited.push_back(k); return false; };
    f.frame->OnDelNode = [&](const QVariant& k) { deleted.push_back(k); return false; };
    // The frame's own rule would keep both disabled while nothing is ticked; the owner's rule lets
    // them run so that their choice of key can be seen.
    for (TAction* a : {f.frame->acEdit, f.frame->acDel})
        a->OnUpdate = [](TAction* x) { x->SetEnabled(true); };
    f.dataSet.SetRecNo(2);
    f.frame->acEdit->Execute();
    f.frame->acDel->Execute();
    ASSERT_EQ(edited.size(), 1u);
    EXPECT_EQ(edited[0].toList().value(0).toInt(), 2);
    EXPECT_TRUE(deleted.empty());

    // With ticks, both get the first ticked key.
    f.frame->Selects()->Add(Key(4));
    f.frame->Selects()->Add(Key(1));
    f.frame->acEdit->Execute();
    f.frame->acDel->Execute();
    EXPECT_EQ(edited.back().toList().value(0).toInt(), 4);
    ASSERT_EQ(deleted.size(), 1u);
    EXPECT_EQ(deleted[0].toList().value(0).toInt(), 4);

    // An empty data set disables them.
    FrameFixture none(0);
    none.frame->acEdit->Update();
    EXPECT_FALSE(none.frame->acEdit->Enabled());
}

TEST(FrameCommands, CaptionsShortcutsAndMenu)
{
    TBaseListFrame frame;
    struct Case { TAction* action; const char* caption; QKeySequence key; int image; bool visible; bool enabled; };
    const Case cases[] = {
        {frame.acAdd, "新建", QKeySequence(Qt::Key_Insert), 15, true, true},
        {frame.acOpen, "查看", QKeySequence(Qt::Key_Return), 17, false, true},
        {frame.acEdit, "编辑", QKeySequence(), 8, true, true},
        {frame.acDel, "删除", QKeySequence(Qt::Key_Delete), 0, true, true},
        {frame.acUndo, "撤销", QKeySequence(), 0, false, false},
        {frame.acVerify, "复核", QKeySequence(), 1, false, false},
        {frame.acUnVerify, "取消复核", QKeySequence(), 2, false, false},
        {frame.acRefresh, "刷新", QKeySequence(Qt::Key_F5), 20, true, true},
        {frame.acFind, "查找", QKeySequence(Qt::CTRL | Qt::Key_F), 17, true, true},
        {frame.acClose, "关闭", QKeySequence(), 3, true, true},
    };
    for (const Case& c : cases) {
        // Names the action in the message of a failed check, since the checks below share one
        // loop.
        SCOPED_TRACE(c.caption);
        EXPECT_EQ(c.action->Caption(), QString::fromUtf8(c.caption));
        EXPECT_EQ(c.action->Hint(), QString::fromUtf8(c.caption));
        EXPECT_EQ(c.action->ShortCut(), c.key);
        EXPECT_EQ(c.action->ImageIndex(), c.image);
        EXPECT_EQ(c.action->Visible(), c.visible);
        EXPECT_EQ(c.action->Enabled(), c.enabled);
    }
    QStringList names;
    // The names are compared in order, so moving or adding a menu item means changing this list.
    // The close command has no item here.
    for (int i = 0; i < frame.PopupMenu1->Count(); ++i)
        names << frame.PopupMenu1->Items(i)->Name();
    EXPECT_EQ(names, (QStringList{"NacOpen", "NacVerify", "Nac_Sep1", "NacAdd", "NacEdit", "NacDel", "NacUndo",
                                  "Nac_SepCheck", "NacUnVerify", "Nac_Sep2", "NacRefresh", "NacFind"}));
    // A menu item may differ from its action: here the caption is 撤回 against 撤销, and F2 belongs to
    // the edit item while the edit action has no shortcut.
    EXPECT_EQ(frame.NacUndo->Caption(), "撤回");
    EXPECT_EQ(frame.NacEdit->ShortCut(), QKeySequence(Qt::Key_F2));
    EXPECT_EQ(frame.PopupMenu1->DefaultItem(), frame.NacOpen);
    EXPECT_FALSE(frame.Nac_Sep1->Visible());
    EXPECT_EQ(frame.ImageList->Size(), QSize(36, 34));

    // An empty handler counts as none. A real one shows both the action and the separator, which
    // was hidden so far.
    frame.SetOnOpenNode(TEditNodeEvent());
    EXPECT_FALSE(frame.acOpen->Visible());
    frame.SetOnOpenNode([](const QVariant&) { return true; });
    EXPECT_TRUE(frame.acOpen->Visible());
    EXPECT_TRUE(frame.Nac_Sep1->Visible());
}

TEST(FrameCommands, KeysRunTheCommands)
{
    FrameFixture f(8);
    QStringList log;
    f.frame->OnAddNode = [&](QVariant& key) {
        log << "add";
        // The handler plays the server: the id has to be in the list before it returns true,
        // because the reload that follows looks for the key set here.
        f.ids.push_back(42);
        key = Key(42);
        return true;
    };
    f.frame->SetOnOpenNode([&](const QVariant& key) {
        log << "open " + key.toList().value(0).toString();
        return true;
    });
    f.frame->OnEditNode = [&](const QVariant& key) {
        log << "edit " + key.toList().value(0).toString();
        return true;
    };
    f.frame->OnDelNode = [&](const QVariant& key) {
        log << "del " + key.toList().value(0).toString();
        // Erased before returning, so that the reload no longer finds key 3 and falls back to
        // position 3, where 4 now stands.
        f.ids.erase(std::find(f.ids.begin(), f.ids.end(), key.toList().value(0).toInt()));
        return true;
    };
    f.frame->acFind->OnExecute = [&](TAction*) { log << "find"; };
    f.grid->setFocus();
    f.dataSet.SetRecNo(3);

    QTest::keyClick(f.grid, Qt::Key_Return);
    QTest::keyClick(f.grid, Qt::Key_F2);
    // Counted only now, so reloads caused by the keys above do not matter.
    const int before = f.refreshes;
    QTest::keyClick(f.grid, Qt::Key_F5);
    EXPECT_EQ(f.refreshes, before + 1);
    QTest::keyClick(f.grid, Qt::Key_F, Qt::ControlModifier);
    QTest::keyClick(f.grid, Qt::Key_Delete);
    EXPECT_EQ(f.dataSet.RecNo(), 3);  // the record after the deleted one
    EXPECT_EQ(f.dataSet.FieldValue("L_SX").toInt(), 4);
    QTest::keyClick(f.grid, Qt::Key_Insert);
    EXPECT_EQ(f.dataSet.FieldValue("L_SX").toInt(), 42);  // the new record is current
    // F5 leaves no entry as it has no logging handler; the refresh count above covers it.
    EXPECT_EQ(log, (QStringList{"open 3", "edit 3", "find", "del 3", "add"}));
}

TEST(FrameCommands, DoubleClickRunsTheDefaultItem)
{
    FrameFixture f(8);
    std::vector<int> opened, edited;
    f.frame->SetOnOpenNode([&](const QVariant& key) { opened.push_back(key.toList().value(0).toInt()); return true; });
    f.frame->OnEditNode = [&](const QVariant& key) { edited.push_back(key.toList().value(0).toInt()); return false; };
    // The first press makes row 5 current before the command runs, so the handler gets the key of
    // the clicked row.
    f.DoubleClick(5, "VC_CODE");
    EXPECT_EQ(opened, std::vector<int>{5});
    f.frame->PopupMenu1->SetDefault(f.frame->NacEdit);
    f.DoubleClick(2, "VC_NAME_HS");
    EXPECT_EQ(edited, std::vector<int>{2});
    // Still only the first opening: the new default item replaces open instead of running beside
    // it.
    EXPECT_EQ(opened, std::vector<int>{5});
}

TEST(FrameCommands, CtrlCCopiesTheShownText)
{
    FrameFixture f(8);
    // Adds the check column needed at the end. Columns are looked up by name afterwards, because
    // it shifts the others by one.
    f.frame->SetMultiSelect(true);
    QApplication::processEvents();
    f.grid->setFocus();
    f.dataSet.SetRecNo(4);  // L_JTBZ = 1, shown as 计提
    f.grid->SetSelectedIndex(f.ColumnOf("L_JTBZ"));
    // A known text, so that whatever was on the clipboard before cannot make the check pass.
    QGuiApplication::clipboard()->setText("before");
    QTest::keyClick(f.grid, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "计提");
    f.grid->SetSelectedIndex(f.ColumnOf("VC_NAME_HS"));
    QTest::keyClick(f.grid, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "Name4");
    // The check column shows no field: nothing is copied.
    f.grid->SetSelectedIndex(f.ColumnOf("_Select"));
    QTest::keyClick(f.grid, Qt::Key_C, Qt::ControlModifier);
    // Name4 is left from the copy before: the clipboard is neither changed nor emptied.
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "Name4");
}

TEST(FrameCommands, CloseClosesTheForm)
{
    FrameFixture f(2);
    // Checked first, because on a form that was never shown the last check would pass without any
    // closing.
    ASSERT_TRUE(f.form.isVisible());
    f.frame->acClose->Execute();
    EXPECT_FALSE(f.form.isVisible());
}
