/*
 * Wraps a hidden root TMenuItem whose submenu is the QMenu that gets shown, and passes the item
 * calls on to that root. Popup runs Prepare before showing, so handlers and update rules can still
 * change the items. A static table links widgets to their menus for SetFor and For.
 */
#include "platform/TPopupMenu.h"

#include "platform/TActionDispatcher.h"
#include "platform/TMenuItem.h"

#include <QAction>
#include <QMenu>
#include <QWidget>

#include <QHash>

namespace {
// The menu attached to each widget; an entry goes when its widget does.
QHash<const QWidget*, QPointer<TPopupMenu>>& Attached()
{
    static QHash<const QWidget*, QPointer<TPopupMenu>> menus;
    return menus;
}
}  // namespace

TPopupMenu::TPopupMenu(QObject* owner, const QString& name) : QObject(owner), m_root(std::make_unique<TMenuItem>())
{
    setObjectName(name);
    // Must come before EnsureSubMenu, which checks m_popup to decide whether the menu hangs on the
    // item's own action. Creating the menu here means Menu() is not null even while there are no
    // items.
    m_root->m_popup = this;
    m_root->EnsureSubMenu()->setObjectName(name);
}

// Defined here because unique_ptr needs the complete TMenuItem type to delete the root.
TPopupMenu::~TPopupMenu() = default;

int TPopupMenu::Count() const
{
    return m_root->Count();
}

TMenuItem* TPopupMenu::Items(int index) const
{
    return m_root->Items(index);
}

void TPopupMenu::Add(TMenuItem* item)
{
    m_root->Add(item);
}

TMenuItem* TPopupMenu::Add(const QString& caption, const QString& name)
{
    return m_root->Add(caption, name);
}

void TPopupMenu::Insert(int index, TMenuItem* item)
{
    m_root->Insert(index, item);
}

TMenuItem* TPopupMenu::Find(const QString& caption) const
{
    return m_root->Find(caption);
}

TMenuItem* TPopupMenu::FindByName(const QString& name) const
{
    // Searches all levels, since Insert makes each item a QObject child of its parent item.
    return m_root->findChild<TMenuItem*>(name);
}

TMenuItem* TPopupMenu::DefaultItem() const
{
    const QAction* action = Menu()->defaultAction();
    for (int i = 0; i < Count(); ++i)
        if (Items(i)->QtAction() == action)
            return Items(i);
    return nullptr;
}

void TPopupMenu::SetDefault(TMenuItem* item)
{
    if (!item) {
        Menu()->setDefaultAction(nullptr);
        return;
    }
    // Acts on the menu that holds the item, so an item inside a submenu becomes that submenu's
    // default and DefaultItem won't report it.
    item->SetDefault(true);
}

void TPopupMenu::Prepare(QWidget* component)
{
    m_component = component;
    if (OnPopup) {
        const auto handler = OnPopup;  // the handler may replace OnPopup
        handler(this);
    }
    // Runs after OnPopup so that items added by the handler are updated too.
    m_root->UpdateActions();
}

void TPopupMenu::Popup(const QPoint& globalPos, QWidget* component)
{
    Prepare(component);
    Menu()->popup(globalPos);
}

QMenu* TPopupMenu::Menu() const
{
    return m_root->SubMenu();
}

bool TPopupMenu::IsShortCut(QKeyCombination key)
{
    return m_root->IsShortCut(key);
}

void TPopupMenu::SetFor(QWidget* widget, TPopupMenu* menu)
{
    if (!widget)
        return;
    auto& menus = Attached();
    if (!menu) {
        menus.remove(widget);
        return;
    }
    TActionDispatcher::WatchKeys();
    // Replacing a menu adds no second connection. The widget pointer serves only as a key; a
    // leftover entry could pass its menu to a new widget at the same address.
    if (!menus.contains(widget))
        QObject::connect(widget, &QObject::destroyed, [widget] { Attached().remove(widget); });
    menus.insert(widget, menu);
}

TPopupMenu* TPopupMenu::For(const QWidget* widget)
{
    return Attached().value(widget);
}
