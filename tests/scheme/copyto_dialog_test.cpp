// The copy-to dialog and the conflict check, against a fresh demo store.
#include "common/ScriptedTransport.h"

#include "framework/Base_ListFrame.h"
#include "host/TVariantList.h"
#include "host/kyMsgBox.h"
#include "host/kyfaLib.h"
#include "platform/ModalSeam.h"
#include "platform/TADODataSet.h"
#include "platform/TColumnEh.h"
#include "platform/TColumnsEh.h"
#include "platform/TDBGridEh.h"
#include "scheme/kyZzsjspzCopyTo.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Runs the copy-to dialog and the conflict check against a TempStore reached through a
// ScriptedTransport, which records the calls and can refuse them or replace their replies. The
// fixture's message box handler stores text, caption and flags and returns the answer a test has
// chosen. Dialogs are driven from the function given to SetShowModalHandler: it receives the
// dialog, clicks in it and returns the modal result. The conflict tests take real item codes from
// the store, so that copying them onto their own template is bound to collide.
struct Message {
    QString text, caption;
    int flags;
};

struct Item {
    QString code, name;
};

// SetUp installs the transport and message box hooks for the whole process, so a test that adds a
// modal handler relies on TearDown to remove it again.
class CopyToTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Wraps the store's own transport, so methods without a script still answer from the demo
        // data.
        scripted = std::make_shared<ScriptedTransport>(store.transport);
        previous = SetBusinessTransport(scripted);
        // The answer is read when a box is raised, so a test can change it between two calls
        // without installing a new handler.
        SetMsgBoxHandler([this](const QString& text, const QString& caption, int flags) {
            messages.push_back({text, caption, flags});
            return answer;
        });
    }
    void TearDown() override
    {
        // The hooks outlive the test and refer to the fixture or to the test's locals, so they
        // must be cleared before the next test runs.
        SetShowModalHandler({});
        SetMsgBoxHandler({});
        SetBusinessTransport(previous);
    }

    // The items of a template, by l_sx.
    static std::vector<Item> ItemsOf(const QString& templateId)
    {
        QVariant reply;
        QString error;
        const QString param = QStringLiteral("<Param l_id=\"%1\" sclb=\"\" zqlb=\"\"/>").arg(templateId);
        EXPECT_GE(BussinessMethod(QStringLiteral("getZzsjsfapz"), param, reply, error), 0) << error.toStdString();
        const QByteArray text = reply.toString().toUtf8();
        RecordsetPtr rows;
        // The call gets a bare pointer and a length, so the UTF-8 bytes need a named variable that
        // stays alive during it.
        XmlToRecordSet(text.constData(), size_t(text.size()), rows);
        std::vector<Item> items;
        for (rows->MoveFirst(); rows && !rows->Eof(); rows->MoveNext())
            items.push_back({rows->Text("VC_CODE"), rows->Text("VC_NAME_HS")});
        return items;
    }

    // Builds the quoted list that the conflict check takes, such as '101','102'. A count above the
    // number of items yields all of them.
    static QString CodeList(const std::vector<Item>& items, size_t count)
    {
        QStringList codes;
        for (size_t i = 0; i < count && i < items.size(); ++i)
            codes << "'" + items[i].code + "'";
        return codes.join(',');
    }

    // Declared first and so destroyed last, after the fixture has let go of the transport built on
    // it.
    TempStore store;
    std::shared_ptr<ScriptedTransport> scripted;
    std::shared_ptr<vat::Transport> previous;
    std::vector<Message> messages;
    int answer = kyIdOk;
};

// Ticks a record by clicking its cell in the tick column, as a user does.
void ClickTick(TBaseListFrame* frame, int recNo)
{
    // The record must already be in view, because nothing here scrolls to it.
    TDBGridEh* grid = frame->DBGridEh1;
    const int col = frame->FindColumn("_Select", false)->Index();
    // A visible frozen view holds the tick column and has to receive the click. The cast gives
    // both branches of the choice one common type.
    QTableView* view = grid->FrozenView()->isVisible() ? grid->FrozenView() : static_cast<QTableView*>(grid);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(view->model()->index(recNo - 1, col)).center());
}

QStringList Names(const TADODataSet& dataSet)
{
    QStringList names;
    for (int r = 1; r <= dataSet.RecordCount(); ++r)
        names << dataSet.TextAt(r, dataSet.FieldIndex("VC_NAME_MB"));
    return names;
}

TEST_F(CopyToTest, OkNeedsATickAndGivesTheTickedTargetsInTickOrder)
{
    // Proves that the expected dialog came up. Without it, checks inside the handler could be
    // skipped unnoticed.
    bool shown = false;
    SetShowModalHandler([&](QDialog* d) {
        auto* dialog = qobject_cast<TfrmZzsjspzCopyTo*>(d);
        if (!dialog)
            return 0;
        shown = true;
        EXPECT_EQ(dialog->windowTitle(), "计税方案配置复制到");
        EXPECT_EQ(dialog->LabelDesc->text(), "请选择模版");
        EXPECT_EQ(dialog->size(), QSize(437, 324));
        EXPECT_EQ(dialog->SourceTemplateId, "1");
        EXPECT_TRUE(dialog->BaseListFrame1->MultiSelect());
        EXPECT_EQ(dialog->BaseListFrame1->DataSet(), dialog->ADODataSet1);
        // Every template but the source and the public one.
        EXPECT_EQ(Names(*dialog->ADODataSet1), (QStringList{"债券型基金计税方案", "货币型基金计税方案"}));
        TColumnEh* id = dialog->BaseListFrame1->FindColumn("L_ID", false);
        TColumnEh* name = dialog->BaseListFrame1->FindColumn("VC_NAME_MB", false);
        EXPECT_TRUE(id && !id->Visible());
        EXPECT_TRUE(name && name->Visible() && name->Width() == 400 && name->Title().Caption() == "模版名称");

        dialog->show();
        // Lets pending layout events run, so the cells have their final places before clicks are
        // aimed at them.
        QApplication::processEvents();
        // Nothing ticked: OK does nothing and says nothing.
        EXPECT_EQ(dialog->BaseListFrame1->Selects()->Count(), 0);
        dialog->BBtnOK->click();
        EXPECT_TRUE(dialog->isVisible());
        // The result is still 0 because no button has closed the dialog.
        EXPECT_EQ(dialog->result(), 0);
        EXPECT_TRUE(messages.empty());

        // Ticked against the row order on purpose: record 2 has id 3 and record 1 has id 2, so
        // tick order gives "3,2" where row order would give "2,3".
        ClickTick(dialog->BaseListFrame1, 2);
        ClickTick(dialog->BaseListFrame1, 1);
        EXPECT_EQ(dialog->BaseListFrame1->Selects()->Count(), 2);
        QApplication::processEvents();
        // The picture is for looking at; no check reads it.
        dialog->grab().save("/tmp/copyto_dialog.png");
        dialog->BBtnOK->click();
        EXPECT_FALSE(dialog->isVisible());
        return dialog->result();
    });
    // A leftover value shows that the call replaces the text instead of adding to it.
    QString targets = "stale";
    EXPECT_TRUE(ChooseCopyTargets("1", targets));
    EXPECT_TRUE(shown);
    EXPECT_EQ(targets, "3,2");
    EXPECT_EQ(scripted->calls.front().param, R"(<Param l_id="1"/>)");
}

TEST_F(CopyToTest, CancelReturnsFalseWithNoTargets)
{
    SetShowModalHandler([&](QDialog* d) {
        auto* dialog = qobject_cast<TfrmZzsjspzCopyTo*>(d);
        dialog->show();
        QApplication::processEvents();
        // With a tick in place, the empty result below must come from cancelling and not from an
        // empty choice.
        ClickTick(dialog->BaseListFrame1, 2);
        dialog->BBtnCancel->click();
        return dialog->result();
    });
    QString targets = "stale";
    EXPECT_FALSE(ChooseCopyTargets("2", targets));
    EXPECT_EQ(targets, "");
}

TEST_F(CopyToTest, AnEmptySourceAsksForTheTargetsOfThePublicTemplate)
{
    // No record count can be -1, so the final comparison also proves that the handler ran.
    int rows = -1;
    SetShowModalHandler([&](QDialog* d) {
        rows = qobject_cast<TfrmZzsjspzCopyTo*>(d)->ADODataSet1->RecordCount();
        return 2;
    });
    QString targets;
    EXPECT_FALSE(ChooseCopyTargets("", targets));
    // An empty source id is sent as 0, the public template, which leaves the three ordinary
    // templates as targets.
    EXPECT_EQ(scripted->calls.front().param, R"(<Param l_id="0"/>)");
    EXPECT_EQ(rows, 3);
}

TEST_F(CopyToTest, AListThatCannotBeLoadedIsReportedWhenThereIsAText)
{
    struct Case {
        std::string error;
        size_t messages;
    };
    // The same refusal with and without a text: both leave an empty list, but the empty text must
    // not raise a blank box.
    for (const Case& c : {Case{"方案模板读取失败", 1}, Case{"", 0}}) {
        SCOPED_TRACE(c.error);
        messages.clear();
        scripted->Refuse("Zzsjsfapz_CopyTo_MBName", c.error);
        bool stayedOpen = false;
        SetShowModalHandler([&](QDialog* d) {
            auto* dialog = qobject_cast<TfrmZzsjspzCopyTo*>(d);
            dialog->show();
            dialog->BBtnOK->click();
            // With no rows there is nothing to tick, so OK must leave the dialog open as it does
            // for an unticked list.
            stayedOpen = dialog->isVisible() && dialog->ADODataSet1->IsEmpty();
            return 2;
        });
        QString targets;
        EXPECT_FALSE(ChooseCopyTargets("1", targets));
        EXPECT_TRUE(stayedOpen);
        // An assertion that stops the test, since messages[0] is read next.
        ASSERT_EQ(messages.size(), c.messages);
        if (c.messages > 0) {
            EXPECT_EQ(messages[0].text, QString::fromStdString(c.error));
            EXPECT_EQ(messages[0].caption, "增值税计税方案模版名称获取错误");
            EXPECT_EQ(messages[0].flags, 48);
        }
    }
}

TEST_F(CopyToTest, OneConflictIsReportedAndTheAnswerDecides)
{
    // Template 2 is among the targets below, so its own first item is a certain conflict.
    const std::vector<Item> items = ItemsOf("2");
    ASSERT_FALSE(items.empty());
    const QString expected = "模板[债券型基金计税方案]科目[" + items[0].code + "][" + items[0].name
        + "]已存在.\n\r是否继续复制？";
    // The conflict is the same both times, so a different return value can come only from the
    // answer.
    for (const int reply : {kyIdOk, kyIdCancel}) {
        SCOPED_TRACE(reply);
        messages.clear();
        answer = reply;
        EXPECT_EQ(CheckCopyConflicts("3,2", CodeList(items, 1)), reply == kyIdOk);
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0].text, expected);
        EXPECT_EQ(messages[0].caption, "复制提示");
        EXPECT_EQ(messages[0].flags, 33);
    }
    // The quotes around each code are escaped inside the XML attribute: '101' travels as
    // &apos;101&apos;.
    EXPECT_EQ(scripted->calls.back().param,
              "<Param l_id=\"3,2\" vc_code=\"&apos;" + items[0].code.toStdString() + "&apos;\" />");
}

TEST_F(CopyToTest, NoConflictAsksNothing)
{
    // The default answer is OK, so true alone would prove little; the empty message list shows
    // that no question was asked.
    EXPECT_TRUE(CheckCopyConflicts("3", "'NOPE','ALSO_NOT'"));
    EXPECT_TRUE(messages.empty());
}

TEST_F(CopyToTest, TheReportListsTenConflictsAtMost)
{
    const std::vector<Item> items = ItemsOf("1");
    // With fewer than twelve items CodeList would return a shorter list and the last case would
    // not test its own number.
    ASSERT_GE(items.size(), 12u);
    struct Case {
        size_t conflicts;
        int lines;
        bool dots;
    };
    // Nine conflicts are listed in full, while ten and twelve both give ten lines followed by the
    // dots.
    for (const Case& c : {Case{9, 9, false}, Case{10, 10, true}, Case{12, 10, true}}) {
        SCOPED_TRACE(c.conflicts);
        messages.clear();
        EXPECT_TRUE(CheckCopyConflicts("1", CodeList(items, c.conflicts)));
        ASSERT_EQ(messages.size(), 1u);
        const QStringList parts = messages[0].text.split("\n\r");
        // The parts are the conflict lines, the dots if present, and the closing question: 9 + 0 +
        // 1 = 10 for the first case, 10 + 1 + 1 = 12 for the others.
        ASSERT_EQ(parts.size(), c.lines + (c.dots ? 1 : 0) + 1);
        for (int i = 0; i < c.lines; ++i) {
            const Item& item = items[size_t(i)];
            EXPECT_EQ(parts[i], "模板[股票型基金计税方案]科目[" + item.code + "][" + item.name + "]已存在.");
        }
        if (c.dots) {
            EXPECT_EQ(parts[c.lines], "...");
        }
        EXPECT_EQ(parts.back(), "是否继续复制？");
    }
}

TEST_F(CopyToTest, AFailedCheckStopsWithTheServerText)
{
    EXPECT_FALSE(CheckCopyConflicts("0", "'101'"));  // the public template cannot be a target
    ASSERT_EQ(messages.size(), 1u);
    // The wording belongs to the server, so the test requires just some text.
    EXPECT_FALSE(messages[0].text.isEmpty());
    EXPECT_EQ(messages[0].caption, "增值税计税方案模版名称获取错误");
    EXPECT_EQ(messages[0].flags, 48);

    messages.clear();
    // A refusal without a text still stops the copy, but shows no box.
    scripted->Refuse("Zzsjsfapz_CopyTo_Alerts", "");
    EXPECT_FALSE(CheckCopyConflicts("2", "'101'"));
    EXPECT_TRUE(messages.empty());

    // This reply takes the place of the refusal set above. The call now succeeds, but its text
    // holds no rows.
    scripted->Reply("Zzsjsfapz_CopyTo_Alerts", "not rows");
    EXPECT_TRUE(CheckCopyConflicts("2", "'101'"));  // no result at all: nothing to report
    EXPECT_TRUE(messages.empty());
}

TEST_F(CopyToTest, TheQuestionIsARealMessageBox)
{
    // Removes the recording handler from SetUp, so the question becomes a QMessageBox that reaches
    // the modal handler below.
    SetMsgBoxHandler({});
    const std::vector<Item> items = ItemsOf("1");
    QString shownText;
    SetShowModalHandler([&](QDialog* d) {
        auto* box = qobject_cast<QMessageBox*>(d);
        if (!box)
            return 0;
        shownText = box->text();
        box->show();
        QApplication::processEvents();
        box->grab().save("/tmp/copyto_conflict.png");
        // The button is found by its label, as a user would find it, which also checks that the
        // label is there.
        for (QAbstractButton* button : box->buttons()) {
            if (button->text() == "确定")
                button->click();
        }
        // The check below still expects true, so the answer must be taken from the clicked button
        // and not from this 0.
        return 0;
    });
    EXPECT_TRUE(CheckCopyConflicts("1,2", CodeList(items, 3)));
    EXPECT_TRUE(shownText.endsWith("是否继续复制？"));
}

}  // namespace
