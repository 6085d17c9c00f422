#pragma once

#include "host/TkyComboBase.h"
#include "platform/TStrings.h"

#include <vector>

class QAbstractListModel;

// A drop-down list of check boxes. Items() are the display texts, Values() the codes at the
// same rows; both are edited directly (wrap bulk edits in BeginUpdate/EndUpdate). Clicking a
// row in the drop-down ticks or unticks it and keeps the list open; Space does the same for
// the current row. The closed box shows the ticked rows' texts joined by ",".
//
// Change() is emitted whenever the ticked set changes: by the user, by SetCheckedValues or
// SetChecked, or because list edits removed ticked rows.
class TkyCheckComboBox : public TkyComboBase {
    Q_OBJECT
public:
    explicit TkyCheckComboBox(QWidget* parent = nullptr);
    ~TkyCheckComboBox() override;

    TStrings& Items() { return m_items; }
    TStrings& Values() { return m_values; }
    void AddItemValue(const QString& text, const QString& value);

    // The ticked rows' values joined by ",", in list order.
    QString CheckedValues() const;
    // Ticks exactly the rows whose value is one of the comma-separated values.
    void SetCheckedValues(const QString& values);
    bool Checked(int index) const;
    void SetChecked(int index, bool checked);
    int CheckedCount() const;
    // The closed box's text: the ticked rows' display texts joined by ",".
    QString CheckedTexts() const;

    // ItemIndex / SetItemIndex: the current row of the drop-down (ticks nothing).

    void showPopup() override;

signals:
    void Change();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    void ListChanged();
    void Toggle(int index);
    void CheckedSetMayHaveChanged();

    TStrings m_items;
    TStrings m_values;
    std::vector<char> m_checked;   // one flag per row of m_items
    QAbstractListModel* m_model;   // owned by this box
    QString m_lastChecked;         // CheckedValues() when Change() was last due
    bool m_pressInList = false;
};
