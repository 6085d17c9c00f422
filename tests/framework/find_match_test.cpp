// The operators of the record filter, and the filtering pass against them.
#include "find_fixture.h"

#include "host/WaitForm.h"
#include "host/kyMsgBox.h"

#include <QStringList>

using namespace findtest;

namespace {

// One row holds the filter value, the field text it is tested against, the operator code as text
// and the date flag. The order of value and field matters, because most operators are not
// symmetric: value "ab" against field "abc" passes operator 2, since the field begins with the
// value, but the reverse would not.
struct MatchCase {
    const char* v;
    const char* f;
    const char* op;
    bool isDate;
    bool passes;
};

TEST(FindMatchCondition, OperatorTable)
{
    // Operators 6 and 7 look from the field's side: 6 passes when the field is greater than the
    // value (value 5, field 10), 7 when it is smaller. A side that does not parse as a number
    // fails both, so a date with a time fails them too: removing the dashes leaves "20111105
    // 10:00:00". The operator text is itself parsed as a number, so " 0 " still means equality and
    // rejects x against abc, while "x" lets the record through.
    const MatchCase cases[] = {
        // empty value rules
        {"", "abc", "0", false, false},
        {"", "", "0", false, true},
        {"", "abc", "1", false, true},
        {"", "abc", "2", false, false},  // begins with: an empty value never passes
        {"", "abc", "3", false, true},   // ends with: always
        {"", "abc", "4", false, false},  // contains: never
        {"", "abc", "5", false, true},   // does not contain: always
        {"", "5", "6", false, false},    // not a number
        {"", "5", "7", false, false},
        {"", "abc", "99", false, true},
        // texts: exact, case-sensitive, trimmed on both sides
        {"abc", "abc", "0", false, true},
        {"ABC", "abc", "0", false, false},
        {" abc\t", "  abc ", "0", false, true},
        {"abc", "abd", "1", false, true},
        {"ab", "abc", "2", false, true},
        {"bc", "abc", "2", false, false},
        {"bc", "abc", "3", false, true},
        {"ab", "abc", "3", false, false},
        {"b", "abc", "4", false, true},
        {"B", "abc", "4", false, false},
        {"b", "abc", "5", false, false},
        {"x", "abc", "5", false, true},
        // numbers: strict, no thousands separators
        {"5", "10", "6", false, true},
        {"5", "10", "7", false, false},
        {"10", "10", "6", false, false},
        {"-3.5", "-3", "6", false, true},
        {"1,234.00", "2000", "6", false, false},
        {"1,234.00", "2000", "7", false, false},
        {"1234", "1,500", "6", false, false},
        {"5", "abc", "6", false, false},
        {"5", "", "7", false, false},
        {"5.00", "5", "0", false, false},  // equality compares texts
        {"1e3", "1001", "6", false, true},
        // dates: "-" removed from both, then digits compared as numbers
        {"2011-11-02", "2011-11-05", "6", true, true},
        {"2011-11-02", "2011-11-05 10:00:00", "6", true, false},
        {"2011-11-02", "2011-11-05 10:00:00", "7", true, false},
        {"2011-11-02", "2011-11-01", "7", true, true},
        {"2011-11-02", "2011-11-02", "0", true, true},
        {"2011-11-02", "20111102", "0", true, true},
        {"", "2011-11-02", "1", true, true},
        {"2011-11-02", "2011-11-02", "0", false, true},
        // an operator that is not a number is the empty operator
        {"x", "abc", "", false, true},
        {"x", "abc", "x", false, true},
        {"x", "abc", " 0 ", false, false},
    };
    for (const MatchCase& c : cases) {
        // A failed expectation does not stop the loop, so one wrong row cannot hide the rows after
        // it. The message repeats the inputs because the rows carry no names.
        EXPECT_EQ(MatchCondition(QString::fromUtf8(c.v), QString::fromUtf8(c.f), QString::fromUtf8(c.op), c.isDate),
                  c.passes)
            << "V=\"" << c.v << "\" F=\"" << c.f << "\" op=" << c.op << " date=" << c.isDate;
    }
}

// For a pick-list column the operator is applied to the displayed names, and the result is the
// list of matching keys, each followed by a semicolon. The filtering test below relies on that
// trailing semicolon when it splits the text.
TEST(FindMatchCondition, PickListKeysFollowTheNames)
{
    FindFixture f;
    const int flag = f.Column("L_JTBZ");  // keys 11,1,2,0 names 十一,一,二,零
    EXPECT_EQ(MatchPickListKeys(f.grid, flag, QStringLiteral("99"), QString()), QStringLiteral("11;1;2;0;"));
    EXPECT_EQ(MatchPickListKeys(f.grid, flag, QStringLiteral("0"), QStringLiteral("一")), QStringLiteral("1;"));
    // "Contains 一" matches both 十一 and 一, so keys 11 and 1 come back in list order. Equality with
    // the same value gives key 1 alone.
    EXPECT_EQ(MatchPickListKeys(f.grid, flag, QStringLiteral("4"), QStringLiteral("一")), QStringLiteral("11;1;"));
    // An empty value never satisfies "contains", so no key qualifies and the text is empty.
    EXPECT_EQ(MatchPickListKeys(f.grid, flag, QStringLiteral("4"), QString()), QString());
    // A column without a pick list yields no keys, even under an operator that would let each name
    // pass.
    EXPECT_EQ(MatchPickListKeys(f.grid, f.Column("VC_CODE"), QStringLiteral("99"), QString()), QString());
}

// The type decides how a column is filtered, for example whether its conditions are date
// conditions. L_JTBZ counts as a string because its pick list makes the user search by name
// instead of by the stored number.
TEST(FindMatchCondition, FieldTypesOfTheOfferedColumns)
{
    FindFixture f;
    const std::pair<const char*, const char*> types[] = {
        {"L_ID", "number"},    {"VC_CODE", "string"}, {"EN_JE", "number"}, {"D_RQ", "date"},
        {"D_SJ", "date"},      {"L_JTBZ", "string"},  {"L_BIG", "number"}, {"F_RATE", "number"},
        {"B_ON", "string"},
    };
    for (const auto& [field, type] : types)
        EXPECT_EQ(FindFieldType(f.grid, f.Column(field)), QString::fromLatin1(type)) << field;
    // A pick list without a key list still makes a numeric column a text one.
    f.grid->Columns().Items(f.Column("L_ID"))->PickList().SetCommaText(QStringLiteral("1,2"));
    // The same column was a number in the table above, so the change comes from the pick list
    // alone.
    EXPECT_EQ(FindFieldType(f.grid, f.Column("L_ID")), QStringLiteral("string"));
    // An unknown field and the frame's own _Select and _SerialNO columns have no type, which shows
    // up here as an empty string.
    EXPECT_EQ(FindFieldType(f.grid, f.Column("NO_SUCH")), QString());
    EXPECT_EQ(FindFieldType(f.grid, f.Column("_Select")), QString());
    EXPECT_EQ(FindFieldType(f.grid, f.Column("_SerialNO")), QString());
}

// The pass reads field texts and numbers its own way; it must keep exactly the records that
// MatchCondition passes on the data set's field texts, for every field type and operator.
TEST(FindFilterPass, KeepsWhatMatchConditionPassesOnTheFieldTexts)
{
    FindFixture f;
    const char* fields[] = {"L_ID", "VC_CODE", "VC_NAME", "EN_JE", "D_RQ", "D_SJ", "L_JTBZ", "L_BIG", "F_RATE", "B_ON"};
    const QStringList ops = {"0", "1", "2", "3", "4", "5", "6", "7", "99"};
    // The values mix formats on purpose, so that many pairs do not fit the field's type: text
    // against numbers, a date with a time, an exponent, and a number beyond 32 bits.
    QStringList values = {"", "1", "-3", "0", "10", "2011-11-02", "2011-11-05", "alpha", "a", "C1", "1e+20",
                          "9000000000", "true", "一", "1234.5", "2011-11-02 00:00:00", "-0.125"};
    RecordsetPtr all;
    XmlToRecordSet(ReplyXml(f.rows).constData(), all);
    int checked = 0;
    for (const char* field : fields) {
        const int column = f.Column(field);
        const bool isDate = FindFieldType(f.grid, column) == QStringLiteral("date");
        // Columns with keys take the other route: the name is matched first and the record is then
        // tested by its key.
        const bool pickList = f.grid->Columns()[column]->KeyList().Count() > 0;
        for (const QString& op : ops) {
            for (const QString& v : values) {
                RecordsetPtr rows;
                // The pass deletes the records that fail, so each combination needs freshly loaded
                // rows. Reusing the set would test later conditions on what earlier ones had left.
                XmlToRecordSet(ReplyXml(f.rows).constData(), rows);
                f.dataSet.SetRecordset(rows);
                const QString fieldName = QString::fromLatin1(field);
                const int index = f.dataSet.FieldIndex(fieldName);
                std::vector<int> expected;
                // Splitting "11;1;" gives "11", "1" and an empty tail, and splitting an empty
                // result gives one empty string. Dropping the last element below handles both;
                // otherwise an empty field text would count as a match.
                const QStringList keys = MatchPickListKeys(f.grid, column, op, v).split(u';');
                // The expected ids have to be collected before FilterRecords runs, while the
                // records that will be removed are still there. Record numbers start at 1.
                for (int recNo = 1; recNo <= f.dataSet.RecordCount(); ++recNo) {
                    const QString text = f.dataSet.TextAt(recNo, index);
                    const bool passes = pickList ? keys.mid(0, keys.size() - 1).contains(text)
                                                 : MatchCondition(v, text, op, isDate);
                    if (passes)
                        expected.push_back(f.dataSet.ValueAt(recNo, f.dataSet.FieldIndex("L_ID")).toInt());
                }
                FilterRecords(f.grid, {TFindCondition{column, op, v, isDate}});
                // This stops at the first mismatch, since one fault in the pass would otherwise be
                // reported for many of the combinations.
                ASSERT_EQ(Ids(f.dataSet), expected) << field << " op " << op.toStdString() << " V \"" << v.toStdString() << "\"";
                ++checked;
            }
        }
    }
    // Guards against loops that silently skip work: 10 fields times 9 operators times 17 values
    // makes 1530 passes.
    EXPECT_EQ(checked, 10 * 9 * values.size());
}

TEST(FindFilterPass, SeveralConditionsAllApply)
{
    FindFixture f;
    // Two rows on one field: names that contain "alpha" and do not end with "bet".
    FilterRecords(f.grid, {{f.Column("VC_NAME"), "4", "alpha", false}, {f.Column("VC_NAME"), "3", "a", false}});
    // Operator 4 is "contains" and operator 3 is "ends with", so a name must contain "alpha" and
    // also end in "a". Record 1 is the one that meets both conditions.
    EXPECT_EQ(Ids(f.dataSet), (std::vector<int>{1}));
    // The pass must leave the data set ready for use: positioned on the first remaining record,
    // with controls enabled again and the wait window gone.
    EXPECT_EQ(f.dataSet.RecNo(), 1);
    EXPECT_TRUE(f.dataSet.Bof());
    EXPECT_FALSE(f.dataSet.ControlsDisabled());
    EXPECT_EQ(WaitFormWindow(), nullptr);
}

TEST(FindFilterPass, RemovesEveryRecordWhenNoneQualifies)
{
    FindFixture f;
    // "Contains" with an empty value passes no record, which makes it a simple way to empty the
    // set.
    FilterRecords(f.grid, {{f.Column("VC_NAME"), "4", "", false}});
    EXPECT_TRUE(f.dataSet.IsEmpty());
    EXPECT_FALSE(f.dataSet.ControlsDisabled());
}

TEST(FindFilterPass, OneRepaintForThePass)
{
    FindFixture f;
    int changes = 0;
    // Deleting records one by one could signal a change for each of them. Counting the signal
    // shows that the pass holds updates back and sends a single one at the end.
    QObject::connect(&f.dataSet, &TADODataSet::DataChanged, [&changes] { ++changes; });
    FilterRecords(f.grid, {{f.Column("L_ID"), "6", "2", false}});
    EXPECT_EQ(Ids(f.dataSet), (std::vector<int>{3, 4, 5, 6}));
    EXPECT_EQ(changes, 1);
}

TEST(FindFilterPass, AnErrorResumesUpdatesAndClosesTheWaitWindowFirst)
{
    FindFixture f;
    // A read-only copy of the rows cannot delete.
    f.dataSet.SetRecordset(f.dataSet.Recordset()->Clone());
    // Both flags start as true, the failing state, so they can become false only if the handler
    // runs and finds the controls enabled and the window closed.
    bool disabledWhenReported = true;
    bool waitUpWhenReported = true;
    QString reported;
    // The handler samples the state at the moment the error is reported. Checking after Find
    // returns would not show whether the cleanup came before the message or after it.
    SetMsgBoxHandler([&](const QString& text, const QString&, int) {
        disabledWhenReported = f.dataSet.ControlsDisabled();
        waitUpWhenReported = WaitFormWindow() != nullptr;
        reported = text;
        return kyIdOk;
    });
    // Row 1 of the form asks for 编号 greater than 3, which requires deletions and so triggers the
    // error. Rows are numbered from 1 in the helpers, but cEdit is indexed from 0.
    f.Find([](TSelectForm& form) {
        ChooseField(form, 1, QStringLiteral("编号"));
        ChooseOperator(form, 1, QStringLiteral("6"));
        form.cEdit[0]->SetValue(3);
        return PressOk(form);
    });
    // The handler refers to local variables of this test, so it has to be removed before they go
    // out of scope.
    SetMsgBoxHandler({});
    EXPECT_FALSE(reported.isEmpty());
    EXPECT_FALSE(disabledWhenReported);
    EXPECT_FALSE(waitUpWhenReported);
    EXPECT_FALSE(f.dataSet.ControlsDisabled());
}

}  // namespace
