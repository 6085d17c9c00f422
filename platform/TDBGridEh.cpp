/*
 * Shows a data set as a table, one row per record, with the leading columns optionally frozen in a
 * second view laid over the first. Both views share the model, the selection and the delegate, and
 * cells in either are drawn by PaintCell. The current record is kept the same in the view and the
 * data set by DataSetCurrentChanged and ViewCurrentChanged, with a flag that stops one from
 * answering the other. Column widths and visibility flow from the column collection through
 * ApplyColumnLayout into both views, and a header drag flows back through SectionResized. The
 * frozen view is placed again whenever the layout or the grid's geometry changes.
 */
#include "platform/TDBGridEh.h"

#include "platform/TADODataSet.h"
#include "platform/TColumnEh.h"
#include "platform/TColumnsEh.h"
#include "platform/TGridModel.h"
#include "platform/TPopupMenu.h"

#include <QContextMenuEvent>
#include <QHeaderView>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QStyledItemDelegate>

namespace {

// Hands every cell to the grid, which draws it and runs the cell hooks.
class TGridDelegate : public QStyledItemDelegate {
public:
    explicit TGridDelegate(TDBGridEh* grid) : QStyledItemDelegate(grid), m_grid(grid) {}
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        m_grid->PaintCell(*painter, option.rect, index.column(), index.row());
    }

private:
    TDBGridEh* m_grid;
};

// Title row with per-column sort markers; indicator column with the current-row marker.
class TGridHeader : public QHeaderView {
public:
    TGridHeader(Qt::Orientation orientation, TDBGridEh* grid) : QHeaderView(orientation), m_grid(grid) {}

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override
    {
        // Keeps whatever the base class does to the painter, such as a changed pen or font, from
        // reaching the marker drawn next.
        painter->save();
        QHeaderView::paintSection(painter, rect, logicalIndex);
        painter->restore();
        if (orientation() == Qt::Horizontal)
            PaintSortMarker(*painter, rect, logicalIndex);
        else if (logicalIndex == m_grid->currentIndex().row())
            PaintCurrentMarker(*painter, rect);
    }

private:
    void PaintSortMarker(QPainter& painter, const QRect& rect, int logicalIndex) const
    {
        // Gives null for a section without a column. Sections narrower than 16 pixels get no
        // marker, as the triangle with its margin would fill most of them.
        const TColumnEh* column = m_grid->Columns().Items(logicalIndex);
        if (!column || column->Title().SortMarker() == TSortMarker::None || rect.width() < 16)
            return;
        const bool up = column->Title().SortMarker() == TSortMarker::Ascending;
        // The centre sits near the right edge: for a section from x 0 with width 100, right() is
        // 99, the centre is 91.5 and the triangle spans 87.5 to 95.5.
        const QPointF c(rect.right() - 7.5, rect.center().y() + 0.5);
        QPainterPath path;
        // Y grows downwards, so the tip at c.y() - 3 points up.
        if (up) {
            path.moveTo(c.x() - 4, c.y() + 2);
            path.lineTo(c.x() + 4, c.y() + 2);
            path.lineTo(c.x(), c.y() - 3);
        } else {
            path.moveTo(c.x() - 4, c.y() - 2);
            path.lineTo(c.x() + 4, c.y() - 2);
            path.lineTo(c.x(), c.y() + 3);
        }
        path.closeSubpath();
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillPath(path, QColor(0x50, 0x50, 0x50));
        painter.restore();
    }

    static void PaintCurrentMarker(QPainter& painter, const QRect& rect)
    {
        const QPointF c(rect.center().x() + 0.5, rect.center().y() + 0.5);
        QPainterPath path;
        path.moveTo(c.x() - 2, c.y() - 4);
        path.lineTo(c.x() + 2, c.y());
        path.lineTo(c.x() - 2, c.y() + 4);
        path.closeSubpath();
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillPath(path, Qt::black);
        painter.restore();
    }

    TDBGridEh* m_grid;
};

// The frozen columns: a second view over the same model and selection, laid over the left
// part of the grid's viewport. It takes no focus; clicks and menus go to the grid's hooks.
class TFrozenView : public QTableView {
public:
    explicit TFrozenView(TDBGridEh* grid) : QTableView(grid), m_grid(grid) {}

protected:
    void mousePressEvent(QMouseEvent* event) override
    {
        // The base class runs first so that the clicked record is already current, through the
        // shared selection model, when the grid's mouse handler is called.
        QTableView::mousePressEvent(event);
        m_grid->AfterMousePress(viewport(), event);
    }
    void mouseDoubleClickEvent(QMouseEvent* event) override
    {
        QTableView::mouseDoubleClickEvent(event);
        m_grid->AfterDoubleClick(viewport(), event);
    }
    void contextMenuEvent(QContextMenuEvent* event) override { m_grid->ShowPopup(event->globalPos()); }

private:
    TDBGridEh* m_grid;
};

constexpr int IndicatorWidth = 12;

}  // namespace

struct TDBGridEh::State {
    std::unique_ptr<TColumnsEh> columns;
    TGridModel* model = nullptr;
    TGridDelegate* delegate = nullptr;
    TFrozenView* frozen = nullptr;
    // Becomes null by itself when the data set is destroyed, so users test it before each use.
    QPointer<TADODataSet> dataSet;
    QMetaObject::Connection currentChanged;
    QPointer<TPopupMenu> popup;
    TGridCellParams params;  // reused for every painted cell
    Options options = Options(dgTitles | dgIndicator | dgColumnResize | dgColLines | dgRowLines);
    // Counts leading columns in collection order, hidden ones included, and may exceed the number
    // of columns.
    int frozenCols = 0;
    int rowHeight = 0;  // 0 = from the font
    bool titleButtons = false;
    bool flat = false;
    int paintRecNo = -1;
    // Set while one side of the record synchronisation moves the other, so the resulting notice is
    // ignored.
    bool syncing = false;
    // Set while code changes section sizes, so that SectionResized does not take them for a drag
    // by the user.
    bool applyingLayout = false;
    QPoint lastMouse;
};

TDBGridEh::TDBGridEh(QWidget* parent) : QTableView(parent), d(std::make_unique<State>())
{
    d->columns = std::make_unique<TColumnsEh>(this);
    d->model = new TGridModel(d->columns.get(), this);
    d->delegate = new TGridDelegate(this);

    setHorizontalHeader(new TGridHeader(Qt::Horizontal, this));
    setVerticalHeader(new TGridHeader(Qt::Vertical, this));
    setModel(d->model);
    setItemDelegate(d->delegate);
    setSelectionBehavior(SelectRows);
    setSelectionMode(SingleSelection);
    setEditTriggers(NoEditTriggers);
    setHorizontalScrollMode(ScrollPerPixel);
    setWordWrap(false);
    horizontalHeader()->setSectionsClickable(true);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setMinimumSectionSize(1);
    horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setMinimumSectionSize(1);
    verticalHeader()->setFixedWidth(IndicatorWidth);

    d->frozen = new TFrozenView(this);
    d->frozen->setHorizontalHeader(new TGridHeader(Qt::Horizontal, this));
    d->frozen->setModel(d->model);
    // Must follow setModel, which gives the view a selection model of its own. Sharing the grid's
    // makes a click in either view move the same current cell.
    d->frozen->setSelectionModel(selectionModel());
    d->frozen->setItemDelegate(d->delegate);
    // Keyboard focus stays with the grid, whose hasFocus() also decides the focus frame of frozen
    // cells.
    d->frozen->setFocusPolicy(Qt::NoFocus);
    d->frozen->setSelectionBehavior(SelectRows);
    d->frozen->setSelectionMode(SingleSelection);
    d->frozen->setEditTriggers(NoEditTriggers);
    d->frozen->verticalHeader()->hide();
    d->frozen->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    d->frozen->verticalHeader()->setMinimumSectionSize(1);
    d->frozen->horizontalHeader()->setSectionsClickable(true);
    d->frozen->horizontalHeader()->setHighlightSections(false);
    d->frozen->horizontalHeader()->setMinimumSectionSize(1);
    d->frozen->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    d->frozen->setFrameShape(QFrame::NoFrame);
    d->frozen->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    d->frozen->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    d->frozen->hide();

    // The two scroll bars drive each other. This does not loop, because setValue emits
    // valueChanged only when the value really changes.
    connect(verticalScrollBar(), &QScrollBar::valueChanged, d->frozen->verticalScrollBar(), &QScrollBar::setValue);
    connect(d->frozen->verticalScrollBar(), &QScrollBar::valueChanged, verticalScrollBar(), &QScrollBar::setValue);
    connect(horizontalHeader(), &QHeaderView::sectionResized, this, &TDBGridEh::SectionResized);
    connect(d->frozen->horizontalHeader(), &QHeaderView::sectionResized, this, &TDBGridEh::SectionResized);
    connect(horizontalHeader(), &QHeaderView::sectionClicked, this, &TDBGridEh::TitleClicked);
    connect(d->frozen->horizontalHeader(), &QHeaderView::sectionClicked, this, &TDBGridEh::TitleClicked);
    connect(selectionModel(), &QItemSelectionModel::currentChanged, this, &TDBGridEh::ViewCurrentChanged);
    // A reset drops the view's current index. The layout comes first because restoring the record
    // picks a visible column, which depends on the hidden flags set there.
    connect(d->model, &QAbstractItemModel::modelReset, this, [this] {
        ApplyColumnLayout();
        RestoreCurrent();
    });
    connect(d->columns.get(), &TColumnsEh::LayoutChanged, this, &TDBGridEh::ApplyColumnLayout);
    connect(d->columns.get(), &TColumnsEh::PaintChanged, this, &TDBGridEh::Invalidate);

    // These calls come last because they reach into the frozen view as well as the grid.
    SetGridOptions(d->options);
    SetRowHeight(0);
}

TDBGridEh::~TDBGridEh()
{
    // The views must not ask the model about columns that are gone.
    d->frozen->setModel(nullptr);
    // The model is a child of the grid and is destroyed by the QObject base, after the state and
    // its columns, so both views are detached while the columns still exist.
    setModel(nullptr);
}

void TDBGridEh::SetDataSet(TADODataSet* dataSet)
{
    if (d->dataSet == dataSet)
        return;
    // Before the first data set the handle is empty and disconnect does nothing.
    disconnect(d->currentChanged);
    d->dataSet = dataSet;
    if (dataSet)
        d->currentChanged = connect(dataSet, &TADODataSet::CurrentChanged, this, &TDBGridEh::DataSetCurrentChanged);
    // Comes after the pointer is stored, so that a model reset raised here restores the current
    // record from the new data set.
    d->model->SetDataSet(dataSet);
}

TADODataSet* TDBGridEh::DataSet() const
{
    return d->dataSet;
}

TColumnsEh& TDBGridEh::Columns() const
{
    return *d->columns;
}

TGridModel* TDBGridEh::Model() const
{
    return d->model;
}

int TDBGridEh::FrozenCols() const
{
    return d->frozenCols;
}

void TDBGridEh::SetFrozenCols(int count)
{
    count = std::max(count, 0);
    if (d->frozenCols == count)
        return;
    d->frozenCols = count;
    ApplyColumnLayout();
}

TDBGridEh::Options TDBGridEh::GridOptions() const
{
    return d->options;
}

void TDBGridEh::SetGridOptions(Options options)
{
    d->options = options;
    horizontalHeader()->setVisible(options & dgTitles);
    d->frozen->horizontalHeader()->setVisible(options & dgTitles);
    verticalHeader()->setVisible(options & dgIndicator);
    const auto resizeMode = (options & dgColumnResize) ? QHeaderView::Interactive : QHeaderView::Fixed;
    horizontalHeader()->setSectionResizeMode(resizeMode);
    d->frozen->horizontalHeader()->setSectionResizeMode(resizeMode);
    // QTableView has a single switch for lines in both directions, so either option turns it on.
    const bool lines = options & (dgColLines | dgRowLines);
    setShowGrid(lines);
    d->frozen->setShowGrid(lines);
    setTabKeyNavigation(options & dgTabs);
    // Showing or hiding the row header changes the viewport width that automatic columns share.
    ApplyColumnLayout();
}

bool TDBGridEh::HasOption(Option option) const
{
    return d->options.testFlag(option);
}

void TDBGridEh::SetOption(Option option, bool on)
{
    Options options = d->options;
    options.setFlag(option, on);
    SetGridOptions(options);
}

bool TDBGridEh::TitleButtons() const
{
    return d->titleButtons;
}

void TDBGridEh::SetTitleButtons(bool on)
{
    d->titleButtons = on;
}

bool TDBGridEh::Flat() const
{
    return d->flat;
}

void TDBGridEh::SetFlat(bool on)
{
    d->flat = on;
    setFrameShadow(on ? QFrame::Plain : QFrame::Sunken);
    Invalidate();
}

int TDBGridEh::RowHeight() const
{
    return verticalHeader()->defaultSectionSize();
}

void TDBGridEh::SetRowHeight(int height)
{
    // The requested value is kept, 0 included, so that a font change can derive the height again.
    // With 0 and a font height of 16 the rows become 21 pixels high.
    d->rowHeight = std::max(height, 0);
    const int h = d->rowHeight > 0 ? d->rowHeight : fontMetrics().height() + 5;
    verticalHeader()->setDefaultSectionSize(h);
    // Both views need the same row height, or their rows would drift apart at the same scroll
    // position.
    d->frozen->verticalHeader()->setDefaultSectionSize(h);
}

TPopupMenu* TDBGridEh::PopupMenu() const
{
    return d->popup;
}

void TDBGridEh::SetPopupMenu(TPopupMenu* menu)
{
    d->popup = menu;
    TPopupMenu::SetFor(this, menu);  // its item shortcuts work in the grid
}

TColumnEh* TDBGridEh::SelectedColumn() const
{
    // Without a current cell the column is -1, for which Items returns null.
    return d->columns->Items(currentIndex().column());
}

int TDBGridEh::SelectedIndex() const
{
    return SelectedColumn() ? currentIndex().column() : -1;
}

void TDBGridEh::SetSelectedIndex(int columnIndex)
{
    if (!d->columns->Items(columnIndex))
        return;
    // With no current row the first one is taken; an empty model leaves the selection as it is.
    const int row = std::max(currentIndex().row(), 0);
    if (row >= d->model->rowCount())
        return;
    // Moving the current index also runs ViewCurrentChanged, which carries the row to the data set
    // when it is a different record.
    selectionModel()->setCurrentIndex(d->model->index(row, columnIndex), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

const FieldDef* TDBGridEh::SelectedField() const
{
    const TColumnEh* column = SelectedColumn();
    return column ? column->Field() : nullptr;
}

int TDBGridEh::IndicatorOffset() const
{
    return HasOption(dgIndicator) ? 1 : 0;
}

int TDBGridEh::TitleOffset() const
{
    return HasOption(dgTitles) ? 1 : 0;
}

QPoint TDBGridEh::LastMousePos() const
{
    return d->lastMouse;
}

// Takes grid coordinates, as stored in LastMousePos, and returns a cell counted with the indicator
// column and title row. With both shown, data column 2 in row 4 is X 3, Y 5, and index 0 is the
// indicator or the title. A point that misses in either direction yields a default TGridCoord.
TGridCoord TDBGridEh::MouseCoord(int x, int y) const
{
    TGridCoord cell;
    const QRect vp = viewport()->geometry();
    if (x < vp.left()) {
        if (HasOption(dgIndicator) && x >= verticalHeader()->geometry().left())
            cell.X = 0;
    } else if (x <= vp.right()) {
        const int vx = x - vp.left();
        const int frozenWidth = FrozenWidth();
        // Under the frozen strip the grid's own columns may be scrolled, so the view on top must
        // answer. Its left edge is that of the viewport, so vx fits both.
        const int c = vx < frozenWidth ? d->frozen->columnAt(vx) : columnAt(vx);
        if (c >= 0)
            cell.X = c + IndicatorOffset();
    }
    if (y < vp.top()) {
        if (HasOption(dgTitles) && y >= horizontalHeader()->geometry().top())
            cell.Y = 0;
    } else if (y <= vp.bottom()) {
        // The views scroll vertically together, so the grid's rows hold for frozen cells too.
        const int r = rowAt(y - vp.top());
        if (r >= 0)
            cell.Y = r + TitleOffset();
    }
    if (cell.X < 0 || cell.Y < 0)
        return TGridCoord();
    return cell;
}

int TDBGridEh::SumListRecNo() const
{
    // Gives the record being painted, so that a handler called from PaintCell can ask for it, and
    // -1 outside painting.
    return d->paintRecNo;
}

void TDBGridEh::Repaint()
{
    Invalidate();
    repaint();
}

void TDBGridEh::Invalidate()
{
    // Each part draws in a viewport widget of its own, so each is marked separately. The frozen
    // view's row header is hidden and needs no update.
    viewport()->update();
    horizontalHeader()->viewport()->update();
    verticalHeader()->viewport()->update();
    d->frozen->viewport()->update();
    d->frozen->horizontalHeader()->viewport()->update();
}

QRect TDBGridEh::CheckBoxRect(const QRect& cell)
{
    const int size = 13;
    // Each direction is handled by itself. A cell 60 wide puts the box 30 - 6 = 24 pixels in,
    // covering 24 to 36; a cell 10 wide gets a box of its full width.
    const int left = cell.width() < size ? cell.left() : cell.left() + (cell.width() / 2 - 6);
    const int width = cell.width() < size ? cell.width() : size;
    const int top = cell.height() < size ? cell.top() : cell.top() + (cell.height() / 2 - 6);
    const int height = cell.height() < size ? cell.height() : size;
    return QRect(left, top, width, height);
}

void TDBGridEh::PaintCheckBox(QPainter& painter, const QRect& box, Qt::CheckState state, bool enabled, bool flat)
{
    if (box.width() < 3 || box.height() < 3)
        return;
    painter.save();
    painter.fillRect(box, enabled ? QColor(Qt::white) : QColor(0xEE, 0xEE, 0xEE));
    // An outline drawn with a one-pixel pen covers one pixel more than the rectangle's size, so
    // the rectangle is shrunk to stay inside the box.
    const QRect r = box.adjusted(0, 0, -1, -1);
    if (flat) {
        painter.setPen(enabled ? QColor(0x70, 0x70, 0x70) : QColor(0xB4, 0xB4, 0xB4));
        painter.drawRect(r);
    } else {
        // Grey on the top and left, light on the bottom and right and a darker inner line give the
        // sunken look.
        painter.setPen(QColor(0x80, 0x80, 0x80));
        painter.drawLine(r.topLeft(), r.topRight());
        painter.drawLine(r.topLeft(), r.bottomLeft());
        painter.setPen(QColor(0xE0, 0xE0, 0xE0));
        painter.drawLine(r.bottomLeft(), r.bottomRight());
        painter.drawLine(r.topRight(), r.bottomRight());
        painter.setPen(enabled ? QColor(0x40, 0x40, 0x40) : QColor(0xA0, 0xA0, 0xA0));
        painter.drawLine(r.topLeft() + QPoint(1, 1), r.topRight() + QPoint(-1, 1));
        painter.drawLine(r.topLeft() + QPoint(1, 1), r.bottomLeft() + QPoint(1, -1));
    }
    const QColor mark = enabled ? QColor(Qt::black) : QColor(0xA0, 0xA0, 0xA0);
    if (state == Qt::Checked) {
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(mark, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        // The tick scales with the box: at 13 by 13 it runs from (3.12, 6.5) over (5.46, 9.1) to
        // (10.14, 3.64), relative to the corner.
        const qreal w = box.width();
        const qreal h = box.height();
        const QPointF points[] = {
            {box.left() + w * 0.24, box.top() + h * 0.50},
            {box.left() + w * 0.42, box.top() + h * 0.70},
            {box.left() + w * 0.78, box.top() + h * 0.28},
        };
        painter.drawPolyline(points, 3);
    } else if (state == Qt::PartiallyChecked) {
        // In a full 13-pixel box this leaves a 7 by 7 square.
        painter.fillRect(box.adjusted(3, 3, -3, -3), mark);
    }
    painter.restore();
}

QTableView* TDBGridEh::FrozenView() const
{
    return d->frozen;
}

void TDBGridEh::PaintCell(QPainter& painter, const QRect& rect, int column, int row)
{
    TColumnEh* col = d->columns->Items(column);
    if (!col)
        return;
    const QModelIndex current = currentIndex();
    TGridDrawState state;
    // Records count from 1 and rows from 0.
    state.RecNo = row + 1;
    // The highlight follows the current row, not the selection model's selected rows.
    state.Selected = row == current.row();
    state.Focused = state.Selected && column == current.column() && hasFocus();

    // Must be set before the cell handlers run, since SumListRecNo reports it to them; it is put
    // back to -1 at the end.
    d->paintRecNo = state.RecNo;
    const QPalette& pal = palette();
    TGridCellParams& params = d->params;
    // The params object is shared by successive cells, so it is loaded with this cell's defaults
    // before the handlers see it.
    params.Reset(state.RecNo, state, font(), state.Selected ? pal.highlightedText().color() : pal.text().color(),
                 state.Selected ? pal.highlight().color() : pal.base().color());
    col->GetColCellParams(state.RecNo, params);

    // Filled after the handlers have run, so a background they choose takes effect.
    painter.fillRect(rect, params.Background);
    if (col->Checkboxes()) {
        PaintCheckBox(painter, CheckBoxRect(rect), params.CheckState, true, d->flat);
    } else if (!params.Text.isEmpty()) {
        // Only the horizontal part of the alignment is used. Wrapped text starts at the top, and
        // single-line text is centred vertically.
        int flags = static_cast<int>(params.Alignment & Qt::AlignHorizontal_Mask);
        flags |= col->WordWrap() ? (Qt::AlignTop | Qt::TextWordWrap) : (Qt::AlignVCenter | Qt::TextSingleLine);
        painter.setFont(params.Font);
        painter.setPen(params.FontColor);
        painter.drawText(rect.adjusted(2, 1, -2, -1), flags, params.Text);
    }
    // Runs over the finished cell, so the handler can add to it or cover it. Saving the painter
    // keeps its changes out of the focus frame.
    if (OnDrawColumnCell) {
        painter.save();
        OnDrawColumnCell(painter, rect, column, col, state);
        painter.restore();
    }
    if (state.Focused) {
        painter.save();
        painter.setPen(QPen(params.FontColor, 1, Qt::DotLine));
        painter.drawRect(rect.adjusted(0, 0, -1, -1));
        painter.restore();
    }
    d->paintRecNo = -1;
}

void TDBGridEh::AfterMousePress(QWidget* viewportWidget, QMouseEvent* event)
{
    // The event may come from either view's viewport; mapping it to the grid gives the coordinates
    // that MouseCoord expects.
    d->lastMouse = viewportWidget->mapTo(this, event->position().toPoint());
    if (OnMouseDown)
        OnMouseDown(event->button(), event->modifiers(), d->lastMouse.x(), d->lastMouse.y());
}

void TDBGridEh::AfterDoubleClick(QWidget* viewportWidget, QMouseEvent* event)
{
    d->lastMouse = viewportWidget->mapTo(this, event->position().toPoint());
    // This handler receives no position, so the point is stored beforehand for LastMousePos.
    if (OnDblClick)
        OnDblClick();
    // The second press of a double click is a mouse-down too.
    if (OnMouseDown)
        OnMouseDown(event->button(), event->modifiers(), d->lastMouse.x(), d->lastMouse.y());
}

void TDBGridEh::ShowPopup(const QPoint& globalPos)
{
    if (d->popup)
        d->popup->Popup(globalPos, this);
}

void TDBGridEh::mousePressEvent(QMouseEvent* event)
{
    QTableView::mousePressEvent(event);  // makes the clicked record current first
    AfterMousePress(viewport(), event);
}

void TDBGridEh::mouseDoubleClickEvent(QMouseEvent* event)
{
    QTableView::mouseDoubleClickEvent(event);
    AfterDoubleClick(viewport(), event);
}

void TDBGridEh::keyPressEvent(QKeyEvent* event)
{
    // A handler that returns true consumes the key, and the view's own navigation does not see it.
    if (OnKeyDown && OnKeyDown(event->key(), event->modifiers())) {
        event->accept();
        return;
    }
    QTableView::keyPressEvent(event);
}

void TDBGridEh::contextMenuEvent(QContextMenuEvent* event)
{
    ShowPopup(event->globalPos());
}

void TDBGridEh::resizeEvent(QResizeEvent* event)
{
    QTableView::resizeEvent(event);
    // Automatic widths are shares of the viewport width and must be worked out again when it
    // changes.
    ApplyColumnLayout();
}

void TDBGridEh::showEvent(QShowEvent* event)
{
    QTableView::showEvent(event);
    ApplyColumnLayout();
}

void TDBGridEh::changeEvent(QEvent* event)
{
    QTableView::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        d->frozen->setFont(font());
        // Passes the stored request, not the height in effect, so an explicit height survives and
        // 0 follows the new font.
        SetRowHeight(d->rowHeight);
    }
}

QModelIndex TDBGridEh::moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers)
{
    const QModelIndex current = QTableView::moveCursor(cursorAction, modifiers);
    // Keep the new cell out from under the frozen columns.
    const int frozenWidth = FrozenWidth();
    if (cursorAction == MoveLeft && current.column() >= d->frozenCols && visualRect(current).left() < frozenWidth) {
        // Relies on per-pixel scrolling. With a frozen width of 100, a cell at 60 and a scroll
        // value of 200, the new value is 160, which moves the cell right by 40 to start at 100.
        const int newValue = horizontalScrollBar()->value() + visualRect(current).left() - frozenWidth;
        horizontalScrollBar()->setValue(newValue);
    }
    return current;
}

void TDBGridEh::scrollTo(const QModelIndex& index, ScrollHint hint)
{
    if (index.column() >= d->frozenCols) {
        QTableView::scrollTo(index, hint);
        return;
    }
    // A frozen cell is always in view sideways: scroll rows only.
    const int x = horizontalScrollBar()->value();
    // The base call may scroll both ways; the saved horizontal value is then put back.
    QTableView::scrollTo(index, hint);
    horizontalScrollBar()->setValue(x);
}

void TDBGridEh::updateGeometries()
{
    // The base call comes first because it settles the viewport and header geometry from which the
    // frozen view is placed.
    QTableView::updateGeometries();
    UpdateFrozenGeometry();
}

void TDBGridEh::ApplyColumnLayout()
{
    // Resizing sections can lead back here, and early calls can come before the frozen view
    // exists; both end at once.
    if (d->applyingLayout || !d->frozen)
        return;
    d->applyingLayout = true;
    const int count = d->columns->Count();
    // Automatic-width columns share what the other visible columns leave, by their widths.
    int fixedWidth = 0;
    int autoWeight = 0;
    for (int i = 0; i < count; ++i) {
        const TColumnEh* column = d->columns->Items(i);
        if (!column->Visible())
            continue;
        if (column->AutoFitColWidth())
            autoWeight += std::max(column->Width(), 1);
        else
            fixedWidth += column->Width();
    }
    // Never negative: when the other columns fill the viewport, automatic columns fall to their
    // minimum width, or to 0 without one.
    const int remaining = std::max(viewport()->width() - fixedWidth, 0);
    for (int i = 0; i < count; ++i) {
        const TColumnEh* column = d->columns->Items(i);
        const bool hidden = !column->Visible();
        if (isColumnHidden(i) != hidden)
            setColumnHidden(i, hidden);
        // The frozen view holds the same columns as the grid but shows just the visible ones among
        // the first frozenCols.
        const bool frozenHidden = hidden || i >= d->frozenCols;
        if (d->frozen->isColumnHidden(i) != frozenHidden)
            d->frozen->setColumnHidden(i, frozenHidden);
        int width = column->Width();
        if (column->AutoFitColWidth() && autoWeight > 0) {
            // With 300 pixels left and automatic widths of 100 and 50, the shares are 200 and 100.
            // The product is formed in 64 bits so it cannot overflow an int, and the division
            // rounds down. Limits are applied afterwards without sharing out the difference, so
            // the columns need not fill the viewport exactly.
            width = static_cast<int>(static_cast<qint64>(remaining) * std::max(column->Width(), 1) / autoWeight);
            if (column->MinWidth() > 0)
                width = std::max(width, column->MinWidth());
            if (column->MaxWidth() > 0)
                width = std::min(width, column->MaxWidth());
        }
        if (columnWidth(i) != width)
            setColumnWidth(i, width);
        if (d->frozen->columnWidth(i) != width)
            d->frozen->setColumnWidth(i, width);
    }
    d->applyingLayout = false;
    UpdateFrozenGeometry();
}

int TDBGridEh::FrozenWidth() const
{
    // isHidden() is about the view's own hide(), so the width also counts while the grid as a
    // whole is not yet shown.
    if (!d->frozen || d->frozen->isHidden())
        return 0;
    int width = 0;
    const int count = std::min(d->frozenCols, d->columns->Count());
    for (int i = 0; i < count; ++i)
        if (!isColumnHidden(i))
            width += columnWidth(i);
    return width;
}

void TDBGridEh::UpdateFrozenGeometry()
{
    if (!d->frozen)
        return;  // still constructing
    // Summed here instead of through FrozenWidth(), which returns 0 while the view is hidden and
    // would keep it from ever being shown.
    int width = 0;
    const int count = std::min(d->frozenCols, d->columns->Count());
    for (int i = 0; i < count; ++i)
        if (!isColumnHidden(i))
            width += columnWidth(i);
    if (width == 0) {
        d->frozen->hide();
        return;
    }
    const QRect vp = viewport()->geometry();
    const bool titles = HasOption(dgTitles);
    const int top = titles ? horizontalHeader()->geometry().top() : vp.top();
    d->frozen->horizontalHeader()->setFixedHeight(horizontalHeader()->height());
    // The strip starts at the title row when there is one and ends with the viewport.
    // QRect::bottom() is the last pixel inside, hence the + 1: a top of 1 and a bottom of 220 give
    // a height of 220.
    d->frozen->setGeometry(vp.left(), top, std::min(width, vp.width()), vp.bottom() + 1 - top);
    // Brings the rows level again after the new size, which can change the bar's range.
    d->frozen->verticalScrollBar()->setValue(verticalScrollBar()->value());
    d->frozen->show();
}

void TDBGridEh::SectionResized(int logical, int /*oldSize*/, int newSize)
{
    if (d->applyingLayout)
        return;
    TColumnEh* column = d->columns->Items(logical);
    if (!column)
        return;
    // A drag by the user: keep the width within the column's limits and in both views.
    d->applyingLayout = true;
    int width = newSize;
    if (column->MinWidth() > 0)
        width = std::max(width, column->MinWidth());
    if (column->MaxWidth() > 0)
        width = std::min(width, column->MaxWidth());
    if (columnWidth(logical) != width)
        setColumnWidth(logical, width);
    if (d->frozen->columnWidth(logical) != width)
        d->frozen->setColumnWidth(logical, width);
    // Cleared before SetWidth, whose layout notice runs ApplyColumnLayout; with the flag still set
    // that pass would be skipped.
    d->applyingLayout = false;
    // The stored width of an automatic column is its weight in the sharing, so a drag leaves it
    // alone and the next layout pass sets the share again.
    if (!column->AutoFitColWidth())
        column->SetWidth(width);
    UpdateFrozenGeometry();
}

void TDBGridEh::TitleClicked(int logical)
{
    TColumnEh* column = d->columns->Items(logical);
    if (!column)
        return;
    if (d->titleButtons && OnTitleBtnClick)
        OnTitleBtnClick(logical, column);
    column = d->columns->Items(logical);  // the handler may have changed the columns
    if (column && OnTitleClick)
        OnTitleClick(column);
}

void TDBGridEh::DataSetCurrentChanged(int recNo)
{
    // Ignores the notice that comes back when ViewCurrentChanged itself moved the data set.
    if (d->syncing)
        return;
    d->syncing = true;
    // A record number outside the rows leaves the grid without a current cell.
    if (recNo < 1 || recNo > d->model->rowCount()) {
        selectionModel()->clearCurrentIndex();
    } else {
        int column = currentIndex().column();
        // Keeps the user's column if it can still be seen, and otherwise takes the first visible
        // one. With every column hidden the search runs to Count() and the current cell stays put.
        if (!d->columns->Items(column) || isColumnHidden(column)) {
            column = 0;
            while (column < d->columns->Count() && isColumnHidden(column))
                ++column;
        }
        if (column < d->columns->Count()) {
            const QModelIndex index = d->model->index(recNo - 1, column);
            selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
            scrollTo(index);
        }
    }
    d->syncing = false;
    Invalidate();
}

void TDBGridEh::ViewCurrentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    if (current.row() != previous.row())
        Invalidate();  // the whole row is highlighted, and the indicator moves
    if (d->syncing || !current.isValid() || !d->dataSet || !d->dataSet->Active())
        return;
    // Moving sideways within a row stays on the same record, so the data set is not asked to move.
    if (d->dataSet->RecNo() == current.row() + 1)
        return;
    d->syncing = true;
    d->dataSet->SetRecNo(current.row() + 1);
    d->syncing = false;
}

void TDBGridEh::RestoreCurrent()
{
    // Without an active data set or a current record, the grid keeps no current cell after the
    // reset.
    if (d->dataSet && d->dataSet->Active() && d->dataSet->RecNo() > 0)
        DataSetCurrentChanged(d->dataSet->RecNo());
}
