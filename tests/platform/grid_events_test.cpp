// The grid's cell arithmetic, frozen columns, mouse and key hooks, and cell painting hooks.
#include "grid_fixture.h"

#include "platform/TPopupMenu.h"

#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QImage>
#include <QMenu>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// The middle of a column title in the grid's own coordinates, which is what MouseCoord takes. The
// header reports positions relative to its viewport, so the point has to be mapped. The column
// counts from 0 and leaves out the indicator.
QPoint titleCentre(const TDBGridEh& grid, int col)
{
    const QHeaderView* header = grid.horizontalHeader();
    const QPoint local(header->sectionViewportPosition(col) + header->sectionSize(col) / 2, header->height() / 2);
    return header->viewport()->mapTo(&grid, local);
}

// The same for the indicator cell beside a record. Record numbers start at 1 and header sections
// at 0, so record 3 is section 2.
QPoint indicatorCentre(const TDBGridEh& grid, int recNo)
{
    const QHeaderView* header = grid.verticalHeader();
    const QPoint local(header->width() / 2, header->sectionViewportPosition(recNo - 1) + header->sectionSize(recNo - 1) / 2);
    return header->viewport()->mapTo(&grid, local);
}

}  // namespace

// The indicator and the title row each take number 0 on their axis when shown and push the data
// cells up by one. Record 3 in column 2 is therefore cell (3, 3) with both shown and (2, 2) with
// neither. A point outside the cells gives -1 on the axis where it misses.
TEST(GridMouseCoord, NumbersCellsWithAndWithoutIndicatorAndTitles)
{
    struct Case { bool indicator; bool titles; };
    for (const Case c : {Case{true, true}, Case{true, false}, Case{false, true}, Case{false, false}}) {
        GridFixture f(20);
        f.grid.SetOption(TDBGridEh::dgIndicator, c.indicator);
        f.grid.SetOption(TDBGridEh::dgTitles, c.titles);
        // Lets pending layout work run before any cell positions are read.
        QApplication::processEvents();
        const int ix = c.indicator ? 1 : 0;
        const int ty = c.titles ? 1 : 0;
        SCOPED_TRACE(testing::Message() << "indicator " << c.indicator << " titles " << c.titles);
        EXPECT_EQ(f.grid.IndicatorOffset(), ix);
        EXPECT_EQ(f.grid.TitleOffset(), ty);

        const QPoint cell = f.cellCentre(3, 2);
        EXPECT_EQ(f.grid.MouseCoord(cell.x(), cell.y()).X, 2 + ix);
        EXPECT_EQ(f.grid.MouseCoord(cell.x(), cell.y()).Y, 2 + ty);
        if (c.titles) {
            const QPoint title = titleCentre(f.grid, 1);
            EXPECT_EQ(f.grid.MouseCoord(title.x(), title.y()).X, 1 + ix);
            EXPECT_EQ(f.grid.MouseCoord(title.x(), title.y()).Y, 0);
        }
        if (c.indicator) {
            const QPoint marker = indicatorCentre(f.grid, 3);
            EXPECT_EQ(f.grid.MouseCoord(marker.x(), marker.y()).X, 0);
            EXPECT_EQ(f.grid.MouseCoord(marker.x(), marker.y()).Y, 2 + ty);
        }
        // Right of the last column: no cell.
        const QPoint past = f.grid.viewport()->mapTo(&f.grid, QPoint(f.grid.viewport()->width() - 2, 5));
        EXPECT_EQ(f.grid.MouseCoord(past.x(), past.y()).X, -1);
    }
    // Below the last row: no cell.
    GridFixture few(3);
    // Three records do not fill the grid, so a point just above the bottom edge lies under the
    // last row.
    const QPoint below = few.grid.viewport()->mapTo(&few.grid, QPoint(20, few.grid.viewport()->height() - 3));
    EXPECT_EQ(few.grid.MouseCoord(below.x(), below.y()).Y, -1);
}

TEST(GridFrozenColumns, StayInPlaceWhenTheGridScrollsSideways)
{
    GridFixture f(30, QSize(260, 240));
    // One column wider than the whole grid ensures there is something to scroll sideways.
    f.grid.Columns()[2]->SetWidth(400);
    f.grid.SetFrozenCols(2);
    QApplication::processEvents();
    QTableView* frozen = f.grid.FrozenView();
    ASSERT_TRUE(frozen->isVisible());
    // The frozen view is exactly as wide as the two columns it shows, 80 pixels here.
    EXPECT_EQ(frozen->width(), 30 + 50);
    EXPECT_TRUE(frozen->isColumnHidden(2));

    const QRect frozenArea(frozen->geometry());
    // Taken before scrolling, as the reference for the comparison below.
    const QImage before = f.grid.grab(frozenArea).toImage();
    f.grid.horizontalScrollBar()->setValue(f.grid.horizontalScrollBar()->maximum());
    f.grid.verticalScrollBar()->setValue(5);
    QApplication::processEvents();
    ASSERT_LT(f.grid.columnViewportPosition(0), 0);  // the main view did scroll
    EXPECT_EQ(frozen->verticalScrollBar()->value(), 5);

    // The rows go back to the top but the sideways scroll stays at its maximum, so the two
    // pictures can differ only if the frozen area moved sideways.
    f.grid.verticalScrollBar()->setValue(0);
    QApplication::processEvents();
    EXPECT_EQ(f.grid.grab(frozenArea).toImage(), before);

    // The frozen part is still numbered as the first columns, and clicks on it select rows.
    const QPoint inSerial = frozen->viewport()->mapTo(&f.grid, frozen->visualRect(frozen->model()->index(3, 1)).center());
    EXPECT_EQ(f.grid.MouseCoord(inSerial.x(), inSerial.y()).X, 1 + f.grid.IndicatorOffset());
    int recNoSeen = 0;
    // The record number is read inside the handler, which shows that the clicked row is already
    // current when the hook runs. Model row 3 is record 4.
    f.grid.OnMouseDown = [&](Qt::MouseButton, Qt::KeyboardModifiers, int, int) { recNoSeen = f.dataSet.RecNo(); };
    QTest::mouseClick(frozen->viewport(), Qt::LeftButton, {}, frozen->visualRect(frozen->model()->index(3, 1)).center());
    EXPECT_EQ(recNoSeen, 4);

    f.grid.SetFrozenCols(0);
    EXPECT_FALSE(frozen->isVisible());
}

// OnTitleClick fires with or without title buttons, while OnTitleBtnClick also needs them switched
// on and passes the column's index counted from 0. The second click therefore reaches both hooks,
// and after Clear a click reaches neither, which leaves the totals at two and one.
TEST(GridHooks, TitleClickAndTitleButtons)
{
    GridFixture f(5);
    std::vector<QString> clicked;
    std::vector<std::pair<int, QString>> buttons;
    f.grid.OnTitleClick = [&](TColumnEh* column) { clicked.push_back(column->FieldName()); };
    f.grid.OnTitleBtnClick = [&](int index, TColumnEh* column) { buttons.emplace_back(index, column->FieldName()); };
    QHeaderView* header = f.grid.horizontalHeader();
    auto clickTitle = [&](int col) {
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(col) + 5, header->height() / 2));
    };

    clickTitle(2);
    EXPECT_EQ(clicked, std::vector<QString>{"VC_CODE"});
    EXPECT_TRUE(buttons.empty());  // title buttons are off

    f.grid.SetTitleButtons(true);
    clickTitle(3);
    ASSERT_EQ(buttons.size(), 1u);
    EXPECT_EQ(buttons[0], std::make_pair(3, QString("L_JTBZ")));

    f.grid.OnTitleBtnClick.Clear();
    f.grid.OnTitleClick.Clear();
    clickTitle(1);
    EXPECT_EQ(clicked.size(), 2u);
    EXPECT_EQ(buttons.size(), 1u);
}

// The handler stores the data set's record number and the cell at the moment of the press, so the
// order of row change and hook is tested, not only the final state. Model row 5 and column 2
// become record 6 and cell (3, 6), with the indicator and titles each adding one.
TEST(GridHooks, MouseDownSeesTheClickedRecordAsCurrent)
{
    GridFixture f(20);
    struct Seen { Qt::MouseButton button; Qt::KeyboardModifiers mods; int recNo; TGridCoord cell; };
    std::vector<Seen> seen;
    f.grid.OnMouseDown = [&](Qt::MouseButton b, Qt::KeyboardModifiers m, int x, int y) {
        seen.push_back({b, m, f.dataSet.RecNo(), f.grid.MouseCoord(x, y)});
    };
    const QPoint local = f.grid.visualRect(f.grid.model()->index(5, 2)).center();
    QTest::mouseClick(f.grid.viewport(), Qt::LeftButton, Qt::ShiftModifier, local);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].button, Qt::LeftButton);
    EXPECT_EQ(seen[0].mods, Qt::ShiftModifier);
    EXPECT_EQ(seen[0].recNo, 6);
    EXPECT_EQ(seen[0].cell.X, 3);
    EXPECT_EQ(seen[0].cell.Y, 6);

    // A double click: OnDblClick, then the second press is a mouse-down too.
    int doubleClicks = 0;
    f.grid.OnDblClick = [&] { ++doubleClicks; EXPECT_EQ(f.dataSet.RecNo(), 9); };
    const QPoint other = f.grid.visualRect(f.grid.model()->index(8, 1)).center();
    seen.clear();
    QTest::mouseDClick(f.grid.viewport(), Qt::LeftButton, {}, other);
    EXPECT_EQ(doubleClicks, 1);
    EXPECT_EQ(seen.size(), 2u);
    // The last mouse position remains readable after the click. Model row 8 lies at cell row 9
    // because of the title row.
    EXPECT_EQ(f.grid.MouseCoord(f.grid.LastMousePos().x(), f.grid.LastMousePos().y()).Y, 9);
}

TEST(GridHooks, RightClickShowsThePopupMenuOverTheGrid)
{
    GridFixture f(10);
    TPopupMenu menu;
    menu.Add("查看");
    int popups = 0;
    menu.OnPopup = [&](QObject*) { ++popups; };
    f.grid.SetPopupMenu(&menu);
    const QPoint local = f.grid.visualRect(f.grid.model()->index(4, 2)).center();
    QTest::mouseClick(f.grid.viewport(), Qt::RightButton, {}, local);
    // The simulated click sends only press and release, so the context menu event is sent
    // separately.
    QContextMenuEvent event(QContextMenuEvent::Mouse, local, f.grid.viewport()->mapToGlobal(local));
    QApplication::sendEvent(f.grid.viewport(), &event);
    EXPECT_GE(popups, 1);
    EXPECT_EQ(menu.PopupComponent(), &f.grid);
    EXPECT_EQ(f.dataSet.RecNo(), 5);  // the right press made the row current first
    menu.Menu()->hide();
}

// The handler's result decides what happens to the key: true ends its handling, false leaves it to
// the grid. Ctrl+C is consumed and Down still moves the record.
TEST(GridHooks, KeyDownHandlerTakesCtrlCAndPassesOtherKeys)
{
    GridFixture f(10);
    f.grid.OnKeyDown = [&](int key, Qt::KeyboardModifiers mods) {
        if (key != Qt::Key_C || mods != Qt::ControlModifier)
            return false;
        QGuiApplication::clipboard()->setText(f.grid.SelectedColumn()->DisplayText(f.dataSet.RecNo()));
        return true;
    };
    f.grid.setFocus();
    // Model row 1 is record 2, so the Down key below must arrive at record 3.
    f.grid.setCurrentIndex(f.grid.model()->index(1, 3));
    QTest::keyClick(&f.grid, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "免税");  // the shown name, not the code 2

    QTest::keyClick(&f.grid, Qt::Key_Down);
    EXPECT_EQ(f.dataSet.RecNo(), 3);
}

// Paints a large grid once and checks the hooks in two ways: by what they were told while
// painting, and by the pixels in the resulting picture. The 100000 records make it plain if rows
// off the screen are painted too, since the highest record number seen must stay below 30.
TEST(GridPainting, HooksSeeThePaintedRecordAndDecideTheCell)
{
    GridFixture f(100000, QSize(500, 320));
    f.grid.SetFrozenCols(2);
    f.grid.Columns()[2]->Title().SetSortMarker(TSortMarker::Ascending);
    f.grid.Columns()[3]->SetAutoFitColWidth(true);

    int maxRecNo = 0;
    int mismatches = 0;
    // This hook serves the whole grid and colours rows by record number, even ones pink and odd
    // ones white. It also notes the highest record painted.
    f.grid.OnGetCellParams = [&](TColumnEh* column, QFont& font, QColor& fontColor, QColor& background,
                                 const TGridDrawState& state) {
        maxRecNo = std::max(maxRecNo, state.RecNo);
        background = state.RecNo % 2 == 0 ? QColor(0xFF, 0xE0, 0xE0) : QColor(Qt::white);
        fontColor = Qt::black;
        if (column->FieldName() == "L_SX" && state.Selected)
            font.setBold(true);
    };
    // A hook on a single column sets its check box, ticked for each third record. Records 6 and 5
    // below are thus one of each kind.
    f.grid.Columns()[0]->OnGetCellParams = [](TColumnEh*, TGridCellParams& params) {
        params.CheckState = params.RecNo % 3 == 0 ? Qt::Checked : Qt::Unchecked;
    };
    std::vector<int> drawnCols;
    f.grid.OnDrawColumnCell = [&](QPainter&, const QRect& rect, int dataCol, TColumnEh* column, const TGridDrawState& state) {
        // During the call SumListRecNo must name the record being painted, and the column index
        // must lead to the same column object. Differences are counted and checked once after
        // painting.
        if (f.grid.SumListRecNo() != state.RecNo || f.grid.Columns()[dataCol] != column || rect.isEmpty())
            ++mismatches;
        drawnCols.push_back(dataCol);
    };
    // The current record is none of those whose pixels are checked below.
    f.dataSet.SetRecNo(3);
    const QImage image = f.grid.grab().toImage();
    image.save("/tmp/grid_screenshot.png");

    EXPECT_EQ(mismatches, 0);
    // Outside painting there is no painted record, which reads as -1.
    EXPECT_EQ(f.grid.SumListRecNo(), -1);
    // Only the rows on screen were painted.
    EXPECT_GT(maxRecNo, 5);
    EXPECT_LT(maxRecNo, 30);

    auto pixel = [&](int recNo, int col, QPoint offset = {}) {
        return image.pixelColor(f.cellCentre(recNo, col) + offset);
    };
    EXPECT_EQ(pixel(2, 2, {0, -4}), QColor(0xFF, 0xE0, 0xE0));  // even row
    EXPECT_EQ(pixel(1, 2, {0, -4}), QColor(Qt::white));
    // Check boxes are centred 13 x 13; record 6 is ticked (dark pixels inside the frame),
    // record 5 is not.
    auto darkInsideBox = [&](int recNo) {
        const QRect cell = f.grid.visualRect(f.grid.model()->index(recNo - 1, 0));
        // The cell rectangle is relative to the viewport but the picture covers the whole grid, so
        // it is moved by the viewport's origin first.
        const QRect box = TDBGridEh::CheckBoxRect(cell.translated(f.grid.viewport()->mapTo(&f.grid, QPoint())));
        int dark = 0;
        // Leaving out two pixels on each side keeps the frame from being counted. A 13 x 13 box
        // leaves 9 x 9 pixels, where only the tick can be dark.
        for (int y = box.top() + 2; y <= box.bottom() - 2; ++y)
            for (int x = box.left() + 2; x <= box.right() - 2; ++x)
                dark += image.pixelColor(x, y).lightness() < 128;
        return dark;
    };
    EXPECT_GT(darkInsideBox(6), 5);
    EXPECT_EQ(darkInsideBox(5), 0);
}

// In the 30-wide cell 17 pixels are spare and the left gap is rounded up to 9, giving 109. The
// height leaves 6, so the top is 20 + 3. A cell narrower than 13 gives the box its own width,
// while the height stays 13.
TEST(GridPainting, CheckBoxRectIsCentredOrFillsANarrowCell)
{
    EXPECT_EQ(TDBGridEh::CheckBoxRect(QRect(100, 20, 30, 19)), QRect(109, 23, 13, 13));
    EXPECT_EQ(TDBGridEh::CheckBoxRect(QRect(100, 20, 10, 19)), QRect(100, 23, 10, 13));
}
