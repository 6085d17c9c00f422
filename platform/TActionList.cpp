#include "platform/TActionList.h"

#include "platform/TAction.h"
#include "platform/TActionDispatcher.h"

#include <QWidget>
#include <algorithm>

namespace {
std::vector<TActionList*>& Registry()
{
    static std::vector<TActionList*> lists;
    return lists;
}

// Enter on the keypad is the same key as Return; the keypad flag is not part of a shortcut.
QKeyCombination Normalised(QKeyCombination key)
{
    Qt::Key k = key.key() == Qt::Key_Enter ? Qt::Key_Return : key.key();
    return QKeyCombination(key.keyboardModifiers() & ~Qt::KeypadModifier, k);
}
}  // namespace

TActionList::TActionList(QObject* owner, const QString& name) : QObject(owner)
{
    setObjectName(name);
    Registry().push_back(this);
    TActionDispatcher::WatchKeys();
}

TActionList::~TActionList()
{
    auto& lists = Registry();
    lists.erase(std::remove(lists.begin(), lists.end(), this), lists.end());
    // The actions are children and die with the list; they must not call back into it.
    for (TAction* action : m_actions)
        action->m_list = nullptr;
    m_actions.clear();
}

QWidget* TActionList::OwnerForm() const
{
    for (QObject* o = parent(); o; o = o->parent())
        if (auto* widget = qobject_cast<QWidget*>(o))
            return widget->window();
    return nullptr;
}

TAction* TActionList::Actions(int index) const
{
    if (index < 0 || index >= Count())
        return nullptr;
    return m_actions[static_cast<size_t>(index)];
}

TAction* TActionList::Find(const QString& name) const
{
    for (TAction* action : m_actions)
        if (action->Name() == name)
            return action;
    return nullptr;
}

TAction* TActionList::Add(const QString& name, const QString& caption)
{
    auto* action = new TAction(this, name);  // owned by this list
    action->SetCaption(caption);
    return action;
}

void TActionList::UpdateActions()
{
    // Copy: an update rule may add or free actions.
    const std::vector<QPointer<TAction>> actions(m_actions.begin(), m_actions.end());
    for (const auto& action : actions)
        if (action)
            action->Update();
}

bool TActionList::IsShortCut(QKeyCombination key)
{
    const std::vector<QPointer<TAction>> actions(m_actions.begin(), m_actions.end());
    for (const auto& action : actions) {
        if (!action || !SameKey(action->ShortCut(), key))
            continue;
        action->Update();
        // A hidden action's shortcut does not run, as its menu item is not there either.
        if (action && action->Enabled() && action->Visible() && action->HasExecute())
            return action->Execute();
    }
    return false;
}

bool TActionList::SameKey(const QKeySequence& shortCut, QKeyCombination key)
{
    return shortCut.count() == 1 && Normalised(shortCut[0]) == Normalised(key);
}

const std::vector<TActionList*>& TActionList::AllLists()
{
    return Registry();
}

void TActionList::Attach(TAction* action)
{
    m_actions.push_back(action);
}

void TActionList::Detach(TAction* action)
{
    m_actions.erase(std::remove(m_actions.begin(), m_actions.end(), action), m_actions.end());
}
