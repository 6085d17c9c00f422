#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>
#include <vector>

// The host's application object: it owns the module's windows (they are destroyed with it or
// earlier by the host) and its handle names the shared block, so that all modules of one host
// process meet in one block.
class TApplication : public QObject {
    Q_OBJECT
public:
    explicit TApplication(QObject* parent = nullptr);
    ~TApplication() override;

    long long Handle() const;  // the host's process id
    void Own(QWidget* window); // destroyed with the application object unless deleted before

private:
    std::vector<QPointer<QWidget>> m_windows;
};

// The process's application object, created on first use. The host destroys it (and with it
// the windows it owns) with DestroyApplication while the QApplication still exists; one left
// at exit is not freed, since widgets cannot outlive the QApplication.
TApplication* Application();
void DestroyApplication();
