// The filter grammar against a table of expressions.
#include "data_fixture.h"

#include "platform/TADODataSet.h"

#include "platform/EDatabaseError.h"

#include <gtest/gtest.h>

// Each case loads a fresh record set, so no filter carries over to the next one. The filter is set
// on the record set itself, where it takes effect at once, and the L_SX numbers left in view are
// compared in row order, as no sort is set. An empty or blank filter keeps all seven rows, and an
// expression that matches nothing gives an empty view, not an error.
TEST(FilterGrammar, SelectsTheRowsOfEachExpression)
{
    const struct {
        const char* filter;
        QList<int> expected;
    } cases[] = {
        {"", {1, 2, 3, 4, 5, 6, 7}},
        {"   ", {1, 2, 3, 4, 5, 6, 7}},
        {"L_SX = 3", {3}},
        {"l_sx <> 3", {1, 2, 4, 5, 6, 7}},
        {"L_SX != 3", {1, 2, 4, 5, 6, 7}},
        {"L_SX < 3", {1, 2}},
        {"L_SX <= 3", {1, 2, 3}},
        {"L_SX > 5", {6, 7}},
        {"L_SX >= 5", {5, 6, 7}},
        {"L_SX = '3'", {3}},    // a quoted number against a number field compares by value
        {"L_SX = 3.0", {3}},
        {"L_SX = -1", {}},
        {"EN_ZZSL = 6", {1}},
        {"EN_ZZSL > 6", {4, 5}},  // the null of row 3 passes no comparison
        {"EN_ZZSL <> 6", {2, 4, 5, 6, 7}},
        {"EN_ZZSL = 0.0001", {6}},
        {"vc_code like '60%'", {1, 4, 6}},
        {"VC_CODE LIKE '60*'", {1, 4, 6}},
        {"vc_code like '%b'", {2, 3}},
        {"VC_CODE like 'ab'", {2, 3}},
        {"VC_CODE = 'ab'", {2, 3}},
        {"vc_code like '6%1'", {1}},
        {"vc_code like '%0%'", {1, 4, 5, 6, 7}},
        {"vc_code like '%'", {1, 2, 3, 4, 5, 6, 7}},
        {"vc_code like '6%0%'", {1, 4, 6}},
        {"vc_code like '60%a'", {6}},
        {"vc_code like '601%1'", {}},  // the prefix and the suffix may not overlap
        {"vc_code < '6'", {5}},
        {"VC_NAME_HS like '%银行%'", {1}},
        {"VC_NAME_HS like '%ZETA'", {6}},
        {"VC_NAME_HS like 'z%'", {6}},       // an ASCII pattern over a column with Chinese names
        {"VC_NAME_HS like '%BRIEN'", {7}},
        {"VC_NAME_HS > '北'", {1, 2, 4}},  // Chinese texts compare by character code
        {"VC_NAME_HS = 'O''Brien'", {7}},
        {"VC_NAME_HS = \"O'Brien\"", {7}},
        {"[VC_NAME_HS] like 'o''b%'", {7}},
        {"vc_code like '60%' and L_JTBZ = 1", {1, 4}},
        {"L_JTBZ = 0 or L_SX = 6", {2, 5, 6}},
        {"L_SX = 7 or L_SX = 1 or L_SX = 4", {1, 4, 7}},
        {"(L_JTBZ = 0 or L_SX = 6) and VC_CODE like '1%'", {5}},
        {"L_JTBZ = 1 AND (L_SX = 1 OR L_SX = 4)", {1, 4}},
        {"((L_SX = 2))", {2}},
        {"not L_JTBZ = 1", {2, 5, 6}},
        {"VC_NAME_HS is null", {5}},
        {"VC_NAME_HS IS NOT NULL", {1, 2, 3, 4, 6, 7}},
        {"VC_NAME_HS not like '%银行%'", {2, 3, 4, 6, 7}},
        {"EN_ZZSL like '6%'", {1, 5}},  // a decimal's text as sent
        {"L_SX like '1'", {1}},
        {"D_QSRQ > '2026-03-01'", {2}},
        {"D_QSRQ = #2026-01-01#", {1}},
        {"D_QSRQ <= '2026-06-30 00:00:00'", {1, 2}},
    };
    for (const auto& c : cases) {
        RecordsetPtr rows = itemRows();
        // Stops the test here when the shared reply did not load, before the pointer is used.
        ASSERT_TRUE(rows);
        // The table holds UTF-8 literals with Chinese text, so they are converted explicitly.
        rows->SetFilter(QString::fromUtf8(c.filter));
        EXPECT_EQ(serials(*rows), c.expected) << c.filter;
    }
}

// Positions count characters from 1. Text that ends too early is reported just past its end: "L_SX
// =" has six characters and gives 7. An unclosed quote or bracket is reported where it opens, so
// "L_SX = 'abc" gives 8. An unknown field is reported at the start of its name.
TEST(FilterGrammar, BadTextRaisesWithItsPositionAndKeepsTheFilter)
{
    const struct {
        const char* filter;
        int position;
    } cases[] = {
        {"L_SX =", 7},
        {"L_SX 3", 6},
        {"L_SX = 'abc", 8},
        {"(L_SX = 1", 10},
        {"L_SX = 1 and", 13},
        {"NO_FIELD = 1", 1},
        {"L_SX = 1 and no_field = 2", 14},
        {"L_SX = 'abc'", 8},
        {"L_SX = 1 L_JTBZ = 2", 10},
        {"= 1", 1},
        {"L_SX == 1", 7},
        {"D_QSRQ > 'xyz'", 10},
        {"D_QSRQ > 5", 10},
        {"L_SX = 1x", 9},
        {"VC_CODE is 1", 12},
        {"L_SX = 1)", 9},
        {"[VC_CODE = 1", 1},
    };
    for (const auto& c : cases) {
        RecordsetPtr rows = itemRows();
        // A valid filter goes in first, so that the checks after the failure can tell a kept
        // filter from a cleared one.
        rows->SetFilter("L_JTBZ = 0");
        try {
            rows->SetFilter(QString::fromUtf8(c.filter));
            ADD_FAILURE() << "accepted: " << c.filter;
        } catch (const EDatabaseError& e) {
            // The colon closes the number, so an expected position 1 is not satisfied by a message
            // with position 10.
            EXPECT_TRUE(e.Message().contains(QStringLiteral("position %1:").arg(c.position)))
                << c.filter << " -> " << e.what();
        }
        // Both the filter text and the rows it selects must survive; rows 2 and 5 are the ones
        // with L_JTBZ 0.
        EXPECT_EQ(rows->Filter(), "L_JTBZ = 0") << c.filter;
        EXPECT_EQ(serials(*rows), (QList<int>{2, 5})) << c.filter;
    }
}

// The two shapes have different outcomes: a flat chain of 20001 comparisons must work, while 5000
// nested parentheses must be refused with an ordinary exception instead of exhausting the stack.
TEST(FilterGrammar, LongChainsAndDeepNestingDoNotOverflow)
{
    RecordsetPtr rows = itemRows();
    QString chain = "L_SX = 1";
    for (int i = 0; i < 20000; ++i)
        chain += " or L_SX = 2";
    rows->SetFilter(chain);
    EXPECT_EQ(serials(*rows), (QList<int>{1, 2}));

    const QString deep = QString(5000, u'(') + "L_SX = 1" + QString(5000, u')');
    EXPECT_THROW(rows->SetFilter(deep), EDatabaseError);
}

TEST(FilterGrammar, InvalidUtf8ReadsBackTheSameEverywhere)
{
    RecordsetPtr rows;
    // The byte FF cannot occur in valid UTF-8. The literal is split after it because the hex
    // escape would otherwise take the following b as another digit.
    const QByteArray reply = "<rowset><fields><field name=\"A\" type=\"string\"/></fields>"
                             "<row A=\"a\xff" "b\"/><row A=\"ok\"/></rowset>";
    XmlToRecordSet(reply.constData(), rows);
    ASSERT_TRUE(rows);
    const QString expected = QStringLiteral("a\uFFFDb");
    EXPECT_EQ(rows->TextAt(1, 0), expected);
    TADODataSet ds;
    ds.SetRecordset(rows);
    // Starting on the second row makes the locate move, so record number 1 below shows a real
    // match.
    ds.Last();
    EXPECT_TRUE(ds.Locate(QStringLiteral("A"), expected));
    EXPECT_EQ(ds.RecNo(), 1);
    EXPECT_EQ(ds.FieldText(QStringLiteral("A")), expected);
}
