#pragma once

#include <QAbstractTableModel>
#include <QPointer>

class TADODataSet;
class TColumnsEh;

// Table model of a grid: row r is record r + 1 of the data set, column c is Columns()[c].
// It reads only the cells the view asks for and keeps no copy of the rows; a change of the
// data set's rows or of the columns resets it.
class TGridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    TGridModel(TColumnsEh* columns, QObject* parent = nullptr);

    void SetDataSet(TADODataSet* dataSet);
    TADODataSet* DataSet() const { return m_dataSet; }
    void Reset();

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    TColumnsEh* m_columns;
    QPointer<TADODataSet> m_dataSet;
    QMetaObject::Connection m_dataChanged;
    QMetaObject::Connection m_destroyed;
};
