/*
 * Mirrors a tree of menu items onto Qt menus. Each item keeps its state in its own fields, and
 * Refresh copies that state to its QAction, so a setter ends with Refresh. Children are held
 * twice, in m_items and as actions of the submenu, and Insert and Detach keep both in the same
 * order. An attached action feeds the fields through ActionChanged, while menu clicks and matching
 * keys both end in Click.
 */
#include "platform/TMenuItem.h"

#include "platform/TAction.h"
#include "platform/TActionList.h"
#include "platform/TImageList.h"
#include "platform/TPopupMenu.h"

#include <QAction>
#include <QMenu>
#include <algorithm>

TMenuItem::TMenuItem(QObject* owner, const QString& caption, const QString& name)
    : QObject(owner), m_caption(caption), m_qaction(new QAction(this))
{
    setObjectName(name);
    // With the item as context object, Qt drops the connection when the item is destroyed.
    connect(m_qaction, &QAction::triggered, this, [this] { Click(); });
    Refresh();
}

TMenuItem::~TMenuItem()
{
    // The list is emptied and each child's parent pointer cleared first, so a child's destructor
    // doesn't call Detach on this half-destroyed item.
    auto items = std::move(m_items);
    m_items.clear();
    for (TMenuItem* item : items) {
        item->m_parent = nullptr;
        delete item;
    }
    if (m_parent)
        m_parent->Detach(this);
    // The submenu is a member and goes before the QAction, which is deleted later as a QObject
    // child, so the action must let go of the menu here. A popup's root never put its menu on the
    // action.
    if (m_submenu && !m_popup)
        m_qaction->setMenu(static_cast<QMenu*>(nullptr));
}

void TMenuItem::SetCaption(const QString& caption)
{
    m_caption = caption;
    // Setting a text equal to the action's caption links the two again, so later caption changes
    // are followed once more.
    m_captionLinked = m_action && caption == m_action->Caption();
    Refresh();
}

// Attaching an action overwrites the item's caption and state, even a caption set by hand, but not
// a shortcut set through SetShortCut. Passing null keeps the last values as the item's own.
void TMenuItem::SetAction(TAction* action)
{
    if (m_action == action)
        return;
    disconnect(m_actionConnection);
    m_action = action;
    m_captionLinked = true;
    if (action) {
        m_actionConnection = connect(action, &TAction::Changed, this, &TMenuItem::ActionChanged);
        ActionChanged();
    } else {
        Refresh();
    }
}

void TMenuItem::ActionChanged()
{
    if (!m_action)
        return;
    if (m_captionLinked)
        m_caption = m_action->Caption();
    if (!m_shortCutOwn)
        m_shortCut = m_action->ShortCut();
    m_enabled = m_action->Enabled();
    m_visible = m_action->Visible();
    m_checked = m_action->Checked();
    m_imageIndex = m_action->ImageIndex();
    Refresh();
}

void TMenuItem::SetShortCut(const QKeySequence& shortCut)
{
    m_shortCut = shortCut;
    m_shortCutOwn = true;
    Refresh();
}

void TMenuItem::SetChecked(bool on)
{
    m_checked = on;
    Refresh();
}

void TMenuItem::SetEnabled(bool on)
{
    m_enabled = on;
    Refresh();
}

void TMenuItem::SetVisible(bool on)
{
    m_visible = on;
    Refresh();
}

void TMenuItem::SetImageIndex(int index)
{
    m_imageIndex = index;
    Refresh();
}

// The default is stored only in the parent's QMenu, which holds a single default action. Setting
// another item therefore replaces it, and a root item is never the default.
bool TMenuItem::Default() const
{
    return m_parent && m_parent->m_submenu && m_parent->m_submenu->defaultAction() == m_qaction;
}

void TMenuItem::SetDefault(bool on)
{
    if (!m_parent)
        return;
    QMenu* menu = m_parent->EnsureSubMenu();
    if (on)
        menu->setDefaultAction(m_qaction);
    else if (menu->defaultAction() == m_qaction)
        menu->setDefaultAction(nullptr);
}

void TMenuItem::Click()
{
    if (OnClick) {
        const auto handler = OnClick;  // the handler may replace OnClick
        handler(this);
    } else if (m_action) {
        m_action->Execute();
    }
}

TMenuItem* TMenuItem::Items(int index) const
{
    if (index < 0 || index >= Count())
        return nullptr;
    return m_items[static_cast<size_t>(index)];
}

int TMenuItem::IndexOf(const TMenuItem* item) const
{
    const auto it = std::find(m_items.begin(), m_items.end(), item);
    return it == m_items.end() ? -1 : static_cast<int>(it - m_items.begin());
}

int TMenuItem::MenuIndex() const
{
    return m_parent ? m_parent->IndexOf(this) : -1;
}

void TMenuItem::Add(TMenuItem* item)
{
    Insert(Count(), item);
}

TMenuItem* TMenuItem::Add(const QString& caption, const QString& name)
{
    auto* item = new TMenuItem(nullptr, caption, name);
    Add(item);
    return item;
}

void TMenuItem::Insert(int index, TMenuItem* item)
{
    if (!item || item == this)
        return;
    // Leaving the old parent comes before the clamp because it may be this same item. With three
    // children, moving the first to index 3 leaves Count() at 2, so the index becomes 2 and the
    // item goes last.
    if (item->m_parent)
        item->m_parent->Remove(item);
    index = std::clamp(index, 0, Count());
    QMenu* menu = EnsureSubMenu();
    // Looked up before the vector insert, after which this index would name the new item. A null
    // action makes Qt append.
    QAction* before = index < Count() ? m_items[static_cast<size_t>(index)]->m_qaction : nullptr;
    m_items.insert(m_items.begin() + index, item);
    item->m_parent = this;
    item->setParent(this);
    menu->insertAction(before, item->m_qaction);
}

void TMenuItem::Remove(TMenuItem* item)
{
    if (IndexOf(item) < 0)
        return;
    Detach(item);
    item->m_parent = nullptr;
    item->setParent(nullptr);
}

void TMenuItem::Delete(int index)
{
    delete Items(index);  // its destructor detaches it
}

void TMenuItem::Clear()
{
    while (Count() > 0)
        Delete(Count() - 1);
}

TMenuItem* TMenuItem::Find(const QString& caption) const
{
    for (TMenuItem* item : m_items)
        if (item->Caption() == caption)
            return item;
    return nullptr;
}

TPopupMenu* TMenuItem::Menu() const
{
    const TMenuItem* item = this;
    while (item->m_parent)
        item = item->m_parent;
    return item->m_popup;
}

bool TMenuItem::IsShortCut(QKeyCombination key)
{
    // Update rules and handlers can delete items, so the loop walks a copy of guarded pointers and
    // tests them again after Update. A matching item that is disabled or hidden is passed over
    // together with its children, and the search goes on with its next sibling. Otherwise children
    // of a hidden item are skipped, but those of a disabled one are still searched.
    const std::vector<QPointer<TMenuItem>> items(m_items.begin(), m_items.end());
    for (const auto& item : items) {
        if (!item)
            continue;
        if (TActionList::SameKey(item->m_shortCut, key)) {
            if (item->m_action)
                item->m_action->Update();
            if (!item || !item->m_enabled || !item->m_visible)
                continue;
            item->Click();
            return true;
        }
        if (item->Count() > 0 && item->m_visible && item->IsShortCut(key))
            return true;
    }
    return false;
}

void TMenuItem::UpdateActions()
{
    const std::vector<QPointer<TMenuItem>> items(m_items.begin(), m_items.end());
    for (const auto& item : items) {
        if (item && item->m_action)
            item->m_action->Update();
        if (item)
            item->UpdateActions();
    }
}

void TMenuItem::Refresh()
{
    m_qaction->setSeparator(IsSeparator());
    m_qaction->setObjectName(objectName());
    QString text = m_caption;
    // Text after a tab appears in the menu's shortcut column. The key isn't registered with the
    // QAction; IsShortCut does the matching.
    if (!m_shortCut.isEmpty())
        text += QLatin1Char('\t') + m_shortCut.toString(QKeySequence::NativeText);
    m_qaction->setText(text);
    m_qaction->setEnabled(m_enabled);
    m_qaction->setVisible(m_visible);
    // An unchecked item isn't checkable, so clicking it doesn't make Qt tick it; the tick comes
    // from m_checked.
    m_qaction->setCheckable(m_checked);
    m_qaction->setChecked(m_checked);
    QIcon icon;
    // The image index is looked up in the image list of the action's list, so an item without an
    // action shows no icon.
    if (m_action && m_action->ActionList() && m_action->ActionList()->Images())
        icon = m_action->ActionList()->Images()->Icon(m_imageIndex);
    m_qaction->setIcon(icon);
}

QMenu* TMenuItem::EnsureSubMenu()
{
    if (!m_submenu) {
        m_submenu = std::make_unique<QMenu>();
        // A popup's root has no parent menu to open it, and TPopupMenu::Prepare runs its update
        // rules instead.
        if (!m_popup) {
            m_qaction->setMenu(m_submenu.get());
            // A submenu runs its items' update rules each time it opens.
            connect(m_submenu.get(), &QMenu::aboutToShow, this, &TMenuItem::UpdateActions);
        }
    }
    return m_submenu.get();
}

// Unlinks the child from the list and the menu but leaves its parent pointers alone; Remove resets
// those, and a dying child doesn't need it.
void TMenuItem::Detach(TMenuItem* item)
{
    const auto it = std::find(m_items.begin(), m_items.end(), item);
    if (it == m_items.end())
        return;
    m_items.erase(it);
    if (m_submenu)
        m_submenu->removeAction(item->m_qaction);
}
