#pragma once

#include "platform/FieldDef.h"

#include <QString>
#include <QVariant>
#include <memory>
#include <vector>

class RowStore;  // compact, immutable cell storage shared by a record set and its clones

// The raw rows of one reply (the `_Recordset` stand-in): a cursor with its own filter and
// sort over rows that it shares with its clones. Filter and sort never copy rows; the
// visible rows are an index vector over the store. Positions are 1-based as in ADO;
// AbsolutePosition() is 0 while the cursor is at BOF/EOF or the view is empty. A new record
// set, a clone, and a record set after a filter or sort change stand on the first row.
class Recordset {
public:
    ~Recordset();

    // Fields
    int FieldCount() const;
    const FieldDef& Field(int index) const;
    int FieldIndex(const QString& name) const;  // case-insensitive; -1 when absent
    const std::vector<FieldDef>& Fields() const;

    // Cursor over the filtered and sorted rows
    int RecordCount() const;
    bool Bof() const;
    bool Eof() const;
    void MoveFirst();
    void MoveNext();
    void MovePrevious();
    void MoveLast();
    int AbsolutePosition() const;
    void SetAbsolutePosition(int position);  // 1..RecordCount(); out of range moves to EOF

    // Values of the current row (Null / empty text at BOF/EOF)
    QVariant Value(int field) const;
    QVariant Value(const QString& name) const;  // unknown name: Null
    QString Text(const QString& name) const;    // Null reads as empty text

    // Values by view position (1-based) and by store row, for grids and key reads
    QVariant ValueAt(int position, int field) const;
    QString TextAt(int position, int field) const;
    bool IsNullAt(int position, int field) const;
    int StoreRowAt(int position) const;  // the store row behind a view position
    QVariant RawValue(int storeRow, int field) const;

    // Filter text in the data set's grammar (see TADODataSet::SetFilter). Throws
    // EDatabaseError on a text that does not parse; the filter in force then stays.
    void SetFilter(const QString& text);
    QString Filter() const;
    // Sort text: "FIELD [ASC|DESC][, FIELD [ASC|DESC]...]". Throws EDatabaseError on an
    // unknown field; the sort in force then stays.
    void SetSort(const QString& text);
    QString Sort() const;

    // A read-only copy over the same rows (and deletions), on its first row, with no
    // filter and no sort of its own until the caller gives them.
    std::shared_ptr<Recordset> Clone() const;
    bool ReadOnly() const;

    // Removes the current row from this record set and all its clones; the following row
    // (or the new last) becomes current. Throws EDatabaseError on a read-only clone or
    // when there is no current row.
    void Delete();
    // Removes the rows at these view positions (1-based, any order) in one pass; the cursor
    // then stands on the first row.
    void DeleteAt(const std::vector<int>& positions);

    // The cells behind the view, for code that reads many of them (locate, grids).
    const RowStore& Store() const;

    // Bytes held by the rows (for memory checks).
    size_t MemoryUsage() const;

    // Builds a record set from parsed cells; see RecordsetBuilder.
    explicit Recordset(std::shared_ptr<RowStore> store);

private:
    struct State;
    std::unique_ptr<State> d;
};

using RecordsetPtr = std::shared_ptr<Recordset>;
