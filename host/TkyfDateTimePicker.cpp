/*
 * Puts a check box inside a date editor and keeps the look in step with it. Showing the box,
 * toggling it and resizing the editor each lead to UpdateLook, which places the box and sets the
 * text margin and colour from m_showCheckbox and Checked.
 */
#include "host/TkyfDateTimePicker.h"

#include <QCheckBox>
#include <QLineEdit>

TkyfDateTimePicker::TkyfDateTimePicker(QWidget* parent) : QDateEdit(parent), m_checkBox(new QCheckBox(this))
{
    setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    setCalendarPopup(true);
    setDate(QDate::currentDate());
    m_checkBox->setObjectName(QStringLiteral("chkDate"));
    // Ticked before the connection below is made, so construction emits no CheckedChanged.
    m_checkBox->setChecked(true);
    m_checkBox->setFocusPolicy(Qt::NoFocus);
    m_checkBox->hide();
    connect(m_checkBox, &QCheckBox::toggled, this, [this](bool checked) {
        UpdateLook();
        emit CheckedChanged(checked);
    });
}

void TkyfDateTimePicker::SetDateTime(const QDateTime& value)
{
    // An invalid value leaves the current date and the tick as they are.
    if (value.isValid())
        setDate(value.date());
}

QDateTime TkyfDateTimePicker::DateTime() const
{
    return QDateTime(date(), QTime(0, 0));
}

void TkyfDateTimePicker::SetShowCheckbox(bool show)
{
    // Must be set before UpdateLook, which reads it directly and through Checked.
    m_showCheckbox = show;
    m_checkBox->setVisible(show);
    UpdateLook();
}

void TkyfDateTimePicker::SetChecked(bool checked)
{
    m_checkBox->setChecked(checked);
}

bool TkyfDateTimePicker::Checked() const
{
    return !m_showCheckbox || m_checkBox->isChecked();
}

void TkyfDateTimePicker::resizeEvent(QResizeEvent* event)
{
    QDateEdit::resizeEvent(event);
    UpdateLook();
}

void TkyfDateTimePicker::UpdateLook()
{
    const QSize box = m_checkBox->sizeHint();
    // Centred vertically: a box 16 high in an editor 24 high sits at 4.
    m_checkBox->setGeometry(3, (height() - box.height()) / 2, box.width(), box.height());
    // Leave room for the box in front of the date text.
    lineEdit()->setTextMargins(m_showCheckbox ? box.width() + 2 : 0, 0, 0, 0);
    QPalette p = lineEdit()->palette();
    p.setColor(QPalette::Text, Checked() ? palette().color(QPalette::Text) : palette().color(QPalette::Disabled, QPalette::Text));
    lineEdit()->setPalette(p);
}
