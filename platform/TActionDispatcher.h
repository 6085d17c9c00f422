#pragma once

#include <QKeyCombination>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <vector>

class TActionList;
class QWidget;

// The action lists of one top-level form, in the order in which the form offers keyboard
// shortcuts to them (first match wins), and the idle-time update pass.
//
// Every TActionList whose owner sits in the form belongs to the form; a list that joins
// later is appended. A key press anywhere in the form goes first to the popup menus of the
// focused widget and its parents, then to the lists in order, and only then to the widget.
// After input events the update rules of all lists run once the event queue is idle (a
// zero-interval single-shot timer); tests call UpdateActions() instead.
class TActionDispatcher : public QObject {
    Q_OBJECT
public:
    // The dispatcher of the form that holds widget (its window()); created on first use.
    static TActionDispatcher* For(QWidget* widget);
    // Starts watching the application's key presses and input (once). Action lists and
    // menus attached to widgets call it when they are made.
    static void WatchKeys();

    QWidget* Form() const;
    // The form's lists in shortcut order (refreshed: lists freed or moved away are dropped,
    // new ones appended).
    std::vector<TActionList*> Lists();
    int IndexOf(TActionList* list);
    void MoveToFront(TActionList* list);
    // Moves every list owned by owner, looking from the second entry on, to the front.
    void BringToFront(QObject* owner);

    bool IsShortCut(QKeyCombination key);  // offers a key to the lists in order
    void UpdateActions();                  // runs every list's update rules now
    void ScheduleUpdate();                 // runs them when the event queue is idle

private:
    explicit TActionDispatcher(QWidget* form);
    void Sync();

    std::vector<QPointer<TActionList>> m_lists;
    QTimer m_idle;
};
