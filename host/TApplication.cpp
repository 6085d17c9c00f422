/*
 * Keeps one application object per process, created on demand, which deletes the windows
 * registered with it when it is destroyed.
 */
#include "host/TApplication.h"

#include <unistd.h>

TApplication::TApplication(QObject* parent) : QObject(parent) {}

TApplication::~TApplication()
{
    for (auto& window : m_windows)
        delete window.data();  // QPointer: windows the host already freed are null
}

long long TApplication::Handle() const { return static_cast<long long>(::getpid()); }

void TApplication::Own(QWidget* window)
{
    if (window)
        m_windows.emplace_back(window);
}

namespace {
TApplication* g_application = nullptr;
}

TApplication* Application()
{
    if (!g_application)
        g_application = new TApplication;  // freed by DestroyApplication
    return g_application;
}

void DestroyApplication()
{
    // Until the delete returns, Application() still yields the object being destroyed, so window
    // destructors do not create another.
    delete g_application;
    g_application = nullptr;
}
