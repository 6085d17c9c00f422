/*
 * Routes key presses to popup menus and action lists, and refreshes actions once the application
 * is idle. A single application-wide event filter finds the window of the widget that received an
 * event. It offers keys to the widget, then to popup menus, then to the window's dispatcher; other
 * input only schedules an update there. Each dispatcher keeps its form's action lists in priority
 * order and calls Sync before using them, since lists can come and go at any time.
 */
#include "platform/TActionDispatcher.h"

#include "platform/TActionList.h"
#include "platform/TPopupMenu.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QWidget>
#include <algorithm>

namespace {

// Watches the whole application for key presses and input, on behalf of every form.
class TKeyWatcher : public QObject {
public:
    // Can be called repeatedly: the filter is installed once, and a call before the application
    // object exists leaves it for a later one.
    static void Install()
    {
        static TKeyWatcher* watcher = nullptr;
        if (!watcher && qApp) {
            watcher = new TKeyWatcher(qApp);
            qApp->installEventFilter(watcher);
        }
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::KeyPress:
            return KeyPress(watched, static_cast<QKeyEvent*>(event));
        case QEvent::MouseButtonRelease:
        case QEvent::KeyRelease:
        case QEvent::FocusIn:
        case QEvent::Show:
            // These events are only observed; returning false lets them reach their receiver.
            ScheduleFor(watched);
            return false;
        default:
            return false;
        }
    }

private:
    explicit TKeyWatcher(QObject* parent) : QObject(parent) {}

    // Used only for comparing addresses, never dereferenced, as the event may be gone by then. The
    // widget beside it is a QPointer, which turns null when the widget is destroyed.
    static inline const QEvent* s_unused = nullptr;  // the last key no one took, and where
    static inline QPointer<QWidget> s_unusedAt;

    static bool HasLists(QWidget* form)
    {
        const auto& lists = TActionList::AllLists();
        return std::any_of(lists.begin(), lists.end(), [form](TActionList* l) { return l->OwnerForm() == form; });
    }

    static void ScheduleFor(QObject* watched)
    {
        auto* widget = qobject_cast<QWidget*>(watched);
        if (!widget)
            return;
        QWidget* form = widget->window();
        // The check comes first because For would create a dispatcher even for a form without
        // action lists.
        if (HasLists(form))
            TActionDispatcher::For(form)->ScheduleUpdate();
    }

    static bool KeyPress(QObject* watched, QKeyEvent* event)
    {
        auto* widget = qobject_cast<QWidget*>(watched);
        if (!widget || event->key() == Qt::Key_unknown || IsModifierKey(event->key()))
            return false;
        QWidget* form = widget->window();
        // A key the receiver ignores travels up its parents as the same event: offer it
        // only at the first receiver.
        if (event == s_unused && s_unusedAt && s_unusedAt != widget && widget->isAncestorOf(s_unusedAt))
            return false;
        s_unused = nullptr;
        if (Offer(widget, form, event->keyCombination(), event->text()))
            return true;
        s_unused = event;
        s_unusedAt = widget;
        return false;
    }

    static bool Offer(QWidget* widget, QWidget* form, QKeyCombination key, const QString& text)
    {
        // An edit box that wants the key (Delete, Home, typing) gets it before any shortcut.
        QKeyEvent probe(QEvent::ShortcutOverride, key.key(), key.keyboardModifiers(), text);
        // The probe starts out ignored, so acceptance afterwards means that a widget claimed the
        // key. Its type is not KeyPress, so sending it does not lead back into this method.
        probe.ignore();
        QCoreApplication::sendEvent(widget, &probe);
        if (probe.isAccepted())
            return false;
        // The nearest popup menu wins: the walk goes from the widget up through its parents and
        // ends at the window.
        for (QWidget* w = widget; w; w = w->isWindow() ? nullptr : w->parentWidget())
            if (TPopupMenu* menu = TPopupMenu::For(w); menu && menu->IsShortCut(key))
                return true;
        if (!HasLists(form))
            return false;
        return TActionDispatcher::For(form)->IsShortCut(key);
    }

    static bool IsModifierKey(int key)
    {
        return key == Qt::Key_Shift || key == Qt::Key_Control || key == Qt::Key_Alt || key == Qt::Key_Meta;
    }
};

}  // namespace

// The dispatcher is a direct child of the window, so all widgets of one form share it and it is
// destroyed with the form.
TActionDispatcher* TActionDispatcher::For(QWidget* widget)
{
    if (!widget)
        return nullptr;
    QWidget* form = widget->window();
    auto* dispatcher = form->findChild<TActionDispatcher*>(QString(), Qt::FindDirectChildrenOnly);
    if (!dispatcher)
        dispatcher = new TActionDispatcher(form);
    return dispatcher;
}

// Starts key handling without creating a dispatcher, which is enough for popup menu shortcuts.
void TActionDispatcher::WatchKeys()
{
    TKeyWatcher::Install();
}

TActionDispatcher::TActionDispatcher(QWidget* form) : QObject(form)
{
    TKeyWatcher::Install();
    // A single shot with zero interval fires once the pending events are handled, so a burst of
    // input leads to one update pass.
    m_idle.setSingleShot(true);
    m_idle.setInterval(0);
    connect(&m_idle, &QTimer::timeout, this, &TActionDispatcher::UpdateActions);
}

QWidget* TActionDispatcher::Form() const
{
    return static_cast<QWidget*>(parent());
}

// Drops lists that are gone or belong to another form, then appends new ones at the end. Lists
// that stay keep their order, which decides who is offered a shortcut first.
void TActionDispatcher::Sync()
{
    QWidget* form = Form();
    m_lists.erase(std::remove_if(m_lists.begin(), m_lists.end(),
                                 [form](const QPointer<TActionList>& l) { return !l || l->OwnerForm() != form; }),
                  m_lists.end());
    for (TActionList* list : TActionList::AllLists()) {
        if (list->OwnerForm() != form)
            continue;
        if (std::none_of(m_lists.begin(), m_lists.end(), [list](const QPointer<TActionList>& l) { return l == list; }))
            m_lists.emplace_back(list);
    }
}

std::vector<TActionList*> TActionDispatcher::Lists()
{
    Sync();
    std::vector<TActionList*> lists;
    lists.reserve(m_lists.size());
    for (const auto& list : m_lists)
        lists.push_back(list);
    return lists;
}

int TActionDispatcher::IndexOf(TActionList* list)
{
    Sync();
    for (size_t i = 0; i < m_lists.size(); ++i)
        if (m_lists[i] == list)
            return static_cast<int>(i);
    return -1;
}

void TActionDispatcher::MoveToFront(TActionList* list)
{
    const int index = IndexOf(list);
    // Covers both a list that is absent (-1) and one already in front (0).
    if (index <= 0)
        return;
    QPointer<TActionList> moved = m_lists[static_cast<size_t>(index)];
    m_lists.erase(m_lists.begin() + index);
    m_lists.insert(m_lists.begin(), moved);
}

// Several lists of one owner end up in reverse order: with B and D owned, A B C D becomes B A C D
// and then D B A C.
void TActionDispatcher::BringToFront(QObject* owner)
{
    Sync();
    // Walk from the second entry on; a list moved to the front does not come back under i.
    for (size_t i = 1; i < m_lists.size(); ++i)
        if (m_lists[i] && m_lists[i]->Owner() == owner)
            MoveToFront(m_lists[i]);
}

// Lists are asked from front to back, and the first that takes the key ends the search.
bool TActionDispatcher::IsShortCut(QKeyCombination key)
{
    Sync();
    const auto lists = m_lists;  // a command may free or move lists
    for (const auto& list : lists)
        if (list && list->IsShortCut(key))
            return true;
    return false;
}

void TActionDispatcher::UpdateActions()
{
    // A direct call also covers a pass that was still scheduled.
    m_idle.stop();
    Sync();
    // The copy keeps the loop valid if an update rule changes m_lists, and a list freed meanwhile
    // reads as null.
    const auto lists = m_lists;
    for (const auto& list : lists)
        if (list)
            list->UpdateActions();
}

void TActionDispatcher::ScheduleUpdate()
{
    // A pass already waiting is left alone, so further input does not restart its timer.
    if (!m_idle.isActive())
        m_idle.start();
}
