// Creating, editing and copying templates through the definition dialog, against a fresh demo
// store; scripted refusals where the store would not refuse.
#include "templates_fixture.h"

#include "templates/TemplateRoutines.h"

namespace {

using Routine = std::function<bool()>;

// Account sets still free in a fresh demo store, spelled as the list shows them: id, underscore,
// name. The steps find them by the prefix "9_" or "12_"; the underscore keeps a short id from
// matching a longer one.
const QString kFreeSet9 = QStringLiteral("9_绿色能源主题证券投资基金");
const QString kFreeSet12 = QStringLiteral("12_养老目标2035三年持有期基金");

// Parses the request, so attribute order and quoting do not matter. Gives -1 when AccountID is
// absent or the text is not XML, since the attribute list is then empty; a value that is no number
// makes std::stoi throw.
int IdOfRequest(const std::string& param)
{
    const ParsedDocument doc = ParseDocument(param);
    for (const auto& [name, value] : doc.attributes)
        if (name == "AccountID")
            return std::stoi(value);
    return -1;
}

class RoutinesTest : public TemplatesTest {};

// Each stage relies on the one before: create takes sets 9 and 12, the edit gives 12 back, and the
// copy can then take it. Reordering the stages would break the expected lists.
TEST_F(RoutinesTest, CreateEditAndCopyReachTheStore)
{
    // Create: the reserved id, the free account sets, the name trimmed.
    int created = 0;
    // Queued before the routine is called, because the routine returns after its dialog has
    // closed. The captured locals are still alive then, as the step runs inside that call.
    steps.push_back([&](TStatisticDefForm2& form) {
        created = form.TemplateId;
        EXPECT_GT(created, 3);
        EXPECT_EQ(form.focusWidget(), form.EdtMBName);
        EXPECT_EQ(Lines(form), (QStringList{kFreeSet9, kFreeSet12}));
        EXPECT_EQ(Lines(form, true), QStringList{});
        TypeName(form, QStringLiteral("  方案A  "));
        Tick(form, "9_");
        Tick(form, "12_");
        return PressOk(form);
    });
    ASSERT_TRUE(CreateTemplate("3", "1"));
    // Read back past the recorder, so the account-set request that Stored makes does not become
    // the last one recorded and back() below still yields the dialog's.
    StoredTemplate t = Stored(created);
    ASSERT_TRUE(t.found);
    EXPECT_EQ(t.name, QStringLiteral("方案A"));
    EXPECT_EQ(t.type, "1");
    EXPECT_EQ(t.accountSets, "9,12");
    EXPECT_EQ(ParamsOf("ZzsjsfapzAccount_UserZTItem").back(),
              "<Param AccountID=\"" + std::to_string(created) + "\" iFlag=\"1\"/>");

    // Edit: the name and the template's own sets come in; a new name and one set less go out.
    steps.push_back([&](TStatisticDefForm2& form) {
        EXPECT_EQ(form.TemplateId, created);
        EXPECT_EQ(form.EdtMBName->text(), QStringLiteral("方案A"));
        EXPECT_EQ(Lines(form, true), (QStringList{kFreeSet9, kFreeSet12}));
        TypeName(form, QStringLiteral("方案B"));
        // Unticking 12 while 9 stays ticked turns the stored list from "9,12" into "9" and frees
        // 12 for the copy below.
        Tick(form, "12_", false);
        return PressOk(form);
    });
    ASSERT_TRUE(UpdateTemplate(QString::number(created), QStringLiteral("方案A")));
    t = Stored(created);
    EXPECT_EQ(t.name, QStringLiteral("方案B"));
    EXPECT_EQ(t.accountSets, "9");
    EXPECT_EQ(ParamsOf("ZzsjsfapzAccount_UserZTItem").back(),
              "<Param AccountID=\"" + std::to_string(created) + "\" iFlag=\"2\"/>");

    // Copy template 1: a new id, the set freed by the edit, and the items come along.
    int copied = 0;
    steps.push_back([&](TStatisticDefForm2& form) {
        copied = form.TemplateId;
        // Set 9 still belongs to the edited template, so 12 alone is on offer; the sets of
        // template 1, the source, are not listed for its copy.
        EXPECT_EQ(Lines(form), QStringList{kFreeSet12});
        TypeName(form, QStringLiteral("股票型方案副本"));
        Tick(form, "12_");
        return PressOk(form);
    });
    ASSERT_TRUE(CopyTemplate("1", "1"));
    EXPECT_NE(copied, created);
    t = Stored(copied);
    EXPECT_EQ(t.name, QStringLiteral("股票型方案副本"));
    EXPECT_EQ(t.accountSets, "12");
    const QStringList sourceItems = ItemCodes(1);
    // Without this, two empty lists would compare equal and the check on the copied items would
    // prove nothing.
    EXPECT_FALSE(sourceItems.isEmpty());
    EXPECT_EQ(ItemCodes(copied), sourceItems);
    EXPECT_EQ(IdOfRequest(ParamsOf("ZzsjsfapzAccount_UserZTItem").back()), copied);
    EXPECT_EQ(ParamsOf("ZzsjsfapzAccount_UserZTItem").back().find("iFlag=\"3\"") != std::string::npos, true);

    EXPECT_EQ(shows, 3);
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST_F(RoutinesTest, CancelAtFirstShowSendsNothing)
{
    const struct {
        const char* name;
        Routine run;
    } routines[] = {
        {"create", [] { return CreateTemplate("1", "1"); }},
        {"update", [] { return UpdateTemplate("1", QStringLiteral("股票型基金计税方案")); }},
        {"copy", [] { return CopyTemplate("1", "1"); }},
    };
    // Create and copy ask for a new id even if the user then cancels; an id handed out but not
    // saved must not raise the highest one in the list.
    const int before = MaxTemplateId();
    for (const auto& r : routines) {
        SCOPED_TRACE(r.name);
        recorder->calls.clear();
        shows = 0;
        steps.push_back([](TStatisticDefForm2& form) {
            // A name and a set are entered first, so a routine that ignored the Cancel would have
            // a complete input to save.
            TypeName(form, QStringLiteral("不保存"));
            Tick(form, "12_");
            QTest::mouseClick(form.BtnCancel, Qt::LeftButton);
            return form.result();
        });
        EXPECT_FALSE(r.run());
        EXPECT_EQ(shows, 1);
        for (const char* save : {"Zzsjsfapz_Add", "Zzsjsfapz_Update", "Zzsjsfapz_Copy"})
            EXPECT_EQ(recorder->CountOf(save), 0) << save;
    }
    EXPECT_EQ(MaxTemplateId(), before);
    EXPECT_EQ(Stored(1).name, QStringLiteral("股票型基金计税方案"));
}

// The documents as sent: root, encoding, attribute names and values in order.
TEST_F(RoutinesTest, DocumentsCarryTheirAttributesInOrder)
{
    // Id 25 and three sets, all with flag 0 so that none starts out ticked. The steps tick 12 and
    // 15 and leave 13, so "12,15" proves that the ticked sets go out and not the whole list.
    recorder->Reply("ZzsjsfapzNewID", NewIdReply(25));
    recorder->Reply("ZzsjsfapzAccount_UserZTItem", AccountSetReply({{12, "基金甲", 0}, {13, "基金乙", 0}, {15, "基金丙", 0}}));
    bool hourglassWhileSaving = false;
    for (const char* save : {"Zzsjsfapz_Add", "Zzsjsfapz_Update", "Zzsjsfapz_Copy"})
        recorder->On(save, [&](const std::string&, std::string&, std::string&) {
            // The handler runs while the routine waits for its answer, which is the moment to look
            // at the cursor. Returning 0 lets the routine finish as a success.
            hourglassWhileSaving = HourglassShown();
            return 0;
        });
    using Attributes = std::vector<std::pair<std::string, std::string>>;
    const struct {
        const char* name;
        Routine run;
        const char* method;
        // The expected account-set request: create and copy send the new id 25 with iFlag 1 and 3,
        // the edit sends its own id 7 with iFlag 2.
        const char* request;
        const char* root;
        // A vector of pairs, so the comparison below also fails when the attributes come in
        // another order.
        Attributes attributes;
        bool hourglass;
    } cases[] = {
        {"create", [] { return CreateTemplate("3", "1"); }, "Zzsjsfapz_Add", "<Param AccountID=\"25\" iFlag=\"1\"/>",
         "NewAccount",
         {{"AccountID", "25"}, {"AccountName", "方案A"}, {"MbID", "3"}, {"sL_type", "1"}, {"ZTBH", "12,15"}}, true},
        {"update", [] { return UpdateTemplate("7", QStringLiteral("方案B")); }, "Zzsjsfapz_Update",
         "<Param AccountID=\"7\" iFlag=\"2\"/>", "AccountInfo",
         {{"AccountID", "7"}, {"AccountName", "方案A"}, {"ZTBH", "12,15"}}, false},
        {"copy", [] { return CopyTemplate("3", "2"); }, "Zzsjsfapz_Copy", "<Param AccountID=\"25\" iFlag=\"3\"/>",
         "NewAccount",
         {{"AccountID", "25"}, {"AccountName", "方案A"}, {"from_id", "3"}, {"from_id_type", "2"}, {"ZTBH", "12,15"}},
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        recorder->calls.clear();
        QString shownName;
        steps.push_back([&](TStatisticDefForm2& form) {
            shownName = form.EdtMBName->text();
            TypeName(form, QStringLiteral("  方案A  "));
            Tick(form, "12_");
            Tick(form, "15_");
            return PressOk(form);
        });
        ASSERT_TRUE(c.run());
        EXPECT_EQ(shownName, std::string(c.name) == "update" ? QStringLiteral("方案B") : QString());
        // Compared with a list of one, so a second request for the sets would fail as well.
        EXPECT_EQ(ParamsOf("ZzsjsfapzAccount_UserZTItem"), std::vector<std::string>{c.request});
        EXPECT_EQ(recorder->CountOf("ZzsjsfapzNewID"), std::string(c.name) == "update" ? 0 : 1);
        // The id request comes first, with an empty parameter.
        if (std::string(c.name) != "update") {
            EXPECT_EQ(recorder->calls.front().method, "ZzsjsfapzNewID");
            EXPECT_EQ(recorder->calls.front().param, "");
        }
        const std::vector<std::string> sent = ParamsOf(c.method);
        ASSERT_EQ(sent.size(), 1u);
        // Nothing may surround the document: a leading blank, a trailing newline or a terminating
        // zero counted into the length would show here.
        EXPECT_EQ(sent[0].front(), '<');
        EXPECT_EQ(sent[0].back(), '>');
        const ParsedDocument doc = ParseDocument(sent[0]);
        EXPECT_EQ(doc.root, c.root);
        EXPECT_EQ(doc.encoding, "GBK");
        EXPECT_EQ(doc.attributes, c.attributes);
        // Needs no reset between rounds, because the single save confirmed above has just written
        // it.
        EXPECT_EQ(hourglassWhileSaving, c.hourglass);
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    }
}

// The store refuses: the server's text is shown under the hourglass and the dialog comes back
// with everything the user entered.
TEST_F(RoutinesTest, RefusedCreateReopensWithTheInputKept)
{
    // Shows that all attempts use one id: set at the first show, compared at the second and looked
    // up in the store at the end.
    int reserved = 0;
    steps.push_back([&](TStatisticDefForm2& form) {
        reserved = form.TemplateId;
        TypeName(form, QStringLiteral("股票型基金计税方案"));  // template 1's name
        Tick(form, "9_");
        return PressOk(form);
    });
    steps.push_back([&](TStatisticDefForm2& form) {
        EXPECT_EQ(form.TemplateId, reserved);
        EXPECT_EQ(form.EdtMBName->text(), QStringLiteral("股票型基金计税方案"));
        EXPECT_EQ(Lines(form, true), QStringList{kFreeSet9});
        // Meanwhile another desktop gives set 9 to a template of its own.
        const RecordsetPtr id = Rows("ZzsjsfapzNewID", "");
        const std::string other = id->ValueAt(1, 0).toString().toStdString();
        // Goes straight to the store, so neither the id request nor this save enters the counts
        // below. Set 9 is now taken while the open dialog still has it ticked, and the next OK is
        // refused although the name is new.
        Rows("Zzsjsfapz_Add", "<NewAccount AccountID=\"" + other + "\" AccountName=\"别处的方案\" MbID=\"0\" "
                              "sL_type=\"1\" ZTBH=\"9\"/>");
        TypeName(form, QStringLiteral("方案C"));
        return PressOk(form);
    });
    steps.push_back([&](TStatisticDefForm2& form) {
        EXPECT_EQ(form.EdtMBName->text(), QStringLiteral("方案C"));
        Tick(form, "9_", false);
        Tick(form, "12_");
        return PressOk(form);
    });
    ASSERT_TRUE(CreateTemplate("1", "1"));
    EXPECT_EQ(shows, 3);
    EXPECT_EQ(recorder->CountOf("ZzsjsfapzNewID"), 1) << "the id is not asked for again";
    // The list is not fetched again either, so set 9 is still offered after it was lost; the
    // server's refusal is what tells the user.
    EXPECT_EQ(recorder->CountOf("ZzsjsfapzAccount_UserZTItem"), 1);
    // Two refusals in three shows. The check is fatal because the texts are read by index.
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_TRUE(messages[0].text.contains(QStringLiteral("股票型基金计税方案"))) << messages[0].text.toStdString();
    EXPECT_TRUE(messages[1].text.contains(QStringLiteral("别处的方案"))) << messages[1].text.toStdString();
    for (const Message& m : messages) {
        EXPECT_EQ(m.caption, QStringLiteral("新增方案模板"));
        EXPECT_EQ(m.flags, 48);
        EXPECT_TRUE(m.hourglass);
    }
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    const StoredTemplate t = Stored(reserved);
    EXPECT_EQ(t.name, QStringLiteral("方案C"));
    EXPECT_EQ(t.accountSets, "12");
}

TEST_F(RoutinesTest, RefusedUpdateReopensUntilCancelled)
{
    steps.push_back([](TStatisticDefForm2& form) {
        TypeName(form, QStringLiteral("债券型基金计税方案"));  // template 2's name
        return PressOk(form);
    });
    steps.push_back([](TStatisticDefForm2& form) {
        EXPECT_EQ(form.EdtMBName->text(), QStringLiteral("债券型基金计税方案"));
        // The step before changed the name alone, so these are template 1's own sets, still ticked
        // after the reopen.
        EXPECT_EQ(form.CheckedAccountSetIds(), "2,3,4,7,8");
        return int(TBaseDialogForm::mrCancel);
    });
    EXPECT_FALSE(UpdateTemplate("1", QStringLiteral("股票型基金计税方案")));
    EXPECT_EQ(shows, 2);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_TRUE(messages[0].text.contains(QStringLiteral("债券型基金计税方案")));
    EXPECT_EQ(messages[0].caption, QStringLiteral("修改方案模板"));
    EXPECT_EQ(messages[0].flags, 48);
    EXPECT_FALSE(messages[0].hourglass) << "the edit leaves the cursor alone";
    const StoredTemplate t = Stored(1);
    EXPECT_EQ(t.name, QStringLiteral("股票型基金计税方案"));
    EXPECT_EQ(t.accountSets, "2,3,4,7,8");
}

// A refusal without a text: the edit still says so, create and copy show nothing; all reopen.
TEST_F(RoutinesTest, RefusalWithoutTextDiffersByRoutine)
{
    for (const char* save : {"Zzsjsfapz_Add", "Zzsjsfapz_Update", "Zzsjsfapz_Copy"})
        recorder->Refuse(save, "");
    const struct {
        const char* name;
        Routine run;
        bool message;
    } cases[] = {
        {"create", [] { return CreateTemplate("1", "1"); }, false},
        {"update", [] { return UpdateTemplate("1", QStringLiteral("股票型基金计税方案")); }, true},
        {"copy", [] { return CopyTemplate("1", "1"); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        messages.clear();
        shows = 0;
        steps.push_back([](TStatisticDefForm2& form) {
            TypeName(form, QStringLiteral("方案D"));
            Tick(form, "12_");
            return PressOk(form);
        });
        EXPECT_FALSE(c.run());  // the second show finds no step and cancels
        // The scripted show and the reopening after the refusal; the handler counts a show before
        // it looks for a step.
        EXPECT_EQ(shows, 2);
        if (c.message) {
            ASSERT_EQ(messages.size(), 1u);
            EXPECT_EQ(messages[0].text, QString());
            EXPECT_EQ(messages[0].caption, QStringLiteral("修改方案模板"));
            EXPECT_EQ(messages[0].flags, 48);
        } else {
            EXPECT_TRUE(messages.empty());
        }
    }
}

TEST_F(RoutinesTest, NameLengthAtTheLimits)
{
    // 51 Chinese characters put in by the edit routine: 102 bytes, refused at OK.
    const QString tooLong(51, QChar(0x4E2D));
    steps.push_back([&](TStatisticDefForm2& form) {
        EXPECT_EQ(form.EdtMBName->text(), tooLong);
        // PressOk sets the result to 0 before clicking, so 0 afterwards means that OK did not
        // close the dialog.
        EXPECT_EQ(PressOk(form), 0);
        return int(TBaseDialogForm::mrCancel);
    });
    EXPECT_FALSE(UpdateTemplate("1", tooLong));
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, QStringLiteral("模版名称超过字符数限定,请重试!"));
    EXPECT_EQ(recorder->CountOf("Zzsjsfapz_Update"), 0);

    // Forty typed: 80 bytes, saved whole.
    const QString forty(40, QChar(0x56FD));
    int created = 0;
    steps.push_back([&](TStatisticDefForm2& form) {
        created = form.TemplateId;
        TypeName(form, forty);
        Tick(form, "9_");
        return PressOk(form);
    });
    ASSERT_TRUE(CreateTemplate("0", "0"));
    EXPECT_EQ(Stored(created).name, forty);
}

// Without an id no account sets are requested, so the dialog opens with id 0 and an empty list,
// and no set can be ticked. OK then stops at its own check, and Cancel is the way out.
TEST_F(RoutinesTest, NoNewIdLeavesOnlyCancel)
{
    recorder->Refuse("ZzsjsfapzNewID", "模板编号序列不可用");
    steps.push_back([](TStatisticDefForm2& form) {
        EXPECT_EQ(form.TemplateId, 0);
        EXPECT_EQ(form.FundListBox->count(), 0);
        TypeName(form, QStringLiteral("方案E"));
        EXPECT_EQ(PressOk(form), 0);
        return int(TBaseDialogForm::mrCancel);
    });
    EXPECT_FALSE(CreateTemplate("1", "1"));
    EXPECT_EQ(recorder->CountOf("ZzsjsfapzAccount_UserZTItem"), 0);
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0].text, QStringLiteral("模板编号序列不可用"));
    EXPECT_EQ(messages[0].caption, QStringLiteral("获取模板编号"));
    EXPECT_EQ(messages[0].flags, 48);
    EXPECT_EQ(messages[1].text, QStringLiteral("请至少选择1个账套!"));

    // A reply without rows: no id either, and nothing shown.
    messages.clear();
    // A well-formed reply that declares a field but has no row, so this time there is no server
    // text to show.
    recorder->Reply("ZzsjsfapzNewID", "<rowset><fields><field name=\"l_id\" type=\"int\"/></fields></rowset>");
    steps.push_back([](TStatisticDefForm2& form) {
        EXPECT_EQ(form.TemplateId, 0);
        return int(TBaseDialogForm::mrCancel);
    });
    EXPECT_FALSE(CopyTemplate("1", "1"));
    EXPECT_TRUE(messages.empty());
}

// "7a" is refused as a whole, not read as 7. The routine stops with one box before it opens the
// dialog or calls the server.
TEST_F(RoutinesTest, UpdateWithAnIdThatIsNoNumberShowsNoDialog)
{
    EXPECT_FALSE(UpdateTemplate(QStringLiteral("7a"), QStringLiteral("方案B")));
    EXPECT_EQ(shows, 0);
    EXPECT_TRUE(recorder->calls.empty());
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].caption, QStringLiteral("修改方案模板"));
}

}  // namespace
