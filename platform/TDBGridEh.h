#pragma once

#include "platform/FieldDef.h"
#include "platform/TEvent.h"
#include "platform/TGridCellParams.h"

#include <QPointer>
#include <QTableView>
#include <memory>

class TADODataSet;
class TColumnEh;
class TColumnsEh;
class TGridModel;
class TPopupMenu;
class QPainter;

// A cell of the grid in the grid's own numbering (see TDBGridEh::MouseCoord). -1 = none.
struct TGridCoord {
    int X = -1;
    int Y = -1;
};

// Read-only data grid over a TADODataSet (the `TDBGridEh` stand-in).
//
// The model answers by view position (row r shows record r + 1) and reads only the rows the
// view paints. The grid's current row is the data set's current record in both directions:
// a click makes the clicked record current before OnMouseDown runs, and Locate/RecNo on the
// data set moves the grid. Every data cell is painted by the grid (background, text or a
// centred 13x13 check box) after the cell-parameter handlers ran; OnDrawColumnCell then may
// paint over it. Columns left of FrozenCols stay in place when the grid scrolls sideways.
class TDBGridEh : public QTableView {
    Q_OBJECT
public:
    enum Option {
        dgTitles = 0x01,        // title row
        dgIndicator = 0x02,     // indicator column with the current-row marker
        dgColumnResize = 0x04,  // the user may drag column widths
        dgColLines = 0x08,
        dgRowLines = 0x10,
        dgTabs = 0x20,          // Tab moves between cells
    };
    Q_DECLARE_FLAGS(Options, Option)

    explicit TDBGridEh(QWidget* parent = nullptr);
    ~TDBGridEh() override;

    // Data
    void SetDataSet(TADODataSet* dataSet);  // not owned; may be null
    TADODataSet* DataSet() const;
    TColumnsEh& Columns() const;
    TGridModel* Model() const;

    // Layout and look
    int FrozenCols() const;
    void SetFrozenCols(int count);  // below 0 reads as 0
    Options GridOptions() const;
    void SetGridOptions(Options options);
    bool HasOption(Option option) const;
    void SetOption(Option option, bool on);
    bool TitleButtons() const;  // every column title acts as a button (OnTitleBtnClick)
    void SetTitleButtons(bool on);
    bool Flat() const;
    void SetFlat(bool on);
    int RowHeight() const;
    void SetRowHeight(int height);
    TPopupMenu* PopupMenu() const;
    void SetPopupMenu(TPopupMenu* menu);  // not owned; shown on a right click over the cells

    // Focus
    TColumnEh* SelectedColumn() const;         // the focused column, or null
    int SelectedIndex() const;                 // its index, -1 when none
    void SetSelectedIndex(int columnIndex);
    const FieldDef* SelectedField() const;     // its bound field, null for unbound columns

    // Cell under a point in grid coordinates (this widget's own, headers included).
    // X: the indicator column is 0 when shown, then 1 + the column's index in Columns();
    // without the indicator the column's index. Y: the title row is 0 when titles are shown,
    // then data row r (record r + 1) is r + TitleOffset(). -1 when outside.
    TGridCoord MouseCoord(int x, int y) const;
    int IndicatorOffset() const;  // 1 while the indicator column shows, else 0
    int TitleOffset() const;      // 1 while the title row shows, else 0
    QPoint LastMousePos() const;  // where the pointer was at the last mouse press, grid coordinates

    // Summary-list style helper: the record number of the row being painted; -1 outside
    // painting.
    int SumListRecNo() const;

    void Repaint();
    void Invalidate();

    // Check-box painting shared with owners that paint cells themselves.
    static QRect CheckBoxRect(const QRect& cell);  // 13x13 centred; full width/height when narrower
    static void PaintCheckBox(QPainter& painter, const QRect& box, Qt::CheckState state, bool enabled, bool flat);

    // The overlay that shows the frozen columns (hidden while FrozenCols is 0).
    QTableView* FrozenView() const;

    // Handlers. OnKeyDown returns true when it handled the key (the grid then ignores it).
    TEvent<void(TColumnEh* column)> OnTitleClick;
    TEvent<void(int colIndex, TColumnEh* column)> OnTitleBtnClick;
    TEvent<void(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, int x, int y)> OnMouseDown;
    TEvent<void()> OnDblClick;
    TEvent<bool(int key, Qt::KeyboardModifiers modifiers)> OnKeyDown;
    // Grid-level cell parameters; runs after the column's own handler. fontColor is the
    // text colour (a QFont has none).
    TEvent<void(TColumnEh* column, QFont& font, QColor& fontColor, QColor& background, const TGridDrawState& state)>
        OnGetCellParams;
    // Runs after the grid drew a data cell; rect is the cell, dataCol the column's index.
    TEvent<void(QPainter& painter, const QRect& rect, int dataCol, TColumnEh* column, const TGridDrawState& state)>
        OnDrawColumnCell;

    // Used by the item delegate and the frozen overlay.
    void PaintCell(QPainter& painter, const QRect& rect, int column, int row);
    void AfterMousePress(QWidget* viewportWidget, QMouseEvent* event);
    void AfterDoubleClick(QWidget* viewportWidget, QMouseEvent* event);
    void ShowPopup(const QPoint& globalPos);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;
    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;
    void updateGeometries() override;

private:
    struct State;
    std::unique_ptr<State> d;

    void ApplyColumnLayout();
    void UpdateFrozenGeometry();
    void SectionResized(int logical, int oldSize, int newSize);
    void TitleClicked(int logical);
    void DataSetCurrentChanged(int recNo);
    void ViewCurrentChanged(const QModelIndex& current, const QModelIndex& previous);
    void RestoreCurrent();
    int FrozenWidth() const;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(TDBGridEh::Options)
