#pragma once

#include <QObject>
#include <QString>
#include <memory>
#include <vector>

class TColumnEh;
class TDBGridEh;

// The columns of a grid, in display order. Owns its columns.
class TColumnsEh : public QObject {
    Q_OBJECT
public:
    explicit TColumnsEh(TDBGridEh* grid);
    ~TColumnsEh() override;

    TDBGridEh* Grid() const { return m_grid; }
    int Count() const { return static_cast<int>(m_columns.size()); }
    TColumnEh* Items(int index) const;  // null when out of range
    TColumnEh* operator[](int index) const { return Items(index); }
    int IndexOf(const TColumnEh* column) const;  // -1 when not here

    TColumnEh* Add();  // appends a new column (left-aligned title, width 64)
    void Delete(int index);
    void Remove(TColumnEh* column);
    void Clear();
    void Move(int from, int to);
    // First column whose field name equals name, ignoring case; null when none.
    TColumnEh* FindByFieldName(const QString& name) const;

    // Batch changes: the notices come once, at the end.
    void BeginUpdate();
    void EndUpdate();

    enum class Change { Paint, Layout, Structure };

signals:
    void StructureChanged();  // columns added, removed or moved
    void LayoutChanged();     // widths, visibility or automatic width changed
    void PaintChanged();      // titles, alignments, lists, field names: repaint only

private:
    friend class TColumnEh;
    void Notify(Change change);

    TDBGridEh* m_grid;
    std::vector<std::unique_ptr<TColumnEh>> m_columns;
    int m_updates = 0;
    int m_pending = -1;  // the largest Change held back while updating, -1 = none
};
