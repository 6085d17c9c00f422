// Validation on OK, the three saves and the entry routines, against a real store.
#include "ItemEditorFixture.h"

#include <QDir>
#include <QLabel>
#include <pugixml.hpp>

namespace {

// Caption of the messages raised by validation and by saving. Refused reads use the editor's title
// instead, which lets the tests tell the two sources apart.
const QString kHint = QStringLiteral("提示");

// The codes offered for adding to a template, in list order.
QStringList Offered(TfrmkyZzsjspzDset& form)
{
    return form.cbbCode->Values().List();
}

}  // namespace

// Runs the whole table in one open editor. A rule that fails shows one message, puts the focus on
// the control concerned and keeps the dialog open.
TEST_F(ItemEditorTest, ValidationRulesInOrder)
{
    struct Case {
        const char* flag;  // nullptr: no flag selected
        const char* rate;
        const char* message;  // nullptr: the rules pass
        // Set for an empty rate, a rate out of range and a forbidden zero. A text that is no
        // number stays in the edit.
        bool rateEmptied;
    };
    // A case with an empty message expects this text with its rate filled in, so "5-" gives
    // 增值税计提比例[5-]不是有效的数字.
    const QString notNumber = QStringLiteral("增值税计提比例[%1]不是有效的数字");
    // The limits 0 and 100 are themselves allowed, while -0.01 and 100.01 are not. Zero is then
    // refused for flags 1, 2, 4 and 7 and accepted for 0, 5, 6, 10 and 11, so this group is not
    // the one that locks the relief code: 5 and 6 lock it but may have a zero rate. "0.0" counts
    // as zero because the value is compared, not the text.
    const Case cases[] = {
        {nullptr, "5", "增值税计标志不能为空或全部", false},
        {"0", "", "增值税计提比例不能为空", true},
        {"0", "   ", "增值税计提比例不能为空", true},
        {"0", "-1", "增值税计提比例请维护在[0-100]", true},
        {"0", "-0.01", "增值税计提比例请维护在[0-100]", true},
        {"0", "100.01", "增值税计提比例请维护在[0-100]", true},
        {"0", "100", nullptr, false},
        {"1", "100", nullptr, false},
        {"0", "0", nullptr, false},
        {"5", "0", nullptr, false},
        {"6", "0", nullptr, false},
        {"10", "0", nullptr, false},
        {"11", "0", nullptr, false},
        {"1", "0", "计提类的计税配置方案计提比例不能为0", true},
        {"2", "0.0", "计提类的计税配置方案计提比例不能为0", true},
        {"4", "0", "计提类的计税配置方案计提比例不能为0", true},
        {"7", "0", "计提类的计税配置方案计提比例不能为0", true},
        {"1", "0.0001", nullptr, false},
        {"0", "1.2.3", "", false},
        {"0", "-", "", false},
        {"0", ".", "", false},
        {"0", "5-", "", false},
    };
    // Capturing by reference is fine here: the steps run during AddSchemeItems below, while the
    // table is still alive.
    OnShow([&](TfrmkyZzsjspzDset& form) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.flag ? c.flag : "(none)") + " / [" + c.rate + "]");
            messages.clear();
            if (c.flag)
                form.cbbJtbz->SetValue(QString::fromLatin1(c.flag));
            else
                form.cbbJtbz->SetItemIndex(-1);
            // setText goes round the key filter of the edit, which is how a text of blanks can get
            // in at all.
            form.edtJtbl->setText(QString::fromLatin1(c.rate));
            ClickOk(form);
            // No code is checked: rules that pass reach a save that has nothing to do.
            EXPECT_EQ(form.result(), 0);
            EXPECT_TRUE(form.isVisible());
            if (!c.message) {
                EXPECT_TRUE(messages.empty());
                EXPECT_EQ(form.edtJtbl->text(), QString::fromLatin1(c.rate));
                continue;
            }
            ASSERT_EQ(messages.size(), 1u);
            const QString expected =
                *c.message ? QString::fromUtf8(c.message) : notNumber.arg(QString::fromLatin1(c.rate));
            EXPECT_EQ(messages[0].text, expected);
            EXPECT_EQ(messages[0].caption, kHint);
            EXPECT_EQ(messages[0].flags, 48);
            EXPECT_EQ(form.edtJtbl->text(), c.rateEmptied ? QString() : QString::fromLatin1(c.rate));
            // focusWidget of the form remembers the focused child even when the window is not the
            // active one, so nothing needs activating here.
            if (!c.flag)
                EXPECT_EQ(form.focusWidget(), form.cbbJtbz);
            else
                EXPECT_EQ(form.focusWidget(), form.edtJtbl);
        }
        form.reject();
    });
    EXPECT_FALSE(AddSchemeItems(QStringLiteral("1")));
    EXPECT_TRUE(ParamsOf("AddZzsjsfapz").empty());
}

TEST_F(ItemEditorTest, AddThreeCodesInOneGo)
{
    QStringList codes;
    OnShow([&](TfrmkyZzsjspzDset& form) {
        ASSERT_GE(Offered(form).size(), 3);
        // Noted while the editor is open, because the checks after the call need the codes in list
        // order.
        codes = Offered(form).mid(0, 3);
        for (int i = 0; i < 3; ++i)
            form.cbbCode->SetChecked(i, true);
        // The flag has to come before the relief code: choosing a flag runs the lock rule, and a
        // locking one would clear a code set earlier. Flag 10 leaves the box free.
        ChooseFlag(form, QStringLiteral("10"));
        form.cbbJmdm->SetValue(QStringLiteral("0001011610"));
        TypeRate(form, QStringLiteral("6.50"));
        // No reject follows. A save that succeeds closes the dialog itself, and its result makes
        // AddSchemeItems return true.
        ClickOk(form);
    });
    EXPECT_TRUE(AddSchemeItems(QStringLiteral("2")));
    EXPECT_EQ(EditTemplateId, QStringLiteral("2"));

    const std::vector<std::string> params = ParamsOf("AddZzsjsfapz");
    // One call goes out for each checked code, in list order, all with the same flag, rate and
    // relief code.
    ASSERT_EQ(params.size(), 3u);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(params[size_t(i)], "<Param l_id=\"2\" vc_code=\"" + codes[i].toStdString()
                                         + "\" l_jtbz=\"10\" en_zzsl=\"6.50\" vc_jmsxzdm=\"0001011610\"/>");
    // The script records calls in order, so the first entry shows what the editor asked for before
    // anything else.
    EXPECT_EQ(script->calls.front().method, "HostDictionary") << "flags are read first";

    const RecordsetPtr items = ItemsOf(QStringLiteral("2"));
    for (const QString& code : codes) {
        ASSERT_TRUE(Find(items, code)) << code.toStdString();
        EXPECT_EQ(items->Text(QStringLiteral("L_JTBZ")), QStringLiteral("10"));
        EXPECT_DOUBLE_EQ(items->Value(QStringLiteral("EN_ZZSL")).toDouble(), 6.5);
        EXPECT_EQ(items->Text(QStringLiteral("VC_JMSXZDM")), QStringLiteral("0001011610"));
    }
}

TEST_F(ItemEditorTest, AddStopsAtFirstRefusalWithText)
{
    int adds = 0;
    // Forwarding through the store's own transport goes past the script, so the handler below does
    // not call itself.
    std::shared_ptr<vat::Transport> real = store->transport;
    // Refuses just the second add and passes the others on, so the first code really lands in the
    // store and can be looked up afterwards.
    script->On("AddZzsjsfapz", [&](const std::string& param, std::string& reply, std::string& error) {
        if (++adds == 2) {
            error = "属性代码已存在";
            return -1;
        }
        return real->Call("AddZzsjsfapz", param, reply, error);
    });
    QStringList codes;
    OnShow([&](TfrmkyZzsjspzDset& form) {
        codes = Offered(form).mid(0, 3);
        // Checks several codes at once from a comma-separated list, with the same effect on the
        // save as checking them one by one.
        form.cbbCode->SetCheckedValues(codes.join(QLatin1Char(',')));
        TypeRate(form, QStringLiteral("3"));
        ClickOk(form);
    });
    // One stored code is enough for true, even though a message was shown on the way. The caller
    // thus learns that the template has changed.
    EXPECT_TRUE(AddSchemeItems(QStringLiteral("1"))) << "the first code was added";
    EXPECT_EQ(adds, 2) << "the third code is not tried";
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, QStringLiteral("属性代码已存在"));
    EXPECT_EQ(messages[0].caption, kHint);
    // A failed save uses 16 where validation and refused reads use 48.
    EXPECT_EQ(messages[0].flags, 16);
    const RecordsetPtr items = ItemsOf(QStringLiteral("1"));
    // Nothing is rolled back: the first code stays, the refused one and the untried one are
    // absent.
    EXPECT_TRUE(Find(items, codes[0]));
    EXPECT_FALSE(Find(items, codes[1]));
    EXPECT_FALSE(Find(items, codes[2]));
}

TEST_F(ItemEditorTest, AddGoesOnAfterSilentRefusal)
{
    int adds = 0;
    std::shared_ptr<vat::Transport> real = store->transport;
    // The first add fails without setting an error text. That is the difference from the refusal
    // with a text, which ends the loop: here the second code is still sent.
    script->On("AddZzsjsfapz", [&](const std::string& param, std::string& reply, std::string& error) {
        if (++adds == 1)
            return -1;
        return real->Call("AddZzsjsfapz", param, reply, error);
    });
    OnShow([&](TfrmkyZzsjspzDset& form) {
        form.cbbCode->SetChecked(0, true);
        form.cbbCode->SetChecked(1, true);
        TypeRate(form, QStringLiteral("3"));
        ClickOk(form);
    });
    // The first code was refused and the second stored, which again counts as success.
    EXPECT_TRUE(AddSchemeItems(QStringLiteral("1")));
    EXPECT_EQ(adds, 2);
    EXPECT_TRUE(messages.empty());
}

TEST_F(ItemEditorTest, AddWithEveryCodeRefusedStaysOpen)
{
    // Applies to each add, so nothing can be stored and the dialog has no reason to close.
    script->Refuse("AddZzsjsfapz", "方案模板[9]不存在");
    int clicks = 0;
    OnShow([&](TfrmkyZzsjspzDset& form) {
        form.cbbCode->SetChecked(0, true);
        TypeRate(form, QStringLiteral("3"));
        ClickOk(form);
        // Counts that the steps got past the click, so the checks inside the lambda are known to
        // have run.
        ++clicks;
        EXPECT_TRUE(form.isVisible());
        EXPECT_EQ(form.edtJtbl->text(), QStringLiteral("3")) << "input kept";
        // The failed save leaves the dialog open, so the steps have to end it themselves.
        form.reject();
    });
    EXPECT_FALSE(AddSchemeItems(QStringLiteral("1")));
    EXPECT_EQ(clicks, 1);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].flags, 16);
}

TEST_F(ItemEditorTest, AddWithoutOfferedCodesSavesNothing)
{
    // A proper row set with its fields but no rows. The read succeeds, so the editor opens with
    // both lists empty.
    script->Reply("ZzsjsfapzVc_code_item",
                  R"(<rowset><fields><field name="SXDMMC" type="string"/><field name="VC_CODE" type="string"/>)"
                  R"(<field name="VC_NAME_HS" type="string"/></fields></rowset>)");
    OnShow([&](TfrmkyZzsjspzDset& form) {
        EXPECT_EQ(form.cbbCode->Items().Count(), 0);
        EXPECT_EQ(form.cbbName->Items().Count(), 0);
        // A valid rate takes the click past validation, so it is the save that finds nothing to
        // send. It does so without a message.
        TypeRate(form, QStringLiteral("3"));
        ClickOk(form);
        EXPECT_TRUE(form.isVisible());
        form.reject();
    });
    EXPECT_FALSE(AddSchemeItems(QStringLiteral("1")));
    EXPECT_EQ(shows, 1);
    EXPECT_TRUE(messages.empty());
    EXPECT_TRUE(ParamsOf("AddZzsjsfapz").empty());
}

TEST_F(ItemEditorTest, ReadRefusedWithTextOpensNoDialog)
{
    // ItemsOf asks the store directly, so the script's refusals and its list of calls are not
    // affected by it.
    const RecordsetPtr items = ItemsOf(QStringLiteral("1"));
    script->Refuse("Zzsjsfapz_item", "方案模板[1]不存在");
    script->Refuse("ZzsjsfapzVc_code_item", "方案模板[1]不存在");
    // The steps are empty, but the handler is still needed: it counts the shows, and the test
    // expects none.
    OnShow([](TfrmkyZzsjspzDset&) {});
    // Edit and view read the item with one method and add reads the offered codes with another, so
    // both are refused above. Each of the three routines gives up before showing the dialog.
    EXPECT_FALSE(EditSchemeItems(items, QStringLiteral("1"), QStringLiteral("1"), QString()));
    EXPECT_FALSE(ViewSchemeItem(items, QStringLiteral("1"), QStringLiteral("1")));
    EXPECT_FALSE(AddSchemeItems(QStringLiteral("1")));
    EXPECT_EQ(shows, 0);
    ASSERT_EQ(messages.size(), 3u);
    for (const Message& m : messages) {
        EXPECT_EQ(m.text, QStringLiteral("方案模板[1]不存在"));
        // The editor's title and not the hint caption, since the refusal comes from a read.
        EXPECT_EQ(m.caption, QStringLiteral("计税配置方案"));
        EXPECT_EQ(m.flags, 48);
    }
}

TEST_F(ItemEditorTest, ReadRefusedSilentlyOpensEmptyDialog)
{
    const RecordsetPtr items = ItemsOf(QStringLiteral("1"));
    // An empty refusal text is not treated as a reason to stop: the editor opens without a message
    // and keeps the values it was created with.
    script->Refuse("Zzsjsfapz_item", "");
    OnShow([](TfrmkyZzsjspzDset& form) {
        EXPECT_EQ(form.cbbCode->Items().Count(), 0);
        EXPECT_EQ(form.edtJtbl->text(), QString());
        EXPECT_EQ(form.cbbJtbz->Value(), QStringLiteral("0"));
        form.reject();
    });
    EXPECT_FALSE(EditSchemeItems(items, QStringLiteral("1"), QStringLiteral("1"), QString()));
    EXPECT_EQ(shows, 1);
    EXPECT_TRUE(messages.empty());
}

TEST_F(ItemEditorTest, EditOneItem)
{
    const RecordsetPtr items = ItemsOf(QStringLiteral("1"));
    ASSERT_TRUE(items && items->RecordCount() > 1);
    // Positions count from 1. Taking the second row shows that the editor loads the item named by
    // `sx` and does not simply take the first.
    items->SetAbsolutePosition(2);
    const QString sx = items->Text(QStringLiteral("L_SX"));
    const QString code = items->Text(QStringLiteral("VC_CODE"));
    const QString name = items->Text(QStringLiteral("VC_NAME_HS"));
    const QString flag = items->Text(QStringLiteral("L_JTBZ"));
    const double rate = items->Value(QStringLiteral("EN_ZZSL")).toDouble();

    OnShow([&](TfrmkyZzsjspzDset& form) {
        EXPECT_EQ(form.EditMode, TfrmkyZzsjspzDset::ModeEdit);
        EXPECT_EQ(form.LabelTitle->text(), QStringLiteral("计税配置方案_编辑"));
        EXPECT_FALSE(form.LabelTitle->isVisible());
        EXPECT_EQ(form.LabelDesc->text(), QStringLiteral("计税配置方案"));
        // The loaded item appears as the one checked code, and the name box follows it as in add
        // mode.
        EXPECT_EQ(form.cbbCode->CheckedValues(), code);
        EXPECT_EQ(form.cbbName->Value(), code);
        EXPECT_EQ(form.cbbName->Text(), name);
        EXPECT_EQ(form.cbbJtbz->Value(), flag);
        // Compared as numbers, because the edit and the store may write the same rate differently.
        EXPECT_DOUBLE_EQ(form.edtJtbl->text().toDouble(), rate);
        // An item keeps its code and name in edit mode, so these two boxes are locked while flag
        // and rate stay open.
        EXPECT_TRUE(form.cbbCode->ReadOnly());
        EXPECT_TRUE(form.cbbName->ReadOnly());
        EXPECT_EQ(form.cbbCode->Color(), QColor(240, 240, 240));
        EXPECT_FALSE(form.cbbJtbz->ReadOnly());
        EXPECT_FALSE(form.edtJtbl->isReadOnly());

        // Flag 11 comes first because the loaded flag might lock the relief code. Under 11 the
        // code set next is kept.
        ChooseFlag(form, QStringLiteral("11"));
        form.cbbJmdm->SetValue(QStringLiteral("0001011612"));
        TypeRate(form, QStringLiteral("06"));
        ClickOk(form);
    });
    EXPECT_TRUE(EditSchemeItems(items, sx, QStringLiteral("1"), QString()));
    EXPECT_EQ(EditItemSx, sx);

    const std::vector<std::string> params = ParamsOf("updateZzsjsfapz");
    // The update is sent once, with the rate as typed: "06" in the call, 6.0 in the store.
    ASSERT_EQ(params.size(), 1u);
    EXPECT_EQ(params[0], "<Param l_id=\"1\" l_sx=\"" + sx.toStdString()
                             + "\" l_jtbz=\"11\" en_zzsl=\"06\" vc_jmsxzdm=\"0001011612\"/>");
    // A single edit names its item by l_sx alone, so the code must not appear in the call.
    EXPECT_EQ(params[0].find("vc_code"), std::string::npos);
    EXPECT_EQ(ParamsOf("Zzsjsfapz_item").at(0), "<Param l_id=\"1\" l_sx=\"" + sx.toStdString() + "\"/>");

    // Read anew, because `items` still holds the rows as they were before the save.
    const RecordsetPtr after = ItemsOf(QStringLiteral("1"));
    ASSERT_TRUE(Find(after, code));
    EXPECT_EQ(after->Text(QStringLiteral("L_JTBZ")), QStringLiteral("11"));
    EXPECT_DOUBLE_EQ(after->Value(QStringLiteral("EN_ZZSL")).toDouble(), 6.0);
    EXPECT_EQ(after->Text(QStringLiteral("VC_JMSXZDM")), QStringLiteral("0001011612"));
}

TEST_F(ItemEditorTest, EditRefusedKeepsDialogOpen)
{
    const RecordsetPtr items = ItemsOf(QStringLiteral("1"));
    items->MoveFirst();
    // The rate 5 passes the editor's own rules, so this refusal comes from the call and takes the
    // path of a failed save.
    script->Refuse("updateZzsjsfapz", "计提比例[5]超出范围");
    OnShow([&](TfrmkyZzsjspzDset& form) {
        TypeRate(form, QStringLiteral("5"));
        ClickOk(form);
        EXPECT_TRUE(form.isVisible());
        // The typed rate survives the refusal, so the user can correct it and press OK again.
        EXPECT_EQ(form.edtJtbl->text(), QStringLiteral("5"));
        form.reject();
    });
    EXPECT_FALSE(EditSchemeItems(items, items->Text(QStringLiteral("L_SX")), QStringLiteral("1"), QString()));
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, QStringLiteral("计提比例[5]超出范围"));
    EXPECT_EQ(messages[0].caption, kHint);
    EXPECT_EQ(messages[0].flags, 16);
}

TEST_F(ItemEditorTest, EditLoadsFlagThatLocksReliefCode)
{
    const RecordsetPtr items = ItemsOf(QStringLiteral("1"));
    ASSERT_TRUE(Find(items, items->Text(QStringLiteral("VC_CODE"))));
    // Make the first item an accrual item with a rate, then open it.
    items->MoveFirst();
    const QString sx = items->Text(QStringLiteral("L_SX"));
    std::string reply, error;
    // Goes straight to the store, so the script does not record this update as one made by the
    // editor. A rate of 5 is used because flag 1 does not allow zero.
    ASSERT_GE(store->transport->Call("updateZzsjsfapz",
                                     "<Param l_id=\"1\" l_sx=\"" + sx.toStdString()
                                         + "\" l_jtbz=\"1\" en_zzsl=\"5\" vc_jmsxzdm=\"\"/>",
                                     reply, error),
              0)
        << error;
    OnShow([](TfrmkyZzsjspzDset& form) {
        EXPECT_EQ(form.cbbJtbz->Value(), QStringLiteral("1"));
        // The lock applies as soon as the item is loaded, without the user choosing a flag.
        EXPECT_FALSE(form.cbbJmdm->isEnabled());
        form.reject();
    });
    // `items` dates from before the update, but the editor reads the item again by `sx`, so it
    // shows the new flag.
    EditSchemeItems(items, sx, QStringLiteral("1"), QString());
    EXPECT_EQ(shows, 1);
}

TEST_F(ItemEditorTest, BatchEditThreeItems)
{
    const RecordsetPtr items = ItemsOf(QStringLiteral("1"));
    ASSERT_TRUE(items && items->RecordCount() >= 3);
    QStringList codes;
    for (int i = 1; i <= 3; ++i) {
        items->SetAbsolutePosition(i);
        codes.append(items->Text(QStringLiteral("VC_CODE")));
    }
    // A quoted, comma-separated list. The fact that it is not empty is what makes EditSchemeItems
    // open in batch mode.
    const QString list = QStringLiteral("'%1','%2','%3'").arg(codes[0], codes[1], codes[2]);
    // The loop left the rows at position 3. The call below takes its `sx` from the first row.
    items->MoveFirst();
    const QString sx = items->Text(QStringLiteral("L_SX"));

    OnShow([&](TfrmkyZzsjspzDset& form) {
        EXPECT_EQ(form.EditMode, TfrmkyZzsjspzDset::ModeBatch);
        EXPECT_EQ(form.LabelDesc->text(), QStringLiteral("计税配置方案_批量多科目编辑"));
        EXPECT_EQ(form.LabelTitle->text(), QStringLiteral("计税配置方案_批量多科目编辑"));
        for (QWidget* w : {static_cast<QWidget*>(form.pnl3), static_cast<QWidget*>(form.pnl4)})
            EXPECT_FALSE(w->isVisible());
        // With the code and name rows hidden, the three value rows start at 20 and follow 32
        // apart: 20, 52 and 84. A label sits 3 below the top of its box.
        EXPECT_EQ(form.cbbJtbz->y(), 20);
        EXPECT_EQ(form.Label1->y(), 23);
        EXPECT_EQ(form.edtJtbl->y(), 52);
        EXPECT_EQ(form.Label4->y(), 55);
        EXPECT_EQ(form.cbbJmdm->y(), 84);
        EXPECT_EQ(form.Label3->y(), 87);
        EXPECT_EQ(form.pnl1->y(), 0) << "the value rows take the whole body";
        // The selected items may differ, so the batch starts from defaults and not from the values
        // of one of them.
        EXPECT_EQ(form.cbbJtbz->Value(), QStringLiteral("0"));
        EXPECT_EQ(form.cbbJmdm->Value(), QString());
        EXPECT_EQ(form.edtJtbl->text(), QString());
        // Fatal for the idea of batch mode if it fails: no item is read, since none could stand
        // for all three.
        EXPECT_TRUE(script->calls.size() == 2) << "only flags and relief codes were read";

        // The flag was left at 0, which does not lock the relief code, so the value set here is
        // sent.
        form.cbbJmdm->SetValue(QStringLiteral("0001011701"));
        TypeRate(form, QStringLiteral("2.25"));
        ClickOk(form);
    });
    EXPECT_TRUE(EditSchemeItems(items, sx, QStringLiteral("1"), list));
    EXPECT_EQ(BatchCodeList, list);

    const std::vector<std::string> params = ParamsOf("updateZzsjsfapzBatch");
    // All three codes go out in a single call, unlike adding, which sends one call for each code.
    ASSERT_EQ(params.size(), 1u);
    // Every value is escaped, the quotes of the list too; the server reads the list back whole.
    QString escapedList = list;
    // For codes A and B the list 'A','B' travels as &apos;A&apos;,&apos;B&apos;.
    escapedList.replace(QLatin1Char('\''), QStringLiteral("&apos;"));
    EXPECT_EQ(params[0], "<Param l_id=\"1\" vc_code=\"" + escapedList.toStdString()
                             + "\" l_jtbz=\"0\" en_zzsl=\"2.25\" vc_jmsxzdm=\"0001011701\"/>");
    // A batch names its items by code, so l_sx is left out even though the routine was given one.
    EXPECT_EQ(params[0].find("l_sx"), std::string::npos);

    const RecordsetPtr after = ItemsOf(QStringLiteral("1"));
    // The three items now carry the same flag, rate and relief code, which shows that the store
    // took the list apart correctly.
    for (const QString& code : codes) {
        ASSERT_TRUE(Find(after, code));
        EXPECT_EQ(after->Text(QStringLiteral("L_JTBZ")), QStringLiteral("0"));
        EXPECT_DOUBLE_EQ(after->Value(QStringLiteral("EN_ZZSL")).toDouble(), 2.25);
        EXPECT_EQ(after->Text(QStringLiteral("VC_JMSXZDM")), QStringLiteral("0001011701"));
    }
}

TEST_F(ItemEditorTest, EditWithEmptyItemRowsDoesNothing)
{
    // The extra filter matches nothing, which gives a real row set without rows. The two
    // assertions below keep the test honest should that change.
    RecordsetPtr empty = Query("getZzsjsfapz", QStringLiteral("<Param l_id=\"1\" sclb=\"99\"/>"));
    ASSERT_TRUE(empty);
    ASSERT_EQ(empty->RecordCount(), 0);
    const RecordsetPtr items = ItemsOf(QStringLiteral("1"));
    items->MoveFirst();
    const QString sx = items->Text(QStringLiteral("L_SX"));
    const QString code = items->Text(QStringLiteral("VC_CODE"));
    struct Case {
        RecordsetPtr rows;
        QString list;
    };
    // Covers both kinds of missing rows, an empty set and a null pointer, once as a single edit
    // and once as a batch.
    const Case cases[] = {{empty, QString()}, {nullptr, QString()}, {empty, "'" + code + "'"}, {nullptr, "'" + code + "'"}};
    for (const Case& c : cases) {
        // OnShow sets the count back to 0, so it is 1 again after each pass.
        OnShow([&](TfrmkyZzsjspzDset& form) {
            TypeRate(form, QStringLiteral("5"));
            // The rate is valid, so OK gets past validation. With no item rows nothing is sent, no
            // message appears and the dialog stays open.
            ClickOk(form);
            EXPECT_TRUE(form.isVisible());
            form.reject();
        });
        EXPECT_FALSE(EditSchemeItems(c.rows, sx, QStringLiteral("1"), c.list));
        EXPECT_EQ(shows, 1);
    }
    EXPECT_TRUE(messages.empty());
    EXPECT_TRUE(ParamsOf("updateZzsjsfapz").empty());
    EXPECT_TRUE(ParamsOf("updateZzsjsfapzBatch").empty());
}

TEST_F(ItemEditorTest, ViewShowsItemReadOnly)
{
    const RecordsetPtr items = ItemsOf(QStringLiteral("1"));
    items->SetAbsolutePosition(3);
    const QString sx = items->Text(QStringLiteral("L_SX"));
    const QString code = items->Text(QStringLiteral("VC_CODE"));
    // Leaving by the close button, by Esc and by the window's close box.
    const std::function<void(TfrmkyZzsjspzDset&)> leave[] = {
        [](TfrmkyZzsjspzDset& f) { QTest::mouseClick(f.BBtnCancel, Qt::LeftButton); },
        [](TfrmkyZzsjspzDset& f) { QTest::keyClick(&f, Qt::Key_Escape); },
        [](TfrmkyZzsjspzDset& f) { f.close(); },
    };
    // Each way of leaving gets its own editor and must end with a result that ViewSchemeItem
    // reports as false.
    for (const auto& how : leave) {
        OnShow([&](TfrmkyZzsjspzDset& form) {
            EXPECT_EQ(form.EditMode, TfrmkyZzsjspzDset::ModeView);
            EXPECT_EQ(form.cbbCode->CheckedValues(), code);
            EXPECT_EQ(form.cbbName->Value(), code);
            // Read from `items` at this moment, so the check relies on the rows still standing at
            // position 3, where the test put them.
            EXPECT_EQ(form.cbbJtbz->Value(), items->Text(QStringLiteral("L_JTBZ")));
            EXPECT_FALSE(form.edtJtbl->text().isEmpty());
            EXPECT_TRUE(form.cbbCode->ReadOnly());
            EXPECT_TRUE(form.cbbName->ReadOnly());
            EXPECT_TRUE(form.cbbJtbz->ReadOnly());
            EXPECT_TRUE(form.cbbJmdm->ReadOnly());
            EXPECT_TRUE(form.edtJtbl->isReadOnly());
            // The same grey that marks locked boxes in the other modes. The rate edit is a plain
            // line edit, so its colour is read from the palette.
            EXPECT_EQ(form.cbbJtbz->Color(), QColor(240, 240, 240));
            EXPECT_EQ(form.edtJtbl->palette().color(QPalette::Base), QColor(240, 240, 240));
            EXPECT_FALSE(form.BBtnOK->isVisible());
            EXPECT_EQ(form.BBtnCancel->text(), QStringLiteral("关闭"));
            // Typing into the locked rate changes nothing.
            QTest::keyClicks(form.edtJtbl, QStringLiteral("9"));
            how(form);
            // The dialog has closed itself here. The steps need no reject, and the seam passes on
            // the result it was left with.
            EXPECT_FALSE(form.isVisible());
        });
        EXPECT_FALSE(ViewSchemeItem(items, sx, QStringLiteral("1")));
        EXPECT_EQ(shows, 1);
    }
    EXPECT_EQ(EditItemSx, sx);
    EXPECT_TRUE(ParamsOf("updateZzsjsfapz").empty());
}

// Pictures of the four modes for a person to look at: VAT_SCREENSHOT_DIR=/tmp items_tests
TEST_F(ItemEditorTest, Screenshots)
{
    const QString dir = qEnvironmentVariable("VAT_SCREENSHOT_DIR");
    // Without a folder the test is skipped and not passed, so a normal run shows that no pictures
    // were made.
    if (dir.isEmpty())
        GTEST_SKIP() << "set VAT_SCREENSHOT_DIR to write the pictures";
    const RecordsetPtr items = ItemsOf(QStringLiteral("1"));
    items->MoveFirst();
    const QString sx = items->Text(QStringLiteral("L_SX"));
    QString name;
    // `name` is captured by reference and set before each call below, so the one handler writes
    // four differently named files.
    OnShow([&](TfrmkyZzsjspzDset& form) {
        // A checked code and a typed rate make the add picture look like an editor in use. The
        // other modes are drawn as they open.
        if (form.EditMode == TfrmkyZzsjspzDset::ModeAdd) {
            form.cbbCode->SetChecked(0, true);
            TypeRate(form, QStringLiteral("6.5"));
        }
        const QString path = QDir(dir).filePath(QStringLiteral("items_%1.png").arg(name));
        EXPECT_TRUE(form.grab().save(path)) << path.toStdString();
        form.reject();
    });
    name = QStringLiteral("view");
    ViewSchemeItem(items, sx, QStringLiteral("1"));
    name = QStringLiteral("add");
    AddSchemeItems(QStringLiteral("1"));
    name = QStringLiteral("edit");
    EditSchemeItems(items, sx, QStringLiteral("1"), QStringLiteral(""));
    name = QStringLiteral("batch");
    // The codes need not exist: batch mode reads no item, and the dialog is rejected before
    // anything could be saved.
    EditSchemeItems(items, sx, QStringLiteral("1"), QStringLiteral("'a','b'"));
    EXPECT_EQ(shows, 4);
}

TEST_F(ItemEditorTest, FailureInsideTheCallReportsSaveError)
{
    const RecordsetPtr items = ItemsOf(QStringLiteral("1"));
    items->MoveFirst();
    const QString sx = items->Text(QStringLiteral("L_SX"));
    int adds = 0;
    // Something that is no refusal at all escapes from the call.
    script->On("AddZzsjsfapz", [&](const std::string&, std::string&, std::string&) -> int { ++adds; throw 42; });
    script->On("updateZzsjsfapz", [](const std::string&, std::string&, std::string&) -> int { throw 42; });
    OnShow([](TfrmkyZzsjspzDset& form) {
        if (form.EditMode == TfrmkyZzsjspzDset::ModeAdd) {
            form.cbbCode->SetChecked(0, true);
            // The second code is there to show that the loop ends after the exception, whereas a
            // silent refusal would let it go on.
            form.cbbCode->SetChecked(1, true);
        }
        TypeRate(form, QStringLiteral("5"));
        ClickOk(form);
        // The exception is turned into a message, and the dialog stays open as after a refused
        // save.
        EXPECT_TRUE(form.isVisible());
        form.reject();
    });
    EXPECT_FALSE(AddSchemeItems(QStringLiteral("1")));
    EXPECT_EQ(adds, 1) << "the loop stops";
    EXPECT_FALSE(EditSchemeItems(items, sx, QStringLiteral("1"), QString()));
    // One message from the add and one from the edit, both with the general text because the
    // exception carries none.
    ASSERT_EQ(messages.size(), 2u);
    for (const Message& m : messages) {
        EXPECT_EQ(m.text, QStringLiteral("保存信息时出错"));
        EXPECT_EQ(m.caption, kHint);
        EXPECT_EQ(m.flags, 16);
    }
}

TEST_F(ItemEditorTest, ReservedCharactersInValuesAreEscaped)
{
    // Holds the five characters that XML reserves, after an ordinary digit, and is used as
    // template, item and code alike.
    const QString odd = QStringLiteral("1\"<&>'");
    const std::string escaped = "1&quot;&lt;&amp;&gt;&apos;";
    // Refusals without a text let the editor open on values the store doesn't know, and the script
    // still records what was sent.
    script->Refuse("Zzsjsfapz_item", "");
    script->Refuse("ZzsjsfapzVc_code_item", "");
    script->Refuse("AddZzsjsfapz", "");
    script->Refuse("updateZzsjsfapz", "");
    const RecordsetPtr items = ItemsOf(QStringLiteral("1"));
    OnShow([&](TfrmkyZzsjspzDset& form) {
        if (form.EditMode == TfrmkyZzsjspzDset::ModeAdd) {
            // The offered list is empty after the refused read, so the odd code is added by hand
            // and becomes position 0.
            form.cbbCode->AddItemValue(odd, odd);
            form.cbbCode->SetChecked(0, true);
        }
        TypeRate(form, QStringLiteral("5"));
        ClickOk(form);
        form.reject();
    });
    EXPECT_FALSE(AddSchemeItems(odd));
    // The rows come from a real template because a save needs item rows. The identifiers sent are
    // the ones passed here.
    EXPECT_FALSE(EditSchemeItems(items, odd, odd, QString()));

    // Comparing whole vectors also proves that each method was called exactly once.
    EXPECT_EQ(ParamsOf("ZzsjsfapzVc_code_item"), std::vector<std::string>({"<Param l_id=\"" + escaped + "\"/>"}));
    EXPECT_EQ(ParamsOf("Zzsjsfapz_item"),
              std::vector<std::string>({"<Param l_id=\"" + escaped + "\" l_sx=\"" + escaped + "\"/>"}));
    EXPECT_EQ(ParamsOf("AddZzsjsfapz"),
              std::vector<std::string>({"<Param l_id=\"" + escaped + "\" vc_code=\"" + escaped
                                        + "\" l_jtbz=\"0\" en_zzsl=\"5\" vc_jmsxzdm=\"\"/>"}));
    EXPECT_EQ(ParamsOf("updateZzsjsfapz"),
              std::vector<std::string>({"<Param l_id=\"" + escaped + "\" l_sx=\"" + escaped
                                        + "\" l_jtbz=\"0\" en_zzsl=\"5\" vc_jmsxzdm=\"\"/>"}));
    // A parser reads every value back as it was.
    for (const std::string& param : ParamsOf("updateZzsjsfapz")) {
        // Escaping is right just if it can be undone: the parser has to give back `odd` character
        // for character.
        pugi::xml_document doc;
        ASSERT_TRUE(doc.load_string(param.c_str()));
        EXPECT_EQ(QString::fromUtf8(doc.document_element().attribute("l_sx").value()), odd);
    }
}
