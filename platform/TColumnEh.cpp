/*
 * Holds a column's settings and works out what its cells show. A setter stores its value and
 * reports a Paint or Layout change to the owning collection, which passes it on as a signal or
 * holds it back during a batch. On the reading side the field is looked up through the grid's data
 * set on every call, so no binding is cached that could go stale when the data set is closed or
 * replaced. GetColCellParams builds on that lookup to turn a record number into text or a check
 * state, then lets the handlers alter the result.
 */
#include "platform/TColumnEh.h"

#include "platform/TADODataSet.h"
#include "platform/TColumnsEh.h"
#include "platform/TDBGridEh.h"

namespace {
// Changed() takes an int because the column's header only forward-declares TColumnsEh and so
// cannot name its nested enum; these constants and the cast in Changed() bridge the two.
constexpr int Paint = static_cast<int>(TColumnsEh::Change::Paint);
constexpr int Layout = static_cast<int>(TColumnsEh::Change::Layout);
}

void TColumnTitleEh::SetCaption(const QString& caption)
{
    if (m_caption == caption)
        return;
    m_caption = caption;
    m_column->Changed(Paint);
}

void TColumnTitleEh::SetAlignment(Qt::Alignment alignment)
{
    if (m_alignment == alignment)
        return;
    m_alignment = alignment;
    m_column->Changed(Paint);
}

void TColumnTitleEh::SetSortMarker(TSortMarker marker)
{
    if (m_sortMarker == marker)
        return;
    m_sortMarker = marker;
    m_column->Changed(Paint);
}

TColumnEh::TColumnEh(TColumnsEh* columns) : m_columns(columns)
{
    // A list change alters what cells show.
    m_pickList.OnChange = [this] { Changed(Paint); };
    m_keyList.OnChange = [this] { Changed(Paint); };
}

TColumnEh::~TColumnEh() = default;

void TColumnEh::Free()
{
    // Nothing may touch a member after this call, as the column is gone when it returns.
    m_columns->Remove(this);  // deletes this
}

int TColumnEh::Index() const
{
    return m_columns->IndexOf(this);
}

void TColumnEh::SetIndex(int index)
{
    m_columns->Move(Index(), index);
}

void TColumnEh::SetFieldName(const QString& name)
{
    if (m_fieldName == name)
        return;
    m_fieldName = name;
    Changed(Paint);
}

const FieldDef* TColumnEh::Field() const
{
    const TADODataSet* dataSet = m_columns->Grid() ? m_columns->Grid()->DataSet() : nullptr;
    if (!dataSet || !dataSet->Active() || m_fieldName.isEmpty())
        return nullptr;
    return dataSet->FieldDefByName(m_fieldName);
}

int TColumnEh::FieldIndex() const
{
    const TADODataSet* dataSet = m_columns->Grid() ? m_columns->Grid()->DataSet() : nullptr;
    if (!dataSet || !dataSet->Active() || m_fieldName.isEmpty())
        return -1;
    return dataSet->FieldIndex(m_fieldName);
}

void TColumnEh::SetWidth(int width)
{
    // The maximum is applied after the minimum, so it wins when the two conflict: with limits 100
    // and 80, a width of 50 goes up to 100 and then down to 80.
    if (m_minWidth > 0)
        width = std::max(width, m_minWidth);
    if (m_maxWidth > 0)
        width = std::min(width, m_maxWidth);
    width = std::max(width, 0);
    if (m_width == width)
        return;
    m_width = width;
    Changed(Layout);
}

void TColumnEh::SetMinWidth(int width)
{
    m_minWidth = std::max(width, 0);
    if (m_minWidth > 0 && m_width < m_minWidth)
        m_width = m_minWidth;
    // Reported even if the width stayed the same, because the grid also applies the limits to the
    // shares of automatic-width columns.
    Changed(Layout);
}

void TColumnEh::SetMaxWidth(int width)
{
    m_maxWidth = std::max(width, 0);
    if (m_maxWidth > 0 && m_width > m_maxWidth)
        m_width = m_maxWidth;
    Changed(Layout);
}

void TColumnEh::SetAlignment(Qt::Alignment alignment)
{
    if (m_alignment == alignment)
        return;
    m_alignment = alignment;
    Changed(Paint);
}

void TColumnEh::SetWordWrap(bool on)
{
    if (m_wordWrap == on)
        return;
    m_wordWrap = on;
    Changed(Paint);
}

void TColumnEh::SetCheckboxes(bool on)
{
    if (m_checkboxes == on)
        return;
    m_checkboxes = on;
    Changed(Paint);
}

void TColumnEh::SetAutoFitColWidth(bool on)
{
    if (m_autoFit == on)
        return;
    m_autoFit = on;
    Changed(Layout);
}

void TColumnEh::SetVisible(bool on)
{
    if (m_visible == on)
        return;
    m_visible = on;
    Changed(Layout);
}

TColumnEhType TColumnEh::ColumnType() const
{
    if (m_checkboxes)
        return TColumnEhType::Checkboxes;
    if (m_keyList.Count() > 0 && m_pickList.Count() > 0)
        return TColumnEhType::KeyPickList;
    if (m_pickList.Count() > 0)
        return TColumnEhType::PickList;
    return TColumnEhType::Common;
}

QString TColumnEh::DisplayText(int recNo) const
{
    const int field = FieldIndex();
    if (field < 0)
        return QString();
    // A field index of 0 or more proves that the grid and its data set exist, so neither needs
    // another null check here.
    const TADODataSet* dataSet = m_columns->Grid()->DataSet();
    if (recNo < 1 || recNo > dataSet->RecordCount())
        return QString();
    QString text = dataSet->TextAt(recNo, field);
    if (m_keyList.Count() > 0 && m_pickList.Count() > 0) {
        // With keys "0", "1" and names "No", "Yes", a stored "1" is found at index 1 and shows
        // "Yes". A key whose index lies past the end of the pick list falls through to the stored
        // text.
        const int i = m_keyList.IndexOf(text);
        // A code the key list does not know keeps its stored text, so an unexpected value
        // stays visible instead of turning into a blank cell.
        if (i >= 0 && i < m_pickList.Count())
            return m_pickList[i];
    }
    return text;
}

void TColumnEh::GetColCellParams(int recNo, TGridCellParams& params) const
{
    auto* self = const_cast<TColumnEh*>(this);  // handlers receive the column as the grid does
    params.RecNo = recNo;
    params.Alignment = m_alignment;
    if (m_checkboxes) {
        params.Text.truncate(0);
        params.CheckState = Qt::Unchecked;
        const int field = FieldIndex();
        if (field >= 0 && recNo >= 1 && recNo <= m_columns->Grid()->DataSet()->RecordCount()) {
            const QVariant value = m_columns->Grid()->DataSet()->ValueAt(recNo, field);
            bool numeric = false;
            const double number = value.toDouble(&numeric);
            // Numbers are tested first, so 0 is unticked and -1 is ticked. A value that does not
            // convert to a number, such as the text "true" or a null, is left to QVariant's own
            // boolean conversion.
            const bool on = numeric ? number != 0 : value.toBool();
            params.CheckState = on ? Qt::Checked : Qt::Unchecked;
        }
    } else {
        params.Text = DisplayText(recNo);
    }
    // The column's handler runs first, so the grid's handler receives the font, colours and
    // background as the column's handler left them.
    if (OnGetCellParams)
        OnGetCellParams(self, params);
    TDBGridEh* grid = m_columns->Grid();
    if (grid && grid->OnGetCellParams)
        grid->OnGetCellParams(self, params.Font, params.FontColor, params.Background, params.State);
}

void TColumnEh::Changed(int change) const
{
    m_columns->Notify(static_cast<TColumnsEh::Change>(change));
}
