#pragma once

#include <QIcon>
#include <QObject>
#include <QSize>
#include <vector>

// Icons by index (the `TImageList` stand-in). An index without an icon gives a null icon.
class TImageList : public QObject {
    Q_OBJECT
public:
    explicit TImageList(QSize size = QSize(24, 24), QObject* parent = nullptr);

    QSize Size() const { return m_size; }
    int Count() const { return static_cast<int>(m_icons.size()); }
    int Add(const QIcon& icon);  // returns its index
    void SetIcon(int index, const QIcon& icon);  // grows the list as needed
    QIcon Icon(int index) const;

    // The pictograms of the list commands, drawn at this list's size: 0 delete, 1 verify,
    // 2 unverify, 3 close, 4 copy, 8 edit, 9 export, 15 new, 17 view/find, 19 print,
    // 20 refresh.
    void AddDefaultPictograms();
    static QIcon Pictogram(int index, QSize size);  // null for an index without one

private:
    QSize m_size;
    std::vector<QIcon> m_icons;
};
