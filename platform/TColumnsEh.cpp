/*
 * Keeps the grid's columns in display order and turns their changes into signals. Adding,
 * deleting, clearing and moving alter the vector first and then call Notify, so receivers see the
 * new order. Between BeginUpdate and EndUpdate Notify records just the widest change, which the
 * outermost EndUpdate sends.
 */
#include "platform/TColumnsEh.h"

#include "platform/TColumnEh.h"

#include <algorithm>

TColumnsEh::TColumnsEh(TDBGridEh* grid) : m_grid(grid) {}

TColumnsEh::~TColumnsEh()
{
    m_updates = 1;  // no notices while dying
    m_columns.clear();
}

TColumnEh* TColumnsEh::Items(int index) const
{
    if (index < 0 || index >= Count())
        return nullptr;
    return m_columns[static_cast<size_t>(index)].get();
}

int TColumnsEh::IndexOf(const TColumnEh* column) const
{
    for (int i = 0; i < Count(); ++i)
        if (m_columns[static_cast<size_t>(i)].get() == column)
            return i;
    return -1;
}

TColumnEh* TColumnsEh::Add()
{
    // TColumnEh's constructor is private and open to this class as a friend, which
    // std::make_unique could not use.
    m_columns.push_back(std::unique_ptr<TColumnEh>(new TColumnEh(this)));
    TColumnEh* column = m_columns.back().get();
    Notify(Change::Structure);
    return column;
}

void TColumnsEh::Delete(int index)
{
    if (index < 0 || index >= Count())
        return;
    m_columns.erase(m_columns.begin() + index);
    Notify(Change::Structure);
}

void TColumnsEh::Remove(TColumnEh* column)
{
    Delete(IndexOf(column));
}

void TColumnsEh::Clear()
{
    if (m_columns.empty())
        return;
    m_columns.clear();
    Notify(Change::Structure);
}

void TColumnsEh::Move(int from, int to)
{
    if (from < 0 || from >= Count() || to < 0 || to >= Count() || from == to)
        return;
    auto column = std::move(m_columns[static_cast<size_t>(from)]);
    m_columns.erase(m_columns.begin() + from);
    // The target is the column's final index: moving 0 to 2 in A B C D leaves B C D after the
    // erase and gives B C A D.
    m_columns.insert(m_columns.begin() + to, std::move(column));
    Notify(Change::Structure);
}

TColumnEh* TColumnsEh::FindByFieldName(const QString& name) const
{
    for (const auto& column : m_columns)
        if (column->FieldName().compare(name, Qt::CaseInsensitive) == 0)
            return column.get();
    return nullptr;
}

void TColumnsEh::BeginUpdate()
{
    ++m_updates;
}

void TColumnsEh::EndUpdate()
{
    if (m_updates == 0 || --m_updates > 0 || m_pending < 0)
        return;
    const auto change = static_cast<Change>(m_pending);
    // Cleared before the signal goes out, so that a receiver can start a batch of its own.
    m_pending = -1;
    Notify(change);
}

void TColumnsEh::Notify(Change change)
{
    if (m_updates > 0) {
        // Relies on the enum order Paint, Layout, Structure: a batch with Paint, Structure and
        // Layout ends in a single StructureChanged.
        m_pending = std::max(m_pending, static_cast<int>(change));
        return;
    }
    switch (change) {
    case Change::Structure: emit StructureChanged(); break;
    case Change::Layout: emit LayoutChanged(); break;
    case Change::Paint: emit PaintChanged(); break;
    }
}
