#pragma once

#include <QKeyCombination>
#include <QKeySequence>
#include <QObject>
#include <QPointer>
#include <QString>
#include <vector>

#include "platform/TImageList.h"

class TAction;
class QWidget;

// The actions of one owner, in order (the `TActionList` stand-in). The list is a child of its
// owner; its actions are children of the list. Every list joins the action lists of the form
// that holds its owner (TActionDispatcher), which offers key presses to them.
class TActionList : public QObject {
    Q_OBJECT
public:
    explicit TActionList(QObject* owner, const QString& name = QString());
    ~TActionList() override;

    QObject* Owner() const { return parent(); }
    // The top-level widget that holds the owner; null when the owner is not in a widget.
    QWidget* OwnerForm() const;

    int Count() const { return static_cast<int>(m_actions.size()); }
    TAction* Actions(int index) const;  // null when out of range
    TAction* Find(const QString& name) const;
    // Creates an action in this list (owned by it).
    TAction* Add(const QString& name, const QString& caption = QString());

    TImageList* Images() const { return m_images; }
    void SetImages(TImageList* images) { m_images = images; }

    // Runs every action's update rule.
    void UpdateActions();
    // Offers a key: the first action in order whose shortcut is the key and that is enabled
    // and visible after its update rule runs. Returns whether an action ran.
    bool IsShortCut(QKeyCombination key);

    // Whether shortCut is the key (keypad Enter counts as Return).
    static bool SameKey(const QKeySequence& shortCut, QKeyCombination key);

    // Creation order of every list alive (the dispatcher keeps forms' lists in this order).
    static const std::vector<TActionList*>& AllLists();

private:
    friend class TAction;
    void Attach(TAction* action);
    void Detach(TAction* action);

    std::vector<TAction*> m_actions;
    QPointer<TImageList> m_images;
};
