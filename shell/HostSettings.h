#pragma once

#include <QColor>
#include <QString>

// What the host program reads from its settings file (the program's path with ".ini", or the
// file given with --ini): where the store is, who the user is, and the grid colours it hands
// to the modules through the shared block.
struct HostSettings {
    QString file;
    QString store;  // path or URL; empty = the default embedded store
    QString user;   // user code for the embedded store
    QColor rowColor{255, 255, 255};
    QColor altRowColor{242, 246, 251};
    QColor selectedRowColor{204, 228, 247};
    QColor pendingTextColor{192, 0, 0};

    static HostSettings Read(const QString& file);
};
