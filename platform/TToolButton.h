#pragma once

#include "platform/TAction.h"
#include "platform/TImageList.h"

#include <QPointer>
#include <QToolButton>

// A tool-bar button bound to an action: caption under the icon (from the image list by the
// action's image index), hint as tooltip, enabled and visible follow the action, a click
// executes it. Fixed size 43 x 53 by default.
class TToolButton : public QToolButton {
    Q_OBJECT
public:
    explicit TToolButton(QWidget* parent = nullptr);
    TToolButton(TAction* action, TImageList* images, QWidget* parent = nullptr);

    TAction* Action() const { return m_action; }
    void SetAction(TAction* action, TImageList* images = nullptr);

    static constexpr int DefaultWidth = 43;
    static constexpr int DefaultHeight = 53;

private:
    void Follow();

    QPointer<TAction> m_action;
    QPointer<TImageList> m_images;
    QMetaObject::Connection m_connection;
};
