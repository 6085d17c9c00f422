// The template definition dialog on its own: layout, the account-set list, select-all, the
// OK check and focus.
#include "templates_fixture.h"

#include <QCheckBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>

namespace {

// Drives the dialog with canned server answers: recorder holds the reply or refusal for each
// method and keeps the requests sent, while messages collects the message boxes that would have
// appeared. Tests can therefore check both what the dialog asked for and what it told the user.
class DialogTest : public TemplatesTest {
protected:
    // A dialog whose account-set request gets `reply`.
    std::unique_ptr<TStatisticDefForm2> LoadedDialog(const std::string& reply, int id = 25, int mode = 1)
    {
        // The reply has to be in place first, because LoadAccountSets sends its request at once.
        recorder->Reply("ZzsjsfapzAccount_UserZTItem", reply);
        auto form = std::make_unique<TStatisticDefForm2>();
        form->DefinitionMode = mode;
        form->LoadAccountSets(id);
        return form;
    }
};

TEST_F(DialogTest, LayoutCaptionsAndHiddenBaseFrame)
{
    TStatisticDefForm2 form;
    form.show();
    // Lets the pending show, layout and focus events run; geometry and focus are read right after
    // this.
    QApplication::processEvents();
    EXPECT_EQ(form.windowTitle(), QStringLiteral("方案模板定义"));
    EXPECT_EQ(form.size(), QSize(314, 463));
    // The base form's panels and buttons stay hidden; the dialog works with its own BtnOK and
    // BtnCancel on Panel2.
    EXPECT_FALSE(form.PanelHead->isVisible());
    EXPECT_FALSE(form.PanelFoot->isVisible());
    EXPECT_FALSE(form.BBtnOK->isVisible());
    EXPECT_FALSE(form.BBtnCancel->isVisible());
    ASSERT_EQ(form.PageControl1->count(), 1);
    EXPECT_EQ(form.PageControl1->tabText(0), QStringLiteral("方案模板信息"));
    EXPECT_EQ(form.GroupBox1->title(), QStringLiteral("模板基本信息"));
    EXPECT_EQ(form.GroupBox2->title(), QStringLiteral("包含账套"));
    EXPECT_EQ(form.Label2->text(), QStringLiteral("*方案模板名称"));
    EXPECT_EQ(form.CheckBox1->text(), QStringLiteral("全选"));
    EXPECT_FALSE(form.CheckBox1->isChecked());
    EXPECT_EQ(form.EdtMBName->maxLength(), 40);
    EXPECT_EQ(form.BtnOK->text(), QStringLiteral("确定"));
    EXPECT_EQ(form.BtnCancel->text(), QStringLiteral("取消"));
    EXPECT_EQ(form.Panel2->height(), 32);
    EXPECT_EQ(form.FundListBox->frameShape(), QFrame::NoFrame);

    // Every control lies inside the dialog; the buttons sit below the page, OK left of Cancel.
    const QRect client = form.rect();
    // geometry() is relative to the parent widget, so only direct children can be compared with
    // the form's rectangle. The Cancel button is therefore compared with Panel2 further down.
    for (QWidget* w : {static_cast<QWidget*>(form.PageControl1), static_cast<QWidget*>(form.Panel2)})
        EXPECT_TRUE(client.contains(w->geometry())) << w->objectName().toStdString();
    // QRect::bottom() is y + height - 1, the last row inside the page.
    EXPECT_GE(form.Panel2->y(), form.PageControl1->geometry().bottom());
    EXPECT_LT(form.BtnOK->x(), form.BtnCancel->x());
    EXPECT_TRUE(form.Panel2->rect().contains(form.BtnCancel->geometry()));
    EXPECT_GT(form.FundListBox->height(), 200);
    EXPECT_GT(form.EdtMBName->width(), 120);

    // Shown: the name has the focus; tab goes name, list, select-all, OK, Cancel.
    EXPECT_EQ(form.focusWidget(), form.EdtMBName);
    QList<QWidget*> chain;
    // Collects the next four visible widgets that take tab focus. Qt's focus chain is a ring, so
    // with fewer than four others the name field itself would come round and fail the comparison,
    // rather than the loop running on forever.
    for (QWidget* w = form.EdtMBName; chain.size() < 4;) {
        w = w->nextInFocusChain();
        if (w->isVisible() && (w->focusPolicy() & Qt::TabFocus))
            chain << w;
    }
    EXPECT_EQ(chain, (QList<QWidget*>{form.FundListBox, form.CheckBox1, form.BtnOK, form.BtnCancel}));
}

TEST_F(DialogTest, ListsAccountSetsCheckedByFlag)
{
    // The flags cover 1, 0, -1 and 2: only values above zero tick a line, so 7 and 5 are ticked.
    // The ids are out of order on purpose, to show that the list keeps the order of the reply.
    auto form = LoadedDialog(AccountSetReply({{7, "基金A", 1}, {3, "基金B", 0}, {12, "基金C", -1}, {5, "基金D", 2}}));
    EXPECT_EQ(form->TemplateId, 25);
    EXPECT_EQ(ParamsOf("ZzsjsfapzAccount_UserZTItem"),
              std::vector<std::string>{"<Param AccountID=\"25\" iFlag=\"1\"/>"});
    EXPECT_EQ(Lines(*form), (QStringList{"7_基金A", "3_基金B", "12_基金C", "5_基金D"}));
    EXPECT_EQ(Lines(*form, true), (QStringList{"7_基金A", "5_基金D"}));
    EXPECT_EQ(form->CheckedAccountSetIds(), "7,5");
    ASSERT_TRUE(form->AccountSetRows);
    // The stored rows include the two that are not ticked.
    EXPECT_EQ(form->AccountSetRows->RecordCount(), 4);

    // Every line ticked: the ids in list order, not sorted.
    Tick(*form, "3_");
    Tick(*form, "12_");
    EXPECT_EQ(form->CheckedAccountSetIds(), "7,3,12,5");
}

TEST_F(DialogTest, LoadingTheSameIdAgainSendsNothing)
{
    // A new dialog treats id 0 as already loaded, so asking for it sends no request and leaves the
    // list empty.
    TStatisticDefForm2 fresh;
    fresh.LoadAccountSets(0);
    EXPECT_EQ(recorder->CountOf("ZzsjsfapzAccount_UserZTItem"), 0);
    EXPECT_EQ(fresh.FundListBox->count(), 0);

    auto form = LoadedDialog(AccountSetReply({{7, "基金A", 1}}), 7, 2);
    // The server had set 7 ticked. Clearing it by hand before the second load shows whether that
    // load would overwrite the user's choice.
    Tick(*form, "7_", false);
    form->LoadAccountSets(7);
    EXPECT_EQ(recorder->CountOf("ZzsjsfapzAccount_UserZTItem"), 1);
    EXPECT_EQ(form->CheckedAccountSetIds(), "") << "the user's checks stay";
}

TEST_F(DialogTest, FailedRequestKeepsTheListAndShowsTheServerText)
{
    auto form = LoadedDialog(AccountSetReply({{7, "基金A", 1}}), 7, 2);
    // Each load in this test uses a new id, 8, 9 and then 10, because a repeated one would send no
    // request and the prepared answer would never be used.
    recorder->Refuse("ZzsjsfapzAccount_UserZTItem", "账套查询失败");
    form->LoadAccountSets(8);
    // The id moves on to 8 although the request failed, while the list still shows the lines
    // loaded for 7.
    EXPECT_EQ(form->TemplateId, 8);
    EXPECT_EQ(Lines(*form), QStringList{"7_基金A"});
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, QStringLiteral("账套查询失败"));
    EXPECT_EQ(messages[0].caption, QStringLiteral("获取所有用户账套信息"));
    EXPECT_EQ(messages[0].flags, 48);

    recorder->Refuse("ZzsjsfapzAccount_UserZTItem", "");
    // The count stays at the one message from the refusal before.
    form->LoadAccountSets(9);
    EXPECT_EQ(messages.size(), 1u) << "an empty error text shows nothing";

    // A reply without rows empties the list.
    recorder->Reply("ZzsjsfapzAccount_UserZTItem", AccountSetReply({}));
    form->LoadAccountSets(10);
    EXPECT_EQ(form->FundListBox->count(), 0);
    EXPECT_EQ(form->CheckedAccountSetIds(), "");
}

TEST_F(DialogTest, SelectAllChecksAndClearsEveryLine)
{
    TStatisticDefForm2 empty;
    // With no lines to tick, the click must leave the list empty and cause no failure.
    empty.CheckBox1->click();
    EXPECT_EQ(empty.FundListBox->count(), 0);

    auto form = LoadedDialog(AccountSetReply({{1, "甲", 1}, {2, "乙", 0}, {3, "丙", 0}}));
    form->CheckBox1->click();
    EXPECT_EQ(form->CheckedAccountSetIds(), "1,2,3");
    Tick(*form, "2_", false);
    EXPECT_TRUE(form->CheckBox1->isChecked()) << "a single line leaves the box alone";
    form->CheckBox1->click();
    EXPECT_EQ(form->CheckedAccountSetIds(), "") << "unchecking clears the server's checks too";
}

TEST_F(DialogTest, OkCheckInOrder)
{
    // Neither line is ticked at the start, so each case decides alone whether there is a
    // selection.
    auto form = LoadedDialog(AccountSetReply({{1, "甲", 0}, {2, "乙", 0}}));
    form->show();
    QApplication::processEvents();
    current = form.get();

    // focus is the object name of the widget that had the focus while the message was up; where
    // the focus ends up afterwards is checked separately in the loop.
    struct Case {
        const char* what;
        QString name;
        bool tick;
        QString text, caption;
        int flags;
        QString focus;
    };
    const QString forty = QString(40, QChar(0x4E2D));  // 中 x 40 = 80 GBK bytes
    // 49 x 2 + 3 = 101 bytes is over the limit of 100, while the trimmed name would be 98 and
    // pass, so this case shows that blanks at the end count.
    const QString longName = QString(49, QChar(0x4E2D)) + QStringLiteral("   ");  // 101 bytes
    // The third case breaks two rules at once and expects the name message, which fixes the order
    // of the checks. All cases run on the same dialog, so a failed check must leave it usable.
    const Case cases[] = {
        {"blank name", "   ", true, "请设置方案模板名称", "提示", 64, "EdtMBName"},
        {"no account set", "方案A", false, "请至少选择1个账套!", "编辑方案模板", 48, "BtnOK"},
        {"blank name before no set", "", false, "请设置方案模板名称", "提示", 64, "EdtMBName"},
        {"trailing blanks count", longName, true, "模版名称超过字符数限定,请重试!", "提示", 48, "BtnOK"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        messages.clear();
        form->SetTemplateName(c.name);
        Tick(*form, "1_", c.tick);
        // Starts every case from the list, so focus left over from the case before cannot pass for
        // the right result.
        form->FundListBox->setFocus();
        // The click puts the focus on OK; only the name checks move it to the name.
        EXPECT_EQ(PressOk(*form), 0);
        EXPECT_TRUE(form->isVisible());
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0].text, c.text);
        EXPECT_EQ(messages[0].caption, c.caption);
        EXPECT_EQ(messages[0].flags, c.flags);
        EXPECT_EQ(messages[0].focus, c.focus);
        // A blank name moves the focus to the name before its message appears, and a missing
        // account set leaves it on OK. A name that is too long does both: focus is on OK during
        // the message and on the name after it.
        EXPECT_EQ(form->focusWidget()->objectName(), c.text.startsWith("模版") ? "EdtMBName" : c.focus)
            << "after the message";
        EXPECT_EQ(form->EdtMBName->text(), c.name) << "the input stays";
        EXPECT_EQ(form->CheckedAccountSetIds(), c.tick ? "1" : "");
    }

    // Forty Chinese characters typed pass; a forty-first is not taken.
    messages.clear();
    TypeName(*form, forty + QStringLiteral("国"));
    EXPECT_EQ(form->EdtMBName->text(), forty);
    EXPECT_EQ(PressOk(*form), TBaseDialogForm::mrOk);
    EXPECT_TRUE(messages.empty());
}

// A plain QLineEdit cuts text set by the program to its maximum length. Here a name of 51
// characters must survive being loaded, although typing is limited to 40.
TEST_F(DialogTest, ProgramSetNameIsNotCutButCannotGrowByTyping)
{
    TStatisticDefForm2 form;
    const QString longName = QString(51, QChar(0x4E2D));
    form.SetTemplateName(longName);
    EXPECT_EQ(form.EdtMBName->text(), longName);
    form.EdtMBName->setFocus();
    // Puts the cursor at the end without selecting; typing over a selection would replace the name
    // instead of trying to extend it.
    form.EdtMBName->end(false);
    TypeText(form.EdtMBName, QStringLiteral("国"));
    EXPECT_EQ(form.EdtMBName->text(), longName);
    // 51 less one is 50, still above 40, so the character typed next is refused and the length
    // stays at 50.
    QTest::keyClick(form.EdtMBName, Qt::Key_Backspace);
    TypeText(form.EdtMBName, QStringLiteral("国"));
    EXPECT_EQ(form.EdtMBName->text().size(), 50);
    // From 30 characters there is room for ten more, so ten of the fifteen typed are taken.
    form.EdtMBName->setText(QString(30, QChar(0x4E2D)));
    TypeText(form.EdtMBName, QString(15, QChar(0x56FD)));
    EXPECT_EQ(form.EdtMBName->text().size(), 40) << "back under the limit, typing stops at 40";
}

}  // namespace

namespace {

// Edit mode on the demo store: every line readable inside the list; with VAT_SCREENSHOT_DIR
// set the dialog is saved there as a picture.
TEST_F(DialogTest, EditModeShowsEveryLineInsideTheList)
{
    TStatisticDefForm2 form;
    form.DefinitionMode = TStatisticDefForm2::ModeEdit;
    form.SetTemplateName(QStringLiteral("股票型基金计税方案"));
    form.LoadAccountSets(1);
    form.show();
    QApplication::processEvents();
    ASSERT_EQ(form.FundListBox->count(), 7);  // template 1's five sets and the two free ones
    EXPECT_EQ(form.CheckedAccountSetIds(), "2,3,4,7,8");
    // The viewport leaves out the frame and any scroll bar, and visualItemRect uses the same
    // coordinates, so a line that could be reached only by scrolling fails the check.
    const QRect viewport = form.FundListBox->viewport()->rect();
    const QFontMetrics metrics(form.FundListBox->font());
    for (int i = 0; i < form.FundListBox->count(); ++i) {
        const QRect line = form.FundListBox->visualItemRect(form.FundListBox->item(i));
        EXPECT_TRUE(viewport.contains(line)) << i;
        EXPECT_GE(line.height(), metrics.height()) << "the text fits its line";
    }
    // With the variable unset or empty no picture is written, and the checks above are the whole
    // test.
    const QString folder = qEnvironmentVariable("VAT_SCREENSHOT_DIR");
    if (!folder.isEmpty())
        form.grab().save(folder + QStringLiteral("/templates_edit_dialog.png"));
}

}  // namespace
