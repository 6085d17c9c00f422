#pragma once

#include "platform/TAction.h"
#include "platform/TEvent.h"

#include <QKeyCombination>
#include <QKeySequence>
#include <QObject>
#include <QPointer>
#include <QString>
#include <memory>
#include <vector>

class QAction;
class QMenu;
class TPopupMenu;

// One item of a popup menu (the `TMenuItem` stand-in), shown through a QAction. An item owns
// its child items (a submenu once it has any). The caption "-" makes a separator.
//
// With an Action, the item takes the action's caption, shortcut, enabled, visible and
// checked state and follows its changes; SetCaption with another text keeps the item's own
// caption from then on. A click runs OnClick when assigned, else executes the action.
class TMenuItem : public QObject {
    Q_OBJECT
public:
    explicit TMenuItem(QObject* owner = nullptr, const QString& caption = QString(), const QString& name = QString());
    ~TMenuItem() override;

    QString Name() const { return objectName(); }
    void SetName(const QString& name) { setObjectName(name); }
    QString Caption() const { return m_caption; }
    void SetCaption(const QString& caption);
    bool IsSeparator() const { return m_caption == QLatin1String("-"); }
    TAction* Action() const { return m_action; }
    void SetAction(TAction* action);
    QKeySequence ShortCut() const { return m_shortCut; }
    void SetShortCut(const QKeySequence& shortCut);  // shown beside the caption; runs the item
    bool Checked() const { return m_checked; }
    void SetChecked(bool on);
    bool Enabled() const { return m_enabled; }
    void SetEnabled(bool on);
    bool Visible() const { return m_visible; }
    void SetVisible(bool on);
    int Tag() const { return m_tag; }
    void SetTag(int tag) { m_tag = tag; }
    int ImageIndex() const { return m_imageIndex; }
    void SetImageIndex(int index);

    // The default item of its menu is shown in bold; one per menu.
    bool Default() const;
    void SetDefault(bool on);

    TEvent<void(TMenuItem* item)> OnClick;
    void Click();

    // Child items
    int Count() const { return static_cast<int>(m_items.size()); }
    TMenuItem* Items(int index) const;                 // null when out of range
    int IndexOf(const TMenuItem* item) const;          // -1 when not a child
    int MenuIndex() const;                             // position in the parent, -1 for a root
    TMenuItem* Parent() const { return m_parent; }
    void Add(TMenuItem* item);                         // takes ownership; moves it from another parent
    TMenuItem* Add(const QString& caption, const QString& name = QString());  // creates and appends
    void Insert(int index, TMenuItem* item);           // index clamped to 0..Count()
    void Remove(TMenuItem* item);                      // gives up ownership; the item survives
    void Delete(int index);                            // frees the child
    void Clear();                                      // frees all children
    TMenuItem* Find(const QString& caption) const;     // first child with that caption (exact)

    TPopupMenu* Menu() const;     // the popup menu the item is in, if any
    QAction* QtAction() const { return m_qaction; }
    QMenu* SubMenu() const { return m_submenu.get(); }  // null until the first child arrives

    // Runs the first item (depth first) whose shortcut is the key, when it is enabled and
    // visible after its action's update rule. Returns whether one ran.
    bool IsShortCut(QKeyCombination key);
    void UpdateActions();  // update rules of this item's and all descendants' actions

private:
    friend class TPopupMenu;
    void ActionChanged();
    void Refresh();
    QMenu* EnsureSubMenu();
    void Detach(TMenuItem* item);

    QString m_caption;
    QPointer<TAction> m_action;
    QMetaObject::Connection m_actionConnection;
    bool m_captionLinked = true;  // the caption follows the action
    bool m_shortCutOwn = false;   // the shortcut was set on the item
    QKeySequence m_shortCut;
    bool m_checked = false;
    bool m_enabled = true;
    bool m_visible = true;
    int m_tag = 0;
    int m_imageIndex = -1;
    TMenuItem* m_parent = nullptr;
    TPopupMenu* m_popup = nullptr;  // set on the root item of a popup menu
    std::vector<TMenuItem*> m_items;
    QAction* m_qaction;
    std::unique_ptr<QMenu> m_submenu;
};
