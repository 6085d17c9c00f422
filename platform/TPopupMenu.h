#pragma once

#include "platform/TEvent.h"

#include <QKeyCombination>
#include <QObject>
#include <QPointer>
#include <QString>
#include <memory>

class QMenu;
class QWidget;
class TMenuItem;

// A popup menu (the `TPopupMenu` stand-in) on a QMenu. Items() is the root; its children
// are the top-level items. Each time the menu is about to show: PopupComponent is set, then
// OnPopup runs, then the update rules of all actions of its items.
class TPopupMenu : public QObject {
    Q_OBJECT
public:
    explicit TPopupMenu(QObject* owner = nullptr, const QString& name = QString());
    ~TPopupMenu() override;

    TMenuItem* Items() const { return m_root.get(); }
    // The top-level items.
    int Count() const;
    TMenuItem* Items(int index) const;
    void Add(TMenuItem* item);
    TMenuItem* Add(const QString& caption, const QString& name = QString());
    void Insert(int index, TMenuItem* item);
    TMenuItem* Find(const QString& caption) const;
    // Finds an item by object name anywhere in the menu.
    TMenuItem* FindByName(const QString& name) const;

    TMenuItem* DefaultItem() const;  // the top-level default item, or null
    void SetDefault(TMenuItem* item);  // null clears

    TEvent<void(QObject* sender)> OnPopup;
    QWidget* PopupComponent() const { return m_component; }

    // What happens before the menu shows (also for tests): component, OnPopup, update rules.
    void Prepare(QWidget* component);
    // Prepares and shows the menu at a global position (does not wait).
    void Popup(const QPoint& globalPos, QWidget* component = nullptr);
    QMenu* Menu() const;

    bool IsShortCut(QKeyCombination key);

    // The popup menu attached to a widget (its right-click menu; its item shortcuts work
    // while the focus is in the widget).
    static void SetFor(QWidget* widget, TPopupMenu* menu);
    static TPopupMenu* For(const QWidget* widget);

private:
    std::unique_ptr<TMenuItem> m_root;
    QPointer<QWidget> m_component;
};
