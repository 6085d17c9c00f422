// Template commands and copying items to other templates, through the window's tool bars.

#include "e2e_fixture.h"

#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

namespace {

// Types a name into the definition dialog, ticks the given lines and presses OK.
EndToEndTest::DialogScript Define(QString name, std::vector<int> lines, QStringList* listed = nullptr)
{
    // Name and lines are copied into the script, but listed is a plain pointer: the list behind it
    // has to live until the dialog has been shown.
    return [name, lines, listed](QDialog* dialog) {
        auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("EdtMBName"));
        // Selected first so that the typed name replaces the one an edit dialog opens with;
        // otherwise the two would be joined.
        edit->selectAll();
        TypeText(edit, name);
        auto* list = dialog->findChild<QListWidget*>(QStringLiteral("FundListBox"));
        if (listed)
            for (int i = 0; i < list->count(); ++i)
                *listed << list->item(i)->text();
        for (int line : lines)
            list->item(line)->setCheckState(list->item(line)->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
        QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("BtnOK")), Qt::LeftButton);
        return dialog->result();
    };
}

// The names come in tree order, so the position of a name in this list is also the index that
// SelectTemplate takes.
QStringList TemplateNames(QTreeWidget* tree)
{
    QStringList names;
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        names << tree->topLevelItem(i)->text(0);
    return names;
}

}  // namespace

TEST_F(EndToEndTest, TemplatesAreCreatedEditedCopiedAndDeletedFromTheToolBar)
{
    // Create with two account sets; the name is stored trimmed under the reserved id.
    QStringList offered;
    scripts.push_back(Define(QStringLiteral("  新方案A  "), {0, 1}, &offered));
    Press("btnAddFa");
    ASSERT_GE(offered.size(), 2);
    EXPECT_TRUE(TemplateNames(Tree()).contains(QStringLiteral("新方案A")));
    // The demo store starts with four templates, and the new one is saved under 4. The copy made
    // further down therefore gets 5.
    EXPECT_NE(LastParam("Zzsjsfapz_Add").find("AccountID=\"4\""), std::string::npos) << LastParam("Zzsjsfapz_Add");
    RecordsetPtr sets = Call("ZzsjsfapzAccount_UserZTItem", "<Param AccountID=\"4\" iFlag=\"2\"/>");
    int held = 0;
    // Rows with a flag above 0 count as held by the template, so the two ticked lines have to give
    // 2.
    for (sets->MoveFirst(); !sets->Eof(); sets->MoveNext())
        held += sets->Text("l_flag").toInt() > 0 ? 1 : 0;
    EXPECT_EQ(held, 2);
    EXPECT_EQ(Tree()->currentItem()->text(0), QStringLiteral("公共模板")) << "the first template is current again";

    // Edit: rename it and drop one set.
    const int created = static_cast<int>(TemplateNames(Tree()).indexOf(QStringLiteral("新方案A")));
    SelectTemplate(created);
    scripts.push_back([](QDialog* dialog) {
        // The dialog opens with the stored name, which no longer has the spaces typed around it.
        EXPECT_EQ(dialog->findChild<QLineEdit*>(QStringLiteral("EdtMBName"))->text(), QStringLiteral("新方案A"));
        return Define(QStringLiteral("新方案B"), {0})(dialog);
    });
    Press("btnEditFa");
    EXPECT_TRUE(TemplateNames(Tree()).contains(QStringLiteral("新方案B")));
    EXPECT_FALSE(TemplateNames(Tree()).contains(QStringLiteral("新方案A")));

    // Copy template 1: its items come along.
    SelectTemplate(1);
    // Counted before the copy is made, to compare it with what template 5 holds afterwards.
    const size_t sourceItems = Items("1").size();
    scripts.push_back(Define(QStringLiteral("股票型副本"), {0}));
    Press("btnCopy");
    ASSERT_TRUE(TemplateNames(Tree()).contains(QStringLiteral("股票型副本")));
    EXPECT_EQ(Items("5").size(), sourceItems);

    // Delete the copy: asked first, then gone with its items.
    SelectTemplate(static_cast<int>(TemplateNames(Tree()).indexOf(QStringLiteral("股票型副本"))));
    answers.push_back(1);
    Press("btnDeleteFa");
    EXPECT_FALSE(TemplateNames(Tree()).contains(QStringLiteral("股票型副本")));
    std::string reply;
    std::string error;
    // The server answers a template that does not exist with a negative code. The transport is
    // called directly because the fixture's Call would report that expected code as a failure.
    EXPECT_LT(store->transport->Call("getZzsjsfapz", "<Param l_id=\"5\" sclb=\"\" zqlb=\"\"/>", reply, error), 0)
        << "the copy and its items are gone";
}

TEST_F(EndToEndTest, ARefusedSaveShowsTheServersTextAndReopensWithTheInputKept)
{
    // The name is already taken in the demo store, so the server refuses it and the dialog is
    // shown again. Both shows happen within one Press, so both scripts are queued before it: the
    // first saves, the second checks the kept input and cancels.
    scripts.push_back(Define(QStringLiteral("股票型基金计税方案"), {0}));
    scripts.push_back([](QDialog* dialog) {
        EXPECT_EQ(dialog->findChild<QLineEdit*>(QStringLiteral("EdtMBName"))->text(), QStringLiteral("股票型基金计税方案"));
        EXPECT_EQ(dialog->findChild<QListWidget*>(QStringLiteral("FundListBox"))->item(0)->checkState(), Qt::Checked);
        return 2;
    });
    Press("btnAddFa");
    ASSERT_FALSE(messages.empty());
    EXPECT_TRUE(messages.back().text.contains(QStringLiteral("股票型基金计税方案"))) << messages.back().text.toStdString();
    EXPECT_EQ(messages.back().caption, QStringLiteral("新增方案模板"));
    // Still the four templates of the demo store: the refused save added none.
    EXPECT_EQ(Tree()->topLevelItemCount(), 4);

    // Cancel at the first show sends nothing.
    scripts.push_back([](QDialog*) { return 2; });
    Press("btnAddFa");
    // The one attempt is the refused save, which is recorded although it failed. The cancelled
    // dialog adds no second one.
    EXPECT_EQ(script->CountOf("Zzsjsfapz_Add"), 1);

    // The public template disables edit, copy and delete.
    SelectTemplate(0);
    EXPECT_FALSE(ButtonEnabled("btnEditFa"));
    EXPECT_FALSE(ButtonEnabled("btnCopy"));
    EXPECT_FALSE(ButtonEnabled("btnDeleteFa"));
    EXPECT_TRUE(ButtonEnabled("btnAddFa"));
}

TEST_F(EndToEndTest, CopyingItemsReportsConflictsAndCopiesIntoEveryTarget)
{
    SelectTemplate(1);
    const QString first = Cell(Grid(), 1, "VC_CODE");
    const QString second = Cell(Grid(), 2, "VC_CODE");
    // Template 2 already holds the first code: one conflict.
    ASSERT_EQ(ItemByCode(Items("2"), first), nullptr);
    std::string reply;
    std::string error;
    // Sent past the script, straight to the store. This row creates the conflict, and the check
    // before it makes sure that the code was not there already.
    ASSERT_GE(store->transport->Call("AddZzsjsfapz",
                                     "<Param l_id=\"2\" vc_code=\"" + first.toStdString()
                                         + "\" l_jtbz=\"0\" en_zzsl=\"0\" vc_jmsxzdm=\"\"/>",
                                     reply, error),
              0)
        << error;
    // Template 3 must hold neither code at the start, or finding them there at the end would not
    // prove that they were copied.
    ASSERT_EQ(ItemByCode(Items("3"), first), nullptr);
    ASSERT_EQ(ItemByCode(Items("3"), second), nullptr);
    Tick(Grid(), {1, 2});

    // Pick templates 2 and 3 in the copy-to dialog (its list: templates other than 1 and 0).
    auto pickTargets = [](QDialog* dialog) {
        TDBGridEh* grid = dialog->findChild<TDBGridEh*>();
        QStringList names;
        for (int r = 1; r <= grid->Model()->rowCount(); ++r)
            names << Cell(grid, r, "VC_NAME_MB");
        // Positions in the name list count from 0 and records from 1, so a name at position 1 is
        // ticked as record 2.
        Tick(grid, {static_cast<int>(names.indexOf(QStringLiteral("债券型基金计税方案"))) + 1,
                    static_cast<int>(names.indexOf(QStringLiteral("货币型基金计税方案"))) + 1});
        QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("BBtnOK")), Qt::LeftButton);
        return dialog->result();
    };

    // Cancel at the question copies nothing.
    scripts.push_back(pickTargets);
    answers.push_back(2);
    Press("btnCopyTo");
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.back().caption, QStringLiteral("复制提示"));
    // The conflict text names the code in brackets after the word for the account, so the code
    // that template 2 already holds has to appear there.
    EXPECT_TRUE(messages.back().text.contains(QStringLiteral("]科目[") + first + QStringLiteral("][")));
    EXPECT_TRUE(messages.back().text.endsWith(QStringLiteral("\n\r是否继续复制？")));
    // The question comes before the request, so declining it leaves no call to count.
    EXPECT_EQ(script->CountOf("Zzsjsfapz_CopyTo"), 0);

    // OK copies the two codes into both targets.
    scripts.push_back(pickTargets);
    answers.push_back(1);
    // The ticks in the item list survived the cancelled round, so the button works again without a
    // new selection.
    Press("btnCopyTo");
    // One request covers both targets; it is not sent once per template.
    EXPECT_EQ(script->CountOf("Zzsjsfapz_CopyTo"), 1);
    for (const char* target : {"2", "3"}) {
        const std::vector<StoredItem> items = Items(QString::fromLatin1(target));
        EXPECT_NE(ItemByCode(items, first), nullptr) << target;
        EXPECT_NE(ItemByCode(items, second), nullptr) << target;
    }
}
