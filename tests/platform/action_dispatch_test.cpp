// Actions, their update rules and the form's shortcut order.
#include "platform/TAction.h"
#include "platform/TActionDispatcher.h"
#include "platform/TActionList.h"
#include "platform/TDBGridEh.h"
#include "platform/TImageList.h"
#include "platform/TToolButton.h"

#include <QApplication>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {

// A form with two frames, each owning one action list with an F5 command.
struct TwoFrames {
    // Frames are the lists' owners, and a list finds its form through its frame's parents. Both
    // lists claim F5, so ran records which one won, by index.
    TwoFrames()
    {
        auto* layout = new QVBoxLayout(&form);
        for (int i = 0; i < 2; ++i) {
            frames[i] = new QWidget(&form);
            layout->addWidget(frames[i]);
            lists[i] = new TActionList(frames[i], QStringLiteral("ActionList%1").arg(i));
            refresh[i] = lists[i]->Add("acRefresh", "刷新");
            refresh[i]->SetShortCut(QKeySequence(Qt::Key_F5));
            // i is captured by value, since the loop variable is gone by the time a key runs the
            // handler.
            refresh[i]->OnExecute = [this, i](TAction*) { ran.push_back(i); };
        }
        edit = new QLineEdit(frames[0]);
        // Adding the edit box to the form's layout makes the form its parent in place of the first
        // frame.
        layout->addWidget(edit);
        form.show();
    }

    // The form owns the widgets as Qt children, and the frames own their lists. The pointers below
    // own nothing and dangle once their target is deleted.
    QWidget form;
    QWidget* frames[2] = {};
    TActionList* lists[2] = {};
    TAction* refresh[2] = {};
    QLineEdit* edit = nullptr;
    std::vector<int> ran;
};

}  // namespace

TEST(Action, ExecuteRunsTheUpdateRuleFirstAndOnlyWhileEnabled)
{
    TActionList list(nullptr);
    TAction* action = list.Add("acEdit", "编辑");
    bool allow = false;
    std::vector<QString> log;
    // The rule reads allow on each run. With false it disables the action, so Execute stops after
    // "update" and returns false; with true it goes on to "execute".
    action->OnUpdate = [&](TAction* a) { log.push_back("update"); a->SetEnabled(allow); };
    action->OnExecute = [&](TAction*) { log.push_back("execute"); };

    EXPECT_FALSE(action->Execute());
    EXPECT_EQ(log, std::vector<QString>{"update"});

    allow = true;
    log.clear();
    EXPECT_TRUE(action->Execute());
    EXPECT_EQ(log, (std::vector<QString>{"update", "execute"}));

    // No update rule: the enabled state stands as set.
    action->OnUpdate.Clear();
    action->SetEnabled(false);
    EXPECT_FALSE(action->Execute());
    action->OnExecute.Clear();
    // Even an enabled action returns false when it has no handler, so a true result means that
    // something ran.
    action->SetEnabled(true);
    EXPECT_FALSE(action->HasExecute());
    EXPECT_FALSE(action->Execute());
}

TEST(Action, ChangesAreSignalledAndListsFindTheirActions)
{
    TActionList list(nullptr);
    TAction* action = list.Add("acDel", "删除");
    QSignalSpy changed(action, &TAction::Changed);
    action->SetEnabled(false);
    action->SetEnabled(false);  // no change, no signal
    action->SetVisible(false);
    action->SetCaption("删除记录");
    // One signal each for the first disabling, the hiding and the caption; the repeated
    // SetEnabled(false) adds none.
    EXPECT_EQ(changed.count(), 3);
    EXPECT_EQ(list.Find("acDel"), action);
    EXPECT_EQ(list.Actions(0), action);
    // A deleted action leaves its list by itself, so the list holds no dangling pointer.
    delete action;
    EXPECT_EQ(list.Count(), 0);
}

TEST(Action, HandlersKnowWhoseTheyAre)
{
    struct Owner {
        int runs = 0;
        void acRefreshExecute(TAction*) { ++runs; }
        void acOtherExecute(TAction*) {}
    } owner, other;
    // A binding is identified by object and method together: the same object with another method
    // differs, and so does another object with the same method. Copies compare equal, which lets
    // code check whether a saved handler is still in place.
    TAction action;
    action.OnExecute.Bind(&owner, &Owner::acRefreshExecute);
    EXPECT_TRUE(action.OnExecute.IsBoundTo(&owner, &Owner::acRefreshExecute));
    EXPECT_FALSE(action.OnExecute.IsBoundTo(&owner, &Owner::acOtherExecute));
    EXPECT_FALSE(action.OnExecute.IsBoundTo(&other, &Owner::acRefreshExecute));
    auto saved = action.OnExecute;
    EXPECT_TRUE(saved == action.OnExecute);
    action.Execute();
    EXPECT_EQ(owner.runs, 1);
}

TEST(ActionDispatch, FirstListInOrderWinsAndMoveToFrontChangesIt)
{
    TwoFrames f;
    TActionDispatcher* dispatcher = TActionDispatcher::For(f.frames[1]);
    // There is one dispatcher per form, and any widget inside the form leads to it.
    EXPECT_EQ(dispatcher, TActionDispatcher::For(&f.form));
    ASSERT_EQ(dispatcher->Lists(), (std::vector<TActionList*>{f.lists[0], f.lists[1]}));

    // The key goes to the second frame, yet the first frame's command runs: the order of the lists
    // decides, not the widget that got the key.
    QTest::keyClick(f.frames[1], Qt::Key_F5);
    EXPECT_EQ(f.ran, std::vector<int>{0});

    // The second frame comes to the front.
    dispatcher->BringToFront(f.frames[1]);
    EXPECT_EQ(dispatcher->Lists(), (std::vector<TActionList*>{f.lists[1], f.lists[0]}));
    QTest::keyClick(f.frames[0], Qt::Key_F5);
    EXPECT_EQ(f.ran, (std::vector<int>{0, 1}));

    // Bringing the front list's owner to the front changes nothing (the walk starts at 1).
    dispatcher->BringToFront(f.frames[1]);
    EXPECT_EQ(dispatcher->IndexOf(f.lists[1]), 0);

    // A disabled match passes the key on to the next list.
    int updates = 0;
    // The front list's rule disables its own action during the key press, so the search moves on
    // to list 0 and ran gains a third entry, 0.
    f.refresh[1]->OnUpdate = [&](TAction* a) { ++updates; a->SetEnabled(false); };
    QTest::keyClick(f.frames[0], Qt::Key_F5);
    EXPECT_EQ(f.ran, (std::vector<int>{0, 1, 0}));
    // A hidden one too. The unused key goes on up to the form but is offered only once.
    f.refresh[0]->SetVisible(false);
    updates = 0;
    QTest::keyClick(f.frames[0], Qt::Key_F5);
    EXPECT_EQ(f.ran.size(), 3u);
    // The rule would run again for each parent the unaccepted key climbs to if the dispatcher did
    // not recognise the same key press.
    EXPECT_EQ(updates, 1);
}

TEST(ActionDispatch, ListsFollowTheirOwnerIntoAnotherForm)
{
    TwoFrames f;
    QWidget otherForm;
    // The list changes dispatcher when its frame changes form. otherForm now owns the frame and,
    // declared after f, is destroyed before it.
    f.frames[0]->setParent(&otherForm);
    EXPECT_EQ(TActionDispatcher::For(&f.form)->Lists(), std::vector<TActionList*>{f.lists[1]});
    EXPECT_EQ(TActionDispatcher::For(&otherForm)->Lists(), std::vector<TActionList*>{f.lists[0]});
    // Deleting a list also takes it out of its dispatcher, so the next key press cannot reach it.
    delete f.lists[1];
    EXPECT_TRUE(TActionDispatcher::For(&f.form)->Lists().empty());
}

TEST(ActionDispatch, EditBoxKeepsItsEditingKeys)
{
    TwoFrames f;
    TAction* del = f.lists[0]->Add("acDel", "删除");
    del->SetShortCut(QKeySequence(Qt::Key_Delete));
    int deletes = 0;
    del->OnExecute = [&](TAction*) { ++deletes; };
    f.edit->setText("abc");
    // With the cursor before "a", Delete has a character to remove. The text becomes "bc" and the
    // command must not run as well.
    f.edit->setCursorPosition(0);
    QTest::keyClick(f.edit, Qt::Key_Delete);
    EXPECT_EQ(deletes, 0);
    EXPECT_EQ(f.edit->text(), "bc");

    // The grid has no use for Delete: the command runs.
    TDBGridEh grid(f.frames[1]);
    // The grid sits in the second frame while acDel belongs to the first one's list, so the match
    // covers the whole form. Declared after f, the grid leaves its parent before the form deletes
    // its children.
    QTest::keyClick(&grid, Qt::Key_Delete);
    EXPECT_EQ(deletes, 1);
    // F5 in the edit box is still a shortcut.
    QTest::keyClick(f.edit, Qt::Key_F5);
    EXPECT_EQ(f.ran, std::vector<int>{0});
}

TEST(ActionDispatch, UpdateRulesRunWhenIdleAndOnRequest)
{
    TwoFrames f;
    int updates = 0;
    f.refresh[1]->OnUpdate = [&](TAction*) { ++updates; };
    // The dispatcher runs the rules of all lists on the form, while the call on lists[1] below
    // covers that list alone. Each adds one run here.
    TActionDispatcher::For(&f.form)->UpdateActions();
    EXPECT_EQ(updates, 1);
    f.lists[1]->UpdateActions();
    EXPECT_EQ(updates, 2);

    // After input, once the queue is idle: one coalesced pass.
    QTest::mouseClick(f.frames[1], Qt::LeftButton);
    QTest::mouseClick(f.frames[1], Qt::LeftButton);
    // Both clicks only schedule a pass, so the count stays at 2. Processing events then runs it
    // once, giving 3 and not 4.
    EXPECT_EQ(updates, 2);
    QApplication::processEvents();
    EXPECT_EQ(updates, 3);
}

TEST(ActionToolButton, FollowsItsActionAndExecutesOnClick)
{
    TActionList list(nullptr);
    TImageList images(QSize(24, 24));
    images.AddDefaultPictograms();
    list.SetImages(&images);
    TAction* add = list.Add("acAdd", "新建");
    add->SetImageIndex(15);
    int runs = 0;
    add->OnExecute = [&](TAction*) { ++runs; };

    QWidget bar;
    TToolButton button(add, nullptr, &bar);
    // The bar has to be shown, since a child of a hidden parent is never visible and the later
    // check on SetVisible(false) would pass for the wrong reason.
    bar.show();
    EXPECT_EQ(button.text(), "新建");
    EXPECT_FALSE(button.icon().isNull());
    EXPECT_EQ(button.toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
    EXPECT_EQ(button.size(), QSize(43, 53));

    QTest::mouseClick(&button, Qt::LeftButton);
    EXPECT_EQ(runs, 1);
    // The button takes over the action's disabled state, so the second click is swallowed and runs
    // stays at 1.
    add->SetEnabled(false);
    EXPECT_FALSE(button.isEnabled());
    QTest::mouseClick(&button, Qt::LeftButton);
    EXPECT_EQ(runs, 1);
    add->SetVisible(false);
    EXPECT_FALSE(button.isVisible());
    // A hidden button keeps following its action, so it has the right caption when shown again.
    add->SetCaption("增加");
    EXPECT_EQ(button.text(), "增加");
}

TEST(ActionImages, DefaultPictogramsCoverTheCommandIndexes)
{
    TImageList images(QSize(36, 34));
    images.AddDefaultPictograms();
    for (int index : {0, 1, 2, 3, 4, 8, 9, 15, 17, 19, 20})
        EXPECT_FALSE(images.Icon(index).isNull()) << index;
    // Index 5 is a gap between used indexes and 99 lies beyond them. Both give a null icon, so an
    // action with an unknown index simply has no picture.
    EXPECT_TRUE(images.Icon(5).isNull());
    EXPECT_TRUE(images.Icon(99).isNull());
}
