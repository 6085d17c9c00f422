/*
 * Keeps at most one busy window at hand, held in a static guarded pointer that showing, closing
 * and the two queries share. The first show creates the window; later ones reuse it, then set the
 * text, fit the size, centre it and paint it. Closing forgets the window, so the next show builds
 * a new one.
 */
#include "host/WaitForm.h"

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QPointer>
#include <QScreen>
#include <QVBoxLayout>
#include <algorithm>

namespace {

QPointer<QFrame>& Window()
{
    // A QPointer turns null by itself once the window is destroyed, so no caller is left with a
    // dangling pointer.
    static QPointer<QFrame> window;
    return window;
}

QLabel* TextLabel(QWidget* window)
{
    return window ? window->findChild<QLabel*>(QStringLiteral("lblWaitText")) : nullptr;
}

QFrame* CreateWindow()
{
    auto* window = new QFrame(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    window->setObjectName(QStringLiteral("WaitForm"));
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setFrameShape(QFrame::Box);
    window->setAutoFillBackground(true);
    QPalette p = window->palette();
    p.setColor(QPalette::Window, QColor(255, 255, 225));
    window->setPalette(p);
    auto* label = new QLabel(window);
    label->setObjectName(QStringLiteral("lblWaitText"));
    label->setAlignment(Qt::AlignCenter);
    auto* layout = new QVBoxLayout(window);
    layout->setContentsMargins(24, 16, 24, 16);
    layout->addWidget(label);
    return window;
}

void Center(QWidget* window)
{
    QWidget* over = QApplication::activeWindow();
    // The wait form may itself be the active window; centring it on itself would be pointless, so
    // the screen's free area is used then.
    QRect area = over && over != window ? over->frameGeometry() : QRect();
    if (!area.isValid())
        if (QScreen* screen = QApplication::primaryScreen())
            area = screen->availableGeometry();
    if (area.isValid())
        window->move(area.center() - window->rect().center());
}

}  // namespace

void ShowWaitForm(const QString& text)
{
    if (!Window())
        Window() = CreateWindow();
    QFrame* window = Window();
    TextLabel(window)->setText(text);
    window->adjustSize();
    // The floor of 260 by 60 is applied after adjustSize, which would shrink the window to a short
    // text.
    window->resize(std::max(window->width(), 260), std::max(window->height(), 60));
    Center(window);
    window->show();
    window->raise();
    // Painted now: the caller goes on working without returning to the event loop.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    window->repaint();
}

void CloseWaitForm()
{
    if (QFrame* window = Window()) {
        // Forgotten before the close, which only schedules the deletion: a show that follows at
        // once must not pick up the dying window.
        Window() = nullptr;
        window->close();
    }
}

QWidget* WaitFormWindow()
{
    return Window();
}

QString WaitFormText()
{
    QLabel* label = TextLabel(Window());
    return label ? label->text() : QString();
}
