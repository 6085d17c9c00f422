#pragma once

#include <QString>
#include <QTreeWidgetItem>

// A node of the template tree: a plain top-level node that also holds its template's l_id.
class TMyNode : public QTreeWidgetItem {
public:
    TMyNode(const QString& templateId, const QString& caption)
        : QTreeWidgetItem(QStringList{caption}), L_ID(templateId) {}

    QString Caption() const { return text(0); }

    const QString L_ID;
};
