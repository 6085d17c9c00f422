/*
 * Shows the texts of m_items in a combo box and looks up the code of the chosen row in m_values.
 * StringsModel serves a copy of the texts that only ItemsChanged renews, on a change notice of
 * m_items. Value and SetValue translate between row and code by position, so both lists must be
 * kept in step.
 */
#include "host/TkyComboBoxValue.h"

#include <QAbstractListModel>
#include <QKeyEvent>
#include <QListView>
#include <QMouseEvent>
#include <QWheelEvent>

namespace {

// The rows of a TStrings as of its last change notice (a shared copy, so the rows never
// change under the view between notices).
class StringsModel : public QAbstractListModel {
public:
    StringsModel(const TStrings& items, QObject* parent) : QAbstractListModel(parent), m_items(items) {}

    int rowCount(const QModelIndex& parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : int(m_rows.size());
    }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid() || index.row() >= m_rows.size())
            return {};
        if (role == Qt::DisplayRole || role == Qt::EditRole)
            return m_rows.at(index.row());
        return {};
    }
    void Reset()
    {
        beginResetModel();
        m_rows = m_items.List();
        endResetModel();
    }

private:
    const TStrings& m_items;
    QStringList m_rows;
};

}  // namespace

TkyComboBoxValue::TkyComboBoxValue(QWidget* parent)
    : TkyComboBase(parent), m_model(new StringsModel(m_items, this))
{
    setModel(m_model);
    m_items.OnChange = [this] { ItemsChanged(); };
    // QComboBox emits activated only for the user's choices, so setCurrentIndex calls from
    // SetValue or ItemsChanged do not reach Change.
    connect(this, &QComboBox::activated, this, &TkyComboBoxValue::Change);
}

TkyComboBoxValue::~TkyComboBoxValue()
{
    m_items.OnChange = nullptr;
}

void TkyComboBoxValue::AddItemValue(const QString& text, const QString& value)
{
    // Value before text, so the row already has its code when the box picks it up.
    m_values.Add(value);
    m_items.Add(text);
}

QString TkyComboBoxValue::Value() const
{
    return m_values.Get(currentIndex());
}

void TkyComboBoxValue::SetValue(const QString& value)
{
    const int index = m_values.IndexOf(value);
    // There may be more values than texts: with three values and two texts, a match at row 2
    // selects nothing.
    SetItemIndex(index < m_items.Count() ? index : -1);
}

void TkyComboBoxValue::hidePopup()
{
    QComboBox::hidePopup();
    emit CloseUp();
}

void TkyComboBoxValue::wheelEvent(QWheelEvent* event)
{
    if (ReadOnly()) {
        event->accept();
        return;
    }
    QComboBox::wheelEvent(event);
}

void TkyComboBoxValue::ItemsChanged()
{
    // Keep the selected entry when it is still there (same text), at its old row or moved.
    const int oldIndex = currentIndex();
    // The model still holds the old rows here, so this is the text from before the edit; after
    // Reset it would be lost.
    const QString oldText = currentText();
    static_cast<StringsModel*>(m_model)->Reset();
    int index = -1;
    if (oldIndex >= 0) {
        // The old row is tried first so that, among entries with equal texts, the selection does
        // not jump to another one.
        if (oldIndex < m_items.Count() && m_items[oldIndex] == oldText)
            index = oldIndex;
        else
            index = m_items.IndexOf(oldText);
    }
    setCurrentIndex(index);
}
