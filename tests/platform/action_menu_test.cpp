// Popup menus: items that follow actions, submenus, the default item, OnPopup and shortcuts.
#include "grid_fixture.h"

#include "platform/TAction.h"
#include "platform/TActionList.h"
#include "platform/TMenuItem.h"
#include "platform/TPopupMenu.h"

#include <QAction>
#include <QMenu>
#include <QTest>
#include <gtest/gtest.h>

namespace {

struct MenuFixture {
    MenuFixture()
    {
        open = list.Add("acOpen", "查看");
        edit = list.Add("acEdit", "编辑");
        undo = list.Add("acUndo", "撤销");
        // One handler serves all three actions: it records the name of the sender it is given, so
        // ran tells which action was executed.
        for (TAction* a : {open, edit, undo})
            a->OnExecute = [this](TAction* a) { ran.push_back(a->Name()); };
        NacOpen = new TMenuItem(nullptr, QString(), "NacOpen");
        NacOpen->SetAction(open);
        menu.Add(NacOpen);
        // A caption of "-" turns the item into a separator.
        sep = menu.Add("-", "Nac_Sep1");
        NacEdit = menu.Add(QString(), "NacEdit");
        NacEdit->SetAction(edit);
        // F2 is set on the item and not on acEdit, so it is the menu that makes the key work.
        NacEdit->SetShortCut(QKeySequence(Qt::Key_F2));
        NacUndo = menu.Add(QString(), "NacUndo");
        NacUndo->SetAction(undo);
        // Set after SetAction, this caption overrides the one taken from the action, and later
        // caption changes of the action no longer reach the item.
        NacUndo->SetCaption("撤回");
    }

    // Members are destroyed in reverse order, so the menu and its items go before the actions they
    // follow. Keep list ahead of menu.
    TActionList list{nullptr};
    TPopupMenu menu;
    TAction* open;
    TAction* edit;
    TAction* undo;
    TMenuItem* NacOpen;
    TMenuItem* sep;
    TMenuItem* NacEdit;
    TMenuItem* NacUndo;
    std::vector<QString> ran;
};

}  // namespace

TEST(PopupMenu, ItemsFollowTheirActions)
{
    MenuFixture f;
    EXPECT_EQ(f.NacOpen->Caption(), "查看");
    EXPECT_EQ(f.NacOpen->QtAction()->text(), "查看");
    EXPECT_TRUE(f.sep->QtAction()->isSeparator());
    // Qt menus draw the text after the tab in the shortcut column.
    EXPECT_EQ(f.NacEdit->QtAction()->text(), "编辑\tF2");  // shortcut shown

    f.edit->SetEnabled(false);
    f.open->SetVisible(false);
    f.undo->SetCaption("撤销修改");
    EXPECT_FALSE(f.NacEdit->QtAction()->isEnabled());
    EXPECT_FALSE(f.NacOpen->QtAction()->isVisible());
    EXPECT_EQ(f.NacUndo->Caption(), "撤回");  // its own caption stays
    // NacOpen is hidden by now but still follows its action's caption, as it has none of its own.
    f.open->SetCaption("打开");
    EXPECT_EQ(f.NacOpen->Caption(), "打开");

    // A click runs the action (through its update rule) or the item's own handler.
    f.NacUndo->Click();
    EXPECT_EQ(f.ran, std::vector<QString>{"acUndo"});
    int clicks = 0;
    // The item's own handler takes the place of the action: clicks rises to 1 while ran stays at
    // one entry. Triggering the QAction takes the same route as Click.
    f.NacUndo->OnClick = [&](TMenuItem*) { ++clicks; };
    f.NacUndo->QtAction()->trigger();
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(f.ran.size(), 1u);
}

TEST(PopupMenu, DefaultItemIsBoldAndRunsOnACall)
{
    MenuFixture f;
    f.menu.SetDefault(f.NacOpen);
    EXPECT_TRUE(f.NacOpen->Default());
    EXPECT_EQ(f.menu.DefaultItem(), f.NacOpen);
    EXPECT_EQ(f.menu.Menu()->defaultAction(), f.NacOpen->QtAction());  // QMenu draws it bold
    f.menu.SetDefault(f.NacEdit);  // one default at a time
    EXPECT_FALSE(f.NacOpen->Default());
    // The click goes through to the action, so the log holds the action's name and not the item's.
    f.menu.DefaultItem()->Click();
    EXPECT_EQ(f.ran, std::vector<QString>{"acEdit"});
}

TEST(PopupMenu, OnPopupRunsBeforeTheUpdateRulesEachTime)
{
    MenuFixture f;
    std::vector<QString> log;
    f.menu.OnPopup = [&](QObject* sender) {
        EXPECT_EQ(sender, &f.menu);
        log.push_back("popup");
    };
    // OnPopup comes first, so whatever it changes is already in place when the update rules judge
    // it. The disabled state has reached the menu item by the time Prepare returns.
    f.edit->OnUpdate = [&](TAction* a) { log.push_back("update"); a->SetEnabled(false); };
    QWidget component;
    f.menu.Prepare(&component);
    EXPECT_EQ(log, (std::vector<QString>{"popup", "update"}));
    EXPECT_EQ(f.menu.PopupComponent(), &component);
    EXPECT_FALSE(f.NacEdit->QtAction()->isEnabled());

    // The owner can save the handler, put its own in place and call the saved one.
    auto saved = f.menu.OnPopup;
    // saved is a copy of the old handler. If it referred to OnPopup itself, the new handler would
    // call itself without end.
    f.menu.OnPopup = [&](QObject* sender) { saved(sender); log.push_back("mine"); };
    log.clear();
    // A null component is accepted, for a menu that belongs to no particular widget.
    f.menu.Prepare(nullptr);
    EXPECT_EQ(log, (std::vector<QString>{"popup", "mine", "update"}));
}

TEST(PopupMenu, SubmenusAreBuiltByCode)
{
    MenuFixture f;
    TMenuItem* show = f.menu.Add("显示");
    TMenuItem* code = show->Add("代码");
    TMenuItem* name = show->Add("名称");
    auto* sep = new TMenuItem(nullptr, "-");
    // The fixture's four items hold indexes 0 to 3 and show holds 4. Inserting at 4 puts the
    // separator there and moves show to 5, which makes six items.
    f.menu.Insert(show->MenuIndex(), sep);
    EXPECT_EQ(f.menu.Items(sep->MenuIndex() + 1), show);
    EXPECT_EQ(f.menu.Count(), 6);
    EXPECT_EQ(f.menu.Find("显示"), show);
    EXPECT_EQ(show->Count(), 2);
    EXPECT_EQ(show->Find("名称"), name);
    EXPECT_EQ(show->Items(0), code);
    ASSERT_NE(show->SubMenu(), nullptr);
    EXPECT_EQ(show->QtAction()->menu(), show->SubMenu());
    EXPECT_EQ(show->SubMenu()->actions().size(), 2);
    // An item in a submenu reports the top-level popup menu, not the item that contains it.
    EXPECT_EQ(name->Menu(), &f.menu);
    EXPECT_EQ(f.menu.FindByName("NacEdit"), f.NacEdit);

    name->SetChecked(true);
    name->SetTag(3);
    EXPECT_TRUE(name->QtAction()->isChecked());
    EXPECT_EQ(name->Tag(), 3);

    // The item order of the QMenu matches the items.
    const QList<QAction*> shown = f.menu.Menu()->actions();
    // Insert has to place the QAction at the same position as the item; appending it would leave
    // the separator last on screen but fifth in the list.
    ASSERT_EQ(shown.size(), f.menu.Count());
    for (int i = 0; i < f.menu.Count(); ++i)
        EXPECT_EQ(shown[i], f.menu.Items(i)->QtAction());

    // Removes the first subitem from both the item list and the QMenu. Do not use code after this.
    show->Delete(0);
    EXPECT_EQ(show->Count(), 1);
    EXPECT_EQ(show->SubMenu()->actions().size(), 1);
    show->SetVisible(false);
    EXPECT_FALSE(show->QtAction()->isVisible());
}

TEST(PopupMenu, ItemShortcutsWorkInTheGridThatShowsTheMenu)
{
    MenuFixture f;
    GridFixture g(5);
    // The grid answers the menu's shortcuts without the menu being open. g is declared after f, so
    // the grid goes before the menu it points to.
    g.grid.SetPopupMenu(&f.menu);
    QTest::keyClick(&g.grid, Qt::Key_F2);
    EXPECT_EQ(f.ran, std::vector<QString>{"acEdit"});
    // Disabling the action also silences the item's shortcut, so the second F2 adds nothing to
    // ran.
    f.edit->SetEnabled(false);
    QTest::keyClick(&g.grid, Qt::Key_F2);
    EXPECT_EQ(f.ran.size(), 1u);
}
