#pragma once

#include <QString>
#include <QStringList>
#include <functional>

// A string list that tells its owner when it changed (the pick lists and key lists of grid
// columns, the item and value lists of the kit's combo boxes). Between BeginUpdate and
// EndUpdate no change notice is sent; EndUpdate sends one when something changed.
class TStrings {
public:
    TStrings() = default;
    TStrings(const TStrings&) = delete;
    TStrings& operator=(const TStrings&) = delete;

    int Count() const { return m_list.size(); }
    const QString& operator[](int index) const { return m_list.at(index); }
    QString Get(int index) const { return index >= 0 && index < m_list.size() ? m_list.at(index) : QString(); }
    int IndexOf(const QString& text) const { return m_list.indexOf(text); }
    const QStringList& List() const { return m_list; }

    void Add(const QString& text) { m_list.append(text); Changed(); }
    void Insert(int index, const QString& text) { m_list.insert(index, text); Changed(); }
    void Delete(int index) { m_list.removeAt(index); Changed(); }
    void Clear() { if (!m_list.isEmpty()) { m_list.clear(); Changed(); } }
    void Assign(const QStringList& list) { m_list = list; Changed(); }
    // The pieces of a comma-separated text ("0,1,2").
    void SetCommaText(const QString& text) { Assign(text.isEmpty() ? QStringList() : text.split(QLatin1Char(','))); }

    void BeginUpdate() { ++m_updates; }
    void EndUpdate()
    {
        if (m_updates > 0 && --m_updates == 0 && m_pending) {
            m_pending = false;
            if (OnChange) OnChange();
        }
    }

    std::function<void()> OnChange;

private:
    void Changed()
    {
        if (m_updates > 0) { m_pending = true; return; }
        if (OnChange) OnChange();
    }

    QStringList m_list;
    int m_updates = 0;
    bool m_pending = false;
};
