/*
 * Holds a command's state and reports each real change through Changed, so bound controls can
 * follow it. Execute runs the update rule first and then the handler, provided the action is still
 * enabled.
 */
#include "platform/TAction.h"

#include "platform/TActionList.h"

// The object name is set before Attach, so the list receives an action that already has its name.
TAction::TAction(TActionList* list, const QString& name) : QObject(list), m_list(list)
{
    setObjectName(name);
    if (m_list)
        m_list->Attach(this);
}

TAction::~TAction()
{
    if (m_list)
        m_list->Detach(this);
}

void TAction::SetCaption(const QString& caption)
{
    // Equal values return early here and in the other setters, so an update rule that repeats the
    // same state on each idle pass sends no signals.
    if (m_caption == caption)
        return;
    m_caption = caption;
    Notify();
}

void TAction::SetHint(const QString& hint)
{
    if (m_hint == hint)
        return;
    m_hint = hint;
    Notify();
}

void TAction::SetShortCut(const QKeySequence& shortCut)
{
    if (m_shortCut == shortCut)
        return;
    m_shortCut = shortCut;
    Notify();
}

void TAction::SetImageIndex(int index)
{
    if (m_imageIndex == index)
        return;
    m_imageIndex = index;
    Notify();
}

void TAction::SetEnabled(bool on)
{
    if (m_enabled == on)
        return;
    m_enabled = on;
    Notify();
}

void TAction::SetVisible(bool on)
{
    if (m_visible == on)
        return;
    m_visible = on;
    Notify();
}

void TAction::SetChecked(bool on)
{
    if (m_checked == on)
        return;
    m_checked = on;
    Notify();
}

bool TAction::Update()
{
    if (!OnUpdate)
        return false;
    OnUpdate(this);
    return true;
}

bool TAction::Execute()
{
    // Must come before the test below, because OnUpdate may change m_enabled.
    Update();
    if (!m_enabled || !OnExecute)
        return false;
    // A copy: the handler may replace or clear OnExecute while it runs.
    const auto handler = OnExecute;
    handler(this);
    return true;
}

void TAction::Notify()
{
    emit Changed();
}
