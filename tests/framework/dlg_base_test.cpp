/*
 * Pins down the look and behaviour of TBaseDialogForm: designed geometry, modal results, creation
 * steps, tab order and key preview. Modal tests install a handler that shows the dialog, drives it
 * and returns its result, so no event loop has to be ended from outside. Panel builds controls at
 * chosen places and TabSequence reads back the order in which Tab reaches them, while Probe
 * records when the creation and show hooks run. The KeyPreview fixture keeps one visible, active
 * form, because its tests depend on the keyboard focus.
 */
#include "framework/Base_DlgForm.h"
#include "platform/ModalSeam.h"

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

// GoogleTest finds this printer through the argument's namespace, so it has to stand outside the
// unnamed namespace below. It makes a failed comparison show readable text.
void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace {

// The frame takes no focus itself; the edit inside gives it a tab stop. Tests that need their own
// inner controls pass false.
QFrame* Panel(QWidget* parent, const char* name, QRect geometry, bool withEdit = true)
{
    auto* panel = new QFrame(parent);
    panel->setObjectName(QString::fromLatin1(name));
    panel->setGeometry(geometry);
    if (withEdit) {
        auto* edit = new QLineEdit(panel);
        edit->setObjectName(QString::fromLatin1(name) + QStringLiteral("Edit"));
        edit->setGeometry(4, 2, 80, 20);
    }
    return panel;
}

// The direct children in the order Tab visits them, read from the focus chain.
QStringList TabSequence(QWidget* form)
{
    QStringList names;
    // The focus chain is a ring, so the walk ends when it is back at the form.
    for (QWidget* w = form->nextInFocusChain(); w && w != form; w = w->nextInFocusChain()) {
        if (!(w->focusPolicy() & Qt::TabFocus))
            continue;
        QWidget* top = w;
        // Climbs from the focusable control to the direct child of the form that holds it, since
        // that level is the one being compared.
        while (top->parentWidget() != form)
            top = top->parentWidget();
        // Neighbours in the same child give one entry: the two buttons of the foot strip appear as
        // a single PanelFoot. A child that Tab leaves and enters again would be listed twice and
        // fail the comparison.
        if (names.isEmpty() || names.last() != top->objectName())
            names.append(top->objectName());
    }
    return names;
}

class Probe : public TBaseDialogForm {
public:
    int creations = 0;
    bool imageLoadedBeforeOwnSteps = false;
    int shows = 0;

protected:
    void FormCreate() override
    {
        // The base step runs first, so the next lines can tell whether the image is already there
        // when a descendant's own work begins.
        TBaseDialogForm::FormCreate();
        ++creations;
        imageLoadedBeforeOwnSteps = !ImageTool->pixmap().isNull();
    }
    void FormShow() override
    {
        TBaseDialogForm::FormShow();
        ++shows;
    }
};

class BaseDialog : public ::testing::Test {
protected:
    // The handler is global and may hold references to locals of the finished test, so it must not
    // survive into the next one.
    void TearDown() override { SetShowModalHandler(nullptr); }
};

}  // namespace

TEST_F(BaseDialog, FrameComponentsAsDesigned)
{
    TBaseDialogForm form;
    EXPECT_EQ(form.size(), QSize(429, 322));
    EXPECT_EQ(form.windowTitle(), QStringLiteral("BaseDialogForm"));
    EXPECT_EQ(form.font().pixelSize(), 12);
    EXPECT_TRUE(form.font().families().contains(QStringLiteral("宋体")));

    // Positions are relative to each control's parent: the buttons at top 8 lie inside the foot
    // strip, which itself starts at 281 and ends at 281 + 41 = 322.
    const struct {
        const char* name;
        QRect geometry;
    } parts[] = {
        {"PanelHead", QRect(0, 0, 429, 25)},   {"PanelFoot", QRect(0, 281, 429, 41)},
        {"BBtnOK", QRect(222, 8, 85, 25)},     {"BBtnCancel", QRect(326, 8, 85, 25)},
        {"lblSubTitleBottomLine", QRect(0, 24, 429, 1)},
        {"ImageTool", QRect(18, 89, 32, 40)},  {"imgbg", QRect(192, 80, 105, 105)},
    };
    for (const auto& p : parts) {
        auto* w = form.findChild<QWidget*>(QString::fromLatin1(p.name));
        ASSERT_NE(w, nullptr) << p.name;
        EXPECT_EQ(w->geometry(), p.geometry) << p.name;
    }
    EXPECT_EQ(form.LabelDesc->pos(), QPoint(56, 6));
    EXPECT_EQ(form.BBtnOK->text(), QStringLiteral("确定"));
    EXPECT_EQ(form.BBtnCancel->text(), QStringLiteral("取消"));
    EXPECT_FALSE(form.BBtnOK->icon().isNull());
    // The form is not shown in this test, so isVisible would be false for everything. isVisibleTo
    // asks whether the part would appear if the form did.
    for (const char* hidden : {"LabelTitle", "ImageTool", "Bevel1", "Bevel2"})
        EXPECT_FALSE(form.findChild<QWidget*>(QString::fromLatin1(hidden))->isVisibleTo(&form)) << hidden;
    EXPECT_NE(form.findChild<QWidget*>(QStringLiteral("LabelDesc")), nullptr);
}

TEST_F(BaseDialog, ResizedDialogKeepsStripsAndButtonsAtTheRight)
{
    TBaseDialogForm form;
    // The form gets 32 pixels narrower than its designed 429, so the buttons move from 222 to 190
    // and from 326 to 294. The foot strip keeps its height and starts at 200 - 41 = 159.
    form.SetClientSize(397, 200);
    EXPECT_EQ(form.PanelFoot->geometry(), QRect(0, 159, 397, 41));
    EXPECT_EQ(form.BBtnOK->x(), 190);
    EXPECT_EQ(form.BBtnCancel->x(), 294);

    auto* middle = Panel(&form, "PanelMiddle", QRect());
    form.SetAlign(middle, TBaseDialogForm::TAlign::Client);
    // The client area lies between the strips: from 25 down to 159, which is 134 high.
    EXPECT_EQ(middle->geometry(), QRect(0, 25, 397, 134));
    // The layout has to follow at once, as no events are processed before the next check.
    form.PanelHead->hide();
    EXPECT_EQ(middle->geometry(), QRect(0, 0, 397, 159)) << "a hidden strip gives its room";
}

TEST_F(BaseDialog, CancelEscAndCloseEndWithCancelOkHasNoResultOfItsOwn)
{
    TBaseDialogForm form;
    bool stillOpenAfterOk = false;
    SetShowModalHandler([&](QDialog* d) {
        d->show();
        auto* f = static_cast<TBaseDialogForm*>(d);
        // The base form's OK button does not end the dialog, so it is still visible afterwards and
        // Esc is needed to finish it. A descendant has to close the dialog from its own OK step.
        f->BBtnOK->click();
        stillOpenAfterOk = d->isVisible();
        QTest::keyClick(d, Qt::Key_Escape);
        return d->result();
    });
    EXPECT_EQ(ShowModal(&form), TBaseDialogForm::mrCancel);
    EXPECT_TRUE(stillOpenAfterOk);

    SetShowModalHandler([](QDialog* d) {
        d->show();
        static_cast<TBaseDialogForm*>(d)->BBtnCancel->click();
        return d->result();
    });
    EXPECT_EQ(ShowModal(&form), TBaseDialogForm::mrCancel);

    SetShowModalHandler([](QDialog* d) {
        d->show();
        // Closing the window, as with the button in its frame, has to count as a cancel too.
        d->close();
        return d->result();
    });
    EXPECT_EQ(ShowModal(&form), TBaseDialogForm::mrCancel);
}

TEST_F(BaseDialog, CreationLoadsTheToolImageOnceBeforeTheDescendantsSteps)
{
    Probe form;
    form.Create();
    // The second call must do nothing, or the creation steps would run twice.
    form.Create();
    EXPECT_EQ(form.creations, 1);
    EXPECT_TRUE(form.imageLoadedBeforeOwnSteps);
    // Loading the default image also moves the label from its designed place at 18, 89 into the
    // head strip. The picture of 48 by 47 is larger than the label, hence the scaled contents.
    EXPECT_EQ(form.ImageTool->geometry(), QRect(10, 3, 40, 32));
    EXPECT_EQ(form.ImageTool->pixmap().size(), QSize(48, 47));
    EXPECT_TRUE(form.ImageTool->hasScaledContents());

    form.show();
    EXPECT_EQ(form.shows, 1);
    // The image stays hidden after the show, although it was loaded.
    EXPECT_FALSE(form.ImageTool->isVisible());
    EXPECT_FALSE(form.LabelTitle->isVisible());

    Probe later;  // nobody called Create: the first show does
    later.show();
    EXPECT_EQ(later.creations, 1);
}

TEST_F(BaseDialog, ToolImageOfTheDescendantIsKept)
{
    TBaseDialogForm form;
    QPixmap own(20, 20);
    own.fill(Qt::red);
    // Set before Create: a picture that is already there suppresses the default one, and the label
    // keeps its designed geometry as well.
    form.ImageTool->setPixmap(own);
    form.Create();
    EXPECT_EQ(form.ImageTool->pixmap().size(), QSize(20, 20));
    EXPECT_EQ(form.ImageTool->geometry(), QRect(18, 89, 32, 40));
}

TEST_F(BaseDialog, TabOrderFollowsPositionsOfDirectChildrenWhateverTheCreationOrder)
{
    TBaseDialogForm form;
    // 223 less the strip's height of 41 gives 182, so the middle panel, which ends at 176, lies
    // above the foot strip.
    form.SetClientSize(429, 223);  // foot strip at top 182
    new QLineEdit(form.PanelHead);  // something focusable in the head strip
    form.PanelHead->findChild<QLineEdit*>()->setGeometry(300, 2, 60, 20);
    Panel(&form, "PanelMiddle", QRect(0, 26, 429, 150));
    new QLabel(QStringLiteral("标签"), &form);  // graphic: no tab stop
    // Created last, placed first: the foot strip's buttons come after the middle anyway.
    form.ArrangeTabOrder();
    // The label is missing from the list because it takes no tab focus. The head strip appears
    // only thanks to the edit added to it.
    EXPECT_EQ(TabSequence(&form), (QStringList{"PanelHead", "PanelMiddle", "PanelFoot"}));
    EXPECT_EQ(form.BBtnOK->nextInFocusChain(), form.BBtnCancel) << "inner order kept: OK before Cancel";
}

TEST_F(BaseDialog, SameTopIsOrderedByLeftAndNestedControlsAreNotTouched)
{
    TBaseDialogForm form;
    // Created in the wrong order on purpose: both tops are 40, so the left edges 10 and 200 have
    // to decide.
    Panel(&form, "Right", QRect(200, 40, 100, 30));
    Panel(&form, "Left", QRect(10, 40, 100, 30));
    auto* below = Panel(&form, "Below", QRect(10, 80, 300, 30), false);
    auto* innerB = new QLineEdit(below);
    innerB->setObjectName(QStringLiteral("innerB"));
    innerB->setGeometry(150, 0, 50, 20);
    auto* innerA = new QLineEdit(below);  // created second, further left: stays second
    innerA->setObjectName(QStringLiteral("innerA"));
    innerA->setGeometry(0, 0, 50, 20);
    form.ArrangeTabOrder();
    // The head strip is absent here because nothing in it can take the focus.
    EXPECT_EQ(TabSequence(&form), (QStringList{"Left", "Right", "Below", "PanelFoot"}));
    // Only direct children are sorted. The inner edits keep their creation order, although innerA
    // lies further left.
    EXPECT_EQ(innerB->nextInFocusChain(), innerA);
}

TEST(CompareControlPositions, ReadingOrder)
{
    QWidget parent;
    QWidget a(&parent), b(&parent), c(&parent);
    a.move(50, 10);
    b.move(10, 30);
    c.move(5, 10);
    // A missing control compares as equal, just as a control does with itself.
    EXPECT_EQ(TBaseDialogForm::CompareControlPositions(nullptr, &a), 0);
    EXPECT_EQ(TBaseDialogForm::CompareControlPositions(&a, &a), 0);
    // The top decides first: 10 is above 30, although this control lies further right.
    EXPECT_LT(TBaseDialogForm::CompareControlPositions(&a, &b), 0) << "higher first";
    // Both tops are 10, so the left edges decide, and 50 comes after 5.
    EXPECT_GT(TBaseDialogForm::CompareControlPositions(&a, &c), 0) << "same top: left first";
}

class KeyPreview : public ::testing::Test {
protected:
    void SetUp() override
    {
        form.SetKeyPreview(true);
        edit = new QLineEdit(&form);
        edit->setGeometry(10, 40, 100, 20);
        memo = new QPlainTextEdit(&form);
        memo->setGeometry(10, 70, 200, 60);
        noReturns = new QPlainTextEdit(&form);
        noReturns->setGeometry(10, 140, 200, 60);
        // Opts this memo out of taking Enter, so that the form may use the key to move on.
        noReturns->setProperty(TBaseDialogForm::WantReturnsProperty, false);
        form.Create();
        form.show();
        // Qt reports a focus widget only in the active window, so without this the focus checks
        // would see null.
        QApplication::setActiveWindow(&form);
    }
    void Type(QWidget* target, const QString& keys)
    {
        target->setFocus();
        QTest::keyClicks(target, keys);
    }

    TBaseDialogForm form;
    QLineEdit* edit = nullptr;
    QPlainTextEdit* memo = nullptr;
    QPlainTextEdit* noReturns = nullptr;
};

TEST_F(KeyPreview, XmlCharactersAreRefusedInOneLineEditsOnly)
{
    Type(edit, QStringLiteral("a<b>&\"'c"));
    // The five characters with a meaning in XML are dropped one by one as they are typed, leaving
    // a, b and c. The memo below takes them unchanged.
    EXPECT_EQ(edit->text(), QStringLiteral("abc"));
    Type(memo, QStringLiteral("a<b"));
    EXPECT_EQ(memo->toPlainText(), QStringLiteral("a<b"));
}

TEST_F(KeyPreview, EnterMovesOnExceptInAMemoThatTakesReturns)
{
    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_Return);
    // The key moves the focus to the next control and does not close the dialog.
    EXPECT_EQ(QApplication::focusWidget(), memo);

    QTest::keyClick(memo, Qt::Key_Return);
    EXPECT_EQ(memo->toPlainText(), QStringLiteral("\n"));
    EXPECT_EQ(QApplication::focusWidget(), memo);

    noReturns->setFocus();
    QTest::keyClick(noReturns, Qt::Key_Return);
    EXPECT_EQ(noReturns->toPlainText(), QString());
    // Here it matters only that the focus has left the memo and that no line break was inserted.
    EXPECT_NE(QApplication::focusWidget(), noReturns);
}

TEST_F(KeyPreview, EnterOnAFocusedButtonPressesIt)
{
    form.BBtnCancel->setFocus();
    // On a button Enter has to act as a click and not as a move to the next control, so the dialog
    // ends with its cancel result.
    QTest::keyClick(form.BBtnCancel, Qt::Key_Return);
    EXPECT_EQ(form.result(), TBaseDialogForm::mrCancel);
    EXPECT_FALSE(form.isVisible());
}

TEST_F(KeyPreview, WithoutPreviewKeysPassUnchanged)
{
    // Switched off after the form was created and shown, so the setting has to be read when a key
    // arrives.
    form.SetKeyPreview(false);
    Type(edit, QStringLiteral("a<b"));
    EXPECT_EQ(edit->text(), QStringLiteral("a<b"));
}
