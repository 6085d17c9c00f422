#pragma once

#include <QDateEdit>
#include <QDateTime>

class QCheckBox;

// A date box (yyyy-MM-dd, calendar drop-down) with an optional check box in front of the
// date: an unticked box means "no date", and the date is shown greyed.
class TkyfDateTimePicker : public QDateEdit {
    Q_OBJECT
public:
    explicit TkyfDateTimePicker(QWidget* parent = nullptr);

    void SetDateTime(const QDateTime& value);
    QDateTime DateTime() const;  // the date at midnight

    void SetShowCheckbox(bool show);
    bool ShowCheckbox() const { return m_showCheckbox; }
    void SetChecked(bool checked);
    bool Checked() const;  // always true without a check box

    QCheckBox* CheckBox() const { return m_checkBox; }

signals:
    void CheckedChanged(bool checked);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void UpdateLook();

    QCheckBox* m_checkBox = nullptr;
    bool m_showCheckbox = false;
};
