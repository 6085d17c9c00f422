/*
 * Drives two combo boxes in which each row pairs a shown text in Items with a code in Values, and
 * reads the selection or the ticks back as codes. The Fill overloads add the rows, while
 * SendWheel, ClickRow and QTest play the user. A spy on Change separates the two boxes: the
 * single-value box stays silent when code sets its value, whereas the check-list box also reports
 * a call from code that alters the ticks. Both lists have to be edited in step, since a row's text
 * and code are matched by position.
 */
#include "host/TkyCheckComboBox.h"
#include "host/TkyComboBoxValue.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>
#include <gtest/gtest.h>

namespace {

// The codes are one less than their row numbers (row 0 has -1, row 2 has 1), so a mix-up of code
// and index shows at once.
void Fill(TkyComboBoxValue& box)
{
    box.AddItemValue(QStringLiteral("<全部>"), QStringLiteral("-1"));
    box.AddItemValue(QStringLiteral("计提"), QStringLiteral("0"));
    box.AddItemValue(QStringLiteral("不计提"), QStringLiteral("1"));
}

// Delivers one wheel event directly to the widget. A delta of 120 is one notch, and a negative one
// moves to the next entry, as from code 0 to code 1 below.
void SendWheel(QWidget* widget, int delta)
{
    QWheelEvent wheel(QPointF(5, 5), widget->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, delta), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(widget, &wheel);
}

// Adds rows between BeginUpdate and EndUpdate on both lists, so the box is rebuilt after the whole
// batch and not for each row.
void Fill(TkyCheckComboBox& box, int rows)
{
    box.Items().BeginUpdate();
    box.Values().BeginUpdate();
    for (int i = 0; i < rows; ++i)
        box.AddItemValue(QStringLiteral("代码%1").arg(i), QStringLiteral("C%1").arg(i));
    box.Values().EndUpdate();
    box.Items().EndUpdate();
}

// The list must be open, since the row's rectangle comes from the laid-out view. The click goes to
// the viewport, which is where item views receive mouse input.
void ClickRow(TkyCheckComboBox& box, int row)
{
    QAbstractItemView* view = box.view();
    const QRect r = view->visualRect(view->model()->index(row, 0));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, r.center());
}

}  // namespace

TEST(ComboBoxValue, ValueSelectsByCodeAndReadsTheSelectedCode)
{
    TkyComboBoxValue box;
    Fill(box);
    ASSERT_EQ(box.count(), 3);
    EXPECT_EQ(box.DropDownCount(), 16);

    box.SetValue(QStringLiteral("1"));
    EXPECT_EQ(box.ItemIndex(), 2);
    EXPECT_EQ(box.Value(), QStringLiteral("1"));
    EXPECT_EQ(box.Text(), QStringLiteral("不计提"));

    // An unknown code clears the selection instead of keeping the old entry, and Value then reads
    // as empty.
    box.SetValue(QStringLiteral("7"));  // not in the list
    EXPECT_EQ(box.ItemIndex(), -1);
    EXPECT_EQ(box.Value(), QString());

    box.SetItemIndex(0);
    EXPECT_EQ(box.Value(), QStringLiteral("-1"));
    // With three rows an index of 9 is out of range, which also clears the selection.
    box.SetItemIndex(9);
    EXPECT_EQ(box.ItemIndex(), -1);
}

TEST(ComboBoxValue, FollowsDirectListEditsAndKeepsTheSelectedEntry)
{
    TkyComboBoxValue box;
    box.Items().BeginUpdate();
    box.Values().BeginUpdate();
    box.Items().Assign({QStringLiteral("上交所"), QStringLiteral("深交所")});
    box.Values().Assign({QStringLiteral("1"), QStringLiteral("2")});
    EXPECT_EQ(box.count(), 0) << "no rebuild before EndUpdate";
    box.Values().EndUpdate();
    box.Items().EndUpdate();
    ASSERT_EQ(box.count(), 2);

    box.SetValue(QStringLiteral("2"));
    // The selected entry is in row 1 before this. The same insertion in both lists pushes it to
    // row 2 with its code still beside it.
    box.Items().Insert(0, QStringLiteral("<全部>"));
    box.Values().Insert(0, QStringLiteral("0"));
    EXPECT_EQ(box.count(), 3);
    EXPECT_EQ(box.Value(), QStringLiteral("2")) << "the selected entry moved down one row";

    // Row 2 is where the selected entry now is, so deleting it leaves nothing selected; no
    // neighbour takes its place.
    box.Items().Delete(2);
    box.Values().Delete(2);
    EXPECT_EQ(box.ItemIndex(), -1);

    box.Items().Clear();
    box.Values().Clear();
    EXPECT_EQ(box.count(), 0);
    EXPECT_EQ(box.Value(), QString());
}

TEST(ComboBoxValue, ChangeFiresForTheUserOnly)
{
    TkyComboBoxValue box;
    Fill(box);
    box.SetItemIndex(0);
    // Created after the first selection, so the spy counts only what follows.
    QSignalSpy changes(&box, &TkyComboBoxValue::Change);

    box.SetValue(QStringLiteral("0"));
    box.Items().Add(QStringLiteral("x"));
    EXPECT_EQ(changes.count(), 0);

    // Goes from row 1 to row 2, a change made by the user, and so gives the first signal.
    QTest::keyClick(&box, Qt::Key_Down);
    EXPECT_EQ(box.Value(), QStringLiteral("1"));
    EXPECT_EQ(changes.count(), 1);
}

TEST(ComboBoxValue, ReadOnlyKeepsTheEntryAgainstKeysWheelAndMouse)
{
    TkyComboBoxValue box;
    Fill(box);
    // The middle row is selected, so a move in either direction would be noticed.
    box.SetValue(QStringLiteral("0"));
    box.SetReadOnly(true);
    box.show();
    QSignalSpy changes(&box, &TkyComboBoxValue::Change);

    for (Qt::Key key : {Qt::Key_Down, Qt::Key_Up, Qt::Key_End, Qt::Key_Home, Qt::Key_PageDown, Qt::Key_F4})
        QTest::keyClick(&box, key);
    // Alt+Down, like F4 above, normally opens the list, while the other keys would change the
    // entry.
    QTest::keyClick(&box, Qt::Key_Down, Qt::AltModifier);
    SendWheel(&box, -120);
    QTest::mouseClick(&box, Qt::LeftButton);

    EXPECT_EQ(box.Value(), QStringLiteral("0"));
    EXPECT_FALSE(box.view()->isVisible()) << "no drop-down while read-only";
    EXPECT_EQ(changes.count(), 0);
    EXPECT_NE(box.focusPolicy() & Qt::TabFocus, 0) << "still reachable with Tab";

    box.SetReadOnly(false);
    // The same wheel step now works, which proves that it was read-only that stopped it before.
    SendWheel(&box, -120);
    EXPECT_EQ(box.Value(), QStringLiteral("1"));
}

TEST(ComboBoxValue, CloseUpAndColour)
{
    TkyComboBoxValue box;
    Fill(box);
    box.show();
    QSignalSpy closeUps(&box, &TkyComboBoxValue::CloseUp);
    box.showPopup();
    box.hidePopup();
    // The signal comes once when the list closes, even though nothing was picked.
    EXPECT_EQ(closeUps.count(), 1);

    box.SetColor(QColor(240, 240, 240));
    EXPECT_EQ(box.Color(), QColor(240, 240, 240));
}

TEST(CheckComboBox, ClicksInTheListTickRowsAndKeepItOpen)
{
    TkyCheckComboBox box;
    Fill(box, 5);
    box.show();
    QSignalSpy changes(&box, &TkyCheckComboBox::Change);

    box.showPopup();
    ASSERT_TRUE(box.view()->isVisible());
    ClickRow(box, 3);
    ClickRow(box, 1);
    EXPECT_TRUE(box.view()->isVisible()) << "ticking keeps the list open";
    EXPECT_EQ(box.CheckedValues(), QStringLiteral("C1,C3")) << "list order, not click order";
    EXPECT_EQ(box.CheckedTexts(), QStringLiteral("代码1,代码3"));
    EXPECT_EQ(changes.count(), 2);

    // A second click on a ticked row takes the tick away, and that counts as a change too.
    ClickRow(box, 3);
    EXPECT_EQ(box.CheckedValues(), QStringLiteral("C1"));
    EXPECT_EQ(changes.count(), 3);

    // The key goes to the list view, since the open list handles it and not the closed part of the
    // box.
    QTest::keyClick(box.view(), Qt::Key_Space);  // the current row is the last clicked one
    EXPECT_EQ(box.CheckedValues(), QStringLiteral("C1,C3"));
    box.hidePopup();
}

TEST(CheckComboBox, SetCheckedValuesTicksExactlyThoseAndReportsRealChangesOnly)
{
    TkyCheckComboBox box;
    Fill(box, 4);
    QSignalSpy changes(&box, &TkyCheckComboBox::Change);

    // The unknown code is dropped and the rest come back in list order. Setting two ticks is one
    // call and gives one signal.
    box.SetCheckedValues(QStringLiteral("C2,C0,nope"));
    EXPECT_EQ(box.CheckedValues(), QStringLiteral("C0,C2"));
    EXPECT_EQ(box.CheckedCount(), 2);
    EXPECT_EQ(changes.count(), 1);

    box.SetCheckedValues(QStringLiteral("C0,C2"));
    EXPECT_EQ(changes.count(), 1) << "same set, no change";

    box.SetCheckedValues(QString());
    EXPECT_EQ(box.CheckedValues(), QString());
    EXPECT_EQ(changes.count(), 2);

    box.SetCheckedValues(QStringLiteral("C3"));
    box.Items().Clear();
    box.Values().Clear();
    EXPECT_EQ(box.CheckedValues(), QString()) << "ticks go with their rows";
    // The count goes from 2 to 3 when C3 is ticked and to 4 when its row disappears; clearing the
    // two lists gives one signal, not two.
    EXPECT_EQ(changes.count(), 4);
}

TEST(CheckComboBox, SetItemIndexMovesTheCurrentRowWithoutTicking)
{
    TkyCheckComboBox box;
    Fill(box, 3);
    // The current row and the ticks are separate states: here row 0 is current but not ticked.
    box.SetItemIndex(0);
    EXPECT_EQ(box.ItemIndex(), 0);
    EXPECT_EQ(box.CheckedValues(), QString());
}

TEST(CheckComboBox, ReadOnlyOpensNothingAndTicksNothing)
{
    TkyCheckComboBox box;
    Fill(box, 3);
    // The tick is set before read-only is switched on, so there is something that the mouse and
    // the keys could take away.
    box.SetCheckedValues(QStringLiteral("C1"));
    box.SetReadOnly(true);
    box.show();
    QTest::mouseClick(&box, Qt::LeftButton);
    QTest::keyClick(&box, Qt::Key_Space);
    QTest::keyClick(&box, Qt::Key_Down, Qt::AltModifier);
    EXPECT_FALSE(box.view()->isVisible());
    EXPECT_EQ(box.CheckedValues(), QStringLiteral("C1"));
}

TEST(CheckComboBox, ThousandsOfCodesAddedOneByOne)
{
    TkyCheckComboBox box;
    // Leaves out BeginUpdate on purpose, so each row goes through the lists separately. If every
    // addition rebuilt all rows, 3000 of them would mean about 4.5 million row insertions.
    for (int i = 0; i < 3000; ++i)
        box.AddItemValue(QStringLiteral("代码%1").arg(i), QStringLiteral("C%1").arg(i));
    ASSERT_EQ(box.count(), 3000);
    box.SetCheckedValues(QStringLiteral("C2999"));
    EXPECT_EQ(box.CheckedTexts(), QStringLiteral("代码2999"));
}
