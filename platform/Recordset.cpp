/*
 * Gives a movable cursor and a filtered, sorted view over a row store that several record sets can
 * share. The view is a list of store row numbers, and positions handed in and out are 1-based
 * places in it. A change of filter or sort recomputes the list and puts the cursor on the first
 * row. Deletion only marks rows in the store, so methods that use the view first call sync, which
 * drops rows marked through any record set on the same store.
 */
#include "platform/Recordset.h"

#include "platform/EDatabaseError.h"
#include "platform/FilterParser.h"
#include "platform/RowSorter.h"
#include "platform/RowStore.h"

#include <algorithm>

struct Recordset::State {
    std::shared_ptr<RowStore> store;
    std::vector<int> view;       // store rows, filtered and sorted
    std::vector<int> sortedAll;  // every live row in sort order (while a sort is set), reused by filters
    int cursor = 0;              // index into view; -1 = BOF, view.size() = EOF
    QString filterText, sortText;
    std::unique_ptr<RowFilter> filter;
    std::vector<RowSorter::Key> sort;
    bool readOnly = false;
    // Store generation last seen; sync compares it to skip the scan when nothing was deleted.
    uint64_t deleteGeneration = 0;

    int count() const { return int(view.size()); }
    bool onRow() const { return cursor >= 0 && cursor < count(); }

    std::vector<int> liveRows() const
    {
        std::vector<int> rows;
        rows.reserve(size_t(store->RowCount()));
        for (int r = 0; r < store->RowCount(); ++r)
            if (!store->IsDeleted(r))
                rows.push_back(r);
        return rows;
    }

    // Rows deleted through another record set over the store leave this view too.
    void sync()
    {
        if (deleteGeneration == store->DeleteGeneration())
            return;
        deleteGeneration = store->DeleteGeneration();
        // The cursor stays on its row, or moves to the following one (or the new last).
        const bool atBof = cursor < 0, atEof = cursor >= count();
        int newCursor = -1;
        size_t kept = 0;
        for (size_t i = 0; i < view.size(); ++i) {
            if (store->IsDeleted(view[i]))
                continue;
            // kept is the place that row i is about to take. With view 4, 7, 9 and the cursor on
            // 7, deleting 7 puts the cursor at index 1, now row 9; if 9 goes too, newCursor stays
            // -1 and the cursor falls back to 4.
            if (newCursor < 0 && !atBof && !atEof && int(i) >= cursor)
                newCursor = int(kept);
            view[kept++] = view[i];
        }
        view.resize(kept);
        if (atBof)
            cursor = -1;
        else if (atEof)
            cursor = count();
        else
            cursor = newCursor >= 0 ? newCursor : std::max(0, count() - 1);
        // Removing rows leaves the rest in order, so no new sort is needed.
        std::erase_if(sortedAll, [this](int r) { return store->IsDeleted(r); });
    }

    void rebuild()
    {
        std::vector<int> rows = liveRows();
        if (filter) {
            std::vector<int> passed;
            // Select needs ascending rows, which liveRows gives; that is why filtering comes
            // before sorting.
            filter->Select(*store, rows, passed);
            rows.swap(passed);
        }
        if (!sort.empty()) {
            // SetSort empties this list to force a new sort, while a filter change finds it filled
            // and reuses it.
            if (sortedAll.empty() && store->RowCount() > 0) {
                sortedAll = liveRows();
                RowSorter::Sort(*store, sort, sortedAll);
            }
            if (filter) {
                // Keep the sorted order of all rows and pick those that passed: no re-sort.
                std::vector<uint8_t> passed(size_t(store->RowCount()));
                for (int r : rows)
                    passed[size_t(r)] = 1;
                rows.clear();
                for (int r : sortedAll)
                    if (passed[size_t(r)])
                        rows.push_back(r);
            } else {
                rows = sortedAll;
            }
        }
        view.swap(rows);
        cursor = 0;
    }
};

Recordset::Recordset(std::shared_ptr<RowStore> store) : d(std::make_unique<State>())
{
    d->store = std::move(store);
    d->deleteGeneration = d->store->DeleteGeneration();
    d->view = d->liveRows();
}

Recordset::~Recordset() = default;

int Recordset::FieldCount() const { return d->store->FieldCount(); }
const FieldDef& Recordset::Field(int index) const { return d->store->Field(index); }
int Recordset::FieldIndex(const QString& name) const { return d->store->FieldIndex(name); }
const std::vector<FieldDef>& Recordset::Fields() const { return d->store->Fields(); }
const RowStore& Recordset::Store() const { return *d->store; }
bool Recordset::ReadOnly() const { return d->readOnly; }

// sync can change the view and the cursor even in const methods, so concurrent reads of one record
// set are not free of writes.
int Recordset::RecordCount() const
{
    d->sync();
    return d->count();
}

bool Recordset::Bof() const
{
    d->sync();
    // An empty view is both Bof and Eof, whatever cursor holds.
    return d->cursor < 0 || d->view.empty();
}

bool Recordset::Eof() const
{
    d->sync();
    return d->cursor >= d->count() || d->view.empty();
}

void Recordset::MoveFirst()
{
    d->sync();
    d->cursor = 0;
}

void Recordset::MoveNext()
{
    d->sync();
    if (d->cursor < d->count())
        ++d->cursor;
}

void Recordset::MovePrevious()
{
    d->sync();
    if (d->cursor >= 0)
        --d->cursor;
}

void Recordset::MoveLast()
{
    d->sync();
    d->cursor = d->view.empty() ? 0 : d->count() - 1;
}

int Recordset::AbsolutePosition() const
{
    d->sync();
    return d->onRow() ? d->cursor + 1 : 0;
}

void Recordset::SetAbsolutePosition(int position)
{
    d->sync();
    // A position out of range, 0 included, goes to EOF.
    d->cursor = (position >= 1 && position <= d->count()) ? position - 1 : d->count();
}

QVariant Recordset::Value(int field) const
{
    d->sync();
    if (!d->onRow() || field < 0 || field >= FieldCount())
        return {};
    return d->store->Value(d->view[size_t(d->cursor)], field);
}

QVariant Recordset::Value(const QString& name) const { return Value(FieldIndex(name)); }

QString Recordset::Text(const QString& name) const
{
    d->sync();
    const int field = FieldIndex(name);
    if (!d->onRow() || field < 0)
        return {};
    return d->store->Text(d->view[size_t(d->cursor)], field);
}

// Gives -1 outside 1 to the count; the positional readers below turn that into an empty result, or
// into null for IsNullAt.
int Recordset::StoreRowAt(int position) const
{
    d->sync();
    return (position >= 1 && position <= d->count()) ? d->view[size_t(position - 1)] : -1;
}

QVariant Recordset::ValueAt(int position, int field) const
{
    const int row = StoreRowAt(position);
    if (row < 0 || field < 0 || field >= FieldCount())
        return {};
    return d->store->Value(row, field);
}

QString Recordset::TextAt(int position, int field) const
{
    const int row = StoreRowAt(position);
    if (row < 0 || field < 0 || field >= FieldCount())
        return {};
    return d->store->Text(row, field);
}

bool Recordset::IsNullAt(int position, int field) const
{
    const int row = StoreRowAt(position);
    return row < 0 || field < 0 || field >= FieldCount() || d->store->IsNull(row, field);
}

// Takes a store row, not a position, and skips sync, so neither the filter nor a deletion mark
// keeps a row out.
QVariant Recordset::RawValue(int storeRow, int field) const
{
    if (storeRow < 0 || storeRow >= d->store->RowCount() || field < 0 || field >= FieldCount())
        return {};
    return d->store->Value(storeRow, field);
}

void Recordset::SetFilter(const QString& text)
{
    auto filter = FilterParser::Compile(text, d->store->Fields());  // throws before any change
    d->sync();
    d->filter = std::move(filter);
    d->filterText = d->filter ? text : QString();
    d->rebuild();
}

QString Recordset::Filter() const { return d->filterText; }

void Recordset::SetSort(const QString& text)
{
    auto keys = RowSorter::Parse(text, d->store->Fields());  // throws before any change
    d->sync();
    d->sort = std::move(keys);
    d->sortText = d->sort.empty() ? QString() : text.trimmed();
    d->sortedAll.clear();
    d->rebuild();
}

QString Recordset::Sort() const { return d->sortText; }

// The copy shares the store instead of duplicating rows, and starts unfiltered, unsorted and on
// its first row. Rows deleted through the original leave it at its next sync.
std::shared_ptr<Recordset> Recordset::Clone() const
{
    auto copy = std::make_shared<Recordset>(d->store);
    copy->d->readOnly = true;
    return copy;
}

void Recordset::Delete()
{
    if (d->readOnly)
        throw EDatabaseError(QStringLiteral("The record set is a read-only copy; rows cannot be deleted from it"));
    d->sync();
    if (!d->onRow())
        throw EDatabaseError(QStringLiteral("There is no current row to delete"));
    const int row = d->view[size_t(d->cursor)];
    d->store->MarkDeleted(row);
    // The view is mended by hand below, so the generation is taken over to spare the next sync a
    // full scan.
    d->deleteGeneration = d->store->DeleteGeneration();
    // The cursor index stays and so lands on the following row; when the last row goes, the check
    // below steps back to the new last.
    d->view.erase(d->view.begin() + d->cursor);
    if (!d->sortedAll.empty())
        d->sortedAll.erase(std::find(d->sortedAll.begin(), d->sortedAll.end(), row));
    if (d->cursor >= d->count() && !d->view.empty())
        d->cursor = d->count() - 1;
}

void Recordset::DeleteAt(const std::vector<int>& positions)
{
    if (d->readOnly)
        throw EDatabaseError(QStringLiteral("The record set is a read-only copy; rows cannot be deleted from it"));
    d->sync();
    // Marking leaves the view untouched, so all positions keep the meaning they had on entry; a
    // sync inside the loop would shift them. Positions out of range are skipped.
    for (int position : positions)
        if (position >= 1 && position <= d->count())
            d->store->MarkDeleted(d->view[size_t(position - 1)]);
    d->sync();  // one compaction of the view and the sort order for all of them
    d->cursor = 0;
}

// The shared store is counted in full, so adding up the figures of a record set and its clones
// counts it more than once.
size_t Recordset::MemoryUsage() const
{
    return d->store->MemoryUsage() + sizeof(State) + (d->view.capacity() + d->sortedAll.capacity()) * sizeof(int);
}
