/*
 * Shows a data set in a grid and runs the list commands on it: add, open, edit, delete, verify,
 * refresh and find. A record is known by its key, built from the look fields; a command takes a
 * key, calls the owner's handler and, where a reload is due, passes the key to RefreshNode(),
 * which reloads and goes back to that record. With multi-select on, the ticked keys live in
 * m_selects with m_selectIndex beside it for lookups, and the two must change together. Row
 * numbers, ticks, title sorting, the column menu and the verification columns are switched on and
 * off by their setters.
 */
#include "framework/Base_ListFrame.h"

#include "framework/BaseListFrame_Select.h"
#include "host/TVariantList.h"
#include "host/kyUtils.h"
#include "module/kyPubUtils.h"
#include "platform/EDatabaseError.h"
#include "platform/TADODataSet.h"
#include "platform/TAction.h"
#include "platform/TActionDispatcher.h"
#include "platform/TActionList.h"
#include "platform/TColumnEh.h"
#include "platform/TColumnsEh.h"
#include "platform/TDBGridEh.h"
#include "platform/TImageList.h"
#include "platform/TMenuItem.h"
#include "platform/TPopupMenu.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPainter>
#include <QVBoxLayout>
#include <algorithm>
#include <unordered_set>

using namespace Qt::StringLiterals;

namespace {

// The first two name grid columns that this frame fills itself: the ticks come from
// SelectCellGetParams(), the row numbers from DBGridEh1DrawColumnCell(). The code finds the
// columns again by these names to remove them.
const QString SelectField = u"_Select"_s;
const QString SerialField = u"_SerialNO"_s;
const QString StateField = u"state"_s;
const QString ModifierField = u"VC_LLR"_s;
const QString VerifierField = u"VC_FHR"_s;
// Serves both to create the submenu and to find it again, so both uses must see the same text.
const QString ShowMenuCaption = u"显示"_s;

bool IsColumn(const TColumnEh* column, const QString& fieldName)
{
    return column && column->FieldName().compare(fieldName, Qt::CaseInsensitive) == 0;
}

// Suspends the data set's control updates and shows the hourglass; undoes both on the way
// out, also when the refresh handler throws.
class TReloadGuard {
public:
    explicit TReloadGuard(TADODataSet* dataSet)
    {
        // The data set is remembered only when its updates were suspended here, which keeps the
        // two calls in pairs even if the handler opens or closes it. The QPointer turns null if
        // the handler deletes it.
        if (dataSet && dataSet->Active()) {
            m_dataSet = dataSet;
            dataSet->DisableControls();
        }
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    }
    ~TReloadGuard()
    {
        if (m_dataSet)
            m_dataSet->EnableControls();
        QGuiApplication::restoreOverrideCursor();
    }
    // A copy would resume the updates and restore the cursor a second time.
    TReloadGuard(const TReloadGuard&) = delete;
    TReloadGuard& operator=(const TReloadGuard&) = delete;

private:
    QPointer<TADODataSet> m_dataSet;
};

// ASCII upper case only: the option keys are ASCII, Chinese titles stay as written.
QString AsciiUpper(const QString& text)
{
    QString s = text;
    for (QChar& c : s)
        if (c >= u'a' && c <= u'z')
            c = QChar(c.unicode() - 32);
    return s;
}

// Splits an option string like the framework's delimited text: an item ends at the separator
// or at a blank or control character; leading blanks are skipped; "..." is taken literally.
QStringList SplitDelimited(const QString& text, QChar separator)
{
    // With ';' as separator the text a b;"x;y"; gives a, b, x;y and an empty last item: the blank
    // ends the first item, the quotes protect the inner separator, and a separator at the very end
    // adds an empty text.
    QStringList items;
    const int n = int(text.size());
    auto blank = [&](int i) { return i < n && text[i].unicode() >= 1 && text[i].unicode() <= 32; };
    int i = 0;
    while (blank(i))
        ++i;
    while (i < n) {
        QString item;
        if (text[i] == u'"') {
            ++i;
            while (i < n) {
                if (text[i] == u'"') {
                    // A doubled quote inside quotes stands for one quote character.
                    if (i + 1 < n && text[i + 1] == u'"') {
                        item += u'"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                item += text[i++];
            }
        } else {
            const int start = i;
            while (i < n && text[i].unicode() > 32 && text[i] != separator)
                ++i;
            item = text.mid(start, i - start);
        }
        items << item;
        while (blank(i))
            ++i;
        if (i < n && text[i] == separator) {
            if (i + 1 == n)
                items << QString();
            do
                ++i;
            while (blank(i));
        } else if (i < n && text[i].unicode() == 0) {
            // A zero character is neither blank nor part of an item, so without this exit the loop
            // would stay on it forever.
            break;
        }
    }
    return items;
}

// TRUE/FALSE or a number (non-zero is true); anything else leaves `value` unchanged.
bool ParseBool(const QString& text, bool& value)
{
    // Compares with upper case, so the caller must have converted the text, as ApplyColumnSpec()
    // does. "0" gives false and "0.5" gives true; "YES" returns false and changes nothing.
    if (text == u"TRUE") {
        value = true;
        return true;
    }
    if (text == u"FALSE") {
        value = false;
        return true;
    }
    bool ok = false;
    const double number = text.toDouble(&ok);
    if (ok)
        value = number != 0;
    return ok;
}

// A locate-style key: texts ignore case, numbers compare by value in the field's terms.
QVariant LocateForm(const QVariant& value, FieldType type)
{
    // Both sides of a comparison must go through here with the same field type. For an integer
    // field the text " 7 " and the number 7 both become 7.0; for a text field "Ab" and "AB" become
    // equal.
    if (value.isNull())
        return {};
    switch (type) {
    case FieldType::String:
        return value.toString().toCaseFolded();
    case FieldType::Integer:
    case FieldType::BigInt:
    case FieldType::Boolean: {
        bool ok = false;
        const double d = value.typeId() == QMetaType::QString ? value.toString().trimmed().toDouble(&ok)
                                                              : value.toDouble(&ok);
        if (type == FieldType::Boolean && value.typeId() == QMetaType::QString) {
            const QString s = value.toString().trimmed().toLower();
            if (s == u"true" || s == u"false")
                return qlonglong(s == u"true");
        }
        // Text that is no number becomes a marker text instead of a 0 that could match a real
        // record.
        return ok ? QVariant(d) : QVariant(u"\x01unusable"_s);
    }
    case FieldType::Float:
    case FieldType::Decimal: {
        bool ok = false;
        const double d = value.typeId() == QMetaType::QString ? value.toString().trimmed().toDouble(&ok)
                                                              : value.toDouble(&ok);
        return ok ? QVariant(d) : QVariant(u"\x01unusable"_s);
    }
    default:
        return value;
    }
}

// The colours the frame paints with while the host has not filled the shared block.
const QColor DefaultRowColor(0xFF, 0xFF, 0xFF);
const QColor DefaultAltRowColor(0xEA, 0xF0, 0xF6);
const QColor DefaultSelectedRowColor(0xA8, 0xCC, 0xF2);
const QColor DefaultPendingTextColor(0x99, 0x00, 0x00);

// One non-zero colour is enough to take the block as filled; from then on its zero entries are
// used as colours too. Without a mapped view nothing is read.
bool BlockHasColours()
{
    if (!kyPubUtils::SharedBlockView)
        return false;
    // A block that nobody filled reads all zeros: painting black on black helps nobody.
    return kyPubUtils::SharedBlockColor(kyPubUtils::RowColorOffset) != 0
        || kyPubUtils::SharedBlockColor(kyPubUtils::AltRowColorOffset) != 0
        || kyPubUtils::SharedBlockColor(kyPubUtils::SelectedRowColorOffset) != 0
        || kyPubUtils::SharedBlockColor(kyPubUtils::PendingTextColorOffset) != 0;
}

QColor BlockColour(int offset, const QColor& fallback)
{
    return BlockHasColours() ? kyPubUtils::BlockColorToQColor(kyPubUtils::SharedBlockColor(offset)) : fallback;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Construction

TBaseListFrame::TBaseListFrame(QWidget* owner) : QFrame(owner)
{
    resize(557, 343);
    QFont font(u"宋体"_s);
    font.setFamilies({u"宋体"_s, u"SimSun"_s, u"Noto Sans CJK SC"_s, u"Noto Serif CJK SC"_s, u"WenQuanYi Micro Hei"_s,
                      u"WenQuanYi Zen Hei"_s});
    font.setPixelSize(13);
    setFont(font);

    DBGridEh1 = new TDBGridEh(this);
    DBGridEh1->setObjectName(u"DBGridEh1"_s);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(DBGridEh1);
    // Focus given to the frame goes on to the grid.
    setFocusProxy(DBGridEh1);
    DBGridEh1->SetGridOptions(TDBGridEh::dgTitles | TDBGridEh::dgIndicator | TDBGridEh::dgColumnResize
                              | TDBGridEh::dgColLines | TDBGridEh::dgRowLines | TDBGridEh::dgTabs);
    DBGridEh1->SetFlat(true);

    // The order matters: the actions need the image list, the menu items need the actions, and the
    // grid needs the finished menu.
    ImageList = new TImageList(QSize(36, 34), this);
    ImageList->setObjectName(u"ImageList"_s);
    ImageList->AddDefaultPictograms();
    CreateActions();
    CreateMenu();
    DBGridEh1->SetPopupMenu(PopupMenu1);

    DBGridEh1->OnDblClick.Bind(this, &TBaseListFrame::GridListDblClick);
    DBGridEh1->OnDrawColumnCell.Bind(this, &TBaseListFrame::DBGridEh1DrawColumnCell);
    DBGridEh1->OnGetCellParams.Bind(this, &TBaseListFrame::DBGridEh1GetCellParams);
    DBGridEh1->OnKeyDown.Bind(this, &TBaseListFrame::DBGridEh1KeyDown);

    // Actions without a hint of their own show their caption as the hint.
    for (int i = 0; i < ActionList1->Count(); ++i) {
        TAction* action = ActionList1->Actions(i);
        if (action->Hint().isEmpty() && !action->Caption().isEmpty())
            action->SetHint(action->Caption());
    }
}

TBaseListFrame::~TBaseListFrame()
{
    // The grid's hooks point at this frame: drop them before the grid goes with the children.
    DBGridEh1->OnDblClick.Clear();
    DBGridEh1->OnDrawColumnCell.Clear();
    DBGridEh1->OnGetCellParams.Clear();
    DBGridEh1->OnKeyDown.Clear();
    DBGridEh1->OnMouseDown.Clear();
    DBGridEh1->OnTitleClick.Clear();
    DBGridEh1->OnTitleBtnClick.Clear();
    DBGridEh1->SetDataSet(nullptr);
}

void TBaseListFrame::CreateActions()
{
    ActionList1 = new TActionList(this, u"ActionList1"_s);
    ActionList1->SetImages(ImageList);
    // Each call creates an action, stores it in the member passed by reference and binds the
    // method that runs it.
    auto make = [this](TAction*& action, const char* name, const QString& caption, const QKeySequence& key,
                       int image, void (TBaseListFrame::*execute)(TAction*)) {
        action = ActionList1->Add(QString::fromLatin1(name), caption);
        action->SetShortCut(key);
        action->SetImageIndex(image);
        action->OnExecute.Bind(this, execute);
    };
    make(acAdd, "acAdd", u"新建"_s, QKeySequence(Qt::Key_Insert), 15, &TBaseListFrame::acAddExecute);
    make(acOpen, "acOpen", u"查看"_s, QKeySequence(Qt::Key_Return), 17, &TBaseListFrame::acOpenExecute);
    make(acEdit, "acEdit", u"编辑"_s, QKeySequence(), 8, &TBaseListFrame::acEditExecute);
    make(acDel, "acDel", u"删除"_s, QKeySequence(Qt::Key_Delete), 0, &TBaseListFrame::acDelExecute);
    make(acUndo, "acUndo", u"撤销"_s, QKeySequence(), 0, &TBaseListFrame::acUndoExecute);
    make(acVerify, "acVerify", u"复核"_s, QKeySequence(), 1, &TBaseListFrame::acVerifyExecute);
    make(acUnVerify, "acUnVerify", u"取消复核"_s, QKeySequence(), 2, &TBaseListFrame::acUnVerifyExecute);
    make(acRefresh, "acRefresh", u"刷新"_s, QKeySequence(Qt::Key_F5), 20, &TBaseListFrame::acRefreshExecute);
    make(acFind, "acFind", u"查找"_s, QKeySequence(Qt::CTRL | Qt::Key_F), 17, &TBaseListFrame::acFindExecute);
    make(acClose, "acClose", u"关闭"_s, QKeySequence(), 3, &TBaseListFrame::acCloseExecute);

    // Stays hidden until SetOnOpenNode() gets a handler.
    acOpen->SetVisible(false);
    for (TAction* action : {acUndo, acVerify, acUnVerify}) {
        action->SetEnabled(false);
        action->SetVisible(false);
    }
    // These three work on an existing record, so their state depends on the data and the ticks;
    // acFind needs records but no tick and has its own handler.
    for (TAction* action : {acOpen, acEdit, acDel})
        action->OnUpdate.Bind(this, &TBaseListFrame::acSelectUpdate);
    acFind->OnUpdate.Bind(this, &TBaseListFrame::acFindUpdate);
}

void TBaseListFrame::CreateMenu()
{
    PopupMenu1 = new TPopupMenu(this, u"PopupMenu1"_s);
    // A null action makes a separator. The items appear in the order of the calls below.
    auto item = [this](const char* name, TAction* action) {
        auto* menuItem = new TMenuItem(PopupMenu1, action ? QString() : u"-"_s, QString::fromLatin1(name));
        if (action)
            menuItem->SetAction(action);
        PopupMenu1->Add(menuItem);
        return menuItem;
    };
    NacOpen = item("NacOpen", acOpen);
    NacVerify = item("NacVerify", acVerify);
    Nac_Sep1 = item("Nac_Sep1", nullptr);
    Nac_Sep1->SetVisible(false);
    NacAdd = item("NacAdd", acAdd);
    NacEdit = item("NacEdit", acEdit);
    // The action itself has no shortcut; F2 belongs to the menu item.
    NacEdit->SetShortCut(QKeySequence(Qt::Key_F2));
    NacDel = item("NacDel", acDel);
    NacUndo = item("NacUndo", acUndo);
    NacUndo->SetCaption(u"撤回"_s);
    Nac_SepCheck = item("Nac_SepCheck", nullptr);
    NacUnVerify = item("NacUnVerify", acUnVerify);
    Nac_Sep2 = item("Nac_Sep2", nullptr);
    NacRefresh = item("NacRefresh", acRefresh);
    NacFind = item("NacFind", acFind);
    // GridListDblClick() runs the default item. While no open handler is set, that leads to
    // RunNodeCommand(), which returns on the empty handler.
    PopupMenu1->SetDefault(NacOpen);
}

// ---------------------------------------------------------------------------------------------
// Binding, properties

TADODataSet* TBaseListFrame::DataSet() const
{
    return m_dataSet;
}

// The frame and its grid must show the same data set, so a change goes through here and not to the
// grid alone.
void TBaseListFrame::SetDataSet(TADODataSet* dataSet)
{
    m_dataSet = dataSet;
    DBGridEh1->SetDataSet(dataSet);
}

void TBaseListFrame::SetOnOpenNode(const TEditNodeEvent& handler)
{
    m_onOpenNode = handler;
    // An empty handler is stored, but the visibility of the menu item and the default item are
    // left as they are.
    if (!handler)
        return;
    acOpen->SetVisible(true);
    Nac_Sep1->SetVisible(true);
    PopupMenu1->SetDefault(NacOpen);
}

void TBaseListFrame::SetLookField(const QString& value)
{
    if (value == m_lookField)
        return;
    // The text "ID,NAME|NO;" becomes "ID;NAME;NO" for Locate() and the list ID, NAME, NO for
    // building keys. The order of the names is the order of the values in a key, so both forms
    // must come from the same text.
    QString s = value.trimmed();
    m_lookField = s;
    if (s.isEmpty()) {
        m_lookFields.clear();
        return;
    }
    s.replace(u',', u';');
    s.replace(u'|', u';');
    if (s.startsWith(u';'))
        s.remove(0, 1);
    if (s.endsWith(u';'))
        s.chop(1);
    m_lookField = s;
    m_lookFields.clear();
    // A field name holds no blank: blanks separate names as well.
    for (const QString& part : s.split(u';'))
        for (const QString& name : part.split(u' ', Qt::SkipEmptyParts))
            if (const QString n = name.trimmed(); !n.isEmpty())
                m_lookFields << n;
}

bool TBaseListFrame::FindEnabled() const
{
    // There is no separate flag: the find command is on exactly while its action has a handler,
    // and acFindUpdate() greys it out otherwise.
    return acFind->HasExecute();
}

void TBaseListFrame::SetFindEnabled(bool value)
{
    if (value == FindEnabled())
        return;
    if (value)
        acFind->OnExecute.Bind(this, &TBaseListFrame::acFindExecute);
    else
        acFind->OnExecute.Clear();
}

void TBaseListFrame::SetbShowSerialNO(bool value)
{
    if (value == m_showSerialNo)
        return;
    m_showSerialNo = value;
    // The anchor of a Shift selection is dropped when the mode changes; -1 means none.
    AnchorRecNo = -1;
    if (value) {
        TColumnEh* column = FindColumn(SerialField, true);
        ApplyColumnSpec(column, u"Width=30;Title=序号;Index=0"_s);
        // Equal limits keep the column at 30 pixels.
        column->SetMinWidth(30);
        column->SetMaxWidth(30);
        column->SetAlignment(Qt::AlignHCenter);
        // The new column stands at index 0, inside the frozen block, so the block grows by one;
        // switching off takes the one back and stops at 0.
        DBGridEh1->SetFrozenCols(DBGridEh1->FrozenCols() + 1);
        if (DBGridEh1->HasOption(TDBGridEh::dgIndicator))
            DBGridEh1->SetOption(TDBGridEh::dgIndicator, false);
        // Row numbers follow the order on screen: title clicks no longer sort.
        DBGridEh1->SetTitleButtons(false);
        DBGridEh1->OnTitleBtnClick.Clear();
    } else {
        if (TColumnEh* column = FindColumn(SerialField, false))
            column->Free();
        DBGridEh1->SetFrozenCols(std::max(DBGridEh1->FrozenCols() - 1, 0));
    }
}

void TBaseListFrame::SetZOrder(bool TopMost)
{
    if (TopMost)
        raise();
    else
        lower();
    if (!TopMost)
        return;
    // A hidden or disabled frame is still raised but does not ask for the focus.
    if (isVisible() && isEnabled())
        setFocus();
    // Several frames on one form: the one in front gets the shortcuts.
    TActionDispatcher::For(this)->BringToFront(this);
}

// ---------------------------------------------------------------------------------------------
// Keys

QVariant TBaseListFrame::ReadKeyValue(const QString& fieldName) const
{
    return m_dataSet ? m_dataSet->FieldValue(fieldName) : QVariant();
}

// The row is an index into the store, as StoreRowAt() returns it, not a position on screen. The
// current record does not move.
QVariant TBaseListFrame::ReadKeyValue(const Recordset& rows, int storeRow, int field) const
{
    return rows.RawValue(storeRow, field);
}

// One key field gives its bare value, several give a list: for ID;NO something like (7, "A"). With
// no key field the result is an empty list, which does not count as null, so callers test the look
// fields first.
QVariant TBaseListFrame::BuildNodeID() const
{
    if (m_lookFields.size() == 1)
        return ReadKeyValue(m_lookFields.first());
    QVariantList key;
    key.reserve(m_lookFields.size());
    for (const QString& name : m_lookFields)
        key << ReadKeyValue(name);
    return key;
}

QVariant TBaseListFrame::BuildNodeID(const Recordset& rows, int storeRow) const
{
    if (m_lookFields.size() == 1)
        return ReadKeyValue(rows, storeRow, rows.FieldIndex(m_lookFields.first()));
    QVariantList key;
    key.reserve(m_lookFields.size());
    for (const QString& name : m_lookFields)
        key << ReadKeyValue(rows, storeRow, rows.FieldIndex(name));
    return key;
}

namespace {

// The key of one raw row with the key fields' indexes looked up once.
QVariant KeyOfRow(const Recordset& rows, int storeRow, const std::vector<int>& fields)
{
    // Must give the same shape as BuildNodeID(): ticks made from one are looked up with keys from
    // the other.
    if (fields.size() == 1)
        return rows.RawValue(storeRow, fields.front());
    QVariantList key;
    key.reserve(qsizetype(fields.size()));
    for (int field : fields)
        key << rows.RawValue(storeRow, field);
    return key;
}

// Unknown names keep their slot with a negative index, so the positions still match the names;
// PruneSelects() tests for that.
std::vector<int> KeyFieldIndexes(const Recordset& rows, const QStringList& names)
{
    std::vector<int> fields;
    fields.reserve(size_t(names.size()));
    for (const QString& name : names)
        fields.push_back(rows.FieldIndex(name));
    return fields;
}

}  // namespace

void TBaseListFrame::GetCurrentNodeID(QVariant& NodeID) const
{
    // Cleared first, so a closed or empty data set or a missing look field leaves a null key,
    // which the commands take as nothing to do.
    NodeID = QVariant();
    TADODataSet* ds = m_dataSet;
    if (!ds || !ds->Active() || ds->IsEmpty() || m_lookField.isEmpty())
        return;
    // RefreshNode() sets this flag from NeedsRecordsetKeys() after each load. When it is off, the
    // values are read through the data set's current record.
    if (!KeysFromRecordset) {
        NodeID = BuildNodeID();
        return;
    }
    // The raw row behind the current record (under the data set's filter and sort).
    const RecordsetPtr rows = ds->Recordset();
    const int storeRow = rows->StoreRowAt(ds->RecNo());
    NodeID = storeRow < 0 ? QVariant() : BuildNodeID(*rows, storeRow);
}

QVariant TBaseListFrame::CurrentNodeID() const
{
    QVariant key;
    GetCurrentNodeID(key);
    return key;
}

// Gives the key of a row by its position in the view. It reads the stored row, so painting can ask
// for each visible row without moving the current record.
QVariant TBaseListFrame::KeyAt(int recNo) const
{
    TADODataSet* ds = m_dataSet;
    if (!ds || !ds->Active() || m_lookFields.isEmpty())
        return {};
    const RecordsetPtr rows = ds->Recordset();
    const int storeRow = rows->StoreRowAt(recNo);
    return storeRow < 0 ? QVariant() : BuildNodeID(*rows, storeRow);
}

bool TBaseListFrame::NeedsRecordsetKeys(TADODataSet* dataSet) const
{
    if (!dataSet || !dataSet->Active())
        return false;
    // More than four decimals call for the stored value: a BCD field of scale 4 passes as
    // ordinary, one of scale 5 does not.
    auto precise = [](const FieldDef* def) { return def && def->IsBCD() && def->NumericScale > 4; };
    // Without look fields the first field is tested, because RefreshNode() then makes that one the
    // key.
    if (m_lookField.isEmpty())
        return precise(dataSet->FieldDefByName(dataSet->FirstFieldName()));
    for (const QString& name : m_lookFields) {
        const FieldDef* def = dataSet->FieldDefByName(name);
        // One hidden or high-precision field is enough to read the whole key from the stored row.
        if (precise(def) || (def && def->Hidden))
            return true;
    }
    return false;
}

// ---------------------------------------------------------------------------------------------
// Reload

void TBaseListFrame::RefreshData()
{
    // A null key asks RefreshNode() to stay on the record that is current now.
    RefreshNode(QVariant());
}

// Takes the key by value because a null one is replaced with the current record's key before the
// reload. Without a refresh handler nothing happens at all, not even the pruning of ticks.
void TBaseListFrame::RefreshNode(QVariant NodeID)
{
    if (!OnRefresh)
        return;
    TADODataSet* ds = m_dataSet;
    // From here to the end of the method the updates are suspended, so the grid does not follow
    // the steps in between.
    TReloadGuard guard(ds);

    int position = -1;
    if (NodeID.isNull())
        GetCurrentNodeID(NodeID);
    else if (ds && ds->Active())
        position = ds->RecNo();

    if (m_sortEnabled && ds) {
        // Read before the handler runs, since the handler may reopen the data set and lose it.
        const QString sort = ds->Sort();
        OnRefresh(ds);
        // The data set keeps its sort over a rebind; sort again only when it was lost.
        if (ds && !sort.isEmpty() && ds->Sort() != sort) {
            try {
                ds->SetSort(sort);
            } catch (const EDatabaseError&) {
                // The new rows lack the sorted field: they keep the handler's order.
            }
        }
    } else {
        OnRefresh(ds);
    }

    // The handler may leave ds pointing to another data set than the one shown; the frame and grid
    // are then bound to it.
    if (m_dataSet != ds || DBGridEh1->DataSet() != ds)
        SetDataSet(ds);
    // Worked out again because the new rows may have other fields.
    if (ds && ds->Active())
        KeysFromRecordset = NeedsRecordsetKeys(ds);
    // Before the early exits below, so that a data set that is now closed also loses its ticks.
    PruneSelects();
    if (!ds || !ds->Active())
        return;
    if (m_lookField.isEmpty()) {
        // On the first load without a look field the first field becomes the key; no record is
        // searched for that time.
        SetLookField(ds->FirstFieldName());
    } else if (!NodeID.isNull() && !ds->IsEmpty()) {
        if (ds->Locate(m_lookField, NodeID))
            return;
        if (position > 0) {
            // After deleting record 7 of 7 the key is not found and six records remain: min(7, 6)
            // puts the cursor on the new last record. An empty result gives 0 and is skipped.
            position = std::min(position, ds->RecordCount());
            if (ds->Active() && position > 0)
                ds->SetRecNo(position);
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Columns

TColumnEh* TBaseListFrame::FindColumn(const QString& FieldName, bool AutoCreate)
{
    // A missing column is appended at the end with a centred title; ApplyColumnSpec() can move it
    // with an Index item. Without AutoCreate the result may be null.
    if (TColumnEh* column = DBGridEh1->Columns().FindByFieldName(FieldName))
        return column;
    if (!AutoCreate)
        return nullptr;
    TColumnEh* column = DBGridEh1->Columns().Add();
    column->SetFieldName(FieldName);
    column->Title().SetAlignment(Qt::AlignHCenter);
    return column;
}

// Reads items of the form key=value, split at ';' if the text has one and at ',' otherwise. The
// whole text is put in ASCII upper case first, values included, so Title=Qty shows QTY. A blank
// ends an item: a title with a blank needs quotes around the whole item, as in "Title=User name".
void TBaseListFrame::ApplyColumnSpec(TColumnEh* Column, const QString& Spec)
{
    if (!Column || Spec.isEmpty())
        return;
    const QChar separator = Spec.contains(u';') ? u';' : u',';
    for (const QString& item : SplitDelimited(AsciiUpper(Spec), separator)) {
        const int eq = int(item.indexOf(u'='));
        // Items without '=' or with an empty value are passed over, and so are unknown keys.
        if (eq < 0)
            continue;
        const QString key = item.left(eq);
        const QString value = item.mid(eq + 1).trimmed();
        if (value.isEmpty())
            continue;
        bool ok = false;
        if (key == u"WIDTH") {
            const int width = value.toInt(&ok);
            if (ok)
                Column->SetWidth(width);
        } else if (key == u"TITLE") {
            Column->Title().SetCaption(value);
        } else if (key == u"ALIGNMENT" || key == u"ALIGN") {
            if (value.contains(u"LEFT"))
                Column->SetAlignment(Qt::AlignLeft);
            else if (value.contains(u"RIGHT"))
                Column->SetAlignment(Qt::AlignRight);
            else if (value.contains(u"CENTER"))
                Column->SetAlignment(Qt::AlignHCenter);
        } else if (key == u"WORDWRAP") {
            // Starts from the present setting; a value ParseBool() cannot read leaves the column
            // as it is.
            bool on = Column->WordWrap();
            if (ParseBool(value, on))
                Column->SetWordWrap(on);
        } else if (key == u"CHECKBOX" || key == u"CHECKBOXS") {
            bool on = Column->Checkboxes();
            if (ParseBool(value, on))
                Column->SetCheckboxes(on);
        } else if (key == u"AUTOWIDTH") {
            bool on = Column->AutoFitColWidth();
            if (ParseBool(value, on))
                Column->SetAutoFitColWidth(on);
        } else if (key == u"INDEX") {
            const int index = value.toInt(&ok);
            // An index outside the present columns is ignored.
            if (ok && index >= 0 && index < DBGridEh1->Columns().Count())
                Column->SetIndex(index);
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Selection

bool TBaseListFrame::CanSelect(const QVariant& NodeID) const
{
    // Without a handler every record may be ticked.
    bool allowed = true;
    if (OnCanSelect)
        OnCanSelect(NodeID, allowed);
    return allowed;
}

bool TBaseListFrame::IsSelected(const QVariant& NodeID) const
{
    return m_selects && m_selects->Count() > 0 && m_selectIndex.IndexOf(*m_selects, NodeID) >= 0;
}

void TBaseListFrame::ClearSelects()
{
    if (!m_selects)
        return;
    m_selects->Clear();
    m_selectIndex.Clear();
}

// Needs multi-select to be on, as m_selects is null otherwise. It does not look for the key first;
// callers that may meet a ticked key clear the list or use ToggleSelect().
void TBaseListFrame::AddSelect(const QVariant& NodeID)
{
    const int index = m_selects->Add(NodeID);
    m_selectIndex.Added(*m_selects, index);
}

void TBaseListFrame::ToggleSelect(const QVariant& NodeID)
{
    const int index = m_selectIndex.IndexOf(*m_selects, NodeID);
    if (index >= 0) {
        m_selects->Delete(index);
        // Deleting moves the later keys up one place, so the positions in the index are no longer
        // right and it is built anew.
        m_selectIndex.Rebuild(*m_selects);
    } else {
        AddSelect(NodeID);
    }
}

void TBaseListFrame::SetMultiSelect(bool value)
{
    if (value == MultiSelect())
        return;
    AnchorRecNo = -1;
    if (value) {
        m_selects = std::make_unique<TVariantList>();
        m_selectIndex.Clear();
        TColumnEh* column = FindColumn(SelectField, true);
        const TColumnEh* serial = FindColumn(SerialField, false);
        // The tick column goes right behind the row numbers if they are shown, otherwise to the
        // far left.
        const int position = serial ? serial->Index() + 1 : 0;
        ApplyColumnSpec(column, u"Width=30;Title=选择;Checkbox=true;Index="_s + QString::number(position));
        column->OnGetCellParams.Bind(this, &TBaseListFrame::SelectCellGetParams);
        DBGridEh1->OnTitleClick.Bind(this, &TBaseListFrame::SelectTitleClick);
        DBGridEh1->OnMouseDown.Bind(this, &TBaseListFrame::GridMouseDown);
        DBGridEh1->SetFrozenCols(DBGridEh1->FrozenCols() + 1);
        // The current record starts out ticked, so the commands that need a tick can be used at
        // once.
        const QVariant key = CurrentNodeID();
        if (!key.isNull())
            AddSelect(key);
    } else {
        m_selects.reset();
        m_selectIndex.Clear();
        // Unbinds only this frame's own handlers; one that somebody else has put there since
        // stays.
        if (DBGridEh1->OnTitleClick.IsBoundTo(this, &TBaseListFrame::SelectTitleClick))
            DBGridEh1->OnTitleClick.Clear();
        if (DBGridEh1->OnMouseDown.IsBoundTo(this, &TBaseListFrame::GridMouseDown))
            DBGridEh1->OnMouseDown.Clear();
        if (TColumnEh* column = FindColumn(SelectField, false))
            column->Free();
        DBGridEh1->SetFrozenCols(std::max(DBGridEh1->FrozenCols() - 1, 0));
    }
    DBGridEh1->Invalidate();
}

void TBaseListFrame::SelectCellGetParams(TColumnEh* /*Column*/, TGridCellParams& Params)
{
    if (!m_selects)
        return;
    // The tick is drawn from the list of keys; the data set needs no such field.
    Params.CheckState = IsSelected(KeyAt(Params.RecNo)) ? Qt::Checked : Qt::Unchecked;
}

// A click in the tick column or with Ctrl toggles the record, Shift selects from the anchor, a
// plain left click selects the record and sets the anchor. The method works on the current record,
// so the grid must already have moved to the clicked row when it calls this.
void TBaseListFrame::GridMouseDown(Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y)
{
    TADODataSet* ds = m_dataSet;
    if (!m_selects || !ds || !ds->Active() || ds->IsEmpty())
        return;
    const TGridCoord cell = DBGridEh1->MouseCoord(X, Y);
    // Leaves out the indicator column: with an offset of 1, cell 3 is data column 2. Clicks on the
    // indicator or the titles end here.
    const int dataCol = cell.X - DBGridEh1->IndicatorOffset();
    if (cell.X < 0 || dataCol < 0 || cell.Y < DBGridEh1->TitleOffset())
        return;
    const TColumnEh* column = DBGridEh1->Columns().Items(dataCol);
    if (!column)
        return;
    const int recNo = ds->RecNo();
    // Removed so that the exact comparison with ControlModifier below still holds.
    const Qt::KeyboardModifiers mods = Shift & ~Qt::KeypadModifier;

    if (IsColumn(column, SelectField) || (Button == Qt::LeftButton && mods == Qt::ControlModifier)) {
        // Clicks in the tick column leave the Shift anchor where it was.
        if (!IsColumn(column, SelectField))
            AnchorRecNo = recNo;
        const QVariant key = CurrentNodeID();
        if (CanSelect(key))
            ToggleSelect(key);
        DBGridEh1->Repaint();
    } else if (Button == Qt::LeftButton && (mods & Qt::ShiftModifier)) {
        // The first Shift click without an anchor only sets it; the ticks do not change.
        if (AnchorRecNo < 0) {
            AnchorRecNo = recNo;
            return;
        }
        // The anchor stays put: with anchor 3 a click on 8 ticks 3 to 8, and a following click on
        // 5 ticks 3 to 5, because SelectRange() clears the old ticks first.
        SelectRange(std::min(recNo, AnchorRecNo), std::max(recNo, AnchorRecNo));
        DBGridEh1->Repaint();
    } else if (Button == Qt::RightButton || Button == Qt::MiddleButton) {
        AnchorRecNo = -1;
    } else if (Button == Qt::LeftButton) {
        AnchorRecNo = recNo;
        const QVariant key = CurrentNodeID();
        if (CanSelect(key)) {
            // With MultiSelectEx a plain click adds or removes the one record; without it the
            // record replaces the whole selection.
            if (MultiSelectEx) {
                ToggleSelect(key);
            } else {
                ClearSelects();
                AddSelect(key);
            }
        }
        DBGridEh1->Repaint();
    }
}

void TBaseListFrame::SelectRange(int from, int to)
{
    ClearSelects();
    TADODataSet* ds = m_dataSet;
    if (m_lookFields.isEmpty())
        return;
    // The data set's own rows carry its filter and sort: read the range by view position
    // without moving the current record.
    const RecordsetPtr rows = ds->Recordset();
    const std::vector<int> fields = KeyFieldIndexes(*rows, m_lookFields);
    // Positions count from 1. The list may have become shorter since the anchor was set: a range
    // up to 12 over 9 records ends at 9. Records the owner refuses are left out.
    const int last = std::min(to, rows->RecordCount());
    for (int position = std::max(from, 1); position <= last; ++position) {
        const QVariant key = KeyOfRow(*rows, rows->StoreRowAt(position), fields);
        if (CanSelect(key))
            AddSelect(key);
    }
}

RecordsetPtr TBaseListFrame::FilteredClone(bool withSort) const
{
    TADODataSet* ds = m_dataSet;
    // Filter and sort are set on the clone, so the data set on screen keeps its own. The caller
    // must have checked that the data set is open.
    RecordsetPtr copy = ds->Recordset()->Clone();
    if (ds->Filtered() && !ds->Filter().isEmpty())
        copy->SetFilter(ds->Filter());
    if (withSort && !ds->Sort().isEmpty())
        copy->SetSort(ds->Sort());
    return copy;
}

void TBaseListFrame::SelectAll()
{
    ClearSelects();
    TADODataSet* ds = m_dataSet;
    if (!ds || !ds->Active() || m_lookFields.isEmpty())
        return;
    // Keys in the record set's own order (the sort does not apply), read from raw rows.
    const RecordsetPtr rows = FilteredClone(false);
    const int count = rows->RecordCount();
    if (count <= 0)
        return;
    const std::vector<int> fields = KeyFieldIndexes(*rows, m_lookFields);
    // With no handler bound the question is skipped for each row.
    const bool ask = OnCanSelect.Assigned();
    for (int position = 1; position <= count; ++position) {
        QVariant key = KeyOfRow(*rows, rows->StoreRowAt(position), fields);
        if (!ask || CanSelect(key))
            AddSelect(key);
    }
}

void TBaseListFrame::SelectTitleClick(TColumnEh* Column)
{
    if (!m_selects || !IsColumn(Column, SelectField))
        return;
    AnchorRecNo = -1;
    // With at least one tick a click on the title clears them all; a second click then ticks all
    // records the owner allows.
    if (m_selects->Count() > 0)
        ClearSelects();
    else
        SelectAll();
    DBGridEh1->Repaint();
}

// After a reload, drops the ticks whose records are gone or no longer allowed. It builds one index
// over the keys of all present rows and looks each tick up there, instead of searching the rows
// once for each tick.
void TBaseListFrame::PruneSelects()
{
    if (!m_selects)
        return;
    TADODataSet* ds = m_dataSet;
    if (!ds || !ds->Active() || m_lookField.isEmpty()) {
        ClearSelects();
        return;
    }
    if (m_selects->Count() == 0)
        return;

    const RecordsetPtr rows = ds->Recordset();
    const std::vector<int> fields = KeyFieldIndexes(*rows, m_lookFields);
    // If a key field is missing from the new rows no tick can be matched, and all are dropped.
    const bool fieldsKnown = std::none_of(fields.begin(), fields.end(), [](int f) { return f < 0; });
    // A ticked key stays when a record with that key (located as the data set locates:
    // texts ignoring case) is still there and the owner still allows it.
    auto locateForm = [&](const QVariant& key) {
        if (fields.size() == 1)
            return LocateForm(key, rows->Field(fields.front()).DataType);
        const QVariantList values = key.toList();
        QVariantList form;
        // A key with too few values gets a marker in the empty places instead of matching on the
        // rest.
        for (size_t i = 0; i < fields.size(); ++i)
            form << (qsizetype(i) < values.size() ? LocateForm(values[qsizetype(i)], rows->Field(fields[i]).DataType)
                                                  : QVariant(u"\x01missing"_s));
        return QVariant(form);
    };
    TVariantList present;
    TSelectIndex presentIndex;
    if (fieldsKnown) {
        const int count = rows->RecordCount();
        for (int position = 1; position <= count; ++position)
            presentIndex.Added(present, present.Add(locateForm(KeyOfRow(*rows, rows->StoreRowAt(position), fields))));
    }
    std::vector<QVariant> kept;
    // The ticks are walked from last to first and put back in reverse, which restores their order:
    // of A, B, C with B gone, kept holds C, A and the list becomes A, C. The order counts because
    // CommandKey() takes the first one.
    for (int i = m_selects->Count() - 1; i >= 0; --i) {
        // The original key is kept; the folded form serves for the comparison alone.
        const QVariant key = m_selects->Get(i);
        // With several key fields a tick must be a list; a single value left from another key
        // setting is dropped.
        const bool found = fieldsKnown && (fields.size() == 1 || key.typeId() == QMetaType::QVariantList)
                        && presentIndex.IndexOf(present, locateForm(key)) >= 0;
        if (found && CanSelect(key))
            kept.push_back(key);
    }
    ClearSelects();
    for (auto it = kept.rbegin(); it != kept.rend(); ++it)
        AddSelect(*it);
}

// ---------------------------------------------------------------------------------------------
// Commands

void TBaseListFrame::acSelectUpdate(TAction* Sender)
{
    TADODataSet* ds = m_dataSet;
    // In multi-select mode at least one tick is needed, even though there is a current record.
    Sender->SetEnabled(ds && ds->Active() && !ds->IsEmpty() && Sender->HasExecute()
                       && (!m_selects || m_selects->Count() > 0));
}

void TBaseListFrame::acFindUpdate(TAction* Sender)
{
    TADODataSet* ds = m_dataSet;
    Sender->SetEnabled(ds && ds->Active() && !ds->IsEmpty() && Sender->HasExecute());
}

// With ticks the first ticked key is used, whatever record is current. Without ticks
// firstSelectedOnly decides: true gives a null key and the command stops, false falls back to the
// current record. Outside multi-select mode it is the current record in both cases.
QVariant TBaseListFrame::CommandKey(bool firstSelectedOnly) const
{
    if (m_selects) {
        if (m_selects->Count() > 0)
            return m_selects->Get(0);
        if (firstSelectedOnly)
            return {};
    }
    return CurrentNodeID();
}

void TBaseListFrame::RunNodeCommand(const TEditNodeEvent& handler, bool firstSelectedOnly, bool reload)
{
    if (!handler)
        return;
    const QVariant key = CommandKey(firstSelectedOnly);
    if (key.isNull())
        return;
    const TEditNodeEvent run = handler;  // the handler may replace itself
    // A handler that returns false has changed nothing worth loading, so the list stays as it is.
    if (run(key) && reload)
        RefreshNode(key);
}

void TBaseListFrame::acAddExecute(TAction* /*Sender*/)
{
    if (!OnAddNode)
        return;
    // Starts null. If the handler reports success without giving a key, RefreshNode() stays with
    // the record that was current.
    QVariant key;
    const TAddNodeEvent run = OnAddNode;
    if (run(key))
        RefreshNode(key);
}

// The first flag limits delete, verify and the two undo commands to a ticked record in
// multi-select mode, while open and edit may fall back to the current one. The second flag asks
// for a reload, which opening does not need.
void TBaseListFrame::acOpenExecute(TAction*) { RunNodeCommand(m_onOpenNode, false, false); }
void TBaseListFrame::acEditExecute(TAction*) { RunNodeCommand(OnEditNode, false, true); }
void TBaseListFrame::acDelExecute(TAction*) { RunNodeCommand(OnDelNode, true, true); }
void TBaseListFrame::acVerifyExecute(TAction*) { RunNodeCommand(OnVerifyNode, true, true); }
void TBaseListFrame::acUndoExecute(TAction*) { RunNodeCommand(OnUndoNode, true, true); }
void TBaseListFrame::acUnVerifyExecute(TAction*) { RunNodeCommand(OnUnVerifyNode, true, true); }
void TBaseListFrame::acRefreshExecute(TAction*) { RefreshData(); }
void TBaseListFrame::acFindExecute(TAction*)
{
    RunFindDialog(this);
}

void TBaseListFrame::acCloseExecute(TAction* /*Sender*/)
{
    QWidget* form = window();
    // A frame that is itself the window is not closed from here.
    if (form && form != this)
        form->close();
}

void TBaseListFrame::RunMenuItem(TMenuItem* item, TAction* fallback)
{
    // The item's action goes first, then its click handler, and the fallback runs when it has
    // neither.
    if (item->Action())
        item->Action()->Execute();
    else if (item->OnClick)
        item->OnClick(item);
    else
        fallback->Execute();
}

void TBaseListFrame::GridListDblClick()
{
    // The event brings no position, so the grid's last mouse position tells whether a record or a
    // title was hit. Titles and empty space do nothing.
    const QPoint pos = DBGridEh1->LastMousePos();
    const TGridCoord cell = DBGridEh1->MouseCoord(pos.x(), pos.y());
    if (cell.X < 0 || cell.Y < DBGridEh1->TitleOffset())
        return;
    // With a default item other than these two a double-click has no effect.
    if (PopupMenu1->DefaultItem() == NacEdit)
        RunMenuItem(NacEdit, acEdit);
    if (PopupMenu1->DefaultItem() == NacOpen)
        RunMenuItem(NacOpen, acOpen);
}

bool TBaseListFrame::DBGridEh1KeyDown(int Key, Qt::KeyboardModifiers Shift)
{
    // Ctrl+C copies the text the cell shows, which for a column with a pick list can differ from
    // the stored value. Other modifiers held with Ctrl do not matter.
    if (Key != Qt::Key_C || !(Shift & Qt::ControlModifier))
        return false;
    const FieldDef* field = DBGridEh1->SelectedField();
    TADODataSet* ds = m_dataSet;
    if (!field || !ds || !ds->Active() || ds->IsEmpty())
        return false;
    const TColumnEh* column = FindColumn(field->Name, false);
    if (!column)
        return false;
    QGuiApplication::clipboard()->setText(column->DisplayText(ds->RecNo()));
    return true;
}

// ---------------------------------------------------------------------------------------------
// Sorting

void TBaseListFrame::SetSortEnabled(bool value)
{
    if (value == m_sortEnabled)
        return;
    m_sortEnabled = value;
    DBGridEh1->SetTitleButtons(value);
    if (value)
        DBGridEh1->OnTitleBtnClick.Bind(this, &TBaseListFrame::SortTitleBtnClick);
    else if (DBGridEh1->OnTitleBtnClick.IsBoundTo(this, &TBaseListFrame::SortTitleBtnClick))
        DBGridEh1->OnTitleBtnClick.Clear();
}

void TBaseListFrame::SortTitleBtnClick(int /*ColIndex*/, TColumnEh* Column)
{
    if (!Column || !Column->Field())
        return;
    // Sorting changes the positions, so the record is remembered by key and found again
    // afterwards.
    const QVariant key = CurrentNodeID();
    SortByField(DBGridEh1, Column->FieldName());
    if (!key.isNull() && m_dataSet)
        m_dataSet->Locate(m_lookField, key);
}

// The present direction is read from the title markers. A click on the marked column turns it
// round: ID ascending becomes "ID DESC". A click on another column takes over the direction in
// force, so NAME then gives "NAME DESC". With no marker the sort is ascending.
void TBaseListFrame::SortByField(TDBGridEh* Grid, const QString& FieldName)
{
    if (FieldName.isEmpty() || !Grid)
        return;
    TADODataSet* ds = Grid->DataSet();
    if (!ds || !ds->Active())
        return;
    TColumnsEh& columns = Grid->Columns();
    bool descending = false;
    for (int i = 0; i < columns.Count(); ++i) {
        const TColumnEh* column = columns.Items(i);
        const TSortMarker marker = column->Title().SortMarker();
        if (marker == TSortMarker::None)
            continue;
        const bool down = marker == TSortMarker::Descending;
        descending = IsColumn(column, FieldName) ? !down : down;
    }
    ds->SetSort(FieldName + (descending ? u" DESC"_s : u" ASC"_s));
    // The other markers are cleared, because the next click reads its direction from whatever
    // markers are set.
    for (int i = 0; i < columns.Count(); ++i) {
        TColumnEh* column = columns.Items(i);
        column->Title().SetSortMarker(!IsColumn(column, FieldName) ? TSortMarker::None
                                      : descending                 ? TSortMarker::Descending
                                                                   : TSortMarker::Ascending);
    }
}

// ---------------------------------------------------------------------------------------------
// Column menu

void TBaseListFrame::SetColVisibility(bool value)
{
    if (value == m_colVisibility)
        return;
    m_colVisibility = value;
    TPopupMenu* menu = DBGridEh1->PopupMenu();
    if (value) {
        // Tested first because saving this frame's own handler as the old one would make
        // GridPopupMenuPopup() call itself without end.
        if (menu && !menu->OnPopup.IsBoundTo(this, &TBaseListFrame::GridPopupMenuPopup)) {
            m_savedOnPopup = menu->OnPopup;
            menu->OnPopup.Bind(this, &TBaseListFrame::GridPopupMenuPopup);
        }
        return;
    }
    if (!menu)
        return;
    // Gives the menu back the handler it had before.
    menu->OnPopup = m_savedOnPopup;
    TMenuItem* show = FindMenuPath(menu, ShowMenuCaption, false, TMenuClickEvent());
    if (!show)
        return;
    // The separator in front of the submenu is hidden with it, or a line would stand there with
    // nothing below.
    const int i = show->MenuIndex();
    if (i > 0 && menu->Items(i - 1)->Caption() == u"-")
        menu->Items(i - 1)->SetVisible(false);
    show->SetVisible(false);
}

// Walks down the captions parted by '|', so "A|B" is item B in the submenu of A. With Create
// missing items are added on the way; without it the first missing one ends the search with null.
// The click handler of the item found is always replaced, and an empty OnClick therefore clears
// it.
TMenuItem* TBaseListFrame::FindMenuPath(TPopupMenu* Menu, const QString& Path, bool Create,
                                        const TMenuClickEvent& OnClick)
{
    const QString path = Path.trimmed();
    if (!Menu || path.isEmpty())
        return nullptr;
    TMenuItem* item = Menu->Items();
    for (const QString& caption : StrToArray(path, u"|"_s)) {
        TMenuItem* child = item->Find(caption);
        if (!child && Create)
            child = item->Add(caption);
        if (!child)
            return nullptr;
        item = child;
    }
    item->OnClick = OnClick;
    return item;
}

void TBaseListFrame::GridPopupMenuPopup(QObject* Sender)
{
    // The menu's earlier handler runs first, so the separator is placed by the items as that
    // handler left them.
    if (m_savedOnPopup)
        m_savedOnPopup(Sender);
    if (!m_colVisibility)
        return;
    TPopupMenu* menu = DBGridEh1->PopupMenu();
    TMenuItem* show = FindMenuPath(menu, ShowMenuCaption, true, TMenuClickEvent());
    if (!show)
        return;
    show->SetVisible(true);
    const int i = show->MenuIndex();
    // A separator already standing before the submenu is shown again; if another item stands
    // there, a new one goes in between. So repeated openings do not pile up lines, and a submenu
    // at the top gets none.
    if (i > 0) {
        if (menu->Items(i - 1)->Caption() == u"-")
            menu->Items(i - 1)->SetVisible(true);
        else
            menu->Insert(i, new TMenuItem(menu, u"-"_s));
    }
    TMenuClickEvent click;
    click.Bind(this, &TBaseListFrame::ColumnMenuItemClick);
    const TColumnsEh& columns = DBGridEh1->Columns();
    // Done on every opening, since columns may have been moved, added or hidden meanwhile. The tag
    // holds the column's present index for ColumnMenuItemClick().
    for (int c = 0; c < columns.Count(); ++c) {
        const TColumnEh* column = columns.Items(c);
        TMenuItem* item = FindMenuPath(menu, ShowMenuCaption + u'|' + column->Title().Caption(), true, click);
        if (!item)
            continue;
        item->SetTag(c);
        item->SetChecked(column->Visible());
    }
}

void TBaseListFrame::ColumnMenuItemClick(TMenuItem* Sender)
{
    // Tag and grid are checked again because the columns may have become fewer since the menu was
    // filled.
    if (!Sender || Sender->Tag() < 0)
        return;
    TPopupMenu* menu = Sender->Menu();
    auto* grid = menu ? qobject_cast<TDBGridEh*>(menu->PopupComponent()) : nullptr;
    if (!grid || Sender->Tag() >= grid->Columns().Count())
        return;
    const TColumnsEh& columns = grid->Columns();
    const int tag = Sender->Tag();
    // The check mark shows the visibility at the time the menu opened, so a checked item means
    // hide.
    if (Sender->Checked()) {
        bool another = false;
        for (int i = 0; i < columns.Count() && !another; ++i)
            another = i != tag && columns.Items(i)->Visible();
        if (!another)
            return;  // the last visible column stays
    }
    columns.Items(tag)->SetVisible(!Sender->Checked());
}

// ---------------------------------------------------------------------------------------------
// Verification

void TBaseListFrame::SetVerifyEnabled(bool value)
{
    // Verification cannot be switched on while no mode is set.
    if (value == m_verifyEnabled || (value && !m_verifyModes))
        return;
    m_verifyEnabled = value;
    if (value) {
        // The state column goes behind the frame's own columns. The ticks already stand behind the
        // row numbers, so one column decides: with numbers at 0 and ticks at 1 it gets index 2.
        int position = 0;
        if (m_selects) {
            const TColumnEh* column = FindColumn(SelectField, false);
            position = column ? column->Index() + 1 : 0;
        } else if (m_showSerialNo) {
            const TColumnEh* column = FindColumn(SerialField, false);
            position = column ? column->Index() + 1 : 0;
        }
        TColumnEh* state = FindColumn(StateField, true);
        ApplyColumnSpec(state, u"Width=30;Title=状态;align=center;Index="_s + QString::number(position));
        // Keys and names belong together by position: 0 shows the first name, 5 the last. A change
        // to one list needs the same change in the other.
        state->KeyList().SetCommaText(u"0,1,2,3,4,5"_s);
        state->PickList().SetCommaText(u"未复核,复核,新增,修改,删除,作废"_s);
        TColumnEh* modifier = FindColumn(ModifierField, true);
        ApplyColumnSpec(modifier, u"Width=60;Title=修改人"_s);
        // Fills the column's key and name lists together from the user dictionary.
        kyPubUtils::FillDictionary(u"用户列表"_s, modifier->KeyList(), modifier->PickList());
        TColumnEh* verifier = FindColumn(VerifierField, true);
        ApplyColumnSpec(verifier, u"Width=60;Title=复核人"_s);
        kyPubUtils::FillDictionary(u"用户列表"_s, verifier->KeyList(), verifier->PickList());
        // Of the three columns just the state column joins the frozen block, so one is added here
        // and one taken off below.
        DBGridEh1->SetFrozenCols(DBGridEh1->FrozenCols() + 1);
    } else {
        for (const QString& name : {StateField, ModifierField, VerifierField})
            if (TColumnEh* column = FindColumn(name, false))
                column->Free();
        DBGridEh1->SetFrozenCols(std::max(DBGridEh1->FrozenCols() - 1, 0));
    }
    // The verify command shows whenever verification is on; the other two need their mode flag as
    // well.
    acVerify->SetVisible(m_verifyEnabled);
    acUndo->SetVisible(m_verifyEnabled && m_verifyModes.testFlag(vmUndo));
    acUnVerify->SetVisible(m_verifyEnabled && m_verifyModes.testFlag(vmUnVerify));
}

void TBaseListFrame::SetVerifyModes(TVerifyModes value)
{
    if (!m_verifyEnabled || value == m_verifyModes)
        return;
    m_verifyModes = value;
    // Taking away the last mode switches verification off, which also removes its columns.
    if (!value) {
        SetVerifyEnabled(false);
        return;
    }
    acUndo->SetVisible(value.testFlag(vmUndo));
    acUnVerify->SetVisible(value.testFlag(vmUnVerify));
}

// ---------------------------------------------------------------------------------------------
// Painting

QColor TBaseListFrame::RowColor() { return BlockColour(kyPubUtils::RowColorOffset, DefaultRowColor); }
QColor TBaseListFrame::AltRowColor() { return BlockColour(kyPubUtils::AltRowColorOffset, DefaultAltRowColor); }
QColor TBaseListFrame::SelectedRowColor()
{
    return BlockColour(kyPubUtils::SelectedRowColorOffset, DefaultSelectedRowColor);
}
QColor TBaseListFrame::PendingTextColor()
{
    return BlockColour(kyPubUtils::PendingTextColorOffset, DefaultPendingTextColor);
}

bool TBaseListFrame::HighlightRow(const TGridDrawState& State)
{
    TADODataSet* ds = m_dataSet;
    // In multi-select mode the ticked rows are highlighted and the current one is not, unless it
    // is ticked.
    if (m_selects)
        return m_selects->Count() > 0 && IsSelected(KeyAt(State.RecNo));
    return State.Selected && ds && ds->Active() && !ds->IsEmpty();
}

void TBaseListFrame::DBGridEh1GetCellParams(TColumnEh* Column, QFont& Font, QColor& FontColor, QColor& Background,
                                            const TGridDrawState& State)
{
    TADODataSet* ds = m_dataSet;
    const bool active = ds && ds->Active();
    // The background is chosen in order: highlight, then the second colour for even record numbers
    // such as 2 and 4, then the plain row colour.
    Background = RowColor();
    if (HighlightRow(State)) {
        Background = SelectedRowColor();
        if (IsColumn(Column, SerialField))
            Font.setBold(true);
    } else if (active && State.RecNo % 2 == 0) {
        Background = AltRowColor();
    }
    FontColor = Qt::black;
    if (m_verifyEnabled && active) {
        const int field = ds->FieldIndex(StateField);
        if (field >= 0) {
            bool ok = false;
            const int state = ds->ValueAt(State.RecNo, field).toInt(&ok);
            // State 1 and values that are no number stay black; 0 and 2 to 5 take the pending
            // colour.
            if (ok && (state == 0 || (state >= 2 && state <= 5)))
                FontColor = PendingTextColor();
        }
    }
}

void TBaseListFrame::DBGridEh1DrawColumnCell(QPainter& Painter, const QRect& Rect, int /*DataCol*/,
                                             TColumnEh* Column, const TGridDrawState& State)
{
    if (!Column)
        return;
    const TColumnEhType type = Column->ColumnType();
    if (type == TColumnEhType::GraphicData)
        return;  // the grid's own drawing stays
    const int dx = 2;  // the grid draws flat data cells (no 3-D inset)
    // Flat cells have one pixel less margin above and below: 1 instead of 2.
    const int dy = DBGridEh1->Flat() ? dx - 1 : dx;
    const QRect r = Rect;

    // The parameters are kept in a member and used again for each cell, so they must be reset or
    // the last cell's font and colours would show through. The column then puts in its own values.
    m_cellParams.Reset(State.RecNo, State, DBGridEh1->font(), Qt::black, RowColor());
    Column->GetColCellParams(State.RecNo, m_cellParams);
    Painter.fillRect(r, m_cellParams.Background);

    if (type == TColumnEhType::Checkboxes) {
        const QRect box = TDBGridEh::CheckBoxRect(r);
        bool allowed = true;
        // A record the owner refuses gets an unticked box, whatever its check state says.
        if (m_selects && OnCanSelect && IsColumn(Column, SelectField))
            OnCanSelect(KeyAt(State.RecNo), allowed);
        if (allowed)
            TDBGridEh::PaintCheckBox(Painter, box, m_cellParams.CheckState, true, DBGridEh1->Flat());
        else
            TDBGridEh::PaintCheckBox(Painter, box, Qt::Unchecked, false, DBGridEh1->Flat());
        return;
    }

    if (IsColumn(Column, SerialField)) {
        // The row number replaces whatever text the column supplied; a negative number leaves the
        // cell empty.
        const int recNo = DBGridEh1->SumListRecNo();
        m_cellParams.Text = recNo < 0 ? QString() : QString::number(recNo);
    }
    if (m_cellParams.Text.isEmpty())
        return;
    int flags = int(Column->Alignment() & Qt::AlignHorizontal_Mask);
    // Wrapped text starts at the top, single-line text is centred in height.
    flags |= Column->WordWrap() ? int(Qt::AlignTop | Qt::TextWordWrap) : int(Qt::AlignVCenter | Qt::TextSingleLine);
    Painter.setFont(m_cellParams.Font);
    Painter.setPen(m_cellParams.FontColor);
    // The text keeps 2 pixels free on each side, so a 30 pixel column leaves 26 for it.
    Painter.drawText(r.adjusted(dx, dy, -dx, -dy), flags, m_cellParams.Text);
}
