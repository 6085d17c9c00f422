/*
 * Runs a combo box whose rows carry ticks. The flags live in m_checked, one per row; CheckModel
 * reads them by reference but keeps its own copy of the texts, renewed by Reset. Edits of m_items
 * arrive in ListChanged, which fits the flags to the rows before it resets the model. Clicks and
 * Space reach SetChecked through Toggle. Tick changes and list edits end in
 * CheckedSetMayHaveChanged, which decides whether Change is due.
 */
#include "host/TkyCheckComboBox.h"

#include <QAbstractItemView>
#include <QAbstractListModel>
#include <QKeyEvent>
#include <QListView>
#include <QMouseEvent>
#include <QStylePainter>
#include <QWheelEvent>
#include <algorithm>

namespace {

// Rows of the text list as of its last change notice, with the box's tick flags.
class CheckModel : public QAbstractListModel {
public:
    CheckModel(const TStrings& items, const std::vector<char>& checked, QObject* parent)
        : QAbstractListModel(parent), m_items(items), m_checked(checked)
    {
    }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : int(m_rows.size());
    }
    QVariant data(const QModelIndex& index, int role) const override
    {
        const int row = index.row();
        if (!index.isValid() || row >= m_rows.size())
            return {};
        if (role == Qt::DisplayRole)
            return m_rows.at(row);
        // While ListChanged is shrinking the list, m_rows can briefly be longer than m_checked;
        // such a row reads as unticked instead of running past the flags.
        if (role == Qt::CheckStateRole)
            return row < int(m_checked.size()) && m_checked[row] ? Qt::Checked : Qt::Unchecked;
        return {};
    }
    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        return QAbstractListModel::flags(index) | Qt::ItemIsUserCheckable;
    }
    void Reset()
    {
        beginResetModel();
        m_rows = m_items.List();
        endResetModel();
    }
    void AllChanged()
    {
        // An empty list has no first or last index to report, so nothing is emitted for it.
        if (rowCount() > 0)
            emit dataChanged(index(0), index(rowCount() - 1), {Qt::CheckStateRole});
    }
    void RowChanged(int row)
    {
        const QModelIndex i = index(row);
        emit dataChanged(i, i, {Qt::CheckStateRole});
    }

private:
    const TStrings& m_items;
    const std::vector<char>& m_checked;
    QStringList m_rows;
};

}  // namespace

TkyCheckComboBox::TkyCheckComboBox(QWidget* parent)
    : TkyComboBase(parent), m_model(new CheckModel(m_items, m_checked, this))
{
    setModel(m_model);
    // Installed after the popup's own filter, so it runs first and keeps the list open.
    view()->viewport()->installEventFilter(this);
    view()->installEventFilter(this);
    m_items.OnChange = [this] { ListChanged(); };
    m_values.OnChange = [this] { CheckedSetMayHaveChanged(); };
}

TkyCheckComboBox::~TkyCheckComboBox()
{
    // Both handlers capture this box, so they are detached before its members are destroyed.
    m_items.OnChange = nullptr;
    m_values.OnChange = nullptr;
}

void TkyCheckComboBox::AddItemValue(const QString& text, const QString& value)
{
    // The value goes in first, so that it is already in place when adding the text makes the row
    // appear.
    m_values.Add(value);
    m_items.Add(text);
}

QString TkyCheckComboBox::CheckedValues() const
{
    QStringList values;
    for (size_t i = 0; i < m_checked.size(); ++i)
        if (m_checked[i])
            values.append(m_values.Get(int(i)));
    return values.join(QLatin1Char(','));
}

QString TkyCheckComboBox::CheckedTexts() const
{
    QStringList texts;
    for (size_t i = 0; i < m_checked.size(); ++i)
        if (m_checked[i])
            texts.append(m_items.Get(int(i)));
    return texts.join(QLatin1Char(','));
}

void TkyCheckComboBox::SetCheckedValues(const QString& values)
{
    // Empty parts are dropped, so "1,,3" asks for 1 and 3, and a row with an empty value is never
    // ticked here. Rows sharing a wanted value are all ticked; rows not named are cleared.
    const QStringList wanted = values.split(QLatin1Char(','), Qt::SkipEmptyParts);
    for (size_t i = 0; i < m_checked.size(); ++i)
        m_checked[i] = wanted.contains(m_values.Get(int(i)));
    static_cast<CheckModel*>(m_model)->AllChanged();
    CheckedSetMayHaveChanged();
}

bool TkyCheckComboBox::Checked(int index) const
{
    return index >= 0 && index < int(m_checked.size()) && m_checked[index];
}

void TkyCheckComboBox::SetChecked(int index, bool checked)
{
    // Setting a flag to what it already is stops here, without a repaint or a signal.
    if (index < 0 || index >= int(m_checked.size()) || bool(m_checked[index]) == checked)
        return;
    m_checked[index] = checked;
    static_cast<CheckModel*>(m_model)->RowChanged(index);
    CheckedSetMayHaveChanged();
}

int TkyCheckComboBox::CheckedCount() const
{
    // Counts flags equal to 1, which holds because flags are only ever stored from bools or as 0.
    return int(std::count(m_checked.begin(), m_checked.end(), char(1)));
}

void TkyCheckComboBox::showPopup()
{
    if (ReadOnly())
        return;
    // Forgets any earlier press, so the release of the click that opens the list finds the flag
    // false.
    m_pressInList = false;
    TkyComboBase::showPopup();
}

bool TkyCheckComboBox::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == view()->viewport()) {
        // Only a click that starts in the list ticks: the release of the press that opened
        // the list must not tick the row it lands on.
        if (event->type() == QEvent::MouseButtonPress) {
            m_pressInList = true;
            // Returning true keeps the press from the view and from the popup's own filter.
            return true;
        }
        if (event->type() == QEvent::MouseButtonRelease) {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            const QModelIndex index = view()->indexAt(mouse->position().toPoint());
            // The row under the release counts, not the one under the press: pressing on row 2 and
            // letting go on row 4 toggles row 4. A release below the last row has no valid index
            // and toggles nothing.
            if (m_pressInList && index.isValid() && mouse->button() == Qt::LeftButton) {
                view()->setCurrentIndex(index);
                Toggle(index.row());
            }
            m_pressInList = false;
            return true;
        }
        // The second press of a double-click arrives as this event and does not set m_pressInList,
        // so the release after it is ignored and a double-click toggles the row once.
        if (event->type() == QEvent::MouseButtonDblClick)
            return true;
    } else if (watched == view() && event->type() == QEvent::KeyPress) {
        if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Space) {
            // Without a current row this passes -1, which Toggle rejects.
            Toggle(view()->currentIndex().row());
            return true;
        }
    }
    return QComboBox::eventFilter(watched, event);
}

void TkyCheckComboBox::paintEvent(QPaintEvent*)
{
    QStylePainter painter(this);
    QStyleOptionComboBox option;
    initStyleOption(&option);
    // The style would draw the current row's text, which says nothing about the ticks, so the
    // option's text is replaced before drawing.
    option.currentText = CheckedTexts();
    option.currentIcon = QIcon();
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    painter.drawControl(QStyle::CE_ComboBoxLabel, option);
}

void TkyCheckComboBox::wheelEvent(QWheelEvent* event)
{
    // The wheel would only move the hidden current row; it never ticks anything.
    event->accept();
}


void TkyCheckComboBox::ListChanged()
{
    // Ticks stay with their rows; rows that went away take their ticks with them.
    m_checked.resize(size_t(m_items.Count()), 0);
    // Read before the reset, because QComboBox does not keep its current row through one. A row
    // past the new end becomes -1 below.
    const int current = currentIndex();
    static_cast<CheckModel*>(m_model)->Reset();
    setCurrentIndex(current < count() ? current : -1);
    CheckedSetMayHaveChanged();
}

void TkyCheckComboBox::Toggle(int index)
{
    // The range test must come before the flag is read below, since the index can be -1 from the
    // keyboard.
    if (ReadOnly() || index < 0 || index >= int(m_checked.size()))
        return;
    SetChecked(index, !m_checked[index]);
}

// Tool tip and repaint come before the comparison because renaming a ticked row changes the shown
// text but not the joined values; in that case no Change follows.
void TkyCheckComboBox::CheckedSetMayHaveChanged()
{
    const QString now = CheckedValues();
    setToolTip(CheckedTexts());
    update();
    if (now == m_lastChecked)
        return;
    // Stored before the signal, so a slot that alters the ticks again is compared with the set
    // just announced.
    m_lastChecked = now;
    emit Change();
}
