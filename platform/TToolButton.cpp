/*
 * Shows an action as a tool button. SetAction stores the action and connects its Changed signal to
 * Follow, which copies the action's state to the button, while a click goes the other way and
 * executes the action.
 */
#include "platform/TToolButton.h"

#include "platform/TAction.h"
#include "platform/TActionList.h"
#include "platform/TImageList.h"

TToolButton::TToolButton(QWidget* parent) : QToolButton(parent)
{
    setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    setAutoRaise(true);
    setFixedSize(DefaultWidth, DefaultHeight);
    setIconSize(QSize(24, 24));
    connect(this, &QToolButton::clicked, this, [this] {
        if (m_action)
            m_action->Execute();
    });
}

TToolButton::TToolButton(TAction* action, TImageList* images, QWidget* parent) : TToolButton(parent)
{
    SetAction(action, images);
}

void TToolButton::SetAction(TAction* action, TImageList* images)
{
    disconnect(m_connection);
    m_action = action;
    // An image list passed in wins over the one of the action's list. The choice is made here, not
    // in Follow.
    m_images = images ? images : (action && action->ActionList() ? action->ActionList()->Images() : nullptr);
    if (action) {
        setObjectName(QStringLiteral("btn") + action->Name());
        m_connection = connect(action, &TAction::Changed, this, &TToolButton::Follow);
    }
    Follow();
}

void TToolButton::Follow()
{
    // Without an action the button is only disabled; its last text and icon remain.
    if (!m_action) {
        setEnabled(false);
        return;
    }
    setText(m_action->Caption());
    setToolTip(m_action->Hint().isEmpty() ? m_action->Caption() : m_action->Hint());
    setIcon(m_images ? m_images->Icon(m_action->ImageIndex()) : QIcon());
    setEnabled(m_action->Enabled());
    setVisible(m_action->Visible());
}
