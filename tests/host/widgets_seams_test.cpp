/*
 * Tests the two hooks that let a test answer dialogs without a user. A handler for kyMsgBox
 * replaces the message box completely, while a handler for ShowModal receives the finished dialog
 * and decides its result. The real message box is tested by setting only the second one, through
 * AnswerBoxWith, so that its caption, icon and buttons can be read and a button clicked. Both
 * hooks are global, so the fixture clears them after each test.
 */
#include "host/kyMsgBox.h"
#include "platform/ModalSeam.h"

#include <QDialog>
#include <QMessageBox>
#include <QPushButton>
#include <gtest/gtest.h>
#include <tuple>
#include <vector>

namespace {

// Restores the real seams after each test.
class Seams : public ::testing::Test {
protected:
    void TearDown() override
    {
        SetMsgBoxHandler(nullptr);
        SetShowModalHandler(nullptr);
    }
};

// Clicks the button with this text in the message box the modal seam receives.
void AnswerBoxWith(const QString& buttonText, QString* seenText = nullptr, QMessageBox::Icon* seenIcon = nullptr,
                   QStringList* seenButtons = nullptr)
{
    // Captures by copy because the handler runs after this function has returned. The pointers are
    // copied too, so the variables they point to must live until the message box has been
    // answered.
    SetShowModalHandler([=](QDialog* dialog) {
        auto* box = qobject_cast<QMessageBox*>(dialog);
        if (!box)
            return 0;
        if (seenText)
            *seenText = box->windowTitle() + QLatin1Char('|') + box->text();
        if (seenIcon)
            *seenIcon = box->icon();
        for (QAbstractButton* button : box->buttons()) {
            if (seenButtons)
                seenButtons->append(button->text());
            // An empty text matches no button, so nothing is clicked and the box ends as if it had
            // been dismissed with Esc.
            if (button->text() == buttonText)
                button->click();
        }
        return box->result();
    });
}

}  // namespace

TEST_F(Seams, MsgBoxHandlerRecordsAndAnswers)
{
    std::vector<std::tuple<QString, QString, int>> calls;
    SetMsgBoxHandler([&](const QString& text, const QString& caption, int flags) {
        calls.emplace_back(text, caption, flags);
        return kyIdCancel;
    });
    EXPECT_EQ(kyMsgBox(QStringLiteral("确定删除?"), QStringLiteral("删除"), 33), kyIdCancel);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0], std::make_tuple(QStringLiteral("确定删除?"), QStringLiteral("删除"), 33));
}

TEST_F(Seams, RealBoxHasCaptionIconAndButtonsByFlags)
{
    // In these rows 16, 48 and 64 differ only in the icon, and 33 adds a cancel button. Dismissing
    // the box gives cancel where there is such a button, and OK where OK is the only choice.
    const struct {
        int flags;
        QMessageBox::Icon icon;
        QStringList buttons;
        QString press;
        int result;
    } cases[] = {
        {16, QMessageBox::Critical, {QStringLiteral("确定")}, QStringLiteral("确定"), kyIdOk},
        {48, QMessageBox::Warning, {QStringLiteral("确定")}, QStringLiteral("确定"), kyIdOk},
        {64, QMessageBox::Information, {QStringLiteral("确定")}, QStringLiteral("确定"), kyIdOk},
        {33, QMessageBox::Question, {QStringLiteral("确定"), QStringLiteral("取消")}, QStringLiteral("确定"), kyIdOk},
        {33, QMessageBox::Question, {QStringLiteral("确定"), QStringLiteral("取消")}, QStringLiteral("取消"), kyIdCancel},
        {33, QMessageBox::Question, {QStringLiteral("确定"), QStringLiteral("取消")}, QString(), kyIdCancel},  // Esc
        {48, QMessageBox::Warning, {QStringLiteral("确定")}, QString(), kyIdOk},
    };
    for (const auto& c : cases) {
        QString seen;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        QStringList buttons;
        AnswerBoxWith(c.press, &seen, &icon, &buttons);
        EXPECT_EQ(kyMsgBox(QStringLiteral("文本"), QStringLiteral("标题"), c.flags), c.result) << c.flags;
        EXPECT_EQ(seen, QStringLiteral("标题|文本"));
        EXPECT_EQ(icon, c.icon) << c.flags;
        // The order of the buttons depends on the platform's layout, so both lists are sorted
        // before they are compared.
        buttons.sort();
        QStringList expected = c.buttons;
        expected.sort();
        EXPECT_EQ(buttons, expected) << c.flags;
    }
}

TEST_F(Seams, ShowModalHandlerGetsTheDialogBeforeItIsShown)
{
    QDialog dialog;
    dialog.setObjectName(QStringLiteral("dlgProbe"));
    // Starts as true, so the false expected below can only come from the handler having run and
    // seen a hidden dialog.
    bool wasVisible = true;
    SetShowModalHandler([&](QDialog* d) {
        wasVisible = d->isVisible();
        EXPECT_EQ(d->objectName(), QStringLiteral("dlgProbe"));
        d->show();
        // Sets the result to 1 and hides the dialog again, which is why it isn't visible
        // afterwards.
        d->done(1);
        return d->result();
    });
    EXPECT_EQ(ShowModal(&dialog), 1);
    EXPECT_FALSE(wasVisible);
    EXPECT_FALSE(dialog.isVisible());
    // The handler is still installed and would use the null pointer, so ShowModal has to return 0
    // before it calls the handler.
    EXPECT_EQ(ShowModal(nullptr), 0);
}
