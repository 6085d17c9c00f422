/*
 * Presents a shared record set as a navigable view with a current record, Bof and Eof flags and
 * signals for grids. SetRecordset binds the rows and puts the stored filter and sort on them.
 * Navigation, bookmarks and Locate move the cursor through moveTo, which clears both flags, so a
 * caller that needs one sets it afterwards. Filter and sort changes on bound rows go through
 * reapply, which carries the current record over by its store row. Signals pass through notifyData
 * and notifyCurrent, which hold them back while controls are disabled.
 */
#include "platform/TADODataSet.h"

#include "platform/EDatabaseError.h"
#include "platform/FilterParser.h"
#include "platform/RowStore.h"

#include <QDate>
#include <QDateTime>
#include <cmath>

namespace {

// One field of a locate key, converted once to the field's terms.
struct KeyMatch {
    int field = -1;
    FieldType type = FieldType::String;
    bool null = false;
    bool usable = true;  // false when the key cannot equal any value of the field
    // Float and Decimal keys compare through number, the other types except String through
    // integral.
    double number = 0;
    qint64 integral = 0;
    QString text;

    KeyMatch(int f, FieldType t, const QVariant& key) : field(f), type(t)
    {
        // A null key needs no conversion and stays usable; matches pairs it with null cells only.
        null = key.isNull();
        if (null)
            return;
        bool ok = true;
        switch (type) {
        case FieldType::String:
            text = key.toString();
            break;
        case FieldType::Integer:
        case FieldType::BigInt:
            // Integer keys are read directly, since a trip through double would lose digits above
            // 2^53.
            if (key.typeId() == QMetaType::LongLong || key.typeId() == QMetaType::Int
                || key.typeId() == QMetaType::ULongLong || key.typeId() == QMetaType::UInt) {
                integral = key.toLongLong();
            } else {
                number = key.toString().trimmed().toDouble(&ok);
                // The key must be a whole number within the qint64 range: " 42 " becomes 42, while
                // "4.5" differs from its floor and makes the key unusable.
                ok = ok && number == std::floor(number) && std::fabs(number) < 9.2e18;
                integral = qint64(number);
            }
            break;
        case FieldType::Float:
        case FieldType::Decimal:
            number = key.typeId() == QMetaType::QString ? key.toString().trimmed().toDouble(&ok) : key.toDouble(&ok);
            break;
        case FieldType::Boolean:
            if (key.typeId() == QMetaType::QString) {
                const QString s = key.toString().trimmed();
                // A text key must be one of these four spellings; "yes" is unusable rather than
                // false.
                ok = s == u"1" || s == u"0" || s.compare(u"true", Qt::CaseInsensitive) == 0
                  || s.compare(u"false", Qt::CaseInsensitive) == 0;
                integral = (s == u"1" || s.compare(u"true", Qt::CaseInsensitive) == 0) ? 1 : 0;
            } else {
                integral = key.toBool() ? 1 : 0;
            }
            break;
        case FieldType::Date: {
            const QDate date = key.toDate();
            ok = date.isValid();
            integral = date.toJulianDay() * RowStore::MsecsPerDay;
            break;
        }
        case FieldType::DateTime: {
            const QDateTime dt = key.toDateTime();
            ok = dt.isValid();
            // Milliseconds from Julian day 0, like the stored DateTime cells: one second past
            // midnight on day J gives J * 86400000 + 1000.
            integral = dt.date().toJulianDay() * RowStore::MsecsPerDay + dt.time().msecsSinceStartOfDay();
            break;
        }
        }
        usable = ok;
    }

    bool matches(const RowStore& store, int row) const
    {
        // Nulls are settled first, so the comparisons below see real values on both sides.
        if (store.IsNull(row, field))
            return null;
        if (null)
            return false;
        switch (type) {
        case FieldType::String:
            // TextView lends from a UTF-16 copy of the column made on first use, so later rows and
            // searches need no decoding.
            return store.TextView(row, field).compare(text, Qt::CaseInsensitive) == 0;
        case FieldType::Float:
        case FieldType::Decimal:
            return store.Number(row, field) == number;
        default:
            return store.Integral(row, field) == integral;
        }
    }
};

// Commas become semicolons and blank parts fall away: "A, B;;C" gives A, B and C.
QStringList splitFieldList(const QString& fields)
{
    QString s = fields;
    s.replace(u',', u';');
    QStringList names;
    for (const QString& n : s.split(u';', Qt::SkipEmptyParts))
        if (const QString t = n.trimmed(); !t.isEmpty())
            names << t;
    return names;
}

}  // namespace

// The filter text is kept even while filtered is off. disabled counts nested DisableControls
// calls, and pending remembers that a signal was held back. bof and eof start true because a
// closed data set is empty.
struct TADODataSet::State {
    RecordsetPtr rows;
    QString filter;
    bool filtered = false;
    QString sort;
    int disabled = 0;
    bool pending = false;
    bool bof = true;
    bool eof = true;
};

TADODataSet::TADODataSet(QObject* parent) : QObject(parent), d(std::make_unique<State>()) {}
TADODataSet::~TADODataSet() = default;

void TADODataSet::SetRecordset(RecordsetPtr recordset)
{
    d->rows = std::move(recordset);
    if (d->rows) {
        // Filter and sort stay with the data set across reloads; one that does not fit the
        // new rows (a field they lack) is dropped rather than leaving the data set unusable.
        if (d->filtered && !d->filter.isEmpty()) {
            try {
                d->rows->SetFilter(d->filter);
            } catch (const EDatabaseError&) {
                // filtered stays on, so the next SetFilter text takes effect at once.
                d->filter.clear();
                d->rows->SetFilter(QString());
            }
        }
        if (!d->sort.isEmpty()) {
            try {
                d->rows->SetSort(d->sort);
            } catch (const EDatabaseError&) {
                d->sort.clear();
            }
        }
        d->rows->MoveFirst();
    }
    d->bof = true;
    d->eof = IsEmpty();
    notifyData();
}

RecordsetPtr TADODataSet::Recordset() const { return d->rows; }
bool TADODataSet::Active() const { return d->rows != nullptr; }

// Releases this data set's share of the rows but keeps filter, sort and the filtered switch for
// the next SetRecordset.
void TADODataSet::Close()
{
    d->rows.reset();
    d->bof = d->eof = true;
    notifyData();
}

int TADODataSet::FieldCount() const { return d->rows ? d->rows->FieldCount() : 0; }

const FieldDef* TADODataSet::FieldDefByName(const QString& name) const
{
    const int i = FieldIndex(name);
    return i < 0 ? nullptr : &d->rows->Field(i);
}

int TADODataSet::FieldIndex(const QString& name) const { return d->rows ? d->rows->FieldIndex(name) : -1; }

QString TADODataSet::FirstFieldName() const
{
    return d->rows && d->rows->FieldCount() > 0 ? d->rows->Field(0).Name : QString();
}

QVariant TADODataSet::FieldValue(const QString& name) const
{
    const int recNo = RecNo();
    return recNo > 0 ? d->rows->ValueAt(recNo, FieldIndex(name)) : QVariant();
}

QString TADODataSet::FieldText(const QString& name) const
{
    const int recNo = RecNo();
    return recNo > 0 ? d->rows->TextAt(recNo, FieldIndex(name)) : QString();
}

bool TADODataSet::IsEmpty() const { return !d->rows || d->rows->RecordCount() == 0; }
int TADODataSet::RecordCount() const { return d->rows ? d->rows->RecordCount() : 0; }

// Although const, this may move the shared record set's cursor to restore a lost position, and it
// sends no signal for that.
int TADODataSet::RecNo() const
{
    if (IsEmpty())
        return 0;
    // The record set's cursor may have been moved off the rows behind our back.
    if (d->rows->AbsolutePosition() == 0) {
        if (d->rows->Eof())
            d->rows->MoveLast();
        else
            d->rows->MoveFirst();
    }
    return d->rows->AbsolutePosition();
}

void TADODataSet::SetRecNo(int recNo)
{
    if (recNo < 1 || recNo > RecordCount())
        return;
    moveTo(recNo);
}

void TADODataSet::First()
{
    if (IsEmpty())
        return;
    moveTo(1);
    // Set after moveTo, which would otherwise clear it again.
    d->bof = true;
}

void TADODataSet::Last()
{
    if (IsEmpty())
        return;
    moveTo(RecordCount());
    d->eof = true;
}

void TADODataSet::Next()
{
    if (IsEmpty())
        return;
    const int recNo = RecNo();
    // Eof comes from trying to pass the last record: with 5 records, going from 4 to 5 leaves it
    // false, and the next call sets it while record 5 stays current. A loop that tests Eof
    // therefore visits the last record too.
    if (recNo >= RecordCount()) {
        d->eof = true;
        return;
    }
    moveTo(recNo + 1);
}

void TADODataSet::Prior()
{
    if (IsEmpty())
        return;
    const int recNo = RecNo();
    if (recNo <= 1) {
        d->bof = true;
        return;
    }
    moveTo(recNo - 1);
}

bool TADODataSet::Bof() const { return IsEmpty() || d->bof; }
bool TADODataSet::Eof() const { return IsEmpty() || d->eof; }

// A store row does not depend on the view, so a bookmark still finds its record after a sort or
// filter renumbers it.
TADODataSet::Bookmark TADODataSet::GetBookmark() const
{
    const int recNo = RecNo();
    return recNo > 0 ? d->rows->StoreRowAt(recNo) : -1;
}

void TADODataSet::GotoBookmark(Bookmark bookmark)
{
    if (const int recNo = positionOf(bookmark); recNo > 0)
        moveTo(recNo);
}

// Searches from record 1 in view order, wherever the current record is, and calls moveTo only on a
// hit.
bool TADODataSet::Locate(const QString& keyFields, const QVariant& keyValues)
{
    if (IsEmpty())
        return false;
    const QStringList names = splitFieldList(keyFields);
    if (names.isEmpty())
        return false;
    QVariantList keys;
    // One field takes the key as it is, or unwrapped from a list of one. Several fields need a
    // list of the same length, so two names with one plain value return false.
    if (names.size() == 1)
        keys << (keyValues.typeId() == QMetaType::QVariantList && keyValues.toList().size() == 1
                     ? keyValues.toList().first()
                     : keyValues);
    else if (keyValues.canConvert<QVariantList>() && keyValues.typeId() != QMetaType::QString)
        keys = keyValues.toList();
    if (keys.size() != names.size())
        return false;

    // Keys are converted once, before the scan; an absent field or an unusable key ends the search
    // without reading a row.
    std::vector<KeyMatch> matchers;
    for (int i = 0; i < names.size(); ++i) {
        const int field = FieldIndex(names[i]);
        if (field < 0)
            return false;
        matchers.emplace_back(field, d->rows->Field(field).DataType, keys[i]);
        if (!matchers.back().usable)
            return false;
    }
    const RowStore& store = d->rows->Store();
    const int count = RecordCount();
    for (int recNo = 1; recNo <= count; ++recNo) {
        const int row = d->rows->StoreRowAt(recNo);
        bool all = true;
        for (const KeyMatch& m : matchers) {
            if (!m.matches(store, row)) {
                all = false;
                break;
            }
        }
        if (all) {
            moveTo(recNo);
            return true;
        }
    }
    return false;
}

void TADODataSet::Delete()
{
    if (IsEmpty())
        return;
    RecNo();  // puts the cursor on the current record
    d->rows->Delete();
    // Both flags are false after a deletion unless no record is left, even when the new current
    // record is the first or last.
    d->bof = d->eof = IsEmpty();
    notifyData();
}

void TADODataSet::DeleteRecords(const std::vector<int>& recNos)
{
    if (IsEmpty() || recNos.empty())
        return;
    d->rows->DeleteAt(recNos);
    d->bof = d->eof = IsEmpty();
    notifyData();
    // While controls are disabled, this and the signal before it merge into one DataChanged.
    notifyCurrent();
}

QVariant TADODataSet::ValueAt(int recNo, int field) const { return d->rows ? d->rows->ValueAt(recNo, field) : QVariant(); }
QString TADODataSet::TextAt(int recNo, int field) const { return d->rows ? d->rows->TextAt(recNo, field) : QString(); }

// The text is applied when filtering is on, compiled against the fields when it is off, and
// checked for syntax alone while closed. It is stored last, so an exception leaves the previous
// filter in place.
void TADODataSet::SetFilter(const QString& text)
{
    if (d->rows && d->filtered)
        reapply([&] { d->rows->SetFilter(text); });
    else if (d->rows)
        FilterParser::Compile(text, d->rows->Fields());
    else
        FilterParser::CheckSyntax(text);
    d->filter = text;
}

QString TADODataSet::Filter() const { return d->filter; }

// Switching off applies an empty filter but keeps the text. The switch itself changes only once
// the record set has accepted the filter.
void TADODataSet::SetFiltered(bool on)
{
    if (on == d->filtered)
        return;
    if (d->rows)
        reapply([&] { d->rows->SetFilter(on ? d->filter : QString()); });
    d->filtered = on;
}

bool TADODataSet::Filtered() const { return d->filtered; }

// While closed, the text is stored unchecked, and SetRecordset tries it on the next rows.
void TADODataSet::SetSort(const QString& text)
{
    if (d->rows)
        reapply([&] { d->rows->SetSort(text); });
    d->sort = text.trimmed();
}

QString TADODataSet::Sort() const { return d->sort; }

void TADODataSet::DisableControls() { ++d->disabled; }

// Calls nest: after two DisableControls, the first EnableControls only lowers the count. A surplus
// call at zero does nothing.
void TADODataSet::EnableControls()
{
    if (d->disabled == 0)
        return;
    if (--d->disabled == 0 && d->pending) {
        // Cleared before the signal, so a handler that disables controls and changes rows can set
        // it anew.
        d->pending = false;
        emit DataChanged();
    }
}

bool TADODataSet::ControlsDisabled() const { return d->disabled > 0; }

// Needs bound rows and a recNo within the view, which the callers ensure. Moving to the record
// already current clears the flags without a signal.
void TADODataSet::moveTo(int recNo)
{
    const int before = d->rows->AbsolutePosition();
    d->rows->SetAbsolutePosition(recNo);
    d->bof = d->eof = false;
    if (before != recNo)
        notifyCurrent();
}

// Walks the view record by record, so the cost grows with the record count.
int TADODataSet::positionOf(Bookmark bookmark) const
{
    if (bookmark < 0 || !d->rows)
        return 0;
    const int count = RecordCount();
    for (int recNo = 1; recNo <= count; ++recNo)
        if (d->rows->StoreRowAt(recNo) == bookmark)
            return recNo;
    return 0;
}

// If store row 7 was record 3 and a new sort puts it first, record 1 becomes current. When the row
// is no longer shown, the view goes to record 1 with Bof set. An exception from change skips the
// repositioning and the signal and reaches the caller.
void TADODataSet::reapply(const std::function<void()>& change)
{
    // The current record stays current when the new view still shows it.
    const Bookmark current = GetBookmark();
    change();
    const int recNo = positionOf(current);
    d->rows->SetAbsolutePosition(recNo > 0 ? recNo : 1);
    d->bof = recNo <= 0;
    d->eof = IsEmpty();
    notifyData();
}

void TADODataSet::notifyData()
{
    if (d->disabled > 0) {
        d->pending = true;
        return;
    }
    emit DataChanged();
}

// A move held back here is not replayed as CurrentChanged; the later DataChanged stands for it.
void TADODataSet::notifyCurrent()
{
    if (d->disabled > 0) {
        d->pending = true;
        return;
    }
    emit CurrentChanged(RecNo());
}
