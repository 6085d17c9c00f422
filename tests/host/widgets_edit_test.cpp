/*
 * Sets values and types keys into a currency edit, a text edit with kinds and a date picker, then
 * compares the text each one shows with the value it returns. Typing is filtered key by key, so a
 * refused character is skipped and the ones after it still count. The currency edit groups digits
 * while the user types but fills up the decimals only when it loses focus.
 */
#include "host/TCurrencyEdit.h"
#include "host/TKyEdit.h"
#include "host/TkyfDateTimePicker.h"

#include <QCheckBox>
#include <QTest>
#include <gtest/gtest.h>

TEST(CurrencyEdit, ShowsTheValueWithSeparatorsAndTwoDecimals)
{
    // The rows cover the edges: 999 and 1000 lie on either side of the first separator, 0.005
    // rounds up to 0.01, and -0.001 rounds to zero and must not keep its minus sign.
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {0, "0.00"},          {1234.5, "1,234.50"},   {-1234.5, "-1,234.50"}, {999, "999.00"},
        {1000, "1,000.00"},   {0.005, "0.01"},        {-0.001, "0.00"},       {1234567.891, "1,234,567.89"},
    };
    TCurrencyEdit edit;
    for (const auto& c : cases) {
        edit.SetValue(c.value);
        EXPECT_EQ(edit.Text(), QString::fromLatin1(c.text)) << c.value;
    }
    edit.SetValue(-9876.25);
    EXPECT_DOUBLE_EQ(edit.Value(), -9876.25);
}

TEST(CurrencyEdit, GroupsWhileTypingAndCompletesOnLeaving)
{
    TCurrencyEdit edit;
    edit.show();
    edit.setFocus();
    edit.clear();
    QTest::keyClicks(&edit, QStringLiteral("-1234567.5"));
    EXPECT_EQ(edit.Text(), QStringLiteral("-1,234,567.5"));
    EXPECT_DOUBLE_EQ(edit.Value(), -1234567.5);

    // The first 9 becomes the second decimal, giving .59, and the other one is refused.
    QTest::keyClicks(&edit, QStringLiteral("99"));  // a third decimal is refused
    EXPECT_EQ(edit.Text(), QStringLiteral("-1,234,567.59"));

    edit.clear();
    QTest::keyClicks(&edit, QStringLiteral("12a3"));  // letters are refused
    EXPECT_EQ(edit.Text(), QStringLiteral("123"));

    // The event is sent directly, so leaving the field doesn't depend on the window system moving
    // the focus.
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(&edit, &out);
    EXPECT_EQ(edit.Text(), QStringLiteral("123.00"));
    EXPECT_EQ(edit.maxLength(), 21);
}

TEST(CurrencyEdit, CursorStaysAmongTheDigitsWhenSeparatorsMove)
{
    TCurrencyEdit edit;
    edit.show();
    edit.setFocus();
    edit.clear();
    QTest::keyClicks(&edit, QStringLiteral("123456"));
    EXPECT_EQ(edit.Text(), QStringLiteral("123,456"));
    edit.setCursorPosition(1);  // after "1"
    // Typing gives 1923456, and the new comma lands before the 9. The cursor must move along with
    // the digit: if it stayed at position 2, the next 8 would land before the 9 and give
    // 18,923,456 instead of 19,823,456.
    QTest::keyClicks(&edit, QStringLiteral("9"));
    EXPECT_EQ(edit.Text(), QStringLiteral("1,923,456"));
    QTest::keyClicks(&edit, QStringLiteral("8"));
    EXPECT_EQ(edit.Text(), QStringLiteral("19,823,456"));
}

TEST(KyEdit, KindsLimitTypingAndEmptyRule)
{
    TKyEdit edit;
    edit.show();
    edit.setFocus();
    QTest::keyClicks(&edit, QStringLiteral("a<1"));
    EXPECT_EQ(edit.Text(), QStringLiteral("a<1")) << "string kind takes any text";

    edit.clear();
    edit.SetKind(TKyEdit::Kind::Integer);
    // The point and the letter are refused one at a time, so the digits around the point join up
    // to -125.
    QTest::keyClicks(&edit, QStringLiteral("-12.5x"));
    EXPECT_EQ(edit.Text(), QStringLiteral("-125"));

    edit.clear();
    // An empty field is valid until SetAllowEmpty(false) makes a value required.
    EXPECT_TRUE(edit.IsValueValid());
    edit.SetAllowEmpty(false);
    EXPECT_FALSE(edit.IsValueValid());

    edit.SetReadOnly(true);
    edit.SetColor(QColor(240, 240, 240));
    QTest::keyClicks(&edit, QStringLiteral("7"));
    EXPECT_EQ(edit.Text(), QString());
    EXPECT_EQ(edit.Color(), QColor(240, 240, 240));
}

TEST(DateTimePicker, DateWithCheckBox)
{
    TkyfDateTimePicker picker;
    EXPECT_EQ(picker.displayFormat(), QStringLiteral("yyyy-MM-dd"));
    EXPECT_TRUE(picker.calendarPopup());
    EXPECT_TRUE(picker.Checked()) << "no check box: always a date";

    // The picker holds a date only, so 18:30 is cut to midnight.
    picker.SetDateTime(QDateTime(QDate(2011, 11, 2), QTime(18, 30)));
    EXPECT_EQ(picker.DateTime(), QDateTime(QDate(2011, 11, 2), QTime(0, 0)));
    EXPECT_EQ(picker.text(), QStringLiteral("2011-11-02"));

    // From here on Checked follows the box, while without a box it stays true.
    picker.SetShowCheckbox(true);
    picker.SetChecked(false);
    EXPECT_FALSE(picker.Checked());
    picker.CheckBox()->click();
    EXPECT_TRUE(picker.Checked());
}
