#pragma once

#include "platform/Recordset.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <vector>
#include <functional>

// The data set of a list (the `TADODataSet` stand-in). It binds a record set with
// SetRecordset (shared, not copied) and shows its rows through the record set's filter and
// sort. Record numbers are 1-based positions in that view. Grids listen to the signals;
// between DisableControls and EnableControls they are not sent, and EnableControls sends one
// DataChanged when something changed meanwhile (rows or the current record).
// Bof and Eof follow the data set convention: the current record stays valid; First sets
// Bof, Last sets Eof, Prior on the first record sets Bof, Next on the last sets Eof.
// A filter or sort that does not fit rows bound later (a field they lack) is dropped.
class TADODataSet : public QObject {
    Q_OBJECT
public:
    using Bookmark = int;  // a store row; -1 = none

    explicit TADODataSet(QObject* parent = nullptr);
    ~TADODataSet() override;

    // Binding
    void SetRecordset(RecordsetPtr recordset);  // opens the data set, keeps Filter and Sort
    RecordsetPtr Recordset() const;             // the underlying record set (null while closed)
    bool Active() const;
    void Close();

    // Fields
    int FieldCount() const;
    const FieldDef* FieldDefByName(const QString& name) const;  // case-insensitive; null when absent
    int FieldIndex(const QString& name) const;                   // -1 when absent
    QString FirstFieldName() const;                              // empty while closed
    QVariant FieldValue(const QString& name) const;              // current record; Null when none
    QString FieldText(const QString& name) const;                // Null reads as empty

    // Navigation
    bool IsEmpty() const;
    int RecordCount() const;
    int RecNo() const;  // 0 when there is no current record
    void SetRecNo(int recNo);
    void First();
    void Next();
    void Prior();
    void Last();
    bool Bof() const;
    bool Eof() const;
    Bookmark GetBookmark() const;
    void GotoBookmark(Bookmark bookmark);  // ignored when the row is not in the view
    // Finds the first record whose fields (comma- or semicolon-separated names) equal the key
    // (a plain value for one field, a QVariantList for several); texts compare ignoring case.
    bool Locate(const QString& keyFields, const QVariant& keyValues);
    void Delete();  // removes the current record; the following one (or the new last) is current
    // Removes the records with these numbers in one pass (cheap for many records); the first
    // remaining record is then current.
    void DeleteRecords(const std::vector<int>& recNos);

    // View of the rows (for grids): position is 1-based like RecNo.
    QVariant ValueAt(int recNo, int field) const;
    QString TextAt(int recNo, int field) const;

    // Filter text: comparisons = <> < > <= >= and like (% or * as wildcards), joined by and / or,
    // parentheses, quoted text with '' for a quote, numbers, field names in any case.
    // Throws EDatabaseError naming the position when the text does not parse; the filter in
    // force stays. The filter applies while Filtered is on.
    void SetFilter(const QString& text);
    QString Filter() const;
    void SetFiltered(bool on);
    bool Filtered() const;

    // Sort text: "VC_CODE DESC", several fields separated by commas. Empty = store order.
    void SetSort(const QString& text);
    QString Sort() const;

    // Control updates
    void DisableControls();
    void EnableControls();
    bool ControlsDisabled() const;

signals:
    void DataChanged();               // rows, their order or their number changed
    void CurrentChanged(int recNo);   // another record became current

private:
    void moveTo(int recNo);
    int positionOf(Bookmark bookmark) const;  // 0 when the row is not in the view
    void reapply(const std::function<void()>& change);
    void notifyData();
    void notifyCurrent();

    struct State;
    std::unique_ptr<State> d;
};
