// The item editor's creation and the rules its controls follow.
#include "ItemEditorFixture.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>

namespace {

// Walks the focus chain, which is a ring, from the form until it comes round to the form again.
// isVisibleTo asks whether a widget would show if the form did, so the result is right for a form
// that was never shown.
QStringList TabStops(QWidget* form)
{
    QStringList names;
    for (QWidget* w = form->nextInFocusChain(); w && w != form; w = w->nextInFocusChain())
        if ((w->focusPolicy() & Qt::TabFocus) && w->isVisibleTo(form))
            names.append(w->objectName());
    return names;
}

}  // namespace

TEST_F(ItemEditorTest, CreationFillsFlagsAndReliefCodes)
{
    // Built directly, without an entry routine, so the checks see what the constructor alone sets
    // up, before any item or template is loaded.
    TfrmkyZzsjspzDset form;
    EXPECT_EQ(form.windowTitle(), QStringLiteral("计税配置方案"));
    EXPECT_EQ(form.LabelDesc->text(), QStringLiteral("计税配置方案"));
    EXPECT_EQ(form.size(), QSize(377, 247));
    for (const char* name : {"pnl2", "pnl4", "lbName", "cbbCode", "pnl3", "lb1", "cbbName", "pnl1", "Label1", "cbbJtbz",
                             "Label3", "cbbJmdm", "Label4", "edtJtbl", "BBtnOK", "BBtnCancel", "LabelDesc", "LabelTitle"})
        EXPECT_NE(form.findChild<QWidget*>(QString::fromLatin1(name)), nullptr) << name;

    // The demo dictionary has flags 0 to 11; 3, 8 and 9 are not offered.
    EXPECT_EQ(form.cbbJtbz->Values().List(),
              QStringList({"0", "1", "2", "4", "5", "6", "7", "10", "11"}));
    EXPECT_EQ(form.cbbJtbz->Items().Count(), 9);
    EXPECT_EQ(form.cbbJtbz->Items()[0], QStringLiteral("不计提"));
    // Items and Values run in parallel and are addressed by position, not by flag. With 3, 8 and 9
    // left out, position 7 holds flag 10.
    EXPECT_EQ(form.cbbJtbz->Items()[7], QStringLiteral("减税"));
    EXPECT_EQ(form.cbbJtbz->Value(), QStringLiteral("0"));

    // Relief codes as their own texts, with the empty entry on top, selected.
    const TStrings& relief = form.cbbJmdm->Values();
    // The empty entry counts too, so 14 entries mean 13 codes from the store.
    ASSERT_EQ(relief.Count(), 14);
    EXPECT_EQ(relief[0], QString());
    EXPECT_EQ(relief[1], QStringLiteral("0001011608"));
    EXPECT_EQ(form.cbbJmdm->Items().List(), relief.List());
    EXPECT_EQ(form.cbbJmdm->ItemIndex(), 0);
    EXPECT_TRUE(messages.empty());

    // Value rows first, the rate edit skipped, then the name and the code, then the buttons.
    EXPECT_EQ(TabStops(&form), QStringList({"cbbJtbz", "cbbJmdm", "cbbName", "cbbCode", "BBtnOK", "BBtnCancel"}));
}

// Whatever goes wrong with the relief codes, the form is still created and the list stays
// completely empty, without even the empty entry. A message appears just when the refusal brings a
// text.
TEST_F(ItemEditorTest, ReliefCodeReadFailures)
{
    struct Case {
        const char* name;
        std::function<void(ScriptedTransport&)> script;
        int messageCount;
    };
    const Case cases[] = {
        {"refused with a text", [](ScriptedTransport& s) { s.Refuse("GetJmsxzdm_Zzsjsfapz", "减免性质代码表不可用"); }, 1},
        {"refused silently", [](ScriptedTransport& s) { s.Refuse("GetJmsxzdm_Zzsjsfapz", ""); }, 0},
        {"no rows",
         [](ScriptedTransport& s) {
             s.Reply("GetJmsxzdm_Zzsjsfapz",
                     R"(<rowset><fields><field name="VC_JMSXZDM" type="string"/></fields></rowset>)");
         },
         0},
        {"not a row set", [](ScriptedTransport& s) { s.Reply("GetJmsxzdm_Zzsjsfapz", "nonsense"); }, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        messages.clear();
        // The cases share one script and answer the same method, so the latest answer has to
        // replace the one before it.
        c.script(*script);
        TfrmkyZzsjspzDset form;
        EXPECT_EQ(form.cbbJmdm->Values().Count(), 0);
        EXPECT_EQ(form.cbbJmdm->Items().Count(), 0);
        // Fatal, because messages[0] is read next and must exist.
        ASSERT_EQ(int(messages.size()), c.messageCount);
        if (c.messageCount) {
            EXPECT_EQ(messages[0].text, QStringLiteral("减免性质代码表不可用"));
            EXPECT_EQ(messages[0].caption, QStringLiteral("计税配置方案"));
            EXPECT_EQ(messages[0].flags, 48);
        }
        // Creation went on: the flags are there.
        EXPECT_EQ(form.cbbJtbz->Value(), QStringLiteral("0"));
    }
}

TEST_F(ItemEditorTest, FlagRuleLocksReliefCodeForAccrualFlags)
{
    OnShow([this](TfrmkyZzsjspzDset& form) {
        // Gives the first accrual flag something to clear. The locking flags come first for the
        // same reason: the later loop then shows that unlocking does not bring the old code back.
        form.cbbJmdm->SetValue(QStringLiteral("0001011609"));
        for (const char* flag : {"1", "2", "4", "5", "6", "7"}) {
            ChooseFlag(form, QString::fromLatin1(flag));
            EXPECT_FALSE(form.cbbJmdm->isEnabled()) << flag;
            EXPECT_EQ(form.cbbJmdm->Value(), QString()) << flag;
            EXPECT_EQ(form.cbbJmdm->Color(), QColor(240, 240, 240)) << flag;
            EXPECT_EQ(form.cbbJmdm->ItemIndex(), 0) << "the empty entry";
        }
        for (const char* flag : {"0", "10", "11"}) {
            ChooseFlag(form, QString::fromLatin1(flag));
            EXPECT_TRUE(form.cbbJmdm->isEnabled()) << flag;
            EXPECT_EQ(form.cbbJmdm->Value(), QString()) << "still empty";
            EXPECT_EQ(form.cbbJmdm->Color(), QApplication::palette().color(QPalette::Base)) << flag;
        }
        // The choice by keyboard runs the rule too.
        form.cbbJtbz->setFocus();
        // Home goes to the first entry, flag 0, and Down to the second, flag 1. The box was last
        // at 11, which leaves the relief code free, so a locked box here proves that the keys ran
        // the rule.
        QTest::keyClick(form.cbbJtbz, Qt::Key_Home);
        QTest::keyClick(form.cbbJtbz, Qt::Key_Down);
        EXPECT_EQ(form.cbbJtbz->Value(), QStringLiteral("1"));
        EXPECT_FALSE(form.cbbJmdm->isEnabled());
        form.reject();
    });
    // The steps above run inside this call, when the editor is shown. They end with a reject, so
    // the routine reports false, and the count of shows proves that they ran at all.
    EXPECT_FALSE(AddSchemeItems(QStringLiteral("1")));
    EXPECT_EQ(shows, 1);
}

TEST_F(ItemEditorTest, CodeRuleFollowsCheckedCodes)
{
    OnShow([](TfrmkyZzsjspzDset& form) {
        // The steps below use positions 1 and 2, so three codes are needed. A failed ASSERT leaves
        // just this lambda, not the test.
        ASSERT_GE(form.cbbCode->Values().Count(), 3);
        // The current entry and the checked entries are separate things: position 0 is current
        // although no code is checked yet.
        EXPECT_EQ(form.cbbCode->ItemIndex(), 0);
        EXPECT_EQ(form.cbbName->ItemIndex(), 0);
        EXPECT_TRUE(form.cbbName->ReadOnly());
        EXPECT_EQ(form.cbbName->Color(), QColor(240, 240, 240));

        form.cbbCode->SetChecked(1, true);
        // With exactly one code checked, the name box moves to the same position, since its list
        // runs in parallel with the codes.
        EXPECT_EQ(form.cbbName->Value(), form.cbbCode->Values()[1]);
        EXPECT_EQ(form.cbbName->Text(), form.cbbName->Items()[1]);
        EXPECT_TRUE(form.pnl3->isVisible());

        // Two checked codes have no single name, so the whole name row is hidden.
        form.cbbCode->SetChecked(2, true);
        EXPECT_FALSE(form.pnl3->isVisible());

        form.cbbCode->SetChecked(1, false);
        EXPECT_TRUE(form.pnl3->isVisible());
        // The name follows the code that is still checked, position 2, and not the one checked
        // first.
        EXPECT_EQ(form.cbbName->Value(), form.cbbCode->Values()[2]);

        form.cbbCode->SetChecked(2, false);
        EXPECT_EQ(form.cbbName->ItemIndex(), -1) << "no code, no name";
        form.reject();
    });
    AddSchemeItems(QStringLiteral("1"));
    EXPECT_EQ(shows, 1);
}

TEST_F(ItemEditorTest, RateKeyFilter)
{
    TfrmkyZzsjspzDset form;
    form.show();
    QTest::keyClicks(form.edtJtbl, QStringLiteral("-12.5"));
    EXPECT_EQ(form.edtJtbl->text(), QStringLiteral("-12.5"));
    EXPECT_TRUE(messages.empty());

    for (const QString& key : {QStringLiteral("a"), QStringLiteral(" "), QStringLiteral("%"), QStringLiteral("中")}) {
        messages.clear();
        // A key with a text of its own, as a keyboard layout may send it.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, key);
        // sendEvent delivers at once, so the event can live on the stack and the checks can follow
        // directly.
        QApplication::sendEvent(form.edtJtbl, &press);
        EXPECT_EQ(form.edtJtbl->text(), QStringLiteral("-12.5")) << key.toStdString();
        ASSERT_EQ(messages.size(), 1u) << key.toStdString();
        EXPECT_EQ(messages[0].text, QStringLiteral("只能输入数字"));
        EXPECT_EQ(messages[0].caption, QStringLiteral("输入内容不合法"));
        EXPECT_EQ(messages[0].flags, 48);
    }
    // Editing keys still work.
    messages.clear();
    // Backspace turns -12.5 into -12. with its dot kept, then Home and Delete take the minus sign,
    // which leaves "12.".
    QTest::keyClick(form.edtJtbl, Qt::Key_Backspace);
    QTest::keyClick(form.edtJtbl, Qt::Key_Home);
    QTest::keyClick(form.edtJtbl, Qt::Key_Delete);
    EXPECT_EQ(form.edtJtbl->text(), QStringLiteral("12."));
    EXPECT_TRUE(messages.empty());
}

TEST_F(ItemEditorTest, EnterSkipsReadOnlyValueBoxes)
{
    const RecordsetPtr items = ItemsOf(QStringLiteral("1"));
    ASSERT_TRUE(items && items->RecordCount() > 0);
    OnShow([](TfrmkyZzsjspzDset& form) {
        // QApplication reports a focus widget just for the active window, so the form has to be
        // activated before focus can be followed.
        QApplication::setActiveWindow(&form);
        form.cbbJtbz->setFocus();
        QTest::keyClick(form.cbbJtbz, Qt::Key_Return);
        EXPECT_EQ(QApplication::focusWidget(), form.cbbJmdm);
        // The name box is read-only in edit mode and is passed over; the code box is not a
        // value box and takes the focus.
        QTest::keyClick(form.cbbJmdm, Qt::Key_Return);
        EXPECT_EQ(QApplication::focusWidget(), form.cbbCode);
        QTest::keyClick(form.cbbCode, Qt::Key_Return);
        EXPECT_EQ(QApplication::focusWidget(), form.BBtnOK);
        EXPECT_EQ(form.result(), 0) << "Enter moved on; it saved nothing";
        form.reject();
    });
    items->MoveFirst();
    EXPECT_FALSE(EditSchemeItems(items, items->Text(QStringLiteral("L_SX")), QStringLiteral("1"), QString()));
    EXPECT_EQ(shows, 1);
    // Together with the result of 0 this shows that Enter on the way to the OK button sent no
    // update.
    EXPECT_TRUE(ParamsOf("updateZzsjsfapz").empty());
}
