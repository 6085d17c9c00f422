// The scheme window against a real embedded store: the template tree, the item list with its
// filters, rights and deletion, the template commands and the fill-up button.

#include "common/ScriptedTransport.h"
#include "framework/Base_ListFrame.h"
#include "host/TKyEdit.h"
#include "host/TVariantList.h"
#include "host/TkyComboBoxValue.h"
#include "host/kyMsgBox.h"
#include "host/kyfaLib.h"
#include "platform/ModalSeam.h"
#include "platform/TADODataSet.h"
#include "platform/TAction.h"
#include "scheme/kyZzsjspzMainfrm.h"

#include "platform/TColumnEh.h"
#include "platform/TDBGridEh.h"

#include <QHeaderView>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

// Drives the scheme window through its widgets and actions, then checks what it sends to the
// server, which rows it shows and which message boxes it raises. Each test gets a new TempStore
// with a ScriptedTransport in front and a window built on top of them. Showing the window loads
// the template tree and makes the first template current; selecting another one loads its items
// into ADOReceivePath. Ticks are made with real mouse clicks, because the item commands work on
// the ticked rows in tick order. Results are read from the window, from the recorded calls and
// from the recorded messages.
struct Message {
    QString text;
    QString caption;
    int flags;
};

// The row order fixes the tree index: Select(1) is id 5, Select(2) is id 9 and Select(3) is id 7.
// Ids 5 and 9 have the same name apart from blanks, and id 7 has the public template's name with
// another type.
const char* kTwoEqualNames =
    "<rowset><fields><field name=\"l_id\" type=\"int\"/><field name=\"vc_name_mb\" type=\"string\"/>"
    "<field name=\"l_type\" type=\"int\"/></fields>"
    "<row l_id=\"0\" vc_name_mb=\"公共模板\" l_type=\"0\"/>"
    "<row l_id=\"5\" vc_name_mb=\"方案X\" l_type=\"1\"/>"
    "<row l_id=\"9\" vc_name_mb=\" 方案X \" l_type=\"2\"/>"
    "<row l_id=\"7\" vc_name_mb=\"公共模板\" l_type=\"1\"/></rowset>";

// Tests change the scripted replies, the user and the answer to message boxes. An answer of 1
// confirms a question and 2 declines it.
class SchemeWindowTest : public ::testing::Test {
protected:
    void SetUp() override { Open("admin"); }

    // SetUp runs this for "admin"; a test may call it again to continue as another user with a new
    // store and window.
    void Open(const std::string& user)
    {
        // The old window goes first, while the store and transport it was built on still exist.
        window.reset();
        store = std::make_unique<TempStore>(user);
        script = std::make_shared<ScriptedTransport>(store->transport);
        m_previous = SetBusinessTransport(script);
        SetMsgBoxHandler([this](const QString& text, const QString& caption, int flags) {
            messages.push_back({text, caption, flags});
            return answer;
        });
        // Built last, because the constructor already fills the rights word and the choice boxes,
        // for which it needs the transport in place.
        window = std::make_unique<TfrmkyZzsjspzMain>();
    }

    void TearDown() override
    {
        // The window is destroyed before the hooks are taken away, so whatever it does while
        // closing still meets the test's transport and handlers.
        window.reset();
        SetMsgBoxHandler(nullptr);
        SetShowModalHandler(nullptr);
        SetBusinessTransport(m_previous);
    }

    // The events are processed so that the layout is finished; the click helpers compute their
    // positions from it.
    void Show()
    {
        window->show();
        QApplication::processEvents();
    }

    // Takes a position in the tree, not a template id. The items are loaded by the time this
    // returns, so tests read them at once.
    void Select(int index) { window->tvZtfa->setCurrentItem(window->tvZtfa->topLevelItem(index)); }
    // Counts the rows that pass the current filter, not all rows loaded.
    int RowCount() const { return window->ADOReceivePath->RecordCount(); }
    // The state is worked out in Update, so without that call the result could date from before
    // the last selection or tick.
    bool Enabled(TAction* action)
    {
        action->Update();
        return action->Enabled();
    }
    // Ticks the items at the given record numbers, in that order, by clicking their check cells.
    void Tick(std::initializer_list<int> recNos)
    {
        // Old ticks are removed first, so that the given numbers are the whole choice. One title
        // click may leave rows ticked, in which case a second one follows.
        TBaseListFrame* frame = window->BaseListFrame1;
        if (frame->Selects()->Count() > 0)
            ClickTitleOfSelect();  // select none
        if (frame->Selects()->Count() > 0)
            ClickTitleOfSelect();
        for (int recNo : recNos)
            ClickCell(recNo, frame->FindColumn(QStringLiteral("_Select"), false)->Index());
    }
    // The record must be within the visible part of the grid, since nothing here scrolls to it.
    void ClickCell(int recNo, int column)
    {
        TDBGridEh* grid = window->BaseListFrame1->DBGridEh1;
        // Columns below FrozenCols belong to the frozen view that lies beside the scrolling grid,
        // so the click has to go to the view that owns the column.
        QTableView* view = column < grid->FrozenCols() ? grid->FrozenView() : grid;
        const QRect cell = view->visualRect(view->model()->index(recNo - 1, column));
        QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
    }
    void ClickTitleOfSelect()
    {
        TDBGridEh* grid = window->BaseListFrame1->DBGridEh1;
        const int column = window->BaseListFrame1->FindColumn(QStringLiteral("_Select"), false)->Index();
        QTableView* view = column < grid->FrozenCols() ? grid->FrozenView() : grid;
        QHeaderView* header = view->horizontalHeader();
        // Aims at the middle of the title, away from the edges where a press would start resizing.
        // A section at 0 with a width of 30 gives x = 15.
        const QPoint at(header->sectionViewportPosition(column) + header->sectionSize(column) / 2, header->height() / 2);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    }
    // Searches from the newest call backwards. A method that was not called gives an empty text,
    // so the searches for an attribute in it fail as they should.
    std::string LastParam(const std::string& method) const
    {
        for (auto it = script->calls.rbegin(); it != script->calls.rend(); ++it)
            if (it->method == method)
                return it->param;
        return {};
    }

    // Store, transport and window are declared in the order they depend on each other, so
    // destruction in reverse order takes the window first.
    std::unique_ptr<TempStore> store;
    std::shared_ptr<ScriptedTransport> script;
    std::unique_ptr<TfrmkyZzsjspzMain> window;
    std::vector<Message> messages;
    int answer = 1;

private:
    std::shared_ptr<vat::Transport> m_previous;
};

}  // namespace

TEST_F(SchemeWindowTest, ShowingListsTheTemplatesAndSelectsThePublicOne)
{
    // Checked before Show, since the constructor sets the rights.
    EXPECT_EQ(window->RightsWord, 0xFF);
    Show();
    ASSERT_EQ(window->tvZtfa->topLevelItemCount(), 4);
    EXPECT_EQ(window->tvZtfa->currentItem()->text(0), QStringLiteral("公共模板"));
    EXPECT_EQ(window->CurrentTemplateId, QStringLiteral("0"));
    EXPECT_EQ(window->CurrentTemplateName, QStringLiteral("公共模板"));
    EXPECT_TRUE(window->ADOReceivePath->Active());
    EXPECT_GT(RowCount(), 0);
    // isHidden reports the button's own setting, whatever the state of the widgets around it.
    EXPECT_FALSE(window->btnBQBtn->isHidden());
    EXPECT_NE(LastParam("getZzsjsfapz").find("l_id=\"0\""), std::string::npos);

    Select(2);
    EXPECT_EQ(window->CurrentTemplateId, QStringLiteral("2"));
    EXPECT_TRUE(window->btnBQBtn->isHidden());
    EXPECT_NE(LastParam("getZzsjsfapz").find("l_id=\"2\""), std::string::npos);

    // Each showing reloads the tree and makes the first template current again.
    window->hide();
    Show();
    EXPECT_EQ(window->CurrentTemplateId, QStringLiteral("0"));
    EXPECT_FALSE(window->btnBQBtn->isHidden());
}

TEST_F(SchemeWindowTest, TheSelectedNodesOwnIdPicksTheTemplateEvenWithEqualNames)
{
    // Has to be scripted before Show, because showing the window is what requests the list.
    script->Reply("Zzsjsfapz_List", kTwoEqualNames);
    Show();
    Select(1);
    EXPECT_EQ(window->CurrentTemplateId, QStringLiteral("5"));
    EXPECT_EQ(window->CurrentTemplateType, QStringLiteral("1"));
    // A lookup by trimmed name would stop at id 5 here; the expected 9 shows that the node's own
    // id is used.
    Select(2);
    EXPECT_EQ(window->CurrentTemplateId, QStringLiteral("9"));

    // A template named like the public one disables what the public one disables, but it is
    // not the public template for the fill-up button.
    Select(3);
    EXPECT_EQ(window->CurrentTemplateId, QStringLiteral("7"));
    EXPECT_TRUE(window->btnBQBtn->isHidden());
    EXPECT_FALSE(Enabled(window->acEditFa));
    EXPECT_FALSE(Enabled(window->acCopy));
    EXPECT_FALSE(Enabled(window->acDeleteFa));
    EXPECT_TRUE(Enabled(window->acAddFa));
    EXPECT_FALSE(Enabled(window->BaseListFrame1->acAdd));
}

TEST_F(SchemeWindowTest, AFailedOrEmptyTemplateListKeepsTheCurrentTemplateAndItsItems)
{
    Show();
    Select(1);
    // Remembered so that the later checks can tell a kept list from one that was emptied or
    // reloaded with other items.
    const int rows = RowCount();
    ASSERT_GT(rows, 0);

    script->Refuse("Zzsjsfapz_List", "服务器忙");
    // Called directly to reload the tree without hiding and showing the window.
    window->LoadTemplates();
    // The tree is emptied even though the request failed, while the current template and its items
    // stay.
    EXPECT_EQ(window->tvZtfa->topLevelItemCount(), 0);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, QStringLiteral("服务器忙"));
    EXPECT_EQ(messages[0].caption, QStringLiteral("获取树-增值税计税方案模板"));
    EXPECT_EQ(messages[0].flags, 48);
    EXPECT_EQ(window->CurrentTemplateId, QStringLiteral("1"));
    EXPECT_EQ(RowCount(), rows);

    script->Refuse("Zzsjsfapz_List", "");
    window->LoadTemplates();
    EXPECT_EQ(messages.size(), 1u) << "an empty error text shows nothing";

    // A valid reply without rows takes the success path, unlike the refusals above, and must spare
    // the current items just the same.
    script->Reply("Zzsjsfapz_List", "<rowset><fields><field name=\"l_id\" type=\"int\"/></fields></rowset>");
    window->LoadTemplates();
    EXPECT_EQ(window->tvZtfa->topLevelItemCount(), 0);
    EXPECT_EQ(window->CurrentTemplateId, QStringLiteral("1"));
    EXPECT_EQ(RowCount(), rows);
    // With an empty tree: create stays enabled, edit, copy and delete are off.
    EXPECT_TRUE(Enabled(window->acAddFa));
    EXPECT_FALSE(Enabled(window->acEditFa));
}

TEST_F(SchemeWindowTest, SearchStepsThroughMatchingTemplatesAndWraps)
{
    Show();
    // Showing the window has already loaded items, so the loads caused by searching are counted
    // from here.
    const int before = script->CountOf("getZzsjsfapz");
    window->edtQuery->SetText(QStringLiteral("基金计税"));
    // The search starts after the selected template, and the public one does not contain the text,
    // so the first hit is id 1.
    QTest::mouseClick(window->btnQuery, Qt::LeftButton);
    EXPECT_EQ(window->CurrentTemplateId, QStringLiteral("1"));
    QTest::mouseClick(window->btnQuery, Qt::LeftButton);
    EXPECT_EQ(window->CurrentTemplateId, QStringLiteral("2"));
    QTest::mouseClick(window->btnQuery, Qt::LeftButton);
    // The third click reaches id 3; this fourth one passes the end of the tree and the public
    // template and returns to id 1.
    QTest::mouseClick(window->btnQuery, Qt::LeftButton);
    EXPECT_EQ(window->CurrentTemplateId, QStringLiteral("1")) << "wraps around";
    const int loads = script->CountOf("getZzsjsfapz");
    // Four clicks moved the selection four times, with one load of items for each.
    EXPECT_EQ(loads, before + 4);

    // Only the selected template matches: nothing changes, nothing reloads.
    window->edtQuery->SetText(QStringLiteral("股票型"));
    QTest::mouseClick(window->btnQuery, Qt::LeftButton);
    EXPECT_EQ(window->CurrentTemplateId, QStringLiteral("1"));
    EXPECT_EQ(script->CountOf("getZzsjsfapz"), loads);

    window->edtQuery->SetText(QString());
    // An empty search text would match every name, so it must leave the selection alone.
    QTest::mouseClick(window->btnQuery, Qt::LeftButton);
    EXPECT_EQ(script->CountOf("getZzsjsfapz"), loads);
}

TEST_F(SchemeWindowTest, SearchTextAndFlagNarrowTheLoadedRows)
{
    Show();
    Select(1);
    const int all = RowCount();
    // With more than two rows there is something for the prefix to narrow.
    ASSERT_GT(all, 2);
    window->ADOReceivePath->SetRecNo(1);
    const QString code = window->ADOReceivePath->FieldText(QStringLiteral("VC_CODE"));
    const QString prefix = code.left(2);

    window->edtItem->SetText(QStringLiteral("  ") + prefix + QStringLiteral(" "));
    // arg fills %1 and leaves the last % as the wildcard, so the prefix 10 gives vc_code like
    // '10%'. The blanks around the typed text are gone, and codes are matched from their start.
    EXPECT_EQ(window->ADOReceivePath->Filter(), QStringLiteral("vc_code like '%1%'").arg(prefix));
    for (int r = 1; r <= RowCount(); ++r)
        EXPECT_TRUE(window->ADOReceivePath->TextAt(r, window->ADOReceivePath->FieldIndex(QStringLiteral("VC_CODE"))).startsWith(prefix));

    // A quote is searched for literally instead of breaking the filter.
    window->edtItem->SetText(QStringLiteral("a'b"));
    EXPECT_EQ(window->ADOReceivePath->Filter(), QStringLiteral("vc_code like 'a''b%'"));
    EXPECT_EQ(RowCount(), 0);
    EXPECT_TRUE(messages.empty());

    // Names: contains.
    window->cbbdmmc->SetItemIndex(1);
    // The window reacts to the Change signal, which the test emits itself after setting the index
    // in code.
    emit window->cbbdmmc->Change();
    // Switching between code and name empties the search text, and with it the old clause, so all
    // rows are back.
    EXPECT_TRUE(window->edtItem->text().isEmpty());
    EXPECT_EQ(RowCount(), all);
    window->edtItem->SetText(QStringLiteral("债"));
    EXPECT_EQ(window->ADOReceivePath->Filter(), QStringLiteral("VC_NAME_HS like '%债%'"));

    // Flag filter joins the name clause; "<全部>" leaves the name clause alone.
    const int flagRow = window->cbbJtbz->Values().IndexOf(QStringLiteral("1"));
    // Index 0 is the entry for all flags and -1 would mean not found, so a real flag must lie
    // above 0.
    ASSERT_GT(flagRow, 0);
    window->cbbJtbz->SetItemIndex(flagRow);
    emit window->cbbJtbz->Change();
    // The name clause comes first and the flag is compared as a number, without quotes.
    EXPECT_EQ(window->ADOReceivePath->Filter(), QStringLiteral("VC_NAME_HS like '%债%' and L_JTBZ = 1"));
    window->cbbJtbz->SetItemIndex(0);
    emit window->cbbJtbz->Change();
    EXPECT_EQ(window->ADOReceivePath->Filter(), QStringLiteral("VC_NAME_HS like '%债%'"));

    // Selecting another template empties the search text; the flag choice stays.
    window->cbbJtbz->SetItemIndex(flagRow);
    emit window->cbbJtbz->Change();
    Select(2);
    EXPECT_TRUE(window->edtItem->text().isEmpty());
    // The filter is built again for the new template from what is left: no search text, but still
    // flag 1.
    EXPECT_EQ(window->ADOReceivePath->Filter(), QStringLiteral("L_JTBZ = 1"));
}

TEST_F(SchemeWindowTest, FlagBoxOffersOnlyTheNineFlagsAndCategoriesReloadWithTheirValues)
{
    // The entry for all flags, with the value -1, is taken off first so that the loop sees just
    // the real flags.
    QStringList values = window->cbbJtbz->Values().List();
    EXPECT_EQ(values.takeFirst(), QStringLiteral("-1"));
    EXPECT_EQ(window->cbbJtbz->Items()[0], QStringLiteral("<全部>"));
    for (const QString& v : values)
        EXPECT_TRUE(QStringList({"0", "1", "2", "4", "5", "6", "7", "10", "11"}).contains(v)) << v.toStdString();
    EXPECT_EQ(window->cbbJtbz->Value(), QStringLiteral("-1"));
    EXPECT_EQ(window->cbSclb->Value(), QStringLiteral("0"));
    EXPECT_EQ(window->cbZqlb->Values().List().last(), QStringLiteral("34")) << "feature 317 is on in the demo store";

    Show();
    Select(1);
    window->cbSclb->SetItemIndex(1);
    emit window->cbSclb->Change();
    // A category goes to the server as a parameter of a new request, whereas the flag box filters
    // rows that are already loaded. The other category is sent along with its unchanged 0.
    const std::string param = LastParam("getZzsjsfapz");
    EXPECT_NE(param.find("sclb=\"" + window->cbSclb->Value().toStdString() + "\""), std::string::npos) << param;
    EXPECT_NE(param.find("zqlb=\"0\""), std::string::npos) << param;
}

TEST_F(SchemeWindowTest, ItemCommandsNeedTheItemRightAndAnOrdinaryTemplate)
{
    Show();
    EXPECT_FALSE(Enabled(window->BaseListFrame1->acAdd)) << "public template";
    Select(1);
    EXPECT_TRUE(Enabled(window->BaseListFrame1->acAdd));
    // Editing, deleting and copying need at least one ticked item; adding does not, as the check
    // before this shows.
    Tick({1});
    EXPECT_TRUE(Enabled(window->BaseListFrame1->acEdit));
    EXPECT_TRUE(Enabled(window->BaseListFrame1->acDel));
    EXPECT_TRUE(Enabled(window->actCopyTo));
    ClickTitleOfSelect();  // select none
    ASSERT_EQ(window->BaseListFrame1->Selects()->Count(), 0);
    EXPECT_FALSE(Enabled(window->BaseListFrame1->acEdit));
    EXPECT_FALSE(Enabled(window->actCopyTo));

    Open("lisi");  // no item right
    Show();
    Select(1);
    // A row is ticked here too, so the disabled commands below can be put down to the missing
    // right and not to an empty choice.
    Tick({1});
    EXPECT_FALSE(Enabled(window->BaseListFrame1->acAdd));
    EXPECT_FALSE(Enabled(window->BaseListFrame1->acEdit));
    EXPECT_FALSE(Enabled(window->BaseListFrame1->acDel));
    EXPECT_FALSE(Enabled(window->actCopyTo));
    // Template commands ignore the rights word.
    EXPECT_TRUE(Enabled(window->acEditFa));
    EXPECT_TRUE(Enabled(window->acDeleteFa));
}

TEST_F(SchemeWindowTest, DeletingTickedItemsSendsTheirNumbersInTickOrder)
{
    Show();
    Select(1);
    const int rows = RowCount();
    // Ticked against the row order, so that sending the numbers in row order would fail the check
    // below.
    Tick({3, 1});
    // The numbers are read by moving the current record, which must leave the ticks as they are.
    window->ADOReceivePath->SetRecNo(3);
    const QString third = window->ADOReceivePath->FieldText(QStringLiteral("L_SX"));
    window->ADOReceivePath->SetRecNo(1);
    const QString first = window->ADOReceivePath->FieldText(QStringLiteral("L_SX"));

    answer = 2;
    window->BaseListFrame1->acDel->Execute();
    // A declined question must not reach the server.
    EXPECT_EQ(script->CountOf("DeleteZzsjsfapz_Item"), 0);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].caption, QStringLiteral("删除数据"));
    EXPECT_EQ(messages[0].flags, 33);

    answer = 1;
    window->BaseListFrame1->acDel->Execute();
    // The request names the template and the items by their L_SX values, not by their row numbers:
    // the third row's value first, then the first row's.
    EXPECT_EQ(LastParam("DeleteZzsjsfapz_Item"),
              ("<Param l_id=\"1\" items=\"" + third + "," + first + "\"/>").toStdString());
    // The list has been loaded again after the deletion and lacks the two items.
    EXPECT_EQ(RowCount(), rows - 2);

    script->Refuse("DeleteZzsjsfapz_Item", "不能删除");
    Tick({1});
    window->BaseListFrame1->acDel->Execute();
    // The confirmation question is recorded before the refusal, so the error is the last message
    // and not the first.
    EXPECT_EQ(messages.back().text, QStringLiteral("不能删除"));
    EXPECT_EQ(messages.back().caption, QStringLiteral("删除选择的数据"));
    EXPECT_EQ(RowCount(), rows - 2);
}

TEST_F(SchemeWindowTest, DeletingATemplateAsksFirstAndReloadsTheTree)
{
    Show();
    Select(3);
    answer = 2;
    window->acDeleteFa->Execute();
    EXPECT_EQ(script->CountOf("DeleteZzsjsfapz"), 0);
    answer = 1;
    window->acDeleteFa->Execute();
    EXPECT_EQ(LastParam("DeleteZzsjsfapz"), "<Param l_id=\"3\"/>");
    // One of the four templates is gone, and the reloaded tree makes the first one current again.
    EXPECT_EQ(window->tvZtfa->topLevelItemCount(), 3);
    EXPECT_EQ(window->CurrentTemplateId, QStringLiteral("0"));

    script->Refuse("DeleteZzsjsfapz", "模板不存在");
    Select(1);
    // The answer is still 1, so the question is confirmed and the refusal comes from the server.
    window->acDeleteFa->Execute();
    EXPECT_EQ(messages.back().caption, QStringLiteral("删除增值税计税方案模板"));
    // A refused deletion leaves the three remaining templates in the tree.
    EXPECT_EQ(window->tvZtfa->topLevelItemCount(), 3);
}

TEST_F(SchemeWindowTest, FillUpAsksTheServerAndLeavesTheListAsItWas)
{
    Show();
    const int rows = RowCount();
    const int loads = script->CountOf("getZzsjsfapz");
    // Showing the window made the public template current, which is the one that offers this
    // button.
    QTest::mouseClick(window->btnBQBtn, Qt::LeftButton);
    EXPECT_EQ(script->CountOf("setVcCodeHSToCommon"), 1);
    // The button sends its request but does not load the items again, so the added rows stay
    // unseen until RefreshData.
    EXPECT_EQ(script->CountOf("getZzsjsfapz"), loads);
    EXPECT_EQ(RowCount(), rows);
    window->BaseListFrame1->RefreshData();
    EXPECT_GT(RowCount(), rows) << "the demo public template lacks some codes";

    // Refused after a successful run, so the error caption is checked apart from the fill-up
    // itself.
    script->Refuse("setVcCodeHSToCommon", "无权限");
    QTest::mouseClick(window->btnBQBtn, Qt::LeftButton);
    EXPECT_EQ(messages.back().caption, QStringLiteral("科目属性中的数据设置到公共模板时错误"));
}
