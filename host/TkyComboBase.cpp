#include "host/TkyComboBase.h"

#include <QKeyEvent>
#include <QListView>
#include <QMouseEvent>

namespace {

// Keys that move on from a read-only box instead of changing it.
bool PassesWhenReadOnly(int key)
{
    switch (key) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
        return true;
    default:
        return false;
    }
}

}  // namespace

TkyComboBase::TkyComboBase(QWidget* parent) : QComboBox(parent)
{
    setEditable(false);
    setMaxVisibleItems(16);
    // A list of DropDownCount rows under the box, also in styles that would show a menu of
    // every row instead.
    setStyleSheet(QStringLiteral("QComboBox { combobox-popup: 0; }"));
    setFocusPolicy(Qt::StrongFocus);
    SetColor(palette().color(QPalette::Base));
    if (auto* list = qobject_cast<QListView*>(view()))
        list->setUniformItemSizes(true);
}

void TkyComboBase::SetItemIndex(int index)
{
    setCurrentIndex(index >= 0 && index < count() ? index : -1);
}

void TkyComboBase::SetColor(const QColor& color)
{
    QPalette p = palette();
    p.setColor(QPalette::Base, color);
    p.setColor(QPalette::Button, color);
    setPalette(p);
}

QColor TkyComboBase::Color() const
{
    return palette().color(QPalette::Base);
}

void TkyComboBase::showPopup()
{
    if (m_readOnly)
        return;
    QComboBox::showPopup();
}

void TkyComboBase::keyPressEvent(QKeyEvent* event)
{
    if (m_readOnly && !PassesWhenReadOnly(event->key())) {
        event->accept();
        return;
    }
    QComboBox::keyPressEvent(event);
}

void TkyComboBase::mousePressEvent(QMouseEvent* event)
{
    if (m_readOnly) {
        setFocus(Qt::MouseFocusReason);
        event->accept();
        return;
    }
    QComboBox::mousePressEvent(event);
}
