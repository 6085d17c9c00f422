/*
 * Presents the columns and the data set's records to a Qt view as a table, without storing cell
 * values itself. Counts, texts and titles are looked up on request, so a structure or data change
 * only has to announce a reset, after which the view asks again.
 */
#include "platform/TGridModel.h"

#include "platform/TADODataSet.h"
#include "platform/TColumnEh.h"
#include "platform/TColumnsEh.h"

TGridModel::TGridModel(TColumnsEh* columns, QObject* parent) : QAbstractTableModel(parent), m_columns(columns)
{
    connect(m_columns, &TColumnsEh::StructureChanged, this, &TGridModel::Reset);
    connect(m_columns, &TColumnsEh::PaintChanged, this, [this] {
        // With no columns the last section would be -1, an invalid range to announce.
        if (columnCount() > 0)
            emit headerDataChanged(Qt::Horizontal, 0, columnCount() - 1);
    });
}

void TGridModel::SetDataSet(TADODataSet* dataSet)
{
    // Setting the same data set again must not reset, since a reset drops the view's current cell
    // and selection.
    if (m_dataSet == dataSet)
        return;
    disconnect(m_dataChanged);
    disconnect(m_destroyed);
    beginResetModel();
    m_dataSet = dataSet;
    if (dataSet) {
        m_dataChanged = connect(dataSet, &TADODataSet::DataChanged, this, &TGridModel::Reset);
        // A data set freed under the grid leaves an empty grid, not a dangling pointer.
        m_destroyed = connect(dataSet, &QObject::destroyed, this, &TGridModel::Reset);
    }
    endResetModel();
}

void TGridModel::Reset()
{
    beginResetModel();
    endResetModel();
}

int TGridModel::rowCount(const QModelIndex& parent) const
{
    // Cells have no children, so a valid parent has no rows; a closed data set shows none either.
    if (parent.isValid() || !m_dataSet || !m_dataSet->Active())
        return 0;
    return m_dataSet->RecordCount();
}

int TGridModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_columns->Count();
}

QVariant TGridModel::data(const QModelIndex& index, int role) const
{
    const TColumnEh* column = m_columns->Items(index.column());
    if (!column || !index.isValid())
        return QVariant();
    switch (role) {
    case Qt::DisplayRole:
        // Rows count from 0 but records from 1: row 0 reads record 1. Check-box columns return no
        // text.
        return column->Checkboxes() ? QVariant() : QVariant(column->DisplayText(index.row() + 1));
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(column->Alignment() | Qt::AlignVCenter);
    default:
        return QVariant();
    }
}

QVariant TGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal) {
        return QVariant();
    }
    const TColumnEh* column = m_columns->Items(section);
    if (!column)
        return QVariant();
    switch (role) {
    case Qt::DisplayRole:
        return column->Title().Caption();
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(column->Title().Alignment() | Qt::AlignVCenter);
    default:
        return QVariant();
    }
}

Qt::ItemFlags TGridModel::flags(const QModelIndex& index) const
{
    // Leaving out ItemIsEditable keeps the view from opening an editor.
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}
