#pragma once

#include "platform/TEvent.h"

#include <QKeySequence>
#include <QObject>
#include <QString>

class TActionList;

// A command (the `TAction` stand-in). Buttons and menu items bound to it follow its
// caption, enabled and visible state through Changed().
//
// Update rule: OnUpdate sets Enabled/Visible from the owner's state. It runs when the
// application is idle (see TActionDispatcher), before a menu shows, and before every
// Execute(). Execute() then runs OnExecute only while the action is enabled.
class TAction : public QObject {
    Q_OBJECT
public:
    explicit TAction(TActionList* list = nullptr, const QString& name = QString());
    ~TAction() override;

    TActionList* ActionList() const { return m_list; }
    QString Name() const { return objectName(); }

    QString Caption() const { return m_caption; }
    void SetCaption(const QString& caption);
    QString Hint() const { return m_hint; }
    void SetHint(const QString& hint);
    QKeySequence ShortCut() const { return m_shortCut; }
    void SetShortCut(const QKeySequence& shortCut);
    int ImageIndex() const { return m_imageIndex; }
    void SetImageIndex(int index);  // -1 = none
    bool Enabled() const { return m_enabled; }
    void SetEnabled(bool on);
    bool Visible() const { return m_visible; }
    void SetVisible(bool on);
    bool Checked() const { return m_checked; }
    void SetChecked(bool on);
    int Tag() const { return m_tag; }
    void SetTag(int tag) { m_tag = tag; }

    TEvent<void(TAction* action)> OnExecute;
    TEvent<void(TAction* action)> OnUpdate;  // owners may replace it
    bool HasExecute() const { return OnExecute.Assigned(); }

    // Runs the update rule; returns whether there was one.
    bool Update();
    // Update rule first, then OnExecute when the action is enabled and has a handler.
    // Returns whether the handler ran.
    bool Execute();

signals:
    void Changed();

private:
    friend class TActionList;
    void Notify();

    TActionList* m_list;
    QString m_caption;
    QString m_hint;
    QKeySequence m_shortCut;
    int m_imageIndex = -1;
    bool m_enabled = true;
    bool m_visible = true;
    bool m_checked = false;
    int m_tag = 0;
};
