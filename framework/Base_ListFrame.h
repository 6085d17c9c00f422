#pragma once

#include "framework/TSelectIndex.h"
#include "framework/TVerifyModes.h"
#include "platform/Recordset.h"
#include "platform/TEvent.h"
#include "platform/TGridCellParams.h"

#include <QFrame>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>

class QPainter;
class TADODataSet;
class TAction;
class TActionList;
class TColumnEh;
class TDBGridEh;
class TImageList;
class TMenuItem;
class TPopupMenu;
class TVariantList;
struct TGridDrawState;

// Events of the list frame (handler plus owner object).
using TRefreshEvent = TEvent<void(TADODataSet*& ADataSet)>;
using TAddNodeEvent = TEvent<bool(QVariant& NodeID)>;
using TEditNodeEvent = TEvent<bool(const QVariant& NodeID)>;
using TCanSelectEvent = TEvent<void(const QVariant& NodeID, bool& CanSelect)>;
using TMultiSelectAction = TEvent<void(QObject* Sender, QVariant& ASelects, const QString& act)>;
using TNotifyEvent = TEvent<void(QObject* Sender)>;
using TMenuClickEvent = TEvent<void(TMenuItem* Item)>;

// The list frame: one data set in a read-only grid with the list commands (new, view, edit,
// delete, refresh, find, close, verify) as actions and a popup menu. The owner loads rows
// through OnRefresh and does the work of the commands in its node handlers, which receive
// the record's key (NodeID): the value of the single key field, or a QVariantList of the
// key fields' values in LookField order; Null means no record.
class TBaseListFrame : public QFrame {
    Q_OBJECT
public:
    explicit TBaseListFrame(QWidget* owner = nullptr);
    ~TBaseListFrame() override;

    // Components
    TDBGridEh* DBGridEh1 = nullptr;
    TPopupMenu* PopupMenu1 = nullptr;
    TActionList* ActionList1 = nullptr;
    TImageList* ImageList = nullptr;
    TAction *acAdd = nullptr, *acOpen = nullptr, *acEdit = nullptr, *acDel = nullptr, *acUndo = nullptr,
            *acVerify = nullptr, *acUnVerify = nullptr, *acRefresh = nullptr, *acFind = nullptr,
            *acClose = nullptr;
    TMenuItem *NacOpen = nullptr, *NacVerify = nullptr, *Nac_Sep1 = nullptr, *NacAdd = nullptr,
              *NacEdit = nullptr, *NacDel = nullptr, *NacUndo = nullptr, *Nac_SepCheck = nullptr,
              *NacUnVerify = nullptr, *Nac_Sep2 = nullptr, *NacRefresh = nullptr, *NacFind = nullptr;

    // dsData: the data set the grid shows (not owned; may be null).
    TADODataSet* DataSet() const;
    void SetDataSet(TADODataSet* dataSet);

    // Events
    TRefreshEvent OnRefresh;
    TAddNodeEvent OnAddNode;
    TEditNodeEvent OnEditNode, OnDelNode, OnVerifyNode, OnUndoNode, OnUnVerifyNode;
    // Assigning a handler also shows acOpen and Nac_Sep1 and makes NacOpen the default item.
    void SetOnOpenNode(const TEditNodeEvent& handler);
    const TEditNodeEvent& OnOpenNode() const { return m_onOpenNode; }
    TCanSelectEvent OnCanSelect;
    TMultiSelectAction MultiSelectAction;  // stored for the owner; the frame never raises it

    // Properties
    QString LookField() const { return m_lookField; }
    void SetLookField(const QString& value);
    QStringList LookFields() const { return m_lookFields; }
    QString ID;
    bool MultiSelectEx = false;
    bool MultiSelect() const { return m_selects != nullptr; }
    virtual void SetMultiSelect(bool value);
    TVariantList* Selects() const { return m_selects.get(); }  // null while MultiSelect is off
    int AnchorRecNo = -1;
    bool SortEnabled() const { return m_sortEnabled; }
    void SetSortEnabled(bool value);
    bool ColVisibility() const { return m_colVisibility; }
    void SetColVisibility(bool value);
    bool FindEnabled() const;  // acFind has an execute handler
    void SetFindEnabled(bool value);
    bool VerifyEnabled() const { return m_verifyEnabled; }
    virtual void SetVerifyEnabled(bool value);
    TVerifyModes VerifyModes() const { return m_verifyModes; }
    virtual void SetVerifyModes(TVerifyModes value);
    bool bShowSerialNO() const { return m_showSerialNo; }
    void SetbShowSerialNO(bool value);
    bool KeysFromRecordset = false;

    // Reload and keys
    void RefreshData();
    virtual void RefreshNode(QVariant NodeID);
    void GetCurrentNodeID(QVariant& NodeID) const;
    QVariant CurrentNodeID() const;
    // The key of the data set's current record, or of a raw row (store row) of a record set.
    QVariant BuildNodeID() const;
    QVariant BuildNodeID(const Recordset& rows, int storeRow) const;
    QVariant ReadKeyValue(const QString& fieldName) const;
    QVariant ReadKeyValue(const Recordset& rows, int storeRow, int field) const;
    bool NeedsRecordsetKeys(TADODataSet* dataSet) const;

    // Columns
    TColumnEh* FindColumn(const QString& FieldName, bool AutoCreate);
    void ApplyColumnSpec(TColumnEh* Column, const QString& Spec);

    void SetZOrder(bool TopMost);

    // Selection
    void PruneSelects();
    bool IsSelected(const QVariant& NodeID) const;  // hashed lookup in Selects
    void GridMouseDown(Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y);
    void SelectTitleClick(TColumnEh* Column);
    void SelectCellGetParams(TColumnEh* Column, TGridCellParams& Params);
    void GridListDblClick();
    bool DBGridEh1KeyDown(int Key, Qt::KeyboardModifiers Shift);

    // Commands
    void acAddExecute(TAction* Sender);
    void acOpenExecute(TAction* Sender);
    void acEditExecute(TAction* Sender);
    void acDelExecute(TAction* Sender);
    void acVerifyExecute(TAction* Sender);
    void acUndoExecute(TAction* Sender);
    void acUnVerifyExecute(TAction* Sender);
    void acRefreshExecute(TAction* Sender);
    void acFindExecute(TAction* Sender);
    void acCloseExecute(TAction* Sender);
    void acSelectUpdate(TAction* Sender);
    void acFindUpdate(TAction* Sender);

    // Sorting, column menu, painting
    void SortTitleBtnClick(int ColIndex, TColumnEh* Column);
    void SortByField(TDBGridEh* Grid, const QString& FieldName);
    void GridPopupMenuPopup(QObject* Sender);
    void ColumnMenuItemClick(TMenuItem* Sender);
    TMenuItem* FindMenuPath(TPopupMenu* Menu, const QString& Path, bool Create, const TMenuClickEvent& OnClick);
    void DBGridEh1GetCellParams(TColumnEh* Column, QFont& Font, QColor& FontColor, QColor& Background,
                                const TGridDrawState& State);
    void DBGridEh1DrawColumnCell(QPainter& Painter, const QRect& Rect, int DataCol, TColumnEh* Column,
                                 const TGridDrawState& State);

    // Row colours from the host's shared block (defaults while the block is not mapped).
    static QColor RowColor();
    static QColor AltRowColor();
    static QColor SelectedRowColor();
    static QColor PendingTextColor();

private:
    void CreateActions();
    void CreateMenu();
    void RunNodeCommand(const TEditNodeEvent& handler, bool firstSelectedOnly, bool reload);
    QVariant CommandKey(bool firstSelectedOnly) const;
    QVariant KeyAt(int recNo) const;  // key of the record at a view position
    bool CanSelect(const QVariant& NodeID) const;
    void ToggleSelect(const QVariant& NodeID);
    void ClearSelects();
    void AddSelect(const QVariant& NodeID);
    void SelectRange(int from, int to);
    void SelectAll();
    RecordsetPtr FilteredClone(bool withSort) const;
    bool HighlightRow(const TGridDrawState& State);
    void RunMenuItem(TMenuItem* item, TAction* fallback);

    QPointer<TADODataSet> m_dataSet;
    TEditNodeEvent m_onOpenNode;
    QString m_lookField;
    QStringList m_lookFields;
    std::unique_ptr<TVariantList> m_selects;
    mutable TSelectIndex m_selectIndex;  // hashed lookups in Selects
    bool m_sortEnabled = false;
    bool m_colVisibility = false;
    bool m_verifyEnabled = false;
    TVerifyModes m_verifyModes = vmUnVerify;
    bool m_showSerialNo = false;
    TNotifyEvent m_savedOnPopup;  // SavedOnPopup
    TGridCellParams m_cellParams; // CellParams: reused for every painted cell
    QColor m_cellBackground;      // background chosen by DBGridEh1GetCellParams for the cell
};
