#pragma once

#include "host/TkyComboBase.h"
#include "platform/TStrings.h"

class QAbstractListModel;

// A drop-down list with a parallel list of values: row i of Items() is what the user sees,
// row i of Values() its code. Both lists are edited directly; the box follows Items() on
// every change notice (wrap bulk edits in BeginUpdate/EndUpdate). Their OnChange belongs to
// the box.
//
// Change() is emitted for each choice of the user (mouse, keys, wheel), never for
// SetValue/SetItemIndex or list edits. CloseUp() is emitted when the drop-down closes.
class TkyComboBoxValue : public TkyComboBase {
    Q_OBJECT
public:
    explicit TkyComboBoxValue(QWidget* parent = nullptr);
    ~TkyComboBoxValue() override;

    TStrings& Items() { return m_items; }
    TStrings& Values() { return m_values; }
    void AddItemValue(const QString& text, const QString& value);

    // The selected entry's value; empty when nothing is selected.
    QString Value() const;
    // Selects the first entry with this value; none -> no selection.
    void SetValue(const QString& value);

    QString Text() const { return currentText(); }

    int DropDownCount() const { return maxVisibleItems(); }
    void SetDropDownCount(int rows) { setMaxVisibleItems(rows); }

    void hidePopup() override;

signals:
    void Change();
    void CloseUp();

protected:
    void wheelEvent(QWheelEvent* event) override;  // read-only keeps the entry

private:
    void ItemsChanged();

    TStrings m_items;
    TStrings m_values;
    QAbstractListModel* m_model;  // owned by this box
};
