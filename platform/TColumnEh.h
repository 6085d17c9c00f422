#pragma once

#include "platform/FieldDef.h"
#include "platform/TEvent.h"
#include "platform/TGridCellParams.h"
#include "platform/TStrings.h"

#include <QString>
#include <Qt>

class TColumnsEh;
class TColumnEh;
class TADODataSet;

enum class TSortMarker { None, Ascending, Descending };

// How the grid treats a column's cells; the frame paints text types and check boxes itself.
enum class TColumnEhType { Common, PickList, KeyPickList, Lookup, Checkboxes, GraphicData };

// Column-level cell-parameter handler: may change text, font, background and check state.
using TGetColCellParamsEvent = TEvent<void(TColumnEh* column, TGridCellParams& params)>;

// Title of a column.
class TColumnTitleEh {
public:
    QString Caption() const { return m_caption; }
    void SetCaption(const QString& caption);
    Qt::Alignment Alignment() const { return m_alignment; }
    void SetAlignment(Qt::Alignment alignment);
    TSortMarker SortMarker() const { return m_sortMarker; }
    void SetSortMarker(TSortMarker marker);

private:
    friend class TColumnEh;
    explicit TColumnTitleEh(TColumnEh* column) : m_column(column) {}
    TColumnEh* m_column;
    QString m_caption;
    Qt::Alignment m_alignment = Qt::AlignLeft;
    TSortMarker m_sortMarker = TSortMarker::None;
};

// One grid column. Columns live in a TColumnsEh collection, which owns them; Free() removes
// a column from its collection and deletes it.
class TColumnEh {
public:
    TColumnEh(const TColumnEh&) = delete;
    TColumnEh& operator=(const TColumnEh&) = delete;
    ~TColumnEh();

    TColumnsEh* Collection() const { return m_columns; }
    void Free();

    // Position in the collection; setting it moves the column (out of range is ignored).
    int Index() const;
    void SetIndex(int index);

    QString FieldName() const { return m_fieldName; }
    void SetFieldName(const QString& name);
    // The bound field of the grid's data set; null when the data set is closed or has no
    // field of this name ("_Select", "_SerialNO").
    const FieldDef* Field() const;
    int FieldIndex() const;  // -1 when not bound

    TColumnTitleEh& Title() { return m_title; }
    const TColumnTitleEh& Title() const { return m_title; }

    int Width() const { return m_width; }
    void SetWidth(int width);  // clamped to MinWidth/MaxWidth
    int MinWidth() const { return m_minWidth; }
    void SetMinWidth(int width);  // 0 = no limit
    int MaxWidth() const { return m_maxWidth; }
    void SetMaxWidth(int width);  // 0 = no limit

    Qt::Alignment Alignment() const { return m_alignment; }
    void SetAlignment(Qt::Alignment alignment);
    bool WordWrap() const { return m_wordWrap; }
    void SetWordWrap(bool on);
    bool Checkboxes() const { return m_checkboxes; }
    void SetCheckboxes(bool on);
    bool AutoFitColWidth() const { return m_autoFit; }
    void SetAutoFitColWidth(bool on);
    bool Visible() const { return m_visible; }
    void SetVisible(bool on);

    // Parallel lists: a cell shows PickList[i] for the stored value KeyList[i]. Without a key
    // list the pick list only offers values and the cell shows the stored text.
    TStrings& PickList() { return m_pickList; }
    TStrings& KeyList() { return m_keyList; }
    const TStrings& PickList() const { return m_pickList; }
    const TStrings& KeyList() const { return m_keyList; }

    TColumnEhType ColumnType() const;

    // What the cell of record recNo shows: the field's text, or for a key list the pick-list
    // name of the code. A code missing from the key list shows its stored text unchanged.
    // Unbound columns show nothing (their owners paint them).
    QString DisplayText(int recNo) const;

    // Fills params for record recNo (text, check state, alignment; font and background stay
    // as the caller set them), then runs the column's OnGetCellParams and the grid's
    // OnGetCellParams. Check state: bound fields are ticked for a true or non-zero value.
    void GetColCellParams(int recNo, TGridCellParams& params) const;

    TGetColCellParamsEvent OnGetCellParams;

private:
    friend class TColumnsEh;
    friend class TColumnTitleEh;
    explicit TColumnEh(TColumnsEh* columns);
    void Changed(int change) const;  // a TColumnsEh::Change

    TColumnsEh* m_columns;
    QString m_fieldName;
    TColumnTitleEh m_title{this};
    int m_width = 64;
    int m_minWidth = 0;
    int m_maxWidth = 0;
    Qt::Alignment m_alignment = Qt::AlignLeft;
    bool m_wordWrap = false;
    bool m_checkboxes = false;
    bool m_autoFit = false;
    bool m_visible = true;
    TStrings m_pickList;
    TStrings m_keyList;
};
