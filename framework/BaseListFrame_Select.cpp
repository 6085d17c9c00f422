/*
 * Filters the records of a grid's data set by conditions the user sets up in a dialog; a record
 * stays only if it meets them all. RunFindDialog offers the suitable columns, shows TSelectForm
 * and turns its rows into TFindCondition values. FilterRecords compiles these into RowTest
 * objects, which read cells straight from the row store, and deletes the failing records in one
 * batch. MatchCondition and MatchPickListKeys apply the same PreparedValue rules to single texts.
 * The form keeps its rows in the "LastSelect" section of an existing ini file, written on OK and
 * read back when the form is shown.
 */
#include "framework/BaseListFrame_Select.h"

#include "framework/Base_ListFrame.h"
#include "host/TCurrencyEdit.h"
#include "host/TkyComboBoxValue.h"
#include "host/TkyIniFile.h"
#include "host/TkyfDateTimePicker.h"
#include "host/WaitForm.h"
#include "host/kyDateUtils.h"
#include "host/kyMsgBox.h"
#include "module/kyPubUtils.h"
#include "platform/ModalSeam.h"
#include "platform/Recordset.h"
#include "platform/RowStore.h"
#include "platform/TADODataSet.h"
#include "platform/TColumnEh.h"
#include "platform/TColumnsEh.h"
#include "platform/TDBGridEh.h"

#include <QDate>
#include <QFile>
#include <QFrame>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <memory>
#include <string>

using namespace Qt::StringLiterals;

namespace {

// The designed outer height counts the designer's window frame (a caption of 23 and
// borders of 4 pixels); the client area is what is left.
constexpr int kDesignedFrameHeight = 31;
constexpr int kClientWidth = 397;
constexpr int kOuterHeight = 150;
// Both the distance between rows and the amount GrowByRow adds to the dialog.
constexpr int kRowHeight = 30;

const QString kSection = u"LastSelect"_s;
// The three types FindFieldType can return for a usable column. The form compares against them to
// choose the operators and the editor of a row.
const QString kTypeString = u"string"_s;
const QString kTypeNumber = u"number"_s;
const QString kTypeDate = u"date"_s;

// N counts from 1: row 1 is at 40, row 2 at 70, row 10 at 310.
int RowTop(int N) { return 40 + kRowHeight * (N - 1); }

// --- Condition texts ----------------------------------------------------------------------

enum Operator { opEqual = 0, opNotEqual, opBegins, opEnds, opContains, opNotContains, opGreater, opLess, opNone = 99 };

// The enumerators equal the codes that SetupConditionRow stores as "0" to "7". Text that is no
// number, or a code outside that range such as "99", becomes opNone, which restricts nothing.
int OperatorCode(const QString& op)
{
    bool ok = false;
    const int code = op.trimmed().toInt(&ok);
    return ok && code >= opEqual && code <= opLess ? code : opNone;
}

// Trimming removes the characters 0 ... 32 at both ends.
QStringView Trim(QStringView s)
{
    // The result is a view into the caller's text, so that text must outlive it. A text of blanks
    // gives an empty view.
    qsizetype begin = 0, end = s.size();
    while (begin < end && s[begin].unicode() <= 32)
        ++begin;
    while (end > begin && s[end - 1].unicode() <= 32)
        --end;
    return s.sliced(begin, end - begin);
}

// Copies s without its "-" into buffer when it has one.
QStringView WithoutDashes(QStringView s, std::u16string& buffer)
{
    // "2024-01-15" becomes "20240115". The result points either into s or into buffer, so it holds
    // only while both are unchanged.
    if (!s.contains(u'-'))
        return s;
    buffer.clear();
    for (QChar c : s)
        if (c != u'-')
            buffer.push_back(c.unicode());
    return QStringView(buffer.data(), qsizetype(buffer.size()));
}

// A plain decimal number: optional sign, digits with one decimal point, optional exponent;
// no thousands separators, no blanks, nothing but a finite value.
bool StrictNumber(QStringView s, double& value)
{
    // Each character writes at most one to the buffer, so the limit of 64 keeps the 66 places from
    // overflowing.
    if (s.isEmpty() || s.size() > 64)
        return false;
    char buffer[66];
    qsizetype n = 0, i = 0;
    // std::from_chars does not accept a leading "+", so the sign is handled here: "+5" is parsed
    // as "5". A second sign is refused, as "+-5" would otherwise be read as -5.
    if (s[0] == u'+' || s[0] == u'-') {
        if (s[0] == u'-')
            buffer[n++] = '-';
        i = 1;
        if (i < s.size() && (s[i] == u'+' || s[i] == u'-'))
            return false;
    }
    for (; i < s.size(); ++i) {
        const char16_t c = s[i].unicode();
        // Letters other than the exponent mark are refused, which keeps from_chars from reading
        // "inf" or "nan".
        if (!((c >= u'0' && c <= u'9') || c == u'.' || c == u'e' || c == u'E' || c == u'+' || c == u'-'))
            return false;
        buffer[n++] = char(c);
    }
    const auto [end, error] = std::from_chars(buffer, buffer + n, value);
    // from_chars stops at the first character it cannot use: for "1.2.3" it reads 1.2, and the
    // check of end rejects the rest. A value too large for a double, such as "1e999", comes back
    // as an error.
    return error == std::errc() && end == buffer + n && std::isfinite(value);
}

// The value side of a condition, prepared once.
struct PreparedValue {
    int op = opNone;
    bool isDate = false;
    QString text;  // trimmed, without "-" for a date row
    bool isNumber = false;
    double number = 0;

    // Date rows lose their dashes before the number is parsed, so dates compare as numbers in
    // calendar order: 2024-01-15 is 20240115, less than 20240201. If the value is not a number,
    // isNumber stays false and "greater" and "less" reject every record.
    PreparedValue(const QString& V, const QString& Op, bool IsDate) : op(OperatorCode(Op)), isDate(IsDate)
    {
        std::u16string buffer;
        const QStringView v = Trim(V);
        text = (IsDate ? WithoutDashes(v, buffer) : v).toString();
        isNumber = StrictNumber(text, number);
    }

    // f is the record's text, trimmed and, for a date row, without "-".
    bool Passes(QStringView f) const
    {
        switch (op) {
        case opEqual: return f == text;
        case opNotEqual: return f != text;
        // An empty value is decided explicitly: "begins" and "contains" then reject every record,
        // while "ends" and "does not contain" accept every one.
        case opBegins: return !text.isEmpty() && f.startsWith(text);
        case opEnds: return text.isEmpty() || f.endsWith(text);
        case opContains: return !text.isEmpty() && f.contains(text);
        case opNotContains: return text.isEmpty() || !f.contains(text);
        case opGreater:
        case opLess: {
            // This local is the record's number and hides the member of the same name;
            // PassesNumber compares it with the member. A record whose text is no number fails
            // both operators.
            double number = 0;
            return isNumber && StrictNumber(f, number) && PassesNumber(number);
        }
        default: return true;
        }
    }

    // Whatever is not opGreater is treated as "less", so callers check op first. Equal numbers
    // fail both.
    bool PassesNumber(double f) const { return op == opGreater ? f > number : f < number; }
};

// Names alone are not enough: without keys the column is compared by its field text like an
// ordinary one.
bool HasKeyedPickList(const TColumnEh* column)
{
    return column->PickList().Count() > 0 && column->KeyList().Count() > 0;
}

// --- Reading field texts -------------------------------------------------------------------

// Writes the decimal digits of value at the end of a buffer of 24; returns where they start.
char16_t* FormatInteger(qint64 value, char16_t* end)
{
    const bool negative = value < 0;
    // Negating in unsigned arithmetic also works for the smallest qint64, whose magnitude
    // 9223372036854775808 does not fit the signed type.
    quint64 magnitude = negative ? quint64(0) - quint64(value) : quint64(value);
    char16_t* p = end;
    // The body runs at least once, so 0 gives "0". With a sign the longest result is 20
    // characters, within the 24 of the buffer.
    do {
        *--p = char16_t(u'0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude);
    if (negative)
        *--p = u'-';
    return p;
}

// The text of one field of store rows, as the data set's FieldText gives it, without making
// a string for texts, numbers and dates.
class FieldTextReader {
public:
    FieldTextReader(const RowStore& store, int field)
        : m_store(store), m_field(field), m_type(store.Field(field).DataType), m_column(store.ColumnAt(field))
    {
    }

    FieldType Type() const { return m_type; }

    // The view may point into the store, m_digits or m_text, so use it before the next call on
    // this reader. A null cell reads as an empty text.
    QStringView Text(int row)
    {
        if (m_store.IsNull(row, m_field))
            return {};
        switch (m_type) {
        case FieldType::String:
        case FieldType::Decimal:
            return m_store.TextView(row, m_field);
        case FieldType::Integer:
            return Integer(m_column.ints[size_t(row)]);
        case FieldType::BigInt:
            return Integer(m_column.longs[size_t(row)]);
        case FieldType::Date:
            // Years outside 1 to 9999 give an empty view from Date and fall through to the store's
            // own text.
            if (QStringView date = Date(m_column.ints[size_t(row)]); !date.isEmpty())
                return date;
            break;
        default:
            break;
        }
        // Kept in a member because the returned view needs a string that outlives this call.
        m_text = m_store.Text(row, m_field);
        return m_text;
    }

    // The number that the field's text reads as, for the fields whose texts always are
    // plain numbers of their value; false for a null cell.
    bool ExactNumber(int row, double& value) const
    {
        if (m_store.IsNull(row, m_field))
            return false;
        switch (m_type) {
        case FieldType::Integer: value = m_column.ints[size_t(row)]; return true;
        // Large values round to the nearest double, just as parsing their digits would, so the
        // shortcut agrees with the comparison by text.
        case FieldType::BigInt: value = double(m_column.longs[size_t(row)]); return true;
        case FieldType::Float: value = m_column.doubles[size_t(row)]; return std::isfinite(value);
        default: return false;
        }
    }
    // Decimal is left out: its cells go through their text and StrictNumber instead.
    bool HasExactNumbers() const
    {
        return m_type == FieldType::Integer || m_type == FieldType::BigInt || m_type == FieldType::Float;
    }

private:
    QStringView Integer(qint64 value)
    {
        char16_t* end = m_digits + sizeof(m_digits) / sizeof(m_digits[0]);
        char16_t* begin = FormatInteger(value, end);
        return QStringView(begin, end - begin);
    }

    QStringView Date(int julianDay)
    {
        int y = 0, m = 0, d = 0;
        QDate::fromJulianDay(julianDay).getDate(&y, &m, &d);
        // The layout below has room for four year digits. An invalid Julian day also ends here,
        // since getDate then sets the year to 0.
        if (y < 1 || y > 9999)
            return {};
        // -1 marks a dash: 2024-01-15 is laid out as 2, 0, 2, 4, -1, 0, 1, -1, 1, 5.
        const int parts[] = {y / 1000, y / 100 % 10, y / 10 % 10, y % 10, -1, m / 10, m % 10, -1, d / 10, d % 10};
        for (int i = 0; i < 10; ++i)
            m_digits[i] = parts[i] < 0 ? u'-' : char16_t(u'0' + parts[i]);
        return QStringView(m_digits, 10);
    }

    // The store and its column are held by reference, so a reader must not outlive them.
    const RowStore& m_store;
    int m_field;
    FieldType m_type;
    const RowStore::Column& m_column;
    char16_t m_digits[24] = {};
    QString m_text;
};

// One condition compiled against the data set's fields.
class RowTest {
public:
    RowTest(const RowStore& store, int field, const TFindCondition& condition, QStringList pickKeys, bool pickList)
        : m_reader(store, field), m_value(condition.Value, condition.Op, condition.IsDate), m_pickList(pickList)
    {
        // Sorted once here because Passes looks up each record's key by binary search.
        if (m_pickList) {
            m_keys = std::move(pickKeys);
            std::sort(m_keys.begin(), m_keys.end());
        }
        // "Greater" and "less" on integer and float fields can skip the text altogether. Date
        // conditions and pick lists cannot, as they need the text without dashes or the key
        // lookup.
        m_numericFast = !m_pickList && !condition.IsDate && m_reader.HasExactNumbers()
                     && (m_value.op == opGreater || m_value.op == opLess);
        // A pick-list row without an operator is not exempt: its key list then holds every key,
        // and a record still has to carry one of them.
        m_always = !m_pickList && m_value.op == opNone;
    }

    // Takes the cheapest way that applies: no test at all, a comparison of numbers, a key lookup,
    // or the general comparison of trimmed text. Not const, because the reader and m_buffer are
    // reused from row to row.
    bool Passes(int row)
    {
        if (m_always)
            return true;
        if (m_numericFast) {
            double number = 0;
            return m_value.isNumber && m_reader.ExactNumber(row, number) && m_value.PassesNumber(number);
        }
        const QStringView f = m_reader.Text(row);
        if (m_pickList) {
            // Finds the first key not less than the field text, which is a match only if it is
            // equal. The text is compared untrimmed, so it must equal the key exactly.
            const auto it = std::lower_bound(m_keys.cbegin(), m_keys.cend(), f,
                                             [](const QString& key, QStringView text) { return QStringView(key) < text; });
            return it != m_keys.cend() && QStringView(*it) == f;
        }
        const QStringView trimmed = Trim(f);
        return m_value.Passes(m_value.isDate ? WithoutDashes(trimmed, m_buffer) : trimmed);
    }

private:
    FieldTextReader m_reader;
    PreparedValue m_value;
    bool m_pickList = false;
    bool m_numericFast = false;
    bool m_always = false;
    QStringList m_keys;  // sorted
    std::u16string m_buffer;
};

std::vector<std::unique_ptr<RowTest>> CompileConditions(TDBGridEh* grid, const Recordset& rows,
                                                        const std::vector<TFindCondition>& conditions)
{
    std::vector<std::unique_ptr<RowTest>> tests;
    for (const TFindCondition& condition : conditions) {
        TColumnEh* column = grid->Columns().Items(condition.Column);
        const int field = column ? rows.FieldIndex(column->FieldName()) : -1;
        // A condition whose column or field cannot be found is dropped and so restricts nothing.
        // Past this point column is not null.
        if (field < 0)
            continue;
        const bool pickList = HasKeyedPickList(column);
        QStringList keys;
        if (pickList) {
            // Whatever the row's type, a pick-list row compares the names with the text value.
            const QString found = MatchPickListKeys(grid, condition.Column, condition.Op, condition.Value);
            // "1;3;" splits into "1", "3" and an empty last part. With no match, found is empty
            // and splits into one empty part, so removing the last leaves no keys and no record
            // passes.
            keys = found.split(u';');
            keys.removeLast();  // after the last ";"
        }
        tests.push_back(std::make_unique<RowTest>(rows.Store(), field, condition, std::move(keys), pickList));
    }
    return tests;
}

// Deletes the records that fail a test. Each record is tested once, from the last backwards,
// by its view position; the failures then go in one batch, which leaves the data set as
// deleting them during the walk would, without shifting the rows once per record.
void RemoveFailingRecords(TADODataSet& dataSet, std::vector<std::unique_ptr<RowTest>>& tests)
{
    const RecordsetPtr rows = dataSet.Recordset();
    std::vector<int> failing;
    // Record numbers count from 1 in the current view, and StoreRowAt turns them into the store
    // rows the tests read.
    for (int recNo = rows->RecordCount(); recNo >= 1; --recNo) {
        const int row = rows->StoreRowAt(recNo);
        for (auto& test : tests) {
            if (!test->Passes(row)) {
                failing.push_back(recNo);
                // One failure is enough, and stopping here keeps a record from entering the list
                // twice.
                break;
            }
        }
    }
    // Deleting waits until the walk is over because the tests refer to the store's rows and
    // columns directly.
    dataSet.DeleteRecords(failing);
    dataSet.First();
}

QString PlainNumber(double value)
{
    // The C locale and the "f" format give a decimal point, no group separators and no exponent,
    // for example "1234.5", which StrictNumber can read back.
    return QLocale::c().toString(value, 'f', QLocale::FloatingPointShortest);
}

}  // namespace

// --- Operations --------------------------------------------------------------------------

bool MatchCondition(const QString& V, const QString& F, const QString& Op, bool IsDate)
{
    // Prepares the value anew on each call; FilterRecords avoids that by keeping one prepared
    // value per condition.
    const PreparedValue value(V, Op, IsDate);
    std::u16string buffer;
    const QStringView f = Trim(F);
    return value.Passes(IsDate ? WithoutDashes(f, buffer) : f);
}

QString MatchPickListKeys(TDBGridEh* Grid, int ColumnIndex, const QString& Op, const QString& V)
{
    const TColumnEh* column = Grid ? Grid->Columns().Items(ColumnIndex) : nullptr;
    if (!column)
        return {};
    const PreparedValue value(V, Op, false);
    QString keys;
    const TStrings& names = column->PickList();
    for (int i = 0; i < names.Count(); ++i) {
        // Tests the displayed name but collects the key at the same index, each followed by ";".
        // With names A, B, C and keys 1, 2, 3, "not equal" to A gives "2;3;".
        if (value.Passes(Trim(names[i])))
            keys += column->KeyList().Get(i) + u';';
    }
    return keys;
}

QString FindFieldType(TDBGridEh* grid, int columnIndex)
{
    TADODataSet* dataSet = grid ? grid->DataSet() : nullptr;
    const TColumnEh* column = grid ? grid->Columns().Items(columnIndex) : nullptr;
    const FieldDef* field = dataSet && column ? dataSet->FieldDefByName(column->FieldName()) : nullptr;
    // An empty type means the column cannot be filtered, and RunFindDialog leaves it out.
    if (!field)
        return {};
    if (field->IsDateTime())
        return kTypeDate;
    // A numeric column that offers a pick list is compared as text.
    if (field->IsNumeric() && column->PickList().Count() == 0)
        return kTypeNumber;
    return kTypeString;
}

void FilterRecords(TDBGridEh* grid, const std::vector<TFindCondition>& conditions)
{
    TADODataSet* dataSet = grid ? grid->DataSet() : nullptr;
    if (!dataSet || !dataSet->Active())
        return;
    dataSet->Last();
    // Keeps the attached controls from following the deletions one by one; both ways out of the
    // try block switch them on again.
    dataSet->DisableControls();
    ShowWaitForm(u"正在努力为您筛选数据，请稍候..."_s);
    try {
        auto tests = CompileConditions(grid, *dataSet->Recordset(), conditions);
        RemoveFailingRecords(*dataSet, tests);
    } catch (...) {
        // Restores the controls and closes the wait window before passing the error on to the
        // caller.
        dataSet->EnableControls();
        CloseWaitForm();
        throw;
    }
    dataSet->EnableControls();
    ShowWaitForm(u"筛选数据成功"_s);
    CloseWaitForm();
}

void RunFindDialog(TBaseListFrame* frame)
{
    TDBGridEh* grid = frame ? frame->DBGridEh1 : nullptr;
    TADODataSet* dataSet = frame ? frame->DataSet() : nullptr;
    if (!grid || !dataSet || !dataSet->Active() || dataSet->IsEmpty() || grid->Columns().Count() == 0)
        return;

    auto form = std::make_unique<TSelectForm>();
    std::vector<int> offeredColumns;  // offered field i is grid column offeredColumns[i]
    for (int j = 0; j < grid->Columns().Count(); ++j) {
        const TColumnEh* column = grid->Columns().Items(j);
        const QString type = FindFieldType(grid, j);
        // Hidden columns, checkbox columns and those without a usable field are not offered.
        if (!column->Visible() || column->Checkboxes() || type.isEmpty())
            continue;
        // offeredColumns, FieldTypes and the entries of the field boxes grow together here, so one
        // index fits all three. Adding to one without the others would pair fields with wrong
        // types or columns.
        offeredColumns.push_back(j);
        form->FieldTypes << type;
        for (TkyComboBoxValue* box : form->zd)
            box->AddItemValue(column->Title().Caption(), column->FieldName());
    }
    // Nothing to filter on: no dialog.
    if (offeredColumns.empty())
        return;
    for (TkyComboBoxValue* box : form->zd)
        box->SetItemIndex(0);
    // Needs the selection made just above, since the operators and editor depend on the type of
    // the chosen field.
    form->SetupConditionRow(1);
    if (ShowModal(form.get()) != TBaseDialogForm::mrOk)
        return;

    std::vector<TFindCondition> conditions;
    for (int N = 1; N <= form->RowCount; ++N) {
        const int k = form->zd[size_t(N - 1)]->ItemIndex();
        // A row without a valid field selected adds no condition.
        if (k < 0 || k >= int(offeredColumns.size()))
            continue;
        TFindCondition condition;
        condition.Column = offeredColumns[size_t(k)];
        condition.Op = form->tj[size_t(N - 1)]->Value();
        condition.IsDate = form->RowFieldType(N) == kTypeDate;
        // For a keyed pick list the user types the displayed name; CompileConditions translates it
        // into keys.
        condition.Value = HasKeyedPickList(grid->Columns().Items(condition.Column))
                            ? form->Edit[size_t(N - 1)]->text()
                            : form->RowValueText(N);
        conditions.push_back(condition);
    }
    // The conditions hold copies of what was entered, so the dialog can go before the wait window
    // appears.
    form.reset();
    try {
        FilterRecords(grid, conditions);
    } catch (const std::exception& error) {
        kyMsgBox(QString::fromStdString(error.what()), u"筛选数据"_s, 48);
    }
}

// --- The dialog --------------------------------------------------------------------------

TSelectForm::TSelectForm(QWidget* parent) : TBaseDialogForm(parent)
{
    setObjectName(u"SelectForm"_s);
    setWindowTitle(u"筛选条件设置"_s);
    SetPosition(TPosition::ScreenCenter);

    PanelMiddle = new QFrame(this);
    PanelMiddle->setObjectName(u"PanelMiddle"_s);
    PanelMiddle->setFrameShape(QFrame::NoFrame);
    SetAlign(PanelMiddle, TAlign::Client);

    ToolButton1 = new QPushButton(u"新增筛选项"_s, PanelMiddle);
    ToolButton1->setObjectName(u"ToolButton1"_s);
    ToolButton1->setGeometry(302, 5, 75, 25);
    // Keeps Enter in an editor from adding a row, as an auto-default button could be taken as the
    // dialog's default.
    ToolButton1->setAutoDefault(false);
    connect(ToolButton1, &QPushButton::clicked, this, &TSelectForm::ToolButton1Click);

    // Every row is created up front and later rows are merely hidden, so the control arrays can be
    // indexed up to MaxRows without a null check.
    for (int N = 1; N <= MaxRows; ++N)
        CreateRow(N);

    connect(BBtnOK, &QPushButton::clicked, this, &TSelectForm::BBtnOKClick);
    Create();
}

TSelectForm::~TSelectForm() = default;

void TSelectForm::CreateRow(int N)
{
    // N counts from 1, the arrays from 0. The three editors of a row share one place, and
    // SetupConditionRow decides which of them shows.
    const size_t i = size_t(N - 1);
    const int top = RowTop(N);
    const QString n = QString::number(N);

    zd[i] = new TkyComboBoxValue(PanelMiddle);
    zd[i]->setObjectName(u"zd"_s + n);
    zd[i]->setGeometry(22, top, 114, 20);
    zd[i]->SetDropDownCount(16);
    zd[i]->setFont(font());
    using Handler = void (TSelectForm::*)();
    // One handler per row, in row order. If MaxRows grows without new entries here, the rest of
    // the table is null pointers.
    static constexpr Handler changes[MaxRows] = {
        &TSelectForm::zd1Change, &TSelectForm::zd2Change, &TSelectForm::zd3Change, &TSelectForm::zd4Change,
        &TSelectForm::zd5Change, &TSelectForm::zd6Change, &TSelectForm::zd7Change, &TSelectForm::zd8Change,
        &TSelectForm::zd9Change, &TSelectForm::zd10Change};
    connect(zd[i], &TkyComboBoxValue::Change, this, changes[i]);

    tj[i] = new TkyComboBoxValue(PanelMiddle);
    tj[i]->setObjectName(u"tj"_s + n);
    tj[i]->setGeometry(150, top, 73, 20);

    Edit[i] = new QLineEdit(PanelMiddle);
    Edit[i]->setObjectName(u"Edit"_s + n);
    Edit[i]->setGeometry(237, top, 129, 21);

    cEdit[i] = new TCurrencyEdit(PanelMiddle);
    cEdit[i]->setObjectName(u"cEdit"_s + n);
    cEdit[i]->setGeometry(237, top, 129, 20);
    cEdit[i]->hide();

    dEdit[i] = new TkyfDateTimePicker(PanelMiddle);
    dEdit[i]->setObjectName(u"dEdit"_s + n);
    dEdit[i]->setGeometry(237, top, 129, 20);
    dEdit[i]->hide();

    if (N > 1) {
        zd[i]->hide();
        tj[i]->hide();
        Edit[i]->hide();
    }
}

void TSelectForm::FormCreate()
{
    TBaseDialogForm::FormCreate();
    PanelHead->hide();
    RowCount = 1;
    // The height is 150 - 31 = 119, the designed outer height less the window frame.
    SetClientSize(kClientWidth, kOuterHeight - kDesignedFrameHeight);
    BBtnOK->move(186, BBtnOK->y());
    BBtnCancel->move(290, BBtnCancel->y());
}

QString TSelectForm::RowFieldType(int N) const
{
    if (N < 1 || N > MaxRows)
        return {};
    // With nothing selected the index is -1, for which value() returns an empty string instead of
    // failing.
    return FieldTypes.value(zd[size_t(N - 1)]->ItemIndex());
}

void TSelectForm::SetupConditionRow(int N)
{
    if (N < 1 || N > MaxRows)
        return;
    const size_t i = size_t(N - 1);
    const QString type = RowFieldType(N);
    TkyComboBoxValue* ops = tj[i];
    ops->Items().BeginUpdate();
    ops->Values().BeginUpdate();
    ops->Items().Clear();
    ops->Values().Clear();
    // The captions are for display; the second argument is what Value() returns and OperatorCode
    // reads. The blank entry with "99" stands for no condition.
    ops->AddItemValue(QString(), u"99"_s);
    ops->AddItemValue(u"等于"_s, u"0"_s);
    ops->AddItemValue(u"不等于"_s, u"1"_s);
    if (type == kTypeString) {
        ops->AddItemValue(u"开头是"_s, u"2"_s);
        ops->AddItemValue(u"结尾是"_s, u"3"_s);
        ops->AddItemValue(u"包含"_s, u"4"_s);
        ops->AddItemValue(u"不包含"_s, u"5"_s);
    } else if (type == kTypeNumber || type == kTypeDate) {
        ops->AddItemValue(u"大于"_s, u"6"_s);
        ops->AddItemValue(u"小于"_s, u"7"_s);
    }
    ops->Values().EndUpdate();
    ops->Items().EndUpdate();
    // Entry 1 is "equal", after the blank one. Any operator chosen before is lost, so a saved one
    // has to be set after this call.
    ops->SetItemIndex(1);

    // Rows beyond RowCount keep their editors hidden, so RowCount must be raised before a new row
    // is set up.
    const bool visible = N <= RowCount;
    Edit[i]->setVisible(visible && type != kTypeNumber && type != kTypeDate);
    cEdit[i]->setVisible(visible && type == kTypeNumber);
    dEdit[i]->setVisible(visible && type == kTypeDate);
    if (type == kTypeDate) {
        dEdit[i]->SetDateTime(kyPubUtils::GetAccountDate());
        dEdit[i]->SetShowCheckbox(true);
        dEdit[i]->SetChecked(true);
    }
}

QString TSelectForm::RowValueText(int N) const
{
    if (N < 1 || N > MaxRows)
        return {};
    const size_t i = size_t(N - 1);
    const QString type = RowFieldType(N);
    if (type == kTypeNumber)
        return cEdit[i]->Text();
    // An unchecked date counts as an empty value, not as the date still held by the picker.
    if (type == kTypeDate)
        return dEdit[i]->Checked() ? kyDateToStr(dEdit[i]->DateTime()) : QString();
    return Edit[i]->text();
}

void TSelectForm::ShowRow(int N)
{
    const size_t i = size_t(N - 1);
    zd[i]->show();
    tj[i]->show();
    // Shows the text editor whatever the field type; the SetupConditionRow call that follows picks
    // the right one.
    Edit[i]->show();
}

void TSelectForm::GrowByRow()
{
    SetClientSize(width(), height() + kRowHeight);
    // The dialog grows by 30 at the bottom, so moving it up by 15 keeps its middle in place.
    move(x(), y() - kRowHeight / 2);  // stays centred
}

void TSelectForm::ToolButton1Click()
{
    if (RowCount >= MaxRows)
        return;
    const int M = ++RowCount;
    ShowRow(M);
    SetupConditionRow(M);
    GrowByRow();
    if (RowCount >= MaxRows)
        ToolButton1->setEnabled(false);
}

void TSelectForm::FormShow()
{
    TBaseDialogForm::FormShow();
    // Restoring has to wait until now: it looks up saved fields in the boxes, which RunFindDialog
    // fills after construction and before showing the form.
    RestoreLastSelect();
    if (RowCount >= MaxRows)
        ToolButton1->setEnabled(false);
}

void TSelectForm::RestoreLastSelect()
{
    const QString fileName = IniFilename();
    if (!QFile::exists(fileName))
        return;
    const TkyIniFile ini(fileName);
    const int count = ini.ReadInteger(kSection, u"iCount"_s, 0);
    if (count <= 0)
        return;
    // The commas around the list and the name force whole-name matches: "vc" is not found in
    // ",vc_code,".
    const QString offered = u","_s + zd[0]->Values().List().join(u',') + u","_s;
    // n counts the saved rows and r the rows of the dialog. A saved field that is no longer
    // offered advances only n, so no gap appears.
    int r = 1;
    for (int n = 1; n <= count; ++n) {
        const QString key = QString::number(n);
        const QString name = ini.ReadString(kSection, u"FieldName"_s + key);
        if (name.isEmpty() || !offered.contains(u","_s + name + u","_s))
            continue;
        if (r > MaxRows)
            break;
        const size_t i = size_t(r - 1);
        RowCount = r;
        ShowRow(r);
        // The order matters: the field decides the type, SetupConditionRow builds the operators
        // from it and selects "equal", and only then can the saved operator be set.
        zd[i]->SetValue(name);
        SetupConditionRow(r);
        tj[i]->SetValue(ini.ReadString(kSection, u"FieldTJ"_s + key, u"0"_s));
        const QString value = ini.ReadString(kSection, u"FieldValue"_s + key);
        const QString type = RowFieldType(r);
        if (type == kTypeNumber) {
            double number = 0;
            // A saved text that is not a plain number becomes 0.
            cEdit[i]->SetValue(StrictNumber(Trim(value), number) ? number : 0);
        } else if (type == kTypeDate) {
            QDateTime date;
            if (kyTryStrToDateTime(value, date))  // an unreadable date keeps the account date
                dEdit[i]->SetDateTime(date);
        } else {
            Edit[i]->setText(value);
        }
        GrowByRow();
        ++r;
    }
}

void TSelectForm::SaveLastSelect() const
{
    // Nothing is saved unless the file is already there; this never creates it.
    const QString fileName = IniFilename();
    if (!QFile::exists(fileName))
        return;
    TkyIniFile ini(fileName);
    // Entries left from an earlier, longer save may remain in the file, but reading stops at this
    // count.
    ini.WriteInteger(kSection, u"iCount"_s, RowCount);
    for (int n = 1; n <= RowCount; ++n) {
        const size_t i = size_t(n - 1);
        const QString key = QString::number(n);
        QString value;
        // Asks whether the editor is hidden within the panel, which does not depend on the dialog
        // itself being on screen. The editor showing is the one that matches the row's type.
        if (cEdit[i]->isVisibleTo(PanelMiddle))
            value = PlainNumber(cEdit[i]->Value());
        else if (dEdit[i]->isVisibleTo(PanelMiddle))
            value = kyDateToStr(dEdit[i]->DateTime());
        else
            value = Edit[i]->text();
        ini.WriteString(kSection, u"FieldName"_s + key, zd[i]->Value());
        ini.WriteString(kSection, u"FieldTJ"_s + key, tj[i]->Value());
        ini.WriteString(kSection, u"FieldValue"_s + key, value);
    }
}

void TSelectForm::BBtnOKClick()
{
    // Saved while the rows are still as the user left them; done then ends the dialog with the
    // result RunFindDialog waits for.
    SaveLastSelect();
    done(mrOk);
}
